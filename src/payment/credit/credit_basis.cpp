// The credit-support basis and the class amounts the support computations share (see
// payment/credit/credit_basis.h).
#include "payment/credit/credit_basis.h"

#include <cmath>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_balances.h"
#include "deal/items/block_principal.h"
#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/support_groups.h"
#include "deal/items/symvar_table.h"
#include "parser/front/expr_eval.h"
#include "parser/sections/excess_capacity.h"
#include "payment/credit/credsupp_state.h"
#include "payment/support/class_tree_refresh.h"

namespace {

constexpr double kMinAmount = 0.0005;
constexpr uint16_t kExcludedFromSupport = 0x0001;
constexpr uint8_t kEarnIntAsBalance = 4;
constexpr uint8_t kPseudoClass = CMO_CLASS_PSEUDO;

double zero_small(double v) { return std::fabs(v) < kMinAmount ? 0.0 : v; }

// The deal settings that take the basis from collateral vectors the deal model does not keep.
void refuse_unkept_vectors(cmop deal) {
  if (deal->settings.exclude_nonperf_from_support_basis)
    cm_not_supported(deal, "EXCLUDE_NONPERF_FROM_SUPPORT_BASIS credit-support basis",
                     "cm_get_credit_basis");
  if (deal->settings.include_notional_in_support_basis)
    cm_not_supported(deal, "INCLUDE_NOTIONAL_IN_SUPPORT_BASIS credit-support basis",
                     "cm_get_credit_basis");
}

// The collateral basis of codes 1, 2, 10 and 64: original balance, or the balance now with its
// defeased part in *defeased.
double collateral_basis(cmop deal, int32_t g, int32_t mode, double *defeased) {
  if (cm_cs_orig_mode(mode)) return cm_coll_orig_bal(deal, g);
  refuse_unkept_vectors(deal);
  *defeased = cm_coll_bal_defeased(deal, g, 0);
  return cm_coll_bal_lagmon(deal, g, 0);
}

// The block-balance basis of the AMB codes: original balances in original mode, else current.
double block_basis(cmop deal, int32_t g, int32_t mode) {
  return cm_get_blkbal(deal, cm_cs_orig_mode(mode) ? CMO_BLKBAL_ORIGINAL : CMO_BLKBAL_CURRENT, g,
                       CMO_XRS_NOT_STRIP);
}

// Restores the deal's collateral period on every way out of a latest-mode basis.
struct collper_guard {
  cmop deal;
  int32_t saved;
  explicit collper_guard(cmop d) : deal(d), saved(d->clock.collatper) {}
  ~collper_guard() { deal->clock.collatper = saved; }
  collper_guard(const collper_guard &) = delete;
  collper_guard &operator=(const collper_guard &) = delete;
};

bool is_pseudo(const cmo_class *c) { return (c->class_role_bits & kPseudoClass) != 0; }

constexpr int32_t kOrigCollAuw = 53;
constexpr int32_t kCollectionPrincipal = 2;

// Whether a credit enhancement is named in some class's SUPPORT_CREDITS.
bool support_credit(cmop deal, const cmo_credit *cr) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    for (int32_t i = 0; i < c->class_nsupport_credits; ++i)
      if (c->class_vsupport_credits[i] == cr) return true;
  return false;
}

// With the SHARE_COLLBAL basis: the credit covers exactly one class, just under the root.
bool covers_root_branch(cmop deal, const cmo_credit *cr) {
  if (cr->cr_n_on != 1 || !cr->cr_on_types || cr->cr_on_types[0] != CMO_ON_CLASS) return false;
  const classp c = cm_resolve_classno(deal, cr->cr_on_numbers ? cr->cr_on_numbers[0] : 0);
  return c && c->class_parent == deal->items.cmo_root_classp;
}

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
  // The formula is evaluated with the index sub-series "IAC" in force.
  const char *saved = deal->blocks.cmo_idx_subseries;
  deal->blocks.cmo_idx_subseries = "IAC";
  const double v = cm_eval_expr(deal, m.cmo_csb_formula);
  deal->blocks.cmo_idx_subseries = saved;
  if (cm_cs_latest_mode(mode)) {
    s.cmo_csb_latest = v;
    s.cmo_csb_latest_set = 1;
  }
  return v;
}

