// Servicing and loan-attribute records of pool lines.
#include "deal/items/pool_side_records.h"

#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

pool *cm_loan_pip(pool *pip) {
  if (pip && pip->pi_cmpiservp && pip->pi_cmpiservp->serv_phase_loan)
    return pip->pi_cmpiservp->serv_phase_loan;
  return pip;
}

void cm_malloc_piservp(cmop deal, pool *pip) {
  if (pip->pi_cmpiservp) return;
  pip->pi_cmpiservp = cmo_alloc_record<cmpiserv>(deal);
}

loanattr *cm_pars_make_loanattrp(cmop deal, pool *pip) {
  pool *loan = cm_loan_pip(pip);
  if (!loan->pi_loanattrp) loan->pi_loanattrp = cmo_alloc_record<loanattr>(deal);
  return loan->pi_loanattrp;
}

pool *cm_get_unmodified_pip(cmop deal, pool *pip, int create) {
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->serv_unmodified_pip)
    return pip->pi_cmpiservp->serv_unmodified_pip;
  if (!create) return nullptr;
  cm_malloc_piservp(deal, pip);
  if (!pip->pi_cmpiservp) return nullptr;
  pool *u = cm_new_pip(deal);
  if (!u) return nullptr;
  u->pi_origterm = u->pi_remterm = u->pi_bv_remterm = u->pi_balloon = u->pi_prefund_mos =
      CMO_PI_UNSET_INT;
  u->pi_bv_wala = u->pi_pars_wala = u->pi_wala = CMO_PI_UNSET_INT;
  u->pi_wac = u->pi_origbal = u->pi_factor = u->pi_servfee = CMO_PI_UNSET_DBL;
  pip->pi_cmpiservp->serv_unmodified_pip = u;
  return u;
}

void cm_free_pool_side_records(cmop deal, pool *pip) {
  while (cmpiserv *s = pip->pi_cmpiservp) {
    pip->pi_cmpiservp = s->serv_next;
    cm_free_pip(deal, s->serv_unmodified_pip);
    cmo_release(deal, s->serv_cdsinfo);
    cmo_release(deal, s);
  }
  if (loanattr *a = pip->pi_loanattrp) {
    cmo_release(deal, a->la_comm_address);
    cmo_release(deal, a->la_address);
    cmo_release(deal, a->la_city);
    cmo_release(deal, pip->pi_loanattrp);
  }
}
