// Sizing of a run's tranche store.
#include "payment/interest/store_sizing.h"

#include <algorithm>

#include "collateral/run/run_setup.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/collat_terms.h"
#include "payment/interest/store_formats.h"
#include "payment/interest/store_scenarios.h"
#include "payment/interest/store_choice.h"

// Works out how many periods a run must store and prepares the deal for that many.
// cm_setup_dskiofmt drives it: it raises the vector levels, asks cm_calc_cmoio_ncoups for the last
// period and the count, grows the deal's vectors when the count no longer fits, rechecks the other
// deals of the chain and then has the format list built. The horizon calculation is not a pure
// query: it can write recov_lag_npers, cut_nper and endper, so calling it may change the deal.
const char CMO_MSG_STORE_EXCEEDS_MAX[] =
    "For deal %.200s total number of periods (%d) required to run for given scenario(%d) "
    "exceeds maximum (%d)";

namespace {

constexpr int32_t kMaxPers = CMO_MAX_STORE_PERS;
// Student-loan horizon in months when the assumption gives none (or a negative count).
constexpr int32_t kStlDefaultMonths = 480;
// Recovery lag a child or payment-by-payment run with a vector ceiling gets at least.
constexpr int32_t kMinChildRecovLag = 36;

// Public vector codes of the level rules.
enum : int32_t {
  // Each value indexes vect_level and is also a position in ocmotv_name_list: 66 here must stay
  // the place of COLLAT_CFREINV there.
  kCollatCfReinv = 66, kCollatAssetReinv = 67, kOptimalInterest = 14,
  kCollatOptimalInterest = 65, kPyBasisBal = 45, kNotionalBal = 8, kCoupon = 38,
  kCouponCapRate = 46, kDaysAccrued = 37, kUnrealizedWdAccum = 35, kPikCurBal = 31,
  kCouponCapShort = 25, kPaybackCpCapShort = 27, kForbAmt = 137, kForbRecov = 138,
  kForbAccum = 139, kUnadvancedIntLoss = 133, kAdvancedPrinc = 132, kNewDefaultAmt = 97,
  kSurplus = 24,
};
// Asset types whose payment rules reinvest (CLN, CDO) and the deal kind that asks for it.
constexpr int32_t kAssetCln = 19, kAssetCdo = 20;
constexpr int32_t kReinvestDealKind = 2;

int32_t positive(int32_t v) { return v > 0 ? v : 0; }

// Levels only go up, so a higher level that is already set survives the rules below.
void raise(cmop deal, int32_t code, int8_t level) {
  if (deal->store.vect_level[code] < level) deal->store.vect_level[code] = level;
}
void raise_range(cmop deal, int32_t from, int32_t to, int8_t level) {
  for (int32_t c = from; c <= to; ++c) raise(deal, c, level);
}
bool above0(cmop deal, int32_t code) { return deal->store.vect_level[code] > 0; }

// The student-loan horizon in months of the assumptions; 0 when there is none.
int32_t stl_horizon_months(const cfassum *a) {
  if (!a || !a->cfa_stlp) return 0;
  const cfa_stl *stl = a->cfa_stlp;
  // A nonzero word wins over the pointers: 120 gives 120 months, -1 gives 480. With the word at 0,
  // one non-null pointer is enough for 480.
  if (stl->cfastl_word != 0) return stl->cfastl_word < 0 ? kStlDefaultMonths : stl->cfastl_word;
  for (int32_t i = 0; i < CMO_N_STL_TSF; ++i)
    if (stl->cfastl_tsfp[i]) return kStlDefaultMonths;
  return 0;
}

// The extra periods of the deal's frequencies and features.
int32_t extra_periods(cmop deal) {
  const cmo_store_fields &s = deal->store;
  // A frequency of 1 adds nothing. With deal_freq_mos 3, pool_freq_mos 1 and no flag set the
  // margin is 3 + 1 = 4; it is never below 1.
  int32_t a = s.deal_freq_mos > 1 ? s.deal_freq_mos : 0;
  if (s.blk_freq_mode) a += 12;
  if (s.pool_freq_mos > 1) a += s.pool_freq_mos;
  if (s.has_bond_value) a += 12;
  if (deal->run.pool_to_coll_shift) a += 2;
  return a + 1;
}

// The horizon's loss periods: the recovery lag, and the scenario's pool lags when the
// loss settings or the run mode ask for them.
int32_t loss_periods(cmop deal, cmop top) {
  cmo_store_fields &s = deal->store;
  const bool ceiling = top->store.user_max_cf_vectsize != CMO_NO_USER_MAX_CF_VECTSIZE;
  // The raised lag is stored in the deal, so the later sums in cm_calc_cmoio_ncoups that read
  // recov_lag_npers also see at least 36.
  if (ceiling && !s.first_period_run &&
      (s.in_child_run || deal->pmt2pmt_mode || top->store.ppmdl_loan_base))
    s.recov_lag_npers = std::max(s.recov_lag_npers, kMinChildRecovLag);
  int32_t add = s.recov_lag_npers;
  const cfassum *a = cm_active_cfassump(deal);
  if ((a && (a->cfa_loss_matur_special & 1)) || top->store.ppmdl_loan_base || top->pmt2pmt_mode)
    add += top->store.scen_lag_npers;
  return add;
}

// The vector levels the engine needs.
void raise_vector_levels(cmop deal, cmop top) {
  cmo_store_fields &s = deal->store;
  int32_t d = s.vect_default;
  if (s.collat_tranche_mode >= 2 && s.collat_tranche_mode <= 7) d = std::max(d, 1);
  raise_range(deal, 0, 3, 1);
  if (deal->altu && deal->altu->altu_run_taxable_cf && !s.in_child_run) raise_range(deal, 127, 130, 2);
  if (d == 2) {
    // Codes 127 to 130 are left out even at the full default; in this function only the taxable
    // cash-flow test above raises them.
    raise_range(deal, 0, 126, 2);
    raise_range(deal, 131, CMO_N_OCMOTV - 1, 2);
  } else if (d == 1) {
    raise_range(deal, 4, 23, 2);
    raise_range(deal, 47, 64, 2);
    raise_range(deal, 108, 118, 2);
    raise_range(deal, 124, 126, 2);
    const std::vector<int32_t> &types = deal->hdr.asset_types;
    const bool cln_or_cdo = !types.empty() && (types[0] == kAssetCln || types[0] == kAssetCdo);
    if (cln_or_cdo && deal->coll.deal_kind == kReinvestDealKind) {
      raise(deal, kCollatCfReinv, 2);
      raise(deal, kCollatAssetReinv, 2);
    }
  }
  if (d == 0 || d == 1) {
    raise_range(deal, 0, 3, 2);
    raise(deal, kSurplus, 2);
  }
  // The two optimal-interest vectors go together: a level on either one raises both.
  if (top->store.uses_optimal_int || s.in_child_run || above0(deal, kCollatOptimalInterest) ||
      above0(deal, kOptimalInterest)) {
    raise(deal, kOptimalInterest, 1);
    raise(deal, kCollatOptimalInterest, 1);
  }
  if (s.has_py_basis) raise(deal, kPyBasisBal, 2);
  if (s.py_basis_needs_notional || above0(deal, kCoupon) || above0(deal, kCouponCapRate) ||
      above0(deal, kDaysAccrued))
    raise(deal, kNotionalBal, 2);
  if (s.blk_accr_days || s.loan_accr_days) raise(deal, kDaysAccrued, 2);
  if (s.wd_tracking) {
    raise(deal, kUnrealizedWdAccum, 2);
    raise(deal, kPikCurBal, 2);
  }
  if (s.class_cpcap) {
    raise(deal, kCouponCapShort, 1);
    raise(deal, kPaybackCpCapShort, 1);
  }
  if (s.coll_feature_bits & 0x800) raise_range(deal, kForbAmt, kForbAccum, 1);
  if (s.coll_feature_bits & 0x1000) raise(deal, kUnadvancedIntLoss, 1);
  if (s.coll_feature_bits & 0x4000) raise(deal, kAdvancedPrinc, 1);
  if (s.forb_setting == 1 || (s.forb_amount_flags & 2)) raise(deal, kForbAccum, 1);
  // Tested after the defaults are applied, so a default of 2, which raises code 97 with the rest,
  // also turns the tracking on; a default of 1 leaves 97 alone.
  if (above0(deal, kNewDefaultAmt)) s.track_new_default = 1;
}

// Re-initialises the stores of the other deals of the top deal's chain that became too short.
void reinit_short_child_stores(cmop deal, cmop top) {
  for (cmop d = top; d; d = d->next_in_tree) {
    if (d == deal || d->store.no_reinit) continue;
    int32_t n = 0;
    const int32_t last = cm_calc_cmoio_ncoups(d, &n);
    const cmo_store_fields &s = d->store;
    // A stored count or last period of 0 is not compared; then only the vector length can mark the
    // store as short.
    const bool short_store = s.cf_vectsize < n || (s.store_nper > 0 && s.store_nper < n) ||
                             (s.store_lastper > 0 && s.store_lastper < last);
    if (!short_store) continue;
    cmo_set_pay_tranches_for_child(d, s.single_trno);
    // With reinit 1 a deal that is inside a child run may grow its vectors; with 0
    // cm_setup_dskiofmt would cut its horizon to the old size.
    cm_init_cmoio(d, 1, nullptr);
  }
}

} // namespace

