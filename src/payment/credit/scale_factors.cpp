// Support scale factors (see payment/credit/scale_factors.h).
#include "payment/credit/scale_factors.h"

#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/pro_rata_by_group.h"

// Computes the multipliers that carry a support amount from a class up through its ancestors, and
// the group-level ratios and amounts that go with them. The main walk starts at a class, goes from
// parent to parent and gathers a product until it meets an ancestor that does not scale. It takes
// the related-PO factor from here and the loss fraction of by-group parents from the
// pro_rata_by_group code. For a MACR parent it hands over to a helper, which runs the same walk
// for the combined classes. The mode argument picks original, latest or current figures, and no
// state is kept between calls.
const char CMO_MSG_CROSSED_BASIS_ORDER[] =
    "In crossed credit support calculation, basis %f of more senior class %s is larger than basis "
    "%f of junior class";

namespace {

constexpr double kMinAmount = 0.0005;
constexpr double kMinJuniorBasis = 5e-05;
constexpr double kSameRelative = 1e-12;
constexpr int8_t kOcY = -3;
constexpr int8_t kGroupLoss = -4;

double slot(const cm_group_oc &g, int32_t mode, double cm_group_oc::*orig,
            double cm_group_oc::*latest, double cm_group_oc::*cur) {
  if (cm_cs_orig_mode(mode)) return g.*orig;
  if (cm_cs_latest_mode(mode)) return g.*latest;
  // A mode that is neither original nor latest reads the current slot.
  return g.*cur;
}

// The support balance of a class for the scale factors: original, or current less its PIK.
double support_bal(cmop deal, const cmo_class *c, int32_t mode) {
  if (cm_cs_orig_mode(mode)) return c->class_support_origbal;
  return c->class_support_curbal - cm_class_pikbal(deal, c);
}

double promoted_bal(cmop deal, const cmo_class *c, int32_t mode) {
  // PIK is taken off the current balance only, as in support_bal, so that the two can be
  // subtracted from each other in the related-PO factor.
  if (cm_cs_orig_mode(mode)) return c->class_promoted_support_origbal;
  return c->class_promoted_support_curbal - cm_class_pikbal(deal, c);
}

// Only the low bit is tested, so different writedown values that share it take the same path.
bool pro_rata_family(const cmo_class *c) { return (c->class_writedown_bal & 1) != 0; }

int8_t group_method(cmop deal, int32_t g) {
  const group *gp = cm_group_at(deal, g);
  // A group that is not found gives 0, which matches neither kOcY nor kGroupLoss.
  return gp ? gp->gp_cs_method : 0;
}

bool xrs_po_block(const cmo_class *c) {
  if (c->class_nblocks < 1 || !c->class_vblocks) return false;
  return c->class_vblocks[0]->blk_xrs_strip == -1;
}

// The level-12 check of a crossed factor whose senior basis exceeds the junior one.
void check_crossed_order(cmop deal, classp c, int32_t mode, int32_t g1, int32_t g2, double a,
                         double b) {
  if (!cm_cs_orig_mode(mode) || !cm_errchk_applies(deal, 12)) return;
  const blkp first = c->class_nblocks > 0 && c->class_vblocks ? c->class_vblocks[0] : nullptr;
  const bool limit_pays = c->class_writedown_limit != CMO_WDLIMIT_OPTIMAL &&
                          c->class_writedown_limit != CMO_WDLIMIT_BALANCE;
  const bool coupon_or_io = first && (first->blk_origcpn != 0.0 || first->blk_float != 0 ||
                                      (!class_is_pure_po(c) && !xrs_po_block(c)));
  if (!(limit_pays || coupon_or_io)) return;
  if (c->class_support_curbal < kMinAmount) return;
  // The order of the bases is reported only when one group lies within the other, whichever way
  // round.
  if (!cm_group_is_in_groupX(deal, g1, g2, 0) && !cm_group_is_in_groupX(deal, g2, g1, 0)) return;
  // The arguments follow the message text: the senior basis b, the class, then the junior basis a.
  cm_graded_errdief(deal, 12, CMO_MSG_CROSSED_BASIS_ORDER, b, cm_longname(&c->class_name), a);
}

// The MACR parent's factor: one over the sum of the inverse factors of its unrelated combined
// classes with support.
classp combine_parent_scale(cmop deal, classp parent, double *scale, int32_t mode,
                            int32_t group_flag) {
  double sum = 0.0;
  classp row = nullptr;
  classp last = nullptr;
  for (int32_t i = 0; i < parent->class_ncombine; ++i) {
    classp q = parent->class_vcombine[i];
    if (!q || q->class_notional_kind != 0 || support_bal(deal, q, mode) < kMinAmount) continue;
    if (!row) {
      // The first class with support becomes the reference; the loop ends at the first later class
      // whose support entry against it is 1.
      row = q;
    } else if (cm_class_support_entry(deal, row, q) == 1) {
      break;
    }
    double s = 1.0;
    last = cm_get_prorata_credsupp_scale_factor(deal, q, &s, nullptr, nullptr, 0.0, mode,
                                                group_flag, 0);
    // Inverse factors add up, so two classes with a factor of 4 each give 1 / (0.25 + 0.25) = 2. A
    // zero factor is left out to avoid the division.
    if (s != 0.0) sum += 1.0 / s;
  }
  *scale = sum != 0.0 ? 1.0 / sum : 1.0;
  // This is the class reached by the last walk made, and NULL when no class qualified or that walk
  // itself returned NULL.
  return last;
}

} // namespace

