// Loan dates and month counts (see parser/features/loan_dates.h).
#include "parser/features/loan_dates.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "parser/features/prefunding.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "util/calendar.h"

const char CMO_MSG_NO_LOAN_PARSED[] = "For deal %.200s PARS_INT_OR_LOAN_DATE: no loan being parsed.";
const char CMO_MSG_INCORRECT_DATE[] = "Incorrect date %d for loan %s";
const char CMO_MSG_DATE_RANGE[] = "For deal %.200s loan %s date %ld %s can't be %s than %s date %ld ";
const char CMO_MSG_DATE_RANGE_PREFUND[] = " plus %d months prefund";
const char CMO_MSG_INTRESET_DAY[] =
    "For deal %.200s loan %s day in INTRESET date %ld should match loan's INT_RESET_DAY=%d ";
const char CMO_MSG_PAYRESET_DAY[] =
    "For deal %.200s loan %s day in PAYRESET date %ld should match loan's PAY_DAY=%d ";

namespace {

// The bounds of the integers that may be dates (both excluded).
constexpr int32_t kDateLow = 1900000;
constexpr int32_t kDateHigh = 219999999;
constexpr int32_t kOldUpdateMonths = 12;

// Per kind: the least month count a parsed date may give, and the comparison word of the range
// message.
struct kind_rule {
  int32_t least;
  const char *word;
};
constexpr kind_rule kKindRules[] = {
    {1, "same or earlier"}, // 0 from the loan's issue
    {1, "earlier"},         // 1 interest reset
    {0, "earlier"},         // 2 payment reset
    {0, "earlier"},         // 3 never shifted
    {1, "earlier"},         // 4 from the deal issue
    {0, "earlier"},         // 5 maturity-like
    {0, "later"},           // 6 ages, backwards
    {1, "earlier"},         // 7 original term
};
constexpr int32_t kNKinds = static_cast<int32_t>(sizeof kKindRules / sizeof kKindRules[0]);

// A month count far past any loan's term stays within 32 bits.
int32_t clamped(int64_t months) {
  return static_cast<int32_t>(std::clamp<int64_t>(months, INT32_MIN, INT32_MAX));
}

bool generic_deal(const cmo *deal) { return !deal->hdr.generic_instr_desc.empty(); }

int32_t month_start(int32_t date) { return date / 100 * 100 + 1; }

// The date on another day of its month, lowered to the month's length.
int32_t on_day(int32_t date, int32_t day) { return conv_to_valid_yyyymmdd(date / 100 * 100 + day); }

int32_t coll_payday(const cmo *deal) {
  return deal->clock.coll_payday > 0 ? deal->clock.coll_payday : 1;
}

struct reference {
  int32_t date;
  const char *name;
};

reference reference_of(const cmo *deal, int32_t context) {
  if (context == CMO_LOAN_DATE_RUN_TIME) return {deal->clock.latest_cdu_date, "latest cdu"};
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && !generic_deal(deal))
    return {deal->hdr.deal_file_settle_date, "deal issue"};
  return {deal->clock.cdu_date, "current cdu"};
}

// The facts of the loan that a conversion reads.
struct loan_facts {
  int32_t payday = 1;     // the loan's pay day (1 when absent)
  int32_t resetday = 0;   // the interest-reset day; below 1 absent
  int32_t offset = 0;     // the prefund offset, negated for ages
  bool tba = false;
};

loan_facts facts_of(const pool *pip, int32_t kind, int prefund) {
  loan_facts f;
  if (const loanattr *la = pip->pi_loanattrp) {
    if (la->la_payday >= 1) f.payday = la->la_payday;
    f.resetday = la->la_int_reset_day;
    f.tba = la->la_tba != 0;
  }
  const int32_t p = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_prefund_nmos : 0;
  if (pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND && prefund && kind != CMO_LOAN_DATE_NO_PREFUND &&
      kind != CMO_LOAN_DATE_DEAL_ISSUE && p > 0)
    f.offset = kind == CMO_LOAN_DATE_AGE ? -p : p;
  return f;
}

// The loan's age for kinds 0 and 7: while parsing the age given on the line (absent counts as 0
// and is stored as 0); at run time the age with a prefunding loan's shift taken off.
int32_t loan_age(pool *pip, int32_t context) {
  if (context != CMO_LOAN_DATE_RUN_TIME) {
    if (pip->pi_pars_wala == CMO_PI_UNSET_INT) pip->pi_pars_wala = 0;
    return pip->pi_pars_wala;
  }
  const int32_t age = pip->pi_wala == CMO_PI_UNSET_INT ? 0 : pip->pi_wala;
  return pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND
             ? clamped(static_cast<int64_t>(age) - cm_prefund_age_shift(pip))
             : age;
}

