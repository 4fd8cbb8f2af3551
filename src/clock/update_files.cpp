// The update-file names of a deal, the latest and earliest update months, and opening a month's
// update file.
#include "clock/update_files.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "clock/clock_setup.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"
#include "util/calendar.h"
#include "util/paths.h"

namespace {

// Integer division drops the day: 20081217 becomes 200812, then 20081200, then 20081201.
int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The earliest month a walk back may reach: the later of the earliest-update bound and the
// issue update date; 0 when neither is set.
int32_t walk_bound(const cmo_clock &c) {
  return c.earliest_cdu_bound > c.issue_cdu_date ? c.earliest_cdu_bound : c.issue_cdu_date;
}

} // namespace

std::string cm_cdu_filename(cmop deal, int32_t cdu_date, const char *subdirectory) {
  char *path = orvexsys_make_filename(&deal->cdu_dir, deal->deal_name.c_str(), "CDU", subdirectory,
                                      1, conv_yyyymmdd_to_yymm(cdu_date), &deal->ctx);
  // The text is copied before the path is freed below; a null path becomes an empty name.
  std::string result = path ? path : "";
  orvexsys_free(path, 0, &deal->ctx);
  return result;
}

int32_t cm_cdu_file_exists(cmop deal, int32_t cdu_date) {
  return cmo_access(deal, cm_cdu_filename(deal, cdu_date).c_str()) == 0 ? 1 : 0;
}

namespace {

// The date on an "AS OF" line ("[!] AS OF mm/dd/yyyy ..." or yyyymmdd); 0 when the line is none.
int32_t asof_line_date(const char *line) {
  while (*line == ' ' || *line == '\t' || *line == '!') ++line;
  if (strncasecmp(line, "AS", 2) != 0) return 0;
  line += 2;
  while (*line == ' ' || *line == '\t') ++line;
  if (strncasecmp(line, "OF", 2) != 0) return 0;
  char *end = nullptr;
  // The first number decides the form. "AS OF 12/25/2008" stops at the slash with 12, then 25 and
  // 2008 are read, giving 20081225; "AS OF 20081225" meets no slash and is returned as it stands.
  // Without digits strtol gives 0, which the caller's loop takes as no date and reads on.
  const long first = std::strtol(line + 2, &end, 10);
  if (*end != '/') return static_cast<int32_t>(first); // yyyymmdd
  const long day = std::strtol(end + 1, &end, 10);     // mm/dd/yyyy
  if (*end != '/') return 0;
  const long year = std::strtol(end + 1, nullptr, 10);
  return conv_y_m_d_to_yyyymmdd(static_cast<int32_t>(year), static_cast<int32_t>(first),
                                static_cast<int32_t>(day));
}

// The month's update file may stand as the latest update found from the search start.
bool month_is_taken(cmop deal, int32_t month, int32_t start) {
  if (!cm_cdu_file_exists(deal, month)) return false;
  if (!deal->clock.cdu_uses_asof_date) return true;
  const int32_t asof = cm_cdu_asof_date(deal, month);
  // A file without an AS OF date is passed over. With a start of 20081215, a December file dated
  // 20081220 is passed over too, and the walk goes on to November.
  return asof && asof <= start;
}

} // namespace

int32_t cm_cdu_asof_date(cmop deal, int32_t cdu_date) {
  if (!cm_cdu_file_exists(deal, cdu_date)) return 0;
  // Opening a file overwrites the clock's file name and month, so both are kept here and put back
  // right after the open, before its result is tested. Asking for a date thus leaves these two
  // fields unchanged even when the open fails.
  const std::string keep = deal->clock.cdu_filename;
  const int32_t keep_date = deal->clock.cdu_date;
  orvexfile *file = cm_open_cdu_file(deal, cdu_date);
  deal->clock.cdu_filename = keep;
  deal->clock.cdu_date = keep_date;
  if (!file) return 0;
  int32_t date = 0;
  char line[512];
  while (!date && std::fgets(line, sizeof line, file->fp)) date = asof_line_date(line);
  cmo_orvexfile_free(deal, &file);
  return date;
}

