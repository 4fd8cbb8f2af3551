/*
 * Finds a yield by bracket search, repricing the position at each trial yield because the curve
 * point it is compared with moves with the duration that yield gives. The deal's utility block
 * must already hold the stream's cash flows.
 */
#include "api/handle/stats_spread.h"

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/bracket_search.h"
#include "analytics/stats/yield_curve.h"
#include "deal/threads/thread_access.h"

namespace {

double spread_fcn(void *ctx, double y) {
  return cmo_stats_do_spread_at_md(*static_cast<const cm_spread_at_md *>(ctx), y);
}

} // namespace

double cmo_stats_do_spread_at_md(const cm_spread_at_md &s, double y) {
  const OCMO *h = s.deal->ocmop;
  const double price = cmo__price(s.deal, s.spread_trno, 1, 0, y, h->ocmot_accrued,
                                  s.spread_curbal, s.spread_trbal);
  // The marker is handed on before any arithmetic; subtracting a curve yield from it would pass
  // for an ordinary spread.
  if (price == CMO_STATS_NOT_COMPUTABLE) return CMO_STATS_NOT_COMPUTABLE;
  const double duration = cmo__moddurn(s.deal, cm_thread_get_util_mbp(s.deal), price, y);
  if (duration == CMO_STATS_NOT_COMPUTABLE) return CMO_STATS_NOT_COMPUTABLE;
  double used = 0.0;
  int32_t node = 0;
  const double curve = cmo_yldcrv_yield_at_maturity(s.deal, h->ocmo_yldcrv_nodes,
                                                    h->ocmo_yldcrv_vals, h->ocmo_yldcrv_n_nodes,
                                                    duration, &used, &node);
  if (curve == CMO_STATS_NOT_COMPUTABLE) return CMO_STATS_NOT_COMPUTABLE;
  // A trial yield of 6.0 against a curve reading of 4.5 gives 1.5.
  return y - curve;
}

double cmo__solve_spread_at_md(cmop deal, int32_t trno, double spread, double curbal,
                               double trbal) {
  cm_spread_at_md s{deal, trno, curbal, trbal};
  return cm_bracket_search(&s, spread_fcn, spread, CM_YIELD_BRACKETS);
}
