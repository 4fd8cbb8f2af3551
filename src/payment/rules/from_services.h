// Services of the FROM step that read a rule's sources: the accrual of a FROM ACCRUAL OF list,
// the cash a cash-account source may use, and the subaccounts of a FROM SUBACCOUNT list.
#pragma once

#include <cstdint>

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

struct cmo_class;

extern const char CMO_MSG_OF_EXPECTED[];       // "from: \"OF\" accrual blocks expected"
extern const char CMO_MSG_SUBACCT_NOT_V[];     // "FROM: SUBACCOUNT not V0..V9"
extern const char CMO_MSG_FLOAT_ARG_MISSING[]; // "Floating-point pay rule argument is missing"

// 1 when the class is listed in the current rule's FROM CLASS clause, else 0.
int32_t class_in_from_class_list(cmop deal, const cmo_class *c);

// The number of an argument; a missing one raises "Floating-point pay rule argument is missing"
// and gives 0.
double cm_rule_arg_value(cmop deal, const prap *pra);

// The amount FROM ACCRUAL may use of `limit`: without an argument after `pra`, the limit; with
// OF and blocks after it, the smaller of their accruals and the limit (the blocks and the sum are
// kept in src_of_blocks and src_of_accrual). Another argument raises "from: \"OF\" accrual
// blocks expected"; a bad block number its block error (each giving the limit).
double cmo_rd_accrual_of(cmop deal, const prap *pra, double limit);

// The cash a cash-account source may use: with a group argument (kept in src_cash_group_arg)
// that group's cash of the period, without one the deal's cash.
double cm_available_cash(cmop deal, const prap *group_arg);

// Reads the subaccount at `pra` (V0..V9, else "FROM: SUBACCOUNT not V0..V9" and -1): its value,
// with `several` limited to each directly following subaccount's value unless the deal counts its
// first subaccount alone (the first of them kept in src_more_subaccts); a negative value is 0.
// Sets src_subacct; `pra` moves to the first argument after the subaccounts (NULL at the end),
// `last` to the last subaccount. Returns the subaccount's number.
int32_t cmo_process_subaccount_praps(cmop deal, const prap *&pra, const prap *&last,
                                     double &value, int several);
