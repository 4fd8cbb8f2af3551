// The RATING_AGENCY record (see parser/records/rating_agency_record.h).
#include "parser/records/rating_agency_record.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/rating_agencies.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "util/alloc.h"

// Reads declarations of the form code = "name" one after another and hands each to the agency
// table. cm_pars_rating_agency loads the known agencies, then calls declare_one until the record
// is used up or a declaration fails. declare_one refuses a code that equals a keyword of the table
// below, since the two would be confused in tranche records. Declarations before a failing one
// stay registered.
const char *const cusips_etc_list[] = {"???????????",
                                       "ISSUE_PRICE",
                                       "ISSUE_YIELD",
                                       "$",
                                       "%",
                                       "INTPMT",
                                       "PRINPMT",
                                       "RATING_WATCH",
                                       "RECORD_DATE",
                                       "LEGAL_MATURITY",
                                       "ALT_CUSIP",
                                       "ISIN",
                                       "CINS",
                                       "MUSIP",
                                       "USED",
                                       "CREDIT_SUPPORT",
                                       "COMMENT",
                                       "RATING",
                                       "RATINGS",
                                       "CREDIT_SUPPORT_FROM_CHILD_DEAL",
                                       "WRITEDOWN",
                                       "INTSHORT",
                                       "COUPONCAPSHORT",
                                       "PAYMENT_DATE",
                                       "CORRESPONDING_SERIES_ISSUANCE_TRANCHE",
                                       "CSI",
                                       "FULL_NAME",
                                       nullptr};

const char CMO_MSG_AGENCY_CODE_CONFLICT[] =
    "%s cannot be used as a rating agency code; it conflicts with a TRANCHE keyword.";
// At most 40 characters of the remaining record text go into the message.
const char CMO_MSG_AGENCY_CODE_MISSING[] = "RATING_AGENCY: rating agency code missing at %.40s";

namespace {

// Longest code in characters; read_code's buffer has one more for the terminating zero.
constexpr int32_t kMaxCodeLen = 20;

// Compares whole words and minds the letter case: "RATING" conflicts, "RATING2" does not.
bool is_tranche_keyword(const char *code) {
  for (const char *const *k = cusips_etc_list; *k; ++k)
    if (std::strcmp(*k, code) == 0) return true;
  return false;
}

// The code: a word, or the one-character keywords "$" and "%" (so that they draw the conflict
// report). Empty when neither is at the cursor.
std::string read_code(cmop deal) {
  char buf[kMaxCodeLen + 1];
  if (cm_pars_word(deal, buf, kMaxCodeLen, 1) > 0) return buf;
  // Reached when the word reader found nothing. Other characters give an empty code and leave the
  // cursor in place, so the message shows the offending text.
  const char c = *deal->rec_cursor;
  if (c != '$' && c != '%') return std::string();
  ++deal->rec_cursor;
  return std::string(1, c);
}

// A quoted text; `asread` keeps the letter case as written.
std::string quoted(cmop deal, int asread, const char *label) {
  pars_skip_blanks(deal);
  char *text = nullptr;
  cm_pars_quoted_string(deal, &text, 1, asread, "RATING_AGENCY", label);
  // The text is copied before its buffer is freed, so callers own nothing; a null result becomes
  // an empty string.
  std::string out = text ? text : "";
  orvexsys_free(text, 0, &deal->ctx);
  return out;
}

// One declaration; false when the record cannot go on.
bool declare_one(cmop deal) {
  const std::string code = read_code(deal);
  if (code.empty()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AGENCY_CODE_MISSING, deal->rec_cursor);
    return false;
  }
  if (is_tranche_keyword(code.c_str())) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AGENCY_CODE_CONFLICT, code.c_str());
    return false;
  }
  pars_skip_blanks(deal);
  // Without the "=" nothing is registered and the record ends here.
  if (!pars_exact_char(deal, '=')) return false;
  const std::string full_name = quoted(deal, 1, "Rating agency name");
  pars_skip_blanks(deal);
  std::string cop_name;
  const bool has_cop = pars_maybe_word(deal, "COMMERCIAL_OP") > 0;
  if (has_cop) {
    // Read with asread 0, unlike the full name above, which keeps its letter case.
    cop_name = quoted(deal, 0, "Commercial_op name");
    // Set for the whole deal as soon as one declaration carries a COMMERCIAL_OP name.
    deal->items.cmo_uses_copnames = 1;
  }
  int32_t index = -1;
  // The call wants a place for the index, but the result is not used here. A null last argument
  // tells it that no COMMERCIAL_OP was given.
  cm_get_rating_agencyp_choice_TS(nullptr, deal, code.c_str(), &index, 1, full_name.c_str(),
                                  has_cop ? cop_name.c_str() : nullptr);
  return true;
}

} // namespace

int cm_pars_rating_agency(cmop deal, int32_t) {
  // Comes first so that declared codes meet the agencies already known.
  cm_load_rating_agency_idl_info_TS(nullptr, deal);
  pars_skip_blanks(deal);
  while (pars_data_remains(deal)) {
    const char *before = deal->rec_cursor;
    // A pass that does not move the cursor would repeat forever, so it ends the loop as a failure
    // does.
    if (!declare_one(deal) || deal->rec_cursor == before) break;
    pars_skip_blanks(deal);
  }
  return 0;
}
