// The public horizon-return entries: the statistics of the position at settlement and at the
// horizon through ocmo_stats and ocmo_forward_settle_date, then the return arithmetic on the
// position's cash flows of the holding period.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/horizon/forward_settle.h"
#include "api/horizon/horizon_bd_adj.h"
#include "api/horizon/total_return.h"
#include "api/ocmo_blockinfo.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_stats.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/restore_on_exit.h"

namespace {

constexpr const char *kIllegalMode =
    "OCMO_HORIZON_RETURN: Illegal return mode. Must be OCMOTOTRET_ANNUAL, OCMOTOTRET_HORIZON, "
    "OCMOTOTRET_BEY, or OCMOTOTRET_DOLLARS";
constexpr const char *kNeedsCashflows =
    "OCMO_HORIZON_RETURN: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD";
constexpr const char *kBadTranche = "OCMO_HORIZON_RETURN: incorrect tranche number %d ";
constexpr const char *kNeedsDiscMargin =
    "OCMO_HORIZON_RETURN: initialize ocmo_calc_disc_margin to have mode_py use discount margin";
constexpr const char *kRatesNull =
    "OCMO_HORIZON_RETURN: ochrc_vreinv_rates = NULL required ochrc_n_reinv_rates=0 ";
constexpr const char *kBadHorizon = "OCMO_HORIZON_RETURN: incorrect horizon_date %ld ";
constexpr const char *kMissingStatsparam = "OCMO_HORIZON_RETURN: missing ocmot_statsparam";
constexpr const char *kHorizonNotLater =
    "OCMO_HORIZON_RETURN:  horizon_date %ld <= settle_date %ld";

// Raises a refusal of the entry; true so the caller ends its work also when a trap took it.
bool refuse(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return true;
}

template <class... Args> bool refuse_with(cmop deal, const char *format, Args... args) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, format, args...);
  return refuse(deal, e->msgbuf);
}

bool dm_mode(int32_t mode) {
  mode &= ~OCMOPY_CURPER_FLAG;
  return mode == OCMOPY_DISC_MARGIN || mode == OCMOPY_DISC_MARGIN_SEMIANNUAL;
}

bool refused_record(OCMO *h, cmop deal, const ochrc *r) {
  if (r->ochrc_return_mode < OCMOTOTRET_ANNUAL || r->ochrc_return_mode > OCMOTOTRET_DOLLARS)
    return refuse(deal, kIllegalMode);
  if (r->ochrc_trno == OCMO_TRANCHE_STATSPARAM) {
    if (!h->ocmot_statsparam) return refuse(deal, kMissingStatsparam);
  } else {
    if (h->ocmo_run_stage < 4) return refuse(deal, kNeedsCashflows);
    const int32_t lowest = h->ocmo_has_residual ? 0 : 1;
    if (r->ochrc_trno < lowest || r->ochrc_trno > h->ocmo_ntranches)
      return refuse_with(deal, kBadTranche, r->ochrc_trno);
  }
  if (h->ocmo_calc_disc_margin == 0 &&
      (dm_mode(r->ochrc_settle_mode_py) || dm_mode(r->ochrc_horizon_mode_py)))
    return refuse(deal, kNeedsDiscMargin);
  return false;
}

bool caller_chain(const ochrc *r) { return r->ochrc_trno == OCMO_TRANCHE_STATSPARAM; }

// The head of the handle's statistics parameter chain.
const ocmot_statsparam *chain_head(const OCMO *h) {
  return static_cast<const ocmot_statsparam *>(h->ocmot_statsparam);
}

// The record of the chain the statistics use now: the one a forward date chose, else the head.
const ocmot_statsparam *chain_current(const OCMO *h) {
  const ocmot_statsparam *head = h->ocmo_cmop->stats.statsparamp.get();
  return head && head->sp_override ? head->sp_override : chain_head(h);
}

// The first of `n` payment dates (entries 1..n) after `date`; `date` itself when none is left.
int32_t first_date_after(const int32_t *dates, int32_t n, int32_t date) {
  if (!dates) return date;
  for (int32_t k = 1; k <= n; ++k)
    if (dates[k] > date) return dates[k];
  return date;
}

