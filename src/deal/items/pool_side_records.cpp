// Servicing, loan-attribute and prepayment-restriction records of pool lines.
#include "deal/items/pool_side_records.h"

#include "deal/items/amort_info.h"
#include "deal/items/arrearage_pipe.h"
#include "deal/items/loan_data.h"
#include "deal/items/loanval_store.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/phase_loan.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/pool_record.h"
#include "deal/items/property_note_lists.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/serv_formulas.h"
#include "deal/items/stage_chain.h"
#include "deal/items/student_loan.h"
#include "deal/items/whole_business.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"

namespace {

// Makes the servicing, loan-attribute and prepayment records of a pool on first use, finds the one
// that applies, and releases them. Loan attributes and prepayment terms are resolved through
// cm_loan_pip, so the phases of a loan share one record, while servicing records hang on the very
// pool or ARM stage passed in. The makers set defaults that zero-filling cannot express, and the
// release functions have to undo the shared pointers among them before freeing.
constexpr double kMaxDrawUnset = -1e-20;

// A zero-filled record with the defaults every servicing record starts with.
cmpiserv *new_cmpiserv(cmop deal) {
  cmpiserv *s = cmo_alloc_record<cmpiserv>(deal);
  if (!s) return nullptr;
  s->cmpiserv_pmts_per_year = CMO_SERV_DEFAULT_PMTS;
  s->cmpiserv_init_surv_factor = 1.0;
  if (deal) deal->coll.cmo_coll_has_piserv_info = 1;
  return s;
}

} // namespace

pool *cm_loan_pip(pool *pip) {
  if (pip && pip->pi_cmpiservp && pip->pi_cmpiservp->serv_phase_loan)
    return pip->pi_cmpiservp->serv_phase_loan;
  return pip;
}

cmpiserv *cm_malloc_piservp(cmop deal, pool *pip) {
  // NULL comes back both for a pool that already has a record and for a failed allocation. Callers
  // that need the record therefore read pi_cmpiservp again afterwards, as cm_get_piserv does.
  if (pip && pip->pi_cmpiservp) return nullptr;
  cmpiserv *s = new_cmpiserv(deal);
  if (!s) return nullptr;
  if (deal)
    for (int i = 0; i < 3; ++i) s->cmpiserv_deal_words[i] = deal->coll.piserv_default_words[i];
  if (pip) pip->pi_cmpiservp = s;
  return s;
}

void cm_malloc_arm_piservp(cmop deal, pi_arm *arm) {
  if (!arm || arm->piarm_cmpiservp) return;
  // A stage record does not receive the deal's default words; only cm_malloc_piservp copies those.
  arm->piarm_cmpiservp = new_cmpiserv(deal);
}

cmpiserv *cm_get_piserv(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  if (pip->pi_cmpiservp) pip->pi_cmpiservp->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  return pip->pi_cmpiservp;
}

cmpiserv *cmo_current_pi_stage_cmpiservp(cmop, const pool *pip, int32_t month) {
  cmpiserv *found = pip->pi_cmpiservp;
  for (const pi_arm *a = cm_pi_stage_chain(pip); a; a = a->piarm_next) {
    // Stopping at the first later stage relies on the chain being in ascending start order. With
    // stages starting at 13 and 37, month 12 keeps the loan's own record, month 24 takes the first
    // stage's and month 37 the second's.
    if (a->piarm_stage_start > month) break;
    found = a->piarm_cmpiservp;
  }
  return found;
}

void cm_free_arrearage_pipe(cmop deal, cmpiserv_arrearage *arr) {
  if (!arr || !arr->arr_pipe) return;
  // The pipe has one vector more than the lag, so the bound is inclusive: a lag of 3 releases
  // entries 0 to 3.
  for (int32_t k = 0; k <= arr->arr_recov_lag; ++k) cmo_release(deal, arr->arr_pipe[k]);
  cmo_release(deal, arr->arr_pipe);
}

void cm_free_cmpiserv(cmop deal, cmpiserv *&slot) {
  cmpiserv *s = slot;
  if (!s) return;
  for (exprp cmpiserv::*f : cm_serv_formula_slots()) free_expr_slot(s->*f);
  // The pre-modification terms are a full pool record, so this runs the whole pool release,
  // including any servicing record of its own.
  cm_free_pip(deal, s->serv_unmodified_pip);
  cm_free_phase_list(deal, *s);
  cmo_release(deal, s->cmpiserv_cash_subaccount_frac);
  cmo_release(deal, s->cmpiserv_sched_wals);
  cmo_release(deal, s->cmpiserv_ref_id);
  cmo_release(deal, s->cmpiserv_raw_collat);
  cm_free_amort_info(deal, s->cmpiserv_amortp);
  cmo_release(deal, s->serv_amort_vect);
  cmo_release(deal, s->serv_amort_sched);
  cm_free_piwb(deal, s->cmpiserv_piwbp);
  // The pipe goes first because its length is read from the arrearage record released next.
  cm_free_arrearage_pipe(deal, s->cmpiserv_arrearagep);
  cmo_release(deal, s->cmpiserv_arrearagep);
  if (s->cmpiserv_deferintp) cmo_release(deal, s->cmpiserv_deferintp->di_repay_sched);
  cmo_release(deal, s->cmpiserv_deferintp);
  if (pi_cdsinfo *cds = s->serv_cdsinfo) {
    free_expr_slot(cds->cds_funded_spread);
    free_expr_slot(cds->cds_variable_cap);
  }
  cmo_release(deal, s->serv_cdsinfo);
  cm_free_pik(deal, s);
  cm_free_pistl(deal, s->cmpiserv_pistlp);
  cm_free_loan_loanvals(deal, s);
  cm_free_pirml(deal, s->cmpiserv_pirmlp);
  cm_loan_bp_list *bp = cm_pool_bp_list(s);
  cm_free_loan_bp_list(deal, bp);
  // The list was released through a local pointer, which leaves the field itself untouched, so it
  // is cleared by hand.
  s->cmpiserv_bpp = nullptr;
  // Passing the caller's slot rather than the local copy is what clears the owner's pointer.
  cmo_free_record(deal, slot);
}

