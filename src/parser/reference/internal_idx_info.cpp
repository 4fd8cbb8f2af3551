// INTERNAL_IDX_INFO sections and the history they give (see internal_idx_info.h).
#include "parser/reference/internal_idx_info.h"

#include <algorithm>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/bracket_count.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/idx_file_reader.h"
#include "parser/reference/index_history_marks.h"
#include "parser/reference/index_refs.h"
#include "util/calendar.h"

// Reads index history lines from deal text, then settles the deal's index history dates.
// cm_pars_internal_idx_info hands records to parse_line, which finds the sub-series, makes room in
// its vector of months and fills it; cm_process_internal_idx_info then walks the used indexes. The
// two share deal->define.use_internal_idx_info: 1 becomes 2 when a section closes, and processing
// turns a remaining 1 into 3. State 2 gathers dates from the stored histories, while state 3
// builds one-month histories from initial values.
const char CMO_MSG_INTIDX_FORMAT[] = "INTERNAL_IDX_INFO in %s requires %s(\"subinfo\") format.";
const char CMO_MSG_INTIDX_SUBNAME[] =
    "CM_PARS_INTERNAL_IDX_INFO: internal error-incorrect index subname.";
const char CMO_MSG_INTIDX_POSITIVE[] =
    "INTERNAL_IDX_INFO for %s(\"%s\") in CDU %s expects positive [%d]";
const char CMO_MSG_INTIDX_TOO_MANY[] =
    "INTERNAL_IDX_INFO for %s(\"%s\") in CDU %s expects only %d index values";
const char CMO_MSG_INTIDX_NEED_START[] =
    "INTERNAL_IDX_INFO for %s(\"%s\") for %s need data starting from %04d ";
const char CMO_MSG_INTIDX_USE[] = "CM_PROCESS_INTERNAL_IDX_INFO: internal error-incorrect use.";
const char CMO_MSG_INTIDX_NEED_INITIAL[] =
    "USE_INTERNAL_IDX_INFO for %s requires INITIAL INDEX %s in CDI file ";
const char CMO_MSG_INTIDX_NOT_FOUND[] =
    "For deal %.200s subname %s(\"%s\") not found in INTERNAL_IDX_INFO in CDU";

namespace {

constexpr int32_t kShiftSpare = 10;     // months beyond the last of a history moved back
constexpr int32_t kCheckedFrom = 20080201; // the first update month the not-found check covers
constexpr const char *kNoName = "NONAME";

// Months are compared and stored by their first day: 20200315 gives 20200301.
int32_t month_of(int32_t date) { return date / 100 * 100 + 1; }
const char *input_name(cmop deal) { return deal->cur_filename ? deal->cur_filename : ""; }

// A new zeroed vector of n values holding the old values from position `at` on.
void regrow(cmop deal, cmihist *h, int32_t n, int32_t at) {
  double *grown = cmo_alloc_vector<double>(deal, n);
  // Zero marks a month without a value; parse_line relies on this when it decides whether a slot
  // may be filled.
  std::fill(grown, grown + n, 0.0);
  // Old values that would fall past the new end are cut off.
  const int32_t keep = std::min(h->cmihist_nvals, n - at);
  if (h->cmihist_vvals && keep > 0) std::copy(h->cmihist_vvals, h->cmihist_vvals + keep, grown + at);
  cmo_release(deal, h->cmihist_vvals);
  h->cmihist_vvals = grown;
  h->cmihist_nvals = n;
}

// The month index of the line's start month in the sub-series' vector, which afterwards begins
// no later than the start and holds n months from it. A history that begins after the start is
// moved to begin at the start; its first slot marked missing.
int32_t make_room(cmop deal, cmihist *h, int32_t start, int32_t n) {
  int32_t at = 0;
  if (h->cmihist_first_date != 0) {
    // Positive when the history begins after the line's start. For a history from 20200401 to
    // 20200601 and a start of 20200101, shift is 3 and span 2, so 15 slots are allotted and the
    // old first value lands in slot 3.
    const int32_t shift = modiff_yyyymmdd(h->cmihist_first_date, start);
    if (shift > 0) {
      const int32_t span = modiff_yyyymmdd(h->cmihist_last_date, h->cmihist_first_date);
      regrow(deal, h, shift + std::max(span, 0) + kShiftSpare, shift);
      h->cmihist_vvals[0] = CM_IDXH_MISSING;
    } else {
      at = -shift; // a line starting later than the history: placed at its own months
    }
  }
  // Growing at the end keeps old values in place and never shortens the vector.
  if (!h->cmihist_vvals || h->cmihist_nvals < at + n)
    regrow(deal, h, std::max(at + n, h->cmihist_vvals ? h->cmihist_nvals : 0), 0);
  return at;
}

double read_value(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NA")) return CM_IDXH_MISSING;
  const double v = pars_dbl(deal);
  // A zero in the text gets its own marker, because a plain 0.0 in the vector stands for an empty
  // month.
  return v == 0.0 ? CM_IDXH_WRITTEN_ZERO : v;
}

// The sub-series the line names: by its name, or the index's first for "NONAME".
cmihist *named_series(cmop deal, int32_t k, const char *subname) {
  const cmo_vindex_info *rec = cm_set_index_used2(deal, k, subname, nullptr, 0, nullptr);
  if (!rec) return nullptr;
  for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (std::strcmp(h->cmihist_name, subname) == 0) return h;
  // Reached only when no sub-series bears the name exactly, so one really called NONAME is
  // preferred to the first in the list.
  if (std::strcmp(subname, kNoName) == 0 && rec->use.cmi_histp) return rec->use.cmi_histp;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INTIDX_SUBNAME);
  return nullptr;
}

