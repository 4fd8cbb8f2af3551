// The preparation of a deal for a collateral run: the period limits of the run (maximum pool
// terms, reinvestment end, termination, pay-rule and block pay-period extensions, the
// collateral-to-deal offset), the reuse of a child deal's known results, the set-up of the deal
// tree below a top deal and the reinvestment state; the term helpers it uses, and the report of
// a scenario longer than the deal's maximum vector size.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_REUSE_PREV_RESULTS[];    // "Flag ocmo_use_reremic_prev_cf_run_results ..."
extern const char CMO_MSG_COLLAT_LIST_MODIFIED[];  // " OCMOADDLINFO_SET_PI_INFO had modified ..."
extern const char CMO_MSG_EXCEEDS_MAX_VECTSIZE[];  // "For deal %.200s, %.200s (%d) which exceeds ..."

// A search for the next paying period stops after this many periods (the deal clock's limit).
constexpr int32_t CMO_PAYRULE_SEARCH_LIMIT = 1200;
// A block's wait for its next paying period counts as at most this many periods.
constexpr int32_t CMO_BLOCK_WAIT_LIMIT = 12;

// Sets the deal's period limits and run state before a cash-flow run (with `reset` also the
// run's last period), and those of the deals below a top deal; raises cmo_buy_max_remterm to the
// longest remaining term of the deal's pools. Returns the number of collateral periods the run
// needs.
int32_t cmo_setup_collat_cf(cmop deal, int32_t reset);
// Hands a parent deal's index forecasts down to a child deal: for every index both use, the
// child's current forecast (and that of each sub-name the parent also has) points at the
// parent's, whose vectors stay the parent's; the deal's mark of explicit-date forecasts goes down
// too. The parent's store of a new forecast clears the child's pointers to the old one.
void cm_propagate_index_down(cmop parent, cmop child);
// The periods from `period` to the next pay-rule period and, with `with_blocks`, to the next
// pay period of blocks that pay on their own schedule; 0 for a deal paying monthly.
int32_t cm_calc_nonmonthly_remterm_ext(cmop deal, int32_t period, int32_t with_blocks);
// The months from the run's first pay date to the later of the termination and final dates,
// plus 1, and one more when the deal's last period must be extended for the termination date.
int32_t cm_nmos_till_termdate(cmop deal);
// Raises the maximum life-term bound to the maximum remaining term (from the first period).
void cm_set_max_pools_lifeterm(cmop deal);
// Raises "For deal ..., <what> (<needed>) which exceeds the deal's default maximum ...". Returns
// 0 when the error comes back.
int cmo_max_cf_vectsize_err(cmop deal, const char *what, int32_t via_no_max, int32_t needed);
