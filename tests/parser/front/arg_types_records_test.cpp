// The argument types that name the deal's declared records: optional redemptions, hedges and
// their legs, OC structures, lookup tables and their columns, make-whole definitions and CDO
// tests, with the records' look-ups and their release.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "deal/items/cdo_tests.h"
#include "deal/runstate/currencies.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/deal_tables.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/forex.h"
#include "deal/items/hedges.h"
#include "deal/runstate/index_subnames.h"
#include "deal/items/item_model.h"
#include "deal/items/item_records.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/make_whole.h"
#include "deal/items/oc_structures.h"
#include "deal/items/optredeem.h"
#include "deal/runstate/run_fixture.h"
#include "deal/runstate/two_currencies.h"
#include "expr/parseval.h"
#include "parser/front/arg_runner.h"
#include "parser/front/arg_types.h"
#include "parser/front/function_args.h"
#include "parser/lexer/parse_cursor.h"
#include "util/alloc.h"
#include "util/hash_table.h"

namespace {

// A deal with a few tranches and classes whose current record is an argument list; `args` runs
// the types as the expression front end does and gives back the rewritten record. The records
// the tests add through the deal's context are released with the fixture, as the deal teardown
// releases them.
struct RecordDeal : ItemModel {
  // Set by args through run_arg_types after each type returns; a type that raises leaves the value
  // of the type before it.
  int32_t last = 0;
  // Each class wraps the tranche of the same letter, so "B" is tranche 2 and "CB" holds it. The
  // expected numbers in the tests below rest on this order.
  explicit RecordDeal(const char *text = "", int32_t level = 0) : ItemModel(text, level) {
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    add_tranche(3, "C", 1);
    add_class("CA", {1});
    add_class("CB", {2});
    add_class("CC", {3});
    // Both vectors are indexed by CDO test code; the tests read entry 3 for "AVG_LIFE". They
    // belong to this fixture, and its destructor gives them back.
    deal.cdotest_flags = cmo_alloc_vector<uint8_t>(&deal, CMO_N_CDOTEST_FLAGS);
    deal.cdotest_triggers = cmo_alloc_vector<int32_t>(&deal, CMO_N_CDOTEST_TRIGGERS);
  }
  // This body runs before the ItemModel base is destroyed, so the deal and its allocator are still
  // there for the releases.
  ~RecordDeal() {
    cm_free_item_records(&deal);
    cmo_free_loandata_table(&deal); // what referenced built-in CDO tests registered
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
    cmo_release(&deal, deal.cdotest_flags);
    cmo_release(&deal, deal.cdotest_triggers);
  }
  // Searches the fixture's classes by exact name and returns a pointer into them, or nullptr when
  // no name matches. Callers here pass names that the constructor added.
  classp cls(const char *name) {
    for (cmo_class &c : classes)
      if (std::strcmp(c.class_name.text, name) == 0) return &c;
    return nullptr;
  }
  // Replaces the current record, so one deal can read many records in turn. An error leaves by a
  // jump that something must catch: tests that expect one go through error_of.
  std::string args(int32_t type, const char *record) {
    set(record);
    return run_arg_types(&deal, type, &last);
  }
  // The message of the error that reading the record raises; "" when none.
  std::string error_of(int32_t type, const char *record) {
    // The rewritten text that args returns is dropped here; run_cases takes it from rec_buf
    // afterwards.
    return land([&] { args(type, record); }) == 0 ? "" : msg();
  }
};

// A case of a record rewritten by an argument type, or of the message it raises.
struct Case {
  // The text after the opening parenthesis. The closing ")" belongs to it, because run_arg_types
  // expects "," or ")" after a type that asks for another one.
  const char *record;
  // The first type to read; the types after it come from what cm_pars_args returns.
  int32_t type;
  const char *expect; // the rewritten record, or a part of the message when `error`
  bool error;
  const char *reason;
};

// The cases share one deal and run in order, so what an earlier case registers or marks is still
// there for the later ones and for the checks after the call.
void run_cases(RecordDeal &d, const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; ++c) {
    if (c->error) {
      // A part of the message is enough. If nothing is raised the message is "", which cannot
      // contain the expected text, so the case fails as it should.
      EXPECT_NE(d.error_of(c->type, c->record).find(c->expect), std::string::npos)
          << c->reason << ": got " << d.msg();
    } else {
      EXPECT_EQ(d.error_of(c->type, c->record), "") << c->reason;
      // The whole buffer is compared, blanks included, because a number is padded to the width of
      // the text it replaces: "CALL1" with its quotes is 7 columns and becomes 1 and 6 blanks.
      EXPECT_EQ(std::string(d.deal.rec_buf), c->expect) << c->reason;
    }
  }
}

