// Argument types of loan-data requests, ratings, class present values and business days: the
// loan-data request table, the ASSET_INFO and COMMERCIAL_OP attributes, CDOTEST_WAVG_WITH_IDL,
// the rating agencies and rating codes with the agency table, PV_CLASS and CLASS_FORECAST
// settings, the BD_DATE form of DAYCOUNT and PV_HEDGE.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "deal/items/hedges.h"
#include "deal/items/item_model.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/rating_agencies.h"
#include "deal/runstate/treasury_rates.h"
#include "parser/front/arg_runner.h"
#include "parser/front/function_args.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/lexer/parse_cursor.h"
#include "util/hash_table.h"

namespace {

const std::string kHolidays = std::string(OCMO_TEST_DATA) + "/holidays/";

// A deal whose record is an argument list, run the way the expression front end runs the types
// (first type, then what each returns). It releases what the types register in the deal.
struct ValDeal : ArgDeal {
  explicit ValDeal(const char *text = "", int32_t level = 0) : ArgDeal(text, level) {}
  // Runs before the destructor of ArgDeal, while the deal and its classes still exist. It releases
  // the present-value records of each class, the hedges, the loan-data table and the separate hash
  // of its names.
  ~ValDeal() {
    for (auto &c : classes) cm_free_class_pvcfs(&deal, &c);
    cm_free_hedges(&deal);
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }
  // The pointer starts as null, so a name that was not registered gives null, which the tests use
  // to show that nothing was requested. The entry belongs to the deal's table and is gone once the
  // deal is destroyed.
  const cmo_loandata_entry *request(const char *name) {
    cmo_loandata_entry *e = nullptr;
    cmo_is_req_loandata(&deal, name, &e);
    return e;
  }
};

// The rewritten record without its blanks, so that the tables show only what the types wrote.
std::string squeeze(const std::string &text) {
  // The padding depends on the width of the replaced text and says nothing about the result.
  // Blanks inside quoted strings are dropped as well, so an expected text must have none there.
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Required levels: Part of the contract is that the two counters count names, not requests.
TEST(LoandataRequests, LevelsOnlyRiseAndTheCountersCountNames) {
  struct Case {
    const char *name;
    int8_t level;
    int32_t index, n_req1, n_req2;
    int8_t level_after;
    const char *reason;
  } cases[] = {
      {"NOI", 2, 0, 1, 1, 2, "a new name at level 2 counts in both"},
      {"NOI", 1, 0, 1, 1, 2, "a lower level changes nothing"},
      {"NOI", 3, 0, 1, 1, 3, "a higher level keeps the counts"},
      {"MAT_DATE", 0, 1, 1, 1, 0, "registered without being required"},
      {"MAT_DATE", 1, 1, 2, 1, 1, "required later"},
      {"", 3, -1, 2, 1, 0, "an empty name is refused"},
      {nullptr, 3, -1, 2, 1, 0, "so is a null name"},
  };
  // One deal serves the whole table, so the rows depend on their order. n_req1 counts the names at
  // level 1 or above, n_req2 those at level 2 or above: MAT_DATE at level 0 leaves both at 1, and
  // raising it to 1 moves the first alone to 2.
  ValDeal d;
  for (const Case &c : cases) {
    EXPECT_EQ(cmo_add_req_loandata(&d.deal, c.name, c.level), c.index) << c.reason;
    EXPECT_EQ(d.deal.loandata.n_req_loandata, c.n_req1) << c.reason;
    EXPECT_EQ(d.deal.loandata.n_req_loandata2, c.n_req2) << c.reason;
    if (c.index >= 0) {
      EXPECT_EQ(cmo_loandata_entry_of(&d.deal, c.index)->ld_req_level, c.level_after) << c.reason;
    }
  }
  // Index 2 follows NOI at 0 and MAT_DATE at 1. The name is entered at level 0, for which
  // cmo_is_req_loandata answers -1, just as for an unknown name.
  EXPECT_EQ(cmo_add_loandata_to_hash(&d.deal, "ONLY_DATA"), 2);
  EXPECT_EQ(cmo_is_req_loandata(&d.deal, "ONLY_DATA", nullptr), -1) << "level 0 is not required";
  EXPECT_EQ(cmo_is_req_loandata(&d.deal, "NOI", nullptr), 0);
  EXPECT_EQ(cmo_is_req_loandata(&d.deal, "UNKNOWN", nullptr), -1);
}

TEST(LoandataRequests, AssetInfoRegistersWhatTheAttributeReads) {
  struct Case {
    const char *record;
    const char *expect; // squeezed
    const char *item;
    uint8_t rating;
    const char *reason;
  } cases[] = {
      {"\"ASSET_INFO\", \"NOI\")", "134,0)", "NOI", 0, "the item becomes the request's index"},
      {"\"ASSET_INFO\", \"NOI\", IS_POPULATED)", "134,0,1)", "NOI", 0, "IS_POPULATED is 1"},
      {"\"COMMERCIAL_OP\", \"MD\")", "133,0)", "MD", 1, "a rating agency's code marks ratings"},
  };
  for (const Case &c : cases) {
    ValDeal d(c.record);
    // The attribute name becomes a number and the item becomes the index of its request. That
    // index is 0 in each row because the deal is new.
    EXPECT_EQ(squeeze(d.args(4)), c.expect) << c.reason << ": " << d.msg();
    const cmo_loandata_entry *e = d.request(c.item);
    ASSERT_NE(e, nullptr) << c.reason;
    EXPECT_EQ(e->ld_req_level, 3) << c.reason;
    EXPECT_EQ(e->ld_flags & CMO_LD_READ_BY_ATTRIBUTE, CMO_LD_READ_BY_ATTRIBUTE) << c.reason;
    EXPECT_EQ(d.deal.items.uses_rating_codes, c.rating) << c.reason;
  }
  ValDeal cusip("\"ASSET_INFO\", \"CUSIP\")", 10);
  EXPECT_NE(cusip.error_of(4).find(" ASSET(\"ASSET_INFO\", \"CUSIP\") is not supported"),
            std::string::npos);
  // The number 1 is refused although it is what IS_POPULATED is rewritten to: the deal text has to
  // use the keyword.
  ValDeal bad("\"ASSET_INFO\", \"NOI\", 1)");
  EXPECT_NE(bad.error_of(4).find("Not a valid keyword"), std::string::npos)
      << "after the comma only IS_POPULATED";
}

TEST(LoandataRequests, CdoTestTablesRegisterTheirFourthString) {
  ValDeal d("\"A\", \"B\", \"C\", \"RATING_X\", 0, 1+1)");
  d.add_group(0);
  // The final 1 is the number of the stored expression, not the value of 1+1, which would be 2.
  EXPECT_EQ(squeeze(d.args(70)), "\"A\",\"B\",\"C\",\"RATING_X\",0,1)") << "strings as written";
  EXPECT_EQ(d.last, 0);
  const cmo_loandata_entry *e = d.request("RATING_X");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ld_req_level, 2);
  EXPECT_EQ(d.request("A"), nullptr) << "only the fourth string is loan data";
}

// The built-in table serves when RAT_AGCY.IDL is missing: MD, SP, DP, FT are 0 to 3.
TEST(Ratings, AgenciesAndRatingNamesOfTheBuiltInTable) {
  struct Case {
    const char *record;
    int32_t type;
    const char *expect; // squeezed
    // The type returned by the last argument read: here 62 and 90 return themselves, 4 ends with
    // 0, and -1 says that the argument was not accepted.
    int32_t last;
    const char *request;
    const char *reason;
  } cases[] = {
      {"\"SP\")", 62, "10001)", 62, "SP", "10000 plus the agency's index"},
      {"\"FT\")", 63, "10003)", CMO_ARGS_STOP, "FT", "RATING_CODE stops rewriting"},
      {"\"IRATING_FITCH\")", 90, "0)", 90, "IRATING_FITCH", "an additional rating name"},
      {"\"DP\")", 90, "0)", 90, "DP", "an agency as the rating"},
      {"\"RATING_CODE\", \"MD\")", 4, "135,0)", 0, "MD", "the rating attribute of LOAN"},
      {"\"XX\")", 62, "\"XX\")", -1, nullptr, "no agency: silent failure"},
      {"\"XX\")", 90, "\"XX\")", -1, nullptr, "no rating name either"},
  };
  for (const Case &c : cases) {
    ValDeal d(c.record);
    EXPECT_EQ(d.land([&] { EXPECT_EQ(squeeze(d.args(c.type)), c.expect) << c.reason; }), 0)
        << c.reason << ": " << d.msg();
    EXPECT_EQ(d.last, c.last) << c.reason;
    // Holds for the "XX" rows too, so the mark says that a rating argument was read, not that an
    // agency was found.
    EXPECT_EQ(d.deal.items.uses_rating_codes, 1) << c.reason;
    if (c.request) {
      ASSERT_NE(d.request(c.request), nullptr) << c.reason;
      EXPECT_EQ(d.request(c.request)->ld_req_level, 3) << c.reason;
    } else {
      EXPECT_EQ(d.deal.rec_cursor, d.deal.rec_buf) << c.reason << ": cursor back";
    }
  }
  // At level 0 the same text gives 10001 from the built-in table. At level 12 the absent file is
  // an error before the agency is looked up.
  ValDeal strict("\"SP\")", 12);
  EXPECT_NE(strict.error_of(62).find("Missing or bad IDL file: \"RAT_AGCY.IDL\""),
            std::string::npos)
      << "the check comes first at EXTENDED level";
}

// A rating-agency table of its own in a reference-table directory.
std::string write_agency_table(const char *dirname, const std::vector<std::string> &fields,
                               const std::vector<std::string> &rows) {
  // The directory may be left from an earlier run. The result of mkdir is therefore ignored, and
  // opening the stream truncates the old file.
  const std::string dir = std::string(::testing::TempDir()) + dirname + "/";
  ::mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + "rat_agcy.idl"); // file names are found lower-cased
  out << "=MAX_RECORD_LENGTH 200\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
      << " SNAME_______________ SPOSMARK EPOSMARK LENGTH REPTYPE\n"; // names of 20 characters
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string name = fields[i];
    // The name column is 20 characters wide, so shorter names are padded and a longer one would be
    // cut. AGENCY_ADDL_COPNAMES fills it exactly.
    name.resize(20, ' ');
    // The first field has an empty start mark and begins with the line; the later ones begin after
    // a "|".
    out << " " << name << (i == 0 ? " \"\"       " : " :\"|\"     ") << "\"|\"          40 CHAR\n";
  }
  out << "=END\n";
  for (const std::string &r : rows) out << r << "\n";
  // The stream is closed on return, so the file is complete before the caller gives the directory
  // to a deal.
  return dir;
}

