// The credit-support formula of a tranche or block as readable text: the support terms over the
// basis, for example "( B + C + OC ) / COLLAT" for a class whose juniors are B and C in a deal
// measured against its whole collateral, or the same with amounts in place of names.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

extern const char CMO_MSG_FORMULA_CLASS_OVERFLOW[];   // class
extern const char CMO_MSG_FORMULA_TRANCHE_OVERFLOW[]; // tranche
extern const char CMO_MSG_FORMULA_CIRCULAR[];         // class
extern const char CMO_MSG_FORMULA_EXPLICIT_SUPPORT[];

// Writes the formula of the tranche (or of its block `b` when given) into buf, never past `end`,
// and returns the number of characters written. `expand` expands classes into their leaves,
// `numeric` writes amounts ("%.0f") instead of names, `orig` selects the values at issue (else
// those of the latest update file); *pbg is set to 1 when a block's class lies in a
// PRORATA_BY_GROUP tree. A tranche with a referenced tranche number writes that tranche's
// formula unless its class has a SUPPORT_BALANCE expression or a SUPPORT_BASIS formula;
// references that come back to a tranche raise CMO_MSG_CREDSUPP_REFERENCE_CYCLE.
int32_t cm_get_credit_support_formula(cmop deal, trp t, blkp b, char *buf, const char *end,
                                      int32_t expand, int32_t numeric, int32_t orig, int32_t *pbg);

// The support-balance expression that applies to the class (its own, else that of a
// SUPPORT_BALANCE parent it may stand for), with its value stored at parse; NULL and 0 when none.
exprp get_support_balance_expression(classp c, double *value);
