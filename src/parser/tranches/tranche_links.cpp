// The links after the last record. The sums of the shares start from 0 on every run, so a run
// after an update file checks the same sums as the run after the deal file.
#include "parser/tranches/tranche_links.h"

#include <cstring>

#include "clock/tranche_balances.h"
#include "deal/errors/graded_errors.h"
#include "parser/tranches/class_pseudo_tranches.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tolerances.h"
#include "deal/items/tranche_notional_types.h"
#include "deal/record/trading_accuracy.h"
#include "parser/front/tolerance_values.h"
#include "parser/tranches/py_basis.h"

const char CMO_MSG_BLOCK_NOT_REFERENCED[] = "Block %d never referenced by any tranche ";
const char CMO_MSG_BAD_PRIN_ALLOCATION[] =
    "Bad allocation of blocks to tranches. Total Principal distributed from Block %d = %.1f %%";
const char CMO_MSG_BAD_INT_ALLOCATION[] =
    "Bad allocation of blocks to tranches. Total Interest distributed from Block %d = %.1f %%";
const char CMO_MSG_OC_PURELY_NOTIONAL[] =
    "For deal %.200s \"%s\" tranche \"%s\" has type \"OC\" and is purely notional";
const char CMO_MSG_OC_NO_PAID_DOWN_WHEN[] =
    "For deal %.200s tranche \"%s\" has \"OC\" type but no PAID_DOWN_WHEN syntax";
const char CMO_MSG_PY_GROUPS_DIFFER[] =
    "For deal %.200s \"%s\" tranche \"%s\" with blocks from different groups requires explicit "
    "PY_BASIS ";
const char CMO_MSG_NOTIONAL_FORMULA_END[] =
    "Deal %.200s tranche \"%s\" with NOTIONAL FORMULA BEGIN but without NOTIONAL FORMULA END "
    "requires all NOTIONAL FORMULA blocks with the same notation";
const char CMO_MSG_NO_PAY_RULES[] = "No pay rules modeled; deal is for info purposes only.";

namespace {

constexpr double kPrincipalShareMin = 1e-5;
constexpr double kPayingBalanceMin = 0.0005;
constexpr double kAllocLow = 0.99;
constexpr double kAllocHigh = 1.01;
constexpr double kPaydownTolMin = 0.0051;
constexpr uint16_t kCreditSupportBits = 3;
constexpr uint8_t kNotionalFormula = 5;
constexpr uint8_t kTypeOc = 1;
constexpr uint8_t kTypePenalty = 2;
constexpr int32_t kMixedGroups = -999;

const char *name_of(const tranche *t) { return cm_longname(&t->t_name); }
const char *type_of(const tranche *t) { return t->t_type ? t->t_type : ""; }

// A deal recent enough for the OC checks: with a control record, dated on or after `ctrl_from`;
// without, settled after 19980430.
bool recent_for_oc(cmop deal, int32_t ctrl_from) {
  return deal->ctrlno != 0 ? deal->ctrlno_date >= ctrl_from : deal->settle_date > 19980430;
}

// The two EXTENDED checks of OC tranches in recent deals.
void oc_checks(cmop deal, const tranche *t) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  if ((t->t_type_marks & kTypeOc) && t->t_notional_type == CMO_TR_NOTIONAL_WHOLE &&
      recent_for_oc(deal, 20070202))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_OC_PURELY_NOTIONAL,
                      deal->deal_name.c_str(), type_of(t), name_of(t));
  const char *type = type_of(t);
  if ((std::strstr(type, "_OC") || std::strstr(type, "OC_")) && !t->t_paid_down_when &&
      recent_for_oc(deal, 20070302))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_OC_NO_PAID_DOWN_WHEN,
                      deal->deal_name.c_str(), name_of(t));
}

// First pass over one tranche: its blocks learn they are referenced (and declared), the
// tranche its notional type, principal and outside marks; then the OC checks and the paying
// test.
void link_tranche(cmop deal, trp t) {
  t->t_no_principal = 1;
  t->t_notional_type = CMO_TR_NOTIONAL_UNSET;
  blkp own = nullptr;
  if (t->t_class_no != 0 && !cm_class_pseudo_own_block(deal, t, &own)) return;
  bool all_outside = t->t_blocks != nullptr;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    b->blk_referenced = 1;
    if (b == own) continue;
    if (b->blk_outside_of_deal) {
      t->t_outside_of_deal = 1;
      t->t_cs_flags |= kCreditSupportBits;
    } else {
      all_outside = false;
      if (t->t_declared == 1) b->blk_declared = 1;
    }
    update_tranche_notional_type_from_block(t, b, l);
  }
  oc_checks(deal, t);
  if (t->t_declared == 1 && !t->t_no_principal && t->t_notional_type != CMO_TR_NOTIONAL_WHOLE &&
      t->t_origbal >= kPayingBalanceMin) {
    deal->blocks.cmo_no_paying_tranche = 0;
    if (!all_outside) deal->blocks.cmo_only_outside_tranches = 0;
  }
}

