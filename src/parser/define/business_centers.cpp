// DEFINE BUSINESS_CENTER (see parser/define/business_centers.h).
#include "parser/define/business_centers.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/holiday_calendars.h"

// Builds a business centre from a DEFINE record by merging the holidays of its component centres.
// The record reader collects every component calendar first and only then passes the list to the
// define step, so a refused component ends the record before the definition starts. The define
// step stores the list, merges holidays if the centre has none, and then looks for a cycle, which
// it can do only once the list is stored. Components are held as pointers to calendars, not
// copies, and the cycle check follows those pointers.
const char CMO_MSG_BDC_TOO_MANY_COMPONENTS[] = "too many component BUSINESS_CENTERs";
const char CMO_MSG_BDC_COMPONENT_NAME[] =
    "BUSINESS_CENTER component name must have 1 to 20 characters: \"%.200s\"";
const char CMO_MSG_BDC_DUPLICATED[] = "Duplicated definition for BUSINESS_CENTER %s";
const char CMO_MSG_BDC_STANDARD[] =
    "Can't define BUSINESS_CENTER %s - already used as standard center";
const char CMO_MSG_BDC_RECURSIVE[] = "recursive definition of BUSINESS CENTER %s not allowed";

namespace {

constexpr int32_t kNameMax = 200;
constexpr int32_t kComponentNameMax = 20;
// Larger than any date in a list, so the merge picks it as the minimum only when every component
// has run out.
constexpr int32_t kEndOfHolidays = 99999999;
// The update files are opened in the mode that replays DEFINE BUSINESS_CENTER records.
constexpr int32_t kReplayDefinitionsMode = 1;

// An update file older than the latest one, read while the history is replayed.
bool replayed_update_file(const cmo *deal) {
  return deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
         deal->clock.cdu_date != deal->clock.latest_cdu_date &&
         deal->clock.cdu_open_mode != kReplayDefinitionsMode;
}

// A component name: up to a blank, "&", the end or a "!" comment. Empty after a refusal that
// came back.
std::string component_name(cmop deal) {
  pars_skip_blanks(deal);
  const char *start = deal->rec_cursor;
  const char *end = start;
  while (*end && !cm_is_blank(*end) && *end != '&' && *end != '!') ++end;
  std::string name(start, static_cast<size_t>(end - start));
  deal->rec_cursor = const_cast<char *>(end);
  // The cursor has already moved past the name here, so an empty result tells the caller to drop
  // the record, not to try again.
  if (name.empty() || name.size() > static_cast<size_t>(kComponentNameMax)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BDC_COMPONENT_NAME, name.c_str());
    return {};
  }
  return name;
}

// The target is tested before the seen set, so it is found even on a repeated path. The set stops
// a component shared by two branches from being walked twice, and ends the walk on a cycle that
// does not pass through the target.
bool reaches(const bdcalendar *from, const bdcalendar *target, std::set<const bdcalendar *> &seen) {
  for (const bdcalendar *c : from->components) {
    if (c == target) return true;
    if (seen.insert(c).second && reaches(c, target, seen)) return true;
  }
  return false;
}

} // namespace

void cm_pars_define_bd_center(cmop deal) {
  if (replayed_update_file(deal)) {
    deal->rec_cursor += std::strlen(deal->rec_cursor);
    return;
  }
  char name[kNameMax + 1];
  pars_name_expand(deal, name, ' ', 1, kNameMax, "BUSINESS_CENTER");
  pars_skip_blanks(deal);
  pars_exact_char(deal, '=');
  std::vector<bdcalendar *> components;
  do {
    // Tested before the next name is read: 20 components pass, and a 21st after another "&" ends
    // the record with nothing defined.
    if (components.size() == static_cast<size_t>(CMO_MAX_BDC_COMPONENTS)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BDC_TOO_MANY_COMPONENTS);
      return;
    }
    const std::string component = component_name(deal);
    if (component.empty()) return;
    bdcalendar *cal =
        cm_setup_bdcenter_TS(nullptr, deal, component.c_str(), SETUP_BDCENTER_ALLOW_NEW);
    if (!cal) return;
    components.push_back(cal);
    pars_skip_blanks(deal);
  } while (pars_maybe_char(deal, '&'));
  cm_define_bd_center_TS(nullptr, deal, name, components);
}

