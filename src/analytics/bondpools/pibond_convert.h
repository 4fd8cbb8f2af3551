// The conversion of a bond-data pool's bond block into the bond calculator record.
#pragma once

#include <cstdint>

#include "analytics/bondpools/pibond.h"
#include "deal/record/deal.h"

// The bond's face: the amount issued when above 0.01, else the amount outstanding.
double pibond_face(const pibond &block);

// Fills `b` (set to its defaults by bd__init first) from the bond block with the settlement
// date `settle` (yyyymmdd): dates, face, coupon, frequency, market code and bases, ex-dividend
// mode, pay-in-kind and step rows, a bill's discount at issue (written into the block) and the
// sinking fund (the optional one only when `optsink` is set). A dated date after settlement is
// reported through the deal's errors; when the report comes back the conversion goes on.
// Returns 0, or 1 when the bond has no valid maturity or its sinking fund is refused.
int32_t pibond_convert_to_bd(cmop deal, int32_t settle, pibond *block, bd *b, int32_t optsink);
