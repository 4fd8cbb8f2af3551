// The function-argument parser: in-place replacement, the expression table, the dispatch and
// the argument types of deal items and collateral attributes.
#include "parser/front/function_args.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "expr/parseval.h"
#include "parser/front/arg_runner.h"
#include "parser/front/arg_types.h"
#include "parser/front/front_fixture.h"
#include "parser/sections/symvar_names.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"

namespace {

// cm_pars_replace_tknp replaces the span from the start pointer up to, but not including, the end
// pointer. A shorter text is filled out with blanks, so later characters keep their offsets; a
// longer one pushes the tail right. The as-read copy gets the same edit, so an offset in one
// string stays good in the other.
TEST(FunctionArgs, ReplacementPadsMovesAndMirrorsTheAsReadCopy) {
  ArgDeal d("ABCDEFGH");
  char asread[64] = "abcdefgh";
  d.deal.rec_asread = asread;
  // The span is BCD, three characters. X takes the first and blanks the other two, so E stays at
  // offset 4.
  cm_pars_replace_tknp(&d.deal, d.deal.rec_buf + 1, d.deal.rec_buf + 4, "X", 1);
  EXPECT_STREQ(d.deal.rec_buf, "AX  EFGH") << "shorter: padded, length kept";
  EXPECT_STREQ(asread, "aX  efgh");
  // One character becomes five, so the blanks and EFGH move right by four and the record grows
  // from 8 to 12 characters.
  cm_pars_replace_tknp(&d.deal, d.deal.rec_buf + 1, d.deal.rec_buf + 2, "12345", 5);
  EXPECT_STREQ(d.deal.rec_buf, "A12345  EFGH") << "longer: the tail moves";
  EXPECT_STREQ(asread, "a12345  efgh");
  // The copy is a local array of 64 bytes. It is detached before the long record is loaded, since
  // mirroring an edit of that record would run past its end.
  d.deal.rec_asread = nullptr;

  // Putting 16 characters in place of one would take this record from 16370 to 16385 characters.
  // The call must raise an error through the deal, which land reports as a non-zero result.
  std::string big(16370, 'A');
  d.set(big.c_str());
  EXPECT_NE(d.land([&] {
    cm_pars_replace_tknp(&d.deal, d.deal.rec_buf, d.deal.rec_buf + 1, "1234567890123456", 16);
  }),
            0);
  EXPECT_NE(d.msg().find("Record too long for expression replacement"), std::string::npos);

  char *end = d.deal.rec_buf + 3;
  d.set("\"A\"+1");
  // The end pointer stands just past the closing quote, so the span to replace is the three
  // characters of the quoted A.
  end = d.deal.rec_buf + 3;
  // The number takes two of the three places and a blank the third. The end pointer comes back
  // just behind the digits, at offset 2, and not behind the padding.
  cm_replace_arg(&d.deal, d.deal.rec_buf, &end, 42);
  EXPECT_STREQ(d.deal.rec_buf, "42 +1");
  EXPECT_EQ(end, d.deal.rec_buf + 2);
}

TEST(FunctionArgs, StateCodes) {
  struct Case {
    const char *s;
    // The code counts letters from A as 0 and is 26 times the first plus the second: CA is 2 * 26
    // + 0 = 52, ZZ is 25 * 26 + 25 = 675. AA is therefore a genuine 0, the same result that an
    // empty or one-letter text gives.
    int32_t expect;
  } cases[] = {{"CA", 52}, {"ZZ", 675}, {"A", 0}, {"", 0}, {"AA", 0}};
  for (const Case &c : cases) EXPECT_EQ(cm_state_chars_to_int(c.s), c.expect) << c.s;
  // The argument has two characters, but the second is a digit. The argument parser raises an
  // error for it instead of passing on a number.
  ArgDeal d("\"C1\"");
  EXPECT_NE(d.land([&] { cm_pars_state_arg(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("arg isn't a 2-char state"), std::string::npos);
}

TEST(FunctionArgs, DispatchRefusesUnhandledTypes) {
  // 0 and 129 lie just outside the range 1 to 128 that the malformed-argument test walks through.
  // 30 lies inside it, yet the dispatch has no parser for it: the family test gives 30 to a
  // function whose arguments stay as written.
  for (int32_t type : {0, 30, 129, -4}) {
    ArgDeal d("1)");
    EXPECT_NE(d.land([&] { cm_pars_args(&d.deal, type, 1); }), 0) << type;
    EXPECT_NE(d.msg().find("CM_PARS_ARGS: bad family type (" + std::to_string(type) + ")"),
              std::string::npos)
        << d.msg();
  }
}

TEST(FunctionArgs, BlocksTranchesAndClasses) {
  struct Case {
    const char *record;
    int32_t type;
    const char *fcn;
    const char *expect; // rewritten record, or the message when `error`
    bool error;
    const char *reason;
  } cases[] = {
      {"\"ABC\")", 1, "BBAL", "3    )", false, "a block name keeps the record length"},
      {"\"CLS\")", 1, "BBAL", "-1   )", false, "a class name in a block function"},
      {"\"CLS\")", 2, "TBAL", "tranche \"CLS\" not yet declared", true, "no class in TBAL"},
      {"\"TWO#2\", \"ABC\")", 1, "BBAL", "2      ,3     )", false, "tranche#n"},
      {"\"TWO\")", 2, "TBAL", "1    )", false, "a tranche"},
      {"7)", 1, "BBAL", "7)", false, "a number stays"},
      {"(1+2))", 1, "BBAL", "9632,1)", false, "the parenthesis form"},
  };
  for (const Case &c : cases) {
    ArgDeal d(c.record);
    // The first argument is the tranche's first block and the last its number of blocks. TWO
    // covers blocks 1 and 2, so TWO#2 is block 2, while as a tranche argument TWO is 1.
    d.add_tranche(1, "TWO", 2);  // blocks 1, 2
    d.add_tranche(3, "ABC", 1);  // block 3
    // A class is written as a negative number, here -1, which keeps it apart from block numbers in
    // the same argument position.
    d.add_class("CLS", {3});
    if (c.error) {
      EXPECT_NE(d.error_of(c.type, c.fcn).find(c.expect), std::string::npos) << c.reason;
    } else {
      EXPECT_EQ(d.args(c.type, c.fcn), c.expect) << c.reason << ": " << d.msg();
    }
  }
  // A parenthesized argument is not evaluated while it is read. Its text goes into the expression
  // table, and the record gets the marker 9632 followed by the table index. Entries start at index
  // 1, so the count is also the index of the newest entry.
  ArgDeal d("(1+2))");
  d.args(1, "BBAL");
  ASSERT_EQ(d.deal.items.arg_expr_n, 1) << "the first expression gets index 1";
  EXPECT_STREQ(d.deal.items.arg_expr_tab[1], "(1+2)");
}

TEST(FunctionArgs, BlockNotationLeavesTheReadNameIntact) {
  ArgDeal d("\"A_TRANCHE_NAME_LONGER_THAN_20#2\")");
  trp t = d.add_tranche(1, "", 2);
  const char *full = "A_TRANCHE_NAME_LONGER_THAN_20";
  // The name has 29 characters and does not fit the 20 of the short field, so the tranche is added
  // without a name and the long one is embedded here.
  cm_embed_longname_in_shortname(&d.deal, &t->t_name, 20, full, 29, 1);
  // The lookup has to match the name without #2 and still pick the second block. Just the first
  // two characters are compared, because the rest is padding for the long quoted name.
  EXPECT_EQ(d.args(1, "BBAL").substr(0, 2), "2 ");
  EXPECT_STREQ(d.deal.items.tmp_trname.longname, "A_TRANCHE_NAME_LONGER_THAN_20#2")
      << "the scratch field's long copy keeps its suffix";
}

TEST(FunctionArgs, CouponFormulaReferences) {
  ArgDeal d("\"ABC\")");
  d.add_tranche(1, "TWO", 2);
  d.add_tranche(3, "ABC", 1);
  // This pointer names the block whose coupon formula is being read. While it is set, a reference
  // to another block is entered in that block's list, so reading ABC enters 3 under block 1.
  d.deal.items.cmo_pars_blkp = d.blk(1);
  d.args(1, "BBAL");
  ASSERT_EQ(d.blk(1)->n_coupon_ref_blocks, 1);
  EXPECT_EQ(d.blk(1)->coupon_ref_blocks[0], 3);

  blkp b = d.blk(2);
  cm_set_block_coupon_formula_indextype(&d.deal, b, 4, "SUB");
  EXPECT_EQ(b->blk_coupon_formula.cf_indextype, 4);
  EXPECT_STREQ(b->blk_coupon_formula.cf_subname, "SUB");
  // A second, different index means that a single index type no longer describes the formula. The
  // type turns to -2 and the subname to NONAME, while the dependency list grows to two entries,
  // with 6 as the second.
  cm_set_block_coupon_formula_indextype(&d.deal, b, 6, nullptr);
  EXPECT_EQ(b->blk_coupon_formula.cf_indextype, -2);
  EXPECT_STREQ(b->blk_coupon_formula.cf_subname, "NONAME");
  ASSERT_EQ(b->blk_nindex_deps, 2);
  EXPECT_EQ(b->blk_index_deps[1], 6);
  // The lists and the subname are allocated on the deal's context, and this test releases them
  // itself. Block 1 holds the reference list, block 2 the index list and the subname.
  for (blkp x : {d.blk(1), d.blk(2)}) {
    orvexsys_free(x->coupon_ref_blocks, 0, &d.deal.ctx);
    orvexsys_free(x->blk_index_deps, 0, &d.deal.ctx);
    orvexsys_free(x->blk_coupon_formula.cf_subname, 0, &d.deal.ctx);
  }
}

TEST(FunctionArgs, KeywordsMustAndFailures) {
  ArgDeal d("\"NOPE\")");
  // With 0 as the last argument a mismatch is an answer and not an error: the result is -1 and the
  // cursor returns to the start, so a caller can try another reading of the same text. The next
  // check relies on this and reads the same record again, this time expecting the error.
  EXPECT_EQ(cm_pars_args(&d.deal, 8, 0), -1);
  EXPECT_EQ(d.deal.rec_cursor, d.deal.rec_buf) << "cursor back at the argument start";
  EXPECT_NE(d.error_of(8).find("Not a valid keyword"), std::string::npos);

  struct Case {
    const char *record;
    int32_t type;
    const char *expect;
    int32_t last;
    const char *reason;
  } cases[] = {
      {"\"AMORT\")", 9, "1      )", 9, "quotes are part of the span"},
      {"\"PAIDOFF\")", 125, "4        )", 0, "mapped code"},
      {"MODERATE, 1, 2)", 100, "10      ,1 ,2 )", CMO_ARGS_STOP, "error-check level"},
      {"\"WK1\")", 33, "-888 )", 33, "WK1"},
      {"\"UNKNOWN_FEATURE\")", 88, "0                )", 88, "unknown feature gives 0"},
      {"\"PV_HEDGE\")", 88, "14        )", 88, "feature number"},
      {"\"ACTUAL360\")", 44, "2,1          )", 0, "DAYCOUNT with a name gets 2,"},
      {"A, B)", 95, "-1,A, B)", CMO_ARGS_STOP, "DC_DAYS_DIFF without a day count"},
      {"\"IN_STATUS\", \"REPAY_EXCLUDE_IBR\", 1)", 48, "30         ,99                  , 1)",
       CMO_ARGS_STOP, "student-loan status"},
      {"\"LAGMON_3\", 0)", 103, "9004      , 0)", 0, "SCHED_AMOUNT with LAGMON returns 0"},
      {"\"LAGMON_-14\", 0)", 103, "9514        , 0)", 0, "the last negative lag code"},
      {"\"LAGMON_499\", 0)", 103, "9500        , 0)", 0, "the last positive lag code"},
      {"\"BAL\", 10, 0, 2)", 43, "2    , 10, 0, 2)", 0, "AVG_COLL at the limit"},
  };
  // The rows check the rewritten record and the result kept in last, which is the same type again,
  // 0 or CMO_ARGS_STOP. LAGMON codes have two ranges: a lag n from 0 up gives 9001 + n, so 3 is
  // 9004 and 499 is 9500; a negative lag gives 9500 plus its size, so -14 is 9514. For AVG_COLL
  // the numbers are delay, delinquency and averaging months, and 10 + 2 = 12 is just allowed.
  for (const Case &c : cases) {
    ArgDeal a(c.record);
    a.add_group(0);
    a.add_sched(0, "S0");
    EXPECT_EQ(a.args(c.type), c.expect) << c.reason << ": " << a.msg();
    EXPECT_EQ(a.last, c.last) << c.reason;
  }
}

TEST(FunctionArgs, TypeMessages) {
  struct Case {
    const char *record;
    int32_t type;
    int32_t level;
    const char *message;
  } cases[] = {
      {"\"BAL\", 11, 0, 2)", 43, 0, "#month avg plus #month delay must be no more than 12"},
      {"\"BAL\", 12, 0, 1)", 43, 0, "#month delay can only be from -1 to 11"},
      {"\"BAL\", 0, 4, 1)", 43, 0, "#month delinq can only be from 0,1,2,3,6"},
      {"\"XRS_FRAC\", 11)", 4, 0, "XRS ordinal 11 out of range: allowable range is 1 to OCMO_MAX_GROUP_XRS=10"},
      {"\"X\")", 12, 0, "SCH_n expected"},
      {"\"SCH_2147483647\")", 12, 0, "SCH_n expected"}, // 30000 + n would overflow
      // Lag codes run from 9001 to 9514: lags of -14 to 499 (beyond that the sum overflows).
      {"\"LAGMON_500\", 0)", 103, 0, "LAGMON_500: lag out of range (-14 to 499)"},
      {"\"LAGMON_-15\", 0)", 103, 0, "LAGMON_-15: lag out of range (-14 to 499)"},
      {"\"LAGMON_2147483647\", 0)", 103, 0, "lag out of range"},
      {"\"LAGMON_-2147483647\", 0)", 103, 0, "lag out of range"},
      {"\"NOSUCH\")", 29, 0, "bad SCHED name NOSUCH"},
      {"\"LAGMON_-1\")", 56, 10, "\"LAGMON_-1\" is only allowed in TIMESERIES_EVAL function"},
      {"\"LAGMON_13\")", 56, 0, "The ### portion of the LAGMON_### string"},
      {"\"CURBAL\", 1)", 4, 12, "For ASSET(\"CURBAL\") second parameter is not allowed"},
      {"0)", 64, 0, "bad EXPENSE number: 0"},
      {"\"E9\")", 64, 0, "EXPENSE name expected: \"E9\""},
      {"\"T9\")", 51, 0, "not a valid TRIGGER name - \"T9\""},
      {"1)", 57, 0, "SUB_SHARE() expects class name as args"},
  };
  for (const Case &c : cases) {
    ArgDeal a(c.record, c.level);
    a.add_group(0);
    // A schedule exists, so the NOSUCH row fails on the name and not for want of schedules.
    a.add_sched(1, "S1");
    // The message of the type 57 row begins with the name of the function being read, so that row
    // has to supply one.
    const char *fcn = c.type == 57 ? "SUB_SHARE" : "";
    EXPECT_NE(a.error_of(c.type, fcn).find(c.message), std::string::npos)
        << c.message << " got: " << a.msg();
  }
}

TEST(FunctionArgs, LoanAttributesAndNeedFlags) {
  // CONTRIBUTED_AMT becomes the marker 9635, and the attribute follows as its own argument.
  // Reading CURBAL also marks the deal as using loan balances.
  ArgDeal d("CONTRIBUTED_AMT, \"CURBAL\")");
  EXPECT_EQ(d.args(4), "9635           ,4        )");
  EXPECT_EQ(d.deal.items.uses_loan_balances, 1);

  // States use the two-letter code: NY is 13 * 26 + 24 = 362. ZZ passes as 675, so the letters are
  // converted without being looked up in a list of states.
  ArgDeal st("\"STATE\", \"CA\", \"NY\",\"ZZ\")");
  EXPECT_EQ(st.args(4), "68     , 52  , 362 ,675 )");

  // 10 is the highest XRS ordinal accepted; the message test shows 11 being refused.
  ArgDeal x("\"XRS_FRAC\", 10)");
  EXPECT_EQ(x.args(4), "84        , 10)");

  ArgDeal agg("CONTRIBUTED_AMT, \"AGE\")", 12);
  EXPECT_NE(agg.error_of(4).find("ASSET( CONTRIBUTED_AMT, \"AGE\" ) not supported"),
            std::string::npos);

  ArgDeal u("\"END_XRS_IO_RATE\", 0)");
  u.add_group(0);
  u.args(112);
  // Read as type 114, the same name sets 0x100 and 0x400; type 112 adds 0x80. Besides these bits,
  // the use is marked on the deal and on group 0, which the second argument names.
  EXPECT_EQ(u.deal.items.coll_need_flags, 0x80u | 0x100u | 0x400u);
  EXPECT_EQ(u.deal.items.uses_coll_um, 1);
  EXPECT_EQ(u.deal.items.uses_coll_coupon, 1);
  EXPECT_EQ(u.groups[0].um_used, 1);
}

// The collateral need bits that a loan attribute or an unmodified rate marks on the deal, by
// their values in the deal's need word.
TEST(FunctionArgs, NeedBitsOfLoanAttributes) {
  struct Case {
    const char *text;
    int32_t type;
    uint32_t bits;
  } cases[] = {
      {"\"FORB_AMT\")", 4, 0x800u},
      {"\"FORB_RESOLVED\")", 4, 0x800u},
      {"\"UNADVANCED_INTLOSS\")", 4, 0x1000u},
      {"\"ADVANCED_PRINC\")", 4, 0x4000u},
      {"\"CURBAL\")", 4, 0u},
      {"\"NETRATE\")", 111, 0x80u},
      {"\"XRS_IO_RATE\")", 114, 0x100u},
      {"\"END_XRS_IO_RATE\")", 114, 0x100u | 0x400u},
  };
  for (const Case &c : cases) {
    // Need bits add up within a deal, so a fresh one is used per row. The whole word is compared,
    // which means that a bit too many fails as well as a missing one.
    ArgDeal d(c.text);
    d.args(c.type);
    EXPECT_EQ(d.deal.items.coll_need_flags, c.bits) << c.text << " " << d.msg();
  }
}

TEST(FunctionArgs, LoanIdentifiersAreRecordedOnce) {
  const char *records[] = {"\"ID\") EQ \"L1\"", "\"ID\") EQ \"L1\"", "\"ID\") NE (\"L2\")",
                           "\"ID\") + \"X\""};
  // One deal serves all the records, because the list of identifiers has to carry over from one to
  // the next.
  ArgDeal d("", 12);
  for (const char *r : records) {
    d.set(r);
    EXPECT_EQ(d.land([&] { d.args(4); }), 0) << r << ": " << d.msg();
  }
  // L1 occurs twice and is stored once, L2 is found inside its parentheses, and the record with +
  // adds nothing. That leaves two entries from four records.
  ASSERT_EQ(d.deal.items.n_vref_loan_ids, 2);
  EXPECT_STREQ(d.deal.items.vref_loan_ids[0], "L1");
  EXPECT_STREQ(d.deal.items.vref_loan_ids[1], "L2");
  d.set("\"ID\") GT 1");
  EXPECT_NE(d.error_of(4).find("LOAN(\"ID\") must be followed by \"EQ\" or \"NE\""),
            std::string::npos);
}

TEST(FunctionArgs, Triggers) {
  ArgDeal d;
  cmo_trigger t1, t2;
  t1.trig_no = 1;
  t1.trig_name = const_cast<char *>("T1");
  t2.trig_no = 2;
  t2.trig_name = const_cast<char *>("T2");
  // Triggers are found by following trig_next from the head of the deal's list, so T2 has to be
  // linked here before a formula can name it.
  t1.trig_next = &t2;
  d.deal.items.triggers = &t1;
  d.deal.items.n_triggers = 2;
  // T1 is the trigger being defined. References read from now on become its dependencies.
  d.deal.items.cur_trigger = &t1;

  d.set("\"T2\", \"TRIGGERED\", RECALC)");
  // TRIGGERED becomes 0 and RECALC becomes 1. A further 0 is inserted ahead of the 1, so the
  // record gains two characters and the call ends up with four arguments.
  EXPECT_EQ(d.args(50), "2   ,0           ,0, 1     )");
  EXPECT_EQ(t2.trig_used, 1);
  d.set("\"T2\")");
  d.args(50);
  d.set("\"T1\")");
  d.args(50);
  ASSERT_NE(t1.trig_deps, nullptr);
  EXPECT_EQ(t1.trig_deps[0], &t2) << "T2 entered once";
  EXPECT_EQ(t1.trig_deps[1], nullptr) << "no entry for the trigger itself";
  // Type 51 accepts -1 although no trigger has that number, and returns 9999 where a refusal would
  // raise an error.
  d.set("-1)");
  EXPECT_EQ(cm_pars_args(&d.deal, 51, 1), 9999);
  // The triggers are local variables, but the dependency list was allocated on the deal's context
  // and has to be released before the deal goes.
  orvexsys_free(t1.trig_deps, 0, &d.deal.ctx);
}

// Triggers declared after a trigger's dependency list was made can all be entered in it.
TEST(FunctionArgs, TriggerDependenciesOutgrowTheirFirstList) {
  ArgDeal d;
  std::vector<cmo_trigger> t(12);
  std::vector<std::string> names;
  // The names are complete before the next loop takes pointers into them. Adding to the vector
  // later could move the strings and leave trig_name dangling.
  for (size_t i = 0; i < t.size(); ++i) names.push_back("T" + std::to_string(i + 1));
  for (size_t i = 0; i < t.size(); ++i) {
    t[i].trig_no = static_cast<int32_t>(i + 1);
    t[i].trig_name = names[i].data();
    t[i].trig_next = i + 1 < t.size() ? &t[i + 1] : nullptr;
  }
  d.deal.items.triggers = &t[0];
  d.deal.items.cur_trigger = &t[0];
  for (int32_t n = 2; n <= 12; ++n) {
    // The list is made when the deal knows two triggers and must end up holding eleven
    // dependencies, T2 to T12, so its first size cannot be relied on.
    d.deal.items.n_triggers = n; // one more trigger declared before each reference
    d.set(("\"" + names[static_cast<size_t>(n - 1)] + "\")").c_str());
    d.args(50);
  }
  // T1 has no entry for itself, so trigger n sits in slot n - 2: T2 in slot 0 and T12 in slot 10.
  for (int32_t n = 2; n <= 12; ++n)
    EXPECT_EQ(t[0].trig_deps[n - 2], &t[static_cast<size_t>(n - 1)]) << n;
  orvexsys_free(t[0].trig_deps, 0, &d.deal.ctx);
}

TEST(FunctionArgs, ClassTreeFunctionsMarkAncestors) {
  ArgDeal d("\"LEAF\")");
  d.add_tranche(1, "T", 1);
  classp leaf = d.add_class("LEAF", {1});
  // LEAF is a child of MID and MID a child of TOP. Naming LEAF in SUB_SHARE marks both classes
  // above it but not LEAF itself, so the marking has to climb the whole chain and not stop at the
  // direct parent.
  classp mid = d.add_class("MID", {}, {leaf});
  classp top = d.add_class("TOP", {}, {mid});
  d.deal.rec_file_kind = CMO_PARSE_INTERFACE_EXPR;
  EXPECT_EQ(d.args(57, "SUB_SHARE"), "-1    )");
  EXPECT_EQ(mid->support_fn_used, 1);
  EXPECT_EQ(top->support_fn_used, 1);
  EXPECT_EQ(leaf->support_fn_used, 0);
  EXPECT_EQ(d.deal.items.uses_class_support_fn, 1);
}

TEST(FunctionArgs, ExpressionTableGrowsAndIsFreedWithTheDeal) {
  ArgDeal d;
  // 1003 entries go just past a table of 1000, which forces a growth to 2 * 1000 + 1000 = 3000.
  for (int i = 0; i < 1003; ++i) {
    d.set("1+1)");
    cm_pars_args(&d.deal, 31, 1);
  }
  EXPECT_EQ(d.deal.items.arg_expr_n, 1003);
  EXPECT_EQ(d.deal.items.arg_expr_cap, 3000) << "doubling plus 1000";
  // Type 31 takes the whole argument as an expression without needing parentheses, and writes the
  // bare table index with no 9632 before it.
  EXPECT_STREQ(d.deal.rec_buf, "1003)");
}

// A formula deal with a COLLAT variable #COLL, which LAGVAR and LAGVAR_ACCUM may look back on,
// and a plain variable #PLAIN, which they may not.
struct LookbackDeal : FrontDeal {
  LookbackDeal() {
    cm_addnew_symvar(&deal, "#PLAIN", 0.0);
    auto *dv = cmo_alloc_record<definevar>(&deal);
    dv->kind = CMO_DEFVAR_COLLAT;
    dv->subkind = CMO_COLLAT_SUM;
    // The record is linked twice: the deal's list is what the destructor frees, and the variable's
    // entry is how a name leads to its definition. #PLAIN has no such record, which is why it
    // cannot be looked back on.
    deal.definevars = dv;
    cm_symvar_entry(&deal, cm_addnew_symvar(&deal, "#COLL", 0.0))->sv_definevar = dv;
  }
  // This runs before the base class destructor, while the deal and its context still exist to free
  // the records.
  ~LookbackDeal() { cmo_definevars_free(&deal); }
  // Reads one argument list of the function `fcn` from `type` on; false when it failed.
  bool read(const char *record, int32_t type, const char *fcn) {
    set(record);
    // The name has to be set before the read, because LAGVAR and LAGVAR_ACCUM share type 55 and
    // count differently: a written 4 gives a look-back of 4 for the first and 3 for the second.
    deal.items.cur_fcn_name = fcn;
    return land([&] { run_arg_types(&deal, type); }) == 0;
  }
};

// The deal's look-back is the largest number of past periods its formulas name: a LAGMON lag of
// a collateral item, a LAGVAR lag and one less than a LAGVAR_ACCUM count (which sums the current
// period with those before it), each when written as a number. A lag given as an expression is
// known only in the run, and a smaller look-back never lowers a larger one.
TEST(FunctionArgs, LookbackIsTheLargestLagNamed) {
  struct Step {
    const char *record;
    int32_t type;
    const char *fcn;
  };
  struct Case {
    std::vector<Step> steps;
    int32_t lookback;
    const char *reason;
  } cases[] = {
      {{{"\"LAGMON_3\")", 56, "COLL"}}, 3, "a LAGMON lag"},
      {{{"\"LAGMON_0\")", 56, "COLL"}}, 0, "LAGMON_0 is the current period"},
      {{{"#COLL, 4)", 55, "LAGVAR"}}, 4, "a written LAGVAR lag"},
      {{{"#COLL,7 )", 55, "LAGVAR"}}, 7, "blanks around the lag"},
      {{{"#COLL, 4)", 55, "LAGVAR_ACCUM"}}, 3, "LAGVAR_ACCUM of four periods looks three back"},
      {{{"#COLL, 2 + 1)", 55, "LAGVAR"}}, 0, "a lag expression is the run's"},
      {{{"#COLL, V1)", 55, "LAGVAR"}}, 0, "a lag variable is the run's"},
      {{{"#COLL, 6)", 55, "LAGVAR"}, {"\"LAGMON_2\")", 56, "COLL"}}, 6, "the larger stays"},
      {{{"\"LAGMON_2\")", 56, "COLL"}, {"#COLL, 9)", 55, "LAGVAR"}}, 9, "a larger one raises it"},
  };
  for (const Case &c : cases) {
    // Steps of one case share a deal, so a later lag meets the look-back left by an earlier one.
    LookbackDeal d;
    for (const Step &s : c.steps)
      ASSERT_TRUE(d.read(s.record, s.type, s.fcn)) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.deal.sect.cmo_max_lookback, c.lookback) << c.reason;
  }

  LookbackDeal refused;
  refused.set("#PLAIN, 9)");
  refused.deal.items.cur_fcn_name = "LAGVAR";
  // With 0 as the last argument the refusal of #PLAIN comes back as a result. The 9 behind it must
  // not have been counted by then.
  EXPECT_EQ(cm_pars_args(&refused.deal, 55, 0), CMO_ARG_FAIL);
  EXPECT_EQ(refused.deal.sect.cmo_max_lookback, 0) << "a refused argument names no lag";
}

} // namespace
