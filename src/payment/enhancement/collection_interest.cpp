// Interest of the collection account (see collection_interest.h).
#include "payment/enhancement/collection_interest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock/deal_clock.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/class_tree.h"
#include "deal/items/credits.h"
#include "deal/items/deal_settings.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/items/waterfall_records.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_eval.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/amount_interest.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

// Works out what the collected cash earns in a period: on the account's own balance, on pool cash,
// and at a call. An amount formula for a place is tried first and shuts out that place's rate
// method. A computed amount is floored, dropped when tiny, and then booked, which raises the
// deal's cash. Since the balance method reads that same cash as its base, income booked before it
// would itself earn interest. Group shares of balance and income build up in the run's
// reinvestment record until the reset at run start clears them.
constexpr double kNothing = 5e-5; // an income smaller than this is neither booked nor traced
constexpr int8_t kReinvDaysByPool = 6;
constexpr uint8_t kAcceptYes = 1, kAcceptNo = 2;
constexpr const char kEvalContext[] = "IAC";
const char *const kPlaceNames[] = {"COLLECTION", "COLLATERAL", "CALL"};

template <class... Args> void trace(cmop deal, const char *fmt, Args... args) {
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, fmt, args...);
}

cmo_reinvest_run &account(cmop deal) { return cm_period_run(deal).reinvest; }

// Negative rates and amounts count as 0 unless the deal keeps them.
double floored(cmop deal, double v) { return account(deal).allow_negative_reinv ? v : std::max(v, 0.0); }

// A formula's value under the IAC sub-name, the sub-name in force put back.
double eval_iac(cmop deal, exprp expr) {
  // This is a reference to the deal's own pointer, so the assignments below change what the
  // evaluator sees. The old value has to go back, or later formulas would be read under IAC as
  // well.
  const char *&context = deal->items.rules.run.eval_context;
  const char *saved = context;
  context = kEvalContext;
  const double v = cm_eval_expr(deal, expr);
  context = saved;
  return v;
}

// The caller's rate of the period: one rate for every period; of several, the entry at the
// period plus the vector offset, held within entries 1 to n - 1.
double caller_rate(cmop deal, const OCMO &h) {
  const int32_t n = h.ocmo_n_cashflow_reinv_rates;
  if (n == 1) return h.ocmo_vcashflow_reinv_rates[0];
  // With n = 5 the usable entries are 1 to 4: period 0 without offset reads entry 1, and period 9
  // reads entry 4. The clamp needs n of at least 2, which holds because the only call asks for n
  // >= 1 and a single rate has already returned.
  const int32_t i = std::clamp(deal->curper + deal->first_speed_offset, 1, n - 1);
  return h.ocmo_vcashflow_reinv_rates[i];
}

const daycount *reinv_daycount(cmop deal) { return deal->settings.cf_reinv_daycount.get(); }

// What the account earns on an amount at the rate between the two dates.
double interest_between(cmop deal, double rate, double amount, int32_t start, int32_t end) {
  const daycount *dc = reinv_daycount(deal);
  // The end date goes in before the start date.
  const int32_t days = cm_daycount(dc, nullptr, deal->curper, end, start);
  return cmo_calc_interest(deal, rate, dc, 0, amount, days, end, deal->curper);
}

void add_at(std::vector<double> &v, int32_t i, double amount) {
  // A negative group number is ignored. The vector grows on demand and fills the gap with zeros,
  // so groups never booked read as 0.
  if (i < 0) return;
  if (v.size() <= static_cast<size_t>(i)) v.resize(static_cast<size_t>(i) + 1, 0.0);
  v[static_cast<size_t>(i)] += amount;
}

// The income joins the period's income, the income to allocate, the deal's cash and the
// period's entry of the "Int on Cash" report action (when the report keeps one).
void book(cmop deal, double income) {
  deal->reinv_income += income;
  account(deal).cf_reinv_to_alloc += income;
  deal->items.rules.run.cmo_deal_cash += income;
  const wtrap *w = cm_access_impwtr_action(deal, CMO_IMPWTR_INT_ON_CASH, 0, nullptr);
  // The entry counts from the run's start period: with startper 1, period 1 goes to entry 1 and
  // period 4 to entry 4.
  const int32_t i = deal->curper - deal->clock.startper + 1;
  if (w && w->amounts && i >= 0) w->amounts[i] += income;
}

