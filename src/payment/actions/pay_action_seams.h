// The pay actions of later work: fees and added entities. The dispatcher hands each of their
// records here, which raises "<KEYWORD> pay action <function> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The pay action of pay type `paytype` (its code in pay_list), with the CLASS form when `with_class`.
void cm_pay_action_not_built(cmop deal, const prp *clause, int32_t paytype, int32_t with_class);
