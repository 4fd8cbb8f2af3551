// Moving the statistics stream of the run's tranches to a forward settlement for one request.
#include "analytics/stats/forward_stream_start.h"

#include <algorithm>

#include "deal/items/blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/period_loop.h"

namespace {

// The period the run's results of the tranche start at, as the statistics block counts it: its
// entitled period, else its first pay period, else period 1.
int32_t run_start(const tranche *t, const cm_tranche_period_marks &m) {
  if (t->t_entitled_per > 0) return t->t_entitled_per;
  return m.first_payper > 0 ? m.first_payper : 1;
}

} // namespace

int32_t cm_stats_stream_start(cmop deal, const tranche *t) {
  return std::max<int32_t>(run_start(t, cm_tranche_marks(deal, t)), t->t_settle_per);
}

cm_stats_forward_start::cm_stats_forward_start(cmop deal) : deal_(deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    const int32_t start = cm_stats_stream_start(deal, t);
    if (start <= run_start(t, m)) continue;
    moved_.push_back({t, t->t_entitled_per, m.first_payper});
    t->t_entitled_per = m.first_payper = static_cast<uint16_t>(start);
    cmo_payfini_one_tranche(m);
  }
}

cm_stats_forward_start::~cm_stats_forward_start() {
  for (const moved &v : moved_) {
    cm_tranche_period_marks &m = cm_tranche_marks(deal_, v.t);
    v.t->t_entitled_per = v.entitled;
    m.first_payper = v.first_payper;
    cmo_payfini_one_tranche(m);
  }
}
