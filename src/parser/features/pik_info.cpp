// The PIK keyword of collateral lines (see parser/features/pik_info.h).
#include "parser/features/pik_info.h"

#include "deal/items/pik_terms.h"
#include "deal/items/pool_side_records.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/loan_values.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/holiday_calendars.h"

namespace {

// The character c, consumed; else its "Expecting" error, and false when the error came back.
bool required_char(cmop deal, char c) {
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, c)) return true;
  pars_exact_char(deal, c);
  return false;
}

// DAYCOUNT replaces the conventions of an earlier DAYCOUNT of the same line.
void pik_conventions(cmop deal, pool *pip, cmo_pik *pik) {
  pik->pik_daycount.reset();
  pik->pik_busday.reset();
  pars_skip_blanks(deal);
  pik->pik_daycount = cmo_pars_daycount(deal, pip, 1, nullptr);
  pars_skip_blanks(deal);
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, nullptr);
  if (!bd) return;
  bd->calendar = cm_setup_bdcenter_TS(nullptr, deal, cm_deal_bdcenter(deal), SETUP_BDCENTER_ALLOW_NEW);
  pik->pik_busday = std::move(bd);
}

} // namespace

void cm_pars_pik_info(cmop deal, pool *pip) {
  cmpiserv *serv = pip->pi_cmpiservp ? pip->pi_cmpiservp : cm_malloc_piservp(deal, pip);
  cmo_pik *pik = serv ? cm_make_pik(deal, serv) : nullptr;
  if (!pik || !required_char(deal, '(')) return;
  pars_skip_blanks(deal);
  pik->pik_rate = pars_dbl_or_piexpr(deal, pip, nullptr, CMO_PIEXPR_PIKRATE, 0, 0);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "DAYCOUNT")) pik_conventions(deal, pip, pik);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "STARTBAL")) {
    pars_skip_blanks(deal);
    pik->pik_startbal = pars_dbl(deal);
  }
  if (required_char(deal, ')')) serv->cmpiserv_flags |= CMO_SERV_PAYS_IN_KIND;
}
