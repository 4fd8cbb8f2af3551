// The collateral-trading state of a run: the purchase in progress, the held reinvestment cash,
// the records of the trade lists and the running totals that
// the trades keep per collateral group. Made by the first trade of a run and kept in the
// period-run record (deal/runstate/period_run_fields.h); every run starts it again.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "api/ocmo_trading.h"
#include "deal/record/deal.h"

struct pool;

// One entry of a trade list: the caller's replacement record, with its modes.
using rbc_info = RBC_INFO;
// The pool of an entry.
inline pool *rbc_pool(const rbc_info *r) { return static_cast<pool *>(r->rbc_pip); }

// What the trades keep per collateral group, beside the group's own vectors.
struct cmo_trading_group {
  double grp_setaside = 0.0;       // purchase cash set aside and not yet spent
  double grp_held = 0.0;           // held reinvestment cash
  std::vector<double> grp_gain_v;  // per collateral period: balance change minus cash of sales
};

// A pool traded in this run: the factors the trades put on its projection, each from the
// collateral period of its trade on (a pool bought in the run: its bought balance over its
// projected one), and the period at which a trade restarted it after it paid down (its
// projection then starts there).
struct cmo_traded_pool {
  const pool *pip = nullptr;
  std::vector<std::pair<int32_t, double>> scales; // (first collateral period, factor), in order
  int32_t restart_per = -1;                       // -1: the pool runs from its own terms
};

struct cmo_trading_state {
  int16_t cmo_buy_per = 0;      // collateral period of the purchase in progress; 0 outside one
  uint8_t cmo_parse_as_is = 0;  // internal pool texts are parsed without the purchase rewriting
  uint8_t cmo_hold_flag = 0;    // some RBC_HOLD entry ran in this run
  double cmo_held_cash = 0.0;   // held reinvestment cash, in the deal's currency
  uint8_t cmo_reremic_scaled = 0;
  // Trade-list records: every record made (owned) and the head of the free list.
  std::vector<std::unique_ptr<rbc_info>> rbc_made;
  rbc_info *cmo_rbc_free = nullptr;
  std::vector<cmo_trading_group> groups; // by group number, grown on use
  // The pools traded in this run.
  std::vector<cmo_traded_pool> traded_pools;
  // The pools made from internal text in this run: the made-by-interface mark an RBC_PIP_NEW
  // entry's pool must carry. Kept here by address; a pool the trades free loses its mark first.
  std::vector<const pool *> made_by_interface;
};

// The deal's trading state, made on first use.
cmo_trading_state &cm_trading_state(cmop deal);
// The trading totals of group `groupno`, the per-period vector sized to the deal's vectors.
cmo_trading_group &cm_trading_group(cmop deal, int32_t groupno);
// The factor the run's trades so far applied to the pool's projection (1 when none).
double cm_trading_pool_scale(cmop deal, const pool *pip);
// The factor in force at the end of collateral period `per`: the one of the last trade in or
// before it (1 when none).
double cm_trading_pool_scale_at(cmop deal, const pool *pip, int32_t per);
// Puts `scale` on the pool's projection from the current collateral period on.
void cm_trading_set_pool_scale(cmop deal, const pool *pip, double scale);
// The collateral period at which the pool's projection restarts (-1 when it runs from its own
// terms), and the restart of a paid-down pool at the current collateral period.
int32_t cm_trading_restart_per(cmop deal, const pool *pip);
void cm_trading_set_restart(cmop deal, const pool *pip);
// A cleared trade-list record from the free list, or a new one; it points at itself.
rbc_info *cm_trading_rbc_take(cmop deal);
// Puts a record back on the free list.
void cm_trading_rbc_give(cmop deal, rbc_info *r);
// Whether the record is one the trades made (and own), not one of the caller's.
bool cm_trading_rbc_owned(cmop deal, const rbc_info *r);
// Marks the pool as made from internal text by the interface; tells whether it is marked.
void cm_trading_mark_made(cmop deal, const pool *pip);
bool cm_trading_made_by_interface(cmop deal, const pool *pip);
// Frees a pool of the trades (cm_free_pip) after dropping its marks.
void cm_trading_free_pip(cmop deal, pool *&pip);
// At the start of a run: the state starts empty.
void cm_trading_run_reset(cmop deal);
