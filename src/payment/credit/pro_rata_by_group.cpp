// The loss fraction under a PRORATA_BY_GROUP class (see payment/credit/pro_rata_by_group.h).
#include "payment/credit/pro_rata_by_group.h"

#include <cmath>
#include <vector>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "payment/credit/basis_amounts.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/scale_factors.h"

// Turns a loss on one member group into a fraction of the parent's collateral. It builds parallel
// arrays of collateral and OC, one entry per member, and works through them in place: surplus OC
// is trimmed, the parent's subordinate amount is taken out, a net deficit is spread, and support
// between the parent and K is applied. What remains of the loss then goes through
// cm_calc_pbg_bal_to_coll, and the total is divided by the loss. The steps share the arrays and
// their cached sums, so their order matters.
const char CMO_MSG_PBG_COLL_BAL_MISMATCH[] =
    "PRORATA_BY_GROUP class %s (group %d) coll_bal not match sum of its subclass coll_bals: %.2f "
    "<> %.2f (%s)";

namespace {

constexpr double kMinAmount = 0.0005;
constexpr double kSameRelative = 1e-12;
constexpr double kResidue = 1e-10;
constexpr double kMismatch = 100.0;
constexpr int8_t kGroupLoss = -4;

// A group's collateral for the mode, with the capitalized interest of student loans.
double collateral(cmop deal, int32_t g, int32_t mode) {
  const double bal =
      cm_cs_orig_mode(mode) ? cm_coll_orig_bal(deal, g) : cm_coll_bal_lagmon(deal, g, 0);
  return bal + get_capitalized_int(deal, g, mode);
}

// The member arrays and their sums.
struct members {
  std::vector<double> c, o;
  int32_t k = -1;
  // Cached totals of c and o; sneg holds the size of the negative OCs as a positive number, so so
  // = spos - sneg. Code that edits the arrays directly must call sums() before reading them.
  double sc = 0.0, so = 0.0, spos = 0.0, sneg = 0.0;
  void sums() {
    sc = so = spos = sneg = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
      sc += c[i];
      so += o[i];
      if (o[i] > 0.0)
        spos += o[i];
      else
        sneg -= o[i];
    }
  }
  // Takes the fraction f of every member's collateral off, and as much off its OC.
  void take_share(double f) {
    // Each member's c - o is unchanged, while both totals fall by f * sc: c 100 and o 30 with f
    // 0.1 become 90 and 20. The OC line must come first because it needs the old c.
    for (size_t i = 0; i < c.size(); ++i) {
      o[i] -= c[i] * f;
      c[i] *= 1.0 - f;
    }
    sums();
  }
  int32_t n() const { return static_cast<int32_t>(c.size()); }
};

// Rounding dust below 1e-10 of a nonnegative base becomes zero, and so does a negative v.
double residue(double v, double base) { return v < base * kResidue ? 0.0 : v; }

members member_arrays(cmop deal, classp p, classp m, int32_t mode, double b_p) {
  members a;
  const group *g = cm_group_at(deal, p->class_support_basis_group);
  if (g)
    for (int32_t i = 0; i < g->gp_ncredit_ocy_groups; ++i) {
      const group *mg = g->gp_credit_ocy_groups[i];
      if (!mg) continue;
      // The index is taken before the push, so it is a position in these arrays and not in the
      // group list, where null entries are skipped.
      if (mg->gp_no == m->class_groupno) a.k = a.n();
      a.c.push_back(collateral(deal, mg->gp_no, mode));
      a.o.push_back(get_group_oc(deal, mg->gp_no, mode) +
                    get_group_block_bal_subord(deal, mg->gp_no, mode) -
                    get_group_block_bal_subord_ocy(deal, mg->gp_no, mode));
    }
  if (p->class_nrelated_po > 0) {
    double sum = 0.0;
    for (const double x : a.c) sum += x;
    double promoted = 0.0;
    for (int32_t i = 0; i < p->class_nrelated_po; ++i)
      if (const cmo_class *q = p->class_vrelated_po[i])
        promoted += cm_cs_orig_mode(mode) ? q->class_promoted_support_origbal
                                          : q->class_promoted_support_curbal;
    // The related POs get one extra entry holding the collateral the members leave over: 1000
    // against 900 with 30 promoted gives c 100 and o 70. This makes the sum equal b_p, so
    // check_sum then has nothing to report.
    a.c.push_back(b_p - sum);
    a.o.push_back(b_p - sum - promoted);
  }
  a.sums();
  return a;
}

