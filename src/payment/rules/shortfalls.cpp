// Shortfalls of blocks and classes in a period (see payment/rules/shortfalls.h).
#include "payment/rules/shortfalls.h"

#include <algorithm>

#include "clock/deal_clock.h"
#include "deal/items/shortfall_ignore.h"
#include "parser/front/expr_eval.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_interest.h"
#include "payment/rules/compound_rate.h"
#include "payment/rules/credit_payout_seam.h"
#include "payment/rules/expectations.h"
#include "payment/rules/nsint_totals.h"

namespace {

constexpr double kNothing = 5e-5;
// The INTSHORT_CAP a deal file gives as 0 (a cap of nothing).
constexpr double kIntshortCapZero = 1.234567e-14;
// What the shortfall step asks of the credit enhancements: purpose and mode.
constexpr int32_t kCreditPurposeShortfall = 2;
constexpr int32_t kCreditModeAccumulated = 1;

bool dropped_by_settings(cmop deal, int32_t kind) { return cm_ignore_accum_shortfall(deal, kind, 1); }

bool pays_back_loss_interest(const block *b) {
  return b->blk_classp &&
         b->blk_classp->class_shortfalls_payback[CMO_SHORTFALL_INTEREST_LOSS] != CMO_PAYBACK_FALSE;
}

// The interest due that the period leaves unpaid, less the part of the period's interest that
// lies above the INTSHORT_CAP amount; a zero cap leaves nothing unpaid.
double unpaid_interest(const block *b) {
  const bool zero_cap = b->b_intshort_capamt == kIntshortCapZero ||
                        (!b->blk_intshort_cap_expr && b->blk_intshort_cap == kIntshortCapZero);
  if (zero_cap) return 0.0;
  double s = b->blk_int_due;
  const double cap = b->b_intshort_capamt;
  if (cap > 0.0 && cap < b->blk_period_int) s -= b->blk_period_int - cap;
  return s;
}

// The shortfall of the kind the period adds, before the factor and the tolerance.
double new_shortfall(cmop deal, const cmo_class *c, blkp b, int32_t kind, double old) {
  double *acc = b->blk_accum_shortfall;
  switch (kind) {
  case CMO_SHORTFALL_INTEREST_LOSS: {
    if (!pays_back_loss_interest(b) || !(b->blk_princ_loss > 0.0)) return 0.0;
    const double s = b->blk_int_due;
    if (acc[CMO_SHORTFALL_INTEREST] > 0.0) {
      if (!dropped_by_settings(deal, CMO_SHORTFALL_INTEREST_LOSS))
        acc[CMO_SHORTFALL_INTEREST_LOSS] += acc[CMO_SHORTFALL_INTEREST];
      acc[CMO_SHORTFALL_INTEREST] = 0.0;
    }
    b->blk_int_due = 0.0;
    return std::max(s, 0.0);
  }
  case CMO_SHORTFALL_INTEREST: {
    if (pays_back_loss_interest(b) && b->blk_princ_loss > 0.0) return 0.0;
    const double s = unpaid_interest(b);
    b->blk_int_due = 0.0;
    return std::max(s, 0.0);
  }
  case CMO_SHORTFALL_PRINCIPAL_LOSS: {
    const double s = b->blk_princshort_new;
    b->blk_princshort_new = 0.0;
    b->blk_cur_shortfall[kind] = old; // the current part is kept
    return s;
  }
  case CMO_SHORTFALL_COUPONCAP:
  case CMO_SHORTFALL_WDBALINT: return std::max(old, 0.0);
  case CMO_SHORTFALL_NSINT_FULLPREPAY:
  case CMO_SHORTFALL_NSINT_PARTPREPAY:
  case CMO_SHORTFALL_NSINT_LOSS:
  case CMO_SHORTFALL_NSINT_SSRA: {
    const bool kept = !c || c->class_shortfalls_payback[kind] != CMO_PAYBACK_FALSE ||
                      b->blk_nsint_keep;
    return b->blk_has_cur_nsints && kept ? b->blk_cur_nsints[kind - 5] : 0.0;
  }
  default: return 0.0;
  }
}

// Credit enhancements that cover shortfalls pay towards the accumulated amount; what they pay
// comes off the period's amount, and what exceeds it counts as repaid.
void credit_cover(cmop deal, blkp b, int32_t kind, double &s) {
  const double paid = cmo_credit_payout(deal, kCreditPurposeShortfall, b->blk_no,
                                        kCreditModeAccumulated, kind, &b->blk_accum_shortfall[kind]);
  if (!(paid > 0.0)) return;
  s -= paid;
  const double excess = s >= 0.0 ? 0.0 : -s;
  s = std::max(s, 0.0);
  b->blk_cur_shortfall[kind] = s;
  if (kind == CMO_SHORTFALL_INTEREST_LOSS || kind == CMO_SHORTFALL_INTEREST) {
    b->blk_int_paid += paid;
    b->blk_shortfall_repaid += excess;
  } else if (kind >= CMO_SHORTFALL_NSINT_FULLPREPAY && kind <= CMO_SHORTFALL_NSINT_SSRA) {
    cm_set_pb_has_cur_nsints(b);
    b->blk_int_paid += paid;
    b->blk_nsis_open -= paid;
    b->blk_cur_nsints[kind - 5] -= paid;
  }
}

// The kinds a class computes for its blocks: those the interest step and the non-supported
// shortfall allocation leave alone.
bool class_computes(int32_t kind) {
  return kind < CMO_SHORTFALL_COUPONCAP || kind > CMO_SHORTFALL_NSINT_SSRA;
}

void earn_interest(cmop deal, blkp b, int32_t kind) {
  double &acc = b->blk_accum_shortfall[kind];
  switch (b->blk_classp->class_shortfalls_earn_int[kind]) {
  case CMO_EARNINT_TRUE: {
    if (b->blk_paid_down) return;
    const double base = acc - b->blk_cur_shortfall[kind];
    if (!(base > 0.0) && b->blk_sfc_mode[kind] == CMO_SFC_RATE) return;
    const double i = cm_calc_int_on_shortfall(deal, b, kind, base, 0, nullptr);
    if (kind == CMO_SHORTFALL_INTEREST) b->blk_shortfall_int = i;
    acc += i;
    return;
  }
  case CMO_EARNINT_NO_ACCUM: acc = b->blk_cur_shortfall[kind]; return;
  case CMO_EARNINT_AS_BALANCE: acc = std::min(acc, b->blk_curbal); return;
  default: return;
  }
}

} // namespace

