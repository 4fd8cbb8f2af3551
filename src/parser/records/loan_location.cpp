// STATE and WALA items of loans.
#include "parser/records/loan_location.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_side_records.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Reads the STATE and WALA items of a loan, starting just behind the keyword. STATE takes up to
// three parts in fixed order, address, state and ZIP, and tells them apart by their first
// character: a quote opens an address and a digit opens a ZIP. When descriptive information is
// ignored, each part is still stepped over so that the cursor ends where the next item begins.
// WALA returns its value and touches the pool only when one is given.
const char CMO_MSG_STATE_ADDRESS_MIX[] =
    "For deal %.200s loan %s improper combination of ADDRESS or CITY keyword and address after "
    "STATE ";
const char CMO_MSG_ZIP_NOT_NUMERICAL[] = "For deal %.200s loan %s  Zipcode must be numerical";

namespace {

constexpr int32_t kStateLen = 2;
constexpr int32_t kZipLen = 5;
constexpr const char *kStateLabel = "STATE must be 2 letters";
constexpr const char *kZipLabel = "Zipcode must be 5 chars";
constexpr const char *kAddressLabel = "Loan's comm'l \"address\"";

bool ignore_descriptive(cmop deal) {
  return deal->alteropt && deal->alteropt->alto_ignore_descriptive_info == 1;
}

// An empty string counts as digits, so a loan without a ZIP passes the check.
bool digits_only(const char *s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Stops only at a blank or the end of the record; punctuation is skipped as part of the word.
void skip_word(cmop deal) {
  pars_skip_blanks(deal);
  while (*deal->rec_cursor && !cm_is_blank(*deal->rec_cursor)) ++deal->rec_cursor;
}

void pars_address(cmop deal, pool *loan) {
  // Tested before the attribute record is requested, so a skipped address does not create one.
  if (ignore_descriptive(deal)) {
    cm_skip_past_end_of_quoted_string(deal);
    return;
  }
  loanattr *attr = cm_pars_make_loanattrp(deal, loan);
  if (!attr) return;
  cm_pars_quoted_string(deal, &attr->la_comm_address, 1, 1, loan->pi_pnum, kAddressLabel);
  // The quoted address is already stored at this point; the mix with a separate address or city is
  // reported and both are kept.
  if (attr->la_address || attr->la_city)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_STATE_ADDRESS_MIX, deal->deal_name.c_str(),
                      loan->pi_pnum);
}

// The ZIP check: US loans (no country code) of any deal but a child read from an update file in
// pricing mode.
void check_zip(cmop deal, const pool *loan) {
  if (digits_only(loan->pi_zip) || deal->cmo_country_code[0] != '\0') return;
  if (deal->parent && deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->blocks.cmo_pricing_mode)
    return;
  // A ZIP such as "1234A" is graded differently depending on whether the deal has real collateral.
  const int32_t level = deal->hdr.real_collat ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_LIGHT;
  cm_graded_errdief(deal, level, CMO_MSG_ZIP_NOT_NUMERICAL, deal->deal_name.c_str(),
                    loan->pi_pnum);
}

} // namespace

void pars_state(cmop deal, pool *pip) {
  pool *loan = cm_loan_pip(pip);
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) pars_address(deal, loan);
  pars_skip_blanks(deal);
  if (ignore_descriptive(deal)) skip_word(deal);
  else pars_name_expand(deal, loan->pi_state, ' ', kStateLen, kStateLen, kStateLabel);
  pars_skip_blanks(deal);
  // The ZIP is optional, and only a leading digit marks one. Text such as "A1234" is left at the
  // cursor for the caller and does not reach check_zip.
  if (*deal->rec_cursor < '0' || *deal->rec_cursor > '9') return;
  if (ignore_descriptive(deal)) {
    skip_word(deal);
    return;
  }
  pars_name_expand(deal, loan->pi_zip, ' ', kZipLen, kZipLen, kZipLabel);
  check_zip(deal, loan);
}

int32_t cm_pars_wala(cmop deal, pool *pip) {
  pars_skip_blanks(deal);
  if (!pars_maybe_char(deal, ':')) return CMO_NO_WALA;
  pars_skip_blanks(deal);
  // SEASONED may stand before a closing parenthesis, as in FULL (fee term :SEASONED).
  char *word = deal->rec_cursor;
  // The word must end here: ":SEASONED)" is accepted, while ":SEASONED2" matches the prefix but
  // fails the second test, and the cursor goes back to the start of the word.
  const bool seasoned = pars_maybe_len(deal, "SEASONED") && !cm_is_word_char(*deal->rec_cursor);
  if (!seasoned) deal->rec_cursor = word;
  if (seasoned) {
    if (pip) {
      // Has to be noted before the allocation below, which fills the pointer; afterwards a record
      // made for SEASONED could not be told from one that was already there.
      const bool made = !pip->pi_cmpiservp;
      cm_malloc_piservp(deal, pip);
      if (cmpiserv *serv = pip->pi_cmpiservp) {
        if (made) serv->cmpiserv_flags2 |= CMO_SERV_MADE_BY_SEASONED;
        serv->cmpiserv_flags |= CMO_SERV_SEASONED;
      }
    }
    return CMO_SEASONED_WALA;
  }
  // Without a pool there is nothing to resolve a date against, so the value is read as a plain
  // integer.
  if (!pip) return pars_longint(deal);
  return pars_int_or_loan_date(deal, pip, CMO_LOAN_DATE_WALA, nullptr);
}
