// The steps that hand a loan's period rates to logic outside the calculator: the deal's PREPAY
// script (code 8), at set-up and in each period of a loan whose prepayment mode is the script
// mode, and the host's loan cash-flow governance function (code 9), in each period of a loan
// whose prepayment mode is host governance.
#include "collateral/calculator/conversions.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "symbols/scripts/script_prepay.h"

namespace {

// The host's governance function: the deal's public handle, the pool and the work record.
using govern_loancf_fcn_t = void (*)(OCMO *, pool *, mb_work *);

constexpr double kLeftForConversion = -999999.0; // a rate the host leaves to the calculator
constexpr uint8_t kDefaultRateGiven = '^';       // the monthly default rate is given as is
constexpr double kPhaseMinimum = 0.01;
constexpr uint8_t kNestedPvRun = 2; // a class present value is being computed

// A phase loan is governed only while it has a balance and a payment; a nested present-value
// run leaves the loan to its own rates. The deal and the block keep no switch that turns
// governance off, so none is read.
bool host_governs(const loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_phasep && (f.w_balance < kPhaseMinimum || f.w_pmt < kPhaseMinimum))
    return false;
  return c.deal->run.class_pv_mode != kNestedPvRun;
}

} // namespace

// The deal carries no script speed of its own, so the loan keeps its prepayment speed and the
// script scales the loan's base assumption.
int32_t cm_loan_cb_prepayscript(loan_call &c) {
  cm_eval_prepayscript(c.deal, nullptr, c.pip, c.block);
  return 0;
}

int32_t cm_loan_cb_govern_loancf(loan_call &c) {
  if (!c.deal->run.govern_loancf_fcn) {
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, "CM_MB_USER_1PER_FCN: Null cmo_opinfo_govern_loancf_fcn",
              "", "");
    return 0;
  }
  if (!host_governs(c)) return 0;
  const auto host = reinterpret_cast<govern_loancf_fcn_t>(c.deal->run.govern_loancf_fcn);
  // The bracket serialises the host's calls across the deal's threads and raises an error the
  // host reported through the public interface once the host has returned.
  cm_call_user_callback(c.deal, [&] { host(c.deal->ocmop, c.pip, c.w); });
  // A rate the host left to the calculator is converted from the unit and speed it set.
  mb_work_fixed &f = c.w->fx;
  if (f.w_smm == kLeftForConversion) {
    cmbs_prp_conv(c.w, c.per);
    f.w_prp_type = CMO_PRP_FCN;
  }
  if (f.w_mdr == kLeftForConversion) {
    cmbs_def_conv(c.w, c.block);
    f.w_def_type = kDefaultRateGiven;
  }
  return 0;
}
