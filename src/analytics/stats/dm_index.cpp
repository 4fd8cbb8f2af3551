/*
 * Three independent lookups on a deal's index: a lag, a floor level and a forecast rate. The floor
 * level comes from solving multiplier x index + margin = limit for the index, with the limit
 * picked by coupon_limit. Each answers 0 when its input is missing.
 */
#include "analytics/stats/dm_index.h"

#include "api/support/index_dependency.h"
#include "util/calendar.h"

namespace {

constexpr double kNoLimit = 9999999.0;

// The coupon limit that binds the index: for a floater the coupon floor, for an inverse floater
// the coupon cap, failing that its one cap/floor schedule entry's cap. kNoLimit when none.
double coupon_limit(blkp b, const stage &s) {
  const double a = s.stage_multiplier;
  if (a > 0.0) {
    const exprdbl &f = s.stage_floor;
    // An expression, 0.0 or -9999.0 here means no usable floor.
    if (!f.expr && f.value != 0.0 && f.value != -9999.0) return f.value;
    return kNoLimit;
  }
  if (a < 0.0) {
    const exprdbl &c = s.stage_ceiling;
    if (!c.expr && c.value != 0.0 && c.value != 9999.0) return c.value;
    if (b->blk_n_capflr == 1 && b->blk_capflr) {
      const double cap = b->blk_capflr[0].capflr_cap;
      if (cap > 0.0 && cap != 9999.0) return cap;
    }
  }
  return kNoLimit;
}

} // namespace

int32_t cm_calc_index_lag_for_dm(cmop deal, trp t) {
  if (!t) return 0;
  int32_t lag = 0;
  cmoi_best_indexdep(deal, t->t_trno, &lag);
  return lag;
}

double cm_index_floor_for_dm(cmop, blkp b) {
  if (!b || !b->blk_float) return 0.0;
  const stage &s = *b->blk_cur_stage;
  if (s.stage_index_floor != 0.0) return s.stage_index_floor;
  // The negated test also turns away a NaN margin.
  if (s.stage_formula || s.stage_margin.expr || !(s.stage_margin.value < 10000000.0)) return 0.0;
  const double limit = coupon_limit(b, s);
  if (limit == kNoLimit) return 0.0;
  // With limit 5, margin 1 and multiplier 2, the floor is (5 - 1) / 2 = 2.
  const double floor = (limit - s.stage_margin.value) / s.stage_multiplier;
  // 0.0 already means no floor, so a true zero level becomes a tiny positive number.
  return floor == 0.0 ? 1e-20 : floor;
}

double cm_get_DM_index_from_fcastp(cmop deal, int32_t date) {
  const OCMO *h = deal->ocmop;
  const OCMO_INDEX_FCAST *f = h ? h->ocmo_index_fcastp : nullptr;
  if (!f || !f->inf_vindex_rates || !f->inf_vindex_dates || f->inf_nindex_rates < 1) return 0.0;
  int32_t k = modiff_yyyymmdd(date, static_cast<int32_t>(f->inf_vindex_dates[1])) + 1;
  // Dates before the first forecast month read entry 0.
  if (k < 1) k = 0;
  if (k >= f->inf_nindex_rates) k = f->inf_nindex_rates - 1;
  return f->inf_vindex_rates[k];
}
