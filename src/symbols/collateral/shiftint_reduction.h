// The shifting-interest reduction percentage of a group (SHIFTR%): the value of its SHIFTR%
// schedule at the current date.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SHIFTR_NOT_FOUND[]; // "\"SHIFTR%%\" schedule not found" (a format)

// Schedule n of the deal: from its table when it has one, else from its list; a number above
// the deal's schedule count is the schedule error (NULL).
schedp cm_shiftint_schedule_no(cmop deal, int32_t n);

// The group's SHIFTR% schedule value at the deal's current date. A group without a schedule of
// its own takes group 0's, or schedule 2 when the deal file made it the SHIFTR% schedule; the number found is
// kept in the group. No schedule is a fatal error (0).
double cm_shiftint_reduce_pct_sched_val(cmop deal, int32_t groupno);
