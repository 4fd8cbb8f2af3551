// The block family of the deal functions (see block_family.h): the frame every row shares.
#include "symbols/functions/block_family.h"

#include <array>
#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "symbols/functions/block_rows.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"
#include "symbols/functions/parent_borrowing.h"

const char CMO_MSG_CLASS_NOT_FULLY_DEFINED[] =
    "%s used for class %s but class not fully defined  ...";
const char CMO_MSG_BLK_FCN_IN_COLLAT_SUM[] =
    "Function \"%s\" is used within COLLAT SUM variable %s";
const char CMO_MSG_EXPECTS_CLASS[] = "%s() expects class# (or class's block#) but arg was %d";
const char CMO_MSG_CLASS_MORE_THAN_ONE_BLOCK[] =
    "%s used for class %s with more than one block  ...";

namespace {

// The weight below which an average reads as 0.
constexpr double kAverageFloor = 5e-05;

// The rows by their number, gathered once from the three tables.
using row_index = std::array<const blk_row *, CMO_N_FCN_BLK>;

row_index gather_rows() {
  row_index rows{};
  for (const blk_row *table : {blk_balance_rows, blk_interest_rows, blk_shortfall_rows})
    for (const blk_row *r = table; r->no >= 0; ++r) rows[r->no] = r;
  return rows;
}

// The row tables are constant-initialised, so they are complete before this is gathered.
const row_index g_rows = gather_rows();

const blk_row *row_of(int32_t row) { return g_rows[row]; }

// The running result after one more argument: amounts below the row's threshold (or the deal's
// near-zero tolerance when it sets one) read as 0.
double near_zero(cmop deal, double sum, double threshold) {
  if (threshold <= 0.0) return sum;
  const double tol = deal->syms.near_zero_tol > 0.0 ? deal->syms.near_zero_tol : threshold;
  return std::fabs(sum) < tol ? 0.0 : sum;
}

// The value of the row for argument `a`, answered by the parent deal in a worker copy. The
// parent sees the caller's whole argument list, not `a` alone: rows that read a second argument
// (EXCEED_ORIG_PCT's limit, INDEXVAL's index) must answer in a copy as they do in the deal.
double argument_value(blk_call &call, const blk_row &r, int32_t a) {
  const cm_parent_borrow borrow(call.deal);
  cmop own = call.deal;
  call.deal = borrow.deal();
  const double v = r.value(call, a);
  call.deal = own;
  return v;
}

} // namespace

const char *blk_fcn_name(int32_t row) { return lcl_fcnnames_blk[row]; }

// The lists are walked only for items added after the fast vectors were built.
blkp blk_block_lookup(cmop deal, int32_t no) {
  if (no < 1 || no > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return nullptr;
  }
  return cmo_blockno_p(deal, no);
}

classp blk_class_lookup(cmop deal, int32_t no) {
  if (no >= 0 || -no > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, -no);
    return nullptr;
  }
  return cmo_classno_p(deal, -no);
}

classp blk_full_class_arg(cmop deal, int32_t row, int32_t no) {
  classp c = blk_class_arg(deal, no);
  if (c && !c->class_vblocks) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NOT_FULLY_DEFINED, blk_fcn_name(row),
               cm_longname(&c->class_name));
    return nullptr;
  }
  return c;
}

classp cmsymbl_class_chk(cmop deal, int32_t row, int32_t no) {
  classp c = nullptr;
  if (no < 0) {
    c = blk_class_arg(deal, no);
  } else if (no >= 1 && no <= deal->items.cmo_nblocks) {
    c = cmo_blockno_p(deal, no)->blk_classp;
  }
  if (!c) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXPECTS_CLASS, blk_fcn_name(row), no);
  return c;
}

blkp blk_single_block(cmop deal, int32_t row, int32_t no) {
  if (no >= 0) return blk_block_arg(deal, no);
  classp c = blk_full_class_arg(deal, row, no);
  if (!c) return nullptr;
  if (c->class_nblocks > 1)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_MORE_THAN_ONE_BLOCK, blk_fcn_name(row),
               cm_longname(&c->class_name));
  if (c->class_nblocks < 1) return nullptr;
  return c->class_vblocks[0];
}

double blk_row_alone(cmop deal, int32_t row, int32_t a) {
  const blk_row &r = *row_of(row);
  blk_call call{deal, row, cm_deal_names(deal).fcn_start_blk + row, nullptr, 0, 0};
  return near_zero(deal, r.value(call, a), r.threshold);
}

double cm_eval_fcn_blk(cmop deal, int32_t fcnno, const double *args, int32_t nargs) {
  const int32_t row = fcnno - cm_deal_names(deal).fcn_start_blk;
  if (row < 0 || row >= CMO_N_FCN_BLK) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_FUNCTION, fcnno);
    return 0.0;
  }
  if (deal->syms.collat_accum_var != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BLK_FCN_IN_COLLAT_SUM, blk_fcn_name(row),
                      cm_show_varname(deal, deal->syms.collat_accum_var));
  const blk_row *known = row_of(row);
  if (!known || !known->value) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FUNCTION_NOT_SUPPORTED, blk_fcn_name(row));
    return 0.0;
  }
  const blk_row &r = *known;
  if (r.marks & kBlkMarkPay) blk_raise_mark(deal->items.dyn_value_flag);
  if (r.marks & kBlkMarkBal) blk_raise_mark(deal->items.blk_value_flag);
  blk_call call{deal, row, fcnno, args, nargs, 0};
  double result = 0.0;
  while (call.next < nargs && !call.stop) {
    int32_t a = static_cast<int32_t>(args[call.next++]);
    if (a == CMO_ARG_COMPUTED && call.next < nargs)
      a = cm_fcn_exp_computed(deal, fcnno, args[call.next++]);
    const double v = argument_value(call, r, a);
    if (r.combine == blk_combine::set || call.stop) result = v;
    else if (r.combine == blk_combine::add) result = near_zero(deal, result + v, r.threshold);
  }
  if (r.combine != blk_combine::average) return result;
  return std::fabs(call.avg_den) >= kAverageFloor ? call.avg_num / call.avg_den : 0.0;
}
