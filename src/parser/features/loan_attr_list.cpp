// The LOAN_ATTR list (see parser/features/loan_attr_list.h).
#include "parser/features/loan_attr_list.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_BAD_LOANATTR[] = "For deal %.200s loan %s  Bad LOANATTR keyword.";

const char *const loanattr_list[] = {"PT",   "OC", "LT",   "LP",      "LS",    "LF", "DC",
                                     "RE",   "LE", "BY",   "PI",      "IC",    "SERV", "CA",
                                     "LIEN", "TIMES30", "GRADE", "YM", nullptr};

namespace {

constexpr int32_t kIgnoreDescriptive = 1;
constexpr uint8_t kFormulasUseLoanAttrs = 2;

// The list ends at the end of the record, at ";" or at "XEND" (consumed).
bool list_ends(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_at_record_end(deal)) return true;
  return pars_maybe_char(deal, ';') || pars_maybe_word(deal, "XEND");
}

bool skip_pairs(const cmo *deal) {
  return deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kIgnoreDescriptive) &&
         !(deal->coll.loanattr_need & kFormulasUseLoanAttrs);
}

bool is_loanattr_code(cmop deal) {
  const int32_t n = cm_scan_word(deal);
  for (const char *const *code = loanattr_list; *code; ++code)
    if (static_cast<int32_t>(std::strlen(*code)) == n &&
        std::strncmp(deal->rec_cursor, *code, static_cast<size_t>(n)) == 0)
      return true;
  return false;
}

} // namespace

void cm_pars_loanattr_list(cmop deal, pool *pip) {
  while (!list_ends(deal)) {
    if (skip_pairs(deal)) {
      skip_next_name_tkn(deal);
      skip_next_name_tkn(deal);
      continue;
    }
    if (!is_loanattr_code(deal)) {
      char *const at = deal->rec_cursor;
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_LOANATTR, deal->deal_name.c_str(),
                 pip->pi_pnum);
      if (deal->rec_cursor == at) skip_next_name_tkn(deal); // a taken error: go on after it
      continue;
    }
    cm_pars_maybe_loanattrp(deal, pip);
  }
}

// The values and their checks come with the loan-attribute code readers.
int cm_pars_maybe_loanattrp(cmop deal, pool *) {
  if (!is_loanattr_code(deal)) return 0;
  const char *const at = deal->rec_cursor;
  cm_not_supported(deal, "Loan attribute item of LOAN_ATTR:", "cm_pars_maybe_loanattrp");
  if (deal->rec_cursor == at) { // a taken seam: past the pair
    skip_next_name_tkn(deal);
    skip_next_name_tkn(deal);
  }
  return 1;
}
