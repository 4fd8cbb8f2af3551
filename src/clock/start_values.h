// The start values a run begins from, kept beside the records' current values: the deal-file
// set, kept before any update file is read, and the latest-update set, kept as soon as the
// latest update is read (the history months read after it would leave their own values). The
// run initialisation (payment/period/run_init.h) puts the current values back from one of
// them, so that a second run of a deal starts where the first one did.
#pragma once

#include "deal/record/deal.h"

// The deal-file set: every block's coupon (blk_curcpn) and the coupon its PREV limits refer to
// (blk_prev_cpn).
void cm_keep_deal_file_start_values(cmop deal);

// The latest-update set: every block's two coupons and accumulated shortfalls, every class's
// ALLOCATION and WDBALINT shortfalls, the deal's crossover date and last bond value, and every
// symbol variable's value.
void cm_keep_latest_start_values(cmop deal);
