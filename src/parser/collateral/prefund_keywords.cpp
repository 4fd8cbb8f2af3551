// Prefund, draw and TBA keywords (see parser/collateral/prefund_keywords.h).
#include "parser/collateral/prefund_keywords.h"

#include <algorithm>
#include <cstring>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/features/loan_dates.h"
#include "parser/features/loan_values.h"
#include "parser/credit/amendment_records.h"

const char CMO_MSG_TBA_MUST_BE_BOUGHT[] =
    "TBA loan (%s) in normal collateral section must be labeled: TBA BOUGHT";
const char CMO_MSG_TBA_ID_TOO_LONG[] = "For TBA loan: %s loan_ID should not exceed %d characters";
const char CMO_MSG_TBA_CLASS_FORECAST[] =
    "Deal %.200s with CLASS_FORECAST()/PV_CLASS() can't have TBA loans";

namespace {

constexpr double kNoDrawLimit = 1e20;
constexpr int32_t kTbaIdMax = 14;
constexpr int32_t kMonthKind = 0; // loan dates converted to a month count

// The maximum draw: a number, or a per-loan formula that the loan keeps as its draw formula and
// whose value now is the maximum; with PCT a percentage of the original balance, which the run
// applies to the kept formula each period (the formula is kept as the second draw kind).
double pars_draw_amount(cmop deal, pool *pip, bool pct) {
  pars_skip_blanks(deal);
  return pars_dbl_or_piexpr(deal, pip, nullptr, pct ? CMO_PIEXPR_DRAW_ADDITIONAL : CMO_PIEXPR_DRAW,
                            0, 0);
}

// The term as it is used: an unset one is made 0 in the pool record first.
int32_t term(int32_t &field) {
  if (field == CMO_PI_UNSET_INT) field = 0;
  return field;
}

void raise_to(int32_t &max, int32_t value) { max = std::max(max, value); }

// The period of the deal's reinvestment end date. The clock's anchor date is known once the
// deal's first pay date is: the parse sets the clock up after the header records, but a deal
// whose DEAL_CLOCK_INFO follows a record that ends the header (a DEFINE line before it) reaches
// its collateral with the clock not set up yet, and it is set up here from the first pay date the
// deal has given by now. Only with a first pay date: a set-up without an anchor would mark the
// clock set, so that the parse's own set-ups that follow would not run and the pay-rule
// frequencies would stay those of a partial header. A deal that gives no first pay date meets
// the clock's own error. The amendments are applied after the parse, but an AMENDED_REINV_END_DATE
// in force is the end the loan is bought until: it counts here already.
int32_t reinv_end_period(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (c.curper_anchor_date == 0 && cm_deal_clock_first_paydate(deal) > 0)
    cm_setup_deal_abs_clock_info(deal, 0);
  return cm_deal_paydate_to_curper(deal, cm_deal_amended_reinv_end_date(deal, c.reinv_end_date));
}

// The deal's maximum pool terms (remaining terms, the reinvestment collateral's remaining term,
// the balloon term and the months to balloon) that a TBA loan bought until the reinvestment end
// may reach.
void raise_tba_maxima(cmop deal, pool *pip) {
  const int32_t p = reinv_end_period(deal);
  cmo_collat_fields &c = deal->coll;
  raise_to(c.max_remterm, term(pip->pi_remterm) + p);
  raise_to(c.max_remterm, term(pip->pi_bv_remterm) + p);
  raise_to(c.max_reinv_remterm, term(pip->pi_remterm) + p);
  raise_to(c.max_reinv_remterm, term(pip->pi_bv_remterm) + p);
  if (term(pip->pi_balloon) <= 0) return;
  raise_to(c.max_balloon, pip->pi_balloon + p);
  const int32_t to_balloon =
      std::max({1, pip->pi_balloon - term(pip->pi_wala), pip->pi_balloon - term(pip->pi_bv_wala)});
  raise_to(c.max_mos_to_balloon, to_balloon + p);
}

} // namespace

void cm_kw_draw_term(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *la = cm_pars_make_loanattrp(deal, l.pip);
  int32_t months = 0;
  months = pars_int_or_loan_date(deal, l.pip, kMonthKind, nullptr);
  if (!la) return;
  la->la_draw_term = months;
  if (months >= l.pip->pi_bv_wala) deal->coll.draw_marks |= CMO_DRAW_AT_SETUP;
  if (la->la_max_draw < 0.0) la->la_max_draw = kNoDrawLimit;
}

void cm_kw_max_draw(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  if (pars_maybe_word(deal, "NON_REVOLVING"))
    if (cmpiserv *s = cm_get_piserv(deal, pip)) s->cmpiserv_flags2 |= CMO_SERV2_NON_REVOLVING;
  const bool pct = pars_maybe_word(deal, "PCT") != 0;
  const double value = pars_draw_amount(deal, pip, pct);
  if (!la) return;
  if (pct) {
    const double origbal = pip->pi_origbal == CMO_PI_UNSET_DBL ? 0.0 : pip->pi_origbal;
    la->la_max_draw = origbal * value / 100.0;
  } else {
    la->la_max_draw = value;
  }
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_expr_draw)
    deal->coll.draw_marks |= CMO_DRAW_FORMULA;
}

void cm_kw_cur_draw(cmop deal, cm_pool_kw_line &, int32_t) {
  pars_maybe_word(deal, "PCT");
  pars_dbl(deal);
}

void cm_kw_tba(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  if (!la) return;
  if (pars_maybe_word(deal, "BOUGHT")) {
    la->la_tba = CMO_TBA_BOUGHT;
    return;
  }
  la->la_tba = CMO_TBA_TO_BUY;
  if (!deal->coll.reading_reinv && deal->rec_file_kind != CMO_PARSED) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TBA_MUST_BE_BOUGHT, pip->pi_pnum);
    la->la_tba = CMO_TBA_BOUGHT;
  }
  if (std::strlen(pip->pi_pnum) > kTbaIdMax || pip->pi_pnum[0] == '@') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TBA_ID_TOO_LONG, pip->pi_pnum, kTbaIdMax);
    return;
  }
  if (deal->coll.uses_class_forecast) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TBA_CLASS_FORECAST, deal->deal_name.c_str());
    return;
  }
  raise_tba_maxima(deal, pip);
}
