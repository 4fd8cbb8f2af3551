// The SAMEAS pay action (see sameas_pay.h).
#include "payment/actions/sameas_pay.h"

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/validation/sameas_checks.h"

const char CMO_MSG_SAMEAS_NOT_PARSED[] =
    "For deal %.200s asset %s is not parsed and override asset cashfows is not allowed. Should "
    "not be skipped by altu_override_asset_parse_fcn() ";
const char CMO_MSG_SAMEAS_INTERNAL[] = "For deal %.200s INTERNAL ERROR with \"pay: SAMEAS (%s)\" ";
const char CMO_MSG_SAMEAS_CDU_NOT_FOUND[] = "%ld CDU for Deal %.200s not found";

namespace {

// The paid tranche's one block (validation made sure it has exactly one): its link's block, or
// the block of the link's number. NULL when the block error came back.
blkp own_block(cmop deal, const tranche *t) {
  const trblk *link = t ? t->t_blocks : nullptr;
  if (link && link->blk) return link->blk;
  return pra_block(deal, link ? link->blk_no : 0);
}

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

} // namespace

void sameas_pay(cmop deal, const prp *clause, int32_t from_thread) {
  const cmo_sameas_args args = cm_sameas_args(clause);
  const tranche *t = args.own ? static_cast<const tranche *>(args.own->pra_objp) : nullptr;
  if (!own_block(deal, t) || !args.child_ref) return;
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
  // The child deal has not been run for its period cp: child runs are not built, and with them
  // the take-over of the child tranche's record for that period.
  cm_not_supported(deal, "SAMEAS run of the child deal", "cm_run_timeseries_child_cf");
}
