// The tranche checks after parse (see parser/validation/orig_balances.h).
#include "parser/validation/orig_balances.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clock/tranche_balances.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "parser/collateral/partial_groups.h"
#include "parser/front/tolerance_values.h"
#include "parser/tranches/block_paid_down.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/item_names.h"
#include "parser/validation/tranche_assoc_groups.h"
#include "util/error_record.h"
#include "util/text.h"

const char CMO_MSG_TEST_BALANCE[] = "Test balance %.3f <> actual balance %.3f for tranche %s";
const char CMO_MSG_UNKNOWN_SYMVAR[] = "Tranche name %s is not a known SYMVAR ";
const char CMO_MSG_DUP_FULL_NAME[] =
    " For deal %.200s Tranche \"%s\" has duplicated FULL_NAME \"%s\" with tranche \"%s\"  ";
const char CMO_MSG_SINGLE_TRANCHE[] =
    "Tranche \"%s\" in single tranches only list \"%s\" does not exist in the deal %.200s ";
const char CMO_MSG_EXPLICIT_GROUP[] =
    "Explicit group required for block %s in tranche %s because deal is ROOT_LIST or has "
    "explicit CREDIT_SUPPORT_BASIS groups.";
const char CMO_MSG_NOTIONAL_GROUP_BAL[] =
    "Block %s has original notional balance %.2f not equal to the corresponding group %d "
    "balance %.2f";

namespace {

constexpr double kTestBalanceTolerance = 0.001;

const char *name_of(const tranche *t) { return t->t_name.text; }

// Two texts equal in the way names are compared: the first characters alike (or one of them a
// blank), then equal but for spaces.
bool same_text(const char *a, const char *b) {
  if (a[0] != b[0] && a[0] != ' ' && b[0] != ' ') return false;
  return strcmp_mod_spaces(a, b) == 0;
}

// The tranches' current balances from their blocks, by tranche number.
std::vector<double> tranche_balances(cmop deal) {
  std::vector<double> bals(static_cast<size_t>(deal->items.cmo_ntranches) + 1, 0.0);
  cmo_calc_bals(deal, CMO_BALS_PER_TRANCHE, CMO_BALS_CURRENT, nullptr, bals.data());
  return bals;
}

double balance_of(const std::vector<double> &bals, const tranche *t) {
  const auto n = static_cast<size_t>(t->t_trno);
  return t->t_trno >= 0 && n < bals.size() ? bals[n] : 0.0;
}

// A BALANCE test value must be the tranche's balance within 0.001.
void check_test_balances(cmop deal, const std::vector<double> &bals) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const double test = t->t_balance_keyword;
    if (test <= 0.0 || t->t_trno < 0 || t->t_trno > deal->items.cmo_ntranches) continue;
    const double b = balance_of(bals, t);
    if (test < b - kTestBalanceTolerance || test > b + kTestBalanceTolerance)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TEST_BALANCE, test, b, name_of(t));
  }
}

// A SYMVAR tranche whose variable was not known when it was declared must name one now.
void check_symvars(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_SYMVAR || t->t_symvar_bucket >= 0) continue;
    t->t_symvar_bucket = cm_symvar_lookup(deal, name_of(t));
    if (t->t_symvar_bucket < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_UNKNOWN_SYMVAR, name_of(t));
  }
}

// The first block's COUPONCAP is shared when every later block has the same
// formula text, coupon-cap day count and business day, and accrues like the first.
bool same_coupon_cap(const block *ref, const block *b) {
  if (!b->blk_cpncap_expr || !same_text(ref->blk_cpncap_expr, b->blk_cpncap_expr)) return false;
  if (ref->blk_cpncap_busday != b->blk_cpncap_busday) return false;
  if (diff_between_daycounts(ref->blk_cpncap_daycount.get(), b->blk_cpncap_daycount.get()))
    return false;
  return !diff_between_block_stages(ref, b);
}

