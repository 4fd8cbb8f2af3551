/*
 * Raises balances again against the writedowns that blocks still carry. cm_writeup_class walks a
 * class tree to its leaves, where writeup_leaf spreads the amount over the eligible blocks; the
 * pro-rata and by-group paths set the subclasses' shares and call back into it. Without an amount
 * the same walk only measures capacity, which the pro-rata path needs before it writes. A leaf in
 * a non-MACR combine class takes no more than that class can follow. cm_payback_classes stands
 * apart: it credits principal to blocks and leaves their balances alone.
 */
#include "payment/writedowns/class_writeup.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/class_writedown.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Amounts below kFlow count as nothing and keep near-zero totals out of the divisions; kBalance is
// the coarser limit for balances and paybacks.
constexpr double kFlow = 5e-05;
constexpr double kBalance = 0.0005;

double block_factor(const cmo_class *c, int32_t i) {
  return c->class_vmember_pct ? c->class_vmember_pct[i] : 1.0;
}

// A subclass count without an array also makes a leaf, so the walks may index class_vsub once this
// is false.
bool is_leaf(const cmo_class *c) { return c->class_nsub <= 0 || !c->class_vsub; }

bool flag(const cm_writeup_options *o, int32_t bit) { return o && (o->flags & bit); }

bool eligible(cmop deal, const block *b, const cm_writeup_options *o) {
  // State 2 shuts a block out while it stands. write_up_block moves a block from state 1 to 2, so
  // such a block takes one writeup and then no second.
  return cm_block_takes_writedowns(b) && cm_block_wd(deal, b).wd_pass_state != 2 &&
         (!b->blk_paid_down || flag(o, CMO_WU_PAID_DOWN_TOO));
}

// The writedown a block still carries: its running total of writedowns, which every writedown
// of a period adds to and every writeup takes from.
double unreversed(const block *b) { return std::max(0.0, b->blk_writedown); }
double room(const block *b) { return std::max(0.0, b->blk_origbal - b->blk_curbal); }

// Moves the balance and the writedown figures together by s, so that unreversed() and room() stay
// in step. Writedowns are held as positive amounts, hence the subtractions.
void write_up_block(cmop deal, blkp b, double s) {
  b->blk_curbal += s;
  b->blk_wd_period -= s;
  b->blk_writedown -= s;
  cm_block_writedown &w = cm_block_wd(deal, b);
  w.wd_accum2 -= s;
  if (b->blk_curbal >= kBalance) b->blk_paid_down = 0;
  if (w.wd_pass_state == 1) w.wd_pass_state = 2;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "w-w-  %s writeup $ %.2f,  Bal now %11.2f\n",
                  dbgname_from_blockno(deal, b->blk_no).c_str(), s, b->blk_curbal);
}

// The first loop totals the carried writedowns (c1) and the room (c2) of the eligible blocks, the
// last one spreads r over the same blocks. Blocks carrying 60 and 40 at factor 1, with *amount 50,
// get 30 and 20.
double writeup_leaf(cmop deal, cmo_class *c, double *amount, const cm_writeup_options *o) {
  double c1 = 0.0, c2 = 0.0;
  int32_t n = 0;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    const block *b = c->class_vblocks ? c->class_vblocks[i] : nullptr;
    if (!b || !eligible(deal, b, o)) continue;
    c1 += unreversed(b) * block_factor(c, i);
    c2 += room(b) * block_factor(c, i);
    ++n;
  }
  const bool member = cm_has_non_macr_combclass(deal, c) != 0;
  bool by_room = false;
  // On the room basis the carried writedowns no longer set the limit: it becomes the amount asked
  // for or, when measuring, the total room.
  if (member && (flag(o, CMO_WU_ROOM_BASIS) || (c1 < kFlow && deal->closing_sched_flag))) {
    c1 = amount ? *amount : c2;
    by_room = true;
  }
  double r = c1 < kFlow ? 0.0 : c1;
  if (amount) r = std::min(r, *amount);
  // The combine class goes first because the member keeps only what it followed: r = 10 with 3
  // left in x gives r = 7.
  if (member) {
    double x = r;
    cm_writeup_combclass(deal, c, &x, o, amount == nullptr);
    r -= x;
  }
  if (!amount) return r;
  for (int32_t i = 0; i < c->class_nblocks && r > 0.0; ++i) {
    blkp b = c->class_vblocks ? c->class_vblocks[i] : nullptr;
    if (!b || !eligible(deal, b, o)) continue;
    double s = 0.0;
    // No divisor can be 0: r > 0 off the room basis means c1 reached kFlow, and an eligible block
    // here means n is at least 1.
    if (!by_room) s = unreversed(b) * block_factor(c, i) * r / c1;
    else if (c2 >= kFlow) s = room(b) * block_factor(c, i) * r / c2;
    else s = r / n;
    write_up_block(deal, b, s);
  }
  *amount -= r;
  return r;
}

} // namespace

