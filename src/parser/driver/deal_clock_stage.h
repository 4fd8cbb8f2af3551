// The deal clock's set-up during the parse of a deal file. The clock's absolute information
// (anchor date, pay day, collateral offset) needs the first pay date: DEAL_CLOCK_INFO's
// DEAL_FIRSTPAY_DATE, a header record, else the NEXT date of the deal's first block. Records
// after the header (schedules, stages, reinvestment ends, MISCVARS) already turn dates into
// periods, so a clock with an explicit first pay date is set up as soon as the header records
// are read; a deal without one gets its clock from the first block at the end of the deal
// file's records, before the pseudo tranches take their settlement clocks from it. A block
// keyword that sets the clock up earlier (PAY_AT_PAYRULE_DATES) leaves nothing to do.
#pragma once

#include "deal/record/deal.h"

// After the header records: sets the clock up when DEAL_CLOCK_INFO gave the first pay date.
void cm_drive_deal_clock_after_header(cmop deal);
// At the end of the deal file's records: sets the clock up when its anchor is still unknown.
void cm_drive_deal_clock_at_end(cmop deal);
