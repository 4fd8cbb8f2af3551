// One group's share of a balance-weighted collateral rate: the group rate
// functions (COLL_NETRATE, COLL_GROSSRATE, the margins, COLL_NETRATE_MTGDUE,
// COLL_END_NETRATE) add the share of each group they cover and divide the two
// sums afterwards.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_BAD_ASOF_TYPE[]; // "CMOSYMBL: Bad ASOF type, %d"

// The bases a rate is weighted on.
enum : int32_t {
  CMO_RATE_ASOF_PREV_BAL =
      0, // the balance at the start of the period, the current rate
  CMO_RATE_ASOF_MTGDUE =
      1, // that balance less the prepayments from the due date, the due rate
  CMO_RATE_ASOF_END = 2, // the current balance, the rate of the next period
};

// Adds rate x balance of group `groupno` to `*rate_sum` and the balance to
// `*weight_sum` (which may be NULL). `gross` 0 net / 1 gross, `margin` 0 rate /
// 1 margin (not used on the due-date basis). A group whose balance is below
// 0.0005 adds nothing. Another `asof` is a fatal error.
void cmsymblfunc_coll_rate(cmop deal, int32_t groupno, int32_t gross,
                           int32_t margin, int32_t asof, double *rate_sum,
                           double *weight_sum);
