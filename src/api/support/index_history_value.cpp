#include "api/support/index_history_value.h"

#include <cctype>
#include <cstring>

#include "api/support/index_dependency.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "payment/interest/index_values.h"
#include "util/calendar.h"

namespace {

constexpr uint8_t kHistoryLoaded = 2;

int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The use marks of the index's first sub-series allow its history to be read when it is used
// only through child deals: a directly used index needs its history expected from the index
// file (cmi_hist_expected), which the index set-up gives every index the deal uses itself.
bool history_usable(cmop deal, const cmo_vindex_info &rec) {
  if (rec.cmi_hist_expected || deal->cmo_accept_extended_index_list) return true;
  const uint8_t f = rec.use.cmi_histp->cmihist_referenced_by_flag;
  return (f & (CMI_USE_CHILD | CMI_USE_CHILD_COLLAT | CMI_USE_CHILD_PREPAY)) &&
         !(f & (CMI_USE_COUPON | CMI_USE_DEAL | CMI_USE_COLLAT));
}

// The sub-series a look-up reads: its name for the history (NULL for the index's own) and its
// record, whose end date bounds the look-up; `code` is set when the sub-name is refused.
struct subseries_choice {
  const char *name = nullptr;
  const cmihist *record = nullptr;
  double code = 0.0;
};

subseries_choice choose_subseries(cmop deal, int32_t index, const cmo_vindex_info &rec,
                                  const char *subname, bool strict) {
  subseries_choice c;
  if (!subname) {
    if (strict) c.code = CMO_IDXVAL_BAD_SUBNAME;
    else if (rec.use.cmi_used) c.record = cm_subname_to_cmihist(deal, index, nullptr);
    return c;
  }
  const size_t n = std::strlen(subname);
  if (n > static_cast<size_t>(OCMO_MAX_INDEXSUBNAME_CHARS)) {
    c.code = CMO_IDXVAL_BAD_SUBNAME;
    return c;
  }
  char upper[OCMO_MAX_INDEXSUBNAME_CHARS + 1];
  for (size_t k = 0; k <= n; ++k)
    upper[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(subname[k])));
  const cmihist *found = rec.use.cmi_histp;
  while (found && std::strcmp(found->cmihist_name, upper) != 0) found = found->cmihist_next;
  if (found && strict && !found->cmihist_needs_hist) c.code = CMO_IDXVAL_NOT_STRICT;
  else if (!found && strict) c.code = CMO_IDXVAL_BAD_SUBNAME;
  c.record = found ? found : rec.use.cmi_histp;
  c.name = c.record->cmihist_name;
  return c;
}

} // namespace

double cmoi_get_idx_val(cmop deal, int32_t indexno, const char *subname, int32_t date,
                        int32_t strict) {
  const cmo_vindex_info *rec = cm_deal_index_record(deal, indexno);
  if (!rec) return CMO_IDXVAL_BAD_INDEX;
  if (!rec->use.cmi_histp || !history_usable(deal, *rec)) return CMO_IDXVAL_NO_HISTORY;
  if (indexno >= CMO_FIRST_MISC_INDEX && indexno <= CMO_LAST_MISC_INDEX)
    return CMO_IDXVAL_NO_HISTORY;
  const cmo_clock &clock = deal->clock;
  if (clock.idx_hist_state != kHistoryLoaded) return CMO_IDXVAL_NO_HISTORY;
  const subseries_choice sub = choose_subseries(deal, indexno, *rec, subname, strict != 0);
  if (sub.code != 0.0) return sub.code;
  const int32_t month = first_of_month(addmo_yyyymmdd(date, -clock.dci.dci_idx_deal_offset));
  if (month < clock.idx_hist_start_date) return CMO_IDXVAL_BEFORE_HISTORY;
  const int32_t last = sub.record && sub.record->cmihist_last_date > 0
                           ? sub.record->cmihist_last_date
                           : clock.idx_filled_to_date;
  if (month > last) return CMO_IDXVAL_AFTER_HISTORY;
  // A sub-series that holds no values for the month has no usable history either.
  const double value = cmo_hist_idx_val(deal, indexno, sub.name, month, 0);
  return value == CMO_NO_INIT_INDEX_VALUE ? CMO_IDXVAL_NO_HISTORY : value;
}
