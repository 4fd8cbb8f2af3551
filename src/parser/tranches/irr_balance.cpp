// The BALANCE clause of an IRR record (see parser/tranches/irr_balance.h).
#include "parser/tranches/irr_balance.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/irr_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

namespace {

constexpr char kNotFirstOfMonth[] = "ASOF_CDU date must have dd = 01";
constexpr char kNotIncreasing[] = "ASOF_CDU date must increase";
constexpr char kBalance[] = "BALANCE";
constexpr char kAsofCdu[] = "ASOF_CDU";
constexpr char kEffect[] = "EFFECT";

// True when the words BALANCE ASOF_CDU follow (consumed); else the cursor stays.
bool next_entry_follows(cmop deal) {
  char *const at = deal->rec_cursor;
  if (pars_maybe_word(deal, kBalance) && pars_maybe_word(deal, kAsofCdu)) return true;
  deal->rec_cursor = at;
  return false;
}

// Reads one entry after ASOF_CDU and appends it behind `last`; returns the new last entry, or
// `last` when a date error came back (the entry is then dropped).
cmo_irr_bal *read_entry(cmop deal, cmo_irr *irr, cmo_irr_bal *last) {
  const int32_t date = pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL);
  const char *refused = date % 100 != 1                  ? kNotFirstOfMonth
                        : last && date <= last->ib_date ? kNotIncreasing
                                                        : nullptr;
  if (refused) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", refused);
  const int32_t effect =
      pars_maybe_word(deal, kEffect) ? pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL) : 0;
  const double balance = pars_dbl(deal);
  if (refused) return last;
  cmo_irr_bal *entry = cmo_alloc_record<cmo_irr_bal>(deal);
  if (!entry) return last;
  entry->ib_date = date;
  entry->ib_effect_date = effect;
  entry->ib_balance = balance;
  (last ? last->ib_next : irr->irr_addl_bals) = entry;
  return entry;
}

} // namespace

void cm_pars_irr_balance(cmop deal, cmo_irr *irr) {
  cm_free_irr_addl_bal_list(deal, irr);
  if (!pars_maybe_word(deal, kAsofCdu)) {
    irr->irr_balance = irr->irr_cur_balance = pars_dbl(deal);
    if (!pars_maybe_word(deal, kBalance)) return;
    pars_exact_word(deal, kAsofCdu);
  }
  cmo_irr_bal *last = nullptr;
  do {
    last = read_entry(deal, irr, last);
  } while (next_entry_follows(deal));
}
