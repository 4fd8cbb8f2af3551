// The group family of the deal functions: the functions that read values of collateral groups
// (balance-weighted rates and margins, the shifting-interest fraction and its reduction, the
// cash of the period, master servicing fees, losses by loss type and their limits, excess
// interest, the group's minimum rate, life cap and remaining term, its name, its reinvestment
// income). An argument is a group number; the pair
// 9632, n stands for the value of the deal's argument expression n, rounded to the nearest
// integer. The values come from the collateral group queries (group_fcn_services.h).
//
// A function whose query or deal value is not kept yet raises "CMOSYMBL: function \"<name>\" is
// not supported yet" (fatal).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

extern const char CMO_MSG_MASTER_SERV_NOT_DEFINED[]; // "! MASTER_SERVICING_FEE not yet defined"
// "COLL_END_NETRATE for non-ground group %d is not supported"
extern const char CMO_MSG_END_NETRATE_NON_GROUND[];
// "CMOSYMBL: CF_REINV_INCOME(%d) not allowed because group %d is not a rootlist group"
extern const char CMO_MSG_CF_REINV_NOT_ROOTLIST[];

// The deal's collection amount of the period: the collection account's cash once the period's
// collateral cash has joined it (the period driver keeps it; a SWAP deal's class COUPON lifts
// it to 1e20, no limit). It is the value of the system symbol COLLECTION and the cap of the
// function COLLECTION.
double cm_deal_collection(cmop deal);

// The value of group-family function `fcnno` (its absolute number) over the group arguments. A
// one-group function given another count is the argument-count error; the rate functions weigh
// each group's rate by its balance. `assign` set with DELINQ_LOSS_ACCUM stores `assign_value` as
// the group's delinquency loss accumulation first.
double cm_eval_fcn_grp(cmop deal, exprp expr, int32_t fcnno, const double *args, int32_t nargs,
                       bool assign, double assign_value);
