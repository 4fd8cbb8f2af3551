// The PHASE lines of a collateral section (see parser/collateral/phase_lines.h).
#include "parser/collateral/phase_lines.h"

#include <cstring>

#include "collateral/clustering/contrib_frac.h"
#include "collateral/clustering/pool_accumulator.h"
#include "collateral/clustering/weighted_average.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/phase_loan.h"
#include "deal/items/phases.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "expr/parseval.h"
#include "parser/define/define_phase.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_PHASE_GROUPS[] = "All PHASES of a loan must belong to same group -- %s";
const char CMO_MSG_PHASE_UPDATE_LINE[] =
    "For deal %.200s loan %s Real_collat is not allowed for PHASE loan currently";
const char CMO_MSG_PHASE_CDX[] =
    "For deal %.200s loan %s PHASE is not supported for Transaction in CDX file";

namespace {

// The one-byte settings, terms and ages, interest-only months, factors, group, rates and
// balances of a loan: what a phase starts from and what the loan gets back from its phases.
void copy_loan_terms(pool &to, const pool &from) {
  to.pi_mega_prefix = from.pi_mega_prefix;
  to.pi_balloon_sched = from.pi_balloon_sched;
  to.pi_balloon_io = from.pi_balloon_io;
  to.pi_amort_type = from.pi_amort_type;
  to.pi_coupon_type = from.pi_coupon_type;
  to.pi_gtpm_kind = from.pi_gtpm_kind;
  to.pi_mega = from.pi_mega;
  to.pi_delay_days = from.pi_delay_days;
  to.pi_daycount = from.pi_daycount;
  to.pi_businessday = from.pi_businessday;
  to.pi_serv_businessday = from.pi_serv_businessday;
  to.pi_serv_daycount = from.pi_serv_daycount;
  to.pi_origterm = from.pi_origterm;
  to.pi_remterm = from.pi_remterm;
  to.pi_remterm2 = from.pi_remterm2;
  to.pi_bv_remterm = from.pi_bv_remterm;
  to.pi_balloon = from.pi_balloon;
  to.pi_noamort_mos = from.pi_noamort_mos;
  to.pi_prefund_mos = from.pi_prefund_mos;
  to.pi_bv_wala = from.pi_bv_wala;
  to.pi_pars_wala = from.pi_pars_wala;
  to.pi_wala = from.pi_wala;
  to.pi_cftype = from.pi_cftype;
  to.pi_factor = from.pi_factor;
  to.pi_factor_pars = from.pi_factor_pars;
  to.pi_factor_prev = from.pi_factor_prev;
  to.pi_actfactor = from.pi_actfactor;
  to.pi_groupno = from.pi_groupno;
  to.pi_wac = from.pi_wac;
  to.pi_origbal = from.pi_origbal;
  to.pi_servfee = from.pi_servfee;
  to.pi_gdi_servfee = from.pi_gdi_servfee;
  to.pi_curbal = from.pi_curbal;
  to.pi_curpmt = from.pi_curpmt;
}

// The loan's name, pool type and codes.
void copy_loan_names(pool &to, const pool &from) {
  std::memcpy(to.pi_pnum, from.pi_pnum, sizeof to.pi_pnum);
  std::memcpy(to.pi_pooltype, from.pi_pooltype, sizeof to.pi_pooltype);
  to.pi_agency = from.pi_agency;
  to.pi_category = from.pi_category;
}

// Takes `pip` off the deal's pool list; returns the last earlier pool of its name, or NULL.
pool *cut_from_list(cmop deal, pool *pip) {
  pool *loan = nullptr;
  pool **slot = &deal->run.pools;
  while (*slot && *slot != pip) {
    if (std::strcmp((*slot)->pi_pnum, pip->pi_pnum) == 0) loan = *slot;
    slot = &(*slot)->pi_next;
  }
  if (*slot) {
    *slot = pip->pi_next;
    --deal->run.n_pools;
  }
  pip->pi_next = nullptr;
  return loan;
}

// Puts `pip` back at the list's end.
void append_to_list(cmop deal, pool *pip) {
  pool **slot = &deal->run.pools;
  while (*slot) slot = &(*slot)->pi_next;
  *slot = pip;
  ++deal->run.n_pools;
}

// The first line of a phase loan: the line's record is the loan; its servicing record and ARM
// steps, which the line's head may have filled, go with a new record that becomes the phase.
pool *split_first_line(cmop deal, pool *pip) {
  append_to_list(deal, pip);
  pool *phase = cm_new_pip(deal);
  if (!phase) return nullptr;
  phase->pi_cmpiservp = pip->pi_cmpiservp;
  phase->pi_armp = pip->pi_armp;
  pip->pi_cmpiservp = nullptr;
  pip->pi_armp = nullptr;
  return phase;
}

// Each phase reads the loan's attributes, and must lie in the loan's group: the first phase's.
void check_phases(cmop deal, pool *loan, cm_phase_list &list) {
  for (cm_loan_phase &ph : list.phases) {
    if (!ph.pip->pi_loanattrp && loan->pi_loanattrp) {
      ph.pip->pi_loanattrp = loan->pi_loanattrp;
      ph.borrows_loan_attr = true;
    }
    if (&ph == &list.phases.front()) loan->pi_groupno = ph.pip->pi_groupno;
    cm_validate_phsp(deal, loan, ph.pip);
  }
}

// The loan's terms become its phases' balance-weighted average; its names, codes and own
// records stay.
void recombine(cmop deal, pool *loan, cm_phase_list &list) {
  pclp acc = cm_new_cluster(deal);
  pool *avg = cm_new_pip(deal);
  if (acc && avg) {
    acc->pcl_contrib_type = CMO_CONTRIB_OPEN;
    for (cm_loan_phase &ph : list.phases)
      if (!cm_phase_off_balance(deal, ph.phaseno) && ph.pip->pi_factor > 0)
        cm_cluster_accum(deal, ph.pip, acc);
    cm_cluster_waccum(deal, acc, avg);
    copy_loan_terms(*loan, *avg);
    loan->pi_pct = avg->pi_pct;
    loan->pi_int_pct = avg->pi_int_pct;
    loan->pi_init_percap = avg->pi_init_percap;
  }
  cm_free_pip(deal, avg);
  cm_free_cluster(deal, acc);
}

} // namespace

