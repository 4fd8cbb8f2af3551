// Defaults at a balloon date: whether defaults of a period would be liquidated only after the
// balloon, the period in which the balloon (or the maturity) falls, and the balloon-date
// default rate and severity taken from entry 0 of the block's scenario vectors.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// 1 when defaults of period `per` would be liquidated after the balloon (bit 16 of the balloon
// flags asks for it).
int mbs_need_balloonloss_0_at_lag(const mb *block, const mb_work *w, int32_t per);
// The balloon period: w_balloon_per, or without a balloon the last period.
int32_t cmbs_balloon_period(const mb_work *w);
// The balloon-date default rate and severity. `lag_at_0` receives bit 8 of the balloon flags
// (the recovery lag is read at entry 0); `cb_result` receives the callback's answer to code 6
// when it was asked. Returns nonzero when the balloon default rate applies.
int cmbs_balloonloss_special(mb_work *w, mb *block, int32_t *lag_at_0, int32_t *cb_result);