int32_t cm_addlinfo_cdu_asof_dates(cmop deal, long **asof_dates, int32_t **months,
                                   int32_t first, int32_t last, int32_t) {
  *asof_dates = nullptr;
  *months = nullptr;
  std::vector<std::pair<long, int32_t>> found;
  int32_t month = first_of_month(first);
  // Months are held as day 1, so the month of `last` is included whatever its day: 20081201 is not
  // after 20081217.
  for (int32_t step = 0; step < CMO_CDU_SEARCH_MONTHS && month <= last; ++step) {
    if (const int32_t asof = cm_cdu_asof_date(deal, month)) found.emplace_back(asof, month);
    month = addmo_yyyymmdd(month, 1);
  }
  if (found.empty()) return 0;
  const auto n = static_cast<int32_t>(found.size());
  long *dates = cmo_alloc_vector<long>(deal, n);
  int32_t *ms = dates ? cmo_alloc_vector<int32_t>(deal, n) : nullptr;
  // When either allocation fails, the outputs are still NULL and the count is 0, the same answer
  // as for no dates found.
  if (!ms) {
    cmo_release(deal, dates);
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    dates[i] = found[static_cast<size_t>(i)].first;
    ms[i] = found[static_cast<size_t>(i)].second;
  }
  *asof_dates = dates;
  *months = ms;
  return n;
}

int32_t cm_find_latest_cdu_date(cmop deal) {
  cmo_clock &c = deal->clock;
  if (deal->instruct_fcns[CMO_INSTRUCT_TRBLK_UPDT_FCN]) {
    // The caller gives the update files; there is nothing to search for.
    const int32_t yymm = deal->instruct_latest_cdu_yymm;
    c.latest_cdu_date = yymm > 0 ? conv_yymm_to_yyyymmdd(yymm) : 0;
    c.has_cdu_files = c.latest_cdu_date != 0;
    return c.latest_cdu_date;
  }
  const int32_t start = c.cdu_limit_date ? c.cdu_limit_date
                        : deal->settle_date ? deal->settle_date
                                            : today_yyyymmdd();
  // The walk runs on first days, while `start` keeps its own day for the AS OF comparison.
  int32_t month = first_of_month(start);
  const int32_t bound = walk_bound(c);
  c.latest_cdu_date = 0;
  // An unset bound is 0, which no month falls below, so the step count alone limits the walk. A
  // bound on day 1 is itself still tried.
  for (int32_t step = 0; step < CMO_CDU_SEARCH_MONTHS && month >= bound; ++step) {
    if (month_is_taken(deal, month, start)) {
      c.latest_cdu_date = month;
      break;
    }
    month = addmo_yyyymmdd(month, -1);
  }
  c.has_cdu_files = c.latest_cdu_date != 0;
  return c.latest_cdu_date;
}

int32_t cm_earliest_cdu_date(cmop deal, int32_t date) {
  const int32_t bound = deal->clock.earliest_cdu_bound;
  int32_t earliest = 0;
  int32_t month = addmo_yyyymmdd(first_of_month(date), -1);
  for (int32_t step = 0; step < CMO_CDU_SEARCH_MONTHS; ++step) {
    // The bound is tested before the file, so it is returned even when its month has no file.
    // Without a bound, a date of 20081217 with files for November and October but none for
    // September gives 20081001.
    if (bound && month <= bound) return bound;
    if (!cm_cdu_file_exists(deal, month)) break;
    earliest = month;
    month = addmo_yyyymmdd(month, -1);
  }
  return earliest;
}

void cm_determine_cdu_dates(cmop deal) {
  cm_find_latest_cdu_date(deal);
  cm_reset_settle_info(deal);
  // The base date is read only after the settlement reset, which works it out; copied earlier, it
  // would be the value from before the reset.
  deal->clock.cur_cdu_date = deal->clock.base_cdu_date;
  deal->clock.cdu_dates_determined = 1;
}

orvexfile *cm_open_cdu_file(cmop deal, int32_t cdu_date) {
  deal->clock.cdu_filename = cm_cdu_filename(deal, cdu_date);
  orvexfile *file = cmo_orvexfile_fopen(deal, deal->clock.cdu_filename.c_str(), "r");
  // The name is stored before the open but the month only after it succeeds, so a failed open
  // leaves the tried name beside the earlier month.
  if (file) deal->clock.cdu_date = first_of_month(cdu_date);
  return file;
}