// The groups of a ROOTLIST deal's root list, in the order of the root's subclasses.
std::vector<int32_t> rootlist_groups(cmop deal) {
  std::vector<int32_t> groups;
  const classp root = deal->items.cmo_root_classp;
  if (!root || root->class_distrib_class != CMO_DISTRIB_ROOTLIST) return groups;
  for (int32_t i = 0; i < root->class_nsub; ++i) groups.push_back(cm_rootlist_child_group(deal, i));
  return groups;
}

// The groups' shares of the account grow with the account's income on its balance.
void grow_group_shares(cmop deal, double income) {
  // Must run before the income is booked, because the ratio below needs the cash the income was
  // earned on.
  cmo_reinvest_run &a = account(deal);
  const double cash = deal->items.rules.run.cmo_deal_cash;
  const std::vector<int32_t> groups = rootlist_groups(deal);
  if (groups.empty() || income == 0.0 || cm_grp_coll_acct_bal(deal, 0) == 0.0 || cash <= 0.0) return;
  // With cash of 1000 and income of 5 the ratio is 0.005, so a group holding 400 of the account
  // gains 2 in both its balance and its income. Entry 0 grows by the same ratio.
  const double r = income / cash;
  std::vector<int32_t> all{0};
  all.insert(all.end(), groups.begin(), groups.end());
  for (const int32_t g : all) {
    if (g < 0) continue;
    // The balance is read once before either addition, so both entries grow by the same amount.
    const double bal = cm_grp_coll_acct_bal(deal, g);
    add_at(a.grp_coll_acct_int, g, bal * r);
    add_at(a.grp_coll_acct_bal, g, bal * r);
  }
}

// The credits reinvested as collections earn inside the account from `start`; returns their
// income and leaves their balance in *balance.
double as_collection_income(cmop deal, double rate, int32_t start, double *balance) {
  const int32_t settle = deal->settle_date;
  // Without a cutoff date a first period could reach back before settlement, so the accrual starts
  // at the settle date instead.
  if (start < settle && deal->hdr.cutoff_date == 0) start = settle;
  *balance = 0.0;
  if (start >= deal->curdate) return 0.0;
  cmo_reinvest_run &a = account(deal);
  double income = 0.0;
  cm_any_credit(deal, [&](credp c) {
    if (c->cr_reinvest_as_collection == 0) return false;
    const double v = cm_credit_balance(deal, c);
    const double i = interest_between(deal, rate, v, start, deal->curdate);
    *balance += v;
    income += i;
    // The credit's own balance stays as it is. The interest is noted in its working amount and
    // reaches the account through the returned sum.
    c->cr_run_work[CMO_CRW_COLL_INT] += i;
    // The field holds the group number plus one. A value of 3 books the shares to group 2 and to
    // entry 0; a value of 1 gives group 0 and books no share, though its income still counts in
    // the total.
    const int32_t g = c->cr_reinvest_as_collection - 1;
    if (g >= 1)
      for (const int32_t k : {g, 0}) {
        add_at(a.grp_coll_acct_bal, k, i);
        add_at(a.grp_coll_acct_int, k, i);
      }
    return false;
  });
  return income;
}

bool has_formula(cmop deal, int32_t place) {
  const cmo_cf_reinvestment &r = deal->hdr.cf_reinv;
  return r.amount_given && r.amount[place];
}

} // namespace

