// Two public entries on the statistics of a run deal: the forward settlement move expressed as
// months after the handle's settlement date, and the value at a horizon of the latest statistics'
// principal and interest, reinvested month by month at a vector of rates plus a spread.
#include <algorithm>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_horizon.h"
#include "deal/errors/errdie.h"
#include "util/calendar.h"

namespace {

constexpr int32_t kStatsDone = 5; // run stage after ocmo_stats

// The two totals of the reinvestment.
struct reinv_totals {
  double principal = 0.0, interest = 0.0;
};

// Reinvests the latest statistics' flows to `horizon`. A payment delay of w whole months and a
// fraction f of a month shifts each flow: it arrives f into its period's month, earns simple
// interest for the rest g = 1 - f, then compounds monthly; the last w flows arrive after the
// horizon and are discounted to it instead. Periods past the statistics' stream add nothing.
reinv_totals reinvest(const OCMO *h, int32_t horizon, int32_t n_rates, const double *rates,
                      double spread) {
  const int32_t d = h->ocmot_delay_days;
  const int32_t w = d / 30;
  const double g = 1.0 - (d % 30) / 30.0;
  const int32_t last = h->ocmot_vprincipal && h->ocmot_vinterest ? h->ocmot_matures : 0;
  auto rate = [&](int32_t k) { return (rates[std::min(k + w, n_rates) - 1] + spread) / 1200.0; };
  auto flow = [&](const double *v, int32_t k) { return k <= last ? v[k] : 0.0; };
  reinv_totals t;
  int32_t k = 1;
  for (; k <= horizon - w; ++k) {
    const double r = rate(k);
    t.principal = t.principal * (1.0 + r) + flow(h->ocmot_vprincipal, k) * (1.0 + r * g);
    t.interest = t.interest * (1.0 + r) + flow(h->ocmot_vinterest, k) * (1.0 + r * g);
  }
  for (double months = g; k <= horizon; ++k, months += 1.0) {
    const double r = rate(k);
    t.principal += flow(h->ocmot_vprincipal, k) / (1.0 + r * months);
    t.interest += flow(h->ocmot_vinterest, k) / (1.0 + r * months);
  }
  return t;
}

void reinv_work(OCMO *h, int32_t trancheno, int32_t horizon, int32_t n_rates, const double *rates,
                double spread, double *principal, double *interest) {
  cmop deal = h->ocmo_cmop;
  if (h->ocmo_run_stage < kStatsDone) {
    cm_errdie(deal, 0, nullptr, "OCMO_REINV_CASHFLOWS:  prerequisite is OCMO_STATS", "", "");
    return;
  }
  if (n_rates < 1) {
    cm_errdie(deal, 0, nullptr, "OCMO_REINV_CASHFLOWS:  bad n_reinv_rates", "", "");
    return;
  }
  if (trancheno == 0 && !h->ocmo_has_residual) {
    cm_errdie(deal, 0, nullptr,
              "OCMO_REINV_CASHFLOWS:can't get tranche # 0; deal has no residual", "", "");
    return;
  }
  const reinv_totals t = reinvest(h, horizon, n_rates, rates, spread);
  *principal = t.principal;
  *interest = t.interest;
}

} // namespace

extern "C" {

void ocmo_forward_cashflows(OCMO *ocmop, int32_t trancheno, int32_t fwd_nmonths) {
  const ocmo_entry_spec spec{"OCMO_FORWARD_CASHFLOWS", "ocmo_forward_cashflows",
                             ocmo_outsrc_rule::refused, -1, "OCMO_FORWARD_CASHFLOWS"};
  ocmo_entry(
      ocmop, spec,
      [&] {
        // The day of the settlement date is kept even past the end of a shorter month.
        const int32_t date =
            addmo_yyyymmdd(static_cast<int32_t>(ocmop->ocmo_settle_date), fwd_nmonths);
        ocmo_forward_settle_date(ocmop, trancheno, date, 0);
      },
      [](ocmo_callback_fcn) {});
}

void ocmo_reinv_cashflows(OCMO *ocmop, int32_t trancheno, int32_t horizon, int32_t n_reinv_rates,
                          double *reinv_rates, double reinv_spread, double *reinv_principal,
                          double *reinv_interest) {
  const ocmo_entry_spec spec{"OCMO_REINV_CASHFLOWS", "ocmo_reinv_cashflows",
                             ocmo_outsrc_rule::refused, -1, "OCMO_REINV_CASHFLOWS"};
  ocmo_entry(
      ocmop, spec,
      [&] {
        reinv_work(ocmop, trancheno, horizon, n_reinv_rates, reinv_rates, reinv_spread,
                   reinv_principal, reinv_interest);
      },
      [](ocmo_callback_fcn) {});
}

} // extern "C"
