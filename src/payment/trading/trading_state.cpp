// The collateral-trading state of a run (see trading_state.h).
#include "payment/trading/trading_state.h"

#include <algorithm>

#include "deal/items/pool_record.h"
#include "deal/runstate/period_run_fields.h"

void cmo_trading_release::operator()(cmo_trading_state *state) const { delete state; }

cmo_trading_state &cm_trading_state(cmop deal) {
  auto &owner = cm_period_run(deal).trading;
  if (!owner) owner.reset(new cmo_trading_state);
  return *owner;
}

cmo_trading_group &cm_trading_group(cmop deal, int32_t groupno) {
  std::vector<cmo_trading_group> &v = cm_trading_state(deal).groups;
  if (groupno >= static_cast<int32_t>(v.size())) v.resize(groupno + 1);
  cmo_trading_group &g = v[groupno];
  const size_t n = static_cast<size_t>(deal->vect_len) + 1;
  if (g.grp_gain_v.size() < n) g.grp_gain_v.resize(n, 0.0);
  return g;
}

double cm_trading_pool_scale(cmop deal, const pool *pip) {
  for (const auto &e : cm_trading_state(deal).pool_scales)
    if (e.first == pip) return e.second;
  return 1.0;
}

void cm_trading_set_pool_scale(cmop deal, const pool *pip, double scale) {
  auto &v = cm_trading_state(deal).pool_scales;
  for (auto &e : v)
    if (e.first == pip) {
      e.second = scale;
      return;
    }
  v.emplace_back(pip, scale);
}

rbc_info *cm_trading_rbc_take(cmop deal) {
  cmo_trading_state &s = cm_trading_state(deal);
  rbc_info *r = s.cmo_rbc_free;
  if (r) {
    s.cmo_rbc_free = r->rbc_next;
    *r = rbc_info{};
  } else {
    s.rbc_made.push_back(std::make_unique<rbc_info>());
    r = s.rbc_made.back().get();
  }
  r->rbc_self = r;
  return r;
}

void cm_trading_rbc_give(cmop deal, rbc_info *r) {
  cmo_trading_state &s = cm_trading_state(deal);
  r->rbc_next = s.cmo_rbc_free;
  s.cmo_rbc_free = r;
}

void cm_trading_mark_made(cmop deal, const pool *pip) {
  if (!cm_trading_made_by_interface(deal, pip))
    cm_trading_state(deal).made_by_interface.push_back(pip);
}

bool cm_trading_made_by_interface(cmop deal, const pool *pip) {
  const auto &v = cm_trading_state(deal).made_by_interface;
  return std::find(v.begin(), v.end(), pip) != v.end();
}

void cm_trading_free_pip(cmop deal, pool *&pip) {
  cmo_trading_state &s = cm_trading_state(deal);
  std::erase(s.made_by_interface, pip);
  std::erase_if(s.pool_scales, [p = pip](const auto &e) { return e.first == p; });
  cm_free_pip(deal, pip);
}

void cm_trading_run_reset(cmop deal) { cm_period_run(deal).trading.reset(); }
