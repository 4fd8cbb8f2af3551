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
#include "deal/items/credit_support.h"
#include "deal/items/symvar_table.h"
#include "parser/lexer/item_names.h"
#include "util/error_record.h"
#include "util/text.h"

const char CMO_MSG_TEST_BALANCE[] = "Test balance %.3f <> actual balance %.3f for tranche %s";
const char CMO_MSG_UNKNOWN_SYMVAR[] = "Tranche name %s is not a known SYMVAR ";
const char CMO_MSG_DUP_FULL_NAME[] =
    " For deal %.200s Tranche \"%s\" has duplicated FULL_NAME \"%s\" with tranche \"%s\"  ";
const char CMO_MSG_SINGLE_TRANCHE[] =
    "Tranche \"%s\" in single tranches only list \"%s\" does not exist in the deal %.200s ";

namespace {

constexpr double kTestBalanceTolerance = 0.001;

const char *name_of(const tranche *t) { return t->t_name.text; }

// Two texts equal in the way names are compared: the first characters alike (or one of them a
// blank), then equal but for spaces.
bool same_text(const char *a, const char *b) {
  if (a[0] != b[0] && a[0] != ' ' && b[0] != ' ') return false;
  return strcmp_mod_spaces(a, b) == 0;
}

// Step 1: a BALANCE test value must be the tranche's balance within 0.001.
void check_test_balances(cmop deal) {
  std::vector<double> bals(static_cast<size_t>(deal->items.cmo_ntranches) + 1, 0.0);
  cmo_calc_bals(deal, CMO_BALS_PER_TRANCHE, CMO_BALS_CURRENT, nullptr, bals.data());
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const double test = t->t_balance_keyword;
    if (test <= 0.0 || t->t_trno < 0 || t->t_trno > deal->items.cmo_ntranches) continue;
    const double b = bals[static_cast<size_t>(t->t_trno)];
    if (test < b - kTestBalanceTolerance || test > b + kTestBalanceTolerance)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TEST_BALANCE, test, b, name_of(t));
  }
}

// Step 2: a SYMVAR tranche whose variable was not known when it was declared must name one now.
void check_symvars(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_SYMVAR || t->t_symvar_bucket >= 0) continue;
    t->t_symvar_bucket = cm_symvar_lookup(deal, name_of(t));
    if (t->t_symvar_bucket < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_UNKNOWN_SYMVAR, name_of(t));
  }
}

// Steps 3a and 4: the first block's COUPONCAP is shared when every later block has the same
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

// Step 7: the modeling code of the pseudo and collateral tranche kinds: 4 for class and IRR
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

// Step 9: two tranches with the same FULL_NAME, both SYMVAR tranches or neither.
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

} // namespace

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
  check_test_balances(deal);
  check_symvars(deal);
  mark_shared_coupon_caps(deal);
  set_modeling_codes(deal);
  check_full_names(deal);
  check_single_tranche_list(deal);
  cm_not_supported(deal, "Post-parse step", "cm_validate_orig_bals tranche states");
}