TEST(Ratings, TableFromTheReferenceFile) {
  const std::vector<std::string> fields = {"AGENCY_CODES", "AGENCY_FULLNAME", "AGENCY_SHORTNAME",
                                           "AGENCY_COPNAMES", "AGENCY_ADDL_COPNAMES"};
  const std::string dir = write_agency_table(
      "ratings_full", fields,
      {"AA|Alpha Ratings|ALPHA|RATING_ALPHA|XRATING_A", "|||RATING_NONE|XRATING_B",
       "BB|Beta Ratings||RATING_BETA|"});
  ValDeal d("\"BB\")", 12);
  d.deal.conv.idl_dir = dir;
  EXPECT_EQ(squeeze(d.args(62)), "10001)") << "a row without a code adds no agency: " << d.msg();
  int32_t index = -1;
  const cmo_rating_agency *a =
      cm_get_rating_agencyp_choice_TS(nullptr, &d.deal, "AA", &index, 0, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(a->full_name, "Alpha Ratings");
  EXPECT_EQ(a->short_name, "ALPHA");
  // No column of the table holds this name: it is RATING_ followed by the agency's code, while
  // cop_name below is read from the file.
  EXPECT_EQ(a->rating_var, "RATING_AA");
  EXPECT_EQ(a->cop_name, "RATING_ALPHA");
  EXPECT_EQ(cm_get_rating_agencyp_choice_TS(nullptr, &d.deal, "MD", &index, 0, nullptr, nullptr),
            nullptr)
      << "the built-in agencies are not there";
  EXPECT_EQ(index, -1);
  // set() replaces the record but the deal keeps its requests: BB took index 0, so XRATING_B gets
  // 1. Its row has no agency code, yet the additional name in it is still known.
  d.set("\"XRATING_B\")");
  EXPECT_EQ(squeeze(d.args(90)), "1)") << "the second request of the deal";
  ASSERT_NE(d.request("XRATING_B"), nullptr);

  // The argument 1 lets the lookup add a code that it does not find. The new agency goes behind AA
  // and BB, so the next lookup, which passes 0, reports index 2.
  const cmo_rating_agency *added =
      cm_get_rating_agencyp_choice_TS(nullptr, &d.deal, "CC", &index, 1, "Gamma", "RATING_G");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(index, -1) << "an agency just added reports no index";
  cm_get_rating_agencyp_choice_TS(nullptr, &d.deal, "CC", &index, 0, nullptr, nullptr);
  EXPECT_EQ(index, 2);

  const std::string short_dir =
      write_agency_table("ratings_short", {"AGENCY_CODES", "AGENCY_FULLNAME"}, {"AA|Alpha"});
  ValDeal m("\"AA\")");
  m.deal.conv.idl_dir = short_dir;
  EXPECT_NE(m.error_of(62).find("RAT_AGCY.IDL does not have one of the mandatory fields"),
            std::string::npos);
}

// Present-value settings of classes: the class A is built as a tranche (a tranche of its name
// exists), the class NOTR is not.
struct PvDeal : ValDeal {
  // B is a tranche without a class, and NOTR is a class without a tranche of its name, which gives
  // the two kinds of refusal tested below. A must be added as the first class, since slots() looks
  // at classes[0].
  explicit PvDeal(const char *text) : ValDeal(text) {
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    add_class("A", {1});
    add_class("NOTR", {2});
  }
  std::vector<int32_t> slots() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < CMO_N_PV_CF_TYPES; ++i)
      if (classes[0].class_pvcfp[i]) out.push_back(i);
    return out;
  }
};