bool shares_coupon_cap(cmop deal, const tranche *t) {
  const block *ref = nullptr;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    const block *b = cm_trblk_block(deal, link);
    if (!b) continue;
    if (!ref) {
      if (!b->blk_cpncap_expr) return false;
      ref = b;
    } else if (!same_coupon_cap(ref, b)) {
      return false;
    }
  }
  return ref != nullptr;
}

void mark_shared_coupon_caps(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!shares_coupon_cap(deal, t)) continue;
    t->t_has_cpcap = 1;
    deal->store.has_cpcap_tranches = 1;
  }
}

// The modeling code of the pseudo and collateral tranche kinds: 4 for class and IRR
// pseudo tranches, 1 for collateral, XRS-group, credit, expense and hedge ones and kinds 6, 7
// and above 99; other kinds keep theirs.
int8_t modeling_code(int8_t kind, int8_t kept) {
  switch (kind) {
  case CMO_TK_CLASS:
  case CMO_TK_IRR:
    return 4;
  case CMO_TK_COLLATERAL:
  case CMO_TK_XRS_GROUP:
  case CMO_TK_CREDIT:
  case 6:
  case 7:
  case CMO_TK_EXPENSE:
  case CMO_TK_HEDGE_LEG:
  case CMO_TK_HEDGE:
    return 1;
  default:
    return kind > 99 ? 1 : kept;
  }
}

void set_modeling_codes(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    t->t_modeling = modeling_code(t->t_kind, t->t_modeling);
}

// Two tranches with the same FULL_NAME, both SYMVAR tranches or neither.
void check_full_names(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!t->t_full_name) continue;
    const bool symvar = t->t_kind == CMO_TK_SYMVAR;
    for (trp u = t->t_next; u; u = u->t_next) {
      if (!u->t_full_name || (u->t_kind == CMO_TK_SYMVAR) != symvar) continue;
      if (same_text(t->t_full_name, u->t_full_name))
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DUP_FULL_NAME,
                          deal->deal_name.c_str(), name_of(t), t->t_full_name, name_of(u));
    }
  }
}

// The last check: every name of the caller's single-tranches-only list is a tranche of the deal.
void check_single_tranche_list(cmop deal) {
  if (deal->parent || !deal->altu || !deal->altu->altu_single_tranche_only) return;
  const std::string list = deal->altu->altu_single_tranche_only;
  if (list == "*" || !cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  std::string missing;
  size_t i = 0;
  while (missing.empty() && i < list.size()) {
    const size_t end = list.find_first_of(" ,", i);
    std::string name = list.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? list.size() : end + 1;
    if (name.empty()) continue;
    std::string probe = name;
    if (get_tranche_int_choice(deal, probe.data()) < 0) missing = name;
  }
  if (!missing.empty())
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_SINGLE_TRANCHE, missing.c_str(),
                      list.c_str(), deal->deal_name.c_str());
}


// The vintage cut-offs of the explicit-group check and of the notional comparison.
constexpr int32_t kExplicitGroupCutoff = 20030430;
constexpr int32_t kNotionalGroupCutoff = 20050916;
constexpr double kZeroBalance = 0.0005;
constexpr uint16_t kExcludedFromSupport = 0x3; // blk_flags bits 0 and 1
constexpr uint8_t kTypeOc = 1, kTypePenalty = 2, kTypeNim = 4; // t_type_marks
constexpr uint16_t kClassBasisExpr = CMO_CLF_BASIS_EXPR;     // class flag bit 16
// Notional kinds (blk_notional): on tranches, on blocks, and 7 + g on collateral group g.
constexpr uint8_t kNotionalOnTranches = 2, kNotionalOnBlocks = 3, kNotionalGroupBase = 7;

