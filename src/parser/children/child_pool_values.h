// The values of a parent's pool backed by a tranche of a child deal: the pool stops describing
// loans and describes a holding of the tranche, whose face, balance, factor, terms, coupon and
// pay day come from the child.
#pragma once

#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_FACE_ABOVE_ORIGBAL[]; // "Attempt to use face of tranche backing CMO(%.2f) ..."

// Face, percentages, balance and factor of the pool from the backing tranche `t` of the child,
// then its terms and coupon (pi_from_underlying_cmo). A face more than 10.0 above the tranche's
// original balance stops the parse unless the line carries NO_CHECK.
void cm_fill_pip_from_child_tranche(cmop deal, pool *pip, cmop child, trp t);

// The backing tranche's payments on or before the parent's cutoff date (the parent has one): their
// count goes to the pool's servicing record (`cmpiserv_pays_before_cutoff`, made when missing and
// marked as set by the engine), and when the child's history reaches past the settlement the
// pool's factor and balance are those of the history record that far on.
void cm_take_child_pays_before_cutoff(cmop deal, pool *pip, cmop child, const tranche *t);

// Terms, coupon, pay day and frequency of a child-backed pool from its child: from the child's
// weighted-average pool behind the tranche, or from the tranche itself, as the child's re-REMIC
// information source says. Nothing for a pool without a child, nor when the child has no such
// tranche or pool: the pool keeps its line values. The pool's remaining term is its life term
// (the pool record keeps no separate life term).
void pi_from_underlying_cmo(cmop deal, pool *pip);
