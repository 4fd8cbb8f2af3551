// The payment detail of the statistics block: a history period whose update files reported two or
// more payments (or whose ORIGBAL_REDUCED_TO reduction took effect on a date of its own) is given
// one record per payment, in date order, with its interest, principal, their sum and the balance
// after it, so that the statistics can discount each payment on its own date.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PMTINFO_PBBR_KIND[];

// A payment-detail record for the caller: the first of the deal's free list, else a new one;
// either way cleared and put on the active list.
ocmotpmtp cm_get_ocmotpmtp(cmop deal);

// Hands every record of the active list back to the free list (a new block is being built).
void cm_free_active_ocmotpmts(cmop deal);

// The payment detail of vector entry k, history period p, from the tranche's reported payments of
// the period: `rec` is the period's record as read into the block (its principal, interest and
// balance), the scales turn reported amounts into the block's, and `adjustment` is the principal
// that an ORIGBAL_REDUCED_TO reduction paid in the period on `adjustment_date` (0 for none).
// Fills `util_pmtinfo[k]`; a period with one payment only keeps no detail. False after the fatal
// error of a tranche whose blocks reduce their original balances differently.
bool cm_setup_util_vaddl_pmt_info(cmop deal, trp t, int32_t k, int32_t p, const double *rec,
                                  double prin_scale, double int_scale, int32_t flags,
                                  double adjustment, int32_t adjustment_date);
