// The tranche checks after parse: BALANCE test values against the tranches' balances, SYMVAR
// tranches naming symbol variables, the coupon cap the blocks of a tranche share, duplicated
// FULL_NAME texts, the caller's single-tranches-only list, and the modeling codes the tranche
// kinds give.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

// Message texts.
extern const char CMO_MSG_TEST_BALANCE[];     // "Test balance %.3f <> actual balance %.3f ..."
extern const char CMO_MSG_UNKNOWN_SYMVAR[];   // "Tranche name %s is not a known SYMVAR "
extern const char CMO_MSG_DUP_FULL_NAME[];    // " For deal %.200s Tranche "%s" has duplicated ..."
extern const char CMO_MSG_SINGLE_TRANCHE[];   // "Tranche "%s" in single tranches only list ..."

// 1 when two day counts differ (one missing, another method or BOND mark, or a VECTOR whose
// codes differ, the shorter vector held at its last code), else 0.
int32_t diff_between_daycounts(const daycount *a, const daycount *b);
// 1 when two business-day conventions differ (one missing, or another convention, count or
// calendar), else 0.
int32_t diff_between_businessday(const businessday *a, const businessday *b);
// 1 when two blocks accrue differently: their DAYCOUNT or BUSINESS_DAY records differ, or either
// has NEXTSTAGE stages.
int32_t diff_between_block_stages(const block *a, const block *b);

// The original-balance and stage checks after parse. A tranche whose blocks all have one
// COUPONCAP formula (with its day count and business day) and accrue alike is marked as having
// a coupon cap (`t_has_cpcap`), and the deal as having such tranches
// (`store.has_cpcap_tranches`). The run-time states it derives as well (rule marks, optional-redemption marks, paid-down-with-balance states,
// explicit groups of blocks, the groups' balances and notional balances) are not built: the
// checks run, then the step stops with "Post-parse step cm_validate_orig_bals tranche states is
// not supported yet".
void cm_validate_orig_bals(cmop deal);
