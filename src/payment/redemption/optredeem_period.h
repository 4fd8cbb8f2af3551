// The optional redemptions within one period's steps: the redemptions of a phase in declaration
// order with the stop mask deciding whether payments go on after one, the redemption period's
// accrual days, the mask's skip of later periods, and the redemption state a run starts from.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The redemptions of the phase (`before` 1: before the payment rules). 1 when one of them ends
// the period's payments; `remembered` is set when one executed and payments go on.
int32_t cm_optredeems_phase(cmop deal, int32_t before, bool &remembered);

// After the before phase: when a redemption made this the redemption period (it was
// `saved_per` before), the blocks' accrual days of a period in which all blocks pay are set again.
void cm_optredeem_period_start(cmop deal, int32_t saved_per);

// The stop mask's answer for a period after a redemption: 1 the period is skipped with the
// result in `end`; 0 the period is paid.
int32_t cm_optredeem_skip_period(cmop deal, int32_t &end);

// The run's start: the redemptions' run state from the update file's, the run's first dates, the
// redemption period and the groups' termination marks cleared.
void cm_optredeem_init_run(cmop deal);