// The climb from the block's class up while a parent exists that is not the root of a
// root-list tree. The class reached needs an explicit group when the deal has several
// CREDIT_SUPPORT_BASIS groups or the class hangs right under the root-list root, unless the
// support basis is CROSSED or the class's SUPPORT_BASIS is a formula.
bool class_needs_group(cmop deal, cmo_class *c) {
  while (c->class_parent && !cm_is_rootlist_root(deal, c->class_parent)) c = c->class_parent;
  const bool under_root_list = c->class_parent != nullptr;
  if (deal->items.cmo_nsupport_basis_groups <= 1 && !under_root_list) return false;
  if (deal->credit_model.cmo_credit_support_basis & CMO_CSB_CROSSED) return false;
  return (c->class_flags & kClassBasisExpr) == 0;
}

bool has_combined_classes(const cmo_class *c) {
  return c->class_ncombine > 0 || (c->class_parent && c->class_parent->class_ncombine > 0);
}

// A block with a balance that sits in a class whose credit support is by group must
// name its group. A block counts in the balance sums unless it is outside of the deal.
bool needs_explicit_group(cmop deal, const tranche *t, const block *b) {
  if (b->blk_groupno > 0 || b->blk_outside_of_deal || b->blk_curbal == 0.0) return false;
  if ((b->blk_flags & kExcludedFromSupport) || !b->blk_classp) return false;
  if (has_combined_classes(b->blk_classp)) return false;
  if (t->t_kind != CMO_TK_ORDINARY || (t->t_type_marks & (kTypeOc | kTypePenalty | kTypeNim)))
    return false;
  return class_needs_group(deal, b->blk_classp);
}

void check_explicit_group(cmop deal, const tranche *t, const block *b) {
  if (!needs_explicit_group(deal, t, b)) return;
  const int32_t grade =
      cm_recent_deal(deal, kExplicitGroupCutoff) ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_LIGHT;
  cm_graded_errdief(deal, grade, CMO_MSG_EXPLICIT_GROUP,
                    dbgname_from_blockno(deal, b->blk_no).c_str(), name_of(t));
}

// For every block of the tranche: the rule marks, the block's group, the
// explicit-group check and the optional-redemption mark. False when a bad group number was
// reported and the error came back.
bool mark_from_blocks(cmop deal, tranche *t) {
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    const block *b = cm_trblk_block(deal, link);
    if (!b) continue;
    if (b->blk_rule_paid_int > 0) t->t_rule_paid_int = 1;
    if (b->blk_rule_arg) t->t_rule_arg = 1;
    const group *g = cm_group_at(deal, b->blk_groupno > 0 ? b->blk_groupno : 0);
    if (!g) {
      cm_group_errdieno(deal, b->blk_groupno);
      return false;
    }
    check_explicit_group(deal, t, b);
    t->t_optredeem_mark = std::max(t->t_optredeem_mark, g->g_optredeem_mark);
  }
  return true;
}

// Tranches that never count as paid down with a balance (`bal` the
// tranche's balance from its blocks).
bool never_paid_down_with_bal(cmop deal, const tranche *t, double bal) {
  const blkp surplus = deal->blocks.cmo_surplus_blkno > 0
                           ? cmo_blockno_p(deal, deal->blocks.cmo_surplus_blkno)
                           : nullptr;
  if (surplus && surplus->blk_trp == t) return true;
  if (t->t_rule_arg || bal < kZeroBalance || t->t_kind == CMO_TK_SYMVAR) return true;
  if (t->t_credp || t->t_expp || t->t_irrp || t->t_hedgep) return true;
  return (t->t_type_marks & kTypeOc) != 0;
}

bool collateral_kind(int32_t kind) {
  return kind == CMO_TK_COLLATERAL || kind == CMO_TK_XRS_GROUP || kind > 99;
}

// The paid-down-with-balance state and its second value.
void set_paid_down_states(cmop deal, tranche *t, double bal) {
  int8_t state = 0;
  if (never_paid_down_with_bal(deal, t, bal)) {
    state = 0;
  } else if (collateral_kind(t->t_kind)) {
    state = deal->run.cmo_coll_has_cmo ? 1 : 2;
  } else {
    state = static_cast<int8_t>(cm_tr_paid_down_with_bal_from_blocks(deal, t, 0));
    t->t_pd_with_bal = state;
    t->t_pd_with_bal2 =
        state == 1 ? static_cast<int8_t>(cm_tr_paid_down_with_bal_from_blocks(deal, t, 1)) : state;
    return;
  }
  t->t_pd_with_bal = t->t_pd_with_bal2 = state;
}

