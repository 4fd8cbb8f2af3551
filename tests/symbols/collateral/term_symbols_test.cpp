// LOAN("FREQ") of re-securitised collateral: the payments per year follow the stage in force of
// the child tranche's first block at the child's pay date that matches the parent's current
// one, and the block's current stage is put back.
#include "symbols/collateral/term_symbols.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/pools.h"
#include "parser/children/child_tranche_lookup.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// KIDSTG's tranche B pays monthly on the 25th and quarterly from its stage of July 2024 (the
// deal's clock, set by tranche A, stays monthly); the parent STGTOP holds part of B on its C
// line.
constexpr char kChild[] = R"(! KIDSTG.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 700000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 300000 AT 5.5 NEXTSTAGE 20240701 FREQ QUARTERLY
GROUP 0
COLLATERAL
GNMA 20240101 1 0
M K1 FNMA 00 5.5 1 700000 0.25 0.25 360 350
M K2 FNMA 00 6.5 1 300000 0.25 0.25 300 290
PAYMENT_RULES
---- PRINCIPAL
PAY: SEQUENTIAL ( "A" , "B" )
)";

constexpr char kParent[] = R"(! STGTOP.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "R" SEN_SEQ
BLOCK 200000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "S" SEN_SEQ
BLOCK 100000 AT 5
GROUP 0
COLLATERAL
GNMA 20240101 1 0
C KIDSTG FNMA B 150000
PAYMENT_RULES
---- PRINCIPAL
PAY: SEQUENTIAL ( "R" , "S" )
)";

struct StagedChild {
  TempDir dir{"ocmo_term_symbols"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  StagedChild() {
    dir.put("kidstg.cdi", kChild);
    dir.put("stgtop.cdi", kParent);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "STGTOP", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~StagedChild() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  StagedChild(const StagedChild &) = delete;
  StagedChild &operator=(const StagedChild &) = delete;
};

TEST(LoanFreq, ReSecuritisedCollateralFollowsTheChildTranchesStage) {
  StagedChild d;
  ASSERT_NE(d.h, nullptr) << (d.s.ocmomisc_err_msg1 ? d.s.ocmomisc_err_msg1 : "");
  cmop deal = d.h->ocmo_cmop;
  pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  ASSERT_NE(pip->pi_cmop, nullptr) << "the C line's child deal is loaded";
  const blkp a = cmo_child_trname_to_first_blkp(deal, pip->pi_cmop, "B", 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    int32_t curdate;
    double expected;
    const char *why;
  } cases[] = {
      {20240625, 12.0, "before the stage: the monthly base stage"},
      {20240725, 4.0, "in the stage's month: quarterly"},
      {20241025, 4.0, "later on"},
  };
  TakingTrap trap(deal);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    stage *const current = a->blk_cur_stage;
    deal->curdate = c.curdate;
    EXPECT_DOUBLE_EQ(cm_loansym_freq(deal, pip, nullptr), c.expected);
    EXPECT_EQ(a->blk_cur_stage, current) << "the child block's current stage is put back";
  }
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
}

} // namespace
