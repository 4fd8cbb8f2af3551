// Schedule values at a date (see deal/runstate/schedule_values.h).
#include "deal/runstate/schedule_values.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"

const char CMO_MSG_SCHEDULE_UNDEFINED[] = "Schedule \"%s\" value used before defined";

namespace {

// Rule contexts of a schedule (s_kind) that change the value before its first row.
constexpr int32_t kFirstJumpContext = 9100; // BALANCE, FACTOR, REDUCE_FACTOR, PRINCIPAL
constexpr int32_t kLastJumpContext = 9103;
constexpr int32_t kAmortSched = 9152;

double before_first_row(const cmo_sched &s) {
  if (s.s_kind >= kFirstJumpContext && s.s_kind <= kLastJumpContext) return CMO_SCHEDULE_NO_VALUE;
  if (s.s_kind == kAmortSched) return 0.0;
  return s.s_values[0];
}

} // namespace

double cm_schedule_val(cmop deal, schedp sched, int32_t date, int32_t must_exist) {
  const int32_t n =
      static_cast<int32_t>(std::min(sched->s_dates.size(), sched->s_values.size()));
  if (n == 0) {
    if (must_exist) cm_errdief(deal, 0, CMO_MSG_SCHEDULE_UNDEFINED, cm_longname(&sched->s_name));
    return 0.0;
  }
  const std::vector<int32_t> &d = sched->s_dates;
  if (date < d[0]) return before_first_row(*sched);
  // A cursor left by rows that were since replaced by fewer ones is brought back inside them,
  // so that a shorter schedule is searched instead of reading as ended.
  int32_t c = std::clamp(sched->s_lookup, 0, n - 1);
  while (date < d[c]) --c; // stops at row 0: the date is not before d[0]
  if (date > d[c]) {
    while (++c < n && date > d[c]) {
    }
    if (c >= n) {
      sched->s_lookup = n - 1;
      return 0.0;
    }
  }
  sched->s_lookup = c;
  return sched->s_values[c];
}
