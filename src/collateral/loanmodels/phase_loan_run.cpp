// The run of a phase loan (see collateral/loanmodels/phase_loan_run.h).
#include "collateral/loanmodels/phase_loan_run.h"

#include <cmath>

#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/work_setup.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/run/pmt_to_pmt_work_handover.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/phases.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_eval.h"

const char CMO_MSG_NO_PHASE[] = "Loan (%.100s) has no phase (%.100s)";
const char CMO_MSG_PHASE_MISMATCH[] = "CFCORE BUG: %.100s mismatch (%.4f <> %.4f)";
const char CMO_MSG_PHASE_ENGINE[] =
    "CM_MB_USER_PHASE_LOAN_CF: mbs_calcflow_one_per returns (%d) for loan (%.100s - %.100s) at "
    "per (%d)";

namespace {

constexpr double kAlive = 1e-200;     // a loan below this (with its deferred amounts) has ended
constexpr double kEmptyPhase = 0.0005; // an empty phase is run on this balance, so it can refill
constexpr double kLive = 0.001;       // a phase above this balance is live
constexpr int32_t kLoanPaidDown = 3;  // the callback's result: the loan has nothing left
constexpr int32_t kPeriodDone = 1;    // the callback's result: the phases made the period

const char *phase_name(cmop deal, int32_t phaseno) {
  const cmo_phase_table *t = deal->define.phases.get();
  if (!t || phaseno < 0 || phaseno >= static_cast<int32_t>(t->phases.size())) return "";
  return t->phases[static_cast<size_t>(phaseno)]->name.c_str();
}

// A new scratch block shaped after the deal's pool block of this run, so that the phases run
// with the same vectors (the loss set among them) as the loan.
mb *fresh_block(cmop deal, cm_phase_list &list) {
  cmo_mb_free_record(deal, &list.block);
  mb *pool_block = cm_thread_get_pool_mbp(deal);
  list.block = cmomb_alloc_realloc(deal, pool_block, CMO_MB_POOL, pool_block ? 1 : 0);
  // The phases prepay at the run's speeds, as the pool block does: shared with it, or copied
  // into a block that keeps its own vectors.
  if (list.block && pool_block)
    cm_load_block_speeds(deal, *list.block, pool_block->hd.mb_prp_vlen, pool_block->hd.mb_vprprate);
  return list.block;
}

// The conversions a phase's block needs again before each of its periods.
void convert_terms(cmop deal, pool *pip, mb *b) {
  if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, b, 0, deal->curper);
  if (pip->pi_ymp) cm_pi_to_mbs_ym(deal, pip, b);
}

void init_phase(cmop deal, mb *b, cm_loan_phase &ph) {
  cm_malloc_pi_mb_workp(deal, ph.pip);
  cm_pool_work_handover on(b, ph.pip);
  cm_thread_apply_pool_scenario(deal, b, cm_active_cfassump(deal),
                                "Scenario information of a phase of a phase loan");
  cm_pi_to_mbs(deal, ph.pip, b);
  convert_terms(deal, ph.pip, b);
  b->mb_vbalance[0] = b->hd.mb_balance;
  cmbs_init_workp(b, on.w);
}

// One period of a phase loan: the loan, its block and work record, the scratch block, the
// period and the count of live phases so far.
struct phase_pass {
  cmop deal;
  pool *loan;
  mb *lb;
  mb_work *lw;
  mb *b;
  int32_t p;
  int32_t live = 0;
};

void add_at(double *to, const double *from, int32_t p, double amount) {
  if (to && from) to[p] += amount;
}

void add_same(double *to, const double *from, int32_t p) {
  if (to && from) to[p] += from[p];
}

