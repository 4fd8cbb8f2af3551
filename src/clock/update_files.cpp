// The update-file names of a deal, the latest and earliest update months, and opening a month's
// update file.
#include "clock/update_files.h"

#include "clock/clock_setup.h"
#include "deal/input/file_location.h"
#include "util/alloc.h"
#include "util/calendar.h"
#include "util/paths.h"

namespace {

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
  std::string result = path ? path : "";
  orvexsys_free(path, 0, &deal->ctx);
  return result;
}

int32_t cm_cdu_file_exists(cmop deal, int32_t cdu_date) {
  return cmo_access(deal, cm_cdu_filename(deal, cdu_date).c_str()) == 0 ? 1 : 0;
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
  int32_t month = c.cdu_limit_date     ? first_of_month(c.cdu_limit_date)
                  : deal->settle_date ? first_of_month(deal->settle_date)
                                      : first_of_month(today_yyyymmdd());
  const int32_t bound = walk_bound(c);
  c.latest_cdu_date = 0;
  for (int32_t step = 0; step < CMO_CDU_SEARCH_MONTHS && month >= bound; ++step) {
    if (cm_cdu_file_exists(deal, month)) {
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
  deal->clock.cur_cdu_date = deal->clock.base_cdu_date;
  deal->clock.cdu_dates_determined = 1;
}

orvexfile *cm_open_cdu_file(cmop deal, int32_t cdu_date) {
  deal->clock.cdu_filename = cm_cdu_filename(deal, cdu_date);
  orvexfile *file = cmo_orvexfile_fopen(deal, deal->clock.cdu_filename.c_str(), "r");
  if (file) deal->clock.cdu_date = first_of_month(cdu_date);
  return file;
}
