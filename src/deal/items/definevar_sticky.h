// The remembered values of DYNAMIC STICKY define-variables: a stack of entries per variable,
// with levels that the expression evaluator pushes, pops and forgets around its evaluations.
// Entries come from the deal's allocation context; popped ones go to the variable's free list.
#pragma once

#include <cstdint>

#include "deal/items/definevar.h"
#include "deal/record/deal.h"

// Flag operations of cm_reset_1_definevar_sticky and cmo_reset_definevar_flags.
enum : int32_t {
  CMO_STICKY_CLEAR = 1,  // the whole stack goes to the free list (alone)
  CMO_STICKY_PUSH = 2,   // the top gains a level
  CMO_STICKY_FORGET = 4, // the top's value is forgotten (now, or at the next push)
  CMO_STICKY_POP = 8,    // the top loses a level, or leaves the stack at level 0
};

// Records a STICKY value computed at `period` for the loan `pip` on top of the variable's stack.
void cm_set_dynamic_sticky_value(cmop deal, definevar *dv, double value, int32_t period,
                                 pool *pip);
// Pushes a copy of the top entry (nothing with an empty stack).
void cm_save_dynamic_sticky_value(cmop deal, definevar *dv);
// Applies the flag operations to one STICKY variable: CMO_STICKY_CLEAR alone, else POP, PUSH
// and FORGET in that order.
void cm_reset_1_definevar_sticky(cmop deal, definevar *dv, int32_t flags);
// Applies the flag operations to every STICKY variable of the deal; with CMO_STICKY_CLEAR also
// clears every variable's computed mark.
void cmo_reset_definevar_flags(cmop deal, int32_t flags);
// Releases both of the variable's entry lists (the stack and the free entries).
void cm_free_definevar_sticky(cmop deal, definevar *dv);
// The top entry's value when it counts for `period` and the loan `pip` (same period and loan,
// not forgotten, no forget pending); NULL when the formula has to be evaluated.
const definevar_sticky *cm_dynamic_sticky_hit(const definevar *dv, int32_t period, const pool *pip);