// The marks and states of each tranche. A deal with INDEPENDENT groups parsed whole (not for
// a partial update's groups) also gives each tranche its associated groups.
void derive_tranche_states(cmop deal, const std::vector<double> &bals) {
  const bool independent = deal->grp.has_independent_groups && !cm_partial_groups_in_force(deal);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!mark_from_blocks(deal, t)) return;
    set_paid_down_states(deal, t, balance_of(bals, t));
    if (independent) cm_set_v_tr_assoc_groupnos(deal, t);
  }
}

// A group's ORIG_COLL_BAL variable checked against its collateral, and an
// original balance of 0.0 filled in from the collateral.
void complete_group_balances(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    group *gp = cm_group_at(deal, g);
    if (!gp) continue;
    if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED) &&
        cm_find_stdvar(deal, CMO_STD_ORIG_COLL_BAL, g)) {
      cm_not_supported(deal, "Post-parse step", "cmo_validate_standardvar_orig_coll_bal");
      return;
    }
    if (gp->gp_orig_bal == 0.0) gp->gp_orig_bal = cm_coll_orig_bal(deal, g);
  }
}

// The notional comparison: a block notional on group g starts at the group's original balance,
// within the ORIG_COLL_BAL tolerance. Made only in the pricing open modes 0 and 5, and not while
// non-fatal errors are skipped.
void check_notional_group_balances(cmop deal) {
  const int32_t grade = cm_recent_deal(deal, kNotionalGroupCutoff) ? CMO_ERRCHK_MODERATE : 999;
  if (!cm_errchk_applies(deal, grade) || cm_skip_non_fatal_error(deal)) return;
  if (deal->open_mode != 0 && deal->open_mode != 5) return;
  const double tol = cm_deal_tolerance(deal, CMO_TOL_ORIG_COLL_BAL);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->blk_notional < kNotionalGroupBase) continue;
    const int32_t g = b->blk_notional - kNotionalGroupBase;
    const group *gp = cm_group_at(deal, g);
    if (!gp) {
      cm_group_errdieno(deal, g);
      return;
    }
    const double n = b->blk_origbal * b->blk_factor;
    if (n - gp->gp_orig_bal >= -tol && n - gp->gp_orig_bal <= tol) continue;
    cm_graded_errdief(deal, grade, CMO_MSG_NOTIONAL_GROUP_BAL,
                      dbgname_from_blockno(deal, b->blk_no).c_str(), n, g, gp->gp_orig_bal);
  }
}

// A notional block's state is its references' common state; notional chains deeper than this
// are a cycle of references and count as not paid down.
constexpr int32_t kMaxNotionalDepth = 64;

int32_t block_state(cmop deal, const tranche *t, const block *b, int32_t flag, int32_t depth);

int32_t tranche_state(cmop deal, const tranche *t, int32_t flag, int32_t depth) {
  bool some1 = false, some3 = false;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    const block *b = cm_trblk_block(deal, link);
    if (!b) continue;
    const int32_t r = block_state(deal, t, b, flag, depth);
    if (r == 0) return 0;
    some1 |= r == 1;
    some3 |= r == 3;
  }
  return some1 ? 1 : some3 ? 3 : 2;
}

int32_t reference_state(cmop deal, const block *b, int32_t ref, int32_t flag, int32_t depth) {
  if (b->blk_notional == kNotionalOnTranches) {
    const trp t = cmo_trancheno_p(deal, ref);
    return t ? tranche_state(deal, t, flag, depth + 1) : 0;
  }
  const blkp r = cmo_blockno_p(deal, ref);
  return r ? block_state(deal, nullptr, r, flag, depth + 1) : 0;
}

