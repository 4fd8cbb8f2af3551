// Servicing and loan-attribute records of pool lines.
#include "deal/items/pool_side_records.h"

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

void cm_free_pool_side_records(cmop deal, pool *pip) {
  while (cmpiserv *s = pip->pi_cmpiservp) {
    pip->pi_cmpiservp = s->serv_next;
    cmo_release(deal, s);
  }
  if (loanattr *a = pip->pi_loanattrp) {
    cmo_release(deal, a->la_comm_address);
    cmo_release(deal, a->la_address);
    cmo_release(deal, a->la_city);
    cmo_release(deal, pip->pi_loanattrp);
  }
}
