// The rate amounts of one pool period and their accumulation into a group: coupon, interest and
// servicing amounts, remaining term, ARM margin and life cap, optimal and pre-modification
// interest, yield-maintenance expiry, reinvestment and XRS IO amounts (see
// collateral/groups/pool_post_state.h).
#include <algorithm>

#include "collateral/groups/excess_interest.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/groups/pool_post_state.h"
#include "collateral/groups/run_reinv_state.h"
#include "collateral/run/start_sched_wals.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/records/excess_record.h"
#include "symbols/collateral/loan_rate.h"

namespace {

constexpr double kRateBase = 1e-200;   // rate amounts need a start balance above this
constexpr double kPaidDown = 0.0005;
constexpr double kUncappedLife = 90.0; // a life cap from here on counts as none
constexpr int32_t kNoExpiry = 1200;
constexpr int32_t kShiftDays = 30;
constexpr uint8_t kPrefunded = 4;
enum : int32_t { kReinvAll = 0, kReinvInterest = 1, kReinvPrincipal = 2 };

double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }
bool premod_on(cmop deal) { return deal->items.coll_need_flags & CMO_COLL_SYM_UNMODIFIED; }
bool xrs_io_on(cmop deal) { return deal->items.coll_need_flags & CMO_COLL_SYM_XRS_IO_RATE; }
bool per_period_rates(const cmo_pool_post &st) {
  return st.rate_block->hd.mb_rec_coupons && st.p > 0;
}

// A WAL-principal deal weighs each ordinary loan's balance with the average life of its
// scheduled flows from the period on (the loan's scheduled-WAL vector).
void wal_amounts(cmo_pool_post &st) {
  const pool *pip = st.pip;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!cm_pool_weighs_sched_wals(st.deal, pip) || !s || !s->cmpiserv_sched_wals ||
      st.p >= CMO_SCHED_WALS_LEN)
    return;
  const double *bal = st.deal->items.cmo_whole_loan && st.block->mb_vperforming_bal
                          ? st.block->mb_vperforming_bal
                          : st.block->mb_vbalance;
  st.wal_bal = at(bal, st.p);
  st.wal_amt = s->cmpiserv_sched_wals[st.p] * st.wal_bal;
}

// The rates of a pool that is not backed by a child deal.
void plain_rates(cmo_pool_post &st) {
  cmop deal = st.deal;
  if (per_period_rates(st) || st.pseudo) {
    st.coupon = at(st.block->mb_vcoupon, st.p);
    st.serv_rate = at(st.block->mb_vservrate, st.p);
  } else {
    st.coupon = cm_pool_net_coupon(deal, st.pip);
    st.serv_rate = deal->uses_bv_coll_rates ? st.pip->pi_bv_servrate : cm_pool_serv_rate(deal, st.pip);
  }
  if (st.start_bal > kRateBase) {
    st.int_amt = st.monthly * st.coupon;
    st.serv_amt = st.monthly * st.serv_rate;
  }
  st.remterm_amt = (st.pip->pi_remterm - st.p) * st.start_bal;
  wal_amounts(st);
}

// Margin and net life cap of an ARM step.
void arm_amounts(cmo_pool_post &st) {
  st.lifecap_amt = st.int_amt;
  const pi_arm *step = st.arm_step;
  if (!step) return;
  const double b = st.start_bal / 1200.0;
  if (st.arm_indexed) {
    const bool from_vector = per_period_rates(st) && st.block->mb_vmargin;
    st.margin_amt = b * (from_vector ? st.block->mb_vmargin[st.p] : step->piarm_margin);
  }
  if (step->piarm_life_cap < kUncappedLife) {
    const double servfee = cm_pool_serv_rate(st.deal, st.pip);
    st.lifecap_amt = b * step->piarm_life_cap;
    if (st.serv_rate != servfee) st.lifecap_amt -= b * (st.serv_rate - servfee);
  }
}

