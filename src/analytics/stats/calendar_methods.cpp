/*
 * Chooses the day-count code and business-day calendar for discounting. A negative statistics
 * tranche number goes through the forced business-day settings and starts from code 0, while any
 * other takes both from the tranche's first block. A forced day count is applied last, so it
 * overrides either path but leaves the calendar alone.
 */
#include "analytics/stats/calendar_methods.h"

#include "analytics/stats/stats_lookup.h"
#include "api/support/forced_conventions.h"

namespace {

void forced_calendar(cmop deal, businessday **calendar, std::unique_ptr<businessday> *made) {
  const cmo_stats_fields &s = deal->stats;
  const int8_t method = s.stats_force_bdmethod;
  if (method == -1) return;
  if (method <= 0) {
    *calendar = nullptr;
    return;
  }
  if (!*calendar && s.stats_trno == CMO_STATS_TRNO_FIRST) {
    const int32_t centre = deal->ocmop ? deal->ocmop->ocmo_stats_force_business_center : 0;
    auto record = std::make_unique<businessday>();
    record->calendar = cmo_conv_old_bd_centerno(deal, centre, 1);
    *calendar = record.get();
    *made = std::move(record);
  }
  // This writes into the record itself, so a calendar passed in by the caller is changed too.
  if (*calendar) (*calendar)->convention = method;
}

int32_t block_daycount(cmop deal, businessday **calendar) {
  trp t = cm_stats_tranche(deal, deal->stats.stats_trno);
  if (!t || !t->t_blocks) return 0;
  blkp b = cm_stats_first_block(deal, t);
  if (!b) return 0;
  *calendar = b->blk_base_stage.stage_busday.get();
  // With stages the method can change along the walk, so DC_VECTOR is returned in place of the
  // base stage's method.
  if (cm_stats_block_has_stages(b)) return DC_VECTOR;
  const daycount *dc = b->blk_base_stage.stage_daycount.get();
  return dc ? dc->method : 0;
}

} // namespace

int32_t cmo_stats_calendar_methods(cmop deal, businessday **calendar,
                                   std::unique_ptr<businessday> *made) {
  int32_t code = 0;
  if (deal->stats.stats_trno < 0) forced_calendar(deal, calendar, made);
  else code = block_daycount(deal, calendar);
  if (deal->stats.stats_force_daycount != -1) code = deal->stats.stats_force_daycount;
  return code;
}