int32_t notional_state(cmop deal, const block *b, int32_t flag, int32_t depth) {
  int32_t common = -1;
  for (const int32_t *ref = b->blk_notional_list; ref && *ref >= 0; ++ref) {
    const int32_t r = reference_state(deal, b, *ref, flag, depth);
    if (common >= 0 && r != common) return 0;
    common = r;
  }
  int32_t r = common < 0 ? 0 : common;
  if (b->blk_paid_down_when_expr && flag == 0) r = 1;
  return r;
}

int32_t block_state(cmop deal, const tranche *t, const block *b, int32_t flag, int32_t depth) {
  if (depth > kMaxNotionalDepth) return 0;
  const bool on_items =
      b->blk_notional == kNotionalOnTranches || b->blk_notional == kNotionalOnBlocks;
  int32_t r = on_items ? notional_state(deal, b, flag, depth)
                       : cmo_addl_check_block_paid_down(deal, b, 0, flag);
  const bool by_formula = b->blk_paid_down_when_expr && flag == 0;
  switch (b->blk_rule_paid_int) {
  case 1:
    if (t && (t->t_type_marks & kTypePenalty) && r != 0) r = by_formula ? 1 : 0;
    break;
  case 2:
    if (r != 0) r = by_formula ? 1 : 0;
    break;
  case 3:
    r = 0;
    break;
  default:
    break;
  }
  if (r == 2 && (b->blk_pd_writeup || deal->blocks.cmo_writeup_incl_paiddown == 1)) r = 3;
  return r;
}

} // namespace

int32_t cm_tr_paid_down_with_bal_from_blocks(cmop deal, const tranche *t, int32_t flag) {
  return tranche_state(deal, t, flag, 0);
}

int32_t cm_block_paid_down_with_bal(cmop deal, const tranche *t, const block *b, int32_t flag) {
  return block_state(deal, t, b, flag, 0);
}

void cm_validate_pricing_speed(cmop) {}

void cm_handle_export_definevars() {}

int32_t diff_between_daycounts(const daycount *a, const daycount *b) {
  if (a == b) return 0;
  if (!a || !b) return 1;
  if (a->method != b->method || a->bond != b->bond) return 1;
  if (a->method != DC_VECTOR) return 0;
  const daycount &longer = a->last >= b->last ? *a : *b;
  const daycount &other = a->last >= b->last ? *b : *a;
  for (int32_t i = 0; i <= longer.last; ++i) {
    const int32_t j = std::min(i, other.last);
    const int32_t x = i < static_cast<int32_t>(longer.vector.size()) ? longer.vector[i] : -1;
    const int32_t y = j >= 0 && j < static_cast<int32_t>(other.vector.size()) ? other.vector[j] : -1;
    if (x != y) return 1;
  }
  return 0;
}

int32_t diff_between_businessday(const businessday *a, const businessday *b) {
  if (a == b) return 0;
  if (!a || !b) return 1;
  return a->convention != b->convention || a->count != b->count || a->calendar != b->calendar;
}

int32_t diff_between_block_stages(const block *a, const block *b) {
  const stage &sa = a->blk_base_stage, &sb = b->blk_base_stage;
  if (diff_between_daycounts(sa.stage_daycount.get(), sb.stage_daycount.get())) return 1;
  if (diff_between_businessday(sa.stage_busday.get(), sb.stage_busday.get())) return 1;
  return sa.stage_next || sb.stage_next ? 1 : 0;
}

void cm_validate_orig_bals(cmop deal) {
  const std::vector<double> bals = tranche_balances(deal);
  check_test_balances(deal, bals);
  check_symvars(deal);
  derive_tranche_states(deal, bals);
  mark_shared_coupon_caps(deal);
  set_modeling_codes(deal);
  check_full_names(deal);
  complete_group_balances(deal);
  check_notional_group_balances(deal);
  check_single_tranche_list(deal);
}
