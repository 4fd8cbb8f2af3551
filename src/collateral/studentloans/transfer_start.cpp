// The period start of a student loan's status transfers (see
// collateral/studentloans/transfer_start.h).
#include "collateral/studentloans/transfer_start.h"

#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/studentloans/period_rates.h"
#include "collateral/studentloans/transfer_amortisation.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

constexpr uint8_t kStopTransfersEnded = 3;

// The level payment of the buckets due at or after `period`, each over its remaining periods.
double bucket_payment(cmop deal, wstl &w, int32_t period) {
  double sum = 0.0;
  const int32_t first = std::max(w.wstl_bucket_first, period);
  for (int32_t j = first; j <= w.wstl_bucket_last; ++j)
    sum += cm_stl_tsf_comp_pi(deal, w, w.wstl_bucket[static_cast<size_t>(j)], j - period + 1, 0);
  return sum;
}

// The prepayment and default flags of a cohort: DEFERRAL follows the all-status permissions
// when they are off (0), FORBEARANCE unless they are fully on (1); the others may do both.
void set_flags(wstltsf &t, int32_t prep_ok, int32_t def_ok) {
  t.wstltsf_prep_off = t.wstltsf_def_off = 0;
  if (t.wstl_status == CMO_STL_DEFERRAL) {
    t.wstltsf_prep_off = prep_ok == 0;
    t.wstltsf_def_off = def_ok == 0;
  } else if (t.wstl_status == CMO_STL_FORBEARANCE) {
    t.wstltsf_prep_off = prep_ok != 1;
    t.wstltsf_def_off = def_ok != 1;
  }
}

} // namespace

double cm_stl_scenario_share(int32_t n, const double *v, int32_t period) {
  if (n <= 0 || !v) return 0.0;
  return std::max(0.0, v[std::clamp(period, 1, n) - 1]);
}

void cm_stl_tsf_start(cmop deal, pool *pip, mb_work *workp, pistl &stl, wstl &w, int32_t period) {
  mb_work_fixed &f = workp->fx;
  if (period >= cm_stl_remterm_n(workp)) f.w_stop_code = kStopTransfersEnded;
  const double unit = bucket_payment(deal, w, period);
  w.wstl_pmt_factor = unit != 0.0 ? f.w_pmt / unit : 0.0;
  const int32_t prep_ok = cm_stdvar_stl_prep_ok_all(deal, pip, period);
  const int32_t def_ok = cm_stdvar_stl_def_ok_all(deal, pip, period);
  const cfassum *cfa = cm_active_cfassump(deal);
  const cfa_stl *scen = cfa ? cfa->cfa_stlp : nullptr;
  double remaining = 1.0;
  f.w_smm_cut = f.w_mdr_cut = 0.0;
  for (int32_t k = 0; k < CMO_STL_NTSF; ++k) {
    wstltsf *t = (*w.wstl_v_tsfp)[static_cast<size_t>(k)].get();
    if (!t) continue;
    t->wstltsf_mbp = cm_thread_get_stltsf_pool_mbp(deal, k);
    // REPAY takes what the scenarios leave; a scenario without shares moves nothing.
    double share = 1.0;
    if (k < CMO_N_STL_TSF) {
      const cfa_stltsf *s = scen ? scen->cfastl_tsfp[k] : nullptr;
      share = s ? cm_stl_scenario_share(s->cfastltsf_nfrac, s->cfastltsf_vfrac, period) : 0.0;
    }
    if (t->wstl_status == CMO_STL_IN_IBR && !stl.pistl_ffelp) share = 0.0;
    share = std::min(share, remaining);
    remaining -= share;
    t->wstltsf_frac = share;
    set_flags(*t, prep_ok, def_ok);
    if (t->wstltsf_prep_off) f.w_smm_cut += share;
    if (t->wstltsf_def_off) f.w_mdr_cut += share;
  }
}
