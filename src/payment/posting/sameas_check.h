// The SAMEAS tranches when the collateral is paid down: a tranche paid as a tranche of another
// deal must be paid down with it.
#pragma once

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// " For deal %.200s tranche %.200s (pay_sameas) balance %.2f left at %ld when collat paid down".
extern const char CMO_MSG_SAMEAS_BALANCE_LEFT[];

// At the posting's check level: every tranche with a SAMEAS copy (but one whose every block is
// notional) whose copy still shows a balance above 0.005 (none in its paid-down period) raises
// the message.
void cm_QA_pay_sameas_tranches_endbal(cmop deal, int32_t);

// The tranche's SAMEAS copy of its source's period record, or NULL when it has none.
const double *cm_sameas_record(cmop deal, const tranche *t);