void parse_line(cmop deal) {
  char subname[CMO_INDEX_SUBNAME_SIZE] = "";
  // With force set, an unknown name is reported by the call instead of coming back as -1; the NULL
  // means no lag is taken here.
  const int32_t k = cm_pars_index_force(deal, subname, 1, nullptr);
  if (!cm_get_cmip(deal, k)) return;
  const char *index_name = cm_env_index_name(deal, k);
  // The buffer starts empty, so it is still empty when the reference had no subname.
  if (subname[0] == '\0') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INTIDX_FORMAT, input_name(deal), index_name);
    return;
  }
  cmihist *h = named_series(deal, k, subname);
  if (!h) return;
  pars_skip_blanks(deal);
  pars_exact(deal, "ASOF");
  pars_skip_blanks(deal);
  const int32_t asof = month_of(pars_date_chk_errlevel(deal, 0));
  const int32_t n = pars_bracket_count(deal);
  if (n < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INTIDX_POSITIVE, index_name, subname,
               input_name(deal), n);
    return;
  }
  // The count includes the ASOF month itself: ASOF 20200315 with [3] covers 20200101 to 20200301.
  const int32_t start = addmo_yyyymmdd(asof, -(n - 1));
  h->cmihist_flags |= CMIH_FLAG_INTERNAL_SOURCE;
  // The deal's own history: a child deal's history of the same sub-series later sets it aside.
  h->cmihist_source = CMIHIST_SOURCE_INTERNAL;
  // A dated history that is not readable keeps its values and dates; only the flag and source
  // above change.
  if (h->cmihist_first_date != 0 && !cm_index_series_readable(h)) return;
  // Must come before the loop, since it may replace the vector that the slots refer to.
  const int32_t at = make_room(deal, h, start, n);
  // Values are written newest first, so the first one belongs to the ASOF month. Each is read even
  // when its slot is taken, which keeps the cursor in step.
  for (int32_t i = n - 1; i >= 0; --i) {
    const double v = read_value(deal);
    double &slot = h->cmihist_vvals[at + i];
    // A value already there came from a later update file, which wins.
    if (slot == 0.0 || slot < -1000.0) slot = v;
  }
  if (pars_data_remains(deal))
    cm_graded_errdief(deal, CM_IDXH_MODERATE, CMO_MSG_INTIDX_TOO_MANY, index_name, subname,
                      input_name(deal), n);
  if (h->cmihist_first_date == 0 || start < h->cmihist_first_date) h->cmihist_first_date = start;
  // The deal-wide start is only moved back here; an unset one stays 0.
  int32_t &first = deal->clock.idx_hist_start_date;
  if (first != 0 && first > start) first = start;
  // The first line to date the sub-series sets its end; later lines leave it alone.
  if (h->cmihist_last_date == 0) h->cmihist_last_date = asof;
  const int32_t cdu = deal->clock.cdu_date;
  // The history must reach back to the update month, which the message shows as four digits:
  // 20200315 gives 2003.
  if (cdu != 0 && month_of(cdu) < h->cmihist_first_date)
    cm_graded_errdief(deal, CM_IDXH_SERIOUS, CMO_MSG_INTIDX_NEED_START, index_name, subname,
                      input_name(deal), cdu / 100 % 10000);
}

// ---- Completing the history ----

struct gathered {
  int32_t first = 0, last = 0, latest = 0;
};

int32_t earliest(int32_t have, int32_t date) {
  // Zero means no date on either side, so an unset date never wins as the smallest.
  return date != 0 && (have == 0 || date < have) ? date : have;
}