// 32 characters, 34 with the quotes, so its rewrite is the number and 33 blanks.
const char *const kLongName = "A_REDEMPTION_NAME_LONGER_THAN_20";

// Redemptions are numbered from 1 in the order they are added: CALL1 is 1 and the long name 2. The
// keyword after the name turns into a code, 0 for EXCDATE and 3 for REDEEMABLE.
TEST(ArgTypesRecords, OptionalRedemptions) {
  RecordDeal d;
  cm_add_optredeem(&d.deal, "CALL1");
  cm_add_optredeem(&d.deal, kLongName);
  EXPECT_EQ(cm_name_to_optrp(&d.deal, kLongName)->optr_no, 2) << "long names by their full text";
  const Case cases[] = {
      {"\"CALL1\", \"EXCDATE\")", 37, "1      ,0         )", false, "name and keyword"},
      {"\"A_REDEMPTION_NAME_LONGER_THAN_20\", \"REDEEMABLE\", \"IGNORE_ADDITIONAL_CONDITION\")", 37,
       "2                                 ,3            ,1                             )", false,
       "a long name and the additional flag"},
      {"\"CALL9\", \"EXCDATE\")", 37, "not a valid OPTREDEEM name CALL9", true, "unknown name"},
  };
  run_cases(d, std::begin(cases), std::end(cases));
  EXPECT_EQ(d.deal.items.uses_optredeem, 1);

  d.set("\"CALL9\")");
  // With a last argument of 0 the unknown name comes back as a result instead of a jump, so the
  // call can stand outside land.
  EXPECT_EQ(cm_pars_args(&d.deal, 35, 0), CMO_ARG_FAIL);
  EXPECT_EQ(d.deal.rec_cursor, d.deal.rec_buf) << "a quiet failure puts the cursor back";
}

// CAP is hedge 0 and SWAP hedge 1; the legs count from 0 within their hedge. "FLOAT", "FIXED"
// therefore becomes 1, 0, in the order of the call and not of the declaration.
TEST(ArgTypesRecords, HedgesAndLegs) {
  RecordDeal d;
  cm_add_new_hedge(&d.deal, "CAP");
  hedgep swap = cm_add_new_hedge(&d.deal, "SWAP");
  cm_add_hedge_leg(&d.deal, swap, "FIXED");
  cm_add_hedge_leg(&d.deal, swap, "FLOAT");
  const Case cases[] = {
      {"\"SWAP\", \"ACTUAL_PMT\", \"FLOAT\", \"FIXED\")", 82,
       "1     ,1            ,1       ,0       )", false, "hedges and legs are numbered from 0"},
      {"\"CAP\", \"OPTIMAL_PMT\")", 82, "0    ,0             )", false, "no legs"},
      {"\"SWAPX\", \"ACTUAL_PMT\")", 82, "bad HEDGE name \"SWAPX\"", true, "unknown hedge"},
      {"\"SWAP\", \"ACTUAL_PMT\", \"BASIS\")", 82, "bad HEDGE leg name \"BASIS\" in HEDGE \"SWAP\"",
       true, "unknown leg"},
      {"SWAP, \"ACTUAL_PMT\")", 82, "Expecting", true, "the name must be quoted"},
  };
  run_cases(d, std::begin(cases), std::end(cases));

  // The list is read to its end here, while the single call below stops after the name. That
  // difference decides whether a current hedge remains.
  d.args(82, "\"SWAP\", \"ACTUAL_PMT\")");
  EXPECT_EQ(d.deal.items.records.cur_hedge, nullptr) << "HEDGE clears the current hedge";
  d.set("\"SWAP\"");
  // The result 83 asks for a further argument, which this record does not have; calling
  // cm_pars_args directly avoids the loop, which would go on to look for a comma.
  EXPECT_EQ(cm_pars_args(&d.deal, 83, 1), 83);
  EXPECT_EQ(d.deal.items.records.cur_hedge, swap) << "a hedge argument alone leaves it set";
  d.set("SWAP");
  EXPECT_EQ(cm_pars_args(&d.deal, 83, 0), CMO_ARG_FAIL) << "an unquoted name fails quietly";
}

