// Loan feature and descriptive keywords (see parser/collateral/loan_feature_keywords.h).
#include "parser/collateral/loan_feature_keywords.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/phase_lines.h"
#include "parser/features/loan_attr_list.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/features/benefit_program_lists.h"
#include "parser/features/prefunding.h"
#include "parser/features/reverse_mortgages.h"
#include "parser/features/student_loans.h"

// Handles keywords that add features or descriptive text to the loan of the current collateral
// line. Each handler gets the line context and the keyword's code, checks whether the line may
// carry the keyword where that matters, and hands the reading to a feature parser working on the
// loan record or, for phase values, on the phase record. The code is used to recover the keyword's
// spelling from the shared table.
const char CMO_MSG_PHASED_ONLY[] = "Keyword valid for phased loan only %s";
const char CMO_MSG_HYPERAM_CDX[] = "STANDARD_HYPERAM is not supported for Transaction in CDX file";
const char CMO_MSG_ADDRESS_AFTER_STATE[] =
    "For deal %.200s loan %s improper combination of ADDRESS keyword and address after STATE ";
const char CMO_MSG_CITY_AFTER_STATE[] =
    "For deal %.200s loan %s improper combination of CITY keyword and address after STATE ";

namespace {

constexpr int32_t kIgnoreDescriptive = 1;
constexpr int32_t kXprefundKind = 1;

bool ignore_descriptive(const cmo *deal) {
  return deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kIgnoreDescriptive);
}

// ADDRESS and CITY: an optional quoted text into the loan attributes.
void pars_descriptive_text(cmop deal, cm_pool_kw_line &l, char *loanattr::*field,
                           const char *label, const char *mix_message) {
  pars_skip_blanks(deal);
  // The text is optional: without an opening quote nothing is read and no attribute record is
  // requested.
  if (!pars_peek_char(deal, '"')) return;
  if (ignore_descriptive(deal)) {
    cm_skip_past_end_of_quoted_string(deal);
    return;
  }
  loanattr *attr = cm_pars_make_loanattrp(deal, l.pip);
  if (!attr) return;
  cm_pars_quoted_string(deal, &(attr->*field), 1, 1, l.pip->pi_pnum, label);
  // The combined address that can follow STATE excludes separate ADDRESS and CITY texts. The check
  // comes after the read, so the new text is already consumed when the report comes back.
  if (attr->la_comm_address)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, mix_message, deal->deal_name.c_str(),
                      l.pip->pi_pnum);
}

} // namespace

// A phase value of the line's phase; outside a phase the keyword is refused.
void cm_kw_phaseval(cmop deal, cm_pool_kw_line &l, int32_t code) {
  // Both conditions are needed, since a line can lie within a section and still have no phase
  // record to fill.
  if (!l.c.with_phase || !l.phase) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASED_ONLY, pi_addl_list[code]);
    return;
  }
  // The keyword is read again as the head of the assignment.
  char *at = deal->rec_cursor;
  while (at > deal->rec_buf && cm_is_blank(at[-1])) --at;
  // The cursor may stand past blanks after the keyword, so these are stepped over backwards first.
  // With PHASEVAL and two blanks, the start lies ten characters before the cursor. This relies on
  // the keyword being written at its full table length.
  cm_pars_phaseval(deal, l.phase, at - std::strlen(pi_addl_list[code]));
}

// The hyperamortisation's phases come from the deal's standard definitions (INCLUDE STANDARD
// HYPERAM), which are not read yet; its line guard is here.
void cm_kw_standard_hyperam(cmop deal, cm_pool_kw_line &l, int32_t code) {
  if (!l.c.with_phase) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HYPERAM_CDX);
    return;
  }
  cm_not_supported(deal, "Pool keyword", pi_addl_list[code]);
}

void cm_kw_address(cmop deal, cm_pool_kw_line &l, int32_t) {
  pars_descriptive_text(deal, l, &loanattr::la_address, "Loan's \"address\"",
                        CMO_MSG_ADDRESS_AFTER_STATE);
}

void cm_kw_city(cmop deal, cm_pool_kw_line &l, int32_t) {
  pars_descriptive_text(deal, l, &loanattr::la_city, "Loan's \"city\"", CMO_MSG_CITY_AFTER_STATE);
}

void cm_kw_xprefund(cmop deal, cm_pool_kw_line &l, int32_t) {
  // The caller may pass no slot for the kind. PREFUND stores 0 here and passes 0 as the third
  // argument below, where this keyword uses 1 for both.
  if (l.c.prefund_kind) *l.c.prefund_kind = kXprefundKind;
  cm_pars_prefund(deal, l.pip, 1, 1, l.c.late_level);
}

// This and the following handlers pass on only the loan record, so their parsers don't receive the
// line's level for late or repeated values.
void cm_kw_loan_attr(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_loanattr_list(deal, l.pip); }

void cm_kw_student_loan(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_student_loan(deal, l.pip); }

void cm_kw_reverse_mortgage(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_reverse_mortgage(deal, l.pip);
}

void cm_kw_benefit_program(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_loan_bp_info(deal, l.pip);
}
