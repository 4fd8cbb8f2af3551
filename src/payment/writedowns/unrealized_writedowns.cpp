#include "payment/writedowns/unrealized_writedowns.h"

#include <cmath>
#include <optional>

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr uint16_t kNoSupport = 2; // t_cs_flags: excluded from writedowns and support
constexpr double kBalance = 0.0005;
constexpr double kStartBalTolerance = 1e-12;
constexpr uint8_t kEarnsAsBalance = 4; // SHORTFALL_EARN_INT AS_BALANCE

double unrealized_of(const cm_block_writedown &w, int32_t reason, int32_t alt) {
  if (reason == CMO_UWD_REASON_4) return alt ? w.unreal_wd4_alt : w.unreal_wd4;
  return alt ? w.unreal_wd_alt : w.unreal_wd;
}

// The tranche's own or referenced unrealized (or implied) writedown.
double writedown_of(cmop deal, trp t, int32_t reason, int32_t alt, int32_t force, bool unrealized) {
  return unrealized ? cm_get_unrealized_writedownaccum(deal, t, reason, alt, force)
                    : cmo_get_implied_writedown(deal, t, reason, alt);
}

// A referenced tranche's writedown shown on a tranche whose first block stands alone in its
// class: by the share of the block's balance in its class's one member.
double by_class_member(cmop deal, const tranche *t, double w) {
  const block *first = t->t_blocks ? cm_link_block(deal, t->t_blocks) : nullptr;
  const cmo_class *c = first ? first->blk_classp : nullptr;
  if (!c || (c->class_nsub > 0 ? c->class_nsub : c->class_nblocks) != 1) return w;
  const block *member = c->class_nsub > 0 ? (c->class_vsub[0]->class_nblocks > 0
                                                 ? c->class_vsub[0]->class_vblocks[0]
                                                 : nullptr)
                                          : c->class_vblocks[0];
  if (!member || member->blk_curbal < kBalance) return w;
  return w * first->blk_curbal / member->blk_curbal;
}

// With the scaling switch, a referenced writedown by the two tranches' start balances.
double by_start_balances(cmop deal, const tranche *t, cmop ref_deal, const tranche *r, double w) {
  if (!t->t_ref_scale) return w;
  const double own = cm_tranche_start_bal(deal, t), theirs = cm_tranche_start_bal(ref_deal, r);
  if (std::fabs(own - theirs) < kStartBalTolerance * std::fabs(own) || theirs < kBalance) return w;
  return w * own / theirs;
}

// The depth of the references being followed on this thread. A chain of references longer than
// the tranches of the deals it passes comes back to a tranche it has passed and would be
// followed for ever.
thread_local int32_t reference_depth = 0;

struct reference_step {
  reference_step() { ++reference_depth; }
  ~reference_step() { --reference_depth; }
  reference_step(const reference_step &) = delete;
  reference_step &operator=(const reference_step &) = delete;
};

} // namespace

const char CMO_MSG_WRITEDOWN_REFERENCE_CYCLE[] =
    "Writedown reference of tranche %.200s comes back to a tranche it passed";

int cm_class_is_pik(const cmo_class *c) {
  return c && c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnsAsBalance ? 1 : 0;
}

int cm_tranche_no_support(const tranche *t) { return (t->t_cs_flags & kNoSupport) ? 1 : 0; }

double cm_get_unrealized_writedownaccum(cmop deal, trp t, int32_t reason, int32_t alt,
                                        int32_t force) {
  if (reason == CMO_UWD_REASON_NONE || cm_tranche_no_support(t)) return 0.0;
  // The tranche's credit-support records keep no item word: none tells it to keep its own
  // writedowns, so a reference is always followed.
  if (t->t_ref_trno)
    return cm_get_writedown_from_referenced_tranche(deal, t, reason, alt, force, 1);
  double sum = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    const block *b = cm_link_block(deal, n);
    if (!b) continue;
    const cm_block_writedown &w = cm_block_wd(deal, b);
    if (reason == CMO_UWD_REASON_4 && w.b_no_uwd4 && !force) continue;
    sum += n->prin_share * unrealized_of(w, reason, alt);
  }
  return sum;
}

double cmo_get_implied_writedown(cmop deal, trp t, int32_t reason, int32_t alt) {
  if (cm_tranche_no_support(t)) return 0.0;
  if (t->t_ref_trno)
    return cm_get_writedown_from_referenced_tranche(deal, t, reason, alt, 0, 0);
  // Only an executed optional redemption would show one outside payment-rule periods; the
  // period loop runs none yet.
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return 0.0;
  double sum = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n)) sum += n->prin_share * cm_block_wd(deal, b).implied_wd;
  return sum;
}

double cm_get_writedown_from_referenced_tranche(cmop deal, trp t, int32_t reason, int32_t alt,
                                                int32_t force, int32_t unrealized) {
  cmop child = t->t_ref_child;
  cmop ref_deal = child ? child : deal;
  trp r = cmo_trancheno_p(ref_deal, t->t_ref_trno);
  if (!r) return 0.0;
  const reference_step step;
  if (reference_depth > deal->items.cmo_ntranches + (child ? child->items.cmo_ntranches : 0)) {
    cm_errdief(deal, 0, CMO_MSG_WRITEDOWN_REFERENCE_CYCLE, cm_longname(&t->t_name));
    return 0.0;
  }
  double w = 0.0;
  if (!child) {
    w = writedown_of(deal, r, reason, alt, force, unrealized != 0);
    if (w > 0.0) w = by_class_member(deal, t, w);
  } else if (deal->clock.collatper == 0) {
    w = writedown_of(child, r, reason, alt, force, unrealized != 0);
  } else {
    const int32_t offset = child == deal ? 0 : cmo_diff_curper_to_child(deal, child);
    w = cm_get_child_dskiofld_amt(child, r->t_trno, deal->curper + offset,
                                  unrealized ? DSKIOFLD_UNREALIZED_WRITEDOWNACCUM
                                             : DSKIOFLD_IMPLIED_WRITEDOWN,
                                  0);
  }
  return w > 0.0 ? by_start_balances(deal, t, ref_deal, r, w) : w;
}

double cm_get_child_dskiofld_amt(cmop child, int32_t trno, int32_t period, int32_t field,
                                 int32_t locked) {
  if (!locked && cm_thread_threads_active(child))
    return cm_thread_get_child_dskiofld_amt(child, trno, period, field);
  cm_read_tranche_extended(child, trno, period, 1.0, 0);
  return child->store.dskio_rec[field];
}

double cm_thread_get_child_dskiofld_amt(cmop child, int32_t trno, int32_t period, int32_t field) {
  std::optional<cmoth_global_lock_hold> hold(std::in_place, child);
  double amount = 0.0;
  cm_with_error_frame(
      child, [&] { amount = cm_get_child_dskiofld_amt(child, trno, period, field, 1); },
      [&] { hold.reset(); });
  return amount;
}
