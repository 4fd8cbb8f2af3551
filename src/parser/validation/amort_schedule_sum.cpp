// The sum check of AMORT schedules (see parser/validation/amort_schedule_sum.h).
#include "parser/validation/amort_schedule_sum.h"

#include <numeric>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"

const char CMO_MSG_AMORT_SCHED_SUM[] =
    "AMORT schedule sum mismatch. %s Sched sum ($%.2f) doesn't equal %s ($%.2f)  (diff=$%.2f)";

namespace {

constexpr double kSumTolerance = 1.001;

// The schedule as a reference is written: SCH"name" for a named schedule, else its number.
std::string sched_reference(const cmo_sched &s) {
  const char *name = cm_longname(&s.s_name);
  if (name && *name) return "SCH\"" + std::string(name) + "\"";
  return std::to_string(s.s_no);
}

// The schedule of that number, or NULL after "Bad schedule # %d." came back.
schedp find_schedule(cmop deal, int32_t schedno) {
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (s->s_no == schedno) return s;
  cm_sched_errdieno(deal, schedno);
  return nullptr;
}

} // namespace

void validate_amort_schedule(cmop deal, int32_t schedno, const char *label, double expected,
                             int check) {
  const schedp s = find_schedule(deal, schedno);
  if (!s || !check) return;
  const double sum = std::accumulate(s->s_values.begin(), s->s_values.end(), 0.0);
  if (sum >= expected - kSumTolerance && sum <= expected + kSumTolerance) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_SCHED_SUM, sched_reference(*s).c_str(), sum,
             label, expected, sum - expected);
}
