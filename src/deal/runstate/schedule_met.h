// The schedule-met test (does a tranche's principal follow the PAC or targeted-amortisation
// schedule that the payment rules apply to it?) and forward settlement (the deal's settlement
// date moved forward for statistics as of a later settlement).
#pragma once

#include <cstdint>
#include <functional>

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"
#include "deal/runstate/schedule_values.h"

// Where the walk of an argument segment stands: the segment's first argument, whose code is the
// schedule's number (below 1: none), and the next argument to look at (NULL: exhausted).
struct cmo_arg_cursor {
  const prap *list;
  const prap *item;
};

// 0 when no CONSTANT_RATIO, ACCRUE or SEQUENTIAL action applies a schedule to the tranche, else
// the comparison of its principal with the first such schedule: 1 off schedule (or the schedule
// ended), 2 on it up to the last period.
int32_t cm_trpac_sched_met(cmop deal, int32_t trno);
// The schedule the argument group at the cursor applies to the tranche, or NULL; the cursor
// moves to the next group, or is cleared at the end of the segment.
schedp sch_of_block_in_list(cmop deal, trp tranche, cmo_arg_cursor *cursor);
// Compares the principal vector (indexed by the tranche's cash-flow period) with the schedule's
// amounts over the deal clock; 1 or 2 as above. The deal clock is put back as it was, also when
// an error passes.
int32_t check_against_sched(cmop deal, schedp sched, const double *vprincipal, trp tranche);
// The comparison itself, with the schedule's values taken from `value_at` (date -> value).
int32_t check_against_sched_values(cmop deal, int32_t kind,
                                   const std::function<double(int32_t date)> &value_at,
                                   const double *vprincipal, trp tranche);
// Moves the settlement date in use forward (never before the deal's settlement date; a date
// before the parsed settlement date changes nothing) and returns the collateral clock's months
// from the base to the latest update date.
int32_t cmo_forward_settle_date(cmop deal, int32_t date);
