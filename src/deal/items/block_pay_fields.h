// The period state that the pay actions book on a block and the posting reads of a tranche: the
// amounts a payment of each pay-what kind moves besides the balance, principal and interest
// (which the block record holds itself), the clean-up and paying-down marks of a block, and a
// tranche's period amounts and paid-down bookkeeping. The block and tranche records take these
// records as their bases, so that the fields read as the records' own.
#pragma once

#include <cstdint>

// Clean-up marks of a block (`blk_cleanup_state`).
enum : uint8_t {
  CMO_CLEANUP_NONE = 0,     // not marked
  CMO_CLEANUP_NOW = 1,      // clean up at the next clean-up walk
  CMO_CLEANUP_AT_COLLAT = 2, // clean up once the block's collateral is paid down
};

// Paying-down states of a block (`blk_paydown_state`).
enum : uint8_t {
  CMO_PAYDOWN_NOT = 0,   // not paying down
  CMO_PAYDOWN_FAST = 1,  // the period's principal is more than five times the balance left
  CMO_PAYDOWN_SLOW = 2,  // paying down otherwise
};

struct cmo_block_pay {
  double blk_nsint_short[4] = {};      // the period's NSINT shortfalls of kinds 5..8
  double blk_nsint_net = 0.0;          // net NSINT shortfall of the period
  double blk_wd_period = 0.0;          // second writedown amount of the period
  double blk_princshort_paidback = 0.0; // principal-loss shortfall paid back this period
  double blk_loss_int = 0.0;           // interest turned into loss this period
  double blk_cpcap_paidback = 0.0;     // coupon-cap shortfall paid back this period
  double blk_wdbalint_due = 0.0;       // interest due on the written-down balance
  double blk_wdbalint_paid = 0.0;      // and paid this period
  double blk_ppen_paid = 0.0;          // prepayment penalty paid this period
  double blk_intshort_as_bal = 0.0;    // interest shortfall paid back as balance this period
  double blk_negam_int = 0.0;          // the period's interest lowered by NEGAM
  // A deal reset that sets the balance in its month subtracts the change here, so that the
  // moved balance is told apart from principal paid.
  double blk_per_adj_amt = 0.0;
  uint8_t blk_wd_flags = 0;            // bit 0: a rule wrote the block down this period
  uint8_t blk_int_paid_by_rule = 0;    // a rule paid the block interest this period
  uint8_t blk_paydown_state = CMO_PAYDOWN_NOT;
  uint8_t blk_keep_balance = 0;        // the balance is never rounded to 0 by a payment
  uint8_t blk_cleanup_state = CMO_CLEANUP_NONE;
};

struct cmo_tranche_post {
  double t_prin = 0.0;              // principal of the period
  double t_int = 0.0;               // interest of the period
  uint8_t t_pd_mode = 0;            // paid-down test: 0 never, 1 blocks, 2 balance, 3 like 2
  uint8_t t_pdwhen_mode = 0;        // test mode with PAID_DOWN_WHEN; 0 none
  uint8_t t_paiddown_in_cdu = 0;    // paid down as of the latest update file
  uint8_t t_stop_mark = 0;          // stop on pay-down: 0 not watched, 1 watched, 2 paid down
};
