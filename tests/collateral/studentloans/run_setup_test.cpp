// The run set-up of a student loan: the first-period truncations of the interest subsidy, the
// special allowance and the consolidation fee, and a truncated consolidation fee charged through
// the periods that follow. The deal's collateral pays on the 25th and collateral period 0 paid
// on 25 January 2024, so the loan (paying on the 1st) has its first payment on 1 February 2024
// and its period before that runs from 1 January (31 days).
#include "collateral/studentloans/run_setup.h"

#include <gtest/gtest.h>

#include "collateral/studentloans/period_end.h"
#include "parser/features/first_period_truncation.h"
#include "stl_loan_fixture.h"

namespace {

struct StudentLoanRunSetup : StlLoanFixture {
  void SetUp() override {
    StlLoanFixture::SetUp();
    deal->clock.coll_payday = 25;
    deal->clock.coll_base_paydate = 20240125;
    deal->clock.startper = 1;
    deal->settle_date = 20240110;
  }
  void set_up_run() {
    ASSERT_EQ(d.run([&] { cm_stl_init_wp(deal, &pip, &blk, &w); }), 0) << d.msg();
  }
};

// Each item walks the loan's payment dates up to period 12 of the run. The fraction kept is
// (days from the date to the next payment - 1) / days of that payment's period; the period is
// the collateral period the truncation falls in.
TEST_F(StudentLoanRunSetup, TruncationOfEachItem) {
  struct Case {
    int32_t item, date, startper;
    double frac;
    int32_t per;
    const char *why;
  } cases[] = {
      {CMO_STL_TRUNC_ISP, 20240115, 1, 16.0 / 31.0, 1, "inside the first period"},
      {CMO_STL_TRUNC_SAP, 20240415, 1, 15.0 / 30.0, 4, "after three payments: April's period"},
      {CMO_STL_TRUNC_CONSFEE, 20231201, 1, 1.0, -1, "before the first period: all kept"},
      {CMO_STL_TRUNC_ISP, CMO_TRUNCATE_AT_SETTLEMENT, 1, 21.0 / 31.0, 1,
       "the deal's settlement date (10 January)"},
      {CMO_STL_TRUNC_SAP, 20250115, 1, 0.0, 12,
       "every payment up to period 12 on or before the date: none of it kept"},
      {CMO_STL_TRUNC_CONSFEE, 20240415, 4, 15.0 / 30.0, 4,
       "a run from period 4: the period counts from the run's start"},
  };
  for (const Case &c : cases) {
    deal->clock.startper = c.startper;
    int32_t *dates[3] = {&deal->settings.truncate_isp_date, &deal->settings.truncate_sap_date,
                         &deal->settings.truncate_consfee_date};
    for (int32_t i = 0; i < 3; ++i) *dates[i] = i == c.item ? c.date : 0;
    set_up_run();
    const wstl &s = stl->pistl_wstl;
    for (int32_t i = 0; i < 3; ++i) {
      if (i != c.item) {
        EXPECT_EQ(s.wstl_trunc_frac[i], -1.0) << "an item without a date: " << c.why;
        continue;
      }
      EXPECT_NEAR(s.wstl_trunc_frac[i], c.frac, 1e-12) << c.why;
      EXPECT_EQ(s.wstl_trunc_per[i], c.per) << c.why;
    }
  }
}

// CONS_FEE 1.2% a year on 1000 with 100 accrued is 1.10 a month. Truncated at 15 April, the
// fee is not charged in periods 1 to 3, half of it in period 4 (15 of April's 30 days), then
// in full.
TEST_F(StudentLoanRunSetup, TruncatedConsolidationFeeByPeriod) {
  stl->pistl_cons_fee = 1.2;
  stl->pistl_accruedint = 100.0;
  deal->settings.truncate_consfee_date = 20240415;
  repaying(1000.0, 6.0, 120);
  set_up_run();
  const double expect[] = {0.0, 0.0, 0.0, 0.55, 1.1, 1.1};
  for (int32_t p = 1; p <= 6; ++p) {
    w.fx.w_per = static_cast<int16_t>(p);
    blk.mb_vbalance[p] = 1000.0;
    blk.mb_vinterest[p] = 5.0;
    ASSERT_EQ(d.run([&] { cm_stl_curper_end(deal, &pip, &blk, &w); }), 0) << d.msg();
    const double fee = expect[p - 1];
    EXPECT_NEAR(stl->pistl_wstl.wstl_consfee_amt, fee, 1e-12) << "period " << p;
    EXPECT_NEAR(blk.mb_vinterest[p], 5.0 - fee, 1e-12) << "period " << p;
  }
}

} // namespace
