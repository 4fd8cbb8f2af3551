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

extern const char CMO_MSG_EXPLICIT_GROUP[];   // "Explicit group required for block %s in ..."
extern const char CMO_MSG_NOTIONAL_GROUP_BAL[]; // "Block %s has original notional balance ..."

// The original-balance and stage checks after parse, and the run-time states they derive. Per
// tranche: the rule marks of its blocks (`t_rule_paid_int`, `t_rule_arg`), the explicit-group
// check of its blocks, the optional-redemption mark of their groups, the paid-down-with-balance
// states (`t_pd_with_bal`, `t_pd_with_bal2`); a tranche whose blocks all have one COUPONCAP
// formula (with its day count and business day) and accrue alike is marked as having a coupon
// cap (`t_has_cpcap`), and the deal as having such tranches (`store.has_cpcap_tranches`). Per
// group: an original balance of 0.0 filled in from the collateral. Then the notional-on-group
// balances and the caller's single-tranches-only list. A deal with INDEPENDENT groups parsed
// whole gives each tranche its associated groups (`t_assoc_groupnos`). A group's ORIG_COLL_BAL
// variable stops with "Post-parse step ... is not supported yet".
void cm_validate_orig_bals(cmop deal);

// The paid-down-with-balance state of a tranche (0 to 3) from its blocks: 0 when a block gives
// 0; else 1 when a block gives 1; else 3 when a block gives 3; else 2 (also without blocks).
// `flag` 1 takes a PAID_DOWN_WHEN formula as not deciding.
int32_t cm_tr_paid_down_with_bal_from_blocks(cmop deal, const tranche *t, int32_t flag);
// The same state of one block: a block notional on tranches or blocks takes its references'
// common state (0 when two differ), any other block its own paid-down test without the balance
// test; a rule that pays the block's interest (or penalties of a penalty tranche `t`) makes it
// 0 or, with a counting PAID_DOWN_WHEN, 1; a 2 becomes 3 when a WRITEUP rule may write the block
// up again. `t` may be NULL.
int32_t cm_block_paid_down_with_bal(cmop deal, const tranche *t, const block *b, int32_t flag);

// The pricing-speed check of the deal-information driver: it makes no check.
void cm_validate_pricing_speed(cmop deal);
// The export-variable step of the child deals' pass-through handling: nothing to do.
void cm_handle_export_definevars();