TEST(ArgTypesRecords, HedgeLimit) {
  RecordDeal d("", 12);
  // The same name is added each time: the limit counts hedges, and a repeated name is not refused.
  for (int32_t i = 0; i < OCMO_MAX_N_HEDGES; ++i)
    ASSERT_EQ(d.land([&] { cm_add_new_hedge(&d.deal, "H"); }), 0) << i;
  EXPECT_NE(d.land([&] { cm_add_new_hedge(&d.deal, "H"); }), 0);
  EXPECT_NE(d.msg().find("OCMO_MAX_N_HEDGES (1000) exceeded"), std::string::npos);
  // The new hedge is counted before the limit is reported, so 1001 are on record after the jump
  // and have to be released with the others.
  EXPECT_EQ(d.deal.items.records.n_hedges, OCMO_MAX_N_HEDGES + 1) << "the hedge stays";
}

// Group 0 has a structure of CC alone, group 1 one of CA and CB. A class is rewritten as its
// position in the structure, not its class number: CB is 1 in group 1, and CC is 0 in group 0.
TEST(ArgTypesRecords, OcStructures) {
  RecordDeal d;
  d.add_group(0);
  group *g1 = d.add_group(1);
  // Group 2 exists but gets no structure, so its case fails on the missing structure and not on an
  // unknown group.
  d.add_group(2);
  const classp oc0[] = {d.cls("CC")};
  const classp oc1[] = {d.cls("CA"), d.cls("CB")};
  cm_add_oc_struct(&d.deal, &d.groups[0], oc0, 1);
  cm_add_oc_struct(&d.deal, g1, oc1, 2);
  // With a GROUP text the record keeps its length: "GROUP 1" shrinks to "1" and the 6 freed
  // columns become blanks after the next number. Without one, "0," is put in front and the record
  // grows by 2.
  const Case cases[] = {
      {"\"INIT_OCT\")", 78, "0,1         )", false, "no GROUP: group 0 and a comma inserted"},
      {"GROUP 1, \"CLASS_INIT_TARGPCT\", \"CB\")", 78, "1,0                          ,1    )",
       false, "a class's position in the structure"},
      {"\"CLASS_TARG_ALLOC\", \"CC\", 5)", 79, "0,4                 ,0    , 5)", false,
       "OC_CALC with a class leaves the rest as written"},
      {"GROUP 1, \"CUR_ENDOC\")", 79, "1,3                 )", false,
       "OC_CALC without a class; the shorter group text is padded"},
      {"GROUP 2, \"INIT_OCT\")", 78, "OC structure for group 2 not defined", true, "no structure"},
      {"GROUP 1, \"CLASS_INIT_TARGPCT\", \"CC\")", 78,
       "CLASS CC not part of OC structure for group 1", true, "class outside the structure"},
      {"GROUP 1, \"CLASS_INIT_TARGPCT\", \"NOCLASS\")", 78, "bad CLASS name NOCLASS", true,
       "not a class"},
      {"\"INIT\")", 78, "Not a valid keyword", true, "items are whole words"},
  };
  run_cases(d, std::begin(cases), std::end(cases));
  // The last argument stays " 1" with its blank, as written, since no type is run on it.
  EXPECT_EQ(d.args(79, "GROUP 1, \"SPEC_OCT\", 1)"), "1,2                , 1)");
  EXPECT_EQ(d.last, CMO_ARGS_STOP) << "SPEC_OCT stops rewriting";
  // The structure last used stays current after the list has been read, here that of group 1.
  EXPECT_EQ(d.deal.items.records.cur_oc_struct, g1->g_oc);
}