loanattr *cm_pars_make_loanattrp(cmop deal, pool *pip) {
  pool *loan = cm_loan_pip(pip);
  // The pool must not be NULL: cm_loan_pip hands NULL straight back and it is dereferenced here.
  if (!loan->pi_loanattrp) {
    loan->pi_loanattrp = cmo_alloc_record<loanattr>(deal);
    if (loan->pi_loanattrp) {
      // A zero-filled field would look like a maximum draw of 0, so the unset state gets its own
      // tiny negative value.
      loan->pi_loanattrp->la_max_draw = kMaxDrawUnset;
      loan->pi_loanattrp->la_lstat_bal_factor = CMO_LSTAT_NO_FACTOR;
    }
  }
  return loan->pi_loanattrp;
}

ymp *cm_pars_make_ymp(cmop deal, pool *pip) {
  pool *loan = cm_loan_pip(pip);
  if (!loan->pi_ymp) {
    loan->pi_ymp = cmo_alloc_record<ymp>(deal);
    // This vector is shared, not owned by the record; code that replaces or frees the penalties
    // has to check for it first, as cm_free_ymp does.
    if (loan->pi_ymp) loan->pi_ymp->ym_penalties = CMO_ZEROVECT;
  }
  return loan->pi_ymp;
}

void cm_free_ymp(cmop deal, ymp *&slot) {
  ymp *y = slot;
  if (!y) return;
  cmo_release(deal, y->ym_flags);
  // Detaches the shared zero vector so that the release below sees NULL instead of memory in use
  // by other records.
  if (y->ym_penalties == CMO_ZEROVECT) y->ym_penalties = nullptr;
  cmo_release(deal, y->ym_penalties);
  // A record pointing at the deal's shared buffer of scheduled evaluations does not own it.
  if (!y->ym_vym_shared) cmo_release(deal, y->ym_vym);
  free_expr_slot(y->ym_formula);
  free_expr_slot(y->lockout_when);
  free_expr_slot(y->limit_balance);
  free_expr_slot(y->limit_amount);
  cmo_release(deal, slot);
}

pool *cm_get_unmodified_pip(cmop deal, pool *pip, int create) {
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->serv_unmodified_pip)
    return pip->pi_cmpiservp->serv_unmodified_pip;
  if (!create) return nullptr;
  cm_malloc_piservp(deal, pip);
  if (!pip->pi_cmpiservp) return nullptr;
  // If this allocation fails, a servicing record made just above stays on the pool.
  pool *u = cm_new_pip(deal);
  if (!u) return nullptr;
  // Zero can be a real term, age or rate, so fields not given are marked with the unset values
  // instead.
  u->pi_origterm = u->pi_remterm = u->pi_bv_remterm = u->pi_balloon = u->pi_prefund_mos =
      CMO_PI_UNSET_INT;
  u->pi_bv_wala = u->pi_pars_wala = u->pi_wala = CMO_PI_UNSET_INT;
  u->pi_wac = u->pi_origbal = u->pi_factor = u->pi_servfee = CMO_PI_UNSET_DBL;
  pip->pi_cmpiservp->serv_unmodified_pip = u;
  return u;
}

void cm_free_pool_side_records(cmop deal, pool *pip) {
  cm_free_cmpiserv(deal, pip->pi_cmpiservp);
  if (loanattr *a = pip->pi_loanattrp) {
    cmo_release(deal, a->la_comm_address);
    cmo_release(deal, a->la_address);
    cmo_release(deal, a->la_city);
    cmo_release(deal, a->la_userstr);
    cmo_release(deal, a->la_balloonext);
    cmo_release(deal, a->la_full_address);
    cm_free_la_loandata(deal, pip, a);
    cm_free_pi_loandata_chain(deal, a->la_attr2);
    cmo_free_property_list(deal, a, a->la_property_list);
    cm_free_pnote_list(deal, a->la_pnote_list);
    cmo_release(deal, a->la_comm_name);
    cmo_release(deal, pip->pi_loanattrp);
  }
  cm_free_ymp(deal, pip->pi_ymp);
}