double cm_round_credit_support_pct(double pct, double unit) {
  if (unit <= 0.0) return pct;
  // Taking the floor after adding 0.5 sends negative halves upward too: -2.5 with a unit of 1
  // becomes -2, not -3.
  return std::floor(pct / unit + 0.5) * unit;
}

double get_group_oc(cmop deal, int32_t groupno, int32_t mode) {
  return slot(cm_group_cs(deal, groupno), mode, &cm_group_oc::grp_oc_orig,
              &cm_group_oc::grp_oc_latest, &cm_group_oc::grp_oc_cur);
}

double get_group_block_bal_subord(cmop deal, int32_t groupno, int32_t mode) {
  return slot(cm_group_cs(deal, groupno), mode, &cm_group_oc::grp_subord_bal_orig,
              &cm_group_oc::grp_subord_bal_latest, &cm_group_oc::grp_subord_bal_cur);
}

double get_group_block_bal_subord_ocy(cmop deal, int32_t groupno, int32_t mode) {
  return slot(cm_group_cs(deal, groupno), mode, &cm_group_oc::grp_pbg_subord_bal_orig,
              &cm_group_oc::grp_pbg_subord_bal_latest, &cm_group_oc::grp_pbg_subord_bal_cur);
}

double cm_get_crossed_support_scale_factor(cmop deal, classp c, int32_t mode) {
  const int32_t g1 = c->class_support_basis_group;
  const int32_t g2 = c->class_support_groupno;
  if (g1 == g2) return 1.0;
  const double a = cm_get_credit_basis(deal, g1, nullptr, mode, nullptr);
  const double b = cm_get_credit_basis(deal, g2, nullptr, mode, nullptr);
  // The junior basis is tested first, so a negligible one returns before the order check can run.
  if (a < kMinJuniorBasis) return 1.0;
  if (b < kMinAmount || a + 1.0 < b) {
    check_crossed_order(deal, c, mode, g1, g2, a, b);
    return 1.0;
  }
  return a / b;
}

