// Servicing, calendar and penalty keywords (see parser/collateral/servicing_keywords.h).
#include "parser/collateral/servicing_keywords.h"

#include <cctype>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_side_records.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/loan_data_list.h"
#include "parser/features/loan_servicing.h"
#include "parser/features/yield_maintenance.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_DAYCOUNT_VECTOR_STAGE[] =
    "For deal %.200s loan %s DAYCOUNT vector could not be combined with NEXTSTAGE";
const char CMO_MSG_DAYCOUNT_TWICE[] = "For deal %.200s loan %s DAYCOUNT set twice ";
const char CMO_MSG_PAY_DAY_NO_DETERM[] =
    "For deal %.200s without explicit COLLAT_DETERMINATION_DAY loan %s has PAY_DAY %d  ";
const char CMO_MSG_PAY_DAY_TWICE[] = "For deal %.200s loan %s PAY_DAY set twice ";
const char CMO_MSG_PAY_DAY_TOO_LATE[] =
    "For deal %.200s loan %s PAY_DAY set too late. For proper date conversion when PAY_DAY(%d) > "
    "COLLAT_DETERMINATION_DAY(%d) --> PAY_DAY %d should be set before first date format (or "
    "before REMTERM:WALA field)";
const char CMO_MSG_INT_RESET_DAY_LATE[] =
    "For deal %.200s loan %s INT_RESET_DAY must be used before ARM reset date syntax";
const char CMO_MSG_PAY_DAY_DELAY_RANGE[] =
    "For deal %.200s loan %s PAY_DAY %d gives a payment delay outside 0 to 255 days";
const char CMO_MSG_COMMERCIAL_OP_TWICE[] = "For deal %.200s loan %s duplicated COMMERCIAL_OP list";

namespace {

constexpr int32_t kNoPenaltyCount = 2; // altc_include_prepaypenalty that counts no penalty
constexpr int32_t kDaysInMonth = 30;
constexpr int32_t kMaxDelayDays = 255; // what pi_delay_days holds
constexpr const char *kBulletReremic = "CDOCOLLAT_BULLET_REREMIC";
constexpr int kDescriptiveListBit = 2; // of alto_ignore_descriptive_info

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// The pool's servicing record claimed by a convention: made when missing, its SEASONED-WALA mark
// cleared and its servicing mark set.
cmpiserv *claim(cmop deal, pool *pip) {
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (s) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}

// Where DAYCOUNT stores: the current ARM stage's own record once the loan uses NEXTSTAGE, else
// the pool's record.
struct convention_target {
  pool *pip;
  bool stage = false;
  cmpiserv *record = nullptr; // NULL: a pool without a record and without a stage

  convention_target(cmop deal, pool *p, pi_arm *arm) : pip(p) {
    const cmpiserv *own = pip->pi_cmpiservp;
    stage = arm && arm != pip->pi_armp && own && (own->cmpiserv_flags & CMO_SERV_NEXTSTAGE);
    if (!stage) {
      record = pip->pi_cmpiservp;
      return;
    }
    cm_malloc_arm_piservp(deal, arm);
    record = arm->piarm_cmpiservp;
  }
  // The pool's record claimed, marked for stage conventions when the target is a stage.
  cmpiserv *claim_pool(cmop deal) {
    cmpiserv *own = claim(deal, pip);
    if (own && stage) own->cmpiserv_flags |= CMO_SERV_STAGE_CONVENTIONS;
    if (!stage) record = own;
    return own;
  }
};

bool is_vector(const daycount *dc) { return dc && dc->method == DC_VECTOR; }

void pars_daycount_part(cmop deal, cm_pool_kw_line &l, convention_target &t) {
  pool *pip = l.pip;
  if (t.stage && is_vector(pip->pi_cmpiservp->cmpiserv_daycount.get())) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DAYCOUNT_VECTOR_STAGE, deal_name(deal),
               pip->pi_pnum);
    return;
  }
  if (t.record && t.record->cmpiserv_daycount) {
    if (!t.stage) {
      if (l.c.is_new)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DAYCOUNT_TWICE, deal_name(deal),
                          pip->pi_pnum);
      pip->pi_daycount = 0;
    }
    t.record->cmpiserv_daycount.reset();
  }
  int found = 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, pip, 0, &found);
  if (!found) {
    if (t.stage && pip->pi_cmpiservp->cmpiserv_daycount) t.claim_pool(deal);
    return;
  }
  if (t.stage && is_vector(dc.get())) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DAYCOUNT_VECTOR_STAGE, deal_name(deal),
               pip->pi_pnum);
    return;
  }
  if (!t.claim_pool(deal) || !t.record) return;
  if (!t.stage) pip->pi_daycount = dc ? static_cast<int8_t>(dc->method) : 0;
  t.record->cmpiserv_daycount = std::move(dc);
}

// One business-day convention of DAYCOUNT (the first, or the second); false when none was
// written, which ends the keyword.
bool pars_businessday_part(cmop deal, cm_pool_kw_line &l, convention_target &t, bool first) {
  pool *pip = l.pip;
  int found = 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &found);
  if (!found) return false;
  auto slot = [first](cmpiserv *s) -> std::unique_ptr<businessday> & {
    return first ? s->cmpiserv_businessday : s->cmpiserv_businessday2;
  };
  if (t.record && slot(t.record)) {
    slot(t.record).reset();
    if (first) pip->pi_businessday = 0;
  }
  if (bd) {
    if (!t.claim_pool(deal) || !t.record) return true;
    if (!t.stage && first) pip->pi_businessday = bd->convention;
    slot(t.record) = std::move(bd);
    return true;
  }
  const cmpiserv *own = pip->pi_cmpiservp;
  if (first && t.stage && (own->cmpiserv_businessday || own->cmpiserv_businessday2))
    t.claim_pool(deal);
  return true;
}

