// The run of PAYRULE statements, and the hand-over of the debug mode between a script and the
// deal debugger around a script and around the sections a script runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/items/pay_whats.h"
#include "payment/actions/accrual_pay.h"
#include "payment/actions/pay_block.h"
#include "payment/classes/class_allocations.h"
#include "payment/classes/class_payments.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_interpreter.h"
#include "payment/support/class_tree_refresh.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/script_exec.h"

const char CMO_MSG_DISTRIB_NOT_PAYMONTH[] =
    "DISTRIB_FROM_COLLECTION_TO_CLASSES not allowed in non_paymonth_section";

namespace {

constexpr int32_t kRefreshByScript = 38; // class-tree refresh reason of REFRESH_CLASS_TREE
constexpr int32_t kTracedMode = 4;       // debug modes from here on write trace lines
constexpr int32_t kRequestedMode = 1;
constexpr int32_t kTraceMode = 7;

bool traced(const scrhdl *h) { return h->dbg_mode >= kTracedMode; }

// The deal debugger's switches as a script sees them: on ($_DBG_ON), suspended (only the clock
// shown: the trace settings' suppressed switch), muted (their silent switch) and trace, which
// runs on without stopping (NOSTOP) and is a script's trace mode.
bool debugger_suspended(cmop deal) { return deal->cmo_dbginfop && deal->cmo_dbginfop->dbg_suppressed; }
bool debugger_muted(cmop deal) { return deal->cmo_dbginfop && deal->cmo_dbginfop->dbg_silent; }

// The debugger is on, not suspended, and its period and date windows hold the current period.
bool debugger_window(cmop deal) {
  return deal->hdr.predefined.dbg_on && !debugger_suspended(deal) && cm_dbg_window_open(deal);
}

// A trace line of the script through the debugger's output, unless that is muted.
template <class... Args> void trace(cmop deal, const char *format, Args... args) {
  if (debugger_muted(deal)) return;
  char line[200];
  std::snprintf(line, sizeof line, format, args...);
  cmo_dbg_io(deal, 0, line);
}

// Keeps the deal debugger's on/off switch and puts it back on every way out of a section.
class debugger_switch_keeper {
public:
  explicit debugger_switch_keeper(cmop deal) : deal_(deal), on_(deal->hdr.predefined.dbg_on) {}
  ~debugger_switch_keeper() { deal_->hdr.predefined.dbg_on = on_; }
  debugger_switch_keeper(const debugger_switch_keeper &) = delete;
  debugger_switch_keeper &operator=(const debugger_switch_keeper &) = delete;

private:
  cmop deal_;
  uint8_t on_;
};

// The pay action's code of a script pay-what: the two tables order their kinds differently, so
// the kind goes over by its name.
int32_t pay_action_paywhat(int32_t script_paywhat) {
  const char *name = payrule_paywhat_list[script_paywhat];
  for (int32_t code = 0; paywhat_list[code]; ++code)
    if (std::strcmp(paywhat_list[code], name) == 0) return code;
  return -1;
}

// What ACCRETE may accrete. A block: the interest of the period it has not accreted yet (its
// blk_interest_due is the interest of the period credited to it, blk_int_paid). A
// class: its interest still to pay and of the period, less what it accreted (cls_accrual,
// cls_interest and cls_accreted are class_alloc_int, class_int_recv and class_accreted), at
// most its interest of the period and the cash it holds (cls_cash, class_account).
double block_accretable(const block *b) { return b->blk_int_paid - b->blk_accrual; }
double class_accretable(const cmo_class *c) {
  const cmo_class_pay &p = c->class_pay;
  return std::min(c->class_alloc_int + p.class_int_recv - p.class_accreted,
                  p.class_int_recv + c->class_account);
}

void distribute_collection(cmop deal) {
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_DISTRIB_NOT_PAYMONTH, nullptr, nullptr);
    return;
  }
  cm_tip_bucket(deal);
}

} // namespace

int cm_exec_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep node) {
  payrule_script_info *info = node->payload;
  switch (node->number) {
  case CM_PAYRULE_CLASSIC:
  case CM_PAYRULE_DISTRIB:
  case CM_PAYRULE_REFRESH: cm_exec_payrule_classic(deal, h, node, info); break;
  case CM_PAYRULE_PAY: cm_exec_payrule_pay(deal, h, node, info); break;
  case CM_PAYRULE_ACCRETE: cm_exec_payrule_accrete(deal, h, node, info); break;
  default: break;
  }
  return 0;
}