double cm_get_cashflow_reinv_rate(cmop deal, double *daily) {
  const cmo_cf_reinvestment &r = deal->hdr.cf_reinv;
  const uint8_t accept = deal->settings.accept_user_cf_reinv_rate;
  const OCMO *h = deal->ocmop;
  double rate = r.rate;
  // The order decides which source wins. A rate formula that is not merely assumed comes first;
  // then a refusal of the caller's rates, or an amount formula without an explicit acceptance,
  // gives 0; then the caller's rates apply. An assumed formula is used only when the caller gave
  // none, and the parsed fixed rate stands when no case applies.
  if (r.rate_expr && !r.rate_assumed)
    rate = eval_iac(deal, r.rate_expr.get());
  else if (accept == kAcceptNo || (r.amount_given && accept != kAcceptYes))
    rate = 0.0;
  else if (h && h->ocmo_vcashflow_reinv_rates && h->ocmo_n_cashflow_reinv_rates >= 1)
    rate = caller_rate(deal, *h);
  else if (r.rate_expr)
    rate = eval_iac(deal, r.rate_expr.get());
  rate = floored(deal, rate);
  if (daily) {
    // A rate of 3.6 percent in a 360-day year gives 0.0001 per day. A year length of 0 gives 0
    // instead of a division by zero.
    const double year = cmo_daycount_denom(deal, reinv_daycount(deal), nullptr, deal->curper, deal->curdate, 30);
    *daily = rate == 0.0 || year == 0.0 ? 0.0 : rate / 100.0 / year;
  }
  return rate;
}

int cm_override_cf_reinv_amount(cmop deal, int32_t place) {
  if (!has_formula(deal, place)) return 0;
  // Outside a payment-rule period nothing is booked, yet the result is still 1: the formula owns
  // the place, so the rate method must not step in.
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return 1;
  const double amount = floored(deal, eval_iac(deal, deal->hdr.cf_reinv.amount[place].get()));
  if (std::fabs(amount) < kNothing) return 1;
  book(deal, amount);
  trace(deal,
        "\niiii  Cashflow Reinvestment AMOUNT %s from formula = $ %.2f\n"
        "      Collection acct now holds $ %.2f",
        kPlaceNames[place], amount, deal->items.rules.run.cmo_deal_cash);
  return 1;
}

void collection_acct_earns_interest1(cmop deal, double rate) {
  if (has_formula(deal, CMO_CF_REINV_COLLECTION)) {
    cm_override_cf_reinv_amount(deal, CMO_CF_REINV_COLLECTION);
    return;
  }
  // Leaving before the next line keeps the last non-zero rate in the run record.
  if (rate == 0.0) return;
  account(deal).cf_reinv_rate = rate;
  const int32_t cutoff = deal->hdr.cutoff_date;
  // Dates are yyyymmdd numbers, so the larger is the later. A current date of 20240325 with cutoff
  // 20240310 starts at 20240310; a cutoff of 0 leaves the full month.
  const int32_t start = std::max(addmo_yyyymmdd(deal->curdate, -1), cutoff);
  const double cash = deal->items.rules.run.cmo_deal_cash;
  double income = 0.0;
  if (start < deal->curdate && cash > 0.0) income = interest_between(deal, rate, cash, start, deal->curdate);
  double as_balance = 0.0;
  if (deal->items.credit.cmo_has_cred_reinvest_as_collection) {
    // The shares grow before the credits add theirs. In the other order the credits' interest
    // would be in the group balances already and would be grown a second time.
    grow_group_shares(deal, income);
    income += as_collection_income(deal, rate, start, &as_balance);
  }
  // The floor applies to the sum, so a negative part can offset a positive one.
  income = floored(deal, income);
  if (std::fabs(income) < kNothing) return;
  book(deal, income);
  const double after = deal->items.rules.run.cmo_deal_cash;
  if (as_balance <= 0.0)
    trace(deal,
          "\niiii  Collection acct earns at %.3f%%/yr on bal of $%.2f  = $ %.2f\n"
          "      Balance now $ %.2f\n",
          rate, cash, income, after);
  else
    trace(deal,
          "\niiii  Collection acct earns at %.3f%%/yr on (bal of $%.2f + ECE REINVEST "
          "AS_COLLECTION bal of $%.2f) = $ %.2f\n      Balance now $ %.2f\n",
          rate, cash, as_balance, income, after);
}