// The deal is being parsed: an expression set through the interface, or a file being read.
bool parse_in_progress(cmop deal) {
  return deal->rec_file_kind == CMO_PARSE_INTERFACE_EXPR ||
         (deal->rec_fname && deal->rec_file_kind != CMO_PARSED);
}

bool bullet_reremic_predefined(cmop deal) {
  const char *vars = deal->altu ? deal->altu->altu_predefined_vars : nullptr;
  if (!vars) return false;
  std::string upper(vars);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(kBulletReremic) != std::string::npos;
}

// The checks of a pay day on a line that is no generic instrument.
void check_pay_day(cmop deal, cm_pool_kw_line &l, const loanattr *la, int32_t day) {
  const pool *pip = l.pip;
  const deal_clock_info &dci = deal->clock.dci;
  if (!deal->parent && !dci.dci_collat_determination_day_given && day != 1 &&
      parse_in_progress(deal) && !bullet_reremic_predefined(deal))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PAY_DAY_NO_DETERM, deal_name(deal),
                      pip->pi_pnum, day);
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  if (la->la_payday > 0 && la->la_payday != day)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PAY_DAY_TWICE, deal_name(deal),
                      pip->pi_pnum);
  const int32_t determ = dci.dci_collat_determination_day;
  if ((l.mode == 1 || l.mode == 2) && pip->pi_cmpiservp &&
      (deal->coll.line_date_marks & CMO_LINE_LOAN_DATE_CONVERTED) &&
      (day > determ) != (determ < 1))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PAY_DAY_TOO_LATE, deal_name(deal),
                      pip->pi_pnum, day, determ, day);
}

// The payment delay of a generic instrument's pay day, day - 1, which the one-byte field must
// hold: a day outside 1 to 256 is refused instead of wrapping, and the delay is left as it was.
void set_delay_days(cmop deal, pool *pip, int32_t day) {
  if (day < 1 || day > kMaxDelayDays + 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PAY_DAY_DELAY_RANGE, deal_name(deal), pip->pi_pnum,
               day);
    return;
  }
  pip->pi_delay_days = static_cast<uint8_t>(day - 1);
}

} // namespace

void cm_kw_prepay_penalty(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cm_pars_yieldmaint(deal, l.pip, code);
  const ymp *y = cm_loan_pip(l.pip)->pi_ymp;
  if (!y) return;
  if (y->free_from > 0 && y->free_from <= l.pip->pi_wala + 1) return;
  if (deal->include_prepaypenalty != kNoPenaltyCount) deal->coll.has_prepay_penalties = 1;
}

void cm_kw_servicing(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pars_piserv(deal, l.pip, l.c.cur_arm, l.c.is_new, code);
}

void cm_kw_freq(cmop deal, cm_pool_kw_line &l, int32_t code) {
  if (pi_bond *bond = l.pip->pi_bondp) {
    bond->bd_coupons_per_year = pars_freq_mos(deal, 0);
    return;
  }
  pars_piserv(deal, l.pip, l.c.cur_arm, l.c.is_new, code);
}

void cm_kw_daycount(cmop deal, cm_pool_kw_line &l, int32_t) {
  convention_target t(deal, l.pip, l.c.cur_arm);
  pars_daycount_part(deal, l, t);
  if (pars_businessday_part(deal, l, t, true)) pars_businessday_part(deal, l, t, false);
}

void cm_kw_pay_day(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *la = cm_pars_make_loanattrp(deal, l.pip);
  const int32_t day = pars_longint(deal);
  if (!la) return;
  if (!deal->hdr.generic_instr_desc.empty()) {
    const int32_t reduced = day > 31 ? day % kDaysInMonth : day;
    la->la_payday = reduced == 0 ? 1 : reduced;
    set_delay_days(deal, l.pip, day);
    return;
  }
  check_pay_day(deal, l, la, day);
  la->la_payday = day;
  if (pars_maybe_word(deal, "CASH_DAY")) la->la_cash_day = static_cast<uint8_t>(pars_longint(deal));
  if (!pars_maybe_word(deal, "INT_RESET_DAY")) return;
  const int32_t reset_day = pars_longint(deal);
  if (reset_day == la->la_int_reset_day) return;
  if (deal->coll.line_date_marks & CMO_LINE_ARM_DATE_CONVERTED)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INT_RESET_DAY_LATE, deal_name(deal),
               l.pip->pi_pnum);
  la->la_int_reset_day = reset_day > 0 ? reset_day : 0;
}

void cm_kw_loandata_list(cmop deal, cm_pool_kw_line &l, int32_t) {
  if (l.loandata_list_seen)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_COMMERCIAL_OP_TWICE, deal_name(deal),
                      l.pip->pi_pnum);
  l.loandata_list_seen = true;
  const bool ignore = deal->alteropt &&
                      (deal->alteropt->alto_ignore_descriptive_info & kDescriptiveListBit);
  cm_pars_loandata_list(deal, l.pip, l.c.is_new, l.c.line_kind, ignore ? 1 : 0, nullptr);
}