void cm_define_bd_center_TS(cmoenv *env, cmop deal, const char *name,
                            const std::vector<bdcalendar *> &components) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  bdcalendar *cal = cm_setup_bdcenter_TS(env, deal, name, SETUP_BDCENTER_ALLOW_NEW_DEFINE);
  if (!cal) return;
  if (!cal->components.empty()) {
    // Repeating a definition is accepted: after "X = A & B", "X = B & A" passes and keeps the
    // holidays already merged, while "X = A & C" is refused.
    if (!cm_match_bdcenter_v_comp(cal->components, components)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BDC_DUPLICATED, name);
      return;
    }
  } else if (!cal->filename.empty()) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_BDC_STANDARD, name);
  }
  cal->components = components;
  if (cal->holidays.empty()) merge_bdcenter_lists(cal);
  if (!cm_qa_defined_bd_center(cal)) {
    // No cycle may stay behind: the walks over components would never end.
    cal->components.clear();
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BDC_RECURSIVE, name);
    return;
  }
  cmo_bdcenter_table &t = env->conv.bdcenters;
  // Only ever raised, and not reached by a refused centre; redefining a centre with a lower number
  // leaves it as it is.
  if (t.last < cal->number) t.last = cal->number;
}

bool cm_match_bdcenter_v_comp(const std::vector<bdcalendar *> &a,
                              const std::vector<bdcalendar *> &b) {
  auto within = [](const std::vector<bdcalendar *> &x, const std::vector<bdcalendar *> &y) {
    return std::all_of(x.begin(), x.end(), [&](const bdcalendar *c) {
      return std::find(y.begin(), y.end(), c) != y.end();
    });
  };
  // Both directions are needed: {A} lies within {A, B}, but not the reverse. Members are compared
  // by pointer, not by name.
  return within(a, b) && within(b, a);
}

// Each component's list must be ascending, as only its current entry is compared. Components
// holding 3, 7, end and 3, 9, end give 3, 7, 9, end and a count of 3. Only direct components are
// read, so a component that is itself defined must already have its merged holidays.
void merge_bdcenter_lists(bdcalendar *calendar) {
  std::vector<size_t> at(calendar->components.size(), 0);
  for (const bdcalendar *c : calendar->components)
    for (int m = 0; m < 13; ++m)
      for (int d = 0; d < 32; ++d) calendar->masks[m][d] |= c->masks[m][d];
  std::vector<int32_t> &out = calendar->holidays;
  out.clear();
  for (;;) {
    // The smallest current date over the components (a component without holidays counts as
    // ended); every component standing on it steps past it.
    int32_t smallest = kEndOfHolidays;
    for (size_t i = 0; i < at.size(); ++i) {
      const std::vector<int32_t> &h = calendar->components[i]->holidays;
      if (at[i] < h.size()) smallest = std::min(smallest, h[at[i]]);
    }
    // Skips a date that one component lists twice, since each round steps a component by one entry
    // only.
    if (out.empty() || out.back() != smallest) out.push_back(smallest);
    if (smallest == kEndOfHolidays) break;
    for (size_t i = 0; i < at.size(); ++i) {
      const std::vector<int32_t> &h = calendar->components[i]->holidays;
      if (at[i] < h.size() && h[at[i]] == smallest) ++at[i];
    }
  }
  // The closing end marker is not counted as a holiday.
  calendar->count = static_cast<int32_t>(out.size()) - 1;
}

bool cm_qa_defined_bd_center(const bdcalendar *calendar) {
  std::set<const bdcalendar *> seen;
  return !reaches(calendar, calendar, seen);
}