TEST(ArgTypesRecords, LookupTables) {
  RecordDeal d("", 10);
  const char *cols[] = {"X", "Y", "FLAT"};
  // Given row by row, 4 rows of 3 columns: X is 1, 2, 3, 3, Y is 10, 20, 30, 40 and FLAT is 5
  // throughout. X passes as a key because just its last two values are equal; FLAT fails at its
  // first pair.
  const double rows[] = {1, 10, 5, 2, 20, 5, 3, 30, 5, 3, 40, 5};
  // An empty table added first takes number 0, so that RATES gets 1 and a look-up that returned 0
  // for every name would be noticed.
  cm_add_table(&d.deal, "OTHER", cols, 1, rows, 0);
  cm_add_table(&d.deal, "RATES", cols, 3, rows, 4);
  EXPECT_EQ(cm_tblname_to_tblno(&d.deal, "RATES"), 1);
  const Case cases[] = {
      {"\"STEP\", 2, \"RATES\", \"X\", \"Y\")", 40, "0     ,1 ,1       ,0   ,1   )", false,
       "method, key expression, table, key and value columns; equal last keys pass"},
      {"\"STEP\", 2, RATES, \"X\", \"Y\")", 40, "table name with quote expected here", true,
       "unquoted table"},
      {"\"STEP\", 2, \"NONE\", \"X\", \"Y\")", 40, "table \"NONE\" not defined yet", true,
       "unknown table"},
      {"\"STEP\", 2, \"RATES\", \"Z\", \"Y\")", 40,
       "\"Z\" is not defined as a column name in table \"RATES\"", true, "unknown column"},
      {"\"STEP\", 2, \"RATES\", \"FLAT\", \"Y\")", 40,
       "CMOSYMBL: LOOKUP tbl's x values not all increasing", true, "a flat key column"},
  };
  run_cases(d, std::begin(cases), std::end(cases));
  EXPECT_EQ(d.deal.items.records.cur_table, d.deal.items.records.tables[1]);

  // A column name is searched in the current table, so type 49 read on its own has nowhere to look
  // once that is cleared.
  d.deal.items.records.cur_table = nullptr;
  EXPECT_NE(d.error_of(49, "\"X\")").find("Unexpected parsing of table column name"),
            std::string::npos);

  // A second deal is needed because the check level is set when the deal is made.
  RecordDeal quiet; // below MODERATE the key column is not checked
  cm_add_table(&quiet.deal, "RATES", cols, 3, rows, 4);
  EXPECT_EQ(quiet.error_of(40, "\"INTERP\", 2, \"RATES\", \"FLAT\", \"Y\")"), "");
}

// Each case gets a deal of its own at level 10, the level at which the key column is checked, so
// no mark of an earlier case can hide a column.
TEST(ArgTypesRecords, KeyColumnCheck) {
  struct ColumnCase {
    double x[4];
    // How many of the four values go into the table; the rest are filler.
    int32_t n;
    bool increasing;
    const char *reason;
  } cases[] = {
      {{1, 2, 3, 4}, 4, true, "strictly increasing"},
      {{1, 2, 3, 3}, 4, true, "the last two may be equal"},
      {{1, 1, 3, 4}, 4, false, "any other pair must increase"},
      {{1, 3, 2, 4}, 4, false, "a decrease in the middle"},
      {{1, 2, 4, 3}, 4, false, "a decrease at the end"},
      {{7, 0, 0, 0}, 1, true, "a single value"},
  };
  for (const ColumnCase &c : cases) {
    RecordDeal d("", 10);
    const char *cols[] = {"X"};
    cmo_table *t = cm_add_table(&d.deal, "T", cols, 1, c.x, c.n);
    const int jumped = d.land([&] { validate_monotone_tbl_col(&d.deal, t, 0); });
    EXPECT_EQ(jumped == 0, c.increasing) << c.reason;
    // The checks below are about a column that has passed, so the failing cases end here.
    if (!c.increasing) continue;
    EXPECT_EQ(d.deal.items.records.tables_checked[0] & 1, 1) << c.reason << ": checked once";
    // With 99 in front, 1, 2, 3, 4 becomes 99, 2, 3, 4, which would be refused if it were checked
    // again. No jump shows that the mark set by the first call is relied on, so values changed
    // later go unnoticed.
    t->tbl_numcols[0][0] = 99;
    EXPECT_EQ(d.land([&] { validate_monotone_tbl_col(&d.deal, t, 0); }), 0)
        << c.reason << ": a checked column is not looked at again";
  }
}

