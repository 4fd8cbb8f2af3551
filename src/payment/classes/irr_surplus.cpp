// The period's surplus and IRR pseudo-tranches (see irr_surplus.h).
#include "payment/classes/irr_surplus.h"

#include <algorithm>
#include <cmath>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "parser/front/tolerance_values.h"
#include "parser/lexer/deal_age.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_NEGATIVE_RESIDUAL[] = "Deal has NEGATIVE residual of $%.2f";

namespace {

constexpr double kNothing = 0.00005;
constexpr double kPaidDown = 0.0005;
constexpr int32_t kControlRecordsAfter = 19990630; // the date rule of deals with control records

// 1 and 2 are the update-file runs, which never pay the surplus of their last period.
bool update_file_run(const cmo_class_run &k) { return k.run_mode == 1 || k.run_mode == 2; }

bool surplus_is_paid(cmop deal) {
  const cmo_class_run &k = deal->items.rules.classes;
  if (deal->curper >= deal->clock.endper && !update_file_run(k)) return true;
  if (k.surplus_hold) return false;
  if (cm_coll_bal_lagmon(deal, 0, 0) < kPaidDown) return true;
  return !deal->blocks.cmo_surplus_at_deal_paydown;
}

// The block whose interest receives the surplus: the SURPLUS block, else the first block of the
// deal's first tranche; NULL when there is none (an invalid SURPLUS number is reported).
blkp surplus_block(cmop deal) {
  const int32_t no = deal->blocks.cmo_surplus_blkno;
  if (no > 0) {
    if (no > deal->items.cmo_nblocks) {
      cm_block_errdieno(deal, no);
      return nullptr;
    }
    return cmo_blockno_p(deal, no);
  }
  const trp first = deal->items.cmo_trp_list;
  return first && first->t_blocks ? first->t_blocks->blk : nullptr;
}

// A negative residual of a recent agency deal that declares its residual "R", beyond its
// threshold.
void check_negative_residual(cmop deal, double s) {
  const cmo_class_run &k = deal->items.rules.classes;
  double threshold = cm_recent_deal(deal, kControlRecordsAfter) ? 0.01 : 100.0;
  threshold = std::max(threshold, k.residual_tol);
  if (!deal->parent && s < -threshold && deal->run.deal_category == 0 &&
      deal->blocks.cmo_residual_declared)
    cm_graded_errdief(deal, 20, CMO_MSG_NEGATIVE_RESIDUAL, s);
}

void pay_surplus(cmop deal, double s) {
  cmo_rule_run &run = deal->items.rules.run;
  cmo_class_run &k = deal->items.rules.classes;
  const double tol = cm_deal_tolerance(deal, CMO_TOL_WATERFALL_CASH_ROUNDING);
  if (std::fabs(s) < tol) {
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal,
                    "iiii  Surplus to be paid ($%.2f) less than       WATERFALL_CASH_ROUNDING "
                    "tolerance ($%.2f), ignored\n",
                    s, tol);
    run.cmo_deal_cash = 0.0;
    return;
  }
  if (s >= 0.0 || !deal->items.cmo_root_classp) {
    const int32_t per = deal->curper;
    if (per >= 0 && static_cast<size_t>(per) < k.residual_cf.size()) k.residual_cf[per] += s;
    const blkp b = surplus_block(deal);
    if (b) b->blk_int_paid += s;
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal, "iiii  Surplus paid as residual interest = $%.2f\n", s);
  }
  run.cmo_deal_cash -= s;
  check_negative_residual(deal, s);
}

} // namespace

void cm_pay_1per_surplus(cmop deal) {
  double &cash = deal->items.rules.run.cmo_deal_cash;
  if (std::fabs(cash) < kNothing) cash = 0.0;
  const double s = cash;
  if (surplus_is_paid(deal)) {
    pay_surplus(deal, s);
    return;
  }
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "iiii  Surplus NOT paid, but hold in account = $%.2f\n", s);
}

void cm_pay_1per_irr(cmop deal, cmo_irr *irr, int32_t final) {
  block &ib = irr->irr_blk;
  if (ib.blk_curbal < kPaidDown) {
    if (final) ib.blk_int_paid = ib.blk_prin_paid = ib.blk_curbal = 0.0;
    return;
  }
  if (deal->hdr.predefined.rolling_irrbal_for_makecdu) return;
  double p = 0.0, q = 0.0;
  for (int32_t i = 0; i < irr->irr_nblocks; ++i) {
    p += irr->irr_blocks[i]->blk_int_paid + irr->irr_blocks[i]->blk_prin_paid;
    q += irr->irr_blocks[i]->blk_prin_paid;
  }
  if (!cm_block_is_due(deal, &ib)) return;
  // An optional redemption books the IRR after the period's final booking: only what the
  // components paid beyond it is new, in the payments and in the principal.
  if (!final) {
    p -= ib.blk_prin_paid + ib.blk_int_paid;
    q -= irr->irr_prin_carry;
  }
  p = std::min(p, ib.blk_curbal);
  ib.blk_curbal -= p;
  if (final) {
    ib.blk_prin_paid = p - ib.blk_int_paid;
    irr->irr_prin_carry = q;
  } else {
    ib.blk_prin_paid += p;
    irr->irr_prin_carry += q;
  }
  // A simple (COMPOUND FALSE) IRR accrues on the component principal still outstanding, which
  // the principal the components repaid brings down.
  if (irr->irr_compound == 0)
    irr->irr_accrual_basis = std::clamp(irr->irr_accrual_basis - q, 0.0, ib.blk_curbal);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "!!!! IRR \"%s\" paid %.2f => balance %.2f\n",
                  cm_longname(&irr->irr_name), p, ib.blk_curbal);
}
