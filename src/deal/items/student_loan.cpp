// Student-loan records and benefit lists (see deal/items/student_loan.h).
#include "deal/items/student_loan.h"

#include "deal/items/pool_side_records.h"
#include "deal/items/stepup_schedule.h"
#include "deal/record/deal_alloc.h"

// Builds, fills and takes apart the student-loan record that hangs on a loan's servicing record,
// with its benefit list and status-change list. cm_malloc_pistlp makes the record, sets its
// defaults and attaches it; cm_free_pistl releases the owned parts before the record. The name
// tables are indexed by code, so their order must follow the codes.
const char *const stl_status_list[CMO_STL_NSTATUS + 1] = {
    "SCHOOL", "GRACE", "DEFERRAL", "FORBEARANCE", "REPAY", "IN_IBR", "POST_IBR", nullptr};
const char *const stl_servfee_method_list[] = {"SUM", "MIN", "MAX", nullptr};
const char *const stl_loan_type_names[] = {"???", "PRIVATE", "CONSOLIDATION", "STAFFORD", "PLUS",
                                           "SLS", "HEAL",    "TERI",          "OTHER",    nullptr};

namespace {

constexpr double kNoRateCap = 999.0;

void set_defaults(pistl *s, const pool *pip) {
  s->pistl_repay_term = cm_stl_remterm(pip);
  s->pistl_status = CMO_STL_REPAY;
  s->pistl_ibr_pmt_frac = 1.0;
  for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) {
    // -1 stands for no index, so a status without index terms must not be left at zero.
    s->pistl_indextype[i] = -1;
    s->pistl_sap_indextype[i] = -1;
    s->pistl_ratecap[i] = kNoRateCap;
    // Interest and principal are deferred in every status before repayment.
    const int32_t deferred = i < CMO_STL_REPAY ? 1 : 0;
    s->pistl_int_defer[i] = deferred;
    s->pistl_prn_defer[i] = deferred;
  }
}

} // namespace

cm_loan_bp_list *cm_new_loan_bp_list(cmop deal) {
  cm_loan_bp_list *l = cmo_alloc_record<cm_loan_bp_list>(deal);
  if (!l) return nullptr;
  // The extra slot keeps a null terminator even when a loan names every program: 3 programs give
  // room for 4.
  const size_t room = (deal ? deal->benefit_programs.list.size() : 0) + 1;
  l->programs.assign(room, nullptr);
  l->fracs.assign(room, 0.0);
  return l;
}

cm_loan_bp_list *cm_pool_bp_list(const cmpiserv *s) {
  return s ? static_cast<cm_loan_bp_list *>(s->cmpiserv_bpp) : nullptr;
}

void cm_free_loan_bp_list(cmop deal, cm_loan_bp_list *&slot) { cmo_free_record(deal, slot); }

pistl *cm_malloc_pistlp(cmop deal, pool *pip) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return nullptr;
  pistl *s = cmo_alloc_record<pistl>(deal);
  if (!s) return nullptr;
  set_defaults(s, pip);
  s->pistl_bpp = cm_new_loan_bp_list(deal);
  // The old pointer is overwritten without a release, so the loan must not have a record yet.
  serv->cmpiserv_pistlp = s;
  return s;
}

bool cm_addto_stl_status_change_list(cmop deal, wstl *work, int32_t period, int32_t status) {
  stl_status_change *e = cmo_alloc_record<stl_status_change>(deal);
  if (!e) return false;
  e->status = status;
  e->period = period;
  // Walking the links instead of the entries makes insertion at the head no special case. With
  // periods 3, 5, 5, a new 5 lands after both and a new 4 between 3 and 5.
  stl_status_change **slot = &work->status_changes;
  while (*slot && (*slot)->period <= period) slot = &(*slot)->next;
  e->next = *slot;
  *slot = e;
  return true;
}

void cm_free_stl_status_changes(cmop deal, stl_status_change *&first) {
  while (first) {
    // The link is read first because the entry is gone after the release.
    stl_status_change *next = first->next;
    cmo_free_record(deal, first);
    first = next;
  }
}

void cm_free_pistl(cmop deal, pistl *&slot) {
  pistl *s = slot;
  if (!s) return;
  cmo_release(deal, s->pistl_descr);
  cmo_release(deal, s->pistl_school_type);
  free_expr_slot(s->pistl_sap_rate_expr);
  // The step vectors must go before the record that holds the pointers to them.
  if (s->pistl_repay_stepupp) cm_free_stepup_info(deal, s->pistl_repay_stepupp);
  cmo_release(deal, s->pistl_repay_stepupp);
  cm_free_loan_bp_list(deal, s->pistl_bpp);
  cm_free_stl_status_changes(deal, s->pistl_wstl.status_changes);
  // The saved state owns a detached list of its own, separate from the one in the work record.
  if (s->pistl_savedp) cm_free_stl_status_changes(deal, s->pistl_savedp->status_changes);
  cmo_release(deal, s->pistl_savedp);
  cmo_free_record(deal, slot);
}