TEST(ArgTypesRecords, MakeWholeDefinitions) {
  RecordDeal d;
  int created = 0;
  // The third argument decides whether a missing name is added: 1 adds it under the next number,
  // from 1 up, and 0 returns nullptr. `created` is set either way, to 0 when the name was found.
  mwap m1 = cm_name_mwap(&d.deal, "MW1", 1, &created);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(cm_name_mwap(&d.deal, "MW2", 1, &created)->mwa_no, 2);
  EXPECT_EQ(cm_name_mwap(&d.deal, "MW1", 1, &created), m1);
  EXPECT_EQ(created, 0) << "an existing name is found, not created";
  EXPECT_EQ(cm_name_mwap(&d.deal, "MW3", 0, &created), nullptr);
  EXPECT_EQ(cm_mwano_p(&d.deal, 1), m1) << "by number";
  // This also shows that the look-up of MW3 above added nothing, or it would be number 3.
  EXPECT_EQ(cm_mwano_p(&d.deal, 3), nullptr) << "numbers run to the last definition";
  const Case cases[] = {
      {"\"MW2\")", 128, "2    )", false, "a definition's number"},
      {"MW2)", 128, "MAKE_WHOLE_AMT name must be in quote", true, "unquoted"},
      {"\"MW9\")", 128, "MAKE_WHOLE_AMT name expected: \"MW9\"", true, "unknown"},
  };
  run_cases(d, std::begin(cases), std::end(cases));
}

// MAKE_WHOLE_AMT derives a default definition only for a months expression that counts down to
// one fixed date, on or after 20010101, and only for a block without a definition; the current
// date it moves for the evaluation is put back.
TEST(ArgTypesRecords, MakeWholeDefaultDerivation) {
  // The three cases are ones where no default may arise. In the first, 12 months counted from
  // 20100115 end in January 2011, and counted from a month later in February 2011, so there is no
  // single end date.
  struct DeriveCase {
    const char *months;
    int32_t first_paydate;
    bool block_has_one;
    const char *reason;
  } cases[] = {
      {"12", 20100115, false, "a fixed number of months moves with the date"},
      {"12", 0, false, "no first pay date"},
      {"12", 20100115, true, "the block has a definition already"},
  };
  for (const DeriveCase &c : cases) {
    RecordDeal d;
    d.deal.clock.first_paydate = c.first_paydate;
    // A date unlike the first pay dates of the cases, so one left behind by the evaluation would
    // show.
    d.deal.curdate = 19900101;
    // Block 2 is tranche "B", the one the record names.
    if (c.block_has_one) cm_name_mwap(&d.deal, "MW_B", 1, nullptr)->mwa_blockno = 2;
    const std::string record = std::string("\"B\", \"LEVEL_PRINC\", ") + c.months + ", 100)";
    EXPECT_EQ(d.error_of(72, record.c_str()), "") << c.reason;
    // The 18 columns are the block (3), the comma and the keyword (14). The comparison stops
    // there, so it does not depend on how the months expression is rewritten.
    EXPECT_EQ(std::string(d.deal.rec_buf).substr(0, 18), "2  ,2             ") << c.reason;
    EXPECT_EQ(d.deal.curdate, 19900101) << c.reason << ": the current date is put back";
    // The name looked for ends in the block number. The 0 matters: with 1 the check would itself
    // create the definition.
    EXPECT_EQ(cm_name_mwap(&d.deal, "DEFAULT_MWA_2", 0, nullptr), nullptr) << c.reason;
    EXPECT_EQ(d.last, 0);
  }
}