TEST(PresentValues, ClassSettingsAreRegisteredPerCashFlowType) {
  struct Case {
    const char *record;
    int32_t type;
    std::vector<int32_t> slots;
    double speed;
    const char *reason;
  } cases[] = {
      {"\"A\", \"REMAIN_CF\", \"NA\", \"NA\", 0.5)", 7, {1}, 0.0, "the cash-flow type's slot"},
      {"\"A\", \"PREP_CF\", \"TREAS_WAL_INT_WOULDBE_CF\", \"NA\", 0.5)", 7, {0, 2}, 0.0,
       "a WOULDBE_CF Treasury choice registers slot 0 too"},
      {"\"A\", \"REINV\", \"TREAS_WAL_WOULDBE_CF\", \"NA\", 0.5)", 101, {0, 3}, 0.0,
       "the other WOULDBE_CF choice, PV_CLASS_GENERIC"},
      {"\"A\", \"REMAIN_CF\", \"NA\", \"NA\", 0.5, \"NA\", 2*3)", 102, {1}, 6.0,
       "the speed is evaluated at once"},
      {"\"A\", \"WAC_OVER_REINV\", \"WAL\", \"NA\")", 77, {4}, 0.0, "CLASS_FORECAST"},
  };
  for (const Case &c : cases) {
    PvDeal d(c.record);
    d.args(c.type);
    EXPECT_EQ(d.last, 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.slots(), c.slots) << c.reason;
    for (int32_t s : c.slots) {
      // The 0.5 in the rows does not end up here. pv_spread is 0.0 except for type 102, whose
      // seventh argument 2*3 is worked out to 6.0 while it is parsed.
      EXPECT_EQ(d.classes[0].class_pvcfp[s]->pv_spread, c.speed) << c.reason;
    }
    EXPECT_EQ(d.deal.run.class_pv_needed, 1) << c.reason;
  }
}

