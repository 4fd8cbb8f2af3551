// Notional lists, notional balance formulas and intrinsic balance ratios of blocks.
#include "parser/tranches/notional_lists.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

// Reads what a notional block's balance follows and stores it on the block: other blocks or
// tranches by number, begin and end formulas, or an intrinsic ratio. Names are turned into numbers
// as they are read, and one name goes to blk_notional_group while several go to a list ended by
// -1. Once the names are stored, the targets are looked up again by number to report a formula
// that has no end. New lists and ratio records are attached to the block only when complete.
const char CMO_MSG_NOTIONAL_SELF[] =
    "For deal %.200s tranche/block %s is not allowed to be NOTIONAL WITH itself";
const char CMO_MSG_NOTIONAL_NO_END[] =
    "For deal %.200s tranche/block %s is NOTIONAL WITH tranche or block that contains a NOTIONAL "
    "FORMULA BEGIN but without NOTIONAL FORMULA END.  Must provide END FORMULA in target block.";
const char CMO_MSG_NOTIONAL_LIST_LONG[] =
    "For deal %.200s tranche/block %s NOTIONAL WITH list has more than %d names";
const char CMO_MSG_INTRINSIC_TWICE[] = "INTRINSIC_BALANCE_RATIO already defined for block %d";

namespace {

constexpr uint8_t kNotionalFormula = 5;
constexpr int32_t kEndCheckLevel = CMO_ERRCHK_EXTENDED;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kMostNames = CMO_NOTIONAL_LIST_ROOM - 1;

// INTRINSIC_BALANCE_RATIO kinds; entry 0 is a placeholder no upper-cased text matches.
const char *const kRatioKinds[] = {"none", "CONSTANT", "EXCHANGE_RATE", nullptr};
// These values are positions in kRatioKinds, so the two must change together; the placeholder at
// entry 0 makes CONSTANT 1 and EXCHANGE_RATE 2.
enum : int32_t { RATIO_CONSTANT = 1, RATIO_EXCHANGE_RATE = 2 };

std::string blockname(cmop deal, blkp b) { return dbgname_from_blockno(deal, b->blk_no); }

// The number a name read at the cursor stands for.
int32_t read_target(cmop deal, int32_t kind) {
  // The name passes through the deal's one tmp_trname, so it must be resolved to a number before
  // the next name is read.
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  return trblkname_trno_blockno(deal, name.data(), kind);
}

// Only the end formula is tested: a block of the formula kind counts even when its begin formula
// is missing too.
bool formula_without_end(const block &b) {
  return b.blk_notional == kNotionalFormula && !b.blk_notional_end;
}

// The list after its first name: names while separators follow; false when it was refused.
bool read_list(cmop deal, blkp b, int32_t kind, int32_t first) {
  int32_t *list = cmo_alloc_vector<int32_t>(deal, CMO_NOTIONAL_LIST_ROOM);
  if (!list) return false;
  int32_t n = 0;
  list[n++] = first;
  // The caller has already taken the separator after the first name, so a name is read before the
  // next separator is looked for.
  do {
    // Tested before each store, this keeps one slot for the end mark: with 99 names stored, n is
    // 99 and another separator means refusal, while a list that stops there puts -1 in list[99],
    // the last slot.
    if (n == kMostNames) {
      cmo_release(deal, list);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOTIONAL_LIST_LONG, deal->deal_name.c_str(),
                 blockname(deal, b).c_str(), kMostNames);
      return false;
    }
    list[n++] = read_target(deal, kind);
  } while (pars_block_separator(deal));
  list[n] = -1;
  // The earlier list is released only now, so a refused list leaves the block's old one in place.
  cmo_release(deal, b->blk_notional_list);
  b->blk_notional_list = list;
  // The -1 tells check_targets to walk the list, since it looks at the group number first.
  b->blk_notional_group = -1;
  return true;
}

