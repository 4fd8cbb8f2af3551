// The tranche checks after parse: BALANCE test values against the tranches' balances, SYMVAR
// tranches naming symbol variables, duplicated FULL_NAME texts, the caller's single-tranches-only
// list, and the modeling codes the tranche kinds give.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_TEST_BALANCE[];     // "Test balance %.3f <> actual balance %.3f ..."
extern const char CMO_MSG_UNKNOWN_SYMVAR[];   // "Tranche name %s is not a known SYMVAR "
extern const char CMO_MSG_DUP_FULL_NAME[];    // " For deal %.200s Tranche "%s" has duplicated ..."
extern const char CMO_MSG_SINGLE_TRANCHE[];   // "Tranche "%s" in single tranches only list ..."

// The original-balance and stage checks after parse. The run-time states it derives as well
// (shared coupon caps, rule marks, optional-redemption marks, paid-down-with-balance states,
// explicit groups of blocks, the groups' balances and notional balances) are not built: the
// checks run, then the step stops with "Post-parse step cm_validate_orig_bals tranche states is
// not supported yet".
void cm_validate_orig_bals(cmop deal);
