// The end-of-period posting's part of a deal's period run: the switches that say which tranches
// a posting serves, whether the caller only asks about the collateral, the stop-on-pay-down
// option and the level of the consistency checks (the run set-up and the callers of the posting
// set them; they start clear), the deal balances the posting sums from the blocks. The posting
// terms of tranches and blocks are on their records (deal/items/blocks.h).
#pragma once

#include <cstdint>

struct cmo_posting_fields {
  uint8_t paiddown_query = 0;    // only answer whether the collateral is paid down
  uint8_t post_collat_only = 0;  // post collateral tranches only (first and second scenario)
  uint8_t post_collat_only2 = 0;
  uint8_t post_partial = 0;      // partial posting: by group counts and the support step
  uint8_t no_collat_paydown = 0; // the collateral never counts as paid down here
  uint8_t collatg_independent = 0; // COLLAT GROUPS INDEPENDENT: groups pay off one by one
  uint8_t excess_int_off = 0;    // 1: no excess interest, support percentage 0
  int16_t stop_tranche_count = 0; // tranches watched by the stop-on-pay-down option
  uint8_t stop_mode = 0;         // 0 or 1 let the option stop the run
  uint32_t run_flags = 0;        // the caller's run-flag word; 0 none
  uint8_t run_kind = 0;          // kinds 2 and 3 never stop on pay-down
  uint8_t has_stop_callback = 0; // the caller gave a user callback
  int32_t err_level_shift = 0;   // nonzero: the consistency checks need level 12, not 10
  // The re-posting byte: once promissory-note groups were rebuilt, the posting runs again in its
  // re-posting mode and the byte is cleared.
  uint8_t repost = 0;
  // The first period's rewrite of the interest of the period before: wanted (1), its mode (below
  // 2 allowed), the deal's no-rewrite byte, the period before the run's clock start, and the
  // deal's factor lag in periods (which factor gives the balance that interest ran on).
  uint8_t int_rewrite_flag = 0;
  uint8_t int_rewrite_mode = 0;
  uint8_t no_int_rewrite = 0;
  int32_t pre_start_per = 0;
  int32_t factor_lag = 0;
  double deal_blk_bal = 0.0;     // the deal balance summed from the blocks
  double deal_blk_bal2 = 0.0;    // the part of it from NO_SUPPORT_BALANCE blocks
};
