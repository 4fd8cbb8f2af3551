// The collateral run's own fields of a deal copy: the period limits that the run set-up bounds,
// the reinvestment and re-securitisation state it reads and writes, the marks of the deal's
// collateral define-variables, and the state of side runs. Each deal copy (a child deal, a pool
// worker's copy) has its own record, so that a worker's side runs never touch another copy's
// flag or cached block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"
#include "deal/runstate/period_run_owner.h"

struct cmo_pmt2pmt_engines; // collateral/run/pmt_to_pmt_engines.h

// Ownership of a deal copy's payment-by-payment pool engines (their release frees each pool's
// calculator block through the deal's allocation context).
struct cmo_pmt2pmt_engines_release {
  void operator()(cmo_pmt2pmt_engines *engines) const;
};

struct cmo_collat_run {
  // Period limits. The initial values are the collateral terms' set-up results; every run
  // starts from them again.
  int32_t init_max_remterm_per = 0;  // initial maximum pool remaining-term period
  int32_t init_max_lifeterm_per = 0; // initial maximum pool life-term period
  int32_t max_remterm_per = 0;       // working values of the two
  int32_t max_lifeterm_per = 0;
  int32_t max_lifeterm_bound = 0;    // the two further life-term bounds
  int32_t max_lifeterm_bound2 = 0;
  int8_t term_mode = 0;              // positive: the remaining term counts from period 1
  int32_t last_collper = 0;          // the deal's last collateral period of the run
  int32_t run_lastper = 0;           // the run's last deal period
  // Caps of the run's last period: when both are positive the last period never passes the
  // second.
  int32_t period_cap = 0;
  int32_t lastper_cap = 0;
  int32_t coll_to_deal_offset = 0;   // collateral-to-deal period offset of a top deal
  uint8_t horizon_limited = 0;       // the deal runs to a horizon: no pay-period extension
  int32_t final_date = 0;            // the deal's final date, yyyymmdd; 0 none
  uint8_t bv_per_pool = 0;           // bond-value use is switchable per pool
  // The calendar month of the collateral base date, twice: the first is what the override pool
  // function receives.
  int32_t ovrd_base_month = 0;
  int32_t base_month = 0;
  // Run state cleared by a resetting set-up, and the credit-support state word.
  int32_t run_word = 0;
  uint8_t run_flag = 0;
  int32_t credit_support_state = 0;
  // Collateral override (ocmo_override_coll_cf): its period count; below 1 none.
  int32_t override_nper = 0;
  // Reinvestment: the run's own end date (payment-to-payment mode), the later of it and the
  // deal's, its collateral period index, the longest remaining term of the reinvestment pools,
  // and the reinvestment state (1 off; 2 or more: chosen by the set-up, 4, 5 or 6).
  int32_t pmt_run_reinv_end_date = 0;
  int32_t run_reinv_end_date = 0;
  int32_t reinv_end_idx = 0;
  int32_t max_reinv_remterm = 0;
  uint8_t reinv_state = 1;
  uint8_t has_own_reinv = 0;         // the deal defines its own reinvestment
  int32_t cf_reinv_ndays = 0;        // CF_REINV_NDAYS n stored as n + 1; 0 unset
  double expense_rate_per = 0.0;     // the deal's expense rate per period
  // DEFINE FIRST_COLLAT_ACCRUAL: 0 DEFAULT, 1 FULL, 2 FROM_CUTOFF (or FROM_CUTOFF_PLUS_1, which
  // also sets the first accrual date, the cutoff date plus one day).
  uint8_t first_collat_accrual = 0;
  int32_t first_accrual_date = 0;
  int32_t reinv_setting = 0;         // the deal's reinvestment setting word
  // Credit covers: the run reaches the largest end period of a block.
  uint8_t credit_cover = 0;
  // Re-securitisation: the child reuses its previous results, has run before, runs for its
  // parent, and its known cash flows with their period.
  uint8_t reuse_prev_results = 0;
  uint8_t has_run_before = 0;
  uint8_t running_for_parent = 0;
  uint8_t known_cf = 0;
  int32_t known_cf_per = 0;
  // Runs of a child deal for its parents: the period through which its cash flows are run
  // (9999: the whole time series), the period through which it may pay period by period, the
  // prepared switch, the time-series run's in-progress and done switches, the run-past-end flags
  // (1 pay beyond the payable range, 2 the asset cash flows may run to the end, 4 a period
  // beyond the payable range is being paid), the period-alignment switch (its end period follows
  // the top deal's), the asset-run switch (the handle's ocmo_run_asset_cf_till_end applies), the
  // second payment-by-payment switch and the per-pool prepayment function of payment-by-payment
  // mode (NULL: the child runs as a time series).
  int32_t cmo_cf_run_per = 0;
  int32_t payable_thru_per = 0;
  uint8_t child_run_prepared = 0;
  uint8_t ts_child_run_in_progress = 0;
  uint8_t ts_child_run_done = 0;
  uint8_t run_past_end = 0;
  uint8_t align_periods = 0;
  uint8_t asset_run_till_end = 0;
  uint8_t pmt_to_pmt_switch2 = 0;
  void (*cmo_pmt_prepay_fcn)() = nullptr;
  // Set while the engine itself runs this child's cash flows (for a pool of its parent, a
  // time-series child run): ocmo_stats then accepts the child's reduced handle.
  uint8_t internal_child_run = 0;
  // The interface changed the collateral list without replacing it.
  uint8_t collat_list_changed = 0;
  // The deal period of the run's first redemption of a pool; 0 none yet.
  int32_t first_redeem_per = 0;
  // Collateral define-variables: the highest collateral period accumulated so far.
  int32_t max_accum_per = 0;
  // Side runs of the loan engine (bond values, scheduled WAL vectors, redemption values): set
  // for their length, so that the per-period loan callback keeps its side effects off.
  uint8_t side_run = 0;
  // The yield-maintenance buffer (1237 periods) that scheduled evaluations of the deal's pools
  // share when the caller asks for one buffer for all (ocmo_eval_sched_cashflows flag 4); the
  // pools' records point at it without owning it (ymp::ym_vym_shared).
  std::vector<double> ym_shared_vym;
  // The period loop's run state (deal/runstate/period_run_fields.h), made on first use.
  cmo_period_run_owner period_run;
  // A pool is being projected by the loan calculator (set for the length of its engine run).
  uint8_t pool_run_in_progress = 0;
  // The caller's per-pool speed function of the run (a cmo_pool_speed_fcn of
  // collateral/run/one_pool_run.h), kept so that a pool traded during the run is projected as
  // the run projected the others; NULL when the run has none.
  void (*pool_speed_fcn)() = nullptr;
  // The last pool of the deal's own list once the rules bought a pool during a run: the pools
  // after it were bought and are cut off the list when the next collateral run starts. NULL:
  // nothing bought.
  struct pool *traded_after = nullptr;
  // The pools the rules bought into the deal since it was opened, counted by each purchase and
  // never reset (runs drop their bought pools, the count stays): a snapshot tells by it which
  // pools were bought after its freeze, where the pools' addresses could be reused.
  uint32_t pools_bought = 0;
  // The collateral-line records of each reinvestment template as read, newline-separated, in
  // the order of the templates: what a purchase of a template parses into its new pool. Kept
  // here by the reinvestment section's reader, beside the run state that uses them.
  std::vector<std::pair<const struct pool *, std::string>> template_texts;
  // The standardized variable that prices the collateral at the deal's termination; below 1
  // none (the collateral sells at par).
  int32_t redeem_price_stdvar = 0;
  // The period driver's stage counter of a present-value run: at 4 or more the progress
  // function is told it reports a present-value stage.
  int32_t stage_counter = 0;
  // The deal's current-balance vector of a child run (made by cm_zero_deal_vcurbal).
  std::vector<double> vcurbal;
  // Override assets and the host's pool cash-flow hand-over.
  cmo_override_asset_state ovrd;
  // The pool engines of a run paid period by period (collateral/run/pmt_to_pmt_engines.h): made
  // on a pool's first period, released when the deal is switched into or out of the mode and in
  // the deal's teardown. Each deal copy keeps its own, so a freed deal leaves nothing behind for
  // the next deal made at its address, and copies on other threads never share one.
  std::unique_ptr<cmo_pmt2pmt_engines, cmo_pmt2pmt_engines_release> pmt2pmt_engines;
};

// The deal's collateral-run record, made on first use.
cmo_collat_run &cm_collat_run(cmop deal);