// The price/yield basis of a tranche that gave none.
void default_py_basis(cmop deal, trp t) {
  if (t->t_py_basis_kind != 0) return;
  t->t_py_basis_kind = 1;
  if (!t->t_type || !*t->t_type) return;
  if (t->t_wac_io && t->t_notional_type == CMO_TR_NOTIONAL_PART) {
    t->t_py_basis_kind = 2;
    deal->blocks.cmo_py_notional_used = 1;
  }
  if (!(t->t_type_marks & (kTypeOc | kTypePenalty))) return;
  if (t->t_notional_type != CMO_TR_NOTIONAL_NONE) {
    t->t_py_basis_kind = 2;
    deal->blocks.cmo_py_notional_used = 1;
    return;
  }
  int32_t g = cm_tranche_groupno(deal, t->t_trno);
  if (g == kMixedGroups) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PY_GROUPS_DIFFER,
                      deal->deal_name.c_str(), type_of(t), name_of(t));
    g = 0; // the whole collateral, also when the check does not run
  }
  cm_set_py_group_basis(deal, t, g);
}

// The EXTENDED check that the NOTIONAL FORMULA blocks of a tranche all give an END formula or
// all give none.
void notional_formula_check(cmop deal, trp t) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  int32_t formulas = 0, without_end = 0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b || (b->blk_notional != kNotionalFormula && b->blk_cpnbal_notional != kNotionalFormula))
      continue;
    ++formulas;
    if (!b->blk_notional_end) ++without_end;
  }
  if (without_end > 0 && without_end < formulas)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_NOTIONAL_FORMULA_END,
                      deal->deal_name.c_str(), name_of(t));
}

// Second pass over one tranche: its default basis; for a declared tranche the shares it takes
// from its blocks.
void allocate_tranche(cmop deal, trp t) {
  default_py_basis(deal, t);
  if (t->t_declared != 1) return;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    b->blk_prin_alloc += static_cast<float>(l->prin_share);
    b->blk_int_alloc += static_cast<float>(l->int_share);
    if (t->t_pass_thru) b->blk_no_cleanup = 1;
  }
  notional_formula_check(deal, t);
}

// The block pass: the paydown tolerance, the referenced test and the allocation sums.
void check_block(cmop deal, blkp b, double cleanup) {
  if (b->blk_origbal > 0.0) {
    b->blk_paydown_tol = b->blk_origbal * cleanup;
    if (b->blk_paydown_tol < kPaydownTolMin) b->blk_paydown_tol = kPaydownTolMin;
  }
  if (b->blk_no_cleanup) b->blk_paydown_tol = 0.0;
  if (!b->blk_referenced) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLOCK_NOT_REFERENCED, b->blk_no);
    return;
  }
  if (!b->blk_declared) return;
  const double prin = b->blk_prin_alloc, interest = b->blk_int_alloc;
  if (prin < kAllocLow || prin > kAllocHigh)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_PRIN_ALLOCATION, b->blk_no, prin * 100.0);
  if (interest < kAllocLow || interest > kAllocHigh)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_INT_ALLOCATION, b->blk_no, interest * 100.0);
}

// The residual tranche gets its name when a TRANCHE record declared it.
void name_residual(cmop deal) {
  trp r = deal->items.cmo_trp_list;
  if (!deal->blocks.cmo_residual_declared || !r) return;
  cmo_free_embed_longname(deal, &r->t_name);
  std::memset(r->t_name.text, 0, sizeof r->t_name.text);
  r->t_name.text[0] = 'R';
}

} // namespace

void update_tranche_notional_type_from_block(trp t, const block *b, const trblk *link) {
  const bool with = b->blk_notional != 0, cpnbal = b->blk_cpnbal_notional != 0;
  switch (t->t_notional_type) {
  case CMO_TR_NOTIONAL_UNSET:
    t->t_notional_type = with     ? CMO_TR_NOTIONAL_WHOLE
                         : cpnbal ? CMO_TR_NOTIONAL_PART
                                  : CMO_TR_NOTIONAL_NONE;
    break;
  case CMO_TR_NOTIONAL_NONE:
    if (with || cpnbal) t->t_notional_type = CMO_TR_NOTIONAL_PART;
    break;
  case CMO_TR_NOTIONAL_WHOLE:
    if (!with) t->t_notional_type = CMO_TR_NOTIONAL_PART;
    break;
  default: break;
  }
  if (link->prin_share > kPrincipalShareMin) t->t_no_principal = 0;
}

void cm_bts_ptrs_create(cmop deal, int32_t) {
  deal->rec_cursor = nullptr;
  make_vtranches(deal);
  make_vblocks(deal);
  cm_make_rtranches(deal);
  cmo_calc_bals(deal, 10, 1, nullptr, nullptr);
  cmo_block_fields &f = deal->blocks;
  f.cmo_no_paying_tranche = 1;
  f.cmo_only_outside_tranches = 1;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) link_tranche(deal, t);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    b->blk_prin_alloc = b->blk_int_alloc = 0.0f;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) allocate_tranche(deal, t);
  name_residual(deal);
  f.cmo_months_per_period = 1;
  if (deal->cmo_no_payrules) {
    cm_set_not_at_trading_accuracy(deal, CMO_MSG_NO_PAY_RULES);
    return;
  }
  const double cleanup = cm_deal_tolerance(deal, CMO_TOL_CLEANUP);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) check_block(deal, b, cleanup);
  // The schedule number vector is not built: schedule look-ups walk the deal's schedule list.
}
