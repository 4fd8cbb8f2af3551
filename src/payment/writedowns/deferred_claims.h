// The deferred-claim fields of a tranche period record (fields 34, 35, 37 and 38): the claims
// of the financial-guaranty claim buckets that name a block of the tranche.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Modes of cm_update_tr_dskiofld_deferclaim.
enum : int32_t {
  CMO_DEFERCLAIM_ACCUM = 4,      // the buckets' accumulated claim and claim interest
  CMO_DEFERCLAIM_PERIOD = 16,    // the period's claims due and paid
  CMO_DEFERCLAIM_PREVIOUS = 1001, // the claims before the first period, for its rewrite
};

// 1 when some block of the tranche is named by a claim bucket.
int cm_tranche_has_claim_buckets(cmop deal, const tranche *t);

// Sets fields 34, 35, 37 and 38 of the record from the claim buckets that name a block of the
// tranche (each bucket once). Mode 1001 leaves 37 and 38 at 0 and gives in 34 and 35 the
// accumulated claim and claim interest at the start of the run, summed from the amounts the
// update file gave, or rebuilt from the period's amounts for a bucket it gave none; a field no
// bucket had to rebuild holds 1e-20 (nothing to rewrite).
void cm_update_tr_dskiofld_deferclaim(cmop deal, double *record, trp tranche, int32_t mode);
