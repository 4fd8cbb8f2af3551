// Collateral lines into pool records: the positional fields of M, R, T and B lines with their
// reconciliation, CASH pools, PRESET, the kinds, and the line's error frame.
#include "parser/collateral/collateral_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/tolerances.h"
#include "parser/front/front_state.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"
#include "util/hash_table.h"
#include "parser/collateral/line_deal_fixture.h"

namespace {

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
       "has an unknown cashflow type (pi_cftype). Original term = 363 months"},
      {"C CHILD1 FNMA \"A\" 0.5", 0, "Tranche name without quote expected"},
      {"C CHILD1 FNMA TRANCHE_NAME_OF_21_CHR 0.5", 0,
       "Tranche name, TRANCHE_NAME_OF_21_C, exceeds max length, 20"},
      {"C CHILD1 FNMA A 0.5 WAC 5", 10, "keyword \"WAC\" is not allowed"},
      {"D SWAP1 REF_PCT 50", 0, "\"REF_PCT\" can only be used with SWAP asset"},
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

// C lines: agency, tranche name, fraction (USE_ALL, and 0 kept distinguishable from none), the
// REMIC category and the child-deal cash-flow type. The child deal itself is deferred here: by a
// reduced-parse mode, or by the update file that follows the deal file of a REAL_COLLAT deal.
TEST(CollateralLines, ReremicLineFields) {
  struct Case {
    const char *line;
    bool reduced, real_collat_update_follows;
    int32_t agency;
    const char *tranche;
    double fraction;
  } cases[] = {
      {"C CHILD1 FNMA A1 0.5", true, false, CMO_AGENCY_FNMA, "A1", 0.5},
      {"C CHILD2 MTG Z USE_ALL", false, true, CMO_AGENCY_WL, "Z", -1.0},
      {"C CHILD3 GNMA TRANCHE_NAME_OF_20_C 0", true, false, CMO_AGENCY_GNMA,
       "TRANCHE_NAME_OF_20_C", 1e-20},
  };
  for (const Case &c : cases) {
    LineDeal d(c.line);
    d.deal.coll.reduced_parse = c.reduced;
    d.deal.hdr.real_collat = c.real_collat_update_follows;
    d.deal.coll.reads_update_files = c.real_collat_update_follows;
    ASSERT_EQ(d.parse(), 0) << c.line << ": " << d.msg();
    const pool &p = *d.pip;
    EXPECT_EQ(p.pi_agency, c.agency) << c.line;
    EXPECT_STREQ(p.pi_pooltype, c.tranche) << c.line;
    EXPECT_EQ(p.pi_origbal, c.fraction) << c.line;
    EXPECT_EQ(p.pi_category, CMO_POOL_CAT_REMIC) << c.line;
    EXPECT_EQ(p.pi_cftype, 32) << c.line;
    EXPECT_EQ(cm_group_at(&d.deal, 0)->gp_collat_kinds, 16) << c.line;
  }
}

// The child deal is referenced at once when no update file follows within the last-update limit
// (the update file's line references it otherwise), and a category already set to another kind
// is reported and made REMIC.
TEST(CollateralLines, ReremicLineChildDealAndCategory) {
  struct Case {
    int32_t limit_date, asof_date;
    int8_t category_before;
    const char *taken; // the one report, or NULL
    bool referenced;
  } cases[] = {
      {20200101, 20200201, 0, nullptr, true},
      {20200301, 20200201, 9, "conflicting Asset Category", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit_date);
    LineDeal d("C CHILD1 FNMA A1 0.5", 1);
    d.deal.hdr.real_collat = 1;
    d.deal.coll.reads_update_files = 1;
    d.deal.coll.update_limit_date = c.limit_date;
    d.deal.coll.asof_date = c.asof_date;
    d.pip->pi_category = c.category_before;
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.parse(), 0) << d.msg();
    EXPECT_EQ(trap.messages.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_TRUE(trap.took(c.taken)) << c.taken;
    }
    ASSERT_EQ(d.deal.coll.dealrefs.size(), c.referenced ? 1u : 0u);
    if (c.referenced) {
      const cmo_dealref &ref = *d.deal.coll.dealrefs.front();
      EXPECT_EQ(ref.dr_name, "CHILD1");
      EXPECT_EQ(ref.dr_tranches, std::vector<std::string>{"A1"});
      EXPECT_EQ(ref.dr_pools[0], d.pip);
    }
    EXPECT_EQ(d.pip->pi_category, CMO_POOL_CAT_REMIC);
    EXPECT_EQ(d.pip->pi_cftype, 32);
  }
}

