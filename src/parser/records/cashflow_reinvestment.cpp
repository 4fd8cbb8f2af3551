// CASHFLOW REINVESTMENT and CROSSOVER.
#include "parser/records/cashflow_reinvestment.h"

#include <cstdlib>

#include "deal/errors/graded_errors.h"
#include "deal/items/record_vectors.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Builds the deal's reinvestment definition in place, keyword by keyword, and handles the
// crossover record. The loop picks a reader for each keyword, and that reader must consume its own
// operand so that the cursor stands at the next keyword. Nothing is cleared at the start, so a
// second record replaces only the parts it names.
const char CMO_MSG_CF_REINV_NOT_ALLOWED[] =
    "CASHFLOW REINVESTMENT is not allowed: DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED is NO";
const char CMO_MSG_CF_REINV_KEYWORD[] = "CASHFLOW REINVESTMENT: unknown keyword \"%s\"";
const char CMO_MSG_CROSSOVER_UNEXPECTED[] = "CROSSOVER: unexpected \"%s\"";

namespace {

constexpr int kWholeWord = 2;
constexpr int8_t kReinvOff = 1;
// These are the positions of the words in kKeywords, and the switch relies on both orders
// agreeing.
enum { KW_RATE, KW_AMOUNT, KW_MODE };
const char *const kKeywords[] = {"RATE", "AMOUNT", "MODE", nullptr};
// The position of a place is also its index in the amount formulas.
const char *const kPlaces[] = {"COLLECTION", "COLLATERAL", "CALL", nullptr};

// A plain number at the cursor (up to a blank, ";" or the end): read, with its ";".
bool plain_rate(cmop deal, double &rate) {
  char *end = nullptr;
  const double v = std::strtod(deal->rec_cursor, &end);
  // A number that runs into anything else is the start of a formula: "5.25 ASSUMED" is a plain
  // rate, "5*X" is not. Rate and cursor are untouched until this test passes, so the formula
  // reader starts at the same spot.
  if (end == deal->rec_cursor || !(*end == '\0' || *end == ';' || cm_is_blank(*end))) return false;
  rate = v;
  deal->rec_cursor = end;
  pars_maybe_char(deal, ';');
  return true;
}

void read_rate(cmop deal, cmo_cf_reinvestment &r) {
  pars_skip_blanks(deal);
  // Dropped first, or a plain rate would leave the formula of an earlier RATE in force beside it.
  r.rate_expr.reset();
  if (!plain_rate(deal, r.rate)) r.rate_expr.reset(cm_rec_formula(deal));
  pars_skip_blanks(deal);
  // Written either way, so a later RATE without ASSUMED clears the earlier mark.
  r.rate_assumed = pars_maybe_word(deal, "ASSUMED") ? 1 : 0;
}

void read_amount(cmop deal, cmo_cf_reinvestment &r) {
  pars_skip_blanks(deal);
  const int32_t place = pars_ith_name_from_list2(deal, kPlaces, 0, 1, kWholeWord, -1);
  if (place < 0) return;
  pars_skip_blanks(deal);
  // Repeating a place replaces its formula and frees the old one; the other places keep theirs.
  r.amount[place].reset(cm_rec_formula(deal));
  r.amount_given = 1;
}

} // namespace

int cm_pars_cashflow_reinvestment(cmop deal, int32_t) {
  cmo_deal_header &h = deal->hdr;
  // Tested before anything is stored, so a refused record does not mark the definition as given.
  if (h.cmo_cf_reinv_mode == kReinvOff) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CF_REINV_NOT_ALLOWED);
    return 0;
  }
  cmo_cf_reinvestment &r = h.cf_reinv;
  r.defined = 1;
  for (;;) {
    pars_skip_blanks(deal);
    if (!pars_data_remains(deal)) return 0;
    switch (pars_ith_name_from_list2(deal, kKeywords, 0, 0, kWholeWord, -1)) {
    case KW_RATE: read_rate(deal, r); break;
    case KW_AMOUNT: read_amount(deal, r); break;
    case KW_MODE:
      pars_skip_blanks(deal);
      r.setting = pars_longint(deal);
      break;
    default:
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CF_REINV_KEYWORD, cm_rec_word_at_cursor(deal).c_str());
      return 0;
    }
  }
}

int cm_pars_crossover(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NO_CHECK")) deal->hdr.cmo_crossover_nocheck = 1;
  pars_skip_blanks(deal);
  // Leftover text is refused before the class vector is built.
  if (pars_data_remains(deal)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CROSSOVER_UNEXPECTED, cm_rec_word_at_cursor(deal).c_str());
    return 0;
  }
  make_vclasses(deal, 1);
  return 0;
}
