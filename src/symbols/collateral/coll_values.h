// COLL(): the period values of the deal's collateral groups (balances, principal and interest,
// losses, penalties, shortfalls, payment-in-kind amounts, forbearance, delinquent payments,
// bond values, dates and flags), for one group or summed over several, with an optional month
// lag, some of them assignable.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_COLL_NOT_SUPPORTED[];  // "COLL(\"%s\"): %s is not supported yet"
extern const char CMO_MSG_COLL_CANT_ASSIGN[];    // "CMOSYMBL: fcn COLL(\"%s\") can not be assigned"
extern const char CMO_MSG_COLL_BAD_ITEM[];       // "Bad COLL() argument: %d "

// The items by code: cm_coll_symname (parser/front/arg_types.h).
constexpr int32_t CMO_COLL_N_ITEMS = 77;
// The marker of a group argument given by an expression: the expression's number follows.
constexpr double CMO_COLL_GROUP_EXPR = 9632.0;

// `args`: an optional LAGMON code (9001 to 9514), then the group arguments (group 0 without
// any). With `assign` set the call is the target of an assignment of `value`.
double cmo_eval_coll_symnames(cmop deal, int32_t item, const double *args, int32_t nargs,
                              int32_t assign, double value);
