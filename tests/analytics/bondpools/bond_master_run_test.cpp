// A bond-data deal end to end: the fixture deal B#MASTER with a bond block on its pool runs
// through ocmo_cashflows, the pool's monthly vectors receive the bond's coupons and principal,
// and the tranche measures come from the deal's bond calculator record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/bondpools/bond_deal_fixture.h"
#include "analytics/bondpools/pi_bond_calc.h"
#include "analytics/pricing/tranche_measures.h"

#include "api/ocmo_stats.h"

namespace {

constexpr double kFace = 1000000.0;

// B#MASTER settles on 30 January 2024. BondDeal gives its pool a 6 % semi-annual 30/360 bond of
// one million, dated 15 February 2023, first coupon 15 August 2023, maturing 15 February 2026:
// five flows remain, 30,000 of interest on 15 February and 15 August of 2024 and 2025 and on
// 15 February 2026, with the million on the last.

// A pool that has no bond block: its block comes with the bond data that the pass-through set-up
// reads through the agency pool connection, and that set-up stops at the bond's coupon stages.
TEST(BondMasterRun, PoolWithoutBondBlockNamesTheMissingCouponStages) {
  OpenedDeal d("B#MASTER", std::string(OCMO_TEST_DATA) + "/bondpools");
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(d.last_error(), "");
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.last_error(),
            "The coupon stages of a bond pool in the pass-through deal set-up, reading the bond "
            "data of pool BOND1 is not supported yet");
}

// The service itself on the opened deal: the deal's settlement date and the handle's switches
// reach the projection, the flows land in their months after settlement (February 2024 is
// month 1) and the balance walks down to zero.
TEST(BondMasterRun, ServiceSpreadsTheBondOntoThePoolVectors) {
  BondDeal x;
  ASSERT_NE(x.pip, nullptr);
  cmop deal = x.d.deal();
  const size_t n = static_cast<size_t>(deal->vect_len) + 21;
  std::vector<double> principal(n), interest(n), cash(n), balance(n), sched(n);
  ASSERT_EQ(cm_pi_bond_calc(deal, x.pip, principal.data(), interest.data(), cash.data(),
                            balance.data(), sched.data()),
            25);
  const int32_t months[] = {1, 7, 13, 19, 25};
  double left = kFace;
  for (int32_t k = 0; k <= 26; ++k) {
    const bool pays = std::find(std::begin(months), std::end(months), k) != std::end(months);
    const double want_p = k == 25 ? kFace : 0.0, want_i = pays ? 30000.0 : 0.0;
    left -= want_p;
    EXPECT_NEAR(interest[k], want_i, 1e-6) << "month " << k;
    EXPECT_NEAR(principal[k], want_p, 1e-6) << "month " << k;
    EXPECT_NEAR(sched[k], want_p, 1e-6) << "month " << k;
    EXPECT_NEAR(cash[k], want_i + want_p, 1e-6) << "month " << k;
    if (k <= 25) {
      EXPECT_NEAR(balance[k], left, 1e-6) << "month " << k;
    }
  }
  ASSERT_NE(deal->cmo_bd, nullptr);
  EXPECT_EQ(deal->cmo_bd->bd_recalc, 0);
  EXPECT_EQ(deal->cmo_bd->bd_n_flows, 5);
}

// The whole run through the public interface reaches the service and leaves the last bond's
// flows in the deal's record.
TEST(BondMasterRun, CashflowsRunProjectsTheBond) {
  BondDeal x;
  ASSERT_NE(x.pip, nullptr);
  EXPECT_EQ(x.run(), "");
  const bd *b = x.d.deal()->cmo_bd;
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->bd_n_flows, 5);
  double interest = 0.0, principal = 0.0;
  for (int32_t i = 0; i < b->bd_n_flows; ++i) interest += b->bd_interest[i], principal += b->bd_principal[i];
  EXPECT_NEAR(interest, 150000.0, 1e-6);
  EXPECT_NEAR(principal, kFace, 1e-6);
}

// Full price (present value at 3 % a half-year) of the five flows, t in half-years from
// settlement (15 days of 30/360 to the first coupon: 1/12 of a period), and the modified
// duration sum(t PV) / PV / 1.03 in years, by hand.
struct HandValues {
  double pv = 0.0, mod_durn = 0.0;
};
HandValues by_hand() {
  HandValues h;
  double tw = 0.0;
  for (int i = 0; i < 5; ++i) {
    const double t = 15.0 / 180.0 + i;
    const double cf = 30000.0 + (i == 4 ? kFace : 0.0);
    const double pv = cf / std::pow(1.03, t);
    h.pv += pv, tw += t / 2.0 * pv;
  }
  h.mod_durn = tw / h.pv / 1.03;
  return h;
}

