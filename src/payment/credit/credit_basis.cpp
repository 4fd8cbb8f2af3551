// The credit-support basis and the class amounts the support computations share (see
// payment/credit/credit_basis.h).
#include "payment/credit/credit_basis.h"

#include <cmath>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_balances.h"
#include "deal/items/block_principal.h"
#include "clock/tranche_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "deal/items/symvar_table.h"
#include "parser/front/expr_eval.h"
#include "parser/sections/excess_capacity.h"
#include "payment/credit/basis_amounts.h"
#include "payment/credit/credsupp_state.h"
#include "payment/support/class_tree_refresh.h"
#include "util/restore_on_exit.h"

namespace {

constexpr double kMinAmount = 0.0005;
constexpr uint16_t kExcludedFromSupport = 0x0001;
constexpr uint8_t kEarnIntAsBalance = 4;
constexpr uint8_t kPseudoClass = CMO_CLASS_PSEUDO;

double zero_small(double v) { return std::fabs(v) < kMinAmount ? 0.0 : v; }

// The group's performing collateral balance at the collateral period; 0 when the group keeps no
// performing-balance vector.
double performing_balance(cmop deal, int32_t g) {
  const group *grp = cm_group_at(deal, g);
  const double *v = grp ? grp->run.gp_mb.mb_vperforming_bal : nullptr;
  return v ? cm_coll_vectval(deal, v, deal->clock.collatper, 0) : 0.0;
}

// The collateral basis of codes 1, 2, 10 and 64: the original balance, or the balance now (only
// its performing part under EXCLUDE_NONPERF_FROM_SUPPORT_BASIS) with its defeased part in
// *defeased.
double collateral_basis(cmop deal, int32_t g, int32_t mode, double *defeased) {
  if (cm_cs_orig_mode(mode)) return cm_coll_orig_bal(deal, g);
  *defeased = cm_coll_bal_defeased(deal, g, 0);
  const double b = deal->settings.exclude_nonperf_from_support_basis
                       ? performing_balance(deal, g)
                       : cm_coll_bal_lagmon(deal, g, 0);
  // The collateral runs keep no notional balance per group that the switch could add.
  if (deal->settings.include_notional_in_support_basis)
    cm_not_supported(deal, "INCLUDE_NOTIONAL_IN_SUPPORT_BASIS credit-support basis",
                     "cm_get_credit_basis");
  return b;
}

// The block-balance basis of the AMB codes: original balances in original mode, else current.
double block_basis(cmop deal, int32_t g, int32_t mode) {
  return cm_get_bond_blkbal(deal, cm_cs_orig_mode(mode) ? CMO_BLKBAL_ORIGINAL : CMO_BLKBAL_CURRENT,
                            g, CMO_XRS_NOT_STRIP);
}

// The FORMULA basis expression's value, evaluated with the index sub-series "IAC" in force (the
// deal's own sub-series restored on every way out).
double formula_value(cmop deal, exprp formula) {
  const cm_restore_on_exit<const char *> subseries(deal->blocks.cmo_idx_subseries, "IAC");
  return cm_eval_expr(deal, formula);
}

bool is_pseudo(const cmo_class *c) { return (c->class_role_bits & kPseudoClass) != 0; }

} // namespace

bool cm_cs_supported_block(const block *b) {
  return (cm_blk_pays_principal(b) || b->blk_tr_kind == CMO_TK_EXCHANGE) &&
         !(b->blk_flags & kExcludedFromSupport);
}

double cm_class_pikbal(cmop deal, const cmo_class *c) {
  if (!c) return 0.0;
  if (c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance)
    return c->class_shortfall[CMO_SHORTFALL_INTEREST];
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nsub; ++i) sum += cm_class_pikbal(deal, c->class_vsub[i]);
  return sum;
}

double get_share_collbal_fraction(cmop, classp root, classp c, int32_t mode, classp *ancestor) {
  if (ancestor) *ancestor = nullptr;
  if (!c || !root || c == root || is_pseudo(c)) return 1.0;
  classp a = c;
  while (a->class_parent && a->class_parent != root) a = a->class_parent;
  if (ancestor) *ancestor = a;
  if (a->class_parent != root) return 1.0;
  const bool orig = cm_cs_orig_mode(mode);
  const double total = orig ? root->class_origbal : root->class_curbal;
  if (total < kMinAmount) return 1.0;
  return (orig ? a->class_origbal : a->class_curbal) / total;
}

double cm_formula_basis(cmop deal, int32_t mode) {
  const cmo_credit_model &m = deal->credit_model;
  if (cm_cs_orig_mode(mode)) return m.cmo_csb_orig >= kMinAmount ? m.cmo_csb_orig : 0.0;
  cm_credsupp_state &s = cm_credsupp(deal);
  if (cm_cs_latest_mode(mode) && s.cmo_csb_latest_set) return s.cmo_csb_latest;
  if (!m.cmo_csb_formula) return 0.0;
  const double v = formula_value(deal, m.cmo_csb_formula);
  if (cm_cs_latest_mode(mode)) {
    s.cmo_csb_latest = v;
    s.cmo_csb_latest_set = 1;
  }
  return v;
}

