// An accrual (Z) bond through whole cash-flow runs: ZACCRUE is SEQFOUR (e2e) with its last
// tranche D accreting. Each month D's interest at 7.5 % (0.625 % of its balance, 30/360) is added
// to its balance, and the same cash pays A on top of the collateral's principal; the bonds'
// total balance and cash are SEQFOUR's month by month.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

const std::string kE2e = std::string(OCMO_TEST_DATA) + "/e2e";
const std::string kActions = std::string(OCMO_TEST_DATA) + "/payment/actions";

constexpr int32_t kTranches = 4;
constexpr int32_t kTrancheA = 1, kTrancheD = 4;
constexpr double kMonthlyRate = 7.5 / 1200;
constexpr double kDBalance = 73'000'000.0;

struct RunDeal : OpenedDeal {
  RunDeal(const char *name, const std::string &dir) : OpenedDeal(name, dir + " " + dir) {}
  bool run(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  double field(int32_t trno, int32_t month, int32_t f) {
    cmop d = deal();
    cm_read_tranche_extended(d, trno, d->clock.startper + month - 1, 1.0, 0);
    return d->store.dskio_rec[f];
  }
  double total(int32_t month, int32_t f) {
    double sum = 0.0;
    for (int32_t t = 1; t <= kTranches; ++t) sum += field(t, month, f);
    return sum;
  }
};

TEST(AccrualRun, TheZBondAccretesAndItsCashPaysTheSeniorTranche) {
  RunDeal plain("SEQFOUR", kE2e), z("ZACCRUE", kActions);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(z.h, nullptr) << (z.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(plain.run(6.0)) << plain.last_error();
  ASSERT_TRUE(z.run(6.0)) << z.last_error();
  double d_balance = kDBalance;
  for (int32_t m = 1; m <= 24; ++m) {
    SCOPED_TRACE(m);
    const double accreted = d_balance * kMonthlyRate;
    d_balance += accreted;
    EXPECT_NEAR(z.field(kTrancheD, m, DSKIOFLD_BALANCE), d_balance, 1e-4);
    EXPECT_NEAR(z.field(kTrancheD, m, DSKIOFLD_PRINCIPAL), -accreted, 1e-4) << "negative principal";
    EXPECT_NEAR(z.field(kTrancheA, m, DSKIOFLD_PRINCIPAL),
                plain.field(kTrancheA, m, DSKIOFLD_PRINCIPAL) + accreted, 1e-4)
        << "A takes the collateral's principal and D's interest";
  }
  // Over the whole run the bonds hold and are paid what the collateral gives, as in SEQFOUR.
  for (int32_t m = 1; m <= 357; ++m) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(z.total(m, DSKIOFLD_BALANCE), plain.total(m, DSKIOFLD_BALANCE), 1e-3);
    EXPECT_NEAR(z.total(m, DSKIOFLD_PRINCIPAL) + z.total(m, DSKIOFLD_INTEREST),
                plain.total(m, DSKIOFLD_PRINCIPAL) + plain.total(m, DSKIOFLD_INTEREST), 1e-3);
  }
}

// ACCRUE AT the Z bond's own coupon accretes as ACCRUE does.
TEST(AccrualRun, AccrueAtTheCouponAccretesAsAccrue) {
  RunDeal z("ZACCRUE", kActions), own("ZACCAT75", kActions);
  ASSERT_NE(own.h, nullptr) << (own.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(z.run(6.0)) << z.last_error();
  ASSERT_TRUE(own.run(6.0)) << own.last_error();
  for (int32_t m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    for (int32_t f : {DSKIOFLD_BALANCE, DSKIOFLD_PRINCIPAL})
      EXPECT_NEAR(own.field(kTrancheD, m, f), z.field(kTrancheD, m, f), 1e-6);
  }
}

// ZACCAT9: D accretes AT 9 on its coupon of 7.5. Each month D grows by 0.75 % of its balance and
// A takes that on top of the collateral's principal, while D's own interest of the month is at
// its coupon on the grown balance (the AT rate does not outlast the month's rule). Worked by hand
// for the first three months:
//   month 1: 73,000,000 x 0.75 % = 547,500 accreted; interest 73,000,000 x 0.625 % = 456,250
//   month 2: 73,547,500 x 0.75 % = 551,606.25; interest 459,671.875
//   month 3: 74,099,106.25 x 0.75 % = 555,743.296875; interest 463,119.4140625
// A second run of the deal starts from D's coupon and balance again and gives the same months.
TEST(AccrualRun, AccrueAtAnotherRateAccretesAtItMonthByMonth) {
  RunDeal plain("SEQFOUR", kE2e), other("ZACCAT9", kActions);
  ASSERT_NE(other.h, nullptr) << (other.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(plain.run(6.0)) << plain.last_error();
  const struct {
    double accreted, interest, balance;
  } months[] = {
      {547'500.0, 456'250.0, 73'547'500.0},
      {551'606.25, 459'671.875, 74'099'106.25},
      {555'743.296875, 463'119.4140625, 74'654'849.546875},
  };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(other.run(6.0)) << other.last_error();
    for (int32_t m = 1; m <= 3; ++m) {
      SCOPED_TRACE(m);
      const auto &e = months[m - 1];
      EXPECT_NEAR(other.field(kTrancheD, m, DSKIOFLD_BALANCE), e.balance, 1e-4);
      EXPECT_NEAR(other.field(kTrancheD, m, DSKIOFLD_PRINCIPAL), -e.accreted, 1e-4);
      EXPECT_NEAR(other.field(kTrancheD, m, DSKIOFLD_INTEREST), e.interest, 1e-4)
          << "D's own interest is at its coupon";
      EXPECT_NEAR(other.field(kTrancheA, m, DSKIOFLD_PRINCIPAL),
                  plain.field(kTrancheA, m, DSKIOFLD_PRINCIPAL) + e.accreted, 1e-4);
    }
  }
}

} // namespace
