// Ratings and rating watches of the tranche identifier records (see
// parser/tranches/tranche_ratings.h).
#include "parser/tranches/tranche_ratings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/rating_agencies.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/rating_agency_record.h"

const char CMO_MSG_RATING_DUPLICATED[] = "Duplicated RATING %s for deal %.200s tranche %s";
const char CMO_MSG_RATING_NOT_FOUND[] = "For deal %.200s, rating %s was not found in rat_agcy.idl";
const char CMO_MSG_RATING_UNDEFINED[] = "Undefined bond rating agency, %s, provided";

namespace {

// The rating-watch actions (index = code).
const char *const rating_watch_action_list[] = {"???", "UPGRADE", "DOWNGRADE", "UNCERTAIN",
                                                "REMOVE", nullptr};

// Longest word read as an agency code.
constexpr int32_t kAgencyWordMax = 20;

enum class rating_slot { cdi, cdu, paydate };

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// True when the word is one of the record keywords (codes 1 to 26).
bool is_record_keyword(const char *word) {
  for (const char *const *k = cusips_etc_list + 1; *k; ++k)
    if (std::strcmp(*k, word) == 0) return true;
  return false;
}

// Regrows a vector of `from` entries to `to`, the new entries zero; false when that fails.
template <typename T> bool regrow(cmop deal, T *&v, int32_t from, int32_t to) {
  if (!v) return true;
  T *grown = cmo_alloc_vector<T>(deal, to);
  if (!grown) return false;
  std::copy(v, v + from, grown);
  cmo_release(deal, v);
  v = grown;
  return true;
}

// Makes every rating vector the tranche has hold at least `needed` slots. An agency added to
// the table after the vectors were made gets its slot here, so that no rating is written past
// a vector; all vectors keep one slot count.
bool reach_slots(cmop deal, trp t, int32_t needed) {
  if (needed <= t->t_nrating_slots) return true;
  const int32_t from = t->t_nrating_slots;
  if (!regrow(deal, t->t_cdi_ratings, from, needed) ||
      !regrow(deal, t->t_cdu_ratings, from, needed) ||
      !regrow(deal, t->t_paydate_ratings, from, needed) ||
      !regrow(deal, t->t_cdu_rating_dates, from, needed))
    return false;
  t->t_nrating_slots = needed;
  return true;
}

// The vector of the slot kind, made on first use; NULL when it cannot be made.
char **rating_vector(cmop deal, trp t, rating_slot kind, int32_t agency) {
  if (!reach_slots(deal, t, std::max(agency + 1, cm_thread_rating_agency_count(deal))))
    return nullptr;
  char **&v = kind == rating_slot::cdi   ? t->t_cdi_ratings
              : kind == rating_slot::cdu ? t->t_cdu_ratings
                                         : t->t_paydate_ratings;
  if (!v) v = cmo_alloc_vector<char *>(deal, t->t_nrating_slots);
  if (kind == rating_slot::cdu && !t->t_cdu_rating_dates)
    t->t_cdu_rating_dates = cmo_alloc_vector<int32_t>(deal, t->t_nrating_slots);
  return v;
}

void add_used_agency(cmop deal, int32_t agency) {
  cmo_block_fields &f = deal->blocks;
  for (int32_t i = 0; i < f.cmo_n_used_agencies; ++i)
    if (f.cmo_used_agencies[i] == agency) return;
  cmo_append_vect(deal, f.cmo_used_agencies, f.cmo_n_used_agencies, agency, 12);
}

// The agency index of the word at the cursor, which it passes; -1, with the cursor back at the
// word, when the word is no agency code. `word` receives the word (at most 20 characters).
int32_t pars_agency_word(cmop deal, char *word) {
  pars_skip_blanks(deal);
  char *start = deal->rec_cursor;
  word[0] = '\0';
  int32_t index = -1;
  if (cm_pars_word(deal, word, kAgencyWordMax, 0) > 0)
    cm_thread_get_rating_agencyp_choice(deal, word, &index, 0, nullptr, nullptr);
  if (index < 0) deal->rec_cursor = start;
  return index;
}

// One agency entry: the rating text, stored when the file is current, and its ASOF date.
void pars_rating_entry(cmop deal, trp t, rating_slot kind, int32_t agency, const char *code) {
  const char *name = cm_longname(&t->t_name);
  char **v = rating_vector(deal, t, kind, agency);
  if (kind == rating_slot::cdi && v && v[agency])
    cm_graded_errdief(deal, 12, CMO_MSG_RATING_DUPLICATED, code, deal_name(deal), name);
  char *text = nullptr;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &text, 1, 1, "parsing TRANCHE RATING for", name);
  const bool current = cm_tr_ids_current_file(deal);
  if (current && v && text) {
    cmo_release(deal, v[agency]);
    v[agency] = text;
    text = nullptr;
    if (kind == rating_slot::cdu)
      t->t_cdu_rating_dates[agency] = deal->blocks.cmo_cdu_modified_date;
  }
  cmo_release(deal, text);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ASOF")) {
    pars_skip_blanks(deal);
    pars_date_chk_errlevel(deal, 999);
  }
  if (current) add_used_agency(deal, agency);
}

} // namespace

bool cm_tr_ids_current_file(cmop deal) {
  if (deal->rec_file_kind != CMO_PARSE_UPDATE_FILE) return true;
  return deal->clock.cdu_date >= deal->hdr.saved_cdu_date && !deal->hdr.simulating_paiddown;
}

void cm_pars_tr_ratings(cmop deal, trp t) {
  const bool deal_file = deal->rec_file_kind != CMO_PARSE_UPDATE_FILE;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NO_RATING")) {
    if (deal_file) deal->blocks.cmo_has_ratings = 1;
    return;
  }
  cm_thread_load_rating_agency_idl_info(deal);
  if (deal_file) deal->blocks.cmo_has_ratings = 1;
  rating_slot kind = deal_file ? rating_slot::cdi : rating_slot::cdu;
  int32_t entries = 0; // since the start of the list or the last AT_PAYDATE
  char word[kAgencyWordMax + 1];
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "AT_PAYDATE")) {
      if (!deal_file) kind = rating_slot::paydate;
      entries = 0;
      continue;
    }
    const int32_t agency = pars_agency_word(deal, word);
    if (agency < 0) break;
    pars_rating_entry(deal, t, kind, agency, word);
    ++entries;
  }
  // The list ended at the end of the record, an empty word, a number or a record keyword.
  if (word[0] && !std::isdigit(static_cast<unsigned char>(word[0])) && !is_record_keyword(word)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATING_NOT_FOUND, deal_name(deal), word);
    skip_next_name_tkn(deal); // the error came back: the word is passed over
    return;
  }
  if (entries == 0) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATING_UNDEFINED, word);
}

void cm_pars_tr_rating_watch(cmop deal, trp t) {
  cm_thread_load_rating_agency_idl_info(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, '(');
  char word[kAgencyWordMax + 1];
  const int32_t agency = pars_agency_word(deal, word);
  if (agency < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATING_UNDEFINED, word);
    skip_next_name_tkn(deal); // the error came back: the word is passed over
    return;
  }
  const int32_t action = pars_ith_name_from_list2(deal, rating_watch_action_list, 0, 1, 2, -1);
  pars_skip_blanks(deal);
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ')');
  if (action > 0 && cm_tr_ids_current_file(deal)) cm_add_rating_watch(deal, t, agency, action, date);
}
