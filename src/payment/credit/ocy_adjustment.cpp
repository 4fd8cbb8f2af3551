// The OC_Y and PRORATA_BY_GROUP_LOSS adjustment of a block (see payment/credit/ocy_adjustment.h).
#include "payment/credit/ocy_adjustment.h"

#include <cmath>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_fields.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/scale_factors.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/writedowns/writedown_state.h"

// Adjusts one block's credit-support record in place. cm_ocy_adjust_block first fills the
// group-directed record from the still unadjusted block record, then applies at most one of two
// corrections, chosen by whether the block's OC lies below minus its group's subordinate block
// balance. Both corrections read the group-directed record and write the block's own, moving
// cs_orig by the same amount as the component they change so that the total keeps matching its
// parts.
const char CMO_MSG_OCY_NEEDS_ROOT[] =
    "Deal with OC_Y or PRORATA_BY_GROUP_LOSS methodology must have GROUP 0 ROOT/ROOTLIST "
    "declaration";

namespace {

constexpr double kMinAmount = 0.0005;
constexpr double kMinRatioBase = 1e-9;
constexpr int32_t kOcY = -3;

// A base below 1e-9, negative ones included, gives 0 instead of a huge or sign-flipped quotient.
double ratio(double a, double b) { return b < kMinRatioBase ? 0.0 : a / b; }

// A top deal measured group by group over more than one group with collateral needs its GROUP 0
// declared ROOT or ROOT_LIST.
void check_root_declaration(cmop deal) {
  if (!cm_errchk_applies(deal, 10) || deal->parent) return;
  int32_t with_collat = 0;
  for (int32_t k = 0; k <= deal->top_groupno; ++k)
    if (const group *g = cm_group_at(deal, k); g && g->gp_collat_kinds) ++with_collat;
  const uint8_t kind = deal->grp.cmo_root_kind;
  if (with_collat > 1 && kind != CMO_ROOT_KIND_ROOT && kind != CMO_ROOT_KIND_ROOT_LIST)
    cm_graded_errdief(deal, 10, "%s", CMO_MSG_OCY_NEEDS_ROOT);
}

// Membership also counts through the first combined class of the class or of an ancestor, so this
// is wider than the direct test that gates the basis-share correction.
bool in_pro_rata_by_group(cmop deal, classp c) {
  if (cm_class_belongs_prorata_by_group(deal, c)) return true;
  for (classp k = c; k; k = k->class_parent)
    if (k->class_ncombine > 0 && k->class_vcombine[0] &&
        cm_class_belongs_prorata_by_group(deal, k->class_vcombine[0]))
      return true;
  return false;
}

// The group-directed record measures the block against its class's senior group.
void fill_group_directed(cmop deal, classp c, int32_t s, int32_t mode, const cmo_credsupp &own,
                         cmo_credsupp &grp) {
  const bool orig = cm_cs_orig_mode(mode);
  set_credit_support(&grp, &own);
  // An OC of -30 with subordinate blocks of 20 gives -10: the sum turns negative once the deficit
  // exceeds those blocks.
  grp.cs_oc = get_group_oc(deal, s, mode) + get_group_block_bal_subord(deal, s, mode);
  grp.cs_excess_int = orig ? 0.0 : cm_group_excess_int(deal, s);
  grp.cs_basis = cm_get_credit_basis(deal, s, nullptr, mode, nullptr);
  grp.cs_defeased = orig ? 0.0 : cm_coll_bal_defeased(deal, s, 0);
  if (c) {
    const cm_class_support &cs = cm_class_cs(deal, c);
    grp.cs_subord = orig ? cs.class_grp_subord_orig : cs.class_grp_subord_cur;
  }
  grp.cs_orig = grp.cs_subord + grp.cs_financial_guaranty + grp.cs_letter_of_credit +
                grp.cs_reserve_fund + grp.cs_oc;
}

// The block's OC cut to its share of the senior group's deficit.
bool ocy_correction(cmop deal, int32_t s, int32_t g, int32_t mode, double sub_b, double basis_s,
                    cmo_credsupp &r, const cmo_credsupp &grp) {
  double x = 0.0;
  bool applied = false;
  if (grp.cs_oc <= -kMinAmount) {
    const double f = get_ocy_scale_factor(deal, s, g, mode, &x);
    x *= f;
    applied = true;
    // With a group OC of -10 and x at -4, d is -6; a block basis of 50 against 100 halves it, so
    // the block's subordination and total both drop by 3. A d that would use up the group's whole
    // subordination is not applied.
    double d = grp.cs_oc - x;
    if (x < -0.1 && r.cs_groupno == kOcY && d > -grp.cs_subord) {
      d *= ratio(r.cs_basis, grp.cs_basis);
      r.cs_orig += d;
      r.cs_subord += d;
    }
    if (std::fabs(basis_s) >= kMinAmount) x = x * r.cs_basis / basis_s;
    x -= sub_b;
    x = std::fmin(x, r.cs_oc + r.cs_basis);
    if (std::fabs(x) < kMinAmount) x = 0.0;
  } else {
    // Without a senior-group deficit the OC rises to exactly minus the subordinate balance, and
    // the result stays false because nothing was scaled.
    x = -sub_b;
  }
  // The old OC must leave the total before cs_oc is overwritten.
  r.cs_orig = r.cs_orig - r.cs_oc + x;
  r.cs_oc = x;
  return applied;
}

// The basis-share correction of an OC_Y block whose own OC covers its subordinates.
void basis_share_correction(double oc_r, double sub_b, cmo_credsupp &r, const cmo_credsupp &grp) {
  // Group OC 5, block sum 20 and bases 100 and 200 give 5 - 20 * 0.5 = -5; the next factor, 1 +
  // 100 / 100, doubles it to -10.
  double y =
      r.cs_basis >= kMinAmount ? grp.cs_oc - (sub_b + oc_r) * (grp.cs_basis / r.cs_basis) : 0.0;
  if (y >= 0.0) return;
  const double diff = r.cs_basis - grp.cs_basis;
  y *= 1.0 + (diff < kMinRatioBase ? 0.0 : grp.cs_basis / diff);
  y = std::fmax(y, -grp.cs_subord);
  // When the block's basis is the smaller one this factor is negative, so d adds subordination
  // instead of removing it.
  const double d = y * (grp.cs_basis < kMinRatioBase ? 0.0 : r.cs_basis / grp.cs_basis - 1.0);
  r.cs_orig += d;
  r.cs_subord += d;
}

} // namespace

