// Maturity balances paid by a credit enhancement at the end of the default rule section, end to
// end through ocmo_cashflows on MATFUND:
// A, B and C of 5,000,000, 3,000,000 and 2,000,000 paid sequentially from 9,500,000 of
// collateral, with a reserve fund of 100,000 covering C's maturity balance. The fund's money comes
// from outside the waterfall: the block it pays takes it as principal on top of what the rules
// paid, and no other bond loses any of the period's cash.
#include <gtest/gtest.h>

#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

constexpr double kFund = 100'000.0;
constexpr int32_t kTrancheC = 3;

struct Record {
  double principal, interest, balance, writedown;
};

Record read(cmop deal, int32_t t, int32_t per) {
  cm_read_tranche_extended(deal, t, per, 1.0, 0);
  const double *r = deal->store.dskio_rec;
  return {r[DSKIOFLD_PRINCIPAL], r[DSKIOFLD_INTEREST], r[DSKIOFLD_BALANCE], r[DSKIOFLD_WRITEDOWN]};
}

// Every tranche's record of every stored period.
std::vector<std::vector<Record>> run(RedemptionDeal &d) {
  double speeds[2] = {0.0, 20.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  std::vector<std::vector<Record>> records(4);
  for (int32_t t = 1; t <= 3; ++t)
    for (int32_t per = deal->clock.startper; per <= deal->store.last_stored_per; ++per)
      records[t].push_back(read(deal, t, per));
  return records;
}

// A block maturing in period 3 (while C still holds its whole balance) is paid the fund by the
// end of the default rule section when the fund covers it, and nothing when it does not.
TEST(BlockMaturity, TheEndOfTheRulesPaysAMaturingBlockWhatItsFundReleases) {
  RedemptionDeal plain("MATFUND");
  ASSERT_NE(plain.h, nullptr) << plain.open_error();
  const auto before = run(plain);
  ASSERT_FALSE(HasFailure());
  struct Case {
    int32_t tranche;
    double paid;
    const char *why;
  } cases[] = {
      {kTrancheC, kFund, "the fund covers C's maturity balance"},
      {2, 0.0, "no enhancement covers B's"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RedemptionDeal d("MATFUND");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    cmop deal = d.deal();
    constexpr int32_t kMaturity = 3;
    const int32_t at = kMaturity - deal->clock.startper;
    deal->items.rules.classes.matur_by_credit = 1;
    cmo_blockno_p(deal, c.tranche)->b_credit_mat_per = kMaturity;
    const auto after = run(d);
    ASSERT_FALSE(HasFailure());
    for (int32_t t = 1; t <= 3; ++t) {
      SCOPED_TRACE(t);
      const double extra = t == c.tranche ? c.paid : 0.0;
      EXPECT_NEAR(after[t][at].principal, before[t][at].principal + extra, 1e-6);
      EXPECT_NEAR(after[t][at].balance, before[t][at].balance - extra, 1e-6);
      EXPECT_NEAR(after[t][at].interest, before[t][at].interest, 1e-6);
    }
  }
}

} // namespace
