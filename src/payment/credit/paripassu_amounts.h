// The pari passu and senior amounts of a class: what ranks with it and what ranks senior to it
// in its tree, each as an 8-value support vector (original and current support balance, their
// notional parts, paid-back shortfalls, NO_SUPPORT_BALANCE balances and the saved support
// balance), with the tranches that carry the senior amount; and the filling of a class's total
// and its pari passu and senior split from them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Adds the pari passu amount of class C (of tranche T when given) into v[8]. Returns 0.
int32_t get_pari_passu_amount(cmop deal, trp t, classp c, double v[8], int32_t group_flag);

// Adds the senior amount of class C into v[8] and appends the senior tranches at
// list[*count] (room for twice the deal's tranche count). Returns 0.
int32_t get_senior_amount(cmop deal, trp t, classp c, double v[8], int32_t *list, int32_t *count,
                          int32_t group_flag);

// Where the class's total of a slot is still 0, its pari passu and senior amounts of that slot
// come from the two amounts and the total is subordinate + pari passu + senior. Returns 0.
int32_t cm_set_all_support_bals(cmop deal, classp c, int32_t mode);
