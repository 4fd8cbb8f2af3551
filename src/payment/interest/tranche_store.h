// The tranche cash-flow store: writing the deal's current tranche period record (`dskio_rec`)
// into the store of the current scenario and reading a stored record back, scaled or extended
// past the last stored period.
//
// A scenario's store is its list of formats (deal/record/tranche_store_fields.h); a tranche's
// record is spread over every format whose tranche range holds it, and only the fields some
// format keeps survive a write and a read: the others read back 0.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "READ/WRITE TRANCHE: Illegal tranche", "READ/WRITE TRANCHE: Illegal coup",
// "READ/WRITE TRANCHE: Disk mode with paging no longer supported".
extern const char CMO_MSG_DSKIO_ILLEGAL_TRANCHE[];
extern const char CMO_MSG_DSKIO_ILLEGAL_COUP[];
extern const char CMO_MSG_DSKIO_NO_PAGING[];

// The scenario record of `ith_scen`, or NULL when the deal has none for it.
scen_dskio *cm_cur_scen_dskiop(cmop deal);

// Stores dskio_rec as the record of the tranche and period in the current scenario's store; does
// nothing without a scenario record. A period at or after init_start_uservect_per and above
// last_stored_per becomes last_stored_per. Formats are written in list order, so a write that
// fails at a later format has stored its runs in the earlier ones.
void cm_write_tranche(cmop deal, int32_t trno, int32_t period);

// Loads the record of the tranche and period into dskio_rec (fields no format keeps read 0). A
// scale other than 1.0 multiplies the scalable fields. A period at or after startper and above
// last_stored_per reads all 0, or with the extend flag the last stored record with only its
// accumulators kept. In the single-tranche mode every number reads the single tranche.
void cm_read_tranche_extended(cmop deal, int32_t trno, int32_t period, double scale,
                              int32_t extend);

// The first double of the slot of the tranche and period in the format's storage, or NULL when
// the format's tranche range does not hold the tranche (or an error is taken by a trap).
double *cm_dskio_tr_coup_memstorep(cmop deal, dskiofmt *fmt, int32_t trno, int32_t period);

// Multiplies the record's kept fields by the scale, except the rates, percentages, days and
// test flags (fields 22, 23, 86, 89, 90, 92, and field 19 of a collateral tranche of kind 4).
void cm_dskio_scale(cmop deal, const scen_dskio *scen, double *rec, int32_t trno, double scale);
