// Completion closing checks and accrual start of a pool record.
#include "parser/collateral/closing_completion.h"

#include <ctime>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/amort_info.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/stage_chain.h"
#include "parser/collateral/amortisation_completion.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "parser/collateral/pool_paydate.h"
#include "parser/features/daycount_rates.h"
#include "parser/reference/holiday_calendars.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/text.h"

const char CMO_MSG_REMTERM_ABOVE_ORIGTERM[] = "For pool %s remaining term(%d) > original term(%d)";
const char CMO_MSG_WALA_ABOVE_ORIGTERM[] =
    "For pool %s WALA(%d) > original term(%d) when remterm > 1 ";
const char CMO_MSG_REMTERM_AGE_LIMIT[] =
    "For pool: %s remaining term (%d) + deal age (%d) exceeds max limit:  %d";
const char CMO_MSG_BV_REMTERM_AGE_LIMIT[] =
    "For pool: %s bv-remaining term (%d) + deal age (%d) exceeds max limit: %d";
const char CMO_MSG_WALA_LIMIT[] = "For pool: %s WALA (%d) exceeds max limit: %d";
const char CMO_MSG_ORIGTERM_LIMIT[] = "For pool: %s orig term (%d) exceeds max limit: %d";
const char CMO_MSG_BALLOON_AT_AGE[] = "In CDI file  pool: %s  has BALLOON term <= age ";
const char CMO_MSG_MASTER_FEE_TWO_LEVELS[] =
    "Cannot set Master Service Fee at both deal and pool level";
const char CMO_MSG_TRUSTEE_FEE_TWO_LEVELS[] = "Cannot set Trustee Fee at both deal and pool level";
const char CMO_MSG_TBA_CURRENCY_AT_VERSION[] =
    "For deal %.200s TBA loan %s CURRENCY AT supported only for CDI with #CMOVER_3.1F4 or later "
    "in the first line ";
const char CMO_MSG_TERM_LOAN_AMORT[] = "Term Loan (%s) must use amort NONE or amort SCHEDULE";
const char CMO_MSG_IO_WITHOUT_BALLOON[] =
    "For deal %.200s loan %s non-zero AMORT IO_AMT/IO_PCT used but BALLOON term missing";
const char CMO_MSG_SERV_BUSINESSDAY[] =
    "For deal %.200s loan %s SERV businessday method(%s) should be NONE or the same as loan's "
    "DAYCOUNT businessday method(%s)";
const char CMO_MSG_BALLOON_ABOVE_ORIGTERM[] = "For pool: %s BALLOON term > original term ";
const char CMO_MSG_ACCRUAL_START_AFTER_PAYDATE[] =
    "For pool: %s ACCRUAL_START_DATE %d > (calculated) NEXT_PAYDATE %d";
const char CMO_MSG_ACCRUAL_START_TOO_FAR[] =
    "For pool: %s ACCRUAL_START_DATE %d not supported when (calculated) NEXT_PAYDATE %d is too "
    "far";
const char CMO_MSG_MIN_ORIGTERM_ORIGTERM[] = "For pool: %s MIN_ORIGTERM %d > ORIGTERM %d";
const char CMO_MSG_MIN_ORIGTERM_BALLOON[] = "For pool: %s MIN_ORIGTERM %d > BALLOON %d";
const char CMO_MSG_ARM_DROPPED[] = "Loan %s is ARM (or STEPUP) in CDI, but not in CDU %s";

