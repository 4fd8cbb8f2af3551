// The SCHEDULE section (see parser/define/schedule_section.h).
#include "parser/define/schedule_section.h"

#include <cstring>
#include <string>
#include <vector>

#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/record_reader.h"
#include "deal/items/group_record.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_names.h"
#include "parser/driver/deal_header_fields.h"
#include "parser/driver/drive_slots.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

const char CMO_MSG_DEALSCHED_TWICE[] = "Schedule \"%s\" defined more than once";
const char CMO_MSG_DEALSCHED_SEQUENCE[] = "Schedule # is out of sequence";
const char CMO_MSG_DEALSCHED_SHIFT_FIRST[] =
    "Shifting interest schedule SHIFT% must be first schedule in CDI.";
const char CMO_MSG_DEALSCHED_SHIFTR_SECOND[] =
    "Shifting interest reduction schedule SHIFTR% must be second schedule in CDI.";
const char CMO_MSG_DEALSCHED_DITTO_FIRST[] = "Can't DITTO 1st schedule";
const char CMO_MSG_DEALSCHED_TWO_SHIFTINT[] = "Can't have two SHIFTINT schedule for group %d";
const char CMO_MSG_DEALSCHED_TWO_SHIFTR[] = "Can't have two SHIFTR schedule for group %d";
const char CMO_MSG_DEALSCHED_TOO_LONG[] = "Schedule length exceeds maximum allowed.";
const char CMO_MSG_DEALSCHED_DD_BEFORE_PAY[] = "Schedule DD must not be before pay DD.";
const char CMO_MSG_DEALSCHED_NO_PAYDAY[] = "Schedules must appear after payment rules.";
const char CMO_MSG_DEALSCHED_PERIODIC[] = "Schedule dates must be exactly periodic.";
const char CMO_MSG_DEALSCHED_BAD_DATE[] = "Bad schedule date.";
const char CMO_MSG_DEALSCHED_SPAN_DATA[] = "Bad data follows SPAN schedule value";
const char CMO_MSG_DEALSCHED_ASCEND[] = "Schedule dates must always ascend";
const char CMO_MSG_DEALSCHED_EOF[] = "End of CDI file while reading a schedule";
const char CMO_MSG_DEALSCHED_SPAN_END[] =
    "Schedule disagrees with SPAN.  Schedule \"%s\" values end on %ld, but SPAN said %ld";
const char CMO_MSG_DEALSCHED_NO_VALUES[] = "Schedule \"%s\" is declared with no values";
const char CMO_MSG_DEALSCHED_BAD_MODE[] = "Bad S mode";

namespace {

constexpr int32_t kPrefixThenToken = 1;
constexpr int32_t kMaxEntries = 1200;
constexpr int32_t kMaxPeriodNumber = 1200;
// A first token above this is a date, at or below it a period number.
constexpr int32_t kFirstDate = 10000000;
// The last date of a shifting-interest schedule, so that its last value holds for ever.
constexpr int32_t kForever = 99999999;
// End-of-date-list modes: "99" in the normal list, "999" after SPAN.
constexpr int32_t kListEnd = 0;
constexpr int32_t kSpanListEnd = 1;

enum : int32_t {
  kPacgen,
  kJumpzgen,
  kTrigger,
  kShortfall,
  kValues,
  kDeclare,
  kDitto,
  kSpan,
  kShiftint,
  kShiftr,
};
const char *const sched_header_list[] = {
    "PACGEN",    // kPacgen (accepted, ignored)
    "JUMPZGEN",  // kJumpzgen (accepted, ignored)
    "TRIGGER",   // kTrigger
    "SHORTFALL", // kShortfall
    "VALUES",    // kValues
    "DECLARE",   // kDeclare
    "DITTO",     // kDitto
    "SPAN",      // kSpan
    "SHIFTINT",  // kShiftint
    "SHIFTR",    // kShiftr
    nullptr,
};
// SHORTFALL settings by code: 0 ON, 1 ACCRUE, 2 OFF; VALUES settings: 0 TEST, 1 OK, 2 UPDOWN.
const char *const sched_shortfall_list[] = {"ON", "ACCRUE", "OFF", nullptr};
const char *const sched_values_list[] = {"TEST", "OK", "UPDOWN", nullptr};
// Variant marks after the number or name.
enum : int32_t { kPricing, kSeasoned, kClosing };
const char *const sched_variant_list[] = {"PRICING", "SEASONED", "CLOSING", nullptr};

// Reads the next record; the end of the file inside a schedule is fatal (false then).
bool next_record(cmop deal) {
  if (cm_rdrec_v3(deal, 1, 3, nullptr) == 0) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_EOF);
  return false;
}

