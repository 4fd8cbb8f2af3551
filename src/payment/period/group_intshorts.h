// The servicer compensation of each collateral group's interest shortfalls (full and partial
// prepayments, losses, relief-act shortfalls) in a period, and the deduction of the
// uncompensated rest from the group's collateral cash flow: a PRO_RATA rest is also gathered in
// the group's pool of its kind for the allocation to the classes.
//
// Field readings: a kind's rules (compensation, allocation, PCT rate, AMOUNT formula) are the
// group's grp_intshort_rules; its run record gp_intshort holds the kind's shortfall of the
// period (is_total[0]), the pro-rata part (is_total[1]) and the per-period vector (is_v);
// intshort_on is grp_has_intshort, the pools nsint_pool are gp_ns_intshort and the servicer
// compensation of the period serv_comp is gp_intshort_total. The model has no caller's
// collateral cash-flow override record for shortfalls: every group is handled as without one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// The period's handling: with a window (intshort_mode 2) the first collateral period after it
// clears every group's shortfall state first; then the group tree from the root group (group 0
// without one), the parent groups rebuilt from subgroups that lack their own handling, and the
// XRS pseudo groups once more.
void cm_handle_interest_shortfalls(cmop deal);
// The group and, unless it is a SUBSET group, its subgroups, recursively.
void cm_handle_intshort_tree(cmop deal, int32_t groupno);
// The group's four kinds in order, the compensation cap shared among them.
void cm_handle_intshorts_group(cmop deal, int32_t groupno);
// One kind: the period's shortfall, compensated within the cap left (`used` counts what the
// earlier kinds took), then allocated.
void handle_one_intshort(cmop deal, int32_t groupno, int32_t kind, double &used);
// The kind's shortfall taken from the group's cash flow (`deduct`) and, with `prorata`, its
// PRO_RATA part gathered in the group's pool.
void cm_allocate_one_intshort(cmop deal, int32_t groupno, int32_t kind, int32_t deduct,
                              int32_t prorata);
// The group's current-period shortfall state cleared, then the records' vectors at period p
// (with `all` at every period 0 .. p), within the vectors.
void cm_resetg_collat_intshort(cmop deal, int32_t groupno, int32_t all, int32_t p);
