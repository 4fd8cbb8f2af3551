// Descriptive texts of the deal, kept as written; the part lists split at "|".
#include "parser/records/deal_texts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/rating_agencies.h"
#include "parser/driver/deal_drive.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/record_words.h"
#include "util/alloc.h"

const char CMO_MSG_DEALER_REFI_DATE_FIRST[] =
    "DEALER_REFI_DATE: needs a DEALER_REFI: name before it";
const char CMO_MSG_TOO_MANY_PARTS[] = "%s has more than %d parts";

static_assert(sizeof(cmo_deal_header::deal_texts) / sizeof(std::string) == CMO_N_DEAL_TEXTS);
static_assert(sizeof(cmo_deal_header::deal_text_parts) / sizeof(std::vector<std::string>) ==
              CMO_N_DEAL_TEXT_PARTS);

namespace {

// The keywords of the single texts, by code.
const char *const kTexts[] = {
    "FULL_DEALNAME",     // CMO_TEXT_FULL_DEALNAME
    "TRUSTEE_DEAL",      // CMO_TEXT_TRUSTEE_DEAL
    "TRUSTEE_INDENTURE", // CMO_TEXT_TRUSTEE_INDENTURE
    "TRUSTEE_OWNER",     // CMO_TEXT_TRUSTEE_OWNER
    "SERVICER_SUB",      // CMO_TEXT_SERVICER_SUB
    "SERVICER_MASTER",   // CMO_TEXT_SERVICER_MASTER
    "SERVICER_SPECIAL",  // CMO_TEXT_SERVICER_SPECIAL
    "COUNTRY",           // CMO_TEXT_COUNTRY
    nullptr,
};
// The keywords of the part lists, by code.
const char *const kPartLists[] = {
    "PREVIOUS_SERVICER_MASTER",  // CMO_PARTS_PREVIOUS_SERVICER_MASTER
    "PREVIOUS_SERVICER_SPECIAL", // CMO_PARTS_PREVIOUS_SERVICER_SPECIAL
    "PREVIOUS_TRUSTEE_DEAL",     // CMO_PARTS_PREVIOUS_TRUSTEE_DEAL
    "PREVIOUS_FULL_DEALNAME",    // CMO_PARTS_PREVIOUS_FULL_DEALNAME
    "MANAGER_COLLATERAL",        // CMO_PARTS_MANAGER_COLLATERAL
    nullptr,
};

// The code of the record's first word in the table, -1 when it is not there.
int32_t code_of(const char *word, size_t n, const char *const *table) {
  for (int32_t i = 0; table[i]; ++i)
    if (std::strlen(table[i]) == n && std::strncmp(table[i], word, n) == 0) return i;
  return -1;
}

// The rest of the record as written; a text wholly in double quotes loses them.
std::string rest_as_written(cmop deal) {
  char *copy = pars_cpymalloc_str(deal);
  std::string text = copy ? copy : "";
  orvexsys_free(copy, 0, &deal->ctx);
  while (!text.empty() && cm_is_blank(text.back())) text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string> split_parts(const std::string &text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    parts.push_back(text.substr(from, bar - from));
  parts.push_back(text.substr(from));
  return parts;
}

} // namespace

int cm_pars_deal_text(cmop deal, int32_t) {
  const char *word = deal->rec_buf;
  while (cm_is_blank(*word)) ++word;
  size_t n = 0;
  while (cm_is_word_char(word[n])) ++n;
  const std::string keyword(word, n);
  cmo_deal_header &h = deal->hdr;
  const int32_t text = code_of(word, n, kTexts);
  if (text >= 0) {
    h.deal_texts[text] = rest_as_written(deal);
    if (text == CMO_TEXT_COUNTRY)
      cmo_qa_with_idl_file(deal, "COUNTRY", "COUNTRY_CODE", h.deal_texts[text].c_str());
    return 0;
  }
  const int32_t list = code_of(word, n, kPartLists);
  if (list < 0) return cm_drive_not_supported(deal, "Record", keyword.c_str());
  std::vector<std::string> parts = split_parts(rest_as_written(deal));
  const int32_t max = list == CMO_PARTS_MANAGER_COLLATERAL ? CMO_MAX_MANAGER_COLLATERAL_PARTS
                                                           : CMO_MAX_PREVIOUS_PARTS;
  if (static_cast<int32_t>(parts.size()) > max) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TOO_MANY_PARTS, keyword.c_str(), max);
    return 0;
  }
  h.deal_text_parts[list] = std::move(parts);
  return 0;
}

int cm_pars_portfolio_string(cmop deal, int32_t) {
  deal->portfolio = cm_rec_quoted_text(deal, "PORTFOLIO_STRING", "");
  return 0;
}

int cm_pars_deal_userstr(cmop deal, int32_t) {
  std::vector<std::string> &texts = deal->hdr.deal_userstrs;
  std::string text = rest_as_written(deal);
  // Every update file restates the deal's user strings: one the deal already holds is not
  // added again, so that reading a deal with its updates does not repeat them.
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
      std::find(texts.begin(), texts.end(), text) != texts.end())
    return 0;
  texts.push_back(std::move(text));
  return 0;
}

int cm_pars_dealer_refi(cmop deal, int32_t) {
  deal->hdr.dealer_refi_names.push_back(rest_as_written(deal));
  deal->hdr.dealer_refi_dates.push_back(0);
  return 0;
}

int cm_pars_dealer_refi_date(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  std::vector<int32_t> &dates = deal->hdr.dealer_refi_dates;
  if (dates.empty()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEALER_REFI_DATE_FIRST);
    return 0;
  }
  dates.back() = date;
  return 0;
}