double get_ocy_scale_factor(cmop deal, int32_t groupno, int32_t parent, int32_t mode,
                            double *total) {
  const double own = get_group_oc(deal, groupno, mode);
  double sum = 0.0;
  double deficit = 0.0;
  auto member = [&](int32_t g) {
    const double oc = get_group_oc(deal, g, mode);
    sum += oc;
    // Members with positive OC count in the total but do not offset the deficit.
    if (oc <= -kMinAmount) deficit += oc;
  };
  const group *p = cm_resolve_groupno(deal, parent);
  // An explicit OC_Y group list takes precedence; the plain subgroups serve only when there is
  // none and the group has no formula.
  if (p && p->gp_ncredit_ocy_groups > 0) {
    for (int32_t i = 0; i < p->gp_ncredit_ocy_groups; ++i)
      if (p->gp_credit_ocy_groups[i]) member(p->gp_credit_ocy_groups[i]->gp_no);
  } else if (p && !p->gp_formula) {
    for (int32_t i = 0; i < p->gp_nsubgroups; ++i) member(p->gp_vsubgroups[i]);
  }
  if (total) *total = sum;
  // Both values are negative for a member in deficit, so the share is positive: with members at
  // -30, -10 and 5, the first gets -30 / -40 = 0.75.
  return std::fabs(deficit) >= kMinAmount ? own / deficit : 1.0;
}

// Works in rounds: each finds the member with the highest OC ratio, shrinks all collateral until
// that member is down to its OC, then hands this OC to the members in deficit. With c = {100,
// 100}, o = {10, -20}, k = 1 and loss 95, the first round uses 90 of the loss and adds 180. Member
// 1 then holds 20, the remaining 5 adds 5, and the result is 185.
double cm_calc_pbg_bal_to_coll(cmop, std::vector<double> c, std::vector<double> o, int32_t n,
                               int32_t k, double loss) {
  if (loss <= 0.0 || n < 1 || k < 0 || k >= n) return 0.0;
  const auto un = static_cast<size_t>(n);
  const auto uk = static_cast<size_t>(k);
  auto total = [&] {
    double s = 0.0;
    for (size_t i = 0; i < un; ++i) s += c[i];
    return s;
  };
  double s = total();
  double r = 0.0;
  double rem = loss;
  while (rem > 0.0 && s > 0.0) {
    for (size_t i = 0; i < un; ++i)
      if (o[i] > c[i]) o[i] = c[i];
    size_t j = un;
    double ratio = 0.0;
    for (size_t i = 0; i < un; ++i)
      if (o[i] > 0.0 && c[i] > 0.0 && (j == un || o[i] / c[i] > ratio)) {
        j = i;
        ratio = o[i] / c[i];
      }
    if (j == un || j == uk) {
      // With no other member left to absorb first, the rest of the loss reaches the total in
      // proportion, up to all of it. A zero c[uk] takes the second branch, so it is never divided
      // by.
      r += rem <= c[uk] ? s * rem / c[uk] : s;
      break;
    }
    const double f = 1.0 - ratio;
    const double need = f * c[uk];
    // The loss runs out within this round, so only its proportional part is added.
    if (need > rem) {
      r += s * rem / c[uk];
      break;
    }
    r += f * s;
    rem -= need;
    for (size_t i = 0; i < un; ++i) c[i] *= ratio;
    double d = 0.0;
    for (size_t i = 0; i < un; ++i)
      if (o[i] <= 0.0) d -= o[i];
    // The freed OC is shared out in proportion to the deficits, here 10 / 20 = 0.5 of each.
    const double w = d > 0.0 ? o[j] / d : 0.0;
    // The absorbing member is emptied and cannot be picked again, which bounds the number of
    // rounds by n.
    c[j] = o[j] = 0.0;
    for (size_t i = 0; i < un; ++i)
      if (o[i] < 0.0) {
        const double x = -w * o[i];
        c[i] += x;
        o[i] += x;
      }
    s = total();
  }
  return r;
}

double cm_calc_related_po_scale_factor(cmop deal, classp c, int32_t mode) {
  const double t = support_bal(deal, c, mode);
  double q = 0.0;
  for (int32_t i = 0; i < c->class_nrelated_po; ++i)
    if (c->class_vrelated_po[i]) q += promoted_bal(deal, c->class_vrelated_po[i], mode);
  // For T = 100 and Q = 20 the factor is 100 / 80 = 1.25.
  return t - q >= kMinAmount ? t / (t - q) : 1.0;
}