int32_t cm_ocy_adjust_block(cmop deal, blkp b, int32_t g, int32_t mode, cmo_credsupp &r,
                            cmo_credsupp &grp) {
  check_root_declaration(deal);
  const classp c = b->blk_classp;
  const int32_t s = c->class_support_groupno;
  if (!cm_resolve_groupno(deal, s)) return 0;
  const double basis_s = cm_get_credit_basis(deal, s, nullptr, mode, nullptr);
  const double sub_b = get_group_block_bal_subord(deal, g, mode);
  fill_group_directed(deal, c, s, mode, r, grp);
  // Both tests below use the OC from before ocy_correction changes the record.
  const double oc_r = r.cs_oc;
  const bool pbg = in_pro_rata_by_group(deal, c);
  bool applied = false;
  if (oc_r < -sub_b && !pbg) applied = ocy_correction(deal, s, g, mode, sub_b, basis_s, r, grp);
  const bool use_group_directed = deal->ocmop && deal->ocmop->ocmo_credsupp_use_group_directed;
  if (!cm_class_belongs_prorata_by_group(deal, c) && oc_r >= -sub_b && mode != CMO_CS_MODE_ORIG &&
      !use_group_directed && r.cs_groupno == kOcY && !c->class_super_support_bal_expr)
    basis_share_correction(oc_r, sub_b, r, grp);
  return applied ? 1 : 0;
}
