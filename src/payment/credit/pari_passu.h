// What ranks pari passu with a class: its tranches, the first non-notional class a combine class
// combines, and the lazy recomputation of the current credit support that the pari passu and
// senior amounts start with.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Recomputes the tranches' current credit support at most once per payment-rule period while
// the current amounts are asked for (the state's use-current flag).
void cm_maybe_refresh_set_tranche_credit_support(cmop deal, int32_t unused);

// The index of the first combined class that is not notional (`class_ncombine` when none);
// *with_balance receives the first such class with a current support balance of at least 0.0005
// (a NaN balance counts), else the result.
int32_t cm_find_first_nonnotional_comb_class(cmop deal, classp c, int32_t *with_balance);

// Appends the tranches of the class (supported blocks only) at list[*count], within the room
// left of a list of twice the deal's tranche count.
void cm_append_class_tranches(cmop deal, classp k, int32_t *list, int32_t *count);

// Appends at list[*count] the tranches of every class that ranks pari passu with C (C itself
// included), each tranche number once in order of first appearance; C's own tranches when none
// ranks with it. The list has room for twice the deal's tranche count.
void get_pari_passu_tranches(cmop deal, classp c, int32_t *list, int32_t *count,
                             int32_t group_flag);