TEST(PresentValues, RegistrationErrors) {
  struct Case {
    const char *record;
    int32_t type;
    // The tranche B, number 2, is reported as class -2 and a literal 1 as -1. The smallest 32-bit
    // integer has no positive counterpart, and the message shows it unchanged.
    const char *message;
  } cases[] = {
      {"\"A\", \"REMAIN_CF\", \"NA\", \"NA\", 0.5, \"CPR\", 10)", 7,
       "For deal TEST PV_CLASS allows only NA or PREPAY SCRIPT name as prepay type "},
      {"\"NOTR\", \"REMAIN_CF\", \"NA\", \"NA\", 0.5)", 7,
       "For deal TEST PV_CLASS function requires BUILD_TRANCHE mode for class \"NOTR\" "},
      {"\"NOTR\", \"REMAIN_CF\", \"WAL\", \"NA\")", 77,
       "For deal TEST CLASS_FORECAST function requires BUILD_TRANCHE mode for class \"NOTR\" "},
      {"\"A\", \"REMAIN_CF\", \"PV\", \"NA\")", 77,
       "Function CLASS_FORECAST() type\"PV\" not implemented "},
      {"\"B\", \"REMAIN_CF\", \"NA\", \"NA\", 0.5)", 7, "Bad class# -2"}, // a block, not a class
      {"1, \"REMAIN_CF\", \"NA\", \"NA\", 0.5)", 7, "Bad class# -1"}, // a number as written
      {"-2147483648, \"REMAIN_CF\", \"NA\", \"NA\", 0.5)", 7, "Bad class# -2147483648"},
  };
  for (const Case &c : cases) {
    PvDeal d(c.record);
    d.deal.deal_name = "TEST";
    EXPECT_NE(d.error_of(c.type).find(c.message), std::string::npos)
        << c.message << " got: " << d.msg();
    EXPECT_TRUE(d.slots().empty()) << c.message;
  }
}