// Tests are rewritten as their codes, AVG_LIFE as 3. A missing group means group 0, but unlike for
// OC structures nothing is inserted in the record for it.
TEST(ArgTypesRecords, CdoTests) {
  RecordDeal d;
  d.add_group(0);
  d.add_group(1);
  const Case cases[] = {
      {"\"AVG_LIFE\", 1)", 53, "3         ,1 )", false, "a built-in test of group 1"},
      {"\"MD_AVG_DEBT_RATING\")", 53, "1                   )", false, "group 0 without one"},
      {"\"AVG\")", 53, "Not a valid keyword", true, "test names are whole words"},
      {"\"AVG_LIFE\", 300)", 53, "Group no 300 exceeds max possible # of GROUPS - 256", true,
       "a group number above the deal file's limit"},
  };
  run_cases(d, std::begin(cases), std::end(cases));
  EXPECT_STREQ(d.deal.items.records.cdotest_names[9], "FT_AVG_DEBT_RATING_NP");
  // The ten built-in names take codes 0 to 9, so the first name a deal defines gets 10.
  EXPECT_EQ(d.deal.items.records.n_cdotest_names, 10);
  // Reading the argument made a record for the pair of group 1 and code 3. The final 0 asks for a
  // look-up alone, which is why group 0 gives nullptr on the next line.
  ASSERT_NE(cm_group_cdotestp(&d.deal, 1, 3, 1, 0), nullptr) << "referenced in group 1";
  EXPECT_EQ(cm_group_cdotestp(&d.deal, 0, 3, 1, 0), nullptr) << "not in group 0";
  EXPECT_EQ(d.deal.cdotest_flags[3], 1);
  EXPECT_EQ(d.deal.items.records.cdotests_on, 1);

  // A deal-defined name that the group does not define.
  EXPECT_EQ(cm_cdotest_name_code(&d.deal, "MY_TEST"), 10);
  EXPECT_EQ(cm_cdotest_name_code(&d.deal, "MY_TEST"), 10) << "a known name keeps its code";
  EXPECT_EQ(cm_cdotest_name_code(&d.deal, "AVG_LIFE"), 3);
  // The calls above gave the name a code but no group a test of that name, and the argument needs
  // both.
  EXPECT_NE(d.error_of(53, "\"MY_TEST\")").find("CDOTEST \"MY_TEST\" for group 0 not defined yet."),
            std::string::npos);

  // MD_DIVERSITY_NP takes MD_DIVERSITY along when the deal asks for it.
  d.deal.cdotest_flags[0] = 2;
  // The record names just the NP test, yet code 0, which is MD_DIVERSITY, must turn up in group 1
  // as well.
  d.args(53, "\"MD_DIVERSITY_NP\", 1)");
  EXPECT_NE(cm_group_cdotestp(&d.deal, 1, 0, 1, 0), nullptr);
}

TEST(ArgTypesRecords, CdoTestNamesGrowToTheLimit) {
  RecordDeal d;
  // The names T10 to T109 fill the codes from 10 up to the limit of 110, each getting the next
  // code in turn.
  for (int32_t code = CMO_N_BUILTIN_CDOTESTS; code < CDOTEST_MAX_N_TYPES; ++code)
    ASSERT_EQ(cm_cdotest_name_code(&d.deal, ("T" + std::to_string(code)).c_str()), code);
  // The terminator sits at index 110, so the list needs room for one entry more than the limit.
  EXPECT_EQ(d.deal.items.records.cdotest_names[CDOTEST_MAX_N_TYPES], nullptr)
      << "the list stays terminated";
  EXPECT_NE(d.land([&] { cm_cdotest_name_code(&d.deal, "ONE_MORE"); }), 0);
  EXPECT_NE(d.msg().find("too many CDOTEST defined, CDOTEST_MAX_N_TYPES (110) exceeded."),
            std::string::npos);
}

TEST(ArgTypesRecords, CdoTestTriggerReferences) {
  struct RefCase {
    int32_t triggers[2]; // trigger numbers of the references; 0 outside a trigger
    // How many entries of `triggers` are references. In {7, 0} with 1 the 0 is filler, not a
    // second reference outside a trigger.
    int32_t n;
    // The trigger number is kept for a single reference inside a trigger; -1 stands for the other
    // outcomes, including 7 followed by 7.
    int32_t expect;
    const char *reason;
  } cases[] = {
      {{7, 0}, 1, 7, "one reference inside trigger 7"},
      {{0, 0}, 1, -1, "one reference outside triggers"},
      {{7, 8}, 2, -1, "references in two triggers"},
      {{7, 7}, 2, -1, "a second reference in the same trigger"},
  };
  for (const RefCase &c : cases) {
    RecordDeal d;
    d.add_group(0);
    for (int32_t i = 0; i < c.n; ++i) {
      // Set before each read, because the reference is recorded under the trigger that is current
      // while the argument is parsed.
      d.deal.items.cur_trigger_no = c.triggers[i];
      d.args(53, "\"AVG_LIFE\")");
    }
    EXPECT_EQ(d.deal.cdotest_triggers[3], c.expect) << c.reason;
  }
}

// A deal that knows the US dollar and the euro.
using CurrencyDeal = TwoCurrencies<RecordDeal>;