void optimal_interest(cmo_pool_post &st) {
  if (!st.own->run.gp_mb.mb_voptimalinterest) return;
  const mb *b = st.block;
  if (b->mb_voptimalinterest) {
    st.optint_amt = b->mb_voptimalinterest[st.p];
  } else if (st.p > 0) {
    st.optint_amt = at(b->mb_vinterest, st.p);
    if (st.deal->items.cmo_whole_loan && b->mb_vlossinterest)
      st.optint_amt += b->mb_vlossinterest[st.p] - at(b->mb_vprepaypenalty, st.p) - at(b->mb_vdeferint, st.p);
  }
}

// The coupon and interest before rate modifications.
void premod_amounts(cmo_pool_post &st) {
  st.premod_rate = st.coupon;
  st.premod_amt = st.int_amt;
  if (!premod_on(st.deal)) return;
  st.premod_rate = st.pseudo || per_period_rates(st)
                       ? at(st.block->mb_vcoupon_premod, st.p)
                       : cm_eval_pool_rate(st.deal, st.pip, nullptr, nullptr, 0, 1);
  if (st.start_bal > kRateBase) st.premod_amt = st.monthly * st.premod_rate;
}

bool ym_never_ends(const ymp *y) { return y->ym_n < 1 || !y->ym_flags || y->ym_flags[y->ym_n] != 0; }

// The period in which the yield-maintenance penalty ends.
int32_t ym_expiry(const cmo_pool_post &st) {
  const ymp *y = st.pip->pi_ymp;
  if (!y || at(st.balv, st.p) < kPaidDown) return 0;
  if (ym_never_ends(y)) return kNoExpiry;
  const pool *pip = st.pip;
  return y->ym_n - pip->pi_wala - 1 + (pip->pi_gtpm_kind == kPrefunded ? pip->pi_prefund_mos : 0);
}

// Reinvestment days of the period: the pool's delay, 30 more or fewer when the pool period
// moves to a later or earlier collateral period.
int32_t reinv_days(const cmo_pool_post &st) {
  int32_t days = st.pip->pi_delay_days;
  if (!st.deal->run.pool_to_coll_shift) return days;
  const int32_t c = cm_pool_per_to_coll_per(st.deal, st.pip, st.p, nullptr, 0);
  if (st.p < c) days += kShiftDays;
  if (st.p > c) days = std::max(days - kShiftDays, 0);
  return days;
}


// The next period's amounts at cell p + 1 (the END rate items), on the period's end balance.
void next_period(const cmo_pool_post &st, group_run &r, double w) {
  const pool *pip = st.pip;
  double q = at(st.balv, st.p) * pip->pi_int_pct / 120000.0;
  if (pip->pi_pct != 100.0 && pip->pi_pct != 0.0) q /= pip->pi_pct * 0.01;
  const int32_t n = st.p + 1;
  cm_post_add(st, r.GP_vnetrate_amt, n, st.coupon * q * w);
  if (!xrs_io_on(st.deal)) return;
  if (st.coupon > st.strip) cm_post_add(st, r.GP_vxrs_io_amt, n, (st.coupon - st.strip) * q * w);
  if (premod_on(st.deal) && st.premod_rate > st.strip)
    cm_post_add(st, r.GP_vunmod_xrs_io_amt, n, (st.premod_rate - st.strip) * q * w);
}

void group_ym_expiry(const cmo_pool_post &st, group *g) {
  const ymp *y = st.pip->pi_ymp;
  if (!y) return;
  const auto value = static_cast<int16_t>(ym_never_ends(y) ? kNoExpiry : st.ym_expire);
  if (st.record) {
    st.record->raise_ym_expire(g, static_cast<int16_t>(st.ym_expire), value);
  } else if (g->gp_ym_expire_per < st.ym_expire) {
    g->gp_ym_expire_per = value;
  }
}

} // namespace

void cm_post_rate_amounts(cmo_pool_post &st) {
  plain_rates(st);
  arm_amounts(st);
  optimal_interest(st);
  premod_amounts(st);
  st.ym_expire = ym_expiry(st);
  st.reinv_type = st.own->gp_cf_reinv_type;
  st.reinv_amt = cm_post_reinv_amount(st, st.reinv_type);
}

