// Whether a block counts as paid down, as far as its own terms decide it: a PAID_DOWN_WHEN
// formula, its notional kind, INTBAL_DELAY. The tranche checks after parse ask it without the
// balance test; the period's paid-down tests of the run ask it with the test.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Results of cmo_addl_check_block_paid_down.
enum : int32_t {
  CMO_BLK_NOT_PAID_DOWN = 0,
  CMO_BLK_PAID_DOWN_BY_STRUCTURE = 1, // by PAID_DOWN_WHEN or by its notional kind
  CMO_BLK_PAID_DOWN = 2,
};

// The block's paid-down state. `full` asks for the balance test (and the formula's value);
// without it a block whose PAID_DOWN_WHEN counts (`no_pdwhen` 0) or a notional block is paid
// down by structure. A block notional WITH FORMULA (kind 5) is never paid down; a block with INTBAL_DELAY is
// not paid down. The balance test is the run's: "cmo_addl_check_block_paid_down with the
// balance test is not supported yet" until the period tests are built.
int32_t cmo_addl_check_block_paid_down(cmop deal, const block *b, int32_t full, int32_t no_pdwhen);