namespace {

// The basis adjustments of the collateral and block codes: the capitalized interest of
// student-loan collateral added, the original AUW taken off in original mode. The collateral
// runs keep no per-period AUW vectors, so after issue there is no AUW to take off.
struct basis_adjustments {
  double add = 0.0;
  double adj = 0.0;
};
basis_adjustments adjustments(cmop deal, int32_t g, int32_t mode) {
  basis_adjustments a;
  a.add = get_capitalized_int(deal, g, mode);
  if (cm_cs_orig_mode(mode)) a.adj = -cm_get_standardvar_orig_coll_auw(deal, g);
  return a;
}

// Under CREDIT_SUPPORT_REPORTING LIMITED the basis also holds the excess capacity (when the deal
// defines EXCESS_CAPACITY) and the principal collection account of the group.
double limited_reporting_amounts(cmop deal, int32_t g, int32_t mode) {
  if (!deal->credit_model.cmo_credit_support_reporting_limited) return 0.0;
  double b = 0.0;
  if (cm_symvar_lookup(deal, "EXCESS_CAPACITY") >= 0)
    b += cm_get_excess_capacity(deal, cm_cs_orig_mode(mode) ? CMO_EXCESS_CAPACITY_ORIG
                                                            : CMO_EXCESS_CAPACITY_CURRENT);
  return b + cm_get_principal_collection_account_balance(deal, mode, g);
}

// The group a basis is measured over: the one given, else (with a group basis and a group below
// `below`) the class's source group, raw or mapped; a negative group is the whole deal's.
int32_t basis_group(cmop deal, int32_t groupno, classp c, int32_t raw, int32_t below) {
  int32_t g = groupno;
  if ((deal->credit_model.cmo_credit_support_basis & CMO_CSB_GROUP) && g < below && c)
    g = cm_get_source_groupno(deal, c, CMO_SOURCE_CLASS, raw);
  return g < 0 ? 0 : g;
}

// The basis of the codes other than POOL_REMIC (16): b, with the defeased part in *d.
double coded_basis(cmop deal, uint16_t code, int32_t g, classp c, int32_t mode, double *d) {
  double b = 0.0;
  switch (code) {
  case 32:
  case 160: return cm_formula_basis(deal, mode);
  case 1:
  case 2:
  case 10:
  case 64:
    b = collateral_basis(deal, g, mode, d);
    if (code == 64 && c) {
      const double f =
          get_share_collbal_fraction(deal, deal->items.cmo_root_classp, c, mode, nullptr);
      b *= f;
      *d *= f;
    }
    break;
  default: b = block_basis(deal, g, mode); break;
  }
  const basis_adjustments a = adjustments(deal, g, mode);
  b += a.adj + a.add;
  *d += a.adj;
  if (*d < 0.0) *d = 0.0;
  return b + limited_reporting_amounts(deal, g, mode);
}

} // namespace

double cm_get_credit_basis(cmop deal, int32_t groupno, classp c, int32_t mode, cmo_credsupp *rec) {
  // A latest-mode basis is measured at collateral period 0; the deal's period comes back on
  // every way out.
  const cm_restore_on_exit<int32_t> collatper(deal->clock.collatper);
  if (cm_cs_latest_mode(mode)) deal->clock.collatper = 0;
  if (c && (c->class_flags & CMO_CLF_BASIS_EXPR)) {
    int32_t found = 0;
    const double b = cm_support_formula_basis(deal, c, mode, 0, 0, &found);
    if (b != 0.0) {
      if (rec) {
        rec->cs_basis = b;
        rec->cs_defeased = 0.0;
      }
      return b;
    }
  }
  const int32_t g = basis_group(deal, groupno, c, 0, 0);
  if (!cm_group_at(deal, g)) {
    cm_group_errdieno(deal, g);
    return 0.0;
  }
  const auto code =
      static_cast<uint16_t>(deal->credit_model.cmo_credit_support_basis & ~CMO_CSB_AMB);
  if (code == CMO_CSB_POOL_REMIC) {
    // The pool sum stands as it is; the record's defeased balance is left alone.
    const double b = zero_small(get_credit_basis_pool_remic_amt(deal, mode));
    if (rec) rec->cs_basis = b;
    return b;
  }
  double d = 0.0;
  const double b = zero_small(coded_basis(deal, code, g, c, mode, &d));
  if (rec) {
    rec->cs_basis = b;
    rec->cs_defeased = d;
  }
  return b;
}

double get_sub_share_basis_amt(cmop deal, int32_t groupno, classp c, int32_t mode) {
  if (c && (c->class_flags & CMO_CLF_BASIS_EXPR)) {
    int32_t found = 0;
    const double v = cm_support_formula_basis(deal, c, mode, 0, 1, &found);
    if (v != 0.0) return v;
  }
  const uint16_t code = deal->credit_model.cmo_credit_support_basis;
  const int32_t g = basis_group(deal, groupno, c, 1, 1);
  const bool orig = cm_cs_orig_mode(mode);
  switch (code) {
  case 1:
    return orig ? deal->clock.bal_totals.deal_orig_bal
                : cmo_calc_bals(deal, 0, CMO_BALS_CURRENT, nullptr, nullptr);
  case 2:
  case 10:
  case 64: {
    double b = orig ? cm_coll_orig_bal(deal, g) : cm_coll_prev_bal(deal, g);
    if (code == 64 && c)
      b *= get_share_collbal_fraction(deal, deal->items.cmo_root_classp, c, mode, nullptr);
    return b;
  }
  case 16: return get_credit_basis_pool_remic_amt(deal, mode);
  case 32:
  case 160: return cm_formula_basis(deal, mode);
  default: return block_basis(deal, g, mode);
  }
}
