// The payment of a loan whose amortisation starts after an interest-only period.
#pragma once

struct mb_work;

// Resets w_pmt when amortisation starts: a given payment of a level or adjustable loan is
// scaled to the performing part, otherwise the level payment over the remaining term is
// computed (and remembered as the given payment of a fixed-rate level loan).
void cmbs_recalc_pi_at_amort_start_age(mb_work *w);
