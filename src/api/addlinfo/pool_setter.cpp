// The frame of OCMOADDLINFO_SET_PI_INFO, its field table, the two plain marks it sets itself
// (NON_PERFORMING, cluster independence) and the mechanics that the field families share.
#include "api/addlinfo/pool_setter.h"

#include <cmath>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/pool_input.h"
#include "api/addlinfo/rate_setters.h"
#include "api/addlinfo/student_loan_setters.h"
#include "api/addlinfo/term_setters.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"

namespace {

constexpr const char *kRequest = "OCMOADDLINFO_SET_PI_INFO";

int non_performing(const cm_pi_setter &c) {
  cmpiserv *s = cm_setter_piserv(c);
  if (s) s->cmpiserv_non_performing = c.info->inpval_int;
  return 0;
}

int cluster_independent(const cm_pi_setter &c) {
  switch (c.info->inpval_int) {
  case 0:
    if (c.pip->pi_cmpiservp) c.pip->pi_cmpiservp->cmpiserv_flags &= ~CMO_SERV_NO_CLUSTER;
    return 0;
  case 1:
    if (cmpiserv *s = cm_setter_piserv(c, false)) s->cmpiserv_flags |= CMO_SERV_NO_CLUSTER;
    return 0;
  default:
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_SET_PI_INFO SET_PI_CLUSTER_INDEPENDENT: inpval_int must be 0, 1");
  }
}

int amort(const cm_pi_setter &c) {
  return cm_addlinfo_not_supported(c.deal, c.info, kRequest, "SET_PI_AMORT");
}

// clang-format off
const cm_pi_setter_fcn kFields[SET_PI_CLUSTER_INDEPENDENT + 1] = {
    cm_set_pi_grossrate,        cm_set_pi_curpmt,          amort,
    cm_set_pi_arm_index,        cm_set_pi_arm_term,        cm_set_pi_arm_term,
    cm_set_pi_arm_term,         cm_set_pi_arm_term,        cm_set_pi_arm_term,
    cm_set_pi_arm_term,         cm_set_pi_arm_ntillreset,  cm_set_pi_arm_ntillreset,
    cm_set_pi_arm_term,         cm_set_pi_stl_nmon_to_status, cm_set_pi_benefit_program,
    cm_set_pi_stl_bp_eligibility_frac, cm_set_pi_servfee,  non_performing,
    cm_set_pi_stl_status_to_repay, cm_set_pi_forbearance_amt, cm_set_pi_term,
    cm_set_pi_term,             cm_set_pi_balloon,         cm_set_pi_noamort_mos,
    cm_set_pi_stl_ibr_pmt_frac, nullptr,                   cluster_independent,
};
// clang-format on

bool tba_reinvestment(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba == 1; }

// A pool the rules bought in a run: it lies behind the boundary of the deal's own pools.
bool added_in_run(cmop deal, const pool *pip) {
  const pool *last_own = cm_collat_run(deal).traded_after;
  for (const pool *p = last_own ? last_own->pi_next : nullptr; p; p = p->pi_next)
    if (p == pip) return true;
  return false;
}

// A TBA reinvestment pool may be set from inside the caller's replacement callback of its
// purchase, or once a run added it to the pool list.
bool allowed_reinvestment(cmop deal, const pool *pip) {
  return tba_reinvestment(pip) &&
         (cm_period_run(deal).replace_buy_collat_running || added_in_run(deal, pip));
}

// The pools the request refuses; 0 when the pool may be set.
int refused(cmop deal, OCMO_ADDL_INFO *info, const pool *pip) {
  if (cm_pi_parsed_child(pip))
    return cm_addlinfo_fail_text(
        deal, info, "OCMOADDLINFO_SET_PI_INFO could not be called for re-remic POOL_INFO ");
  if (pip->pi_component)
    return cm_addlinfo_fail_text(
        deal, info, "OCMOADDLINFO_SET_PI_INFO could not be called for component loan ");
  if (tba_reinvestment(pip) && !allowed_reinvestment(deal, pip))
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_SET_PI_INFO could be called for POOL_INFO from "
                                 "reinvestment collateral only within ocmo_replace_buy_collat()");
  return 0;
}

} // namespace

cmpiserv *cm_setter_piserv(const cm_pi_setter &c, bool needs_loan_callback) {
  cmpiserv *s = cm_get_piserv(c.deal, c.pip);
  if (s && needs_loan_callback) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}

void cm_setter_replace_formula(const cm_pi_setter &c, exprp cmpiserv::*slot) {
  if (cmpiserv *s = c.pip->pi_cmpiservp) {
    free_expr_unlink(s->*slot);
    s->*slot = nullptr;
  }
  const char *text = c.info->inpval_str;
  if (!text) return;
  cmpiserv *s = cm_setter_piserv(c);
  if (!s) return;
  s->cmpiserv_flags |= CMO_SERV_INFO | CMO_SERV_HAS_FORMULA;
  s->*slot = cm_pars_expr_str(c.deal, text);
  for (pi_arm *a = c.pip->pi_armp; a; a = a->piarm_next) {
    if (a->piarm_index_code == -1) continue;
    cm_malloc_arm_piservp(c.deal, a);
    cmpiserv *arm = a->piarm_cmpiservp;
    if (!arm) continue;
    free_expr_unlink(arm->*slot);
    arm->*slot = nullptr;
    arm->*slot = cm_pars_expr_str(c.deal, text);
    arm->cmpiserv_flags |= CMO_SERV_HAS_FORMULA;
  }
}

int cm_setter_fail_arm_only(const cm_pi_setter &c) {
  return cm_addlinfo_fail_text(c.deal, c.info,
                               "OCMOADDLINFO_SET_PI_INFO: SET_PI_GROSSMARGIN/SET_PI_ARM_xxx could "
                               "be called only for ARM POOL_INFO ");
}

double cm_setter_step_value(const OCMO_ADDL_INFO *info, int32_t k, bool ints) {
  const int32_t n = info->inpval_int;
  if (n == 0 || !info->inpval_ptr) return ints ? std::trunc(info->inpval_dbl) : info->inpval_dbl;
  const int32_t at = k < n ? k : n - 1;
  if (at < 0) return ints ? std::trunc(info->inpval_dbl) : info->inpval_dbl;
  if (ints) return static_cast<const int32_t *>(info->inpval_ptr)[at];
  return static_cast<const double *>(info->inpval_ptr)[at];
}

int cm_addlinfo_set_pi_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                            int32_t no) {
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(ocmop, deal, info, type, no, result);
  if (!pip) return result;
  if (refused(deal, info, pip)) return 1;
  // Owned pools changed between runs: the next collateral run waits for the list to be
  // replaced; a reinvestment pool set during the run does not. Agency pool pseudo-deals, which
  // would be exempt, are not opened yet.
  cmo_collat_run &top = cm_collat_run(cm_thread_get_matriarch_cmop(deal));
  const uint8_t was_changed = top.collat_list_changed;
  if (pip->pi_ocmop && !allowed_reinvestment(deal, pip)) top.collat_list_changed = 1;
  const cm_pi_setter c{deal, info, pip, no};
  if (no == SET_PI_PREMOD_GROSSRATE) return cm_set_pi_premod_grossrate(c);
  if (no < 0 || no > SET_PI_CLUSTER_INDEPENDENT) return 0;
  if (no == SET_PI_WB_INFO_LEASE) {
    // Lease changes leave the collateral list as it was.
    top.collat_list_changed = was_changed;
    return cm_addlinfo_not_supported(deal, info, kRequest, "SET_PI_WB_INFO_LEASE");
  }
  return kFields[no](c);
}