double cm_get_credit_basis(cmop deal, int32_t groupno, classp c, int32_t mode, cmo_credsupp *rec) {
  collper_guard guard(deal);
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
  uint16_t code = deal->credit_model.cmo_credit_support_basis;
  int32_t g = groupno;
  if ((code & CMO_CSB_GROUP) && g < 0 && c) g = cm_get_source_groupno(deal, c, CMO_SOURCE_CLASS, 0);
  if (g < 0) g = 0;
  code = static_cast<uint16_t>(code & ~CMO_CSB_AMB);
  if (!cm_group_at(deal, g)) {
    cm_group_errdieno(deal, g);
    return 0.0;
  }
  // The collateral's AUW comes off the basis: the deal keeps no AUW vectors of the periods, so
  // only the original AUW applies.
  const double adj = cm_cs_orig_mode(mode) ? -cm_get_standardvar_orig_coll_auw(deal, g) : 0.0;
  double b = 0.0;
  double d = 0.0;
  bool formula = false;
  switch (code) {
  case 1:
  case 2:
  case 10:
  case 64:
    b = collateral_basis(deal, g, mode, &d);
    if (code == 64 && c) {
      const double f =
          get_share_collbal_fraction(deal, deal->items.cmo_root_classp, c, mode, nullptr);
      b *= f;
      d *= f;
    }
    break;
  case 16:
    cm_not_supported(deal, "POOL_REMIC credit-support basis", "get_credit_basis_pool_remic_amt");
    return 0.0;
  case 32:
  case 160:
    b = cm_formula_basis(deal, mode);
    formula = true;
    break;
  default: b = block_basis(deal, g, mode); break;
  }
  if (!formula && code != 16) {
    b += adj;
    d += adj;
  }
  if (!formula && deal->credit_model.cmo_credit_support_reporting_limited) {
    if (cm_symvar_lookup(deal, "EXCESS_CAPACITY") >= 0)
      b += cm_get_excess_capacity(deal, cm_cs_orig_mode(mode) ? CMO_EXCESS_CAPACITY_ORIG
                                                              : CMO_EXCESS_CAPACITY_CURRENT);
    b += cm_get_principal_collection_account_balance(deal, mode, g);
  }
  if (d < 0.0) d = 0.0;
  b = zero_small(b);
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
  int32_t g = groupno;
  if ((code & CMO_CSB_GROUP) && g < 1 && c) g = cm_get_source_groupno(deal, c, CMO_SOURCE_CLASS, 1);
  if (g < 0) g = 0;
  const bool orig = cm_cs_orig_mode(mode);
  switch (code) {
  case 1: return cm_not_supported(deal, "DEAL sub-share basis", "get_sub_share_basis_amt"), 0.0;
  case 2:
  case 10:
  case 64: {
    double b = orig ? cm_coll_orig_bal(deal, g) : cm_coll_prev_bal(deal, g);
    if (code == 64 && c)
      b *= get_share_collbal_fraction(deal, deal->items.cmo_root_classp, c, mode, nullptr);
    return b;
  }
  case 16:
    cm_not_supported(deal, "POOL_REMIC credit-support basis", "get_credit_basis_pool_remic_amt");
    return 0.0;
  case 32:
  case 160: return cm_formula_basis(deal, mode);
  default: return block_basis(deal, g, mode);
  }
}

double cm_get_standardvar_orig_coll_auw(cmop deal, int32_t groupno) {
  bool any = false;
  double value = 0.0;
  bool found = false;
  for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std) {
    if (r->std_type != kOrigCollAuw) continue;
    any = true;
    if (!found && r->group == groupno) {
      value = r->std_value;
      found = true;
    }
  }
  const group *g = cm_group_at(deal, groupno);
  if (value == 0.0 && any && g && !g->gp_formula && g->gp_nsubgroups > 0) {
    for (int32_t i = 0; i < g->gp_nsubgroups; ++i)
      value += cm_get_standardvar_orig_coll_auw(deal, g->gp_vsubgroups[i]);
    value = zero_small(value);
  }
  return value;
}

double cm_get_principal_collection_account_balance(cmop deal, int32_t mode, int32_t) {
  const bool share = deal->credit_model.cmo_credit_support_basis == CMO_CSB_SHARE_COLLBAL;
  double sum = 0.0;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *cr = deal->items.credits[i];
    if (!cr || !cr->cr_covers_collection[kCollectionPrincipal] || support_credit(deal, cr))
      continue;
    if (share && !covers_root_branch(deal, cr)) continue;
    if (!cm_cs_orig_mode(mode)) {
      cm_not_supported(deal, "Principal collection account balance after issue",
                       "cm_get_principal_collection_account_balance");
      continue;
    }
    sum += cr->cr_starting_balance;
  }
  return sum;
}
