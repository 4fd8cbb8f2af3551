// Period clean-up of memory blocks and groups: before pool cash flows are added into groups
// (again), the cells the run will fill are emptied. Clearing writes 0, except in the principal
// override vectors, whose cells go back to the unset marker; vectors that do not exist are
// passed over, and the deal's usage flags decide which group vectors are visited.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;

// Whether collateral period p keeps interest-shortfall records: every period in shortfall mode
// 1, the window intshort_first_per .. intshort_last_per in mode 2.
bool cm_intshort_period(const cmo *deal, int32_t p);
// Cell p := 0 in every allocated per-period vector of the block (the additional vectors by the
// block's mask). A cell outside the vectors is left alone.
void cm_cleanup_mb_1per(cmop deal, mb *block, int32_t p);
// Cell p := 0 in the group's rate-band records (and cell p + 1 of the balance item in
// payment-to-payment mode).
void cm_cleanup_grp_xrs_1per(cmop deal, group *g, int32_t p);
// p >= 0: cell p := 0 of the interest-shortfall vectors; p < 0: the shortfall amounts and
// totals := 0.
void cm_cleanup_grp_intshort_1per(cmop deal, group *g, int32_t p);
// For every group: its shortfall amounts, and when p >= 0 cell p of its shortfall vectors.
void cm_cleanup_all_grp_intshort(cmop deal, int32_t p);
// Cell p of every per-period vector of the group; `last` also clears cell p + 1 of the vectors
// the END rate items read.
void cm_cleanup_grp_1per(cmop deal, group *g, int32_t p, int32_t last);
// Empties periods 0 .. p of the block while keeping the period-p balances in every one of them
// (period 0's flows too when `keep0` is set).
void cm_ignore_reremic_mb_1per(cmop deal, mb *block, int32_t p, int32_t keep0);
// The group's run state for periods 0 .. last, and its per-run vectors freed.
void cm_cleanup_grp(cmop deal, group *g, int32_t last);
// Resets a group for a new run: `full` also zeroes the collected balances and the loss and
// accumulation totals; `all` clears periods 0 .. min(p, max + 1), otherwise period p alone when
// it lies in 0 .. max + 1. A bad group number is fatal.
void cm_reset_group_option(cmop deal, int32_t groupno, int32_t all, int32_t p, int32_t full);
void cm_reset_group(cmop deal, int32_t groupno, int32_t all, int32_t p);