// The phase's cash flows of the period go into the loan's: a balance phase's as they are, an
// off-balance phase's principal as interest.
void add_vectors(phase_pass &r, const mb &pb, bool outside) {
  mb &lb = *r.lb;
  const int32_t p = r.p;
  if (!outside) {
    add_same(lb.mb_vbalance, pb.mb_vbalance, p);
    add_same(lb.mb_vinterest, pb.mb_vinterest, p);
    add_same(lb.mb_vprincipal, pb.mb_vprincipal, p);
    add_same(lb.mb_vcashflow, pb.mb_vcashflow, p);
    add_same(lb.mb_vschedprincipal, pb.mb_vschedprincipal, p);
    add_same(lb.mb_vlossprincipal, pb.mb_vlossprincipal, p);
    add_same(lb.mb_vlossinterest, pb.mb_vlossinterest, p);
    add_same(lb.mb_vrecovprincipal, pb.mb_vrecovprincipal, p);
    add_same(lb.mb_vprepaypenalty, pb.mb_vprepaypenalty, p);
    add_same(lb.mb_vprepaypenalty_points, pb.mb_vprepaypenalty_points, p);
  } else {
    const double paid = pb.mb_vinterest[p] + pb.mb_vprincipal[p];
    add_at(lb.mb_vinterest, pb.mb_vinterest, p, paid);
    add_same(lb.mb_vcashflow, pb.mb_vcashflow, p);
    if (lb.mb_vdeferint) lb.mb_vdeferint[p] += paid;
  }
  add_same(lb.mb_vservfeeamt, pb.mb_vservfeeamt, p);
  add_same(lb.mb_vdefaultamt, pb.mb_vdefaultamt, p);
  add_same(lb.mb_voptimalinterest, pb.mb_voptimalinterest, p);
}

// The behavioural rates the phases share, with the names of their consistency reports.
struct shared_rate {
  const char *name;
  double mb_work_fixed::*field;
};
constexpr shared_rate kSharedRates[] = {
    {"PRP_RATE", &mb_work_fixed::w_smm},
    {"DEF_RATE", &mb_work_fixed::w_mdr},
    {"SEVERITY", &mb_work_fixed::w_severity},
    {"SURV_FAC", &mb_work_fixed::w_unit_factor},
};

// The first live phase sets the loan's rates; a later live phase must agree with them, and an
// empty one takes them.
void keep_rates_consistent(phase_pass &r, mb_work_fixed &f) {
  mb_work_fixed &l = r.lw->fx;
  for (const shared_rate &s : kSharedRates) {
    if (r.live < 2) {
      l.*s.field = f.*s.field;
    } else if (f.w_balance < kLive) {
      f.*s.field = l.*s.field;
    } else if (std::fabs(l.*s.field - f.*s.field) > kLive) {
      cm_graded_errdief(r.deal, 1, CMO_MSG_PHASE_MISMATCH, s.name, l.*s.field, f.*s.field);
    }
  }
}

// An off-balance phase with a balance keeps the loan alive.
void keep_alive(phase_pass &r, const mb_work_fixed &f) {
  double &l = r.lw->fx.w_balance;
  if (l < kLive && f.w_balance > kLive) l = kLive;
}

// Once a phase is live, the later phases run on the loan's prepayment and default rates.
void take_loan_rates(const mb_work_fixed &l, mb_work_fixed &f) {
  f.w_prp_type = l.w_prp_type;
  f.w_prp_rate = l.w_prp_rate;
  f.w_smm = l.w_smm;
  f.w_mdr = l.w_mdr;
  f.w_severity = l.w_severity;
}

void run_phase(phase_pass &r, cm_loan_phase &ph) {
  cm_pool_work_handover on(r.b, ph.pip);
  mb_work_fixed &f = on.w->fx;
  if (f.w_balance == 0.0) f.w_balance = kEmptyPhase;
  convert_terms(r.deal, ph.pip, r.b);
  cm_cleanup_mb_1per(r.deal, r.b, r.p);
  if (r.live > 0) take_loan_rates(r.lw->fx, f);
  const int32_t rc = cmbs_calcflow_one_per(r.b);
  if (f.w_balance <= kLive) f.w_balance = 0;
  const bool outside = cm_phase_off_balance(r.deal, ph.phaseno);
  if (rc == CMBS_PER_OK) {
    if (f.w_balance > kLive) ++r.live;
    add_vectors(r, *r.b, outside);
  }
  keep_rates_consistent(r, f);
  if (!outside) r.lw->fx.w_balance += f.w_balance;
  else keep_alive(r, f);
  if (r.lw->w_wadp && on.w->w_wadp) r.lw->w_wadp->wad_sched_princ += on.w->w_wadp->wad_sched_princ;
  if (rc != CMBS_PER_OK && rc != CMBS_PER_ENDED)
    cm_graded_errdief(r.deal, 1, CMO_MSG_PHASE_ENGINE, rc, r.loan->pi_pnum, ph.pip->pi_pnum, r.p);
}

// The phase's formula evaluated for the phase, its work record on the scratch block.
double eval_for_phase(phase_pass &r, cm_loan_phase &ph, exprp e) {
  cm_pool_work_handover on(r.b, ph.pip);
  return cm_eval_pool_expr_collatper(r.deal, ph.pip, on.w, e, -1, r.b);
}