double cm_writeup_class(cmop deal, classp c, double group_total, double *amount,
                        const cm_writeup_options *opts) {
  if (!c || (amount && *amount < kFlow)) return 0.0;
  // Applies to measuring too, so a class without a balance shows no capacity and draws no pro-rata
  // share.
  if (c->class_curbal < kFlow && !flag(opts, CMO_WU_PAID_DOWN_TOO)) return 0.0;
  if (is_leaf(c)) return writeup_leaf(deal, c, amount, opts);
  // Measuring skips the switch: capacity is the plain sum over the subclasses, whatever the
  // class's method.
  if (amount) {
    switch (c->class_writedown_bal) {
    case CMO_WDBAL_PRORATA:
    case CMO_WDBAL_PRORATA_BY_RULES:
      cm_writeup_subclass_prorata(deal, c, group_total, amount, opts);
      return 0.0;
    case CMO_WDBAL_PRORATA_BY_GROUP:
      cm_writeup_subclass_prorata_by_group(deal, c, group_total, amount, opts);
      return 0.0;
    default: break;
    }
  }
  double sum = 0.0;
  for (int32_t j = 0; j < c->class_nsub; ++j) {
    sum += cm_writeup_class(deal, c->class_vsub[j], group_total, amount, opts);
    if (amount && *amount < kFlow) break;
  }
  return sum;
}

void cm_writeup_subclass_prorata(cmop deal, classp c, double group_total, double *amount,
                                 const cm_writeup_options *opts) {
  // All capacities are measured before the first writeup, since writing changes what a class can
  // still take. Capacities 30 and 10 with 20 to write give q = 0.5 and shares 15 and 5.
  std::vector<double> capacity(static_cast<size_t>(std::max(c->class_nsub, 0)));
  double total = 0.0;
  for (int32_t j = 0; j < c->class_nsub; ++j) {
    capacity[static_cast<size_t>(j)] = cm_writeup_class(deal, c->class_vsub[j], group_total, nullptr, opts);
    total += capacity[static_cast<size_t>(j)];
  }
  if (total < kFlow) return;
  const double q = std::min(*amount / total, 1.0);
  for (int32_t j = 0; j < c->class_nsub; ++j) {
    double x = q * capacity[static_cast<size_t>(j)];
    *amount -= x;
    cm_writeup_class(deal, c->class_vsub[j], group_total, &x, opts);
  }
}

