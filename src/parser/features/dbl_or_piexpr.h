// The number-or-formula reader of loan values (a number, or a parenthesised formula evaluated
// for the pool). Only the number is built: a formula raises "Pool formula for <field> is not
// supported yet".
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The number at the cursor; `field` names the value in the message of a formula.
double pars_dbl_or_piexpr(cmop deal, pool *pip, const char *field);
