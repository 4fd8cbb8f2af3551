// The general argument reader and the typed argument kinds of payment rules: what each reads
// into its records, what it returns, where it leaves the cursor, and its messages.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/symvar_table.h"
#include "parser/rules/rule_arg_fixture.h"
#include "parser/rules/rule_arg_values.h"
#include "support/taking_trap.h"

namespace {

// Runs tables of rule texts through the two argument readers, pars_rule_arg and
// cm_pars_one_rule_arg, and compares what they leave behind. A test puts the text in a fresh
// ArgDeal with set(), calls the reader inside land(), which returns 0 when no fatal error ended
// the read, then checks the record dump, the result and the text left at the cursor. The general
// reader fills one prap on the stack; the typed reader works on a list of records, which OneArg
// starts and frees. Refusal tests expect a non-zero land() and look for the message in msg().
struct General {
  int32_t type;
  const char *text;
  const char *dump; // the record, as one dump line
  // 0 ends the argument. Another value is the kind for the next call: -1 is the open kind that
  // these rows also pass in, and HOLD in PAY gives 13, the hold variable.
  int result;
  // This tells whether a separator was consumed: "NE, 2" leaves "2", while "SCH 12, X" leaves ",
  // X" for the caller.
  const char *rest; // the text left at the cursor
  const char *why;
};

// Expected records worked out from the order of tries; the rest shows what each try consumes.
const General kGeneral[] = {
    {RT_PAY, "SCH 12, X", "12", 0, ", X", "schedule number"},
    {RT_PAY, "SCH \"S1\"", "0 name=S1 sched", 0, "", "schedule name"},
    {RT_PAY, "BLK3 X", "3", 0, "X", "block number directly after BLK"},
    {RT_PAY, "BLK 4", "4", 0, "", "block number after BLK and a blank"},
    {RT_PAY, "BLK_EXPR (1)", "kw:BLK_EXPR", -1, "(1)", "BLK without a number reaches BLK_EXPR"},
    {RT_PAY, "\"A#1\"", "0 name=A#1", 0, "", "quoted names are resolved after parsing"},
    {RT_WHEN, "GE (1)", "3", -1, "(1)", "comparison word"},
    {RT_WHEN, "<= 2", "1", -1, "2", "comparison symbol"},
    {RT_WHEN, "NE, 2", "5", -1, "2", "a comma after a keyword is consumed"},
    {RT_PAY, "3MO_LIBOR", "1", -1, "", "rate index by the alternate names"},
    {RT_PAY, "SLIPPERY", "990", 0, "", "jump type"},
    {RT_PAY, "STICKY", "991", 0, "", "jump type"},
    {RT_WHEN, "REDUCE_FACTOR", "9102", 0, "", "WHEN jump item"},
    {RT_WHEN, "BALANCE", "9100", 0, "", "WHEN jump item before the argument keywords"},
    {RT_PAY, "BALANCE \"A#1\"", "kw:BALANCE", -1, "\"A#1\"", "argument keyword outside WHEN"},
    {RT_PAY, "NOLIMIT", "amount amount=1e+20", 0, "", "NOLIMIT is the amount 1e20"},
    {RT_PAY, "MINUS 5", "kw:MINUS", -1, "5", "the longer keyword wins over MIN"},
    {RT_PAY, "MIN 5", "kw:MIN", -1, "5", "MIN itself"},
    {RT_PAY, "MAXIMUM 5", "kw:MAX", -1, "5", "a prefix needs no word boundary"},
    {RT_PAY, "CROSSOVER, V1", "kw:CROSSOVER", 0, ", V1", "CROSSOVER ends the argument"},
    {RT_PAY, "HOLD+ V1", "kw:HOLD+", -1, "V1", "HOLD+ then its variable"},
    {RT_FROM, "HOLD V2", "kw:HOLD", -1, "V2", "HOLD outside PAY"},
    {RT_PAY, "V3", "var:3", 0, "", "symbol variable"},
    {RT_PAY, "5)", "5", 0, ")", "a plain integer stays an integer code"},
    {RT_PAY, "5.5", "amount amount=5.5", 0, "", "real"},
    {RT_PAY, "20200115", "date date=20200115", 0, "", "date"},
    {RT_PAY, "(1+2)", "expr", 0, "", "expression"},
};

TEST(GeneralArgument, TriesInOrder) {
  for (const General &c : kGeneral) {
    ArgDeal d;
    d.set(c.text);
    prap pra;
    // No row expects 99, so a leftover start value cannot pass for a result.
    int result = 99;
    // ASSERT ends the whole test at the first row that fails to parse, because the checks below
    // need a filled record; the EXPECT lines let the remaining rows run.
    ASSERT_EQ(d.land([&] { result = pars_rule_arg(&d.deal, &d.block, &d.rule, &pra, c.type, -1); }),
              0)
        << c.why << ": " << d.msg();
    EXPECT_EQ(dump_prap(&pra), c.dump) << c.why;
    EXPECT_EQ(result, c.result) << c.why;
    EXPECT_EQ(d.rest_text(), c.rest) << c.why;
    // The record must carry the number of the deal record it was read from.
    EXPECT_EQ(pra.pra_lineno, d.deal.rec_no) << c.why;
    // The record itself is on the stack, so only the expression it may own is released, and only
    // after the dump has been taken. The row "(1+2)" is one that has an expression.
    free_expr_unlink(pra.pra_expr);
  }
}

// HOLD takes two calls in a PAY rule: the first reads the keyword and returns 13, and the second
// gets that 13 as its kind and reads V2.
TEST(GeneralArgument, HoldInPayAsksForTheVariable) {
  ArgDeal d;
  d.set("HOLD V2, \"A#1\"");
  prap hold, var;
  int first = 0, second = 0;
  // Both calls share one land() because the second goes on from the cursor and the result of the
  // first.
  ASSERT_EQ(d.land([&] {
    first = pars_rule_arg(&d.deal, &d.block, &d.rule, &hold, RT_PAY, -1);
    second = pars_rule_arg(&d.deal, &d.block, &d.rule, &var, RT_PAY, first);
  }),
            0)
      << d.msg();
  EXPECT_EQ(first, 13);
  // The keyword also marks the block, not just the record.
  EXPECT_EQ(d.block.pb_hold, 1);
  EXPECT_EQ(dump_prap(&var), "var:2");
  EXPECT_EQ(second, -1) << "a comma followed the variable";
  // The first 2 is the slot of V2, the second is the mark of a variable that the rules set, since
  // holding an amount writes to it.
  EXPECT_EQ(cm_symvar_entry(&d.deal, 2)->sv_payrule_mark, 2);
  EXPECT_EQ(d.rest_text(), "\"A#1\"");
}

// Some keywords leave a mark on the rule besides filling the record. GROUP is the counter-example
// that must leave both marks at 0.
TEST(GeneralArgument, RuleMarks) {
  struct Case {
    const char *text;
    uint8_t pr_class, pr_credit;
  } cases[] = {{"CLASS", 1, 0}, {"CREDIT_ENHANCEMENT", 0, 1}, {"GROUP", 0, 0}};
  for (const Case &c : cases) {
    // A new deal for each row keeps the mark of one keyword from showing up in the next row.
    ArgDeal d;
    d.set(c.text);
    prap pra;
    ASSERT_EQ(d.land([&] { pars_rule_arg(&d.deal, &d.block, &d.rule, &pra, RT_PAY, -1); }), 0);
    EXPECT_EQ(d.rule.pr_class, c.pr_class) << c.text;
    EXPECT_EQ(d.rule.pr_credit, c.pr_credit) << c.text;
  }
}

// The rows vary what the reader checks against: the rule's subtype (2 refuses PRO_RATA, 14 looks
// for a group) and the requested kind (5 is refused here, though 13 is accepted after HOLD).
TEST(GeneralArgument, Refusals) {
  struct Case {
    int32_t type, subtype, kind;
    const char *text;
    const char *message;
  } cases[] = {
      {RT_PAY, 2, -1, "PRO_RATA",
       "no PRO_RATA payrule allowed in SEQUENTIAL pay statement, TESTDEAL.CDI line# 0"},
      {RT_PAY, 0, 5, "V1", "PARS_RULE_ARG: bad rulearg_type"},
      {RT_PAY, 0, -1, "?", "Expecting an integer, date, double, or expr"},
      {RT_PAY, 14, -1, "7", "can't find GROUP# 7 "},
  };
  for (const Case &c : cases) {
    ArgDeal d;
    // The subtype has to be in place before the read, as the reader consults it while parsing.
    d.rule.pr_subtype = static_cast<uint8_t>(c.subtype);
    d.set(c.text);
    prap pra;
    EXPECT_NE(d.land([&] { pars_rule_arg(&d.deal, &d.block, &d.rule, &pra, c.type, c.kind); }), 0)
        << c.text;
    // The expected text is a fragment, so the full message may say more around it.
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << ": " << d.msg();
  }
}

TEST(GeneralArgument, ServfeeGroupIsMarked) {
  ArgDeal d;
  // The group must exist before the read; without it the number is refused, as "7" is in the table
  // above.
  group *g = d.add_group(2, "G2");
  d.rule.pr_subtype = 14; // SERVFEE
  d.set("2");
  prap pra;
  ASSERT_EQ(d.land([&] { pars_rule_arg(&d.deal, &d.block, &d.rule, &pra, RT_PAY, -1); }), 0)
      << d.msg();
  EXPECT_EQ(pra.pra_code, 2);
  EXPECT_EQ(g->gp_servfee_rule, 1);
}

// One row for the typed reader. Here the result is 0 or 1 and no longer names a kind: "V4," gives
// 1 because a comma follows, "V5" gives 0.
struct Kind {
  int32_t kind;
  const char *text;
  // One line per record, each ending in a newline, because a single call can leave several: kind
  // 14 turns "5, \"K1\"" into an amount and a class.
  const char *dump; // every record of the segment
  int result;
  const char *rest;
  const char *why;
};

// The leading number depends on the kind, as tranches and blocks are numbered apart. Tranche "B"
// is 2 under kind 5, but its only block is 3 under kind 6. Tranche "C" is 3 under kind 17, while
// kind 8 lists its blocks 4, 5 and 6.
const Kind kKinds[] = {
    {3, "OF \"X\"", "kw:OF\n", 0, "\"X\"", "keyword"},
    {3, "\"X\"", "absent\n", 1, "\"X\"", "no keyword: code -1, nothing consumed, result 1"},
    {3, "HOLD+ V1", "kw:HOLD+\n", 0, "V1", "HOLD+ as a whole word with its sign"},
    {4, "\"XYZ\", 1", "0 name=XYZ obj\n", 1, "1", "free name points at itself"},
    {5, "\"B\"", "2 name=B trno=2 obj\n", 0, "", "tranche"},
    {6, "\"A#2\"", "2 name=A#2 obj\n", 0, "", "tranche#n block"},
    {6, "\"B\"", "3 name=B obj\n", 0, "", "one-block tranche"},
    {7, "5", "amount amount=5\n", 0, "", "an integer becomes an amount"},
    {7, "V4,", "var:4\n", 1, "", "variable amount"},
    {8, "\"C\", \"B\"",
     "4 name=C trno=3 obj\n5 name=C trno=3 obj\n6 name=C trno=3 obj\n", 1, "\"B\"",
     "a tranche of three blocks expands into three records"},
    {8, "\"A#1\"", "1 name=A#1 obj\n", 0, "", "block"},
    {12, "\"A#1\" BALANCE_TO \"B\"", "1 name=A#1 obj\n", 0, "",
     "BALANCE_TO keeps the first number"},
    {13, "V5", "var:5\n", 0, "", "hold variable"},
    {14, "5, \"K1\"", "amount amount=5\n1 name=K1 obj\n", 0, "", "amount and class"},
    {14, "\"K1\",", "1 name=K1 obj\n", 1, "", "class alone"},
    {15, "BUCKET_TIPPING", "0\n", 0, "", "payrule-ok keyword"},
    {16, "2", "2\n", 0, "", "credit enhancement number"},
    {17, "\"C\"", "3 name=C trno=3 obj\n", 0, "", "a tranche of several blocks stays whole"},
    {17, "\"B\"", "3 name=B obj\n", 0, "", "a one-block tranche is its block"},
    {18, "HOLD V1 \"A#1\"", "kw:HOLD\nvar:1\n", 1, "\"A#1\"", "HOLD and its variable, result 1"},
    {18, "\"C\"", "3 name=C trno=3 obj\n", 0, "", "no keyword: tranche or block"},
    {19, "V6", "var:6\n", 0, "", "subaccount variable"},
    {22, "HOLD- V1, \"B\"", "kw:HOLD-\nvar:1\n", 1, "\"B\"", "hold keyword and variable"},
    {22, "HOLD V1; \"B\"", "kw:HOLD\nvar:1\n", 0, "; \"B\"", "a ';' after the variable ends"},
    {22, "PRO_RATA \"B\"", "kw:PRO_RATA\n", 1, "\"B\"", "PRO_RATA"},
    {22, "SCH 4 \"B\"", "4\n", 1, "\"B\"", "schedule"},
    {22, "\"B\"", "3 name=B obj\n", 0, "", "block"},
    {23, "7", "7\n", 0, "", "schedule number"},
    {23, "\"S\"", "0 name=S sched\n", 0, "", "schedule name"},
};

// Reads one typed argument into a fresh segment.
struct OneArg {
  // The destructor still uses this deal, so the ArgDeal must be declared before the OneArg and
  // thus outlive it.
  ArgDeal &d;
  argsect head = nullptr;
  explicit OneArg(ArgDeal &deal) : d(deal) {}
  // Frees from the head, which also covers records that the reader added by expansion.
  ~OneArg() { cm_free_argsect(&d.deal, head); }
  // Returns the status of land(); the reader's own result goes out through the pointer, which
  // keeps its old value if a fatal error ends the read.
  int run(int32_t kind, const char *text, int *result) {
    d.set(text);
    // The first record of a segment has no predecessor. The reader takes both pointers by address
    // because an expansion moves them.
    prap *previous = nullptr;
    prap *current = cm_append_prap(&d.deal, head, nullptr);
    return d.land([&] { *result = cm_pars_one_rule_arg(&d.deal, &previous, &current, kind); });
  }
};

TEST(TypedArgument, Kinds) {
  for (const Kind &c : kKinds) {
    ArgDeal d;
    // The kind 14 rows name this class, so it has to be known before they are read.
    d.add_class("K1", {1});
    OneArg one(d);
    int result = 99;
    ASSERT_EQ(one.run(c.kind, c.text, &result), 0) << c.why << ": " << d.msg();
    EXPECT_EQ(dump_prap_list(one.head), c.dump) << c.why;
    EXPECT_EQ(result, c.result) << c.why;
    EXPECT_EQ(d.rest_text(), c.rest) << c.why;
  }
}

// The number and the object come from different blocks: "A#1" gives the code 1, and "B" after
// BALANCE_TO gives the object, block 3. The dump prints only "obj", so the pointer is checked
// here.
TEST(TypedArgument, BalanceToBlockIsTheObject) {
  ArgDeal d;
  OneArg one(d);
  int result = 0;
  ASSERT_EQ(one.run(12, "\"A#1\" BALANCE_TO \"B\"", &result), 0) << d.msg();
  EXPECT_EQ(one.head->pra_code, 1);
  EXPECT_EQ(one.head->pra_objp, d.blk(3));
}

// "C" becomes the records for blocks 4, 5 and 6. Afterwards the pair must stand on 5 and 6, or a
// caller going on from it would work in the middle of the expanded list. The pair is kept in
// locals here because OneArg::run hides its own.
TEST(TypedArgument, ExpansionMovesThePairToTheLastRecords) {
  ArgDeal d;
  argsect head = nullptr;
  prap *previous = nullptr;
  prap *current = cm_append_prap(&d.deal, head, nullptr);
  d.set("\"C\"");
  ASSERT_EQ(d.land([&] { cm_pars_one_rule_arg(&d.deal, &previous, &current, 8); }), 0);
  // The checks below follow the links from the head, so an empty list has to stop the test first.
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(previous, head->pra_next);
  EXPECT_EQ(current, head->pra_next->pra_next);
  EXPECT_EQ(current->pra_objp, d.blk(6));
  cm_free_argsect(&d.deal, head);
}

// Kinds 0 and 24 lie just outside the accepted range of 1 to 23 and are refused whatever the text;
// the other rows fail on their text.
TEST(TypedArgument, Messages) {
  struct Case {
    int32_t kind;
    const char *text;
    const char *message;
  } cases[] = {
      {1, "X", "Incorrect syntax at \"X\". HEDGE name must start with quote"},
      {1, "\"H9\"", "\"H9\" is not a HEDGE name"},
      {2, "X", "HEDGE leg name must have quote"},
      {4, "V1", "Name must start with quote. Perhaps missing 'HOLD' keyword"},
      {4, "ABC", "Name must start with quote."},
      {5, "B", "TRANCHE name must start with quote"},
      {5, "\"Z\"", "Bad tranche name in pay rule argument: \"Z\" "},
      {6, "B", "BLOCK name must start with quote"},
      {7, "?", "Expecting an integer, date, double, or expr"},
      {8, "V1", "Expecting a \"BLOCK\" name. Perhaps a preceding 'HOLD' keyword was intended?"},
      {8, "B", "BLOCK name must start with quote."},
      {9, "K1", "CLASS name must start with quote"},
      {9, "\"NOPE\"", "Bad class name in pay rule argument: \"NOPE\" "},
      {10, "X", "CREDIT ENHANCEMENT name must start with quote"},
      {10, "\"NOPE\"", "Bad credit enhancement name in pay rule argument: \"NOPE\" "},
      {15, "FOO", "Not a valid keyword"},
      {18, "CLASS \"X\"", "Bad ARGKEY in pay rule argument: \"CLASS\" "},
      {19, "NOTAVAR", "Not a known symbol var name. Expecting V0..V9 or declared var."},
      {20, "NEWCLAIM \"X\"", "Bad credit_enhancement #"},
      {21, "X", "EXPENSE name must start with quote"},
      {21, "\"E1\"", "EXPENSE \"E1\" not defined yet"},
      {0, "X", "CM_PARS_ONE_RULE_ARG: bad argtype"},
      {24, "X", "CM_PARS_ONE_RULE_ARG: bad argtype"},
  };
  for (const Case &c : cases) {
    ArgDeal d;
    OneArg one(d);
    int result = 0;
    EXPECT_NE(one.run(c.kind, c.text, &result), 0) << c.kind << " " << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.kind << " " << c.text << ": "
                                                          << d.msg();
  }
}

// Fatal errors that an error trap takes come back; the readers then stop without a crash.
TEST(TypedArgument, TakenErrorsComeBackSafely) {
  const Kind cases[] = {
      {1, "\"H9\"", "", 0, "", "unknown hedge"},
      {8, "\"Z\"", "", 0, "", "unknown block or tranche"},
      {18, "CLASS \"X\"", "", 0, "", "bad keyword"},
      {20, "NEWCLAIM \"X\"", "", 0, "", "bad credit number"},
  };
  for (const Kind &c : cases) {
    ArgDeal d;
    // The trap must be set before the read. It is declared after the deal, so it is destroyed
    // while the deal still exists.
    TakingTrap trap(&d.deal);
    OneArg one(d);
    int result = 99;
    // Zero here means that the taken error did not end the read; the next check proves that an
    // error was raised at all.
    EXPECT_EQ(one.run(c.kind, c.text, &result), 0) << c.why;
    EXPECT_FALSE(trap.messages.empty()) << c.why;
    // The change from 99 to 0 shows that the reader returned normally and did not ask for another
    // argument.
    EXPECT_EQ(result, 0) << c.why;
  }
}

TEST(ArgumentSegments, FreeOneSegmentOfARule) {
  ArgDeal d;
  ASSERT_EQ(cm_add_argsect(&d.deal, d.rule.pr_segs, d.rule.pr_nsegs), 0);
  // Puts a record into segment 0, so that the call below has something to free.
  cm_append_prap(&d.deal, d.rule.pr_segs[0], nullptr);
  free_prap_list(&d.deal, &d.rule, 0);
  // Freeing empties the slot but keeps the segment array, so the entry can still be read and must
  // be null.
  EXPECT_EQ(d.rule.pr_segs[0], nullptr);
  // The rule has only segment 0, so index 1 is the first one past the end and must be refused, not
  // followed.
  EXPECT_NE(d.land([&] { free_prap_list(&d.deal, &d.rule, 1); }), 0);
  EXPECT_NE(d.msg().find("Bad arg sect# 1 "), std::string::npos) << d.msg();
}

} // namespace
