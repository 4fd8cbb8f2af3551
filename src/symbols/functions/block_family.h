// The block family of the deal functions: the functions that give formulas, payment rules and
// triggers the balances of blocks (the paid units of a tranche) and of classes. An argument is a
// block number, or a class number negated; the pair 9632, n stands for the value of the deal's
// argument expression n, rounded to the nearest integer.
//
// Built so far: ORIG_BBAL, BBAL, BLOCKNO and NOTIONAL_BBAL. Every other function of the family
// raises "CMOSYMBL: function \"<name>\" is not supported yet" (fatal), as the whole family did.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "%s used for class %s but class not fully defined  ..." (fatal): a class without its list of
// member blocks.
extern const char CMO_MSG_CLASS_NOT_FULLY_DEFINED[];
// "Function \"%s\" is used within COLLAT SUM variable %s" (MODERATE).
extern const char CMO_MSG_BLK_FCN_IN_COLLAT_SUM[];

// The value of block-family function `fcnno` (its absolute number) over the arguments: the sum
// of the function's value for each argument, amounts of magnitude below 0.0005 (or below the
// deal's near-zero tolerance when that is set) read as 0 after every argument. In a worker copy
// each argument is answered by the parent deal. No arguments give 0.
double cm_eval_fcn_blk(cmop deal, int32_t fcnno, const double *args, int32_t nargs);
