// The student-loan and benefit-program fields of OCMOADDLINFO_SET_PI_INFO.
#include "api/addlinfo/student_loan_setters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "api/addlinfo/addl_info_results.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/max_pool_terms.h"
#include "parser/features/benefit_program_lists.h"
#include "parser/features/student_loan_terms.h"
#include "parser/features/student_loan_timeline.h"

namespace {

constexpr int32_t kAtStart = 1001; // a months-to-status value that puts the status at month 0

pistl *stl_of(const cm_pi_setter &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  return s ? s->cmpiserv_pistlp : nullptr;
}

// The message of the error record, where the services leave their problems.
const char *error_text(cmop deal) { return cm_thread_get_cmoerrp(deal)->msgbuf; }

int32_t first_month(const stl_status_change *list) { return list ? list->period : 0; }

// The loan's maturity moves by `d` months: its remaining term and its repayment months.
void extend(pool *pip, pistl *s, int32_t d) {
  pip->pi_remterm += d;
  s->pistl_repay_term += d;
}

// A loan that leaves school early keeps its maturity when it pays during school (no deferral
// in SCHOOL, or a SCHOOL minimum payment).
bool keeps_school_maturity(cmop deal, const pistl *s) {
  if (!deal->settings.stl_school_dropout_keep_maturity || s->pistl_status != CMO_STL_SCHOOL)
    return false;
  const bool no_deferral =
      s->pistl_prn_defer[CMO_STL_SCHOOL] == 0 && s->pistl_int_defer[CMO_STL_SCHOOL] == 0;
  return no_deferral || s->pistl_minpmt_amt[CMO_STL_SCHOOL] > 0.0;
}

// The deal's maximum remaining term follows a loan that now runs longer, with the months its
// subsidy, allowance and income-based repayment add; the life term and the saved initial terms
// follow a change.
void follow_max_remterm(cmop deal, pool *pip, const pistl *s) {
  if (!cm_set_max_pools_remterm_stl(deal, pip, s)) return;
  cm_set_max_pools_lifeterm(deal);
  cm_save_init_max_pools_terms(deal, 0);
}

// The status path the caller gave, as a new status-change list of the loan.
void build_path(const cm_pi_setter &c, pistl *s) {
  const auto *months = static_cast<const int32_t *>(c.info->inpval_ptr);
  for (int32_t i = 0; i < c.info->inpval_int; ++i) {
    const int32_t v = months[i];
    const int32_t status = i % CMO_STL_NSTATUS;
    if (v == kAtStart)
      cm_addto_stl_status_change_list(c.deal, &s->pistl_wstl, 0, status);
    else if (v > 0)
      cm_addto_stl_status_change_list(c.deal, &s->pistl_wstl, v, status);
  }
}

// The loan with its old path and months back, its derived months made consistent again.
void restore_path(const cm_pi_setter &c, pistl *s, stl_status_change *old,
                  const int32_t (&saved)[CMO_STL_NSTATUS]) {
  cm_free_stl_status_changes(c.deal, s->pistl_wstl.status_changes);
  s->pistl_wstl.status_changes = old;
  std::copy(std::begin(saved), std::end(saved), s->pistl_nmon_to_status);
}

// The benefit-program list of the loan: a student loan's own, any other loan's on its servicing
// record; made when missing.
cm_loan_bp_list *bp_list_of(const cm_pi_setter &c) {
  if (pistl *s = stl_of(c)) {
    if (!s->pistl_bpp) s->pistl_bpp = cm_new_loan_bp_list(c.deal);
    return s->pistl_bpp;
  }
  cmpiserv *serv = cm_setter_piserv(c);
  if (!serv) return nullptr;
  if (!serv->cmpiserv_bpp) serv->cmpiserv_bpp = cm_new_loan_bp_list(c.deal);
  return cm_pool_bp_list(serv);
}

} // namespace

int cm_set_pi_stl_nmon_to_status(const cm_pi_setter &c) {
  pistl *s = stl_of(c);
  const int32_t n = c.info->inpval_int;
  if (!s)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS can only be "
                                 "called on student loan asset");
  if (n <= 0)
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS inpval_int must be positive");
  if (n % CMO_STL_NSTATUS != 0)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS inpval_int "
                                 "must be multiples of PISTL_N_STATUS");
  if (!c.info->inpval_ptr)
    return cm_addlinfo_fail_text(
        c.deal, c.info, "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS NULL inpval_ptr");
  int32_t saved[CMO_STL_NSTATUS];
  std::copy(std::begin(s->pistl_nmon_to_status), std::end(s->pistl_nmon_to_status), saved);
  std::fill(std::begin(s->pistl_nmon_to_status), std::end(s->pistl_nmon_to_status), 0);
  const int32_t r0 = s->pistl_repay_term;
  stl_status_change *old = s->pistl_wstl.status_changes;
  s->pistl_wstl.status_changes = nullptr;
  std::string problem;
  try {
    build_path(c, s);
    cm_check_stl_nmon_to_status(c.deal, c.pip, &problem, 0, 1);
  } catch (...) {
    // An error raised by the services leaves the loan as it was.
    restore_path(c, s, old, saved);
    throw;
  }
  if (!problem.empty()) {
    restore_path(c, s, old, saved);
    cm_check_stl_nmon_to_status(c.deal, c.pip, nullptr, 1, 0);
    cm_msgbuf_set(cm_thread_get_cmoerrp(c.deal), problem.c_str());
    return cm_addlinfo_fail(c.deal, c.info,
                            "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS - %.400s%s",
                            problem.c_str(), problem.size() > 400 ? "..." : "");
  }
  if (!c.deal->settings.stl_interim_status_no_extend_maturity) {
    // A longer stay in the interim statuses moves the maturity out, a shorter one in.
    if (s->pistl_repay_term != r0) extend(c.pip, s, r0 - s->pistl_repay_term);
    if (keeps_school_maturity(c.deal, s)) {
      const int32_t d = old && s->pistl_wstl.status_changes
                            ? first_month(old) - first_month(s->pistl_wstl.status_changes)
                            : 0;
      if (d > 0) extend(c.pip, s, d);
    }
  }
  cm_free_stl_status_changes(c.deal, old);
  follow_max_remterm(c.deal, c.pip, s);
  return 0;
}

