// Whether a block is paid down, as far as the block decides it: its balance, its PAID_DOWN_WHEN
// formula, its notional kind, INTBAL_DELAY. The tranche checks after parse ask it without the
// balance test; the period's paid-down tests of a run ask it with the test.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// A balance below this counts as paid down.
constexpr double CMO_PAID_DOWN_BALANCE = 0.0005;
// A PAID_DOWN_WHEN formula at or above this says paid down.
constexpr double CMO_PAID_DOWN_WHEN_TRUE = 0.5;

// Results of the block test.
enum : int32_t {
  CMO_BLOCK_NOT_PAID_DOWN = 0,
  CMO_BLOCK_PAID_DOWN_BY_STRUCTURE = 1, // only when `full` is 0
  CMO_BLOCK_PAID_DOWN = 2,
};

// The block test. With `full` a block with a balance is not paid down, and a block that would
// be paid down by its structure is tested for real: its PAID_DOWN_WHEN formula (unless
// `no_pdwhen`) at 0.5 or more; a notional block by its accruing balance once the run is past its
// first collateral period (never for a FORMULA notional); a SCHEDULE notional always; any other
// block unless it has an INTBAL_DELAY.
int32_t cmo_addl_check_block_paid_down(cmop deal, const block *b, int32_t full,
                                       int32_t no_pdwhen);
