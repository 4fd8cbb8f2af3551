// The caller's choice of accumulated shortfall kinds to ignore: two bits per kind in the
// settings' altu_ignore_block_accum_shortfalls, the first for the amounts update files report,
// the second for the shortfalls the run computes.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when shortfalls of the kind are ignored: with `mode` 0 the amounts update files report
// (bits 0x1 INTEREST_LOSS, 0x4 INTEREST, 0x10 PRINCIPAL_LOSS, 0x40 COUPONCAP, 0x100 the four
// NSINT_ kinds), otherwise those the run computes (the next higher bit of each pair). Other
// kinds are never ignored; 0 without settings or with the field 0.
int32_t cm_ignore_accum_shortfall(cmop deal, int32_t kind, int32_t mode);
