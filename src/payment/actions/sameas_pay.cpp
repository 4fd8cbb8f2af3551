// The SAMEAS pay action (see sameas_pay.h).
#include "payment/actions/sameas_pay.h"

#include <cmath>
#include <vector>

#include "clock/child_clock.h"
#include "collateral/run/child_runs.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/validation/sameas_checks.h"
#include "payment/interest/interest_paid.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_SAMEAS_NOT_PARSED[] =
    "For deal %.200s asset %s is not parsed and override asset cashfows is not allowed. Should "
    "not be skipped by altu_override_asset_parse_fcn() ";
const char CMO_MSG_SAMEAS_INTERNAL[] = "For deal %.200s INTERNAL ERROR with \"pay: SAMEAS (%s)\" ";
const char CMO_MSG_SAMEAS_CDU_NOT_FOUND[] = "%ld CDU for Deal %.200s not found";
const char CMO_MSG_SAMEAS_FIRST_INTEREST[] =
    "For deal %.200s first period interest calculation (%.2f) for PAY SAMEAS %s is not the same "
    "as for \"%s\" OF \"%s\" (%.2f) - check subnames, idx ref, AT rates and business day "
    "conventions";

namespace {

// The fields of the tranche period record that carry the unrealized writedown and its reported
// change.
constexpr int32_t kAuwCur = 87;
constexpr int32_t kAuwChangeRep = 88;
constexpr int32_t kNoPrincipalYet = 99999999;
constexpr double kPrincipalPaid = 0.05;

bool paid_down(cmop deal, const tranche *t) {
  const int32_t per = cm_tranche_marks(deal, t).paiddown_per;
  return per >= 1 && deal->curper >= per;
}

// A deal parsed with an override-asset callback on its top deal leaves assets unparsed on
// purpose; the callback should have kept SAMEAS children.
bool top_overrides_asset_parse(const cmo *deal) {
  const cmo *top = deal->matriarch ? deal->matriarch : deal;
  return top->altu && top->altu->altu_override_asset_parse_fcn;
}

// The worker threads of a threaded cash-flow run share the child deal: the action must then
// run under the child's owner lock.
bool on_cashflow_worker(cmop deal) {
  return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(deal);
}

// A closing-case run (after the parse-time first-period run, which is not built, so every run
// is after it) needs the child's update file of the child period cp; false when it is missing.
bool child_update_there(cmop deal, cmop child, int32_t cp) {
  const int32_t cdu = cm_deal_paydate_to_cdu_date(child, cm_curper_to_deal_paydate(child, cp));
  if (cdu <= child->clock.latest_cdu_date) return true;
  cm_errdief(deal, 0, CMO_MSG_SAMEAS_CDU_NOT_FOUND, static_cast<long>(cdu),
             child->deal_name.c_str());
  return false;
}

// The child tranche of that number; NULL when the child has none.
const tranche *child_tranche(const cmo *child, int32_t trno) {
  for (const tranche *t = child->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  return nullptr;
}

// The child has its cash flows through child period cp: run payment by payment as far as cp,
// or as a whole time series once. False when the child's run failed (its error came back): its
// tranche records are not those of period cp, and nothing may be taken from them.
bool child_run_through(cmop deal, cmop child, int32_t child_trno, int32_t cp) {
  if (cm_runs_children_pmt_to_pmt(deal)) return cm_run_pmt_to_pmt_child_cf(child, cp);
  const cmo_collat_run &run = cm_collat_run(child);
  const int32_t end = child->clock.endper;
  if (run.cmo_cf_run_per >= cp || (run.cmo_cf_run_per >= end && end > 0)) return true;
  const tranche *ct = child_tranche(child, child_trno);
  return cm_run_timeseries_child_cf(deal, child, ct ? cm_longname(&ct->t_name) : "*");
}

// In the run's first collateral period the block's own interest, worked out from the same
// update, should be the child's; the graded check reports a difference above a dollar.
void check_first_interest(cmop deal, cmop child, const block *b, const tranche *ct,
                          const double *r) {
  if (deal->clock.collatper != 1 || std::fabs(b->blk_period_int - r[DSKIOFLD_OPTIMALINTEREST]) <= 1.0 ||
      deal->clock.latest_cdu_date != child->clock.latest_cdu_date || deal->clamp_floaters ||
      !deal->cmo_accept_extended_index_list)
    return;
  cm_graded_errdief(deal, 12, CMO_MSG_SAMEAS_FIRST_INTEREST, deal->deal_name.c_str(),
                    b->blk_period_int, dbgname_from_blockno(deal, b->blk_no).c_str(),
                    ct ? cm_longname(&ct->t_name) : "", child->deal_name.c_str(),
                    r[DSKIOFLD_OPTIMALINTEREST]);
}

// The block takes over the child tranche's period record r.
void take_over(cmop deal, blkp b, const double *r) {
  b->blk_int_paid = r[DSKIOFLD_INTEREST];
  b->blk_prin_paid = r[DSKIOFLD_PRINCIPAL];
  b->blk_curbal = r[DSKIOFLD_BALANCE];
  b->blk_int_due = r[DSKIOFLD_OPTIMALINTEREST] - r[DSKIOFLD_INTEREST];
  b->blk_shortfall_repaid = r[DSKIOFLD_INTSHORTPAIDBACK];
  if (!b->blk_has_cur_nsints) cm_set_pb_has_cur_nsints(deal, b);
  b->blk_cur_nsints[0] = r[DSKIOFLD_INTSHORTLOST];
  b->blk_princ_loss = r[DSKIOFLD_WRITEDOWN];
  b->blk_wd_period = r[DSKIOFLD_WRITEDOWN];
  b->blk_wdbal = r[DSKIOFLD_WRITEDOWNACCUM];
  b->blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = r[DSKIOFLD_WRITEDOWNACCUM];
  b->blk_ppen_paid = r[DSKIOFLD_PREPAYPENALTY];
  b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = r[DSKIOFLD_INTSHORTACCUM];
  b->blk_auw_cur = r[kAuwCur];
  b->blk_auw_change_rep = r[kAuwChangeRep];
  b->blk_princshort_paidback = r[DSKIOFLD_PRINCSHORTPAIDBACK];
  b->blk_paid_by_rule = 1;
  if (b->blk_princ_start_date == kNoPrincipalYet && b->blk_prin_paid > kPrincipalPaid)
    b->blk_princ_start_date = deal->curdate;
}

} // namespace

void sameas_pay(cmop deal, const prp *clause, int32_t from_thread) {
  const cmo_sameas_args args = cm_sameas_args(clause);
  const tranche *t = args.own ? static_cast<const tranche *>(args.own->pra_objp) : nullptr;
  blkp blk = cm_sameas_paid_block(deal, args);
  if (!blk || !args.child_ref) return;
  cmop child = args.child_ref->dr_child;
  if (!child) {
    const char *name = args.child_ref->dr_name.c_str();
    if (top_overrides_asset_parse(deal))
      cm_errdief(deal, 0, CMO_MSG_SAMEAS_NOT_PARSED, deal->deal_name.c_str(), name);
    else
      cm_errdief(deal, 0, CMO_MSG_SAMEAS_INTERNAL, deal->deal_name.c_str(), name);
    return;
  }
  if (paid_down(deal, t)) return;
  if (!from_thread && on_cashflow_worker(deal)) {
    cm_not_supported(deal, "SAMEAS under the child deal's owner lock", "cm_thread_sameas_pay");
    return;
  }
  const int32_t cp = deal->curper + cmo_diff_curper_to_child(deal, child);
  if (deal->closing_sched_flag && !child_update_there(deal, child, cp)) return;
  if (!child_run_through(deal, child, args.child_tranche->pra_code, cp)) return;
  cm_read_tranche_extended(child, args.child_tranche->pra_code, cp, 1.0, 0);
  const double *r = child->store.dskio_rec;
  check_first_interest(deal, child, blk, child_tranche(child, args.child_tranche->pra_code), r);
  take_over(deal, blk, r);
  std::vector<double> &copy = const_cast<tranche *>(t)->t_sameas_rec;
  copy.assign(r, r + CMO_DSKIO_NFLDS);
  const double paid = deal->intstep.cmo_rules_pay_interest ? r[DSKIOFLD_CASHFLOW] : r[DSKIOFLD_PRINCIPAL];
  deal->items.rules.run.cmo_deal_cash -= paid;
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, "PAY SAMEAS: paid $%.2f to block %d\n", paid, blk->blk_no);
}
