// The public horizon-return entries: the statistics of the position at settlement and at the
// horizon through ocmo_stats and ocmo_forward_settle_date, then the return arithmetic on the
// position's cash flows of the holding period.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/horizon/forward_settle.h"
#include "api/horizon/total_return.h"
#include "api/ocmo_blockinfo.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_stats.h"
#include "deal/errors/not_supported.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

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
  if (r->ochrc_trno == OCMO_TRANCHE_STATSPARAM)
    return !cm_not_supported(deal, "Horizon returns of", "a caller's statistics parameter chain");
  if (h->ocmo_run_stage < 4) return refuse(deal, kNeedsCashflows);
  const int32_t lowest = h->ocmo_has_residual ? 0 : 1;
  if (r->ochrc_trno < lowest || r->ochrc_trno > h->ocmo_ntranches)
    return refuse_with(deal, kBadTranche, r->ochrc_trno);
  if (h->ocmo_calc_disc_margin == 0 &&
      (dm_mode(r->ochrc_settle_mode_py) || dm_mode(r->ochrc_horizon_mode_py)))
    return refuse(deal, kNeedsDiscMargin);
  return false;
}

// The first payment date of the latest statistics' stream after `date`; `date` itself when
// the stream has none left.
int32_t first_payment_after(const OCMO *h, int32_t date) {
  if (!h->ocmot_vpaydates) return date;
  for (int32_t k = 1; k <= h->ocmot_matures; ++k)
    if (h->ocmot_vpaydates[k] > date) return h->ocmot_vpaydates[k];
  return date;
}

// The position's stream of the latest statistics, per 100 of its balance at settlement so that
// it is in the unit of the price: payment dates, interest and principal of periods 1..n.
struct stream {
  int32_t n = 0;
  std::vector<int32_t> dates;
  std::vector<double> interest, principal;
};

stream stream_of(const OCMO *h) {
  stream s;
  s.n = h->ocmot_matures;
  if (s.n < 1 || !h->ocmot_vpaydates || !h->ocmot_vinterest || !h->ocmot_vprincipal) return s;
  const double scale = h->ocmot_balance > 0.0 ? 100.0 / h->ocmot_balance : 0.0;
  s.dates.assign(h->ocmot_vpaydates, h->ocmot_vpaydates + s.n + 1);
  s.interest.assign(h->ocmot_vinterest, h->ocmot_vinterest + s.n + 1);
  s.principal.assign(h->ocmot_vprincipal, h->ocmot_vprincipal + s.n + 1);
  for (double &x : s.interest) x *= scale;
  for (double &x : s.principal) x *= scale;
  return s;
}

// A horizon derived from a month count moves onto a business-day adjusted pay date when it
// falls between the nominal pay date and its adjustment.
int32_t cmo_horizon_YyyyMmDd_bd_adj(OCMO *h, const blockinfo *info, int32_t date) {
  if (!info || info->bi_businessday[0] == OCMO_BUSINESSDAY_NONE) return date;
  cm_not_supported(h->ocmo_cmop, "Business-day adjustment of", "a derived horizon date");
  return date;
}

struct settlement_point {
  double price = kNoReturn;
  int32_t first_payment = 0;
};

settlement_point stats_at(OCMO *h, const ochrc *r, int32_t date, int32_t mode, double value) {
  ocmo_stats(h, r->ochrc_trno, r->ochrc_face, mode, value);
  return {h->ocmot_matures > 0 ? h->ocmot_price : 0.0,
          first_payment_after(h, date)};
}

// The reinvestment rates of the statistics parameters' index (entry 1 on): two values give one
// rate, three or more give values 2, 3, ... as rates 1, 2, ...
std::vector<double> index_rates(OCMO *h, const ochrc *r) {
  std::vector<double> rates;
  const auto *rec = static_cast<const ocmot_statsparam *>(h->ocmo_statsparamp);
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
  struct subname_scope {
    OCMO *h;
    char *saved;
    ~subname_scope() { h->ocmo_calc_disc_margin_index_subname = saved; }
  } scope{h, h->ocmo_calc_disc_margin_index_subname};
  h->ocmo_calc_disc_margin_index_subname = r->ochrc_reinv_index_subname;
  ocmo_stats(h, r->ochrc_trno, 0.0, OCMOPY_FILL_STATSPARAM, 0.0);
}

int32_t horizon_date(OCMO *h, const ochrc *r, int32_t settle) {
  if (r->ochrc_horizon_date != 0) return r->ochrc_horizon_date;
  const int32_t date = ocmo_YyyyMmDd_addmo(settle, r->ochrc_n_months);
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
// it found it, so the handle is not left at the horizon without being asked to.
struct settlement_guard {
  OCMO *h;
  int32_t settle;
  bool armed = true;
  ~settlement_guard() {
    if (armed && h->ocmo_cmop->settle_date != settle) ocmo_move_settlement(h, settle);
  }
};

double horizon_work(OCMO *h, ochrc *r) {
  cmop deal = h->ocmo_cmop;
  if (refused_record(h, deal, r)) return 0.0;
  const int32_t settle = deal->settle_date;
  settlement_guard guard{h, settle};
  const settlement_point at_settle =
      stats_at(h, r, settle, r->ochrc_settle_mode_py, r->ochrc_settle_py_val);
  if (!r->ochrc_vreinv_rates && r->ochrc_n_reinv_rates > 0 && refuse(deal, kRatesNull)) return 0.0;
  std::vector<double> rates;
  if (r->ochrc_vreinv_rates) {
    rates.assign(r->ochrc_vreinv_rates, r->ochrc_vreinv_rates + std::max(r->ochrc_n_reinv_rates, 0) + 1);
  } else if (r->ochrc_reinv_index >= 10000) {
    fill_statsparam(h, r);
    rates = index_rates(h, r);
  }
  const int32_t horizon = horizon_date(h, r, settle);
  if (refused_horizon(deal, r, horizon, settle)) return 0.0;

  ocmo_forward_settle_date(h, r->ochrc_trno, horizon, 0);
  const settlement_point at_horizon =
      stats_at(h, r, horizon, r->ochrc_horizon_mode_py, r->ochrc_horizon_py_val);
  ocmo_forward_settle_date(h, r->ochrc_trno, settle, 0);
  stats_at(h, r, settle, r->ochrc_settle_mode_py, r->ochrc_settle_py_val);

  const stream s = stream_of(h);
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