namespace {

// A period without accrual days keeps a zero that differs from an absent value.
constexpr double kNoAccrual = 1e-20;
constexpr const char *kDefaultBusinessdayName = "OCMO_BUSINESSDAY_DEFAULT";

const char *deal_name(const cmo *deal) { return deal->deal_name.c_str(); }
bool deal_file(const cmo *deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }
bool generic_instrument(const cmo *deal) { return !deal->hdr.generic_instr_desc.empty(); }
int32_t set_or_zero(int32_t v) { return v == CMO_PI_UNSET_INT ? 0 : v; }
bool tba_loan(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0; }

// 0 while the deal file or a generic instrument is read, else the period counter less one.
int32_t closing_deal_age(const cmo *deal) {
  return deal_file(deal) || generic_instrument(deal) ? 0 : deal->curper - 1;
}

// The terms of a pool with a balance against each other and against 1200 months.
void term_checks(cmop deal, const pool *pip, int32_t age) {
  const int32_t rem = set_or_zero(pip->pi_remterm), orig = set_or_zero(pip->pi_origterm);
  const int32_t wala = set_or_zero(pip->pi_pars_wala), bv_rem = set_or_zero(pip->pi_bv_remterm);
  const char *name = pip->pi_pnum;
  const int32_t limit = CMO_CLOSING_TERM_LIMIT;
  const int32_t serious = CMO_ERRCHK_SERIOUS;
  if (rem > orig) cm_graded_errdief(deal, serious, CMO_MSG_REMTERM_ABOVE_ORIGTERM, name, rem, orig);
  if ((wala > orig || bv_rem > orig) && rem > 1)
    cm_graded_errdief(deal, serious, CMO_MSG_WALA_ABOVE_ORIGTERM, name, wala, orig);
  if (!deal->coll.term_limit_exempt) {
    if (rem + age > limit)
      cm_graded_errdief(deal, serious, CMO_MSG_REMTERM_AGE_LIMIT, name, rem, age, limit);
    if (bv_rem + age > limit)
      cm_graded_errdief(deal, serious, CMO_MSG_BV_REMTERM_AGE_LIMIT, name, bv_rem, age, limit);
  }
  if (wala > limit) cm_graded_errdief(deal, serious, CMO_MSG_WALA_LIMIT, name, wala, limit);
  if (orig > limit) cm_graded_errdief(deal, serious, CMO_MSG_ORIGTERM_LIMIT, name, orig, limit);
  const int32_t balloon = set_or_zero(pip->pi_balloon);
  if (balloon != 0 && balloon <= wala && !deal->coll.balloon_age_exempt)
    cm_graded_errdief(deal, serious, CMO_MSG_BALLOON_AT_AGE, name);
}

// A fee of the deal's or of the pool's group's own fee records.
bool fee_set_above(const cmo *deal, const pool *pip, bool master) {
  if (master ? deal->sect.cmo_has_master_serv_fee : deal->sect.cmo_has_trustee_fee) return true;
  const group *g = cm_group_at(deal, pip->pi_groupno);
  return g && (master ? g->sect.grp_master_serv.has : g->sect.grp_trustee.has);
}

// The first deal-file version whose TBA loans may carry CURRENCY AT.
constexpr const char *kTbaCurrencyVersion = "3.1f4";

// A fee at pool level and at deal or group level; term loans amortise by NONE or
// SCHEDULE; CURRENCY AT of a TBA loan needs a recent deal file; an interest-only amortisation
// needs a balloon.
void servicing_checks(cmop deal, const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return;
  if (s->cmpiserv_master_serv != 0 && fee_set_above(deal, pip, true))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_MASTER_FEE_TWO_LEVELS);
  if (s->cmpiserv_trustee != 0 && fee_set_above(deal, pip, false))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_TRUSTEE_FEE_TWO_LEVELS);
  if (pip->pi_category == CMO_POOL_CAT_TERMLOAN && pip->pi_factor > 0 &&
      pip->pi_amort_type != CMO_AMORT_NONE && pip->pi_amort_type != CMO_AMORT_SCHEDULE)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_TERM_LOAN_AMORT, pip->pi_pnum);
  // CURRENCY ... AT always gives a positive swap rate. (A group-level currency exchange, which
  // would also refuse it, is not read from the deal yet.)
  if (s->cmpiserv_swap_rate > 0 && tba_loan(pip) && deal_file(deal) &&
      orvexsys_version_cmp(deal->hdr.lib_version.c_str(), kTbaCurrencyVersion) < 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_TBA_CURRENCY_AT_VERSION, deal_name(deal),
                      pip->pi_pnum);
  if (cm_amort_has_io_portion(s->cmpiserv_amortp) && pip->pi_balloon < 1)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_IO_WITHOUT_BALLOON, deal_name(deal),
                      pip->pi_pnum);
}

