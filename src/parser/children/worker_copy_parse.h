// The pool workers' copies of a deal at parse time: a deal opened with a pool-worker count
// registers one reference of kind 16 to itself per worker at the end of its parse; the parse of
// the references turns each into a complete second parse of the same deal files (a worker
// copy), which is then taken out of the deal tree into the deal's worker-copy list, checked
// against the deal and refreshed from it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Pools a deal needs before it gets copies, unless the pool-worker count was forced.
constexpr int32_t CMO_POOLSCF_MIN_POOLS = 2000;

extern const char CMO_MSG_POOLSCF_VAR_MISMATCH[]; // "CFCORE bug: #var "%s" not match with poolscf_cmop"

// Registers the copies' references: 1 when registered (the pool-copies-ready flag is set), 0 when
// the deal gets no copies (no control block, not a top deal, references of its own, PV_CLASS
// classes, a clock from DEAL_CLOCK_INFO, no pool workers, or, unless forced, one worker or fewer
// than 2000 pools).
int cm_thread_init_poolscf_parse(cmop deal, int32_t ignored);
// Moves the parsed copies of the deal's worker-copy references into its worker-copy list (head
// first, so the list holds them in the reverse order of their references), takes them off the
// top deal's chain and out of the deal's children, and checks each.
void cm_thread_fini_poolscf_parse(cmop deal, int32_t ignored);
// Raises "CFCORE bug: #var "<name>" not match with poolscf_cmop" when a collateral
// define-variable with values in the deal is missing, of another kind or without values in the
// copy.
void cm_consistency_check_poolcf_cmop(cmop deal, cmop copy);
// Refreshes every copy from the deal, in list order; nothing without a control block.
void cm_thread_updt_poolscf_parse(cmop deal);
// Refreshes one copy: every collateral group of the deal exists in the copy, with the deal's
// name, and every index the deal references is used by the copy as the deal uses it (its
// sub-series, use bits and histories, clock/index_inheritance.h).
void cm_thread_updt_poolscf_cmop(cmop deal, cmop copy);
