// The deal fields that the pool clustering keeps between its calls: the deal's weighted-average
// pool and the mark of its build, the pool counts and term horizons of the run start, the pools
// backed by loaded child deals, and the deal's pure interest-only mark.
#pragma once

#include <cstdint>
#include <vector>

struct pool;

struct cmo_cluster_fields {
  // The weighted-average pools: set while cm_make_wavg_pips runs; the deal's pool is group 0's
  // (a reference: the group owns it).
  uint8_t wavg_in_progress = 0;
  pool *cmo_wavg_pip = nullptr;
  // Counts of the run start (cm_setup_start_collat_remterms): every pool of the list, the last
  // of them, the live pools now and at the call before.
  int32_t n_pools = 0;
  pool *last_pool = nullptr;
  int32_t n_live_pools = 0;
  int32_t prev_n_live_pools = 0;
  // The horizons that size the collateral run: the longest capped remaining terms, the latest
  // balloon month and the longest months to a balloon over the live pools.
  int32_t start_max_remterm = 0;
  int32_t start_max_remterm2 = 0;
  int32_t start_max_balloon = 0;
  int32_t start_max_mos_to_balloon = 0;
  uint8_t all_collat_on_children = 0; // every pool stands for a child deal; never cleared here
  uint8_t change_tracking = 0;        // the deal tracks changes of its collateral
  uint8_t change_mark = 0;            // set by the run start when change tracking is on
  std::vector<pool *> v_picmop;       // pools on loaded child deals, each once (references)
  // Set once the default gross-rate bands split the deal's pools: every later clustering of the
  // deal applies them too.
  uint8_t default_rate_bands = 0;
  // Group 0's pure interest-only mark, kept on the deal, and whether the deal file declared
  // its interest-only groups itself ("COLLAT_GROUPS INTEREST_ONLY": those groups hold mark 2).
  int8_t cmo_pure_io = 0;
  uint8_t io_groups_declared = 0;
  // The deal's choice between the two coupon messages of its homogeneity check, and the
  // switches that turn the check and the interest-only report off.
  uint8_t skip_homogeneity_check = 0;
  uint8_t io_report_off = 0;
  uint8_t mega_pool_deal = 0;        // the deal is a mega-pool deal
};
