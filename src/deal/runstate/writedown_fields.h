// The writedown part of a deal's period run: what a block write-off books on a block besides
// its balance and its period and accumulated writedowns (which the block record holds), the
// unrealized and implied writedowns that credit support measures on a block, the principal each
// class's blocks were paid in the period and each collateral group's excess interest. Kept by
// block, class and group number beside the run's other state; the run set-up clears them.
#pragma once

#include <cstdint>
#include <vector>

struct cm_block_writedown {
  double liquidated = 0.0;  // gross amount written off in the block's last write-off
  double wd_accum2 = 0.0;   // second running total of its writedowns (blk_writedown the first)
  double credit_prin = 0.0; // principal paid by credit enhancements or paybacks this period
  // Additional interest paid to the block in the period by a redemption (the interest accrued
  // on what a special redemption redeems, an optional redemption's additional interest), and
  // the special redemption's copy of it. The block's interest paid of the period carries the
  // same amount, for the posting.
  double xint_paid = 0.0;
  double xint_paid_copy = 0.0;
  // What the special redemption itself put in credit_prin and xint_paid: taken off again at the
  // next period's start, so that a later payout does not pay it twice, while what other steps
  // of a month without payment rules put there (writedowns covered, paybacks) stays for the
  // payment month.
  double redeemed_prin = 0.0;
  double redeemed_xint = 0.0;
  // Unrealized writedowns, for the posting's reasons and for reason 4, each plain and
  // alternative; the change of the plain one in the period and what a write-off realized.
  double unreal_wd = 0.0;
  double unreal_wd_alt = 0.0;
  double unreal_wd4 = 0.0;
  double unreal_wd4_alt = 0.0;
  double unreal_wd_change = 0.0;
  double auw_change_rep = 0.0; // reported change: the change plus the period's writedown net of PIK
  double auw_grp = 0.0;        // unrealized writedown measured on the group-directed support
  double realized_wd = 0.0;
  double implied_wd = 0.0;  // writedown the implied-writedown measure found
  uint8_t uwd_on = 0;       // the block keeps unrealized writedowns
  // The combine-class writedown pass: 0 free, 1 armed for the MACR pass, 2 handled in it.
  uint8_t wd_pass_state = 0;
  int32_t b_no_uwd4 = 0;    // nonzero: left out of reason-4 unrealized writedowns unless forced
};

// What the class writedown books on a class: its writedown of the period (its blocks' period
// writedowns by their shares) and what the last writedown applied (the negative balance it left
// when it went past the balance).
struct cm_class_writedown {
  double wd_period = 0.0;
  double wd_applied = 0.0;
};

struct cmo_writedown_run {
  std::vector<cm_block_writedown> blocks; // by block number
  std::vector<cm_class_writedown> classes; // by class number
  std::vector<double> class_prin_paid;    // by class number: its blocks' principal paid
  std::vector<double> group_excess_int;   // by group number: the period's excess interest
  int32_t uwd_update_per = 0; // period in which unrealized writedowns were last updated; 0 none
};
