// The rows of the block family behind cm_eval_fcn_blk: the record each row is evaluated with,
// the argument lookups and class sums the rows share, and the three row tables (balances and
// class measures; payments, interest and coupons; shortfalls, writedowns and paybacks).
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"
#include "symbols/collateral/class_block_sums.h"

// One call of a block function while its arguments are walked. A row reads the resolved
// argument it is given; the few rows that look further (the decimals of EXCEED_ORIG_PCT, the
// index number of INDEXVAL) read `args` from `next` on and may step `next` over what they take.
struct blk_call {
  cmop deal;
  int32_t row;
  int32_t fcnno;
  const double *args;
  int32_t nargs;
  int32_t next;          // index of the argument after the one being evaluated
  double avg_num = 0.0;  // AVG_COUPON and AVG_MARGIN: weighted sum
  double avg_den = 0.0;  // and its weight
  bool stop = false;     // the row's value is the call's value; later arguments are not read
  bool flagged = false;  // HAS_EXPLICIT_MORE_INT_PAYRULE: a block already gave the 1
};

// How a row's value enters the call's result.
enum class blk_combine : uint8_t {
  add,     // added, then the near-zero rule of the row
  set,     // the result becomes the value
  average, // the row fills avg_num and avg_den; the result is their quotient at the end
};

using blk_row_fn = double (*)(blk_call &call, int32_t arg);

// The dependency marks a row raises on the deal, so that the coupon evaluators can tell a
// formula that depends on the period's payments or on class balances: the payment mark
// (`dyn_value_flag`) and the balance mark (`blk_value_flag`).
enum : uint8_t {
  kBlkMarkNone = 0,
  kBlkMarkPay = 1,
  kBlkMarkBal = 2,
};

struct blk_row {
  int32_t no;         // position in lcl_fcnnames_blk
  blk_row_fn value;   // NULL: the row is not built
  double threshold;   // amounts of smaller magnitude read as 0; 0 for no near-zero rule
  blk_combine combine;
  uint8_t marks = kBlkMarkNone; // the dependency marks the row raises
};

// Raises the deal's mark to at least 1 (a 2 the coupon evaluator left stays).
inline void blk_raise_mark(uint8_t &mark) {
  if (mark < 1) mark = 1;
}

// The near-zero thresholds of the rows: balances and accumulations, and period amounts.
constexpr double kBlkT1 = 0.0005;
constexpr double kBlkT2 = 5e-05;

// "%s() expects class# (or class's block#) but arg was %d" (fatal).
extern const char CMO_MSG_EXPECTS_CLASS[];
// "%s used for class %s with more than one block  ..." (fatal).
extern const char CMO_MSG_CLASS_MORE_THAN_ONE_BLOCK[];

// The name of the row.
const char *blk_fcn_name(int32_t row);
// The lookups behind blk_block_arg and blk_class_arg: the range checks and the list walks.
blkp blk_block_lookup(cmop deal, int32_t no);
classp blk_class_lookup(cmop deal, int32_t no);

// The block of a positive number; outside 1 .. the block count "Bad block# %d" (fatal, NULL).
// Numbers inside the fast vector are read from it here, since every row asks.
inline blkp blk_block_arg(cmop deal, int32_t no) {
  const cmo_items &items = deal->items;
  if (no >= 1 && no <= items.cmo_nblocks && no <= items.cmo_nblkp_vect && items.cmo_blkp_vect &&
      items.cmo_blkp_vect[no])
    return items.cmo_blkp_vect[no];
  return blk_block_lookup(deal, no);
}
// The class of a negative number; outside the classes "Bad class# %d" (fatal, NULL).
inline classp blk_class_arg(cmop deal, int32_t no) {
  const cmo_items &items = deal->items;
  if (no < 0 && -no <= items.cmo_nclasses && -no <= items.cmo_nvclasses && items.cmo_vclasses &&
      items.cmo_vclasses[-no])
    return items.cmo_vclasses[-no];
  return blk_class_lookup(deal, no);
}
// As blk_class_arg, and the class must have its member list (class not fully defined, fatal).
classp blk_full_class_arg(cmop deal, int32_t row, int32_t no);
// A class argument: a class number negated, or a block standing for its class; neither is
// "%s() expects class# (or class's block#) but arg was %d" (fatal, NULL).
classp cmsymbl_class_chk(cmop deal, int32_t row, int32_t no);
// The single block of a block-or-class argument: the block, or the only member of a class that
// has its members (a class of more members is fatal; its first member stands then).
blkp blk_single_block(cmop deal, int32_t row, int32_t no);

// A block-or-class row of one amount: the block's, or the class sum (0 over a class without
// members; the rows that need the members check them themselves).
template <typename F> double blk_block_or_class(blk_call &call, int32_t a, F value) {
  if (a < 0) {
    classp c = blk_class_arg(call.deal, a);
    return c ? cm_class_sum_blks2(call.deal, c, value, 0) : 0.0;
  }
  blkp b = blk_block_arg(call.deal, a);
  return b ? value(b) : 0.0;
}

// Whether the block pays in the current period (the interest step's pay-period test); false
// when the payment layer's services are missing, after their not-supported error.
bool blk_pays_now(cmop deal, int32_t row, blkp b);

// The value of a row on one argument, as the evaluator would give it for that argument alone
// (the rows defined on other rows ask them so).
double blk_row_alone(cmop deal, int32_t row, int32_t a);

// The row tables of the three kinds of block functions; each ends with a row numbered -1.
extern const blk_row blk_balance_rows[];
extern const blk_row blk_interest_rows[];
extern const blk_row blk_shortfall_rows[];

// Row numbers that rows of other kinds ask for.
enum : int32_t {
  kBlkOrigBbal = 0,
  kBlkBbal = 1,
  kBlkBbalNopik = 2,
  kBlkIntshortAccum = 18,
  kBlkPrincshortAccum = 19,
  kBlkBlockno = 24,
  kBlkCouponcapAccum = 28,
  kBlkWdbalAccum = 29,
  kBlkWdbalintAccum = 30,
  kBlkIntshortLossAccum = 32,
  kBlkNsIntshortAccum = 46,
};
