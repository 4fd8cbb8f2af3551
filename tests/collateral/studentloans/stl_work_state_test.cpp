// The student-loan work record: the set-up renews the per-run part and keeps the schedule, the
// transfer state, the cached factors and the buckets; a cohort shares the ten period amounts
// with its loan by copy with a share, clearing and summing.
#include <gtest/gtest.h>

#include "collateral/studentloans/stl_work_state.h"

namespace {

TEST(StudentLoanWorkState, SetUpRenewsOnlyThePerRunPart) {
  stl_status_change entry{nullptr, CMO_STL_REPAY, 4};
  wstl w;
  w.wstl_status = CMO_STL_GRACE;
  w.wstl_shift = 5;
  w.wstl_prep_perm = 0;
  w.wstl_def_off = 1;
  w.wstl_isp_lag[3] = 2.5;
  w.wstl_trunc_frac[1] = 0.4;
  w.wstl_ibr_base_pmt = 80.0;
  w.status_changes = &entry;
  w.wstl_tsf_state = 2;
  w.wstl_amort_n = 7;
  w.wstl_bucket.assign(3, 1.0);
  cm_stl_clear_run_state(w);
  EXPECT_EQ(w.wstl_status, 0);
  EXPECT_EQ(w.wstl_shift, 0);
  EXPECT_EQ(w.wstl_prep_perm, 3) << "permissions start at 3";
  EXPECT_EQ(w.wstl_def_off, 0);
  EXPECT_EQ(w.wstl_isp_lag[3], 0.0);
  EXPECT_EQ(w.wstl_trunc_frac[1], -1.0) << "no truncation";
  EXPECT_EQ(w.wstl_ibr_base_pmt, 0.0) << "the last field of the per-run part";
  EXPECT_EQ(w.status_changes, &entry);
  EXPECT_EQ(w.wstl_tsf_state, 2);
  EXPECT_EQ(w.wstl_amort_n, 7);
  EXPECT_EQ(w.wstl_bucket.size(), 3u);
}

TEST(StudentLoanWorkState, CohortSharesOfTheTenAmounts) {
  wstl loan;
  double wstl::*amounts[] = {&wstl::wstl_capint,   &wstl::wstl_consfee_amt,  &wstl::wstl_isp_pmt,
                             &wstl::wstl_sap_pmt,  &wstl::wstl_repayfee_amt, &wstl::wstl_bbrr_amt,
                             &wstl::wstl_deferint, &wstl::wstl_accrued_end,  &wstl::wstl_units,
                             &wstl::wstl_isp_pending};
  double v = 10.0;
  for (double wstl::*a : amounts) loan.*a = (v += 10.0);
  loan.wstl_isp_accrued = 99.0; // not one of the shared amounts
  wstltsf cohort;
  cm_stl_cpy_tsf_wstl(nullptr, cohort, loan, 0.25);
  for (double wstl::*a : amounts) EXPECT_DOUBLE_EQ(cohort.*a, loan.*a * 0.25);
  EXPECT_EQ(cohort.wstl_isp_accrued, 0.0);
  wstl total;
  cm_stl_sum_tsf_wstl(nullptr, cohort, total);
  cm_stl_sum_tsf_wstl(nullptr, cohort, total);
  for (double wstl::*a : amounts) EXPECT_DOUBLE_EQ(total.*a, loan.*a * 0.5);
  cm_stl_reset_for_tsf_wstl(nullptr, loan);
  for (double wstl::*a : amounts) EXPECT_EQ(loan.*a, 0.0);
  EXPECT_EQ(loan.wstl_isp_accrued, 99.0);
}

} // namespace
