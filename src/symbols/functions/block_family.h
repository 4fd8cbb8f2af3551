// The block family of the deal functions: the functions that give formulas, payment rules and
// triggers the balances of blocks (the paid units of a tranche) and of classes. An argument is a
// block number, or a class number negated; the pair 9632, n stands for the value of the deal's
// argument expression n, rounded to the nearest integer.
//
// A function of the family that reads what the deal does not keep yet raises
// "CMOSYMBL: function \"<name>\" is not supported yet" (fatal).
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// "%s used for class %s but class not fully defined  ..." (fatal): a class without its list of
// member blocks.
extern const char CMO_MSG_CLASS_NOT_FULLY_DEFINED[];
// "Function \"%s\" is used within COLLAT SUM variable %s" (MODERATE).
extern const char CMO_MSG_BLK_FCN_IN_COLLAT_SUM[];

// The value of block-family function `fcnno` (its absolute number) over the arguments: for most
// functions the sum of the function's value for each argument, amounts of magnitude below the
// function's threshold (0.0005 for balances and accumulations, 5e-05 for amounts of the period;
// the deal's near-zero tolerance when that is set) read as 0 after every argument. BLOCKNO,
// NDAYS_ACCRUE_INT take the last argument, AVG_COUPON and AVG_MARGIN average over the arguments
// and EXCEED_ORIG_PCT answers on the first. In a worker copy each argument is answered by the
// parent deal. No arguments give 0.
double cm_eval_fcn_blk(cmop deal, int32_t fcnno, const double *args, int32_t nargs);

// The excess subordination a class holds: its own amount when it collected excess
// subordination itself, else the sum over its subclasses (0 for a class without them).
double cmsymbl_class_excess_sub_amt(cmop deal, const cmo_class *c);