// The first payment after `date` of the caller's chain: the days to the next payment of the
// chain's record for that settlement date, on the 30/360 calendar; without them, the first
// payment date of the head's stream after it.
int32_t chain_payment_after(const OCMO *h, int32_t date) {
  const ocmot_statsparam *head = chain_head(h);
  for (const ocmot_statsparam *rec = head; rec; rec = rec->sp_next.get())
    if (rec->sp_settle_date == date && rec->sp_days_till_nxtpayp)
      return add_yyyymmdd_standard(date, *rec->sp_days_till_nxtpayp, 1, 1, nullptr, nullptr,
                                   nullptr);
  const int32_t n = std::min<int32_t>(head->sp_nper, static_cast<int32_t>(head->sp_vdates.size()) - 1);
  return first_date_after(head->sp_vdates.empty() ? nullptr : head->sp_vdates.data(), n, date);
}

// The position's stream of the latest statistics, per 100 of its balance at settlement so that
// it is in the unit of the price: payment dates, interest and principal of periods 1..n.
struct stream {
  int32_t n = 0;
  std::vector<int32_t> dates;
  std::vector<double> interest, principal;
};

void scale_to_price_unit(const OCMO *h, stream &s) {
  const double scale = h->ocmot_balance > 0.0 ? 100.0 / h->ocmot_balance : 0.0;
  for (double &x : s.interest) x *= scale;
  for (double &x : s.principal) x *= scale;
}

stream tranche_stream(const OCMO *h) {
  stream s;
  s.n = h->ocmot_matures;
  if (s.n < 1 || !h->ocmot_vpaydates || !h->ocmot_vinterest || !h->ocmot_vprincipal) return s;
  s.dates.assign(h->ocmot_vpaydates, h->ocmot_vpaydates + s.n + 1);
  s.interest.assign(h->ocmot_vinterest, h->ocmot_vinterest + s.n + 1);
  s.principal.assign(h->ocmot_vprincipal, h->ocmot_vprincipal + s.n + 1);
  scale_to_price_unit(h, s);
  return s;
}

// The caller's stream, from the head of its chain: principal as given (none: zeros) and the
// interest the rest of each period's cash flow.
stream chain_stream(const OCMO *h) {
  stream s;
  const ocmot_statsparam *head = chain_head(h);
  s.n = std::min<int32_t>(head->sp_nper, static_cast<int32_t>(head->sp_vdates.size()) - 1);
  if (s.n < 1 || !head->sp_vcashflow) return s;
  s.dates.assign(head->sp_vdates.begin(), head->sp_vdates.begin() + s.n + 1);
  s.principal.assign(static_cast<size_t>(s.n) + 1, 0.0);
  if (head->sp_vprincipal) s.principal.assign(head->sp_vprincipal, head->sp_vprincipal + s.n + 1);
  s.interest.assign(head->sp_vcashflow, head->sp_vcashflow + s.n + 1);
  for (int32_t k = 0; k <= s.n; ++k) s.interest[k] -= s.principal[k];
  scale_to_price_unit(h, s);
  return s;
}

stream stream_of(const OCMO *h, const ochrc *r) {
  return caller_chain(r) ? chain_stream(h) : tranche_stream(h);
}

struct settlement_point {
  double price = kNoReturn;
  int32_t first_payment = 0;
};

// The statistics at `date` (the settlement in force, or for the caller's chain the record
// chosen for it): the price, 0.0 when no period is left, and the first payment after the date.
settlement_point stats_at(OCMO *h, const ochrc *r, int32_t date, int32_t mode, double value) {
  ocmo_stats(h, r->ochrc_trno, r->ochrc_face, mode, value);
  if (caller_chain(r)) {
    const ocmot_statsparam *rec = chain_current(h);
    return {rec && rec->sp_nper > 0 ? h->ocmot_price : 0.0, chain_payment_after(h, date)};
  }
  return {h->ocmot_matures > 0 ? h->ocmot_price : 0.0,
          first_date_after(h->ocmot_vpaydates, h->ocmot_matures, date)};
}