void collection_acct_earns_interest2(cmop deal, double daily, double pool_cash) {
  if (has_formula(deal, CMO_CF_REINV_COLLATERAL)) {
    cm_override_cf_reinv_amount(deal, CMO_CF_REINV_COLLATERAL);
    return;
  }
  const group *g0 = deal->v_groups ? deal->v_groups[0] : nullptr;
  const double *cash_v = g0 ? g0->run.gp_mb.mb_vcashflow : nullptr;
  // Group 0's cash flow decides whether there is anything to earn on; without it, or at 0 or less,
  // nothing is booked.
  const double x = cash_v ? cash_v[deal->clock.collatper] : 0.0;
  if (x <= 0.0) return;
  if (deal->hdr.cmo_cf_reinv_mode >= kReinvDaysByPool) {
    cm_not_supported(deal, "Collection account interest on pool cash held for different days",
                     "grp_cash_days_v");
    return;
  }
  const int32_t given = cm_collat_run(deal).cf_reinv_ndays;
  const pool *first = deal->run.pools;
  // The stored count is days plus one, so that 0 can mean not given: 15 stands for 14 days.
  // Otherwise the first pool's days apply, or 0 without pools.
  const double days = given > 0 ? given - 1 : first ? first->pi_reinv_days : 0;
  double income = x * days * daily;
  // Restates the income for the caller's cash. With x = 1000, 14 days and a daily rate of 0.0001
  // the income is 1.4; pool cash of 500 halves it to 0.7. The early return above ensures x is
  // positive.
  if (pool_cash != x) income *= pool_cash / x;
  income = floored(deal, income);
  if (std::fabs(income) < kNothing) return;
  book(deal, income);
  // Used only for the trace, where income divided by this product gives back the number of days.
  const double product = pool_cash * daily;
  const double year = cmo_daycount_denom(deal, reinv_daycount(deal), nullptr, deal->curper, deal->curdate, 30);
  trace(deal,
        "\niiii  Pool CFs $%.2f earns @ %.3f%%/yr for %.0f days = $ %.2f\n"
        "      Collection acct now holds $ %.2f",
        pool_cash, daily * 100.0 * year, std::fabs(product) < kNothing ? 0.0 : income / product, income,
        deal->items.rules.run.cmo_deal_cash);
}

void collection_acct_earns_interest3(cmop deal) {
  if (deal->hdr.cf_reinv.amount_given) cm_override_cf_reinv_amount(deal, CMO_CF_REINV_CALL);
}

void cm_reset_collection_account(cmop deal) {
  cmo_reinvest_run &a = account(deal);
  // The permission for negative values is carried over the wipe, since the floor on rates and
  // amounts reads it throughout the run.
  const int8_t allow = a.allow_negative_reinv;
  a = cmo_reinvest_run{};
  a.allow_negative_reinv = allow;
  // The groups' accumulated and period shares of the income and the fractions they are taken by
  // start the run unset, so that a second run on the handle repeats the first.
  for (int32_t i = 0; i <= deal->top_groupno; ++i)
    if (group *g = cm_group_at(deal, i)) g->gp_reinv_vals[0] = g->gp_reinv_vals[1] = 0.0;
  deal->reinv_rates[0] = deal->reinv_rates[1] = 0.0;
}

double cm_grp_coll_acct_bal(cmop deal, int32_t groupno) {
  const std::vector<double> &v = account(deal).grp_coll_acct_bal;
  // The vectors reach only as far as the highest group booked, so a number beyond the end means no
  // share yet.
  return groupno >= 0 && static_cast<size_t>(groupno) < v.size() ? v[static_cast<size_t>(groupno)] : 0.0;
}

double cm_grp_coll_acct_int(cmop deal, int32_t groupno) {
  const std::vector<double> &v = account(deal).grp_coll_acct_int;
  return groupno >= 0 && static_cast<size_t>(groupno) < v.size() ? v[static_cast<size_t>(groupno)] : 0.0;
}
