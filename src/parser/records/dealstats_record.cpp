// DEALSTATS: which list a record fills, by the file it comes from, and its named values.
#include "parser/records/dealstats_record.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/dealstats.h"
#include "deal/items/rating_agencies.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Reads a DEALSTATS record in two stages. The group, the optional ADVANCED number and the dates of
// the file being read first settle on one list; the name and value pairs that follow all go into
// it. When no list applies, the pairs are left unread and the record still counts as handled.
const char CMO_MSG_ADVANCED_RANGE[] = "ADVANCED # must be between 1 and %d";

namespace {

// The group's statistics, made up to that group number.
cmo_group_dealstats &group_stats(cmop deal, int32_t g) {
  auto &all = deal->hdr.dealstats;
  // The index is the group number itself, with 0 for the whole deal, so group 3 needs four
  // entries. Growing may move the entries, so a reference from an earlier call must not be kept.
  if (all.size() <= static_cast<size_t>(g)) all.resize(static_cast<size_t>(g) + 1);
  return all[static_cast<size_t>(g)];
}

// The list the record fills, NULL when the record's file keeps none.
std::unique_ptr<cmo_dealstat> *record_list(cmop deal, cmo_group_dealstats &s, int32_t advanced) {
  const cmo_clock &c = deal->clock;
  const bool update = deal->rec_file_kind == CMO_PARSE_UPDATE_FILE;
  const bool latest = update && c.cdu_date == c.latest_cdu_date;
  if (advanced) {
    if (!latest) return nullptr;
    // All slots are made at once, while n_advanced holds the highest number seen, not a count:
    // ADVANCED 5 alone gives 5, with slots 1 to 4 still empty.
    if (s.advanced.empty()) s.advanced.resize(CMO_MAX_DEALSTATS_ADVANCED);
    if (s.n_advanced < advanced) s.n_advanced = advanced;
    return &s.advanced[static_cast<size_t>(advanced - 1)];
  }
  if (!update) return &s.lists[CMO_DEALSTATS_CDI];
  // Tested before the base date, so an update file whose date is both latest and base fills the
  // latest list.
  if (latest) return &s.lists[CMO_DEALSTATS_LATEST];
  if (c.cdu_date == c.base_cdu_date) return &s.lists[CMO_DEALSTATS_BASE];
  return nullptr;
}

} // namespace

int cm_pars_dealstats(cmop deal, int32_t) {
  const int32_t g = cm_rec_group(deal, "DEALSTATS");
  pars_skip_blanks(deal);
  int32_t advanced = 0;
  if (pars_maybe_word(deal, "ADVANCED")) {
    pars_skip_blanks(deal);
    advanced = pars_longint(deal);
    // Refusing 0 here matters because record_list takes 0 to mean that no ADVANCED was written.
    if (advanced < 1 || advanced > CMO_MAX_DEALSTATS_ADVANCED) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ADVANCED_RANGE, CMO_MAX_DEALSTATS_ADVANCED);
      return 0;
    }
  }
  std::unique_ptr<cmo_dealstat> *list = record_list(deal, group_stats(deal, g), advanced);
  if (!list) return 0;
  while (pars_data_remains(deal)) {
    const std::string name = cm_rec_quoted_text(deal, "DEALSTATS", "");
    cmo_qa_with_idl_file(deal, "DEALSTAT", "STATS_NAME", name.c_str());
    pars_skip_blanks(deal);
    const double value = pars_maybe_word(deal, "NR") ? CMO_DEALSTAT_NR : pars_dbl(deal);
    cmo_name_to_dealstp(deal, list, name.c_str(), 1)->value = value;
  }
  return 0;
}