// A transfer into an off-balance phase takes the amount out of the loan's balance as principal
// in place of interest; what the rule asks beyond the phase's balance is deferred interest.
void transfer(phase_pass &r, const cmo_phase_transfer &t) {
  cm_loan_phase *from = cm_phaseno_to_phsp(r.deal, r.loan, t.from, 0);
  if (!from) return;
  cm_loan_phase *to = cm_phaseno_to_phsp(r.deal, r.loan, t.to, 1);
  if (!to) return;
  double a = eval_for_phase(r, *from, t.cond);
  mb_work_fixed &fb = from->pip->run.pi_workp->fx;
  double excess = 0;
  if (a > fb.w_balance) {
    excess = a - fb.w_balance;
    a = fb.w_balance;
  }
  if (!(a > 0 || excess > 0)) return;
  fb.w_balance -= a;
  to->pip->run.pi_workp->fx.w_balance += a;
  if (!cm_phase_off_balance(r.deal, t.to) || cm_phase_off_balance(r.deal, t.from)) return;
  mb &lb = *r.lb;
  lb.mb_vinterest[r.p] -= a;
  lb.mb_vprincipal[r.p] += a;
  if (lb.mb_vschedprincipal) lb.mb_vschedprincipal[r.p] += a;
  lb.mb_vbalance[r.p] -= a;
  r.lw->fx.w_balance -= a;
  if (lb.mb_vdeferint) lb.mb_vdeferint[r.p] += excess;
}

} // namespace

cm_loan_phase *cm_phaseno_to_phsp(cmop deal, pool *loan, int32_t phaseno, int must) {
  if (cm_phase_list *list = cm_pool_phase_list(loan ? loan->pi_cmpiservp : nullptr))
    for (cm_loan_phase &ph : list->phases)
      if (ph.phaseno == phaseno) return &ph;
  if (must)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_PHASE, loan ? loan->pi_pnum : "",
               phase_name(deal, phaseno));
  return nullptr;
}

void cm_mb_user_phase_loan_init(cmop deal, pool *loan) {
  cm_phase_list *list = cm_pool_phase_list(loan->pi_cmpiservp);
  if (!list) return;
  mb *b = fresh_block(deal, *list);
  if (!b) return;
  for (cm_loan_phase &ph : list->phases) init_phase(deal, b, ph);
}

int32_t cm_mb_user_phase_loan_cf(cmop deal, pool *loan, mb *block) {
  cm_phase_list *list = cm_pool_phase_list(loan->pi_cmpiservp);
  mb_work *lw = block->mb_workp;
  if (!(lw->fx.w_balance >= kAlive)) return kLoanPaidDown;
  if (!list->block) cm_mb_user_phase_loan_init(deal, loan);
  phase_pass r{deal, loan, block, lw, list->block, lw->fx.w_per};
  r.b->hd.mb_ready = 0; // the phases' work records are set up; the engine keeps them
  cm_cleanup_mb_1per(deal, block, r.p);
  lw->fx.w_balance = 0;
  if (lw->w_wadp) lw->w_wadp->wad_sched_princ = 0;
  for (cm_loan_phase &ph : list->phases)
    for (exprp e : ph.exprs) eval_for_phase(r, ph, e);
  for (cm_loan_phase &ph : list->phases) run_phase(r, ph);
  if (const cmo_phase_table *t = deal->define.phases.get())
    for (const cmo_phase_transfer &tr : t->transfers) transfer(r, tr);
  // A transfer may have emptied the loan's balance phases into an off-balance one, which still
  // has to pay; the loan is kept alive for it as the phase runs did.
  for (cm_loan_phase &ph : list->phases)
    if (cm_phase_off_balance(deal, ph.phaseno)) keep_alive(r, ph.pip->run.pi_workp->fx);
  if (!deal->define.collatvar_over_phase) cmbs_raise_cb(block, lw, CMBS_CB_PER_END, nullptr);
  return kPeriodDone;
}

bool cm_phase_values_curper_end(cmop deal, pool *phase, mb *block) {
  if (const cm_loan_phase *ph = cm_phase_entry(phase))
    for (definevar *d = deal->definevars; d; d = d->next)
      if (d->kind == CMO_DEFVAR_PHASEVAL && d->dv_phaseno == ph->phaseno && d->symvar_slot > 0)
        cm_symvar_entry(deal, d->symvar_slot)->sv_value = cm_eval_pool_expr_collatper(
            deal, phase, block->mb_workp, d->formula, -1, block);
  return !deal->define.collatvar_over_phase;
}