void cm_exec_payrule_classic(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info) {
  const char *keyword = script_PAYRULE_keyword_list[node->number];
  if (traced(h)) trace(deal, "---- Entering %s payrule section:\n\n", keyword);
  {
    // The section's rules are debugged only while the script itself is.
    const debugger_switch_keeper kept(deal);
    deal->hdr.predefined.dbg_on = 0;
    if (traced(h)) cm_payrule_dbg_scrhdlp_to_cmop(deal, h);
    switch (node->number) {
    case CM_PAYRULE_CLASSIC:
      if (paysect *section = info->classic_section)
        pay_block_princ(deal, 0, nullptr, section->ps_blocks);
      break;
    case CM_PAYRULE_DISTRIB: distribute_collection(deal); break;
    default: cm_refresh_class_trees(deal, nullptr, kRefreshByScript);
    }
    if (traced(h)) cm_payrule_dbg_cmop_to_scrhdlp(deal, h);
  }
  if (traced(h)) trace(deal, "---- Exit from %s payrule section\n", keyword);
}

// Each target is paid up to its current balance by the pay action of its record's kind: a block
// by the single-block action, a class by the class action (the block action would read the
// class record as a block's).
void cm_exec_payrule_pay(cmop deal, scrhdlp, scriptnodep, payrule_script_info *info) {
  const int32_t paywhat = pay_action_paywhat(info->paywhat);
  const bool classes = info->target_kind == CM_PAYRULE_TARGET_CLASS;
  for (payrule_target *group : info->target_groups)
    for (payrule_target *t = group; t; t = t->next) {
      if (classes) {
        auto *c = static_cast<classp>(t->entity);
        pay_one_class(deal, nullptr, c, c->class_balance, paywhat);
        continue;
      }
      auto *block = static_cast<blkp>(t->entity);
      pay_one_block_prap(deal, nullptr, nullptr, block, block->blk_curbal, paywhat);
    }
}

void cm_exec_payrule_accrete(cmop deal, scrhdlp h, scriptnodep, payrule_script_info *info) {
  payrule_target *t = info->target_groups.empty() ? nullptr : info->target_groups.front();
  if (!t) return;
  const classp source = info->source_kind == CM_PAYRULE_SOURCE_CLASS ? info->source_class : nullptr;
  const bool of_class = info->target_kind == CM_PAYRULE_TARGET_CLASS;
  double amount = of_class ? class_accretable(static_cast<classp>(t->entity))
                           : block_accretable(static_cast<blkp>(t->entity));
  if (traced(h)) trace(deal, "---- Available interest to be accreted = %.2f\n", amount);
  if (info->amount) {
    const double asked = cm_eval_script_expr(deal, h, info->amount);
    if (traced(h)) trace(deal, "---- Explicit amount expr = %.2f\n", asked);
    amount = std::min(amount, asked);
  }
  amount = std::max(amount, 0.0);
  if (traced(h)) trace(deal, "---- Amount accreted = %.2f\n", amount);
  if (of_class) {
    cm_accrete_class(deal, static_cast<classp>(t->entity), amount, source);
    return;
  }
  // A block that accrues (its blk_accrual_flag is blk_rule_accrual, the mark an accruing block
  // carries) credits the cash of its accretion; any other block credits none.
  const auto b = static_cast<blkp>(t->entity);
  cm_accrete_block(deal, b, amount, source, b->blk_rule_accrual ? 0 : 1);
}

void cm_payrule_dbg_cmop_to_scrhdlp(cmop deal, scrhdlp h) {
  if (!debugger_window(deal)) {
    h->dbg_mode = 0;
    return;
  }
  if (h->dbg_mode == 0) h->dbg_mode = kRequestedMode;
  if (deal->hdr.predefined.dbg_nostop) h->dbg_mode = kTraceMode;
}

void cm_payrule_dbg_scrhdlp_to_cmop(cmop deal, scrhdlp h) {
  cmo_predefined_vars &dbg = deal->hdr.predefined;
  dbg.dbg_on = h->dbg_mode == 0 ? 0 : 1;
  dbg.dbg_nostop = h->dbg_mode == kTraceMode ? 1 : 0;
}