// The measures of a bond-data deal come from its bond, not from the tranche's stream.
TEST(BondMasterRun, TrancheMeasuresUseTheBondCalculator) {
  BondDeal x;
  ASSERT_NE(x.pip, nullptr);
  ASSERT_EQ(x.run(), "");
  cmop deal = x.d.deal();
  const double price = cmo__price(deal, 1, 1, 0, 6.0, 0.0, kFace, 0.0);
  const HandValues h = by_hand();
  EXPECT_NEAR(price, h.pv, 1e-4);
  EXPECT_NEAR(cmo__price(deal, 1, 0, 0, price, 0.0, kFace, 0.0), 6.0, 1e-6);
  EXPECT_NEAR(cmo__moddurn(deal, nullptr, price, 6.0), h.mod_durn, 1e-3);
  const double convexity = cmo__convexity(deal, nullptr, price, 6.0);
  EXPECT_GT(convexity, 0.0);
  EXPECT_LT(convexity, 0.1);
  double first = 0.0, second = 0.0;
  const double wal = cmo__wal(x.d.h, nullptr, 6.0, &first, &second);
  EXPECT_NEAR(wal, 2.0 + 15.0 / 360.0, 1e-3); // the million on 15 February 2026
  EXPECT_EQ(first, CMO_STATS_NOT_COMPUTABLE);
  EXPECT_EQ(second, CMO_STATS_NOT_COMPUTABLE);
}

// Before any collateral run the deal has no bond calculator record, so no bond to measure; after
// one, a convexity the calculator cannot compute stays 9999999.0.
TEST(BondMasterRun, MeasuresTheBondCannotGiveAreNotComputable) {
  BondDeal x;
  ASSERT_NE(x.pip, nullptr);
  cmop deal = x.d.deal();
  EXPECT_EQ(cmo__price(deal, 1, 1, 0, 6.0, 0.0, kFace, 0.0), CMO_STATS_NOT_COMPUTABLE);
  EXPECT_EQ(cmo__moddurn(deal, nullptr, 100.0, 6.0), CMO_STATS_NOT_COMPUTABLE);
  EXPECT_EQ(cmo__convexity(deal, nullptr, 100.0, 6.0), CMO_STATS_NOT_COMPUTABLE);
  ASSERT_EQ(x.run(), "");
  // At -200 % the calculator cannot discount: its failure is kept, not divided by 100.
  EXPECT_EQ(cmo__convexity(deal, nullptr, 100.0, -200.0), CMO_STATS_NOT_COMPUTABLE);
}

// The same bond read from a bond data file and taken over into the pool runs to the same flows
// as the block made by hand.
TEST(BondMasterRun, ABondReadFromBondDataRunsLikeTheHandBlock) {
  pibond *read = read_bond(bdc_us_bond("BOND0001", 6.0, "20230215", "20230815", "", "20260215"),
                           "BOND0001");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->pib_freq, 2);
  EXPECT_DOUBLE_EQ(read->pib_issue_size, kFace);
  BondDeal hand, x(read);
  ASSERT_NE(x.pip, nullptr);
  EXPECT_EQ(x.pip->pi_bondp->bd_coupons_per_year, 2);
  ASSERT_EQ(hand.run(), "");
  ASSERT_EQ(x.run(), "");
  const bd *want = hand.d.deal()->cmo_bd, *got = x.d.deal()->cmo_bd;
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->bd_n_flows, want->bd_n_flows);
  for (int32_t i = 0; i < got->bd_n_flows; ++i) {
    EXPECT_EQ(got->bd_pay_dates[i], want->bd_pay_dates[i]) << i;
    EXPECT_NEAR(got->bd_interest[i], want->bd_interest[i], 1e-9) << i;
    EXPECT_NEAR(got->bd_principal[i], want->bd_principal[i], 1e-9) << i;
  }
}

// The statistics of a bond-data deal whose bond has no options run to the end.
TEST(BondMasterRun, StatsOfABondWithoutOptions) {
  BondDeal x;
  ASSERT_NE(x.pip, nullptr);
  ASSERT_EQ(x.run(), "");
  ocmo_stats(x.d.h, 1, 0.0, OCMOPY_YIELD, 6.0);
  EXPECT_EQ(x.d.last_error(), "");
  EXPECT_EQ(x.pip->pi_bondp->pib->pib_opt, nullptr) << "no option yields without options";
}

} // namespace
