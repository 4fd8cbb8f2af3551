// The shortcut of a COLLAT SUM define-variable whose formula is the count of the loans or one
// simple loan item: the DEFINE of the variable records the item's code, and the accumulation of
// each loan's period reads that item directly instead of evaluating the formula for every loan
// and period.
#pragma once

#include "deal/items/definevar.h"
#include "deal/record/deal.h"

// The code of the simple loan items' end marker ("simple_end"), which reads 1.0 for each loan.
constexpr int32_t CMO_SIMPLE_LOAN_ITEM_END = 58;

// A formula that is the number 1 alone gives the variable the count code 58; a LOAN, POOL or
// ASSET call with one argument that is a number (the parser has turned the quoted item name into
// its code) gives that code when it is at most 58. Any other formula leaves the variable as it
// is (`dv_simple_code` 0: the formula is evaluated).
void cm_possible_setup_collat_sum_simple_loanfcn_sym(cmop deal, definevar *dv);