// Business days: holiday files of the test data serve the centres NYC and LON.
TEST(BusinessDays, DaycountBdDate) {
  struct Case {
    const char *record;
    // The day count is folded into the convention's number. OFFSET is 7, so 2 days give 7 * 1000 +
    // 2 = 7002, and for -2 days the sign goes on the whole, -7002. A convention without days
    // stands alone, MFOLLOWING as 3 and NONE as 0.
    const char *expect; // squeezed
    const char *centre; // set up afterwards, or NULL for none
    const char *reason;
  } cases[] = {
      {"\"BD_DATE\", 20240101, OFFSET, -2, \"LON\")", "3,1,-7002,\"LON\")", "LON",
       "a negative day count keeps its sign"},
      {"\"BD_DATE\", 20240101, OFFSET, 2)", "3,1,7002)", "NYC", "the deal's own centre"},
      {"\"BD_DATE\", 20240101, MFOLLOWING)", "3,1,3)", "NYC", "a convention without days"},
      {"\"BD_DATE\", 20240101)", "3,1)", "NYC", "no convention: the deal's centre"},
      {"\"BD_DATE\", 20240101, NONE)", "3,1,0)", nullptr, "NONE sets up no centre"},
  };
  for (const Case &c : cases) {
    ValDeal d(c.record);
    d.deal.conv.idl_dir = kHolidays;
    EXPECT_EQ(squeeze(d.args(44)), c.expect) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.last, 0) << c.reason;
    const char *centre = c.centre ? c.centre : "NYC";
    // The lookup sets up no centre itself, as the NONE row shows: there NYC gives -1, while a
    // centre that the argument has set up gives 1.
    EXPECT_EQ(cm_bdcno_from_bdcname(&d.deal, nullptr, centre), c.centre ? 1 : -1) << c.reason;
  }
}

