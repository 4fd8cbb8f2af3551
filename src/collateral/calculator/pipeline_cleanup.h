// The clean-up of a loan's default pipeline for periods that have no history: the defaulted
// balance awaiting liquidation (and forbearance taken out of the balance) returns to the
// balance, and the pending loss-side amounts of the next periods are cleared.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// Returns the loss pipeline to the balance from period `per` on, rescales the payment and the
// performing fraction to the new balance, reports the state to the loan-level model record,
// and clears the loss vectors and lag buffers over the recovery lag.
void cmbs_def_cleanup_for_no_hist(mb_work *w, mb *block, int32_t per);