// The term checks and fees of the loan at the deal's closing age.
void terms_and_fees(cmop deal, const pool *pip) {
  if (tba_loan(pip) && deal->coll.buy_collat_start != 0 && !deal->coll.term_limit_exempt)
    cm_not_supported(deal, "Bought-collateral term check of TBA loan", pip->pi_pnum);
  if (pip->pi_factor > 0) term_checks(deal, pip, closing_deal_age(deal));
  servicing_checks(deal, pip);
}

const char *businessday_name(int32_t code) {
  if (code < 0) return kDefaultBusinessdayName;
  return code <= BD_COMBINATION ? blk_businessday_list[code] : "?";
}

// One servicing method: a servicing method of its own must be NONE or the day-count one.
template <class T> void align_serv_method(cmop deal, const pool *pip, T &serv_code) {
  if (serv_code <= 0) return;
  if (serv_code == pip->pi_businessday && !cm_pi_conventions_by_stage(pip)) return;
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_SERV_BUSINESSDAY, deal_name(deal),
                    pip->pi_pnum, businessday_name(serv_code),
                    businessday_name(pip->pi_businessday));
  serv_code = static_cast<T>(pip->pi_businessday);
}

// The servicing record's business days that follow a convention take the centre's calendar.
void set_centre(cmop deal, cmpiserv *s, const char *centre) {
  for (businessday *bd : {s->cmpiserv_businessday.get(), s->cmpiserv_businessday2.get()})
    if (bd && bd->convention > 0)
      bd->calendar = cm_setup_bdcenter_TS(nullptr, deal, centre, SETUP_BDCENTER_ALLOW_NEW);
}

// The business-day conventions of the servicing record hold the centre's holidays.
void business_centres(cmop deal, const cm_pool_completion &c, pool *pip) {
  // The line's BUSINESS_CENTER name, else the deal's centre.
  const char *line_centre = c.business_center && *c.business_center ? c.business_center : nullptr;
  const char *centre = line_centre ? line_centre : cm_deal_bdcenter(deal);
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return;
  // The special servicing fee's rate follows only a centre the line names.
  intrate *special = s->cmpiserv_special_servfee.get();
  if (line_centre && special && special->businessday)
    special->businessday->calendar =
        cm_setup_bdcenter_TS(nullptr, deal, line_centre, SETUP_BDCENTER_ALLOW_NEW);
  set_centre(deal, s, centre);
  // A loan whose conventions change by stage gives each stage's business days the same centre.
  if (cm_pi_conventions_by_stage(pip))
    for (const pi_arm *st = cm_pi_stage_chain(pip); st; st = st->piarm_next)
      if (st->piarm_cmpiservp) set_centre(deal, st->piarm_cmpiservp, centre);
}

// yyyymmdd of the date twelve months before today.
int32_t year_before_today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return (t.tm_year + 1900 - 1) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// A balloon beyond the original term is dropped; the deal learns of balloons.
void balloon_against_term(cmop deal, pool *pip) {
  if (pip->pi_balloon <= 0 || pip->pi_factor <= 0) return;
  if (pip->pi_balloon > pip->pi_origterm) {
    const bool old_update = !deal_file(deal) && deal->clock.cdu_date > 0 &&
                            deal->clock.cdu_date < year_before_today();
    if (deal_file(deal) || !deal->coll.linked_deal_exempt)
      cm_graded_errdief(deal, old_update ? CMO_ERRCHK_LIGHT : CMO_ERRCHK_SERIOUS,
                        CMO_MSG_BALLOON_ABOVE_ORIGTERM, pip->pi_pnum);
    pip->pi_balloon = 0;
  }
  if (pip->pi_balloon - set_or_zero(pip->pi_pars_wala) < 1) deal->coll.balloon_reached = 1;
  if (pip->pi_balloon != 0) deal->coll.has_balloon = 1;
}

