#include "payment/posting/tranche_mapping.h"

#include <cmath>
#include <cstdio>

#include "clock/tranche_balances.h"
#include "collateral/conversion/deal_balance_blocks.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/writedowns/writedown_state.h"
#include "symbols/collateral/class_block_sums.h"

const char CMO_MSG_PAYING_AFTER_PAIDDOWN[] =
    " For deal %.200s tranche %.200s is paying after balance paid down (bal %f, int %f) at %ld.";
const char CMO_MSG_NEED_PAID_DOWN_WHEN[] = "  Need explicit PAID_DOWN_WHEN keyword.";
const char CMO_MSG_HAS_PAID_DOWN_WHEN[] =
    "  Bond has explicit PAID_DOWN_WHEN keyword so check pay rules to see if it's getting paid "
    "when it should not be.";

namespace {

constexpr double kFlow = 5e-05;
constexpr double kPaidDown = 0.0005;
constexpr int8_t kPartNotional = 1;  // t_notional_type: some blocks notional
constexpr int8_t kWholeNotional = 2; // every block notional

// A block counts toward the deal balance through a tranche of kind 0 or 9 when the deal's class
// tree counts it and it is not a notional block.
bool counts_in_deal_balance(cmop deal, const tranche *t, const block *b) {
  if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) return false;
  return b->blk_notional == 0 && cm_blk_contribute_to_dealbal(deal, b, 0);
}

// A tranche that held nothing at the start of the run, is paid down by its balance, and shows a
// balance or a large interest after the first collateral period is being paid by mistake. No
// optional redemption runs yet, so none can explain it.
void check_paying_after_paiddown(cmop deal, const tranche *t) {
  if (t->t_pd_mode != 2 || deal->clock.collatper <= 1 || t->t_kind != CMO_TK_ORDINARY) return;
  if (!(t->t_bal > 0.5 || (t->t_int > 100.0 && t->t_coupon < 50.0))) return;
  double start = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n)) start += b->blk_latest_bal;
  if (start >= kPaidDown) return;
  char text[400];
  std::snprintf(text, sizeof text, "%s%s", CMO_MSG_PAYING_AFTER_PAIDDOWN,
                t->t_paid_down_when ? CMO_MSG_HAS_PAID_DOWN_WHEN : CMO_MSG_NEED_PAID_DOWN_WHEN);
  cm_graded_errdief(deal, cm_posting_check_grade(deal), text, deal->deal_name.c_str(),
                    cm_longname(&t->t_name), t->t_bal, t->t_int, static_cast<long>(deal->curdate));
}

} // namespace

blkp cm_link_block(cmop deal, const trblk *link) {
  return link->blk ? link->blk : cmo_blockno_p(deal, link->blk_no);
}

int32_t cm_open_until(cmop deal, int32_t collat_paiddown) {
  return deal->curper < deal->clock.endper && !collat_paiddown ? deal->curper + 1 : deal->curper;
}

void cm_mark_principal_per(cmop deal, trp t) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_prin_per = deal->curper;
  if (m.first_prin_per == 0) m.first_prin_per = deal->curper;
}

double cm_tranche_start_bal(cmop deal, const tranche *t) {
  double bal = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n)) bal += b->blk_latest_bal * n->prin_share;
  return bal;
}

int32_t cm_posting_check_grade(cmop deal) {
  return cm_period_run(deal).posting.err_level_shift ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
}

void cm_map_block_to_tranche(cmop deal, trp t, double *dealbal, double *dealbal2) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  double bal = 0.0, d1 = 0.0, d2 = 0.0;
  bool first = true;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    const block *b = cm_link_block(deal, n);
    if (!b) continue;
    // A block a rule wrote down this period keeps the tranche's principal period open.
    if (b->blk_wd_flags & 1) m.last_prin_per = deal->curper;
    double interest = b->blk_int_paid * n->int_share;
    double principal = b->blk_prin_paid * n->prin_share;
    const double part = b->blk_curbal * n->prin_share;
    if (n->negated) {
      interest = -interest;
      principal = -principal;
    }
    t->t_int = first ? interest : t->t_int + interest;
    t->t_prin = first ? principal : t->t_prin + principal;
    first = false;
    if (!(b->blk_notional && t->t_notional_type == kPartNotional)) bal += part;
    if (counts_in_deal_balance(deal, t, b)) {
      d1 += part;
      if (b->blk_no_support_bal) d2 += part;
    }
  }
  if (std::fabs(t->t_prin) >= kFlow || (t->t_notional_type == kWholeNotional && bal >= kPaidDown))
    cm_mark_principal_per(deal, t);
  if (std::fabs(t->t_int) >= kFlow || (deal->run.cmo_credit_deal && bal >= kPaidDown))
    m.last_int_per = deal->curper;
  t->t_bal = bal;
  if (dealbal) *dealbal += d1;
  if (dealbal2) *dealbal2 += d2;
}

void cm_map_blocks_to_tranches(cmop deal, int32_t) {
  double d1 = 0.0, d2 = 0.0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    if (m.last_prin_per > deal->curper) m.last_prin_per = deal->curper;
    if (m.last_int_per > deal->curper) m.last_int_per = deal->curper;
    const bool hedge = t->t_kind == CMO_TK_HEDGE || t->t_hedgep;
    if (t->t_blocks && !cm_is_collat_tranche(t) && !hedge) {
      cm_map_block_to_tranche(deal, t, &d1, &d2);
      check_paying_after_paiddown(deal, t);
    }
  }
  cmo_posting_fields &p = cm_period_run(deal).posting;
  p.deal_blk_bal = d1;
  p.deal_blk_bal2 = d2;
  for (const cmo_class *c = deal->items.cmo_classp_list; c; c = c->class_next)
    cm_class_prin_paid(deal, c) = cm_class_sum_blks2(deal, c, &block::blk_prin_paid, 0);
}

void cm_update_notional_blkbals(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->b_assoc_state == CMO_ASSOC_PAID_DOWN) continue;
    b->blk_accr_bal = b->blk_cpnbal_notional == 0 ? b->blk_curbal
                                                  : cm_notional_blkbal2(deal, b, 0, 1, 0, -1);
    // A block whose interest step has not taken a balance yet starts from this one.
    if (b->b_beg_accr_bal < 0.0) b->b_beg_accr_bal = b->blk_accr_bal;
  }
}
