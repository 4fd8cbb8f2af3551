// The end-of-period posting: after a period's rules, every block's amounts are moved onto its
// tranche and every tranche's period state is brought up to date and its period record written
// to the store; paid-down tranches are checked to stay paid down, and the caller learns whether
// the collateral is paid down or every watched tranche has paid down.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// " For deal %.200s tranche %.200s paid down as of latest CDU but has balance %f at %ld. Need
// explicit PAID_DOWN_WHEN keyword. " and " For deal %.200s tranche %.200s paid down as of
// period %d, but not paid down in period %d".
extern const char CMO_MSG_PAIDDOWN_IN_CDU_HAS_BAL[];
extern const char CMO_MSG_PAIDDOWN_NOT_PAIDDOWN[];

// Results of pay_tranches.
enum : int32_t {
  CMO_POSTED = 0,              // posted; the run goes on
  CMO_POSTED_COLLAT_PAIDDOWN = 1, // the collateral is paid down
  CMO_POSTED_STOP = 2,         // every watched tranche has paid down (stop on pay-down)
};

// Posts the period: with the paid-down query switch only answers whether the collateral is
// paid down (1) or not (0) and changes nothing.
int32_t pay_tranches(cmop deal);

// The stop-on-pay-down result once the walk has marked the tranches paid down in this pass
// (t_stop_mark 2): with several watched tranches and not in the single-tranche mode, every
// mark goes back to 1 and the stop holds only when every watched tranche was marked; else the
// stop holds when some tranche was marked.
bool cm_posting_stop_holds(cmop deal, bool marked);
