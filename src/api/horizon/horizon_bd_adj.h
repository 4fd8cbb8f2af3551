// The business-day adjustment of a horizon date by a tranche's blocks: a date between a nominal
// pay date of the first block and that date's business-day adjustment stands for the adjusted
// pay date. Used by the horizon return (a horizon derived from a month count) and by the
// statistics parameter record (the days around its date that adjust onto it).
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/ocmo_blockinfo.h"

// `date` moved to the first block's adjusted pay date when it lies between that block's nominal
// pay date on or before it and the adjustment of that pay date (by the block's business-day
// convention, count and business centre); otherwise, and without a business-day convention or
// block information, `date` itself. The nominal pay date is the date with the block's pay day
// (that of its first pay date), a month back when the pay day is later in the month.
int32_t cmo_horizon_YyyyMmDd_bd_adj(OCMO *handle, const blockinfo *info, int32_t date);