bool at_list_end(cmop deal, bool span) {
  pars_skip_blanks(deal);
  return cm_pars_end_of_datelist(deal, span ? kSpanListEnd : kListEnd) != 0;
}

schedp named_schedule(cmop deal, const std::string &name) {
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (name == cm_longname(&s->s_name)) return s;
  return nullptr;
}

// Whether the schedule's variant is left out under the deal's schedule case.
bool skipped_variant(cmop deal, int32_t variant) {
  if (variant < 0) return false;
  const int32_t mode = deal->closing_sched_case;
  if (mode < 0 || mode > 7) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_BAD_MODE);
    return false;
  }
  return mode == 0 ? variant != kPricing : variant == kPricing;
}

// Reads past a skipped schedule's records to the end of its date list.
void skip_schedule(cmop deal) {
  bool span = false;
  for (;;) {
    if (!next_record(deal)) return;
    pars_skip_blanks(deal);
    if (std::strncmp(deal->rec_cursor, "SPAN", 4) == 0) span = true;
    if (at_list_end(deal, span)) return;
  }
}

schedp append_schedule(cmop deal, int32_t number, const std::string &name) {
  cmo_items &it = deal->items;
  schedp s = cmo_alloc_record<cmo_sched>(deal);
  if (!s) return nullptr;
  s->s_no = ++it.n_schedules;
  schedp *tail = &it.schedules;
  while (*tail) tail = &(*tail)->s_next;
  *tail = s;
  cmo_release(deal, it.cmo_vschedules); // remade with the new count on its next use
  if (number != s->s_no) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_SEQUENCE);
  cm_set_record_name(deal, &s->s_name, name.c_str());
  return s;
}

// A shifting-interest schedule by its name: SHIFT% and PREPAY% must be schedule 1, SHIFTR% 2.
void shifting_name(cmop deal, schedp s, const std::string &name) {
  group *g0 = cm_group_at(deal, 0);
  if (name == "SHIFT%" || name == "PREPAY%") {
    s->s_type = CMO_SCHED_SHIFTINT;
    if (g0) g0->shiftint_sched = s->s_no;
    if (s->s_no != 1) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_SHIFT_FIRST);
  } else if (name == "SHIFTR%") {
    s->s_type = CMO_SCHED_SHIFTR;
    if (g0) g0->shiftr_sched = s->s_no;
    if (s->s_no != 2) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_SHIFTR_SECOND);
  }
}

// SHIFTINT or SHIFTR g: the schedule becomes the group's.
void shifting_header(cmop deal, schedp s, bool reduction) {
  pars_skip_blanks(deal);
  group *g = cm_resolve_groupno(deal, cm_pars_maybe_group(deal));
  if (!g) return;
  s->s_type = reduction ? CMO_SCHED_SHIFTR : CMO_SCHED_SHIFTINT;
  int32_t &slot = reduction ? g->shiftr_sched : g->shiftint_sched;
  const int32_t old = slot;
  slot = s->s_no;
  if (old != 0 && old != s->s_no)
    cm_define_report(deal, CMO_ERRCHK_SERIOUS, reduction ? CMO_MSG_DEALSCHED_TWO_SHIFTR : CMO_MSG_DEALSCHED_TWO_SHIFTINT,
           g->gp_no);
}

struct span_info {
  bool on = false;
  int32_t start = 0, end = 0, step = 0, repeat = 0;
};

void ditto(schedp s, const cmo_sched &prev) {
  s->s_dates = prev.s_dates;
  s->s_values = prev.s_values;
  s->s_last_positive = prev.s_last_positive;
  s->s_values_kind = prev.s_values_kind;
  s->s_declare = prev.s_declare;
  s->s_shortfall = prev.s_shortfall;
  s->s_shortfall_end = prev.s_shortfall_end;
  s->s_ditto = 1;
}

// The header records; true when DITTO completed the schedule. The current record is then the
// first entry record (or the end of the list).
bool pars_headers(cmop deal, schedp s, schedp prev, span_info &span) {
  for (;;) {
    if (!next_record(deal)) return true;
    pars_skip_blanks(deal);
    const int32_t kw =
        pars_ith_name_from_list2(deal, sched_header_list, 0, 0, kPrefixThenToken, -1);
    pars_skip_blanks(deal);
    switch (kw) {
    case kPacgen:
    case kJumpzgen: break;
    case kTrigger: s->s_trigger = 1; break;
    case kShortfall:
      s->s_shortfall =
          pars_ith_name_from_list2(deal, sched_shortfall_list, 0, 1, kPrefixThenToken, 0);
      break;
    case kValues:
      s->s_values_kind = static_cast<uint8_t>(
          pars_ith_name_from_list2(deal, sched_values_list, 0, 1, kPrefixThenToken, 0));
      break;
    case kDeclare: s->s_declare = 1; break;
    case kDitto:
      if (!prev) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_DITTO_FIRST);
        return true;
      }
      ditto(s, *prev);
      return true;
    case kSpan:
      span.on = true;
      span.start = pars_date_chk_errlevel(deal, 0);
      span.end = pars_date_chk_errlevel(deal, 0);
      span.step = deal->clock.clock_months;
      pars_skip_blanks(deal);
      if (pars_maybe_word(deal, "STEP")) span.step = pars_longint(deal);
      pars_skip_blanks(deal);
      if (pars_maybe_word(deal, "REPEAT")) span.repeat = pars_longint(deal);
      break;
    case kShiftint:
    case kShiftr: shifting_header(deal, s, kw == kShiftr); break;
    default: return false; // the first entry record
    }
  }
}