void cm_writeup_subclass_prorata_by_group(cmop deal, classp c, double group_total, double *amount,
                                          const cm_writeup_options *opts) {
  if (*amount < kFlow) return;
  if (opts && !opts->group_amounts.empty() && group_total >= kFlow) {
    const double q = *amount / group_total;
    const std::vector<double> &v = opts->group_amounts;
    const auto at = [&](int32_t k) { return k >= 0 && static_cast<size_t>(k) < v.size() ? v[static_cast<size_t>(k)] : 0.0; };
    for (int32_t j = 0; j < c->class_nsub; ++j) {
      cmo_class *s = c->class_vsub[j];
      if (!s) continue;
      const int32_t g = s->class_groupno;
      const group *gp = cm_group_at(deal, g);
      if (!gp) {
        // Returns without the pro-rata step for the rest; subclasses already written up stay so.
        cm_group_errdieno(deal, g);
        return;
      }
      double y = 0.0, x = 0.0;
      // An XRS group takes its assigned amount unscaled. Another group gathers the pool-holding
      // and ground groups within it and scales them: *amount 50 over group_total 100 gives q =
      // 0.5, so 20 and 10 inside give y = 30 and x = 15.
      if (gp->gp_kind == CMO_GROUP_XRS) {
        x = y = at(g);
      } else {
        for (int32_t k = 0; k <= deal->max_groupno; ++k) {
          const group *kp = cm_group_at(deal, k);
          if (kp && ((kp->gp_flags & CMO_GP_HOLDS_POOLS) || cm_group_is_ground(kp)) &&
              cm_group_is_in_groupX(deal, k, g, 0))
            y += at(k);
        }
        x = y * q;
      }
      if (x > 0.0) {
        *amount -= x;
        // y becomes the subclass's own group total, so a by-group split below again finds 15 / 30
        // = 0.5. What the subclass leaves in x goes back to *amount.
        cm_writeup_class(deal, s, y, &x, opts);
        *amount += x;
      }
    }
  }
  if (*amount >= kFlow) cm_writeup_subclass_prorata(deal, c, group_total, amount, opts);
}

void cm_writeup_combclass(cmop deal, const cmo_class *member, double *x,
                          const cm_writeup_options *opts, int32_t capacity_only) {
  if (*x < kFlow) return;
  cmo_class *into = nullptr;
  const cmo_items &it = deal->items;
  for (int32_t i = 1; i < it.cmo_ntop_classes && !into; ++i) {
    cmo_class *k = it.cmo_vtop_classes[i];
    if (!k || k->class_is_macr) continue;
    for (int32_t m = 0; m < k->class_ncombine; ++m)
      if (k->class_vcombine && k->class_vcombine[m] == member) into = k;
  }
  // No class to follow means nothing is left unfollowed.
  if (!into) {
    *x = 0.0;
    return;
  }
  // The ratio turns member amounts into combine-class amounts and back; 0 or less counts as 1.
  // With ratio 2, x = 10 asks for 20; if 14 is taken, y = 6 returns as x = 3. The group total of 0
  // sends a by-group class to its pro-rata step.
  const double mult = into->class_balance_ratio;
  double y = mult > 0.0 ? *x * mult : *x;
  if (capacity_only)
    y = std::max(0.0, y - cm_writeup_class(deal, into, 0.0, nullptr, opts));
  else
    cm_writeup_class(deal, into, 0.0, &y, opts);
  *x = mult > 0.0 ? y / mult : y;
}

void cm_payback_classes(cmop deal, classp c, double *amount) {
  if (!c || *amount < kBalance) return;
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (c == deal->items.cmo_root_classp && traced)
    cm_rule_trace(deal, "w-w-  Adjusting for negative curtailments of $ %9.2f ...\n", *amount);
  // Runs from the last subclass to the first, the reverse of the writeup's order, each taking from
  // the same remainder.
  for (int32_t j = c->class_nsub - 1; j >= 0 && c->class_vsub; --j)
    cm_payback_classes(deal, c->class_vsub[j], amount);
  if (!is_leaf(c)) return;
  const double bal = c->class_curbal;
  if (bal < kBalance || *amount < kBalance) return;
  const double x = std::min(*amount, bal);
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks ? c->class_vblocks[i] : nullptr;
    if (!b || !cm_block_takes_writedowns(b)) continue;
    // Shares follow block balances: 25 paid to a class of 100 with blocks of 60 and 40 credits 15
    // and 10.
    const double paid = b->blk_curbal * x / bal;
    cm_block_wd(deal, b).credit_prin += paid;
    if (traced)
      cm_rule_trace(deal, "w-w-  Paying back $ %.2f to %s as addl principal\n", paid,
                    dbgname_from_blockno(deal, b->blk_no).c_str());
  }
  *amount -= x;
}