void check_sum(cmop deal, classp p, int32_t mode, double b_p, double sc) {
  if (!(mode & (CMO_CS_MODE_ORIG | CMO_CS_MODE_LATEST)) || std::fabs(b_p - sc) <= kMismatch) return;
  cm_graded_errdief(deal, 1, CMO_MSG_PBG_COLL_BAL_MISMATCH, p->class_name.text,
                    static_cast<int>(p->class_groupno), b_p, sc,
                    cm_cs_orig_mode(mode) ? "AT_ISSUE" : "AT_LATESTCDU");
}

} // namespace

double cm_prorata_by_group_loss_scale_frac(cmop deal, classp k, classp p, classp m, int32_t mode,
                                           double loss, int32_t *found, double *deficit,
                                           double *excess) {
  if (deficit) *deficit = 0.0;
  if (excess) *excess = 0.0;
  if (found) *found = 1;
  const bool orig = cm_cs_orig_mode(mode);
  const double b_m = collateral(deal, m->class_groupno, mode);
  const double b_p = collateral(deal, p->class_groupno, mode);
  double scale = 1.0;
  // The ratio stays 1.0 when the balances agree to rounding, when M's collateral is too small to
  // divide by, or when P has none.
  if (std::fabs(b_p - b_m) >= std::fabs(b_p) * kSameRelative && std::fabs(b_m) >= kMinAmount &&
      b_p != 0.0)
    scale = b_p / b_m;
  if ((p->class_flags & CMO_CLF_GROUP_EXCEPT) || loss < kMinAmount) return scale;
  const group *sg = cm_group_at(deal, p->class_support_basis_group);
  const bool pbgl = sg && sg->gp_cs_method == kGroupLoss;
  const cm_class_support &ps = cm_class_cs(deal, p);
  const cm_class_support &ks = cm_class_cs(deal, k);
  double b = orig ? ps.class_subord_orig : ps.class_subord_cur;
  // Uses P's full subordinate amount, before b is lowered to the members' OC further down.
  double d = (orig ? ks.class_subord_orig : ks.class_subord_cur) - b;
  const double e = orig ? ks.class_prorata_junior_orig : ks.class_prorata_junior_cur;
  double rem = loss;
  double total = 0.0;
  members a = member_arrays(deal, p, m, mode, b_p);
  check_sum(deal, p, mode, b_p, a.sc);
  if (a.k < 0) {
    if (found) *found = 0;
    return scale;
  }
  const auto uk = static_cast<size_t>(a.k);
  // Total OC may not exceed total collateral; only positive OCs shrink. With sc 100 and OCs 130
  // and -10, f is 110/130, leaving 110 and -10.
  if (a.so > a.sc && a.spos > 0.0) {
    const double f = 1.0 - (a.so - a.sc) / a.spos;
    for (double &o : a.o)
      if (o > 0.0) o *= f;
    a.sums();
  }
  if (a.so - b < 0.0) b = a.so;
  if (b > 0.0 && a.sc > 0.0) a.take_share(b / a.sc);
  // OC left after the parent's share is taken out in proportion to collateral, which brings the OC
  // total to zero.
  if (a.so > a.sc * kResidue) {
    a.take_share(a.sc > 0.0 ? a.so / a.sc : 0.0);
  } else if (a.so < -a.sc * kResidue && a.sneg > 0.0) {
    // The net deficit falls on the negative members in proportion: OCs 30, -50, -30 give f 0.625,
    // x 0, 31.25, 18.75, and OCs 30, -18.75, -11.25, which sum to zero.
    const double f = -a.so / a.sneg;
    std::vector<double> x(a.c.size(), 0.0);
    double sum_x = 0.0;
    for (size_t i = 0; i < a.c.size(); ++i)
      if (a.o[i] < 0.0) {
        x[i] = -a.o[i] * f;
        a.o[i] *= 1.0 - f;
        sum_x += x[i];
      }
    a.sums();
    if (d > 0.0) d -= sum_x;
    double r1 = 0.0;
    double r3 = sum_x;
    if (x[uk] > 0.0) {
      const double t = sum_x < a.sc * 1e12 && a.sc > 0.0 ? sum_x / a.sc : 0.0;
      std::vector<double> y(a.c.size()), z(a.c.size());
      for (size_t i = 0; i < a.c.size(); ++i) {
        // Spreads the same deficit total by collateral, so z sums to zero; without a usable ratio
        // y is x itself and z is zero.
        y[i] = t > 0.0 ? t * a.c[i] : x[i];
        z[i] = y[i] - x[i];
      }
      r3 -= cm_calc_pbg_bal_to_coll(deal, y, z, a.n(), a.k, x[uk]);
      // Only the deficit beyond K's juniors uses up loss. With x 31.25, e 20 and rem 5, q is
      // 11.25, q2 is 6.25, r1 is the difference of the two results, and rem ends at 0.
      if (x[uk] > e) {
        double q = residue(x[uk] - e, x[uk]);
        r1 = cm_calc_pbg_bal_to_coll(deal, y, z, a.n(), a.k, q);
        if (q > rem) {
          const double q2 = residue(q - rem, q);
          q = rem;
          r1 -= cm_calc_pbg_bal_to_coll(deal, y, z, a.n(), a.k, q2);
        }
        rem = residue(rem - q, q);
        if (excess) *excess = q;
      }
    }
    total += r1;
    if (deficit) *deficit = r3;
  }
  if (d > 0.0 && a.sc > 0.0) {
    const double f = d / a.sc;
    double absorbed = 0.0;
    for (size_t i = 0; i < a.c.size(); ++i) {
      const double take = a.c[i] * f;
      a.c[i] *= 1.0 - f;
      if (pbgl) {
        // Here OC is only capped at the reduced collateral; in the other branch a positive OC pays
        // the member's share as far as it reaches.
        if (a.o[i] > a.c[i]) {
          absorbed += a.o[i] - a.c[i];
          a.o[i] = a.c[i];
        }
      } else if (a.o[i] > 0.0) {
        const double used = std::fmin(a.o[i], take);
        absorbed += used;
        a.o[i] -= used;
      }
    }
    a.sums();
    if (absorbed > 0.0 && a.sneg > 0.0) {
      // OC used up by positive members is credited to the negative ones, keeping the total level:
      // 12 absorbed against sneg 30 scales each by 0.6.
      const double f2 = 1.0 - std::fmin(absorbed / a.sneg, 1.0);
      for (double &o : a.o)
        if (o < 0.0) o *= f2;
      a.sums();
    }
  }
  if (pbgl) {
    total += cm_calc_pbg_bal_to_coll(deal, a.c, a.o, a.n(), a.k, rem);
  } else {
    const double q = residue(a.c[uk] - a.o[uk], a.c[uk]);
    const double r4 = cm_calc_pbg_bal_to_coll(deal, a.c, a.o, a.n(), a.k, q);
    // Taking the result for what is left of q from the result for all of q gives the part due to
    // rem; a loss larger than q leaves q2 at zero.
    const double q2 = residue(q - rem, rem);
    const double r5 = cm_calc_pbg_bal_to_coll(deal, a.c, a.o, a.n(), a.k, q2);
    total += r4 - r5;
    if (deficit) *deficit += a.sc - r4;
  }
  // The early return for small losses guarantees a divisor of at least 0.0005.
  return total / loss;
}
