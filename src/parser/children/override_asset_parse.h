// The caller's override-asset parse callback (altu_override_asset_parse_fcn): while a deal's
// collateral is parsed, a line that names a child deal (and a re-REMIC representative line) is
// offered to the callback, which may take the asset over with the attributes the engine asks
// for. A taken-over asset is not backed by a parsed child: its cash flows come later from the
// caller's asset cash-flow override. The callback reads and answers through the parse-control
// record on the top deal's handle (OCMOOVRDPS_CTRL, api/ocmo.h).
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The callback as the engine calls it: fcn(top deal's handle, pool record) -> 0.
using cm_override_asset_parse_fcn = int (*)(OCMO *handle, void *pool);

extern const char CMO_MSG_OVRDPS_UNKNOWN_CODE[];     // "... internal error - unknown mode "
extern const char CMO_MSG_OVRDPS_BAD_NOTIONAL[];     // "... Incorrect value %.2f for ..._NOTIONAL_FLAG"
extern const char CMO_MSG_OVRDPS_BAD_PAY_DAY[];      // "... Incorrect value %.f for ..._PAY_DAY"
extern const char CMO_MSG_OVRDPS_BAD_FREQ[];         // "... Incorrect value %.f for ..._FREQ"
extern const char CMO_MSG_OVRDPS_ZERO_MAX_CF_LENGTH[]; // "... Incorrect value 0 for ..._MAX_CF_LENGTH"
extern const char CMO_MSG_OVRDPS_RETURN[];           // "For altu_override_asset_parse_fcn() only ..."

// How the line is offered: a line whose child is to be parsed (0), or one of a deal that
// parses itself only (2), whose child is not parsed anyway.
constexpr int32_t CM_OVRDPS_MODE_PARSE = 0;
constexpr int32_t CM_OVRDPS_MODE_TOPDEAL_ONLY = 2;

// Offers the pool to the top deal's callback. With mode 0 the result is 1 when the callback took
// the asset over (the child must not be parsed for it), else 0; with mode 2 it is non-zero. The
// values the callback gave are applied to the pool; a taken-over pool gets its own asset
// information with the not-parsed mark, and the top deal the taken-over mark.
int32_t cm_call_override_asset_parse_fcn(cmop deal, pool *pip, int32_t mode);

// 1 when the top deal has a parse callback and every pool of the deal that names the child deal
// was taken over by it (at least one does), else 0: the child then need not be parsed.
int32_t cm_is_child_skipped_by_override_asset_parse_fcn(cmop deal, const char *child);

// True when the callback took the pool over: the top deal has taken-over assets and the pool
// carries the not-parsed mark.
bool cm_pool_taken_over_by_parse_fcn(const cmo *deal, const pool *pip);

// True when the pool is a re-REMIC representative line of a deal that keeps loan data: its own
// asset information holds the names saved from its loan-level data.
bool cm_pool_has_saved_names(const cmo *deal, const pool *pip);

// The group's collateral as a tranche the deal made for it: the tranche's first block is the
// pseudo block that stands for the group's collateral.
const block *cm_made_collat_block(cmop deal, const tranche *t);
