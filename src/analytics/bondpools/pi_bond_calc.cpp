// The collateral projection of a bond-data pool: the bond block becomes the bond calculator
// record, a retired bond or an optional call shortens it, the calculator builds the flows by
// pricing once, and the flows, paid on the bond's own coupon dates, are spread onto the pool's
// monthly vectors with the balance walked down from the face.
// The clock header comes first: its business-day enum has a member named like the bond
// calculator's BD_NONE macro.
#include "clock/clock_setup.h"

#include "analytics/bondpools/pi_bond_calc.h"


#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "analytics/bondpools/deal_bond_record.h"
#include "analytics/bondpools/monthly_spread.h"
#include "analytics/bondpools/pibond_convert.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/engine_services.h"
#include "pooldata/bonds/bond_info_block.h"
#include "util/date_layouts.h"
#include "util/serial_days.h"

namespace {

// The flows are built by pricing at a yield this far above the coupon; only the flows are used.
constexpr double kBuildYieldOverCoupon = 2.0;

int32_t yyyymmdd_of(bd_date a) { return a.y * 10000 + a.m * 100 + a.d; }
bd_date date_of(int32_t yyyymmdd) { return {yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000}; }
bool valid(int32_t yyyymmdd) { return bd_valid(date_of(yyyymmdd)); }

// A retired bond: a token face, redeemed on its early date (kind "A", after settlement), else
// its redemption date, else the last date of its data; the deal ends on that date too. The
// redemption is the token face as well: the conversion set it to the whole face, which would
// pay out a bond that no longer exists and leave the pool's balance far below zero.
void retire(cmop deal, const pibond &p, bd *b, int32_t settle) {
  b->bd_face = b->bd_redemption = 0.001;
  int32_t date = p.pib_data_date;
  if (valid(p.pib_early_date) && p.pib_early_date > settle && p.pib_early_kind == 'A')
    date = p.pib_early_date;
  else if (valid(p.pib_redeem_date))
    date = p.pib_redeem_date;
  bd_maturity(b).set(date_of(date));
  if (deal) cm_set_deal_terminate_date(deal, date, 0);
}

struct bond_call {
  int32_t date;  // yyyymmdd
  double amount; // redeemed on that date
};

// The call that applies: the first scheduled call after settlement at its price; with the
// schedule run out, a call code holding "0" (but not "10") calls at par the day after
// settlement. {0, 0} when no call applies.
bond_call find_call(const pibond &p, double face, int32_t settle) {
  if (p.pib_n_calls < 1 || !p.pib_call_dates || !p.pib_call_prices) return {0, 0.0};
  for (int32_t i = 0; i < p.pib_n_calls; ++i)
    if (p.pib_call_dates[i] > settle) return {p.pib_call_dates[i], face * p.pib_call_prices[i] / 100.0};
  if (!bdc_par_call_code(p.pib_call_code)) return {0, 0.0};
  return {conv_julian_to_yyyymmdd(conv_yyyymmdd_to_julian(settle) + 1), face};
}

// Makes the call date the maturity. Off a coupon date the last period becomes odd: a long odd
// last period after the next coupon, or a single short period from the last coupon before.
// In both cases interest runs from the last coupon on or before settlement: with the next
// coupon as the first coupon date and the old dated date left in place, the first flow would
// pay again the coupons paid before settlement.
void apply_call(bd *b, const bond_call &c) {
  const bd_date call = date_of(c.date), maturity = bd_maturity(b).get();
  if (!bd_before(call, maturity)) return;
  if (is_date_a_paydate(b, call.m, call.d, call.y) == 1) {
    b->bd_redemption = c.amount;
    bd_maturity(b).set(call);
    bd_last_regular(b).set({});
    return;
  }
  bd_date next = maturity;
  bd_next_coupon(b, next);
  const bd_date prev = bd_prev_coupon(b, bd_settle(b).get());
  bd_maturity(b).set(call);
  b->bd_redemption = c.amount;
  if (bd_after(call, next)) {
    bd_last_regular(b).set({});
    bd_first_coupon(b).set(next);
    bd_dated(b).set(prev);
    bd_odd_last_date(b);
  } else if (bd_before(call, next)) {
    bd_last_regular(b).set({});
    bd_first_coupon(b).set(call);
    bd_dated(b).set(prev);
  }
}

// A sinking bond that is called: its sinking amounts run to the new maturity, where the call
// redeems what is left at the call price. The redemption was worked out on the whole face;
// paid as it stands after earlier sinking payments, the bond would repay more than its face
// and the pool's balance would end below zero, so it is scaled to the face still outstanding.
void sink_to_call(bd *b) {
  if (b->bd_n_sink <= 0 || !b->bd_sink_amounts) return;
  const int32_t n = n_coups(b);
  if (n < 1 || !bd_fits(b, n)) return;
  double sunk = 0.0;
  for (int32_t i = 0; i < n - 1; ++i) sunk += b->bd_sink_amounts[i];
  const double whole = b->bd_orig_face;
  const double left = whole > 0.0 ? (b->bd_face - sunk) / whole : 1.0;
  b->bd_n_sink = n;
  b->bd_sink_amounts[n - 1] = b->bd_redemption * left;
}

// Builds the flows by pricing once; false when the bond cannot be priced.
bool build_flows(bd *b) {
  const double yield = b->bd_coupons[0] + kBuildYieldOverCoupon;
  double price = 0.0;
  if (b->bd_n_pik > 0) {
    price = bpik__price(b, yield);
  } else {
    if (b->bd_n_index >= 1) bond__ratecalc(b);
    price = bond__price(b, yield);
  }
  return price != BD_NONE;
}

void walk_balance(const bd *b, const pibond_targets &v, int32_t n) {
  if (!v.balance || !v.principal) return;
  v.balance[0] = b->bd_face - v.principal[0];
  for (int32_t k = 1; k <= n; ++k) v.balance[k] = v.balance[k - 1] - v.principal[k];
}

} // namespace

