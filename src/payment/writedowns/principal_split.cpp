/*
 * Splits the principal a block was paid into a scheduled and an unscheduled part. The ratio comes
 * from the class that pays the block, from the collateral when there is no class, or for a combine
 * class from its members' blocks. The last case is mutually recursive: cm_calc_blk_sched_unsched
 * asks for the combine numerator, which splits each member block through cm_calc_blk_sched_unsched
 * again.
 */
#include "payment/writedowns/principal_split.h"

#include "collateral/groups/coll_queries.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/writedowns/writedown_state.h"

const char CMO_MSG_PSHORT_ALLOC_UNKNOWN[] = "PAY_TRANCHES: class_princ_short_alloc unknown!";

namespace {

constexpr double kFlow = 5e-05;
constexpr double kPaid = 0.0005;
constexpr int32_t kSummed = 1; // collateral items summed over the distribution period
constexpr uint8_t kAllocProrata = 2;

// With a plain class: its scheduled principal, and by its allocation method its entitlement or
// its principal paid.
void class_totals(cmop deal, const cmo_class *c, double *n, double *t) {
  *n = c->class_period.class_coll_p_alloc_item[CMO_COLL_P_SCHEDULED];
  // Method 0 is reported and, if the call returns, handled like pro rata: the total is the
  // allocated principal. Other methods use the principal paid.
  const uint8_t m = c->class_princ_short_alloc;
  if (m == 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_PSHORT_ALLOC_UNKNOWN);
  *t = m == 0 || m == kAllocProrata ? c->class_pay.class_alloc_princ_sum
                                    : cm_class_prin_paid(deal, c);
}

} // namespace

// Climbs past dummy classes to the first real one; a dummy without a parent is returned itself,
// and null stays null.
const cmo_class *cm_paying_class(const cmo_class *c) {
  while (c && (c->class_role_bits & CMO_CLASS_DUMMY) && c->class_parent) c = c->class_parent;
  return c;
}

double cm_block_coll_p_misc(cmop deal, const block *b, int32_t code, int32_t lag) {
  const group *g = cm_period_run(deal).posting.collatg_independent
                       ? cm_group_at(deal, b->blk_groupno)
                       : nullptr;
  // Without independent collateral groups, or for a group with no associated groups, group 0
  // supplies the figure.
  if (!g || g->gp_nassoc < 1) return cm_coll_p_misc(deal, code, 0, lag);
  double sum = 0.0;
  for (int32_t i = 0; i < g->gp_nassoc; ++i) sum += cm_coll_p_misc(deal, code, g->gp_vassoc[i], lag);
  return sum;
}

void cm_calc_blk_sched_unsched(cmop deal, trp tr, blkp b, double *sched, double *unsched) {
  *sched = *unsched = 0.0;
  const cmo_class *c = cm_paying_class(b->blk_classp);
  double n = 0.0, t = 0.0;
  if (c && c->class_ncombine > 0) {
    n = cm_calc_combine_class_sched_numerator(deal, const_cast<classp>(c));
    t = cm_class_prin_paid(deal, c);
  } else if (!c) {
    n = cm_block_coll_p_misc(deal, b, CMO_COLL_P_SCHEDULED, kSummed);
    t = cm_block_coll_p_misc(deal, b, CMO_COLL_P_PRINC_TOT, kSummed);
  } else {
    class_totals(deal, c, &n, &t);
  }
  // The block was paid although its source shows no principal, so the whole payment becomes
  // unscheduled.
  if (t < kPaid && b->blk_prin_paid >= kPaid) {
    t = b->blk_prin_paid;
    n = 0.0;
  }
  if (t < kPaid) return;
  const bool less_accrual = tr && !cm_period_run(deal).posting.no_collat_paydown &&
                            tr->t_kind != CMO_TK_CLASS;
  const double paid = b->blk_prin_paid - (less_accrual ? b->blk_accrual : 0.0);
  // Scheduled principal is capped at the total, so the two parts add up to paid. With paid 50, n =
  // 60 and t = 100 the split is 30 and 20; with n = 120 it is 50 and 0.
  double v = t - n;
  if (v < 0.0) {
    n += v;
    v = 0.0;
  }
  *sched = paid * n / t;
  *unsched = paid * v / t;
}

double cm_calc_combine_class_sched_numerator(cmop deal, classp c) {
  const double paid = cm_class_prin_paid(deal, c);
  if (paid < kFlow) return 0.0;
  double ss = 0.0, uu = 0.0;
  for (int32_t i = 0; i < c->class_ncombine; ++i) {
    const cmo_class *m = c->class_vcombine[i];
    // A class listing itself is skipped, since splitting its own blocks could lead straight back
    // here.
    if (!m || m == c) continue;
    double s = 0.0, u = 0.0;
    for (int32_t k = 0; k < m->class_nblocks; ++k) {
      double bs = 0.0, bu = 0.0;
      cm_calc_blk_sched_unsched(deal, nullptr, m->class_vblocks[k], &bs, &bu);
      s += bs;
      u += bu;
    }
    const double w = c->class_vcombine_pct ? c->class_vcombine_pct[i] : 1.0;
    ss += s * w;
    uu += u * w;
  }
  // Scales the members' scheduled share to the class's own payment: weighted sums of 40 scheduled
  // and 30 unscheduled with 35 paid give 20. Members without principal give 0, which leaves the
  // payment unscheduled.
  return ss + uu >= kFlow ? ss / (ss + uu) * paid : 0.0;
}
