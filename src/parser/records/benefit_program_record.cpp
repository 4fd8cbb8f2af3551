// The benefit-program records.
#include "parser/records/benefit_program_record.h"

#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/benefit_programs.h"
#include "parser/driver/drive_slots.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Builds a benefit program from one record and appends it to the deal's list. The handler fills a
// new entry in record order and hands it to the list only once the kind is recognised and the name
// is found to be new, so a refused record leaves no entry behind.
const char CMO_MSG_BENEFIT_PROGRAM_TWICE[] = "BENEFIT_PROGRAM %s declared twice";

namespace {

constexpr int kWholeWord = 2;
// The position of a word in its table is the code that gets stored, so the order of the words must
// not change.
const char *const kKinds[] = {"RATE_REDUCTION", "BALANCE_REDUCTION", nullptr};
const char *const kAmort[] = {"NONE", "RECAST", nullptr};
const char *const kTiming[] = {"FRONT", "BACK", nullptr};

// The optional keyword of the table at the cursor, or the default.
int32_t optional_word(cmop deal, const char *const *table, int32_t dflt) {
  pars_skip_blanks(deal);
  return pars_ith_name_from_list2(deal, table, 0, 0, kWholeWord, dflt);
}

} // namespace

int cm_pars_benefit_program(cmop deal, int32_t rectype) {
  const char *record = rectype == CMO_RT_STL_BENEFIT_PROGRAM ? "STL_BENEFIT_PROGRAM" : "BENEFIT_PROGRAM";
  pars_skip_blanks(deal);
  auto p = std::make_unique<cmobpp>();
  p->name = cm_rec_quoted_text(deal, record, "");
  p->stl = rectype == CMO_RT_STL_BENEFIT_PROGRAM ? 1 : 0;
  pars_skip_blanks(deal);
  p->kind = pars_ith_name_from_list2(deal, kKinds, 0, 1, kWholeWord, -1);
  // The kind has no default: without it the rest of the record stays unread and the entry is
  // dropped.
  if (p->kind < 0) return 0;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "START_MONTH")) {
    pars_skip_blanks(deal);
    p->start_month = pars_longint(deal);
  }
  // Amortization is tried before timing, and a word of the other table stays for the next call:
  // with "BACK" alone, amort takes NONE and timing then reads BACK.
  p->amort = optional_word(deal, kAmort, CMO_BP_AMORT_NONE);
  p->timing = optional_word(deal, kTiming, CMO_BP_TIMING_FRONT);
  // Checked before the push, so the new program cannot count as its own duplicate.
  if (cm_find_cmobpp_from_name(deal, p->name.c_str(), 0)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BENEFIT_PROGRAM_TWICE, p->name.c_str());
    return 0;
  }
  deal->benefit_programs.list.push_back(std::move(p));
  return 0;
}