int32_t cm_calc_basic_cmoio_ncoups(cmop deal) {
  const cmo_store_fields &s = deal->store;
  const int32_t h = s.in_child_run == 0 ? positive(s.hist_npers) : 0;
  // With startper 25, coll_nper 360 and 12 history periods this gives 24 + 360 - 12 = 372, unless
  // max_life_per is larger.
  return std::max(s.max_life_per, deal->clock.startper - 1 + s.coll_nper - h);
}

int32_t cm_calc_cmoio_ncoups(cmop deal, int32_t *nper) {
  cmo_store_fields &s = deal->store;
  const cmop top = cm_thread_get_thread_top_cmop(deal);
  const int32_t startper = deal->clock.startper;
  const int32_t h = positive(s.hist_npers);
  int32_t last = 0;
  if (s.coll_override_nper > 0) {
    // Under an override the present vector length fixes the horizon, and none of the margins below
    // apply. With startper 25, cf_vectsize 372 and h 12, last is 384 and the count is 12 + 360 =
    // 372 again, so nothing has to grow.
    last = std::min(startper - 1 + s.cf_vectsize - h, kMaxPers);
    if (nper) *nper = h + (last - (startper - 1));
    return last;
  }
  last = cm_calc_basic_cmoio_ncoups(deal);
  if (s.buy_end_nper + s.buy_max_term > s.max_pool_remterm)
    last = std::max(last, startper - 1 + s.buy_end_nper + s.buy_max_term);
  const bool losses = s.with_losses || s.child_with_losses;
  if (losses) last += loss_periods(deal, top);
  if (s.coll_lastper >= 1) {
    const int32_t e =
        std::max(s.coll_lastper, s.coll_remterm + startper - 1) + s.coll_extend_npers;
    // The scenario lag is added here whenever losses are on, while loss_periods adds it only under
    // its own conditions.
    last = std::max(last, losses ? e + top->store.scen_lag_npers + s.recov_lag_npers : e);
  }
  if (s.has_stl || s.child_has_stl) {
    const int32_t x = stl_horizon_months(cm_active_cfassump(deal));
    if (x > 0) {
      // With startper 1, no lags and x 480 the horizon reaches at least period 492.
      last = std::max(last, startper + top->store.scen_lag_npers + s.recov_lag_npers + x + 11);
      last = std::min(last, kMaxPers);
    }
  }
  const int32_t extra = extra_periods(deal);
  last += extra;
  const bool ceiling = top->store.user_max_cf_vectsize != CMO_NO_USER_MAX_CF_VECTSIZE;
  if (s.buy_end_nper > 0 && ceiling) last = std::max(last, s.max_coll_nper);
  if (top->ocmop && top->ocmop->ocmo_override_asset_cf_fcn && top->store.user_max_cf_vectsize > 0)
    last = std::min(std::max(last, startper + s.cf_vectsize - 1 - h), kMaxPers);
  // When no_horizon_cap is set, last may pass the maximum here and cm_setup_dskiofmt raises the
  // error instead. Otherwise, with startper 1, extra 4 and no child offset, last becomes 1200 and
  // cut_nper 1200 + 1 - 1 - 4 = 1196, the margin not counted.
  if (!top->store.no_horizon_cap && last > kMaxPers - s.child_per_offset) {
    last = kMaxPers - s.child_per_offset;
    s.cut_nper = last + 1 - startper - extra;
    if (deal->clock.endper > last) deal->clock.endper = last;
  }
  if (nper) *nper = h + (last - (startper - 1));
  return last;
}

