// The student-loan work record: clearing its per-run part, the amounts a transfer cohort shares
// with its loan, and the payment-lag pipeline (see collateral/studentloans/stl_work_state.h).
#include "collateral/studentloans/stl_work_state.h"

#include <cmath>

const int32_t cmo_stl_tsf_slot_status[CMO_STL_NTSF] = {
    CMO_STL_DEFERRAL,    // 0: CFASSUM_STL_TSF_STATUS_DEFERRAL
    CMO_STL_FORBEARANCE, // 1: CFASSUM_STL_TSF_STATUS_FORBEARANCE
    CMO_STL_IN_IBR,      // 2: CFASSUM_STL_TSF_STATUS_IBR
    CMO_STL_REPAY,       // 3: whatever the scenarios leave
};

void cm_stl_clear_run_state(wstl &w) { static_cast<wstl_run_part &>(w) = wstl_run_part{}; }

namespace {

// The shared amounts of a record, in one order, so that copy, clear and sum treat them alike.
constexpr double wstl::*kSharedAmounts[] = {
    &wstl::wstl_capint,       &wstl::wstl_consfee_amt, &wstl::wstl_isp_pmt,
    &wstl::wstl_sap_pmt,      &wstl::wstl_repayfee_amt, &wstl::wstl_bbrr_amt,
    &wstl::wstl_deferint,     &wstl::wstl_accrued_end, &wstl::wstl_units,
    &wstl::wstl_isp_pending,
};

} // namespace

void cm_stl_cpy_tsf_wstl(cmop, wstl &to, const wstl &from, double f) {
  for (double wstl::*a : kSharedAmounts) to.*a = from.*a * f;
}

void cm_stl_reset_for_tsf_wstl(cmop, wstl &w) {
  for (double wstl::*a : kSharedAmounts) w.*a = 0.0;
}

void cm_stl_sum_tsf_wstl(cmop, const wstl &from, wstl &to) {
  for (double wstl::*a : kSharedAmounts) to.*a += from.*a;
}

double cm_stl_lag_step(stl_lag_pipe &pipe, int32_t n, double amount, double *pending,
                       bool absolute) {
  pipe[n] = amount;
  const double out = pipe[0];
  for (int32_t k = 0; k < n; ++k) pipe[k] = pipe[k + 1];
  pipe[n] = 0.0;
  double left = 0.0;
  for (int32_t k = 0; k < n; ++k) left += absolute ? std::fabs(pipe[k]) : pipe[k];
  if (pending) *pending = left;
  return out;
}