// The reinvestment rates of the statistics parameters' index (entry 1 on): two values give one
// rate, three or more give values 2, 3, ... as rates 1, 2, ...
std::vector<double> index_rates(OCMO *h, const ochrc *r) {
  std::vector<double> rates;
  const auto *rec = static_cast<const ocmot_statsparam *>(h->ocmot_statsparam);
  if (!rec || r->ochrc_reinv_index < 10000) return rates;
  for (const ocmot_index_values *v = rec->sp_index_list.get(); v; v = v->iv_next.get()) {
    if (v->iv_index != r->ochrc_reinv_index - 10000) continue;
    const int32_t n = std::min<int32_t>(v->iv_n, static_cast<int32_t>(v->iv_values.size()));
    if (n == 2) rates = {0.0, v->iv_values[1]};
    if (n >= 3) rates.assign(v->iv_values.begin() + 1, v->iv_values.begin() + n);
    break;
  }
  return rates;
}

// The statistics parameters of the tranche, made with the record's index sub-name standing for
// the discount-margin one during the call.
void fill_statsparam(OCMO *h, const ochrc *r) {
  const cm_restore_on_exit<char *> scope(h->ocmo_calc_disc_margin_index_subname,
                                          r->ochrc_reinv_index_subname);
  ocmo_stats(h, r->ochrc_trno, 0.0, OCMOPY_FILL_STATSPARAM, 0.0);
}

// A derived horizon of the caller's chain moves onto the start date of the first record whose
// days before or after it (those that business-day adjust onto it) hold the horizon.
int32_t chain_adjusted(const OCMO *h, int32_t date) {
  for (const ocmot_statsparam *rec = chain_head(h); rec; rec = rec->sp_next.get()) {
    const int32_t start = rec->sp_start_date;
    const int32_t before = rec->sp_adj_ndays_prev, after = rec->sp_adj_ndays_next;
    if (before > 0 && ocmo_YyyyMmDd_add(start, -before, 0) <= date && date <= start) return start;
    if (after > 0 && start <= date && date <= ocmo_YyyyMmDd_add(start, after, 0)) return start;
  }
  return date;
}

int32_t horizon_date(OCMO *h, const ochrc *r, int32_t settle) {
  if (r->ochrc_horizon_date != 0) return r->ochrc_horizon_date;
  const int32_t date = ocmo_YyyyMmDd_addmo(settle, r->ochrc_n_months);
  if (caller_chain(r)) return chain_adjusted(h, date);
  const auto *info = static_cast<const blockinfo *>(ocmo_tranche_blocks(h, r->ochrc_trno));
  return cmo_horizon_YyyyMmDd_bd_adj(h, info, date);
}

bool refused_horizon(cmop deal, const ochrc *r, int32_t horizon, int32_t settle) {
  if (r->ochrc_horizon_date == 0) return false;
  if (!valid_yyyymmdd(horizon)) return refuse_with(deal, kBadHorizon, static_cast<long>(horizon));
  if (horizon <= settle)
    return refuse_with(deal, kHorizonNotLater, static_cast<long>(horizon),
                       static_cast<long>(settle));
  return false;
}

// A call that ends early (an error, or a refusal a trap took) puts the settlement back where
// it found it, and for the caller's chain the record chosen, so the handle is not left at the
// horizon without being asked to.
struct settlement_guard {
  OCMO *h;
  int32_t settle;
  ocmot_statsparam *chosen;
  bool armed = true;
  settlement_guard(OCMO *handle, int32_t date)
      : h(handle), settle(date),
        chosen(h->ocmo_cmop->stats.statsparamp ? h->ocmo_cmop->stats.statsparamp->sp_override
                                                : nullptr) {}
  ~settlement_guard() {
    if (!armed) return;
    if (h->ocmo_cmop->stats.statsparamp) h->ocmo_cmop->stats.statsparamp->sp_override = chosen;
    if (h->ocmo_cmop->settle_date != settle) ocmo_move_settlement(h, settle);
  }
};