void cm_setup_dskiofmt(cmop deal, scen_dskio *scen, int32_t reinit) {
  cmo_store_fields &s = deal->store;
  const cmop top = cm_thread_get_thread_top_cmop(deal);
  raise_vector_levels(deal, top);
  const int32_t slots =
      s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE ? 1 : deal->items.cmo_ntranches + 1;
  int32_t n = 0;
  int32_t last = cm_calc_cmoio_ncoups(deal, &n);
  // Vectors must not grow in the middle of a child's own run. The error is raised only when
  // checking is on; if control continues, the horizon is shortened to what the vectors hold, with
  // last recomputed to match n.
  if (s.cf_vectsize < n && s.in_child_run && !reinit) {
    if (deal->errp && cm_thread_get_cmoerrp(deal)->errchk_level > 0) {
      cmo_error_checking_scope nested(deal);
      cm_errdief(deal, 1,
                 "CM_INIT_CMOIO: internal error: For child deal %.200s attempt to reallocate "
                 "vectors from size %d to %d within actual child cashflows run",
                 deal->deal_name.c_str(), s.cf_vectsize, n);
    }
    n = s.cf_vectsize;
    last = deal->clock.startper - 1 + n - positive(s.hist_npers);
  }
  s.store_lastper = last;
  s.store_nper = n;
  int32_t result_pers = n;
  const cfassum *a = cm_active_cfassump(deal);
  // Only the count given to the handle is lengthened here; store_nper and the vector size keep n.
  if (a && a->cfa_force_loan_amort == 97 && result_pers < last - s.init_start_uservect_per)
    result_pers = last - s.init_start_uservect_per;
  if (deal->ocmop) deal->ocmop->ocmo_ncoups = result_pers;
  if (last > kMaxPers) {
    cm_errdief(deal, 0, CMO_MSG_STORE_EXCEEDS_MAX, deal->deal_name.c_str(), last, s.ith_scen,
               kMaxPers);
    return;
  }
  if (n > s.cf_vectsize) {
    // The count needs its own test because history can push it past the maximum while last is
    // within it: last 1200, startper 1 and 12 history periods give n = 1212.
    if (n > kMaxPers) {
      cm_errdief(deal, 0, CMO_MSG_STORE_EXCEEDS_MAX, deal->deal_name.c_str(), n, s.ith_scen,
                 kMaxPers);
      return;
    }
    if (top->store.user_max_cf_vectsize != CMO_NO_USER_MAX_CF_VECTSIZE && s.max_coll_nper < n &&
        !cmo_max_cf_vectsize_err(deal, "supplied forecasting assumptions require a cashflow "
                                       "vector length", 1, n))
      return;
    // cm_alloc_collat_vects is passed no size, so the new lengths are written into the deal first.
    // vect_len never shrinks.
    s.cf_vectsize = n + (deal->run.class_pv_mode ? deal->clock.startper - 1 : 0);
    deal->vect_len = std::max(deal->vect_len, s.cf_vectsize);
    cm_alloc_collat_vects(deal);
  }
  if (!s.in_child_run) reinit_short_child_stores(deal, top);
  if (s.coll_override_nper == 0 && !s.in_child_run && top->store.uses_optimal_int)
    cmomb_alloc_free_optimalinterest_vects(deal, 1);
  cm_setup_dskiofmt_list(deal, scen, slots, last);
}