// The pool pay date of month k.
int32_t pool_paydate(cmop deal, const pool *pip, int32_t k) {
  return cm_coll_paydate_to_bd_adj_pool_paydate(deal, pip, cm_coll_paydate_after_base(deal, k));
}

// ACCRUAL_START_DATE gives the accrual days of the periods up to the next payment:
// none before the start, the days from the start to the first pay date on or after it.
void accrual_start(cmop deal, pool *pip) {
  loanattr *a = pip->pi_loanattrp;
  if (!a || a->la_accrual_days[0] != CMO_ACCRUAL_DAYS_FROM_START_DATE) return;
  int32_t start = pip->pi_accrual_start_date;
  const cmpiserv *s = pip->pi_cmpiservp;
  const int32_t f = s && s->cmpiserv_freqmos > 0 ? s->cmpiserv_freqmos : 1;
  int32_t m = set_or_zero(pip->pi_remterm) % f;
  if (m < 1) m += f;
  if (s && s->cmpiserv_nextpay_mos > 0) m = s->cmpiserv_nextpay_mos;
  const int32_t next = pool_paydate(deal, pip, m);
  if (next < start) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_ACCRUAL_START_AFTER_PAYDATE, pip->pi_pnum,
                      start, next);
    start = next;
  }
  for (int32_t k = 1; k <= m; ++k) {
    if (k > CMO_ACCRUAL_START_PERIODS) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_ACCRUAL_START_TOO_FAR, pip->pi_pnum,
                        start, next);
      return;
    }
    const int32_t paydate = pool_paydate(deal, pip, k);
    if (start <= paydate) {
      // The servicing record's day count (30/360 without one); a method varying by period
      // takes the entry at the loan's age at parse plus k.
      const daycount *dc = s ? s->cmpiserv_daycount.get() : nullptr;
      const int32_t period = cm_cur_age_at_pars(deal, pip) + k;
      const int32_t days = cm_daycount(dc, nullptr, period, paydate, start);
      a->la_accrual_days[k] = days < 1 ? kNoAccrual : days;
      return;
    }
    a->la_accrual_days[k] = kNoAccrual;
  }
}

// The minimum original term is at most the original term and a positive balloon.
void min_origterm(cmop deal, pool *pip) {
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s || s->serv_min_origterm <= 0) return;
  const int32_t orig = set_or_zero(pip->pi_origterm);
  if (orig < s->serv_min_origterm) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_MIN_ORIGTERM_ORIGTERM, pip->pi_pnum,
                      s->serv_min_origterm, orig);
    s->serv_min_origterm = orig;
  }
  if (pip->pi_balloon > 0 && pip->pi_balloon < s->serv_min_origterm) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_MIN_ORIGTERM_BALLOON, pip->pi_pnum,
                      s->serv_min_origterm, pip->pi_balloon);
    s->serv_min_origterm = pip->pi_balloon;
  }
}

// An update line keeps the ARM of the deal file's loan.
void arm_presence(cmop deal, const cm_pool_completion &c, const pool *pip) {
  if (c.is_new == 0 && pip->pi_armp && !c.cur_arm)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ARM_DROPPED, pip->pi_pnum,
               "Using CDU loans to update the real loans in CDI");
}

} // namespace

void cm_complete_closing(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  terms_and_fees(deal, pip);
  align_serv_method(deal, pip, pip->pi_serv_businessday);
  if (cmpiserv *s = pip->pi_cmpiservp) align_serv_method(deal, pip, s->serv_businessday);
  business_centres(deal, c, pip);
  balloon_against_term(deal, pip);
  accrual_start(deal, pip);
  min_origterm(deal, pip);
  arm_presence(deal, c, pip);
}
