// The collateral define-variables around a traded pool's projection (see trade_definevars.h).
#include "payment/trading/trade_definevars.h"

#include <algorithm>

#include "deal/errors/not_supported.h"
#include "deal/items/collat_definevar_timing.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"

namespace {

// The sums, weighted sums and averages: a pool's share of them is what it added.
bool additive(const definevar *dv) {
  return dv->subkind >= CMO_COLLAT_SUM && dv->subkind <= CMO_COLLAT_AVG;
}

// A variable accumulated at parse only or only in a time-series evaluation keeps its values
// through a trade.
bool follows_trades(const definevar *dv) {
  return dv->eval_kind != CMO_COLLAT_AT_PARSE_ONLY &&
         dv->eval_kind != CMO_COLLAT_AT_TIMESERIES_MODE_ONLY;
}

bool has_weights(const definevar *dv) { return dv->subkind != CMO_COLLAT_SUM && dv->vweights; }

// The periods 0 .. vect_len of a vector, as the deal sized its per-period vectors.
std::vector<double> copy_periods(cmop deal, const double *v) {
  if (!v) return {};
  return std::vector<double>(v, v + deal->vect_len + 1);
}

// `now` becomes `then`, and `then` what `now` gained since it was copied.
void swap_out_gain(std::vector<double> &then, double *now) {
  for (size_t p = 0; p < then.size(); ++p) {
    const double gained = now[p] - then[p];
    now[p] = then[p];
    then[p] = gained;
  }
}

void put_back(const std::vector<double> &then, double *now) {
  std::copy(then.begin(), then.end(), now);
}

// Whether a COLLAT variable accumulates after `per`: any of them, or only those that are no
// sum, weighted sum or average.
bool accumulates_after(cmop deal, int32_t per, bool unscalable_only) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT && !(unscalable_only && additive(dv)) &&
        cm_collat_definevar_applies(deal, dv, per + 1))
      return true;
  return false;
}

} // namespace

cmo_trade_definevar_scope::cmo_trade_definevar_scope(cmop deal) {
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind != CMO_DEFVAR_COLLAT || !additive(dv) || !dv->vvals) continue;
    cmo_trade_collat_share s;
    s.dv = dv;
    s.vals = copy_periods(deal, dv->vvals);
    if (has_weights(dv)) s.weights = copy_periods(deal, dv->vweights);
    saved_.push_back(std::move(s));
  }
}

cmo_trade_definevar_scope::~cmo_trade_definevar_scope() { restore(); }

void cmo_trade_definevar_scope::restore() {
  if (restored_) return;
  restored_ = true;
  for (const cmo_trade_collat_share &s : saved_) {
    put_back(s.vals, s.dv->vvals);
    if (!s.weights.empty()) put_back(s.weights, s.dv->vweights);
  }
}

std::vector<cmo_trade_collat_share> cmo_trade_definevar_scope::take_shares() {
  if (restored_) return {};
  restored_ = true;
  for (cmo_trade_collat_share &s : saved_) {
    swap_out_gain(s.vals, s.dv->vvals);
    if (!s.weights.empty()) swap_out_gain(s.weights, s.dv->vweights);
  }
  return std::move(saved_);
}

bool cm_trade_definevars_supported(cmop deal, pool *pip, bool restarted) {
  const int32_t per = deal->clock.collatper;
  if (accumulates_after(deal, per, true)) {
    cm_not_supported(deal, "Collateral MIN, MAX, LOANVAL and STSUM define-variables of a traded "
                           "pool's projection", pip->pi_pnum);
    return false;
  }
  if (restarted && accumulates_after(deal, per, false)) {
    cm_not_supported(deal, "Collateral define-variables of a restarted pool's projection",
                     pip->pi_pnum);
    return false;
  }
  return true;
}

void cm_trade_post_definevars(cmop deal, const std::vector<cmo_trade_collat_share> &shares,
                              double k) {
  const size_t from = static_cast<size_t>(std::max(deal->clock.collatper + 1, 1));
  for (const cmo_trade_collat_share &s : shares) {
    if (!follows_trades(s.dv)) continue;
    for (size_t p = from; p < s.vals.size(); ++p) s.dv->vvals[p] += k * s.vals[p];
    for (size_t p = from; p < s.weights.size(); ++p) s.dv->vweights[p] += k * s.weights[p];
  }
}