int32_t pibond_project(cmop deal, pibond *block, bd *b, const pibond_run &run,
                       const pibond_targets &v) {
  bd__init(b);
  if (!b->bd_coupons || pibond_convert_to_bd(deal, run.settle, block, b, run.optsink) != 0)
    return -1;
  if (block->pib_retired == 1) {
    retire(deal, *block, b, run.settle);
  } else if (run.optional_redeems) {
    const bond_call c = find_call(*block, pibond_face(*block), run.settle);
    if (c.date) {
      apply_call(b, c);
      sink_to_call(b);
    }
  }
  if (!build_flows(b)) return -1;
  const int32_t n = timewt_4vects_to_monthly_4vects(
      b->bd_freq, run.settle, b->bd_n_flows, b->bd_pay_dates, b->bd_interest, b->bd_principal,
      b->bd_flows, b->bd_principal, run.capacity, v.interest, v.principal, v.cash,
      v.sched_principal);
  const bool matures = yyyymmdd_of(bd_maturity(b).get()) >= run.settle || b->bd_market == 60;
  if (n > 0 && matures) walk_balance(b, v, n);
  b->bd_recalc = 0;
  return n;
}

int32_t cm_pi_bond_calc(cmop deal, pool *pip, double *principal, double *interest, double *cash,
                        double *balance, double *sched_principal) {
  pibond *block = pip->pi_bondp ? pip->pi_bondp->pib : nullptr;
  if (!block) {
    // A bond-data deal's pool comes through the agency pool connection, which hands the bond
    // reader's block to the pool record; the pass-through set-up of such a deal stops before it
    // at the bond's coupon stages, which are not built.
    cm_not_supported(deal,
                     "The coupon stages of a bond pool in the pass-through deal set-up, reading "
                     "the bond data of pool",
                     pip->pi_pnum);
    return -1;
  }
  bd *b = cm_deal_bd(deal);
  if (!b) return -1;
  const OCMO *h = deal->ocmop;
  pibond_run run;
  run.settle = deal->settle_date;
  run.optional_redeems = h ? h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] : 0;
  run.optsink = h ? h->ocmo_do_optsink : 0;
  run.capacity = deal->vect_len;
  return pibond_project(deal, block, b, run,
                        {principal, interest, cash, balance, sched_principal});
}

void cm_install_pi_bond_calc() { cm_engine_services_table().pi_bond_calc = cm_pi_bond_calc; }