void cm_calc_shortfalls_block(cmop deal, classp c, blkp b, int32_t kind, double factor) {
  double &cur = b->blk_cur_shortfall[kind];
  const double old = cur;
  cur = 0.0;
  double s = new_shortfall(deal, c, b, kind, old);
  if (factor != 1.0) s *= factor;
  if ((s > -CMO_SHORTFALL_TOLERANCE && s < CMO_SHORTFALL_TOLERANCE) ||
      dropped_by_settings(deal, kind))
    s = 0.0;
  cur += s;
  b->blk_accum_shortfall[kind] += s;
  if (b->blk_accum_shortfall[kind] >= kNothing) credit_cover(deal, b, kind, s);
  if (s > 0.0 && c && c->class_shortfalls_earn_int[kind] == CMO_EARNINT_AS_BALANCE)
    b->blk_curbal += s;
}

void calc_shortfalls_class(cmop deal, classp c, int32_t driver) {
  const bool payrule_per = cm_is_payrule_per(deal, deal->curper, nullptr) != 0;
  if (payrule_per) {
    const bool dummy = (c->class_role_bits & CMO_CLASS_DUMMY) != 0;
    c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] =
        dummy ? 0.0 : std::max(c->class_alloc_princ, 0.0);
    c->class_alloc_princ = 0.0;
    c->class_wdbalint_due = 0.0;
    c->class_alloc_int = 0.0;
  }
  if (c->class_nsub > 0) return;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    if (!class_computes(k)) continue;
    if (k == CMO_SHORTFALL_INTEREST && driver && deal->items.rules.run.nsint_skip_mode) continue;
    const double f = cm_shortfall_portion_factor(deal, c, k);
    for (int32_t i = 0; i < c->class_nblocks; ++i) {
      const blkp b = c->class_vblocks[i];
      if (b->blk_classp != c) continue;
      if (b->blk_paid_down && k != CMO_SHORTFALL_WDBALINT) continue;
      if (payrule_per || k == CMO_SHORTFALL_PRINCIPAL_LOSS || cm_block_is_due(deal, b))
        cm_calc_shortfalls_block(deal, c, b, k, f);
    }
  }
}

void calc_shortfalls_tree(cmop deal, classp c) {
  if (c->class_nsub == 0 || (c->class_vsub[0]->class_role_bits & CMO_CLASS_DUMMY))
    calc_shortfalls_class(deal, c, 0);
  for (int32_t i = 0; i < c->class_nsub; ++i) calc_shortfalls_tree(deal, c->class_vsub[i]);
}

double cm_calc_int_on_shortfall(cmop deal, blkp b, int32_t kind, double base, int32_t keep_coupon,
                                double *rate_out) {
  exprp f = b->blk_sfc_expr[kind];
  if (!f && kind > CMO_SHORTFALL_COUPONCAP) f = b->blk_sfc_expr[CMO_SHORTFALL_NSINT];
  switch (b->blk_sfc_mode[kind]) {
  case CMO_SFC_AMT: return f ? cm_eval_expr(deal, f) : 0.0;
  case CMO_SFC_RESULT: return (f ? cm_eval_expr(deal, f) : 0.0) - b->blk_accum_shortfall[kind];
  default: break;
  }
  // At the formula's rate, else the block's coupon, for the period's accrual days. The block's
  // coupon becomes the one the call computes unless the caller keeps its own; a formula's rate
  // never becomes the block's coupon.
  const double saved = b->blk_curcpn;
  const double rate =
      f ? cm_shortfall_compound_rate(deal, b, f) : std::max(cmo_get_block_coupon(deal, b, 0), 0.0);
  b->blk_curcpn = rate;
  const double interest = cmo_calc_block_interest(deal, b, nullptr, 0.0, nullptr, base,
                                                  b->b_ndays_accrue, deal->curdate, deal->curper);
  if (rate_out) *rate_out = rate;
  if (keep_coupon || f) b->blk_curcpn = saved;
  return interest;
}

void cm_shortfalls_earnint(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!b->blk_classp || !cm_block_is_due(deal, b)) continue;
    for (int32_t k = 0; k <= CMO_SHORTFALL_ALLOCATION; ++k) earn_interest(deal, b, k);
    b->blk_princshort_accum = b->blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS];
  }
}

double cm_shortfall_portion_factor(cmop deal, const cmo_class *c, int32_t kind) {
  if (c->class_shortfalls_payback[kind] != CMO_PAYBACK_PORTION) return 1.0;
  const int32_t pos = c->class_shortfalls_portion_expr[kind];
  const cmo_items &it = deal->items;
  if (pos <= 0 || pos > it.arg_expr_n || !it.arg_expr_tab[pos]) return 1.0;
  return cm_eval_expr(deal, it.arg_expr_tab[pos]);
}
