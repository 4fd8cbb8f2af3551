// Collateral lines into pool records: the positional fields of M, R, T and B lines with their
// reconciliation, CASH pools, PRESET, the kinds, and the line's error frame.
#include "parser/collateral/collateral_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "parser/front/front_state.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

// A deal reading the given records as a deal file, with collateral group 0, and one new pool.
struct LineDeal : Cursor {
  pool *pip = nullptr;

  explicit LineDeal(const std::string &records, int32_t level = 0) : Cursor("", level) {
    deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    cm_set_tolerance_defaults(&deal);
    cm_setup_group(&deal, 0);
    load(records);
    read();
    pip = cm_new_pip(&deal);
  }
  ~LineDeal() { cm_free_pip(&deal, pip); }

  int parse(int is_new = 1) {
    const int kind = deal.rec_buf ? deal.rec_buf[0] : 0;
    return land([&] { cmo_pars_collat_line_to_pip(&deal, &pip, 0, is_new, kind, nullptr, nullptr); });
  }
};

TEST(CollateralLines, PositionalFieldsAndTheirReconciliation) {
  struct Case {
    const char *line;
    double wac, factor, origbal, servfee;
    int32_t remterm, bv_remterm, origterm, wala, bv_wala;
    const char *reason;
  } cases[] = {
      {"M LOAN1 FNMA 00 6.5 1 1000000 0.25 0.25 357:3 357 360 FACTOR 1", 6.5, 1.0, 1000000.0,
       0.25, 357, 357, 360, 3, 3, "the documented example; an equal FACTOR passes"},
      {"M L2 FNMA 00 6.5 1 1000 0.25 0.25 300 290", 6.5, 1.0, 1000.0, 0.25, 300, 290, 360, 60,
       70, "no original term: 360; WALA 360-300, age 360-290"},
      {"R L3 GNMA 00 7 0.5 2000 0.5 0 348:12 340:20 360", 7.0, 0.5, 2000.0, 0.5, 348, 340, 360, 12,
       20, "an R line with explicit WALA and age"},
      {"T L4 FHLMC 00 5 1 100 0 0 120 120 180 WAC 5", 5.0, 1.0, 100.0, 0.0, 120, 120, 180, 60, 60,
       "a T line; an equal WAC keyword passes"},
  };
  for (const Case &c : cases) {
    LineDeal d(c.line);
    ASSERT_EQ(d.parse(), 0) << c.reason << ": " << d.msg();
    const pool &p = *d.pip;
    EXPECT_DOUBLE_EQ(p.pi_wac, c.wac) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_factor, c.factor) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_origbal, c.origbal) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_servfee, c.servfee) << c.reason;
    EXPECT_EQ(p.pi_remterm, c.remterm) << c.reason;
    EXPECT_EQ(p.pi_bv_remterm, c.bv_remterm) << c.reason;
    EXPECT_EQ(p.pi_origterm, c.origterm) << c.reason;
    EXPECT_EQ(p.pi_pars_wala, c.wala) << c.reason;
    EXPECT_EQ(p.pi_wala, c.wala) << c.reason;
    EXPECT_EQ(p.pi_bv_wala, c.bv_wala) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_pct, 100.0) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_int_pct, 100.0) << c.reason;
    EXPECT_DOUBLE_EQ(p.pi_init_percap, 1.0) << c.reason;
  }
}

TEST(CollateralLines, BondLinesTakeTheirFrequency) {
  struct Case {
    const char *line;
    int32_t per_year;
  } cases[] = {
      {"B BOND1 UST 00 5 1 1000 0 0 120 120 120", 2},
      {"B BOND2 UST 00 FREQ Q 5 1 1000 0 0 120 120 120", 4},
  };
  for (const Case &c : cases) {
    LineDeal d(c.line);
    ASSERT_EQ(d.parse(), 0) << c.line << ": " << d.msg();
    EXPECT_EQ(d.pip->pi_agency, CMO_AGENCY_UST);
    EXPECT_STREQ(d.pip->pi_pooltype, "00");
    ASSERT_NE(d.pip->pi_bondp, nullptr);
    EXPECT_EQ(d.pip->pi_bondp->bd_coupons_per_year, c.per_year) << c.line;
    EXPECT_EQ(d.pip->pi_bondp->bd_initialised, 1);
  }
}