// The entries of a schedule while they are read.
struct entries {
  std::vector<int32_t> dates;
  std::vector<double> values;
  int32_t zeros = 0;
  int32_t interval = 0; // 30-day months between the first two dates
};

// A date of the list moved to the deal's pay day: a larger day moves back to it, a smaller day
// and a deal without a pay day are reported.
int32_t to_pay_day(cmop deal, int32_t date) {
  const int32_t day = date % 100;
  const int32_t pay = cm_get_deal_paydd_date(deal, date);
  if (day == pay) return date;
  if (pay == 0) {
    cm_define_report(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_DEALSCHED_NO_PAYDAY);
    return date;
  }
  if (day < pay) {
    cm_define_report(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_DEALSCHED_DD_BEFORE_PAY);
    return date;
  }
  return date - day + pay;
}

// The periodicity of dated lists: every interval equals the first, except that a 30-day second
// interval after a first of 60 moves the first date 30 days later instead.
void check_periodic(entries &e) {
  const size_t n = e.dates.size();
  if (n < 2) return;
  const int32_t days = modiff_yyyymmdd(e.dates[n - 1], e.dates[n - 2]) * 30;
  if (n == 2) {
    e.interval = days;
    return;
  }
  if (days == e.interval) return;
  if (n == 3 && e.interval == 60 && days == 30) {
    e.dates[0] = add_yyyymmdd_standard(e.dates[0], 30, 1, 1, nullptr, nullptr, nullptr);
    e.interval = 30;
    return;
  }
  e.interval = -1; // reported once per change
}

// The date of a normal entry: a date, or a period number from the clock's first period.
bool pars_entry_date(cmop deal, int32_t &date, bool &dated) {
  const int32_t token = pars_longint(deal);
  dated = token >= kFirstDate;
  if (dated) {
    date = to_pay_day(deal, token);
    return true;
  }
  if (token < 0 || token > kMaxPeriodNumber) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_BAD_DATE);
    return false;
  }
  date = addmo_yyyymmdd(deal->clock.curper_anchor_date, token - deal->clock.clock_months);
  return true;
}

void add_entry(cmop deal, entries &e, int32_t date, double value) {
  if (!e.dates.empty() && date <= e.dates.back())
    cm_define_report(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_DEALSCHED_ASCEND);
  e.dates.push_back(date);
  e.values.push_back(value);
  if (value <= 0.0) ++e.zeros;
}

// The entry records up to the end of the list; false when an error came back.
bool pars_entries(cmop deal, const span_info &span, entries &e) {
  while (!at_list_end(deal, span.on)) {
    if (static_cast<int32_t>(e.dates.size()) >= kMaxEntries) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_TOO_LONG);
      return false;
    }
    int32_t date = 0;
    bool dated = false;
    if (span.on) {
      date = e.dates.empty() ? span.start : addmo_yyyymmdd(e.dates.back(), span.step);
    } else if (!pars_entry_date(deal, date, dated)) {
      return false;
    }
    const double value = pars_dbl(deal);
    if (span.on && pars_data_remains(deal)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_SPAN_DATA);
      return false;
    }
    add_entry(deal, e, date, value);
    if (dated) {
      const int32_t before = e.interval;
      check_periodic(e);
      if (e.interval < 0) {
        e.interval = before;
        cm_define_report(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_DEALSCHED_PERIODIC);
      }
    }
    if (!next_record(deal)) return false;
  }
  return true;
}

// SPAN REPEAT r: entries one step apart up to the end date, each repeating the value r entries
// earlier (0 for the first r); the list must end on the end date.
bool complete_span(cmop deal, const span_info &span, entries &e, const std::string &name) {
  if (span.repeat > 0 && !e.dates.empty()) {
    while (e.dates.back() < span.end) {
      if (static_cast<int32_t>(e.dates.size()) >= kMaxEntries) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALSCHED_TOO_LONG);
        return false;
      }
      const size_t n = e.values.size();
      const auto r = static_cast<size_t>(span.repeat);
      add_entry(deal, e, addmo_yyyymmdd(e.dates.back(), span.step), n < r ? 0.0 : e.values[n - r]);
    }
  }
  const int32_t last = e.dates.empty() ? 0 : e.dates.back();
  if (last == span.end) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEALSCHED_SPAN_END, name.c_str(),
             static_cast<long>(last), static_cast<long>(span.end));
  return false;
}

