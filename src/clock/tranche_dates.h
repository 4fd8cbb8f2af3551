// The pay dates of tranches on the deal clock: the pay date of the k-th month of a tranche (or
// of the deal), counted from the tranche's first cash-flow period, with the pay day and the
// business-day rule of the tranche's first block; the hold that the deal's terminate date puts
// on late pay dates; and the tranche and first-block look-ups these dates stand on.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The tranche of that number, for callers that name a tranche that must exist: a number outside
// 0 to the deal's last tranche raises the tranche entity error ("Bad tranche# %d "), and the
// deal's tranche look-up reports a number it cannot find. NULL only when the error is taken by
// a trap or the error-check level.
trp cm_tr_lookup(cmop deal, int32_t trno);

// The first block of the tranche: the block its first block link points at, else the block of
// that number in the deal's block list. NULL for a tranche without blocks; a link whose number
// names no block goes to the block entity error ("Bad block# %d "), NULL when that returns.
blkp cm_tr_first_block(cmop deal, trp tranche);

// The pay date of period offset k. The base period is the period before the deal's month 1 for
// trno -1, the tranche's first cash-flow period - 1 for a tranche number 0 to the deal's last
// tranche, and the period before the first period after settlement for any other number; the
// date is the deal pay date of base + k. For a tranche with blocks the day becomes the pay day of its first
// block in that period, lowered to the month's length (a bond deal, "BDC#", keeps the deal pay date's day and sets the block's
// pay day from it). Unless `no_adjust`: the date is adjusted by the business-day rule of the
// block's stage in force at the date (when its convention is above NONE or the day is 29 or
// later) under the deal's forced settings, and a date after the deal's terminate date goes
// through cmo_adjust_terminate_date.
int32_t cm_tr_coupdate(cmop deal, int32_t trno, int32_t k, int32_t no_adjust);

// The deal's pay date of month k: cm_tr_coupdate(deal, -1, k, 0).
int32_t cmo_coupdate(cmop deal, int32_t k);

// A business-day-adjusted date held at the deal's terminate date: without a terminate date, or
// when the date is not after it, the date. Otherwise the terminate date, unless the unadjusted
// date lies in a later month than the terminate date and either the last period need not be
// extended for the terminate date or the unadjusted date lies two or more months later; then
// the date stays (a period past the termination keeps its own date).
int32_t cmo_adjust_terminate_date(cmop deal, int32_t date, int32_t unadjusted);