// Faults of a line, each with its exact message; graded ones at the level that shows them.
TEST(CollateralLines, LineFaults) {
  struct Case {
    std::string records;
    int32_t level;
    const char *message;
  } cases[] = {
      {"X BAD LINE", 0, "For loan () - Incorrect collateral record (X BAD LINE) "},
      {"M L5 FNMA 00 6.5 1 1000 0.25 0.25 300 300 0", 0,
       "For deal TESTDEAL  Asset L5 Orig.Term = 0  or invalid keyword"},
      {"M L6 FNMA 00 6.5 1 1000 0.25 0.25 300 -5 360", 1,
       "For deal TESTDEAL loan L6 has negative BV remterm -5"},
      {"M L7 FNMA WAC00 6.5 1 1000 0.25 0.25 300 300 360", 1,
       "For deal TESTDEAL pool L7 WAC is not allowed as Pool Type (use 00 for generic)"},
      {"M L8 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360 BOGUS", 0,
       "Not a valid keyword: \"BOGUS\" for loan L8"},
      {"M PRESET XPREFUND 3\nS STRAT\n", 0,
       "Only M or D collateral line allowed in OCMOMS_POOL_INFO_CURPER_TBA, buy_collat, "
       "replace_buy_collat or after PRESET collateral line for deal TESTDEAL "},
      {"M PRESET XPREFUND 3\n", 0, "Only M or D collateral line allowed"},
      {"M PRESET XPREFUND 3\nM L9 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360\n", 0,
       "Pool keyword XPREFUND is not supported yet"},
      {"C CHILD1 FNMA \"A\" 0.5", 0, "Collateral line kind C is not supported yet"},
  };
  for (const Case &c : cases) {
    LineDeal d(c.records, c.level);
    EXPECT_NE(d.parse(), 0) << c.records;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.records << ": " << d.msg();
    // With the errors taken the line goes on past each report and still ends soundly.
    LineDeal taken(c.records, c.level);
    TakingTrap trap(&taken.deal, true);
    taken.parse();
    EXPECT_TRUE(trap.took(c.message)) << c.records;
  }
}

// An error inside an update line frees its snapshot (the sanitizer build sees a leak) and puts
// the deal's current pool back.
TEST(CollateralLines, ErrorFrameRestoresTheCurrentPool) {
  LineDeal d("M L7 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360 BOGUS");
  std::snprintf(d.pip->pi_pnum, sizeof d.pip->pi_pnum, "L7");
  d.pip->pi_armp = nullptr;
  pool before{};
  cm_front_state(&d.deal).cur_pip = &before;
  EXPECT_NE(d.parse(0), 0);
  EXPECT_NE(d.msg().find("Not a valid keyword: \"BOGUS\" for loan L7"), std::string::npos)
      << d.msg();
  EXPECT_EQ(cm_front_state(&d.deal).cur_pip, &before);
}

// An update line must repeat the deal file's identifier.
TEST(CollateralLines, UpdateLineRepeatsTheIdentifier) {
  LineDeal d("M OTHER FNMA 00 6.5 1 1000 0.25 0.25 300 300 360");
  std::snprintf(d.pip->pi_pnum, sizeof d.pip->pi_pnum, "L7");
  EXPECT_NE(d.parse(0), 0);
  EXPECT_NE(d.msg().find("CDU loan id OTHER is not the same as CDI loan id L7"), std::string::npos)
      << d.msg();
}

} // namespace
