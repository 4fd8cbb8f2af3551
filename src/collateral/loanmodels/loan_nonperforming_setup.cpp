// Set-up of a non-performing loan: the mode the run starts in and the withheld interest it
// starts from. The period start (loan_period_activity.cpp) then applies the scenario's
// per-period flags and the period end (loan_nonperforming_end.cpp) withholds or pays back.
#include "collateral/loanmodels/loan_nonperforming_setup.h"
#include "api/ocmo_cfassum.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"

namespace {

// Modes of w_non_performing that a run can start in.
enum : uint8_t {
  kPerforming = 0,
  kNonPerforming = 1,
  kCured = 2,
  kCuredByAssumption = 4,
};

// The scenario's cure of every non-performing loan (cfa_cure_non_performing).
enum : int32_t {
  kCure = 1,
  kCureSecondTreatment = 2,
};

} // namespace

void cm_loan_cb_nonperf_init(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_non_performing = kPerforming;
  f.w_nonperf_rate = 0;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (!s || !s->cmpiserv_non_performing) return;
  const int32_t cure = c.cfa ? c.cfa->cfa_cure_non_performing : 0;
  if (cure == kCure) {
    f.w_non_performing = kCured;
  } else if (cure == kCureSecondTreatment) {
    f.w_non_performing = kCuredByAssumption;
  } else {
    f.w_non_performing = kNonPerforming;
    f.w_nonperf_rate = s->cmpiserv_nonperf_deferint;
  }
}
