// The formats of a scenario's tranche store: which fields are kept for which tranche numbers.
//
// The first format keeps fields 0..3 of every tranche slot; the second the regular fields whose
// public vectors are wanted (vect_level not 0), again for every slot; then one format per kind
// range adds the wanted fields of that kind that the second lacks: the first range of
// collateral, credit and expense tranches, every range of price/yield-basis, coupon-cap and
// student-loan tranches. A field kept by some format has an output vector in the scenario record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The shared constant zero vector (1200 + 21 doubles), the output vector of field 21.
extern const double cZEROVECT[CMO_MAX_STORE_PERS + 21];

// Builds the scenario's format list for n tranche slots and periods 0..lastper: marks
// scen_fld_kept, makes the output vectors and allocates every format's storage. A failed build
// leaves no half-built format in the list.
void cm_setup_dskiofmt_list(cmop deal, scen_dskio *scen, int32_t n, int32_t lastper);

// Completes a format's sizes from its runs, fmt_ntr and fmt_lastper.
void cm_calc_dskiofmt(cmop deal, dskiofmt *fmt);

// 1 for a collateral tranche whose first block's group has no subset definition; else 0. A bad
// block or group number raises its entity error (0 when it returns).
int cm_is_collat_tr_non_subset(cmop deal, const tranche *t);
