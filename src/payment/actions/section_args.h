// The arguments of a PAY record's section as the pay actions walk them: HOLD, HOLD+ and HOLD-
// with the variable after each, keywords, and block arguments (a tranche of several blocks stands
// as one argument per block). Also putting an amount into a HOLD variable instead of paying it.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"
#include "parser/rules/rule_arg_read.h"

// HOLD+, HOLD- or HOLD.
bool cm_pay_arg_is_hold(const prap *a);
// A block argument (keywords, amounts and variables are not).
bool cm_pay_arg_is_block(const prap *a);

// Calls fn(argument, block) for each block argument from `a` to the end of the section, HOLD
// arguments with their variables and other keywords passed over. False when a block number was
// bad (reported) or fn returned false.
template <class F>
bool cm_for_each_section_block(cmop deal, const prap *a, F fn) {
  for (; a; a = a->pra_next) {
    if (cm_pay_arg_is_hold(a)) {
      if (!(a = a->pra_next)) break;
      continue;
    }
    if (!cm_pay_arg_is_block(a)) continue;
    blkp b = pra_block(deal, a->pra_code);
    if (!b || !fn(a, b)) return false;
  }
  return true;
}

// Puts the amount into the variable after the HOLD argument: HOLD+ adds it, HOLD- subtracts
// it, HOLD sets it. With `mark`, the variable's subaccount flag follows whether a schedule
// limited the rule, and the trace shows the new value. A HOLD without a variable after it is
// "FROM: SUBACCOUNT not V0..V9".
void cm_pay_hold(cmop deal, const prap *hold, double amount, bool mark);
