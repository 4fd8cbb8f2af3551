// The first-period truncation of a loan: the fraction of the first period kept for a truncation
// date and the number of the loan payment date the walk reaches. The deal's collateral pays on
// the 25th; collateral period 0 paid on 25 January 2024, so the collateral's first pay date is
// 25 February 2024 and a loan paying on the 1st has its first payment on 1 February 2024.
#include "parser/features/first_period_truncation.h"

#include <gtest/gtest.h>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/collat_fixture.h"

namespace {

struct TruncDeal : CollatDeal {
  pool *loan = add_pool(0, 1.0, 1000.0, "L1");
  TruncDeal() {
    deal.clock.coll_payday = 25;
    deal.clock.coll_base_paydate = 20240125;
    deal.clock.startper = 1;
    deal.settle_date = 20240130;
  }
};

TEST(FirstPeriodTruncation, FractionAndPaymentReached) {
  struct Case {
    int32_t date, limit, startper, payday, cci_first;
    int32_t reached;
    double frac;
    const char *why;
  } cases[] = {
      {20231215, 2, 1, 0, 0, -1, 1.0, "before the period before the first payment: all kept"},
      {20240115, 2, 1, 0, 0, 1, 16.0 / 31.0, "inside the first period: 17 days less one of 31"},
      {20240131, 2, 1, 0, 0, 1, 0.0, "the day before the first payment: nothing kept"},
      {20240201, 2, 1, 0, 0, 2, 28.0 / 29.0, "on the first payment: the limit is reached"},
      {CMO_TRUNCATE_AT_SETTLEMENT, 2, 1, 0, 0, 1, 1.0 / 31.0, "the deal's settlement date"},
      {20241215, 13, 1, 0, 0, 12, 16.0 / 31.0, "eleven payments on or before the date"},
      {20250115, 13, 1, 0, 0, 13, 16.0 / 31.0, "twelve payments on or before it: the limit"},
      {20240201, 2, 5, 0, 0, 5, 0.0, "a seasoned run starts past the limit: no walk"},
      {20240127, 2, 1, 28, 0, 1, 0.0, "a loan day after the collateral's: the month before"},
      {20240228, 2, 1, 0, 20240325, 1, 1.0 / 29.0, "the collateral clock's own first pay date"},
  };
  for (const Case &c : cases) {
    TruncDeal d;
    d.deal.clock.startper = c.startper;
    d.deal.clock.cci.cci_first_paydate = c.cci_first;
    if (c.payday) cm_pars_make_loanattrp(&d.deal, d.loan)->la_payday = c.payday;
    int32_t reached = c.limit;
    const double f = cm_calc_1st_per_trunc_frac(&d.deal, d.loan, c.date, &reached);
    EXPECT_EQ(reached, c.reached) << c.why;
    EXPECT_NEAR(f, c.frac, 1e-12) << c.why;
  }
}

// Without a period the walk's limit is 1: it never steps past the first payment, which keeps
// nothing once the date reaches it.
TEST(FirstPeriodTruncation, WithoutAPeriodTheLimitIsOne) {
  TruncDeal d;
  EXPECT_NEAR(cm_calc_1st_per_trunc_frac(&d.deal, d.loan, 20240120, nullptr), 11.0 / 31.0, 1e-12);
  EXPECT_EQ(cm_calc_1st_per_trunc_frac(&d.deal, d.loan, 20240215, nullptr), 0.0);
}

} // namespace