// Update files of Freddie Mac deals before VERSION 1 give remaining terms a month short, unless
// the deal is an MBS-pool deal or reads no update files; the deal file's lines never.
TEST(CollateralLines, FreddieMacUpdateFilesAddAMonth) {
  struct Case {
    bool update_file, reads_updates, fhlmc, mbs_pool;
    int32_t version;
    int32_t remterm;
  } cases[] = {
      {true, true, true, false, 0, 201},
      {true, true, true, false, 1, 200},
      {true, true, true, true, 0, 200},
      {true, true, false, false, 0, 200},
      {true, false, true, false, 0, 200},
      {false, true, true, false, 0, 200},
  };
  for (const Case &c : cases) {
    LineDeal d("M L1 FHLMC 00 6.5 1 1000 0.25 0.25 200 200 360");
    if (c.update_file) d.as_update_file("L1");
    d.deal.coll.reads_update_files = c.reads_updates;
    d.deal.coll.fhlmc_agency_type = c.fhlmc;
    d.deal.coll.mbs_pool_mode = c.mbs_pool;
    d.deal.hdr.cdu.version = c.version;
    const std::string what = "case remterm " + std::to_string(c.remterm) + " version " +
                             std::to_string(c.version);
    ASSERT_EQ(d.parse(c.update_file ? 0 : 1), 0) << what << ": " << d.msg();
    EXPECT_EQ(d.pip->pi_remterm, c.remterm) << what;
    EXPECT_EQ(d.pip->pi_pars_wala, 360 - c.remterm) << what;
  }
}

// An original term of 0: fatal (the faults table), pending while the deal collects its errors
// (the first message stays), accepted in structuring mode 2.
TEST(CollateralLines, ZeroOriginalTermPendingOrAccepted) {
  const char *line = "M L5 FNMA 00 6.5 1 1000 0.25 0.25 0 0 0";
  const std::string text = "For deal TESTDEAL  Asset L5 Orig.Term = 0  or invalid keyword";
  struct Case {
    bool collect;
    int32_t mode;
    const char *pending_before;
    std::string pending_after;
  } cases[] = {
      {true, 0, "", text},
      {true, 0, "earlier", "earlier"},
      {false, 2, "", ""},
      {true, 2, "", ""},
  };
  for (const Case &c : cases) {
    LineDeal d(line);
    d.deal.coll.collect_errors = c.collect;
    d.deal.coll.structuring_mode = c.mode;
    d.deal.coll.pending_msg = c.pending_before;
    ASSERT_EQ(d.parse(), 0) << c.pending_after << ": " << d.msg();
    EXPECT_EQ(d.pip->pi_origterm, 0);
    EXPECT_EQ(d.deal.coll.pending_msg, c.pending_after);
  }
}

// The child of an AGENCY_FNM deal under an AGENCY_FNM top deal ages from its ISSUE_CDU_DATE to
// the update read (15 months from January 2020 to April 2021; none when not later), and its book
// remaining term is the original term less that age.
TEST(CollateralLines, AgencyFnmChildAges) {
  struct Case {
    bool parent_fnm, top_fnm;
    int32_t cdu_date;
    int32_t bv_remterm, bv_wala;
  } cases[] = {
      {true, true, 20210401, 345, 15},
      {true, true, 20191201, 360, 0},
      {true, false, 20210401, 290, 20},
      {false, true, 20210401, 290, 20},
  };
  for (const Case &c : cases) {
    LineDeal d("M L1 FNMA 00 6.5 1 1000 0.25 0.25 300:10 290:20 360");
    cmo parent, top;
    parent.coll.agency_fnm = c.parent_fnm;
    top.coll.agency_fnm = c.top_fnm;
    const cmop own_top = d.deal.matriarch;
    d.deal.parent = &parent;
    d.deal.matriarch = &top;
    d.deal.clock.issue_cdu_date = 20200101;
    d.deal.clock.cdu_date = c.cdu_date;
    const int rc = d.parse();
    d.deal.parent = nullptr;
    d.deal.matriarch = own_top;
    ASSERT_EQ(rc, 0) << c.bv_remterm << ": " << d.msg();
    EXPECT_EQ(d.pip->pi_bv_remterm, c.bv_remterm);
    EXPECT_EQ(d.pip->pi_bv_wala, c.bv_wala);
    EXPECT_EQ(d.pip->pi_pars_wala, 10);
  }
}

