// The draws of a loan that draws on a credit line: the draw curve that turns the scenario's
// draw speeds into monthly draw rates, and the draw rate of a period (step code 3).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb_work;
struct pool;

// Builds the deal's draw curve `id` (a prepayment-curve type) into the work record's draw-curve
// record w_draw_ppcp, made on first use; the record then owns the curve's values (w_draw_vec).
// A record already built for `id` is kept.
void cm_setup_w_draw_ppc(cmop deal, pool *pip, mb_work *w, int32_t id);