TEST(ArgTypesRecords, ExchangeRates) {
  CurrencyDeal d;
  // The expected rewrites contain these indexes, so the test stops at once if the currencies were
  // set up in another order.
  ASSERT_EQ(d.usd->index, 0);
  ASSERT_EQ(d.eur->index, 1);
  const Case cases[] = {
      {"USD, USD)", 104, "0  , 0  )", false, "a currency becomes its index"},
      {"USD, EUR, 1.1)", 104, "0  , 1  , 1.1)", false, "a rate given in the call"},
      {"USD, EUR)", 104,
       "CURR_EXCHANGE_RATE [USD,EUR] required before using EXCHANGE_RATE(USD,EUR)", true,
       "two currencies without a rate of the deal"},
      {"EURO, USD)", 104, "Invalid currency code", true, "four letters"},
      {"USD, EU)", 104, "Invalid currency code", true, "two letters"},
  };
  // Must run before the rate is added below, or the case of two currencies without a rate would no
  // longer raise its message.
  run_cases(d, std::begin(cases), std::end(cases));

  // The rate is stored from euro to dollar while the record asks for dollar to euro.
  cm_forex_update_data(&d.deal, d.eur, d.usd, 20100101, 1.25, 1, 4);
  EXPECT_EQ(d.error_of(104, "USD, EUR)"), "") << "a deal rate of the inverse pair serves";

  // The same record has just passed, so the setting alone makes the difference.
  d.deal.accept_currency = 0;
  EXPECT_NE(d.error_of(104, "USD, EUR)").find("You must set ocmomisc_accept_currency to TRUE"),
            std::string::npos);
}

TEST(ArgTypesRecords, ChildDealExpressions) {
  RecordDeal top;
  // Held in an optional so that the child can be destroyed by hand while `top` lives on.
  std::optional<RecordDeal> child(std::in_place);
  child->deal.deal_name = "CHILD";
  // The top deal has no tranche of this name, so TBAL can be read only if the name is looked up in
  // the child.
  child->add_tranche(4, "ONLY_IN_CHILD", 1);
  // The tree is linked both ways: the top deal finds the child by walking next_in_tree, and the
  // child points back through matriarch.
  top.deal.next_in_tree = &child->deal;
  child->deal.matriarch = &top.deal;

  // Both arguments fold into one number, the place of the kept expression in arg_expr_tab, which
  // counts from 1. The other 29 columns turn blank.
  EXPECT_EQ(top.args(91, "\"CHILD\", TBAL(\"ONLY_IN_CHILD\"))"), "1                             )");
  EXPECT_EQ(top.last, 0);
  ASSERT_EQ(top.deal.items.arg_expr_n, 1) << "kept in the calling deal's table";
  EXPECT_EQ(child->deal.items.arg_expr_n, 0);
  EXPECT_EQ(parseval_ufcn_sysp(top.deal.items.arg_expr_tab[1]), &child->deal)
      << "evaluated with the child as its host";

  EXPECT_NE(top.error_of(91, "\"NOPE\", 1)").find("child deal NOPE not found"), std::string::npos);
  // The child goes first, as the deal teardown frees child deals before the deal's own parts;
  // the expression the top deal keeps must not depend on it.
  top.deal.next_in_tree = nullptr;
  child.reset();
}

// On a set-up deal: MAKE_WHOLE_AMT_CALC marks the index of the definition it names as used, and
// the deal teardown releases every record added here (the leak check of the test build).
struct RecordsOfOpenedDeal : RunFixture {};

TEST_F(RecordsOfOpenedDeal, IndexMarksAndTeardown) {
  // The definition below points at index 3, which must exist in vindex_info.
  ASSERT_GT(deal->cmo_nindex_info, 3);
  mwap m = cm_name_mwap(deal, "MW1", 1, nullptr);
  m->mwa_index = 3;
  // The redemption and the hedge leg get names of more than 20 characters, so the teardown has
  // long names to release too.
  cm_add_optredeem(deal, kLongName);
  cm_add_hedge_leg(deal, cm_add_new_hedge(deal, "SWAP"), "A_HEDGE_LEG_NAME_LONGER_THAN_20");
  const char *cols[] = {"X"};
  const double x[] = {1, 2};
  cm_add_table(deal, "T", cols, 1, x, 2);
  cm_cdotest_name_code(deal, "MY_TEST");
  // With a last argument of 1 the call gives back a test record although no argument has
  // referenced one.
  ASSERT_NE(cm_group_cdotestp(deal, 0, 0, 0, 1), nullptr);

  std::strcpy(deal->rec_buf, "\"MW1\")");
  deal->rec_cursor = deal->rec_buf;
  // Starts at -1 so that the 0 expected below can come only from the call.
  int32_t result = -1;
  EXPECT_EQ(d.run([&] { result = cm_pars_args(deal, 128, 1); }), 0) << d.msg();
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(deal->rec_buf, "1    )");
  EXPECT_NE(deal->vindex_info[3]->use.cmi_used, 0) << "the definition's index is marked used";
}