// The level-12 report of a target whose notional formula has no end formula.
void check_targets(cmop deal, blkp b, int32_t kind) {
  if (!cm_errchk_applies(deal, kEndCheckLevel)) return;
  // The two sets of kinds differ: blocks are 1 in a name list but 3 as a target, so passing the
  // list kind straight on would make every block lookup answer 0.
  const int32_t target_kind =
      kind == CMO_NOTIONAL_LIST_TRANCHES ? CMO_NTL_TARGET_TRANCHE : CMO_NTL_TARGET_BLOCK;
  bool found = false;
  if (b->blk_notional_group >= 0) {
    found = cm_is_notional_formula_begin_no_end_trblk(deal, b->blk_notional_group, target_kind);
  } else if (b->blk_notional_list) {
    // The walk stops at the first target found, so several bad targets still give one message.
    for (const int32_t *p = b->blk_notional_list; *p != -1 && !found; ++p)
      found = cm_is_notional_formula_begin_no_end_trblk(deal, *p, target_kind);
  }
  if (found)
    cm_graded_errdief(deal, kEndCheckLevel, CMO_MSG_NOTIONAL_NO_END, deal->deal_name.c_str(),
                      blockname(deal, b).c_str());
}

trp tranche_numbered(cmop deal, int32_t number) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == number) return t;
  return nullptr;
}

blkp block_numbered(cmop deal, int32_t number) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_no == number) return b;
  return nullptr;
}

// One formula read into the slot, replacing what it held.
void read_formula(cmop deal, exprp &slot) {
  free_expr_unlink(slot);
  // The slot is emptied before parsing so that the block does not point at the freed expression
  // while the new one is read.
  slot = nullptr;
  slot = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  cm_pars_end_expr(deal);
}

} // namespace

void cm_pars_notional_list(cmop deal, blkp b, int32_t kind) {
  const int32_t first = read_target(deal, kind);
  if (!pars_block_separator(deal)) {
    b->blk_notional_group = first;
    if (kind == CMO_NOTIONAL_LIST_BLOCKS && first == b->blk_no) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOTIONAL_SELF, deal->deal_name.c_str(),
                 blockname(deal, b).c_str());
      return;
    }
  } else if (!read_list(deal, b, kind, first)) {
    return;
  }
  check_targets(deal, b, kind);
}

int32_t cm_is_notional_formula_begin_no_end_trblk(cmop deal, int32_t number, int32_t kind) {
  if (kind == CMO_NTL_TARGET_BLOCK) {
    const blkp b = block_numbered(deal, number);
    return b && formula_without_end(*b) ? 1 : 0;
  }
  if (kind != CMO_NTL_TARGET_TRANCHE) return 0;
  const trp t = tranche_numbered(deal, number);
  if (!t) return 0;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    // A link may carry only the block's number, in which case the block is searched for in the
    // deal's list.
    const blkp b = l->blk ? l->blk : block_numbered(deal, l->blk_no);
    if (b && formula_without_end(*b)) return 1;
  }
  return 0;
}

void cm_pars_blk_notional_balance_formula(cmop deal, blkp b, int32_t end_default) {
  // BEGIN is looked for before END, so a record giving both must give them in that order.
  if (pars_maybe_len(deal, "BEGIN")) read_formula(deal, b->blk_notional_begin);
  if (pars_maybe_len(deal, "END")) read_formula(deal, b->blk_notional_end);
  // The block's slots are tested, not the words just read, so a formula kept from an earlier
  // record also prevents a bare formula from being read here.
  if (b->blk_notional_begin || b->blk_notional_end) return;
  read_formula(deal, end_default ? b->blk_notional_end : b->blk_notional_begin);
}

void cm_pars_intrinsic_balratio(cmop deal, blkp b) {
  if (b->blk_intrinsic_balratio) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INTRINSIC_TWICE, b->blk_no);
    return;
  }
  // The kind is collected in a local record first; an unknown kind or a missing currency returns
  // with the block unchanged, so a later record can still define the ratio.
  const int32_t kind = pars_ith_name_from_list2(deal, kRatioKinds, 0, 1, kWholeWord, -1);
  cmo_intrinsic_balratio r;
  r.ibr_kind = kind;
  if (kind == RATIO_CONSTANT) {
    r.ibr_constant = pars_dbl(deal);
  } else if (kind == RATIO_EXCHANGE_RATE) {
    pars_exact_char(deal, '[');
    r.ibr_from_currency = cm_pars_currency(deal);
    pars_exact_char(deal, ',');
    r.ibr_to_currency = cm_pars_currency(deal);
    pars_exact_char(deal, ']');
    if (!r.ibr_from_currency || !r.ibr_to_currency) return;
  } else {
    return;
  }
  cmo_intrinsic_balratio *made = cmo_alloc_record<cmo_intrinsic_balratio>(deal);
  if (!made) return;
  *made = r;
  b->blk_intrinsic_balratio = made;
}
