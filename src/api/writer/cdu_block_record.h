// The block record of an update file: the record that rolls one block forward to the update
// month (its current and previous factor or amount, accretion, coupon and payment dates), and
// the payment-frequency letters it shares with the collateral line writer.
#pragma once

#include <cstdint>

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_sink.h"

// Message text of a seam.
extern const char CMO_MSG_WCDU_STAGE_INFO[];

// The letter of a number of payments a year: 1 "A", 2 "S", 4 "Q", 6 "B", 12 "M", else "??".
const char *format_freq(int32_t payments_per_year);

// Writes the block record's text to the sink, fragment by fragment.
void cm_write_cdu_1block(cdu_sink &out, const OCMO_WCDUBLK &blk);
