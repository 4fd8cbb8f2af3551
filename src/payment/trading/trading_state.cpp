// The collateral-trading state of a run (see trading_state.h).
#include "payment/trading/trading_state.h"

#include <algorithm>

#include "deal/items/pool_record.h"
#include "deal/runstate/period_run_fields.h"

// Stands in this file, where the state's type is complete; the owning pointer in the period-run
// record destroys the state through it.
void cmo_trading_release::operator()(cmo_trading_state *state) const { delete state; }

cmo_trading_state &cm_trading_state(cmop deal) {
  auto &owner = cm_period_run(deal).trading;
  if (!owner) owner.reset(new cmo_trading_state);
  return *owner;
}

// Group numbers index the vector directly, so groupno must not be negative. A call with a higher
// number may move the vector, which invalidates references returned earlier. The gain vector has
// vect_len + 1 entries, so period vect_len is a valid index.
cmo_trading_group &cm_trading_group(cmop deal, int32_t groupno) {
  std::vector<cmo_trading_group> &v = cm_trading_state(deal).groups;
  if (groupno >= static_cast<int32_t>(v.size())) v.resize(groupno + 1);
  cmo_trading_group &g = v[groupno];
  const size_t n = static_cast<size_t>(deal->vect_len) + 1;
  if (g.grp_gain_v.size() < n) g.grp_gain_v.resize(n, 0.0);
  return g;
}

namespace {

// The pointer returned goes stale once a record is added to or erased from the list.
cmo_traded_pool *find_traded(cmop deal, const pool *pip) {
  for (cmo_traded_pool &e : cm_trading_state(deal).traded_pools)
    if (e.pip == pip) return &e;
  return nullptr;
}

cmo_traded_pool &traded(cmop deal, const pool *pip) {
  if (cmo_traded_pool *e = find_traded(deal, pip)) return *e;
  auto &v = cm_trading_state(deal).traded_pools;
  v.push_back(cmo_traded_pool{pip, {}, -1});
  return v.back();
}

} // namespace

double cm_trading_pool_scale(cmop deal, const pool *pip) {
  const cmo_traded_pool *e = find_traded(deal, pip);
  return e && !e->scales.empty() ? e->scales.back().second : 1.0;
}

// The scan stops at the first entry after per, so it relies on ascending periods. With entries (5,
// 1.2) and (9, 0.6), period 4 gives 1, period 7 gives 1.2 and period 9 gives 0.6.
double cm_trading_pool_scale_at(cmop deal, const pool *pip, int32_t per) {
  const cmo_traded_pool *e = find_traded(deal, pip);
  double scale = 1.0;
  if (!e) return scale;
  for (const auto &[from, factor] : e->scales) {
    if (from > per) break;
    scale = factor;
  }
  return scale;
}

// The scale replaces the factor in force and is not multiplied onto it, so a caller must pass the
// cumulative one. A second trade in a period overwrites the first one's entry.
void cm_trading_set_pool_scale(cmop deal, const pool *pip, double scale) {
  auto &scales = traded(deal, pip).scales;
  const int32_t per = deal->clock.collatper;
  if (!scales.empty() && scales.back().first == per)
    scales.back().second = scale;
  else
    scales.emplace_back(per, scale);
}

int32_t cm_trading_restart_per(cmop deal, const pool *pip) {
  const cmo_traded_pool *e = find_traded(deal, pip);
  return e ? e->restart_per : -1;
}

void cm_trading_set_restart(cmop deal, const pool *pip) {
  traded(deal, pip).restart_per = deal->clock.collatper;
}

rbc_info *cm_trading_rbc_take(cmop deal) {
  cmo_trading_state &s = cm_trading_state(deal);
  rbc_info *r = s.cmo_rbc_free;
  if (r) {
    // The link must be read before the record is cleared, since clearing wipes rbc_next.
    s.cmo_rbc_free = r->rbc_next;
    *r = rbc_info{};
  } else {
    s.rbc_made.push_back(std::make_unique<rbc_info>());
    r = s.rbc_made.back().get();
  }
  r->rbc_self = r;
  return r;
}

// The record keeps its old contents until it is taken again. Giving the same record twice would
// make the free list loop.
void cm_trading_rbc_give(cmop deal, rbc_info *r) {
  cmo_trading_state &s = cm_trading_state(deal);
  r->rbc_next = s.cmo_rbc_free;
  s.cmo_rbc_free = r;
}

bool cm_trading_rbc_owned(cmop deal, const rbc_info *r) {
  const auto &made = cm_trading_state(deal).rbc_made;
  return std::any_of(made.begin(), made.end(), [r](const auto &own) { return own.get() == r; });
}

void cm_trading_mark_made(cmop deal, const pool *pip) {
  if (!cm_trading_made_by_interface(deal, pip))
    cm_trading_state(deal).made_by_interface.push_back(pip);
}

bool cm_trading_made_by_interface(cmop deal, const pool *pip) {
  const auto &v = cm_trading_state(deal).made_by_interface;
  return std::find(v.begin(), v.end(), pip) != v.end();
}

// Both lists know the pool by address, so its entries go before the memory does; a new pool at the
// same address would otherwise inherit them.
void cm_trading_free_pip(cmop deal, pool *&pip) {
  cmo_trading_state &s = cm_trading_state(deal);
  std::erase(s.made_by_interface, pip);
  std::erase_if(s.traded_pools, [p = pip](const cmo_traded_pool &e) { return e.pip == p; });
  cm_free_pip(deal, pip);
}

void cm_trading_run_reset(cmop deal) { cm_period_run(deal).trading.reset(); }