void from_initial_value(cmop deal, int32_t k, cmo_vindex_info *rec, cmihist *h, gathered &g) {
  // A history that has values but is not readable is left as it is and adds nothing to the
  // gathered dates.
  if (!cm_index_series_readable(h) && h->cmihist_vvals) return;
  const int32_t issue = month_of(deal->clock.issue_cdu_date);
  h->cmihist_first_date = h->cmihist_last_date = issue;
  g.first = g.last = g.latest = issue;
  if (!h->cmihist_vvals) regrow(deal, h, 1, 0);
  double v = h->cmihist_init_val;
  // The sub-series' own initial value comes first, the index's is the fallback; if both are
  // missing, the marker is stored and reported.
  if (v == CM_IDXH_MISSING) v = rec->cmi_init_value;
  h->cmihist_vvals[0] = v;
  if (v == CM_IDXH_MISSING)
    cm_graded_errdief(deal, CM_IDXH_SERIOUS, CMO_MSG_INTIDX_NEED_INITIAL, deal->deal_name.c_str(),
                      cm_env_index_name(deal, k));
}

int32_t history_since(cmop deal, int32_t k) {
  const cmoenv *env = cm_thread_get_cmoenvp(deal);
  // env_nindexes is itself a valid index number, hence the > test. A result of 0 turns the
  // not-found check off.
  if (!env->env_vindex_defs || k > env->env_nindexes || !env->env_vindex_defs[k]) return 0;
  return env->env_vindex_defs[k]->start_date;
}

bool expected_but_missing(cmop deal, int32_t k, const cmo_vindex_info *rec, const cmihist *h) {
  if (h->cmihist_vvals && h->cmihist_vvals[0] != CM_IDXH_MISSING) return false;
  const int32_t since = history_since(deal, k);
  const uint8_t f = rec->use.cmi_referenced_by_flag;
  const bool only_iac = std::strcmp(h->cmihist_name, "IAC") == 0 && rec->use.cmi_histp->cmihist_next;
  const int32_t latest = deal->clock.latest_cdu_date;
  // The flag is compared as a whole: 4, 16 and their sum 20 are exempt, but 5 is not. The date
  // tests need an update at or after both limits: with since 19800101, a latest update of 20070601
  // reports nothing.
  return since != 0 && f != 4 && f != 16 && f != 20 && h->cmihist_referenced_by_flag != 8 &&
         !only_iac && latest >= since && latest >= kCheckedFrom;
}

void from_sections(cmop deal, int32_t k, const cmo_vindex_info *rec, const cmihist *h,
                   gathered &g) {
  if (cm_errchk_applies(deal, CM_IDXH_EXTENDED) && expected_but_missing(deal, k, rec, h))
    cm_graded_errdief(deal, CM_IDXH_EXTENDED, CMO_MSG_INTIDX_NOT_FOUND, deal->deal_name.c_str(),
                      cm_env_index_name(deal, k), h->cmihist_name);
  if (cmih_source(h) != 2) return;
  g.first = earliest(g.first, h->cmihist_first_date);
  // Takes the earliest end, so the filled-to date is one that every counted sub-series reaches:
  // ends of 20200301 and 20200101 give 20200101.
  g.last = earliest(g.last, h->cmihist_last_date);
  g.latest = std::max(g.latest, h->cmihist_last_date);
}

} // namespace

void cm_pars_internal_idx_info(cmop deal) {
  uint8_t &use = deal->define.use_internal_idx_info;
  while (cm_drive_next_record(deal) == 0) {
    if (*deal->rec_cursor == '!') {
      // Only a closing '!' records the section as read; if the records run out first, the state
      // stays 1.
      if (use == 1) use = 2;
      return;
    }
    // With the switch at 0 the lines are still consumed, but not parsed.
    if (use != 0) parse_line(deal);
  }
}

void cm_process_internal_idx_info(cmop deal) {
  uint8_t &use = deal->define.use_internal_idx_info;
  cmo_clock &c = deal->clock;
  if (use == 1) {
    // No section was closed, so histories come from initial values. A second call would find 3 and
    // end in the fatal branch.
    use = 3;
  } else if (use == 2) {
    c.idx_hist_state = 2;
    c.idx_hist_loaded = 1;
  } else {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INTIDX_USE);
    return;
  }
  gathered g;
  for (int32_t k = 0; deal->vindex_info && k <= deal->cmo_nindex_info; ++k) {
    cmo_vindex_info *rec = deal->vindex_info[k];
    if (!rec || !rec->use.cmi_used) continue;
    for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next) {
      if (use == 3) from_initial_value(deal, k, rec, h, g);
      else from_sections(deal, k, rec, h, g);
    }
  }
  // Replaces any start date parse_line had moved back; both dates become 0 when nothing was
  // gathered.
  c.idx_hist_start_date = g.first;
  c.idx_filled_to_date = g.last;
}