// A day count travels as convention * 1000 + n, so only n from -999 to 999 can be told apart
// from the convention again; a larger one (up to the integer limit) is refused.
TEST(BusinessDays, DayCountsBeyondTheirField) {
  struct Case {
    // Adding 7000 for OFFSET to 2147483647 would not fit into 32 bits. A count of 1000 fits, but
    // the sum is then the next convention's number with a count of 0.
    const char *record;
    int32_t type;
    const char *reason;
  } cases[] = {
      {"\"BD_DATE\", 20240101, OFFSET, 2147483647)", 44, "the largest integer"},
      {"\"BD_DATE\", 20240101, OFFSET, -2147483647)", 44, "the smallest, with its sign kept"},
      {"\"BD_DATE\", 20240101, ABSOLUTE, 1000)", 44, "would read back as another convention"},
      {"\"REMAIN_CF\", \"H1\", ALL, 0, ACTUAL360, OFFSET, 2147483000)", 109, "PV_HEDGE"},
  };
  for (const Case &c : cases) {
    ValDeal d(c.record);
    d.deal.conv.idl_dir = kHolidays;
    cm_add_hedge_leg(&d.deal, cm_add_new_hedge(&d.deal, "H1"), "L1");
    EXPECT_NE(d.error_of(c.type).find("Business day count"), std::string::npos)
        << c.reason << ": " << d.msg();
  }
  // -(7 * 1000 + 999) is -7999. One day more would make 8000, which reads as convention 8 without
  // days.
  ValDeal d("\"BD_DATE\", 20240101, OFFSET, -999)");
  d.deal.conv.idl_dir = kHolidays;
  EXPECT_EQ(squeeze(d.args(44)), "3,1,-7999)") << "the field's last count";
}

TEST(BusinessDays, PvHedge) {
  struct Case {
    const char *record;
    // In the second row REMAIN_CF gives 1, H1 is hedge 0, ALL becomes 1001, and the 0 is stored as
    // expression 1. ACTUAL360 gives 1, OFFSET with 2 days 7002, "LON" 1 and DEFAULT -1. The final
    // 5 is stored as expression 2.
    const char *expect; // squeezed
    const char *reason;
  } cases[] = {
      {"\"REMAIN_CF\", \"H1\", \"L2\", 1+1)", "1,0,1,1)", "a leg of the hedge (hedges and legs count from 0)"},
      {"\"REMAIN_CF\", \"H1\", ALL, 0, ACTUAL360, OFFSET, 2, \"LON\", DEFAULT, 5)",
       "1,0,1001,1,1,7002,1,-1,2)", "every option"},
      {"\"REMAIN_CF\", \"H1\", 3, 0, DEFAULT, DEFAULT, DEFAULT)", "1,0,3,1,-1,-1,0)",
       "a leg left as written and the DEFAULT forms"},
  };
  for (const Case &c : cases) {
    ValDeal d(c.record);
    d.deal.conv.idl_dir = kHolidays;
    hedgep h = cm_add_new_hedge(&d.deal, "H1");
    cm_add_hedge_leg(&d.deal, h, "L1");
    cm_add_hedge_leg(&d.deal, h, "L2");
    EXPECT_EQ(squeeze(d.args(109)), c.expect) << c.reason << ": " << d.msg();
    // Type 109 returns itself even after the last argument, so the end of the list shows in the
    // closing parenthesis and not in a 0 as with DAYCOUNT.
    EXPECT_EQ(d.last, 109) << c.reason;
    EXPECT_EQ(d.deal.items.uses_pv_hedge, 1) << c.reason;
    EXPECT_EQ(d.deal.items.records.cur_hedge, nullptr) << c.reason << ": the hedge is let go";
  }
  ValDeal d("\"REMAIN_CF\", \"H1\", ALL, 0, DEFAULT, DEFAULT, DEFAULT)");
  d.deal.conv.idl_dir = kHolidays;
  cm_add_new_hedge(&d.deal, "H1");
  d.args(109);
  // The three DEFAULTs name no centre, yet the deal's own one gets set up, unlike with NONE in
  // DAYCOUNT.
  EXPECT_EQ(cm_bdcno_from_bdcname(&d.deal, nullptr, "NYC"), 1) << "DEFAULT sets the deal's up";
  EXPECT_EQ(d.deal.conv.bdcenter, "NYC");
}

} // namespace