pool *cm_pars_loan_phase(cmop deal, pool *pip) {
  deal->coll.has_phase_loans = 1;
  // The name is read first, so that an unknown one leaves the line's record where it is.
  const int32_t phaseno = cm_pars_phase_name(deal, 0);
  if (phaseno < 0) return pip;
  pool *loan = cut_from_list(deal, pip);
  pool *phase = pip;
  if (!loan) {
    loan = pip;
    phase = split_first_line(deal, pip);
    if (!phase) return pip;
  }
  cmpiserv *own = loan->pi_cmpiservp ? loan->pi_cmpiservp : cm_malloc_piservp(deal, loan);
  copy_loan_names(*phase, *loan);
  copy_loan_terms(*phase, *loan);
  phase->pi_pct = phase->pi_int_pct = 100.0;
  phase->pi_init_percap = 1.0;
  cm_phase_list &list = cm_make_phase_list(*own);
  list.phases.push_back({phase, phaseno, {}});
  if (const cmo_phase_table *t = deal->define.phases.get())
    if (phaseno >= 0 && phaseno < static_cast<int32_t>(t->phases.size()))
      std::strncpy(phase->pi_pooltype, t->phases[static_cast<size_t>(phaseno)]->name.c_str(),
                   sizeof phase->pi_pooltype - 1);
  cmpiserv *s = phase->pi_cmpiservp ? phase->pi_cmpiservp : cm_malloc_piservp(deal, phase);
  // The loan runs through the per-period loan callback, which hands its periods to the phases.
  own->cmpiserv_flags |= CMO_SERV_INFO;
  if (s) {
    s->serv_phase_loan = loan;
    s->cmpiserv_flags |= CMO_SERV_INFO;
  }
  for (;;) {
    pars_skip_blanks(deal);
    char *at = deal->rec_cursor;
    if (!pars_maybe_len(deal, "PHASEVAL")) break;
    cm_pars_phaseval(deal, phase, at);
  }
  return phase;
}

void cm_pars_phaseval(cmop deal, pool *phase, char *keyword_at) {
  pars_exact_char(deal, '(');
  cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
  deal->rec_cursor = keyword_at;
  exprp e = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  cm_pars_end_expr(deal);
  cm_loan_phase *ph = cm_phase_entry(phase);
  if (!ph) {
    free_expr_slot(e);
    return;
  }
  ph->exprs.push_back(e);
  cm_eval_pool_expr_collatper(deal, phase, nullptr, e, -1);
}

void cm_validate_phsp(cmop deal, pool *loan, pool *phase) {
  if (phase->pi_groupno != loan->pi_groupno)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_GROUPS, loan->pi_pnum);
}

void cm_refresh_phase_loan_info(cmop deal) {
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (cm_phase_list *list = cm_pool_phase_list(p->pi_cmpiservp))
      if (!list->phases.empty()) {
        check_phases(deal, p, *list);
        recombine(deal, p, *list);
      }
}
