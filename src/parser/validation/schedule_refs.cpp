// Schedule references.
#include "parser/validation/schedule_refs.h"

#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/record_vectors.h"
#include "deal/items/lookups.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_SCHEDULE_NOT_DECLARED[] = "Referenced schedule \"%s\" is not declared yet ";
const char CMO_MSG_SCHEDULE_CONTEXTS[] = "Schedule # %s used in different rule contexts.";
const char CMO_MSG_AMORT_SCHED_SUM[] =
    "AMORT schedule sum mismatch. %s Sched sum ($%.2f) doesn't equal %s ($%.2f)  (diff=$%.2f)";

namespace {
// A schedule that amortises a balance may differ from it by rounding of its values.
constexpr double kAmortSumTolerance = 1.001;
} // namespace

int32_t pars_schedno(cmop deal) {
  pars_maybe_len(deal, "SCH");
  pars_skip_blanks(deal);
  int32_t no = 0;
  // Keeps the reference as a name or as digits, so that the error message can quote it in either
  // form.
  std::string written;
  if (pars_peek_char(deal, '"')) {
    cmo_itemname field;
    cm_pars_trname(deal, &field);
    written = field.text;
    no = get_sched_int_choice(deal, field.text);
  } else {
    no = pars_longint(deal);
    written = std::to_string(no);
  }
  // One range test serves both forms. With 3 schedules, a written 4 fails here, and so does a name
  // whose lookup gives a number outside 1 to 3.
  if (no < 1 || no > deal->items.n_schedules) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHEDULE_NOT_DECLARED, written.c_str());
    return 0;
  }
  // The vector is indexed by schedule number just below, so it has to be rebuilt first to match
  // the current schedules.
  make_vschedules(deal);
  if (schedp s = deal->items.cmo_vschedules ? deal->items.cmo_vschedules[no] : nullptr)
    s->s_referenced = 1;
  return no;
}

void valid_schedtype(cmop deal, cmo_sched *sched, int32_t kind) {
  // The first use fixes the kind. A schedule of kind 0 used as 9150 becomes 9150; a later use as
  // 9151 fails and leaves 9150 in place.
  if (sched->s_kind == 0) sched->s_kind = kind;
  if (sched->s_kind == kind) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHEDULE_CONTEXTS,
             cm_sprintf_sched_name(sched).c_str());
}

std::string cm_sprintf_sched_name(const cmo_sched *sched) {
  // The reference as deal text writes it: SCH"name", or the number of an unnamed schedule.
  const char *name = cm_longname(&sched->s_name);
  return *name ? "SCH\"" + std::string(name) + "\"" : std::to_string(sched->s_no);
}

void validate_amort_schedule(cmop deal, int32_t number, const char *label, double expected,
                             int check) {
  const schedp sched = cmo_schedno_p(deal, number);
  if (!sched) {
    cm_sched_errdieno(deal, number);
    return;
  }
  // With check unset, only the existence of the schedule is verified.
  if (!check) return;
  double sum = 0.0;
  for (double v : sched->s_values) sum += v;
  // For an expected balance of 1000.00, a sum of 1001.00 passes and 1001.01 fails. The difference
  // in the message is positive when the schedule adds up to more than the balance.
  if (sum >= expected - kAmortSumTolerance && sum <= expected + kAmortSumTolerance) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_SCHED_SUM, cm_sprintf_sched_name(sched).c_str(),
             sum, label, expected, sum - expected);
}