// The index argument on a set-up deal, whose environment lists the indexes.
struct IndexArgs : RunFixture {
  // Reads one argument of type 87 without the loop, so the text is compared as that type alone
  // leaves it. A jump comes back as "error: " and the message, which lets one expected string
  // cover both outcomes; `result` is then left as it was.
  std::string read(const char *record, int32_t *result = nullptr, int must = 1) {
    std::strcpy(deal->rec_buf, record);
    deal->rec_cursor = deal->rec_buf;
    int32_t r = -1;
    if (d.run([&] { r = cm_pars_args(deal, 87, must); }) != 0) return "error: " + d.msg();
    if (result) *result = r;
    return deal->rec_buf;
  }
};

// The index name becomes its place in the environment's list, while a lag stays as written. The
// limit is inclusive: -1200 passes and -1201 raises.
TEST_F(IndexArgs, NamesSubnamesAndLags) {
  struct IndexCase {
    const char *record;
    const char *expect;
    const char *reason;
  } cases[] = {
      {"LIBOR_3MO)", "1        )", "a name of the index list"},
      {"6MO_LIBOR)", "2        )", "an alternate name"},
      {"LIBOR_1MO, \"SUB\", 3)", "0        , 401  , 3)", "sub-name and lag"},
      {"LIBOR_1MO, -1200)", "0        , -1200)", "the lag limit itself"},
      {"LIBOR_1MO, -1201)", "error: Negative index lag -1201 exceeds limit -1200", "below it"},
  };
  for (const IndexCase &c : cases) EXPECT_EQ(read(c.record), c.expect) << c.reason;
  EXPECT_EQ(deal->items.uses_index_subnames, 1);
  EXPECT_EQ(deal->items.uses_index_lags, 1);
  EXPECT_EQ(deal->items.uses_expr_index, 1);
  // Index 0 was read with lags 3 and -1200; the maximum goes by sign, not by size, so 3 remains.
  EXPECT_EQ(deal->items.records.index_max_lags[0], 3) << "the largest lag of index 0";
  EXPECT_NE(deal->vindex_info[1]->use.cmi_used, 0);
  EXPECT_NE(cm_subname_to_cmihist(deal, 0, "SUB"), nullptr) << "the sub-name is registered";

  int32_t result = 0;
  // With must 0 the record comes back unchanged, ready to be read as something else.
  EXPECT_EQ(read("NOT_AN_INDEX)", &result, 0), "NOT_AN_INDEX)");
  EXPECT_EQ(result, CMO_ARG_FAIL);
  EXPECT_EQ(deal->rec_cursor, deal->rec_buf) << "an unknown name fails quietly";
}

TEST_F(IndexArgs, CouponFormulaIndexes) {
  block b;
  // While this pointer is set, the indexes that are read are noted in the block's coupon formula
  // and its dependency list.
  deal->items.cmo_pars_blkp = &b;
  read("LIBOR_1MO)");
  read("LIBOR_3MO)");
  EXPECT_EQ(b.blk_coupon_formula.cf_indextype, -2) << "two indexes in one coupon formula";
  EXPECT_STREQ(b.blk_coupon_formula.cf_subname, "NONAME");
  // Both indexes are listed in the order read, so the dependencies survive even though the
  // formula's single type field holds -2.
  ASSERT_EQ(b.blk_nindex_deps, 2);
  EXPECT_EQ(b.blk_index_deps[0], 0);
  EXPECT_EQ(b.blk_index_deps[1], 1);
  // `b` is local and the deal outlives the test body, so the pointer must be cleared before `b`
  // goes out of scope.
  deal->items.cmo_pars_blkp = nullptr;
  // The block is not one of the deal's own, so what the parser allocated for it is given back
  // here, while the deal is still open.
  cmo_release(deal, b.blk_index_deps);
  cmo_release(deal, b.blk_coupon_formula.cf_subname);
}

} // namespace
