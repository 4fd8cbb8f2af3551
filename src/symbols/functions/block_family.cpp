// The block family of the deal functions (see block_family.h).
#include "symbols/functions/block_family.h"

#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"
#include "symbols/functions/parent_borrowing.h"

const char CMO_MSG_CLASS_NOT_FULLY_DEFINED[] =
    "%s used for class %s but class not fully defined  ...";
const char CMO_MSG_BLK_FCN_IN_COLLAT_SUM[] =
    "Function \"%s\" is used within COLLAT SUM variable %s";

namespace {

// Positions in lcl_fcnnames_blk of the functions built here.
enum : int32_t {
  kOrigBbal = 0,
  kBbal = 1,
  kBlockno = 24,
  kNotionalBbal = 38,
};

// The notional kind of a block whose balance a notional-balance formula defines, and of a class
// whose notional balance the rules keep (NOTIONAL_WITH_RULES).
constexpr uint8_t kFormulaNotional = 5;
constexpr int8_t kRulesNotionalClass = 4;

// Balances of magnitude below this read as 0 (when the deal sets no near-zero tolerance).
constexpr double kBalanceNearZero = 0.0005;

const char *fcn_name(int32_t row) { return lcl_fcnnames_blk[row]; }

// The running result after one more argument: amounts near zero read as 0.
double near_zero(cmop deal, double sum) {
  const double tol = deal->syms.near_zero_tol > 0.0 ? deal->syms.near_zero_tol : kBalanceNearZero;
  return std::fabs(sum) < tol ? 0.0 : sum;
}

// The block of a positive argument; a number outside 1 .. the deal's block count is
// "Bad block# %d" (fatal).
blkp block_arg(cmop deal, int32_t no) {
  if (no < 1 || no > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return nullptr;
  }
  return cmo_blockno_p(deal, no);
}

// The class of a negative argument, which must have its member blocks; a number outside 1 ..
// the deal's class count is "Bad class# %d" (fatal).
classp class_arg(cmop deal, int32_t row, int32_t no) {
  if (-no > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, -no);
    return nullptr;
  }
  classp c = cmo_classno_p(deal, -no);
  if (c && !c->class_vblocks) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NOT_FULLY_DEFINED, fcn_name(row),
               cm_longname(&c->class_name));
    return nullptr;
  }
  return c;
}

// BBAL of a block: its current balance. A block whose notional balance a formula defines reads
// the balance of its optimal-interest calculation once the run has started, which is not built.
double block_bbal(cmop deal, blkp b) {
  if (b->blk_notional == kFormulaNotional && (b->blk_notional_begin || b->blk_notional_end) &&
      deal->clock.startper <= deal->curper) {
    cm_not_supported(deal, "BBAL of a block with a notional-balance formula",
                     cm_longname(&b->blk_trp->t_name));
    return b->blk_curbal;
  }
  return b->blk_curbal;
}

// The value of one row for one resolved argument.
double row_value(cmop deal, int32_t row, int32_t a) {
  if (row == kBlockno) return a;
  if (a < 0) {
    classp c = class_arg(deal, row, a);
    if (!c) return 0.0;
    switch (row) {
    case kOrigBbal: return c->class_origbal;
    case kBbal: return c->class_curbal;
    default: // NOTIONAL_BBAL
      return c->class_notional_kind == kRulesNotionalClass ? c->class_notional_bal
                                                            : c->class_curbal;
    }
  }
  blkp b = block_arg(deal, a);
  if (!b) return 0.0;
  switch (row) {
  case kOrigBbal: return b->blk_origbal;
  case kBbal: return block_bbal(deal, b);
  default: return b->blk_curbal; // NOTIONAL_BBAL
  }
}

bool built(int32_t row) {
  return row == kOrigBbal || row == kBbal || row == kBlockno || row == kNotionalBbal;
}

} // namespace

double cm_eval_fcn_blk(cmop deal, int32_t fcnno, const double *args, int32_t nargs) {
  const int32_t row = fcnno - cm_deal_names(deal).fcn_start_blk;
  if (row < 0 || row >= CMO_N_FCN_BLK) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_FUNCTION, fcnno);
    return 0.0;
  }
  if (deal->syms.collat_accum_var != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BLK_FCN_IN_COLLAT_SUM, fcn_name(row),
                      cm_show_varname(deal, deal->syms.collat_accum_var));
  if (!built(row)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FUNCTION_NOT_SUPPORTED, fcn_name(row));
    return 0.0;
  }
  double result = 0.0;
  for (int32_t i = 0; i < nargs; ++i) {
    int32_t a = static_cast<int32_t>(args[i]);
    if (a == CMO_ARG_COMPUTED && i + 1 < nargs) a = cm_fcn_exp_computed(deal, fcnno, args[++i]);
    const cm_parent_borrow borrow(deal);
    const double v = row_value(borrow.deal(), row, a);
    result = row == kBlockno ? v : near_zero(deal, result + v);
  }
  return result;
}