int cm_set_pi_stl_status_to_repay(const cm_pi_setter &c) {
  const OCMO_ADDL_INFO *in = c.info;
  const char *problem = nullptr;
  pistl *s = stl_of(c);
  if (!s)
    problem = "can only be called on student loan asset";
  else if (in->inpval_int != 0 && in->inpval_int != 1)
    problem = "inpval_int must be 0 or 1";
  else if (in->inpval_date != 0)
    problem = "inpval_date must be 0";
  else if (in->inpval_dbl != 0.0 || std::isnan(in->inpval_dbl))
    problem = "inpval_dbl must be 0.";
  else if (in->inpval_str)
    problem = "inpval_str must be null";
  else if (in->inpval_ptr)
    problem = "inpval_ptr must be null";
  else if (in->inpval_int == 0 && s->pistl_status == CMO_STL_REPAY)
    problem = "can't be set on student loan already in REPAY";
  if (problem)
    return cm_addlinfo_fail(c.deal, c.info,
                            "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_STATUS_TO_REPAY %s", problem);
  cm_set_pi_stl_status_to_repay(c.deal, c.pip, in->inpval_int);
  return 0;
}

int cm_set_pi_stl_ibr_pmt_frac(const cm_pi_setter &c) {
  pistl *s = stl_of(c);
  const OCMO_ADDL_INFO *in = c.info;
  if (!s)
    return cm_addlinfo_fail_text(
        c.deal, c.info, "SET_PI_STL_IBR_PMT_FRAC can only be called on student loan asset");
  if (in->inpval_int < 0) {
    s->pistl_n_ibr_pmt_frac = 0;
    s->pistl_v_ibr_pmt_frac = nullptr;
  } else if (in->inpval_int == 0) {
    s->pistl_ibr_pmt_frac = in->inpval_dbl;
    s->pistl_n_ibr_pmt_frac = 1;
    s->pistl_v_ibr_pmt_frac = &s->pistl_ibr_pmt_frac;
  } else if (!in->inpval_ptr) {
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "SET_PI_STL_IBR_PMT_FRAC missing inpval_ptr as input");
  } else {
    // The caller's vector, not copied: it stays the caller's for as long as the deal uses it.
    s->pistl_n_ibr_pmt_frac = in->inpval_int;
    s->pistl_v_ibr_pmt_frac = static_cast<const double *>(in->inpval_ptr);
  }
  return 0;
}

int cm_set_pi_benefit_program(const cm_pi_setter &c) {
  if (!c.info->inpval_ptr)
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_SET_PI_INFO,SET_PI_BENEFIT_PROGRAM: NULL inpval_ptr value passed");
  cm_loan_bp_list *list = bp_list_of(c);
  if (!list) return 0;
  const bool stl = stl_of(c) != nullptr;
  const int32_t n = c.info->inpval_int;
  // Room for every program of the deal or of the caller, with the NULL end.
  const size_t room =
      std::max(static_cast<size_t>(std::max(n, 0)), c.deal->benefit_programs.list.size()) + 1;
  list->programs.assign(room, nullptr);
  list->fracs.assign(room, 0.0);
  const auto *given = static_cast<cmobpp *const *>(c.info->inpval_ptr);
  size_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    cmobpp *p = given[i];
    if (!p) continue;
    if (p->stl && !stl)
      return cm_addlinfo_fail_text(c.deal, c.info,
                                   "SET_PI_BENEFIT_PROGRAM: STL_BENEFIT_PROGRAM can only be "
                                   "applied to STL");
    if (!p->stl && stl)
      return cm_addlinfo_fail_text(c.deal, c.info,
                                   "SET_PI_BENEFIT_PROGRAM: BENEFIT_PROGRAM can only be applied to "
                                   "non-STL");
    list->programs[k] = p;
    list->fracs[k] = 1.0;
    ++k;
  }
  return 0;
}

int cm_set_pi_stl_bp_eligibility_frac(const cm_pi_setter &c) {
  cm_loan_bp_list *list = bp_list_of(c);
  if (!list) return 0;
  const int32_t stl = stl_of(c) ? 1 : 0;
  const char *name = c.info->inpval_str ? c.info->inpval_str : "";
  if (cm_fill_loan_benefit_program_vectors(c.deal, stl, name, c.info->inpval_dbl, list))
    return cm_addlinfo_fail_text(c.deal, c.info, error_text(c.deal));
  return 0;
}