double horizon_work(OCMO *h, ochrc *r) {
  cmop deal = h->ocmo_cmop;
  if (refused_record(h, deal, r)) return 0.0;
  const int32_t settle = caller_chain(r) ? chain_head(h)->sp_settle_date : deal->settle_date;
  settlement_guard guard{h, deal->settle_date};
  const settlement_point at_settle =
      stats_at(h, r, settle, r->ochrc_settle_mode_py, r->ochrc_settle_py_val);
  if (!r->ochrc_vreinv_rates && r->ochrc_n_reinv_rates > 0 && refuse(deal, kRatesNull)) return 0.0;
  std::vector<double> rates;
  if (r->ochrc_vreinv_rates) {
    rates.assign(r->ochrc_vreinv_rates, r->ochrc_vreinv_rates + std::max(r->ochrc_n_reinv_rates, 0) + 1);
  } else if (r->ochrc_reinv_index >= 10000) {
    if (!caller_chain(r)) fill_statsparam(h, r);
    rates = index_rates(h, r);
  }
  const int32_t horizon = horizon_date(h, r, settle);
  if (refused_horizon(deal, r, horizon, settle)) return 0.0;

  ocmo_forward_settle_date(h, r->ochrc_trno, horizon, 0);
  const settlement_point at_horizon =
      stats_at(h, r, horizon, r->ochrc_horizon_mode_py, r->ochrc_horizon_py_val);
  ocmo_forward_settle_date(h, r->ochrc_trno, settle, 0);
  stats_at(h, r, settle, r->ochrc_settle_mode_py, r->ochrc_settle_py_val);

  const stream s = stream_of(h, r);
  const int32_t nrates = rates.empty() ? 0 : static_cast<int32_t>(rates.size()) - 1;
  const total_return_inputs in{modiff_yyyymmdd(at_horizon.first_payment, at_settle.first_payment),
                               settle,
                               horizon,
                               s.dates.empty() ? nullptr : s.dates.data(),
                               at_settle.price,
                               at_horizon.price,
                               s.n,
                               s.interest.empty() ? nullptr : s.interest.data(),
                               s.principal.empty() ? nullptr : s.principal.data(),
                               nrates,
                               rates.empty() ? nullptr : rates.data(),
                               r->ochrc_reinv_spread,
                               r->ochrc_return_mode};
  total_return_parts parts;
  const double total = calc_total_return(deal, in, parts);
  r->ochrc_ret_interest = parts.interest;
  r->ochrc_ret_principal = parts.principal;
  r->ochrc_ret_reinvest = parts.reinvest;
  r->ochrc_ret_price = parts.price;
  if (r->ochrc_keep_horizon_stats) {
    ocmo_forward_settle_date(h, r->ochrc_trno, horizon, 0);
    stats_at(h, r, horizon, r->ochrc_horizon_mode_py, r->ochrc_horizon_py_val);
  }
  guard.armed = false;
  return total;
}

} // namespace

extern "C" OCMO_API double ocmo_horizon_return(OCMO *ocmop, ochrc *hrc) {
  double total = 0.0;
  const ocmo_entry_spec spec{"OCMO_HORIZON_RETURN"};
  const int rc = ocmo_entry(ocmop, spec, [&] { total = horizon_work(ocmop, hrc); },
                            [](ocmo_callback_fcn) {});
  return rc == 0 ? total : 0.0;
}

extern "C" OCMO_API double ocmo_total_return(OCMO *ocmop, int32_t trno, int32_t n_months,
                                             double face, int32_t settle_mode_py,
                                             double settle_py_val, int32_t horizon_mode_py,
                                             double horizon_py_val, int32_t n_reinv_rates,
                                             double *vreinv_rates, double reinv_spread,
                                             int32_t keep_horizon_stats, int32_t return_mode,
                                             double *ret_interest, double *ret_principal,
                                             double *ret_reinvest, double *ret_price) {
  ocmo_entry_deal(ocmop, "OCMO_HORIZON_RETURN");
  ochrc r{};
  r.ochrc_trno = trno;
  r.ochrc_face = face;
  r.ochrc_n_months = n_months;
  r.ochrc_settle_mode_py = settle_mode_py;
  r.ochrc_settle_py_val = settle_py_val;
  r.ochrc_horizon_mode_py = horizon_mode_py;
  r.ochrc_horizon_py_val = horizon_py_val;
  r.ochrc_n_reinv_rates = n_reinv_rates;
  r.ochrc_vreinv_rates = vreinv_rates;
  r.ochrc_reinv_spread = reinv_spread;
  r.ochrc_keep_horizon_stats = keep_horizon_stats;
  r.ochrc_return_mode = return_mode;
  const double total = ocmo_horizon_return(ocmop, &r);
  if (ret_interest) *ret_interest = r.ochrc_ret_interest;
  if (ret_principal) *ret_principal = r.ochrc_ret_principal;
  if (ret_reinvest) *ret_reinvest = r.ochrc_ret_reinvest;
  if (ret_price) *ret_price = r.ochrc_ret_price;
  return total;
}
