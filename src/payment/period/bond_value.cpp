// The period's bond value and PDA, the crossover signal and the whole-loan check (see
// bond_value.h).
#include "payment/period/bond_value.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/tolerances.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "util/error_record.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_CROSSOVER_NO_LOSSES[] =
    "Crossover Date occurs with no losses. Check original deal/collat sizes.";

namespace {

constexpr double kCrossoverBalance = 1.0;
constexpr const char kCrossoverContext[] = "IAC";
constexpr double kGroupWritedown = 0.01;

// The bond value of group 0 at a collateral period (0 without the vector or outside it).
double bond_value_at(cmop deal, const group *g0, int32_t per) {
  const double *v = g0->run.GP_vbondvals;
  if (!v || per < 0 || per >= deal->vect_len) return 0.0;
  return v[per];
}

// The number of directly preceding periods that are not payment-rule periods, plus 1.
int32_t periods_back(cmop deal) {
  const int32_t freq = std::max(deal->clock.dci.dci_freq, 1);
  int32_t m = 1;
  while (m < freq && !cm_is_payrule_per(deal, deal->curper - m, nullptr)) ++m;
  return m;
}

// The groups' writedown diagnostics of mode 1: the last group whose balance fell by more than
// its principal.
std::string writedown_text(cmop deal) {
  std::string text;
  const int32_t p = deal->clock.collatper;
  for (int32_t n = 1; n <= deal->top_groupno; ++n) {
    const group *g = cm_group_at(deal, n);
    if (!g || p < 1 || p >= deal->vect_len) continue;
    const mb &m = g->run.gp_mb;
    if (!m.mb_vbalance || !m.mb_vprincipal) continue;
    const double wd = m.mb_vbalance[p - 1] - m.mb_vbalance[p] - m.mb_vprincipal[p];
    if (wd <= kGroupWritedown) continue;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Group %d collat writedown this per = $ %.2f, check CURPMT?",
                  static_cast<int>(n), wd);
    text = buf;
  }
  return text;
}

double writedown_0loss_tolerance(cmop deal) {
  const cmo_tolerance *t = deal->tol.cmo_tolerances[CMO_TOL_WRITEDOWN_0LOSS];
  return t ? cm_tolerance_val(deal, t) : deal->tol.cmo_tolerance_defaults[CMO_TOL_WRITEDOWN_0LOSS];
}

// The pricing mode that counts as a plain run.
constexpr uint8_t kPricingModePlain = 5;

// Whether the run explains the situation (flag 2). Of the facts that explain it, the engine
// keeps only the accepted extended index list and the run's present values of classes so far;
// the others (history flags, rate modifications, assumption counts, child-deal dating, loss
// vectors, DEFAULTED groups) count as not set.
bool explained(cmop deal) { return !deal->cmo_accept_extended_index_list || deal->run.class_pv_mode != 0; }

// Whether the run is a plain whole-loan run (flag 1): not pricing (or pricing mode 5), not
// payment by payment, not computing present values of classes.
bool plain_run(cmop deal) {
  const uint8_t pricing = deal->blocks.cmo_pricing_mode;
  return (pricing == 0 || pricing == kPricingModePlain) && !deal->pmt2pmt_mode &&
         deal->run.class_pv_mode == 0;
}

} // namespace

void cmo_get_pda(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  cmo_pay_state &pay = run.pay;
  const group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return;
  const double pocket = deal->blocks.cmo_pricing_mode ? deal->bv.cmo_bv_pocket : 0.0;
  const int32_t per = deal->clock.collatper;
  pay.cmo_bondval = bond_value_at(deal, g0, per) - pocket;
  if (deal->bv.cmo_bv_pay_to) {
    pay.cmo_prev_bondval = pay.cmo_deal_bal;
  } else {
    const int32_t k = per - periods_back(deal);
    pay.cmo_prev_bondval =
        k < 0 ? pay.cmo_last_bondval : bond_value_at(deal, g0, k) - pocket - pay.cmo_bv_advance;
  }
  run.cmo_bv = pay.cmo_prev_bondval - pay.cmo_bondval;
  const double advance = pay.cmo_bv_advance;
  run.cmo_deal_cash -= advance;
  pay.cmo_bv_advance = 0.0;
  if (run.cmo_bv < 0.0) {
    pay.cmo_bv_advance = std::min(-run.cmo_bv, advance);
    run.cmo_deal_cash += pay.cmo_bv_advance;
    run.cmo_bv = 0.0;
  }
  pay.cmo_last_bondval = pay.cmo_bondval;
  // The period display belongs to the debugger's window; asking for it raises the debugger's
  // own "not supported yet" while the debugger is not built.
  cm_dbg_window_open(deal);
}

void cm_check_bond_value_cover(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  const double cash = run.cmo_deal_cash;
  if (cash + CMO_BV_CASH_TOLERANCE >= run.cmo_bv) return;
  const double shortfall = run.cmo_bv - cash;
  const bool limited = deal->bv.bv_limit_mode != 0;
  if (limited) run.cmo_bv = cash;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal,
                  "\n      The $ %.2f of available Cash can't cover the collateral BV!\n      "
                  "There is a $ %.2f Cash shortfall!\n      Collateral BV %s",
                  cash, shortfall,
                  limited ? "distributions will be limited to the available cash."
                          : "may cause negative residual!!");
}

void cm_check_crossover(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  exprp when = deal->hdr.crossover_when.get();
  if (!when || run.crossover_date || run.pay.cmo_deal_bal <= kCrossoverBalance) return;
  // The formula is read under the IAC sub-name; the sub-name in force is put back on every way
  // out, an error of the formula included.
  const cm_restore_on_exit<const char *> scope(run.eval_context, kCrossoverContext);
  if (cm_eval_expr(deal, when) != 0.0) cm_signal_crossover(deal);
}

void cm_signal_crossover(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  if (run.crossover_date || run.pay.cmo_deal_bal < kCrossoverBalance) return;
  run.crossover_date = deal->curdate;
  if (deal->hdr.cmo_crossover_nocheck) return;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "\nwlwl  CROSSOVER Date = %ld", static_cast<long>(run.crossover_date));
  if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    test_whole_loan_if_xxxx(deal, CMO_MSG_CROSSOVER_NO_LOSSES, CMO_WLCHK_PLAIN_RUN | CMO_WLCHK_UNEXPLAINED, 1);
}

void test_whole_loan_if_xxxx(cmop deal, const char *message, int32_t flags, int32_t mode) {
  if ((flags & CMO_WLCHK_UNEXPLAINED) && explained(deal)) return;
  if ((flags & CMO_WLCHK_PLAIN_RUN) && !plain_run(deal)) return;
  std::string text = message;
  if (mode == 1) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "\n  Currently, ! TOLERANCE WRITEDOWN_0LOSS $ %.2f",
                  writedown_0loss_tolerance(deal));
    text += ' ';
    text += writedown_text(deal);
    text += buf;
  }
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", text.c_str());
}
