// Amounts, switches, group codes and the crossover formula of the deal.
#include "parser/records/deal_facts.h"

#include <vector>

#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Stores single facts from records on the deal header or on one of its groups. The handlers do not
// depend on each other; the two that keep a code per group share group_entry, which grows the
// vector on demand, so a group without a record may have no entry at all.
const char CMO_MSG_CROSSOVER_WHEN_TWICE[] = "CROSSOVER_WHEN already defined";

namespace {

// The position is stored as the code and must match the CMO_SERVICER_ADVANCE_ values.
const char *const kServicerAdvance[] = {"UNKNOWN", "ALWAYS", "NEVER", "LIKELY", nullptr};
// The position selects which of the group's two codes is set.
const char *const kDelinqAvail[] = {"LOANLEVEL", "AGGREGATE", nullptr};

constexpr int kWholeWord = 2;

// The group's entry of a per-group vector, made up to that group number.
template <typename T> T &group_entry(std::vector<T> &v, int32_t g, const T &fill) {
  // Group 3 in an empty vector makes entries 0 to 3, all holding the fill value. The group number
  // must not be negative, and the returned reference holds only until the vector grows again.
  if (v.size() <= static_cast<size_t>(g)) v.resize(static_cast<size_t>(g) + 1, fill);
  return v[static_cast<size_t>(g)];
}

} // namespace

int cm_pars_deal_amount(cmop deal, int32_t) {
  cmo_deal_header &h = deal->hdr;
  pars_skip_blanks(deal);
  const double amount = pars_dbl(deal);
  const bool update = deal->rec_file_kind == CMO_PARSE_UPDATE_FILE;
  // A zero amount in an update file leaves the deal's amount alone; the deal file's amount is
  // stored whatever it is.
  if (!update || amount > 0.0) h.deal_amount = amount;
  pars_skip_blanks(deal);
  // The word is tested first, so an update file reads past it without effect.
  if (pars_maybe_word(deal, "REAL_COLLAT") && !update)
    h.real_collat = !(deal->cmo_altercollatp && deal->cmo_altercollatp->altc_ignore_real_collat);
  return 0;
}

int cm_pars_mega_is_wavg(cmop deal, int32_t) {
  deal->hdr.mega_is_wavg = 1;
  return 0;
}

int cm_pars_child_has_indep_group(cmop deal, int32_t) {
  deal->hdr.child_has_indep_group = 1;
  return 0;
}

int cm_pars_servicer_advance(cmop deal, int32_t) {
  const int32_t g = cm_rec_group(deal, "SERVICER_ADVANCE");
  pars_skip_blanks(deal);
  const int32_t code = pars_ith_name_from_list2(deal, kServicerAdvance, 0, 1, kWholeWord, -1);
  if (code < 0) return 0;
  group_entry(deal->hdr.servicer_advance, g, int8_t{CMO_SERVICER_ADVANCE_UNKNOWN}) =
      static_cast<int8_t>(code);
  return 0;
}

int cm_pars_delinq_avail_code(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  const int32_t which = pars_ith_name_from_list2(deal, kDelinqAvail, 0, 1, kWholeWord, -1);
  const int32_t g = cm_rec_group(deal, "DELINQ_AVAIL_CODE");
  pars_skip_blanks(deal);
  pars_exact_char(deal, '=');
  pars_skip_blanks(deal);
  const int32_t code = pars_longint(deal);
  // Checked after the whole record is read but before group_entry, so an unknown word makes no
  // entry. "AGGREGATE GROUP 2 = 5" on an empty vector makes three entries of -1, -1 and turns the
  // last into -1, 5.
  if (which < 0) return 0;
  group_entry(deal->hdr.delinq_avail_codes, g, cmo_delinq_avail{-1, -1})[which] = code;
  return 0;
}

int cm_pars_collat_origbal(cmop deal, int32_t) {
  const int32_t g = cm_rec_group(deal, "COLLAT_ORIGBAL");
  pars_skip_blanks(deal);
  const double amount = pars_dbl(deal);
  // When the lookup yields no group, the amount is read and dropped without a message.
  if (group *gp = cm_group_at(deal, g)) gp->gp_orig_bal = amount;
  return 0;
}

int cm_pars_crossover_when(cmop deal, int32_t) {
  cmo_deal_header &h = deal->hdr;
  // Tested before the formula is read, so the first definition stays in place.
  if (h.crossover_when) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_CROSSOVER_WHEN_TWICE, "", "");
    return 0;
  }
  h.crossover_when.reset(cm_rec_formula(deal));
  return 0;
}
