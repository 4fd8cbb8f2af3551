// Pool sources of the set-up: cash collateral paid out in period 1 by its two fractions with a
// month's interest, and the GNMA scheduled-factor catch-up added to a pool's first period.
#include "collateral/run/cash_collateral.h"

#include <gtest/gtest.h>

#include <cstring>

#include "collateral/run/schedfactor_catchup.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

// Runs the pool routines on a small deal of ten periods, with groups 0 and 1, one pool block and a
// cash pool of 1000 at 6 % in group 1. Cells of periods 0 to 2 start at 9.0, so a cell left alone
// still reads 9.0 and one that is added to reads 9.0 plus the amount. The cash routines find their
// fractions through the pool's service record, which points into the fixture's own array, and each
// test alters the pool or that record before its call.
struct PoolSources : RunFixture {
  mb *block = nullptr;
  pool pip{};
  cmpiserv serv{};
  double fractions[2] = {0.25, 0.75}; // interest, principal
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    ASSERT_EQ(d.run([&] {
      cm_setup_group(deal, 0);
      cm_setup_group(deal, 1);
      block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
    }), 0) << d.msg();
    std::strcpy(pip.pi_pnum, "CASH1");
    pip.pi_groupno = 1;
    pip.pi_curbal = 1000.0;
    pip.pi_wac = 6.0;
    serv.cmpiserv_cash_subaccount_frac = fractions;
    pip.pi_cmpiservp = &serv;
    for (int32_t p = 0; p <= 2; ++p)
      block->mb_vprincipal[p] = block->mb_vinterest[p] = block->mb_vcashflow[p] =
          block->mb_vbalance[p] = 9.0;
  }
  void TearDown() override {
    serv.cmpiserv_cash_subaccount_frac = nullptr;
    cmo_mb_free_record(deal, &block);
  }
};

// The cash pool clears its period's cells and writes that period alone.
TEST_F(PoolSources, CashPaysOutInPeriodOne) {
  // The trap takes a raised error and lets the call return, so an empty message list means that
  // none was raised.
  TakingTrap trap(deal);
  EXPECT_EQ(cm_cash_calcflows(deal, &pip, block), 1);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_DOUBLE_EQ(block->mb_vprincipal[1], 750.0) << "balance x principal fraction";
  // 1000 x 6 / 1200 = 5 of interest plus 1000 x 0.25 = 250 gives 255; with the principal of 750
  // this makes the cash flow of 1005.
  EXPECT_DOUBLE_EQ(block->mb_vinterest[1], 1000.0 * 6.0 / 1200.0 + 250.0)
      << "a month's interest plus balance x interest fraction";
  EXPECT_DOUBLE_EQ(block->mb_vcashflow[1], 1005.0) << "the balance and a month's interest";
  EXPECT_EQ(block->mb_vbalance[1], 0.0);
  // A block may lack this vector. Where it exists it holds the month's interest of 5 alone,
  // without the 250 from the interest fraction.
  if (block->mb_voptimalinterest) {
    EXPECT_DOUBLE_EQ(block->mb_voptimalinterest[1], 5.0);
  }
  EXPECT_EQ(block->mb_vprincipal[2], 9.0) << "only period 1";
  EXPECT_EQ(block->mb_vbalance[0], 9.0);
}

TEST_F(PoolSources, CashWithNothingToCompute) {
  TakingTrap trap(deal);
  pip.pi_curbal = 0.0;
  EXPECT_EQ(cm_cash_calcflow_one_per(deal, &pip, block, 1), CMO_CASH_NOTHING);
  EXPECT_TRUE(trap.messages.empty()) << "a paid-down cash pool is no error";
  EXPECT_EQ(block->mb_vprincipal[1], 9.0);
}

TEST_F(PoolSources, CashWithoutItsFractionsNamesThePool) {
  const char *want = "For deal TESTDEAL CASH pool CASH1 has no CASH_SUBACCOUNT_FRAC fractions";
  // A record without fractions and a pool without a record must both end in the same message.
  for (bool no_record : {false, true}) {
    serv.cmpiserv_cash_subaccount_frac = nullptr;
    pip.pi_cmpiservp = no_record ? nullptr : &serv;
    EXPECT_NE(d.run([&] { cm_cash_calcflows(deal, &pip, block); }), 0);
    EXPECT_EQ(d.msg().find(want), 0u) << d.msg();
    // The first call had no trap and its error ended the run. Under the trap the call carries on
    // after the error, so it must itself return before writing any cell.
    TakingTrap trap(deal);
    EXPECT_EQ(cm_cash_calcflow_one_per(deal, &pip, block, 1), CMO_CASH_NOTHING);
    EXPECT_TRUE(trap.took(want));
    EXPECT_EQ(block->mb_vprincipal[1], 9.0) << "nothing written after the error returns";
    EXPECT_EQ(block->mb_vcashflow[1], 9.0);
  }
}

TEST_F(PoolSources, CashInAGroupThatDoesNotExist) {
  // SetUp creates groups 0 and 1 only.
  pip.pi_groupno = 4;
  EXPECT_NE(d.run([&] { cm_cash_calcflows(deal, &pip, block); }), 0);
  EXPECT_EQ(block->mb_vprincipal[1], 9.0);
}

// a = (face - scheduled-factor face) x factor = (1000 - 900) x 0.5 = 50: principal 50 x 80 % = 40,
// interest 50 x 6 / 1200 x 50 % = 0.125.
TEST_F(PoolSources, GinnieMaeScheduledFactorCatchUp) {
  struct Case {
    int32_t agency;
    double schedfactor_face;
    double a, principal, interest;
  } cases[] = {
      {CMO_AGENCY_GNMA, 900.0, 50.0, 40.0, 0.125},
      {CMO_AGENCY_GNM2, 900.0, 50.0, 40.0, 0.125},
      {CMO_AGENCY_GNMA, 1000.0, 0.0, 0.0, 0.0}, // scheduled face equal to the face: nothing
      {CMO_AGENCY_FNMA, 900.0, 0.0, 0.0, 0.0},  // never for other agencies
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.agency);
    pip.pi_agency = c.agency;
    pip.pi_origbal = 1000.0;
    pip.pi_schedfactor_face = c.schedfactor_face;
    pip.pi_factor = 0.5;
    pip.pi_pct = 80.0;
    pip.pi_int_pct = 50.0;
    // The catch-up adds to the cells, so they are refilled for each case; otherwise the second
    // GNMA-type case would start from principal 49 instead of 9.
    for (int32_t p = 0; p <= 1; ++p)
      block->mb_vprincipal[p] = block->mb_vinterest[p] = block->mb_vcashflow[p] =
          block->mb_vbalance[p] = 9.0;
    cm_schedfactor_poolcf(deal, &pip, block);
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[1], 9.0 + c.principal);
    EXPECT_DOUBLE_EQ(block->mb_vinterest[1], 9.0 + c.interest);
    EXPECT_DOUBLE_EQ(block->mb_vcashflow[1], 9.0 + c.principal + c.interest);
    // The opening balance rises by the full 50, although only 80 % of it reaches period 1 as
    // principal.
    EXPECT_DOUBLE_EQ(block->mb_vbalance[0], 9.0 + c.a);
    EXPECT_EQ(block->mb_vprincipal[0], 9.0);
  }
}

} // namespace
