// The shifting-interest fraction of a collateral group (SHIFT%): the share of the group's
// prepayments that its senior classes take. It follows the deal's SHIFT% schedule, and steps
// down only while the group's REDUCE_WHEN test lets it: the test mode says when the test is
// made (at each schedule step, every period, or until it fails or passes once between steps),
// the fail value what the fraction is when it fails. The fraction is computed once per
// payment-rule pass, so every reader of a pass sees the same value and the test runs once.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

// "For deal %s group #%d (\"%s\")  \"SHIFT%%\" schedule is not found" (a format)
extern const char CMO_MSG_SHIFT_NOT_FOUND[];
extern const char CMO_MSG_SHIFT_BAD_TESTWHEN[]; // "CM_SHIFTINT_FRAC: bad testwhen, %d"
extern const char CMO_MSG_SHIFT_BAD_FAILVAL[];  // "CM_SHIFTINT_FRAC: bad failval, %d"

// The group's current fraction. A user step-down replaces everything, every call. Otherwise the
// first call of a pass computes it: the schedule's value at the current date when the group has
// no REDUCE_WHEN test or the date is on or before the first step; else what the test mode and
// its outcome make of it. An unknown group is the group error, no schedule is fatal (0).
double cm_shiftint_frac(cmop deal, int32_t groupno);

// For the payment rules' shifting-interest bucket: without a SHIFT% schedule of the group or of
// group 0 the group's fraction becomes 1.0 and the value is 0; otherwise cm_shiftint_frac.
double cm_eval_shiftint_frac(cmop deal, int32_t groupno);

// 1 when the group names a SHIFT% schedule; else, with `also_group0` and another group than 0,
// the answer for group 0; else 0.
int cm_has_shiftint_sched(cmop deal, int32_t groupno, int also_group0);

// The group's SHIFT% schedule, else group 0's; none is fatal, a number beyond the deal's
// schedules the schedule error (NULL).
schedp cmsymbl_get_shiftint_schedule(cmop deal, const group *g);

// The run's start: every group untested and not computed, its fraction, prior-end fraction and
// stuck switch from its given initial state, else 1.0 (or the value at the current date of the
// deal's first schedule when that is named SHIFT%), the same, and 0.
void cm_shiftint_run_start(cmop deal);

// A new payment-rule pass: every group's fraction is computed again on its first read.
void cm_shiftint_new_pass(cmop deal);
