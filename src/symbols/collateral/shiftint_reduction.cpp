// The shifting-interest reduction percentage of a group (see shiftint_reduction.h).
#include "symbols/collateral/shiftint_reduction.h"

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/deal_items.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/schedule_values.h"

const char CMO_MSG_SHIFTR_NOT_FOUND[] = "\"SHIFTR%%\" schedule not found";

namespace {

// The type of a SHIFTR% schedule, which the deal file must give as its second schedule.
constexpr int32_t kShiftrScheduleKind = 9161;
constexpr int32_t kShiftrScheduleNo = 2;

// The SHIFTR% schedule number of group g, kept in the group once found.
int32_t shiftr_schedule_no(cmop deal, group *g) {
  if (g->shiftr_sched != 0) return g->shiftr_sched;
  const group *g0 = cm_group_at(deal, 0);
  int32_t n = g0 ? g0->shiftr_sched : 0;
  // The schedule section marks the SHIFTR% schedule by its type.
  const schedp second = cm_shiftint_schedule_no(deal, kShiftrScheduleNo);
  if (second && second->s_type == kShiftrScheduleKind) n = kShiftrScheduleNo;
  g->shiftr_sched = n;
  return n;
}

} // namespace

schedp cm_shiftint_schedule_no(cmop deal, int32_t n) {
  if (n > deal->items.n_schedules) {
    cm_sched_errdieno(deal, n);
    return nullptr;
  }
  if (deal->items.cmo_vschedules) return deal->items.cmo_vschedules[n];
  return cmo_schedno_p(deal, n);
}

double cm_shiftint_reduce_pct_sched_val(cmop deal, int32_t groupno) {
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return 0.0;
  }
  const int32_t n = shiftr_schedule_no(deal, g);
  if (n < 1) {
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SHIFTR_NOT_FOUND);
    return 0.0;
  }
  const schedp s = cm_shiftint_schedule_no(deal, n);
  return s ? cm_schedule_val(deal, s, deal->curdate, 1) : 0.0;
}