double cm_post_reinv_amount(const cmo_pool_post &st, int32_t type) {
  if (!cm_run_reinvests_by_pool_days(st.deal)) return 0.0;
  const mb *b = st.block;
  const double redeemed = st.p == st.deal->clock.terminate_per ? b->mb_redemption_value : 0.0;
  switch (type) {
  case kReinvAll: return at(b->mb_vcashflow, st.p) - redeemed;
  case kReinvInterest: return at(b->mb_vinterest, st.p);
  case kReinvPrincipal: return at(b->mb_vprincipal, st.p) - redeemed;
  default: return 0.0;
  }
}

void cm_post_xrs_io_amounts(cmo_pool_post &st) {
  if (!xrs_io_on(st.deal) || st.strip <= 0.0) return;
  if (st.coupon > st.strip) st.xrs_io_amt = (st.coupon - st.strip) * st.monthly;
  if (st.premod_rate > st.strip) st.premod_xrs_io_amt = (st.premod_rate - st.strip) * st.monthly;
}

void cm_post_accumulate(cmo_pool_post &st, const cmo_post_target &t, double w) {
  cmop deal = st.deal;
  group *g = t.g;
  group_run &r = g->run;
  const int32_t p = st.p;
  if (t.member != 2 && deal->has_arm_loans && st.arm_indexed)
    cm_post_add(st, r.GP_vservcash_due, p, st.serv_amt * w);
  if (t.member != 3) {
    if (cm_run_reinvests_by_pool_days(deal))
      cm_post_add(st, r.GP_vreinv, p, st.reinv_amt * reinv_days(st) * w);
    cm_post_add(st, r.GP_vnetrate_due_amt, p, st.margin_amt * w);
    cm_post_add(st, r.GP_vservcash, p, st.serv_amt * w);
    cm_post_add(st, r.GP_vnetrate_amt, p, st.int_amt * w);
    if (premod_on(deal)) cm_post_add(st, r.GP_vunmod_netrate_amt, p, st.premod_amt * w);
    if (deal->cmo_coll_value_flags & CMO_COLL_VALUE_EXCESS)
      cm_post_add(st, r.GP_vexcessintcash, p,
                  cm_collat_1per_excess_cf(deal, st.pip, st.block, p, 0, 0) * w);
    const uint32_t flags = deal->items.coll_need_flags;
    if (flags & CMO_COLL_SYM_NET_LIFECAP) cm_post_add(st, r.GP_vnetlifecap_amt, p, st.lifecap_amt * w);
    if (flags & CMO_COLL_SYM_REMTERM) cm_post_add(st, r.GP_vremterm_amt, p, st.remterm_amt * w);
    if ((flags & CMO_COLL_SYM_WAL_PRINC) && r.GP_vwal_princ_b) {
      cm_post_add(st, r.GP_vwal_princ_a, p, st.wal_amt * w);
      cm_post_add(st, r.GP_vwal_princ_b, p, st.wal_bal * w);
    }
    if (xrs_io_on(deal)) {
      cm_post_add(st, r.GP_vxrs_io_amt, p, st.xrs_io_amt * w);
      if (premod_on(deal)) cm_post_add(st, r.GP_vunmod_xrs_io_amt, p, st.premod_xrs_io_amt * w);
    }
    if (st.end_rate) next_period(st, r, w);
  }
  // Pre-modification interest of the group's block: scaled by the factor, and by the weight
  // when there is one (a WAC IO entry has none and takes the factor's share).
  mb &gm = r.gp_mb;
  if (premod_on(deal) && gm.mb_voptimalinterest_premod && st.block->mb_voptimalinterest_premod &&
      !(t.member == 3 && w != 0.0)) {
    const double cell = st.block->mb_voptimalinterest_premod[p] * t.factor;
    cm_post_add(st, gm.mb_voptimalinterest_premod, p, w != 0.0 ? cell * w : cell);
  }
  group_ym_expiry(st, g);
}
