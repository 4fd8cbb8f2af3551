// The statistics cash flows of a tranche of the run: the tranche's stored period records read
// into the calling thread's utility memory block for one holding.
//
// The block's vectors hold one entry per period from the period before the tranche's first cash
// flow (entry 0, the settlement: its amounts are 0) to its last period with cash flow: principal,
// interest, cash flow and balance scaled to the holding (its face and the principal and interest
// percentages of the request). The store's kept per-field vectors of the scenario get the
// holding's records too, and the deal's statistics pay-date vector the pay date of each entry.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

struct forex_data;

// The class-present-value run mode (`class_pv_mode`), in which the statistics may start before
// the user vectors and history periods carry no payment detail.
constexpr uint8_t CMO_UTILMB_CLASS_PV_MODE = 2;

// Builder flags.
enum : int32_t {
  CMO_UTILMB_CHILD = 1,          // a child cash-flow request: the vectors start with the user
                                 // vectors
  CMO_UTILMB_STOP_AT_PDWHEN = 2, // stop at the period the PAID_DOWN_WHEN test became true
  CMO_UTILMB_FOLD_FIRST = 4,     // start one period before the run and fold its first period in
  CMO_UTILMB_WHOLE = 8,          // the whole tranche (fraction 1)
};

// "OCMO_STAT for tranche %s  when OCMOCFS_ONLYCOLLAT mode",
// "trp->t_entitled_per-1 < INIT_START_USERVECT_PER",
// "OCMO_STATS: not allowed if ocmo_cashflows run with OCMOCFS_NOWHERE ",
// "OCMO_STAT for tranche %s (#%d) when OCMO_CASHFLOWS for scenario %d done for tranche %s (#%d)",
// "MAKE_TRANCHE_UTILMB: where", "MAKE_TRANCHE_UTILMB: more periods than the utility block holds".
extern const char CMO_MSG_UTILMB_ONLYCOLLAT[];
extern const char CMO_MSG_UTILMB_BEFORE_USERVECT[];
extern const char CMO_MSG_UTILMB_NOWHERE[];
extern const char CMO_MSG_UTILMB_OTHER_TRANCHE[];
extern const char CMO_MSG_UTILMB_WHERE[];
extern const char CMO_MSG_UTILMB_TOO_LONG[];

// Fills the utility block with the tranche's statistics cash flows for a position of `face`
// (principal and interest percentages of 100 take the records as they are; a principal
// percentage of 0 or 100 leaves the balances unscaled), the builder flags and the exchange
// data of a forced currency (NULL: none), and returns it; *scale gets the fraction of the
// tranche the face represents. A failed check raises its message and gives NULL.
mb *cmo_make_tranche_utilmb(cmop deal, int32_t trno, double face, double pct_princ, double pct_int,
                            int32_t flags, forex_data *forex, double *scale);