// What the month count adds to the months between the reference and the date's month (kinds 0
// and 7 the age, kind 1 one month, run-time ages of a prefunding loan the shift of the age).
int32_t kind_extra(pool *pip, int32_t kind, int32_t context) {
  switch (kind) {
  case CMO_LOAN_DATE_FROM_ISSUE:
  case CMO_LOAN_DATE_ORIGTERM: return loan_age(pip, context);
  case CMO_LOAN_DATE_INTRESET: return 1;
  case CMO_LOAN_DATE_AGE:
    return context == CMO_LOAN_DATE_RUN_TIME && pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND
               ? cm_prefund_age_shift(pip)
               : 0;
  default: return 0;
  }
}

std::string format_range(const cmo *deal, const pool *pip, int32_t kind, int32_t date,
                         const reference &ref, int32_t ref_date, int32_t offset) {
  char text[512];
  std::snprintf(text, sizeof text, CMO_MSG_DATE_RANGE, deal->deal_name.c_str(), pip->pi_pnum,
                static_cast<long>(date), "", kKindRules[kind].word, ref.name,
                static_cast<long>(ref_date));
  std::string out = text;
  if (offset != 0) {
    std::snprintf(text, sizeof text, CMO_MSG_DATE_RANGE_PREFUND, offset);
    out += text;
  }
  return out;
}

// The day checks and adjustments of a date before it is measured (step order as the kinds
// need it): the interest-reset day of kind 1, the pay day of kind 2, then the pay day.
int32_t adjusted_date(cmop deal, pool *pip, int32_t kind, int32_t date, const loan_facts &f,
                      int32_t context) {
  if (kind == CMO_LOAN_DATE_INTRESET) {
    if (f.resetday >= 1) {
      if (date % 100 != f.resetday)
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INTRESET_DAY, deal->deal_name.c_str(),
                   pip->pi_pnum, static_cast<long>(date), f.resetday);
      if (f.resetday < f.payday) date = addmo_yyyymmdd(date, -1);
      date = on_day(date, f.payday);
    }
    if (context != CMO_LOAN_DATE_RUN_TIME) deal->coll.loan_date_flags |= CMO_LOAN_DATE_HAS_INTRESET;
  }
  if (kind == CMO_LOAN_DATE_PAYRESET && f.resetday >= 1 && date % 100 != f.payday)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PAYRESET_DAY, deal->deal_name.c_str(), pip->pi_pnum,
               static_cast<long>(date), f.payday);
  const bool keeps_day = kind == CMO_LOAN_DATE_MATURITY && pip->pi_category == CMO_POOL_CAT_TERMLOAN &&
                         context != CMO_LOAN_DATE_RUN_TIME;
  if (!generic_deal(deal) && context != CMO_LOAN_DATE_NO_DAY_FIX && !keeps_day &&
      date % 100 != f.payday)
    date = on_day(date, f.payday);
  return date;
}

int32_t date_to_months(cmop deal, pool *pip, int32_t kind, int32_t date, int prefund,
                       int use_paydates, int32_t context) {
  const loan_facts f = facts_of(pip, kind, prefund);
  const reference ref = reference_of(deal, context);
  const int32_t day_date = adjusted_date(deal, pip, kind, date, f, context);
  int32_t anchor = month_start(day_date);
  if (generic_deal(deal)) anchor = day_date;
  else if (use_paydates)
    anchor = cm_coll_paydate_to_cdu_date(deal, cmo_loandate_to_coll_paydate(deal, day_date, f.payday));
  int64_t count = 0;
  if (kind == CMO_LOAN_DATE_DEAL_ISSUE) count = modiff_yyyymmdd(anchor, deal->hdr.deal_file_settle_date);
  else if (kind == CMO_LOAN_DATE_AGE) count = modiff_yyyymmdd(ref.date, anchor);
  else count = modiff_yyyymmdd(anchor, ref.date);
  const int32_t months = clamped(count + kind_extra(pip, kind, context) - f.offset);
  if (context == CMO_LOAN_DATE_RUN_TIME) return months;
  deal->coll.loan_date_flags |= CMO_LOAN_DATE_CONVERTED;
  if (months >= kKindRules[kind].least || f.tba) return months;
  int32_t ref_date = ref.date;
  reference shown = ref;
  if (kind == CMO_LOAN_DATE_DEAL_ISSUE) {
    ref_date = deal->hdr.deal_file_settle_date;
    shown.name = "deal issue";
  } else if (kind == CMO_LOAN_DATE_FROM_ISSUE || kind == CMO_LOAN_DATE_ORIGTERM) {
    ref_date = addmo_yyyymmdd(ref.date, clamped(-static_cast<int64_t>(loan_age(pip, context))));
    shown.name = "loan issue";
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s",
             format_range(deal, pip, kind, date, shown, ref_date, f.offset).c_str());
  return months;
}