// An update line of a loan at the end of its term (WALA equal to the original term, remaining
// term at most 1) carries the deal file's WALA (350) on to the collateral start period (4):
// 350 + 4 - 1; a prefunded loan less the prefund months its servicing record holds (6), its
// prefund applied again as the deal file had it. The book age follows only when the line's age
// equals its WALA. Any other line keeps its own WALA.
TEST(CollateralLines, EndOfLoanUpdateLineWala) {
  struct Case {
    const char *line;
    uint8_t gtpm_kind;
    int32_t wala, bv_wala;
  } cases[] = {
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 1:360 1:360 360", 0, 353, 353},
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 1:360 1:359 360", 0, 353, 359},
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 0:360 0:360 360", 0, 353, 353},
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 2:358 2:358 360", 0, 358, 358},
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 1:359 1:359 360", 0, 359, 359},
      {"M L7 FNMA 00 6.5 1 1000 0.25 0.25 1:360 1:360 360", 4, 347, 347},
  };
  for (const Case &c : cases) {
    LineDeal d(c.line);
    d.as_update_file("L7");
    d.pip->pi_pars_wala = 350;
    d.pip->pi_gtpm_kind = c.gtpm_kind;
    d.pip->pi_prefund_mos = 9; // the months still to run are not what the rule takes off
    cm_malloc_piservp(&d.deal, d.pip)->cmpiserv_prefund_nmos = 6;
    d.deal.hdr.real_collat = 1;
    d.deal.clock.startper = 4;
    TakingTrap trap(&d.deal);
    ASSERT_EQ(d.parse(0), 0) << c.line << ": " << d.msg();
    EXPECT_FALSE(trap.took("is not supported yet")) << c.line;
    EXPECT_EQ(d.pip->pi_pars_wala, c.wala) << c.line;
    EXPECT_EQ(d.pip->pi_wala, c.wala) << c.line;
    EXPECT_EQ(d.pip->pi_bv_wala, c.bv_wala) << c.line;
    EXPECT_EQ(d.pip->pi_gtpm_kind, c.gtpm_kind) << c.line << ": still prefunded at age 0";
    EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_prefund_nmos, 6) << c.line;
  }
}

// The first collateral line registers the loan-data names the deal asked for, at level 3, with
// FICO marked; the list is gone afterwards. The line's group learns it holds ordinary lines.
TEST(CollateralLines, FirstLineRegistersRequestedLoanData) {
  LineDeal d("M L1 FNMA 00 6.5 1 1000 0.25 0.25 300 300 360");
  d.deal.coll.req_loandata_names = {"NOI", "FICO"};
  ASSERT_EQ(d.parse(), 0) << d.msg();
  EXPECT_TRUE(d.deal.coll.req_loandata_names.empty());
  cmo_loandata_entry *noi = nullptr;
  cmo_loandata_entry *fico = nullptr;
  ASSERT_GE(cmo_is_req_loandata(&d.deal, "NOI", &noi), 0);
  ASSERT_GE(cmo_is_req_loandata(&d.deal, "FICO", &fico), 0);
  EXPECT_EQ(noi->ld_req_level, 3);
  EXPECT_EQ(fico->ld_req_level, 3);
  EXPECT_EQ(noi->ld_cluster_flag, 0);
  EXPECT_EQ(fico->ld_cluster_flag, 2);
  EXPECT_EQ(d.deal.loandata.n_req_loandata2, 2);
  EXPECT_EQ(cm_group_at(&d.deal, 0)->gp_collat_kinds, 32);
}

} // namespace