classp cm_get_prorata_credsupp_scale_factor(cmop deal, classp k, double *scale, double *fraction,
                                            double *extra, double amount, int32_t mode,
                                            int32_t group_flag, int32_t no_combine) {
  // The outputs get their neutral values before any return, so they are valid even when NULL comes
  // back.
  if (fraction) *fraction = 1.0;
  if (extra) *extra = 0.0;
  *scale = 1.0;
  const int32_t g = k->class_support_groupno;
  classp p = k->class_parent;
  if (!p || (group_flag && g == 0)) return nullptr;
  if (!no_combine && p->class_ncombine > 0 && p->class_combine_type == CMO_COMBINE_MACR)
    return combine_parent_scale(deal, p, scale, mode, group_flag);
  const classp root = deal->items.cmo_root_classp;
  classp cur = k;
  double s = 1.0;
  while (p && !cm_is_rootlist_root(deal, p) && !(cur->class_flags & CMO_CLF_PLAIN_SUPPORT_BAL) &&
         cur->class_nsupport_classes == 0) {
    if (group_flag && p->class_support_groupno != g) break;
    // An only child without related PO classes needs no factor. This test comes first, so such a
    // parent is passed over whatever its writedown rule.
    if (p->class_nsub == 1 && p->class_nrelated_po == 0) {
      if (p == root) break;
    } else if (p->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP) {
      if (p->class_groupno != cur->class_groupno && cm_group_at(deal, p->class_groupno) &&
          cm_group_at(deal, cur->class_groupno)) {
        const int8_t pm = group_method(deal, p->class_groupno);
        if (group_flag && (pm == kOcY || pm == kGroupLoss)) break;
        int32_t found = 1;
        double ex = 0.0;
        // The amount is given at the level of k, so it is multiplied by the product so far to
        // bring it to the level of cur; the extra amount is divided by s to bring it back.
        const double f = cm_prorata_by_group_loss_scale_frac(deal, k, p, cur, mode, amount * s,
                                                             &found, nullptr, &ex);
        if (extra) *extra = s != 0.0 ? ex / s : 0.0;
        // When found comes back as 0 the result goes to *fraction and stays out of the product; a
        // caller that passed no fraction gets it multiplied in instead.
        if (fraction && found == 0)
          *fraction = f;
        else
          s *= f;
      }
    } else if (pro_rata_family(p)) {
      const int32_t kg = k->class_support_basis_group;
      // Without group_flag, the balance ratio is skipped for a class whose OC_Y or group-loss
      // basis group has negative OC and differs from its support group, while the parent uses one
      // group for both.
      const bool ocy_skip =
          !group_flag && (group_method(deal, kg) == kOcY || group_method(deal, kg) == kGroupLoss) &&
          kg != k->class_support_groupno &&
          p->class_support_basis_group == p->class_support_groupno &&
          get_group_oc(deal, kg, mode) < 0.0;
      if (!ocy_skip) {
        const double pb = support_bal(deal, p, mode);
        const double cb = support_bal(deal, cur, mode);
        // Balances equal to within rounding leave the product untouched, and a tiny child balance
        // is not divided by. A child of 50 under a parent of 200 gives 4, and that parent under
        // one of 800 gives 4 more, so s becomes 16.
        if (std::fabs(pb - cb) >= std::fabs(pb) * kSameRelative && std::fabs(cb) >= kMinAmount &&
            pb != 0.0)
          s *= pb / cb;
      }
    } else if (p->class_nrelated_po > 0) {
      s *= cm_calc_related_po_scale_factor(deal, p, mode);
    } else {
      break;
    }
    // The walk moves up even when the parent added no factor, so the returned class can lie above
    // the last one that scaled.
    cur = p;
    p = p->class_parent;
  }
  *scale = s;
  return cur;
}
