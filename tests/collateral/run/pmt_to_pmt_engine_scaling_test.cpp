// A pool's payment-by-payment engine scaled by a trade: its amounts scale and its rates stay,
// a factor of 0 ends it (its cash flows reach the month of the trade and no later one), and the
// engines that read amounts from elsewhere are refused by name.
#include "collateral/run/pmt_to_pmt_engine_scaling.h"

#include <gtest/gtest.h>

#include "api/handle/settled_deal.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

// Answers 0.01 whatever the arguments: a fraction, so 1 % of the balance prepays each month.
double one_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.01; }

// PLAINRUN paid month by month through its first month.
struct one_month : SettledDeal {
  one_month() : SettledDeal("PLAINRUN", 0, 0) {
    ocmo_set_pmt_to_pmt_mode(h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    // A fatal ASSERT cannot be used in a constructor, so a failed payment is only recorded here
    // and the test body goes on.
    EXPECT_EQ(ocmo_pay_1period(h, 1, nullptr, nullptr, nullptr, nullptr), 0) << handle_last_error(h);
  }
  pool *l1() { return deal()->run.pools; }
  // Returns a reference into the live engine, so cells read through it after a scaling are the
  // scaled ones.
  mb &block() { return *cm_pmt2pmt_engine(deal(), l1(), false).block; }
};

TEST(PmtToPmtEngineScaling, AmountsScaleAndRatesStay) {
  one_month d;
  ASSERT_NE(d.h, nullptr) << d.message();
  // Must be a copy: the scaling changes the record in place, and a reference would compare the new
  // amounts with themselves.
  const mb_work_fixed before = d.l1()->run.pi_workp->fx;
  const cmo_pmt2pmt_standing at = cm_pmt2pmt_pool_standing(d.deal(), d.l1(), 1);
  ASSERT_TRUE(at.running);
  // With a balance of 0 the scaled comparisons below would hold whatever the scaling did.
  ASSERT_GT(at.balance, 0.0);
  // The 0.0 stands in for an absent coupon vector and is never compared, as the check below has
  // the same guard.
  const double coupon = d.block().mb_vcoupon ? d.block().mb_vcoupon[1] : 0.0;
  cm_pmt2pmt_scale_engine(d.deal(), d.l1(), 0.25);
  const mb_work_fixed &after = d.l1()->run.pi_workp->fx;
  EXPECT_DOUBLE_EQ(after.w_balance, 0.25 * before.w_balance);
  EXPECT_DOUBLE_EQ(after.w_pmt, 0.25 * before.w_pmt);
  EXPECT_DOUBLE_EQ(after.w_orig_bal, 0.25 * before.w_orig_bal);
  // Rates, fractions and the period must be untouched, hence exact equality; the scaled amounts
  // above allow rounding.
  EXPECT_EQ(after.w_gross_rate, before.w_gross_rate);
  EXPECT_EQ(after.w_perf_frac, before.w_perf_frac);
  EXPECT_EQ(after.w_smm, before.w_smm);
  EXPECT_EQ(after.w_per, before.w_per);
  if (d.block().mb_vcoupon) {
    EXPECT_EQ(d.block().mb_vcoupon[1], coupon) << "a rate cell stays";
  }
  const cmo_pmt2pmt_standing now = cm_pmt2pmt_pool_standing(d.deal(), d.l1(), 1);
  EXPECT_DOUBLE_EQ(now.balance, 0.25 * at.balance) << "the period's cell stands scaled";
  EXPECT_TRUE(now.running);
  // Shows only which cell period 0 is read from, not whether that cell was scaled.
  EXPECT_DOUBLE_EQ(cm_pmt2pmt_pool_standing(d.deal(), d.l1(), 0).balance, d.block().mb_vbalance[0])
      << "an earlier period reads its own cell";
}

TEST(PmtToPmtEngineScaling, NothingLeftEndsTheEngine) {
  one_month d;
  ASSERT_NE(d.h, nullptr) << d.message();
  cm_pmt2pmt_scale_engine(d.deal(), d.l1(), 0.0);
  const cmo_pmt2pmt_standing now = cm_pmt2pmt_pool_standing(d.deal(), d.l1(), 1);
  EXPECT_FALSE(now.running);
  EXPECT_EQ(now.balance, 0.0);
  EXPECT_TRUE(now.pays) << "its cash flows reached the month of the sale";
  EXPECT_FALSE(cm_pmt2pmt_pool_standing(d.deal(), d.l1(), 2).pays) << "and no later month";
  // The deal must still pay month 2 without error although its first pool has ended.
  ASSERT_EQ(ocmo_pay_1period(d.h, 2, nullptr, nullptr, nullptr, nullptr), 0) << handle_last_error(d.h);
  EXPECT_EQ(d.block().mb_vprincipal[2], 0.0) << "the pool pays nothing more";
  EXPECT_GT(d.l1()->pi_next->pi_curbal, 0.0) << "the other pool runs on";
}

// The engines whose amounts live outside the work record and the block's cells.
TEST(PmtToPmtEngineScaling, EnginesReadingAmountsFromElsewhereAreRefused) {
  double outside[4] = {1.0, 2.0, 3.0, 4.0};
  const struct {
    const char *name;
    // The setters capture nothing, so they convert to plain function pointers; the array comes in
    // as an argument.
    void (*set)(mb_work &w, double *v);
    const char *message;
  } cases[] = {
      {"amortising by a schedule",
       [](mb_work &w, double *v) {
         w.w_vsched = v;
         w.fx.w_nsched = 4;
       },
       "Scaling a payment-by-payment pool that amortises by a schedule, pool L1"},
      {"paid by a coupon vector",
       [](mb_work &w, double *v) {
         w.w_vcoupvec = v;
         w.fx.w_ncoupvec = 4;
       },
       "Scaling a payment-by-payment pool paid by a coupon vector, pool L1"},
      {"a drawing line", [](mb_work &w, double *) { w.fx.w_draw_mode = 1; },
       "Scaling a payment-by-payment drawing line, pool L1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh deal for each case, so that only the case's own change can cause the refusal.
    one_month d;
    ASSERT_NE(d.h, nullptr) << d.message();
    mb_work &w = *d.l1()->run.pi_workp;
    const mb_work kept = w;
    c.set(w, outside);
    // Set before the call, so that the error raised is collected in the trap and the call returns
    // false.
    TakingTrap trap(d.deal());
    EXPECT_FALSE(cm_pmt2pmt_engine_scalable(d.deal(), d.l1()));
    EXPECT_TRUE(trap.took(c.message)) << (trap.messages.empty() ? "" : trap.messages[0]);
    // Put back before the deal is destroyed, so that its teardown meets no pointer to the test's
    // local array; the counts and the draw mode come back with fx.
    w.w_vsched = kept.w_vsched;
    w.w_vcoupvec = kept.w_vcoupvec;
    w.fx = kept.fx;
  }
}

} // namespace