void store_entries(cmop deal, schedp s, entries &e, const std::string &name) {
  if (e.dates.empty()) {
    cm_define_report(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DEALSCHED_NO_VALUES, name.c_str());
    e.dates.assign(1, 0);
    e.values.assign(1, 0.0);
  } else if (s->s_type == CMO_SCHED_SHIFTINT || s->s_type == CMO_SCHED_SHIFTR) {
    e.dates.back() = kForever;
  }
  for (size_t i = 0; i < e.values.size(); ++i)
    if (e.values[i] > 0.0) s->s_last_positive = e.dates[i];
  s->s_has_zero = e.zeros > 1 || (e.zeros == 1 && e.values.back() > 0.0);
  s->s_dates = std::move(e.dates);
  s->s_values = std::move(e.values);
  if (s->s_shortfall != 0) s->s_shortfall_end = s->s_dates.back();
}

} // namespace

schedp cm_pars_sched(cmop deal, schedp prev) {
  pars_skip_blanks(deal);
  std::string name;
  schedp known = nullptr;
  int32_t number = 0;
  if (pars_peek_char(deal, '"')) {
    name = cm_pars_define_quoted(deal);
    known = named_schedule(deal, name);
    number = known ? known->s_no : deal->items.n_schedules + 1;
  } else {
    number = pars_longint(deal);
  }
  pars_skip_blanks(deal);
  const int32_t variant =
      pars_ith_name_from_list2(deal, sched_variant_list, 0, 0, kPrefixThenToken, -1);
  if (skipped_variant(deal, variant)) {
    skip_schedule(deal);
    return prev;
  }
  if (known && known->s_values_kind != CMO_SCHED_DECLARED) {
    cm_define_report(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_DEALSCHED_TWICE, name.c_str());
    known = nullptr;
    number = deal->items.n_schedules + 1;
  }
  schedp s = known ? known : append_schedule(deal, number, name);
  if (!s) return prev;
  s->s_values_kind = 0;
  shifting_name(deal, s, name);
  pars_skip_blanks(deal);
  s->s_group = cm_pars_maybe_group(deal);
  span_info span;
  if (pars_headers(deal, s, prev, span)) return s;
  entries e;
  if (!pars_entries(deal, span, e)) return s;
  if (span.on && !complete_span(deal, span, e, name)) return s;
  store_entries(deal, s, e, name);
  return s;
}

void cm_cdu_pars_sched(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t number = pars_longint(deal);
  if (number < 1 || number > deal->items.n_schedules) {
    cm_sched_errdieno(deal, number);
    return;
  }
  schedp s = cmo_schedno_p(deal, number);
  if (!s || cm_rdrec_v3(deal, 1, 3, nullptr) != 0) return;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "TRIGGER")) {
    s->s_trigger = 1;
    if (cm_rdrec_v3(deal, 1, 3, nullptr) != 0) return;
    pars_skip_blanks(deal);
  }
  if (pars_maybe_word(deal, "SHORTFALL")) {
    s->s_shortfall_amount = pars_dbl(deal);
    cm_rdrec_v3(deal, 1, 3, nullptr);
  }
}

int cm_pars_sched_record(cmop deal, int32_t) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    cm_cdu_pars_sched(deal);
    return 1; // the record after the schedule's is current
  }
  // The placeholder schedule of an INSTRUCT body gives way to the schedule callback's records,
  // which are read (as merge text) after its records.
  if (deal->instruct_fcns[CMO_INSTRUCT_SCHED_FCN] && deal->rec_source == 0 &&
      cm_drive_at_instruct_placeholder(deal)) {
    int (*writer)(cmop, std::string &) = cm_drive_handlers(deal).wrmem_one_schedule;
    if (!writer)
      return cm_not_supported(deal, "INSTRUCT schedule replacement", "cm_wrmem_one_schedule"), 0;
    skip_schedule(deal);
    return cm_drive_parse_instruct_text(deal, cm_drive_instruct_chain_text(deal, writer));
  }
  schedp prev = deal->items.schedules;
  while (prev && prev->s_next) prev = prev->s_next;
  cm_pars_sched(deal, prev);
  // A "!" record ends the list and is the driver's; the end-of-list mark is the schedule's own.
  pars_skip_blanks(deal);
  return *deal->rec_cursor == '!';
}