int32_t months_to_date(cmop deal, pool *pip, int32_t kind, int32_t months, int prefund,
                       int use_paydates, int32_t context) {
  const loan_facts f = facts_of(pip, kind, prefund);
  const reference ref = reference_of(deal, context);
  const int32_t moved =
      clamped(static_cast<int64_t>(months) - kind_extra(pip, kind, context) + f.offset);
  int32_t date = 0;
  if (kind == CMO_LOAN_DATE_DEAL_ISSUE) date = addmo_yyyymmdd(deal->hdr.deal_file_settle_date, moved);
  else if (kind == CMO_LOAN_DATE_AGE) date = addmo_yyyymmdd(ref.date, -moved);
  else date = addmo_yyyymmdd(ref.date, moved);
  if (use_paydates)
    date = cm_coll_paydate_to_loandate(deal, cm_cdu_date_to_coll_paydate(deal, month_start(date)),
                                       f.payday);
  else date = on_day(date, f.payday);
  if (kind == CMO_LOAN_DATE_INTRESET && f.resetday >= 1)
    date = on_day(f.resetday < f.payday ? addmo_yyyymmdd(date, 1) : date, f.resetday);
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (kind == CMO_LOAN_DATE_MATURITY && pip->pi_category == CMO_POOL_CAT_TERMLOAN && serv &&
      serv->serv_maturity_date > 0 && serv->serv_maturity_date % 100 != date % 100 &&
      cmo_loandate_to_coll_paydate(deal, serv->serv_maturity_date, f.payday) ==
          cmo_loandate_to_coll_paydate(deal, date, f.payday))
    return serv->serv_maturity_date;
  return date;
}

} // namespace

int32_t cmo_loandate_to_coll_paydate(const cmo *deal, int32_t date, int32_t loan_day) {
  const int32_t day = coll_payday(deal);
  if (loan_day == day) return date;
  return on_day(loan_day <= day ? date : addmo_yyyymmdd(date, 1), day);
}

int32_t cm_coll_paydate_to_loandate(const cmo *deal, int32_t coll_paydate, int32_t loan_day) {
  const int32_t day = coll_payday(deal);
  return on_day(loan_day > day ? addmo_yyyymmdd(coll_paydate, -1) : coll_paydate, loan_day);
}

int32_t cm_loan_date_convert(cmop deal, pool *pip, int32_t kind, int32_t value, int to_months,
                             int prefund, int use_paydates, int32_t context) {
  if (kind < 0 || kind >= kNKinds) {
    cm_not_supported(deal, "Loan date conversion of kind", std::to_string(kind).c_str());
    return 0;
  }
  if (deal->coll.buying_date != 0) {
    cm_not_supported(deal, "Loan dates of", "collateral being bought");
    return 0;
  }
  return to_months ? date_to_months(deal, pip, kind, value, prefund, use_paydates, context)
                   : months_to_date(deal, pip, kind, value, prefund, use_paydates, context);
}

int32_t pars_int_or_loan_date(cmop deal, pool *pip, int32_t kind, int32_t *date_out) {
  if (date_out) *date_out = 0;
  if (!pip) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_LOAN_PARSED, deal->deal_name.c_str());
    return 0;
  }
  pars_skip_blanks(deal);
  char *start = deal->rec_cursor;
  const int32_t value = pars_longint(deal);
  const bool slash = *deal->rec_cursor == '/';
  const bool date_like = value > kDateLow && value < kDateHigh &&
                         (start[0] == '2' || (start[0] == '1' && start[1] == '9'));
  if (!slash && !date_like) return value;
  if (!slash && !valid_yyyymmdd(value)) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_INCORRECT_DATE, value, pip->pi_pnum);
    return value;
  }
  deal->rec_cursor = start;
  const int32_t date = pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL);
  if (date_out) *date_out = date;
  return cm_loan_date_convert(deal, pip, kind, date, 1, 1, 1, CMO_LOAN_DATE_PARSE);
}

int32_t cm_loan_update_check_level(const cmo *deal) {
  int32_t month = 0, day = 0, year = 0;
  time_use(&month, &day, &year);
  const int32_t today = year * 10000 + month * 100 + day;
  const bool old_update = deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->clock.cdu_date > 0 &&
                          modiff_yyyymmdd(today, deal->clock.cdu_date) > kOldUpdateMonths;
  return old_update ? CMO_ERRCHK_LIGHT : CMO_ERRCHK_SERIOUS;
}

int32_t roll_down_ntill(const cmo *deal, int32_t counter, int32_t period) {
  const int32_t issue = deal->hdr.deal_file_settle_date;
  const int32_t latest = deal->clock.latest_cdu_date;
  int64_t value = counter;
  if (issue > 0 && latest > 0) value -= modiff_yyyymmdd(latest, issue);
  // Whole periods at once: a far-off counter needs no loop of one period a turn.
  if (period > 0 && value < 1) value += (1 - value + period - 1) / period * period;
  return static_cast<int32_t>(value);
}
