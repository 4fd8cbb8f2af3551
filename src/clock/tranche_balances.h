// Balances of tranches and notional blocks: a tranche's original balance at a date (the blocks'
// ORIGBAL_REDUCED_TO schedules honoured) and its current balance, the balance totals that fill
// the tranches' original balances after parsing, and the balance a notional block follows.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The tranche's original balance: over its block links, the block's original balance (at a
// positive `date`, the balance of its ORIGBAL_REDUCED_TO entry in force then, its schedule's
// head balance before the first entry) times the link's principal share. `cur` (optional) gets the current balance the same way. `mode` and the
// second date are not told apart yet.
double cm_get_tr_orig_bal(cmop deal, tranche *t, int32_t mode, int32_t date, int32_t date2,
                          double *cur);
// The tranche's current (`current` 1) or original balance over its block links with their
// principal shares; with `skip_notional` the NOTIONAL WITH blocks of a partly notional tranche
// are left out.
double cm_tr_curbal(cmop deal, tranche *t, int current, int skip_notional);

// The tranche's price/yield factor, kept in t_factor and returned: current over original
// balance; below an original balance of 0.0005 over the price/yield original balance (the
// second balance slot) when that one is not below it; else 0.
double cm_calc_tranche_py_factor(cmop deal, tranche *t);

// Bases of cmo_calc_bals.
enum : int32_t {
  CMO_BALS_ISSUE = 1,        // original balances as of issue
  CMO_BALS_BASE_CDU = 2,     // balances as of the base update file
  CMO_BALS_LATEST_CDU = 4,   // balances as of the latest update file
  CMO_BALS_CURRENT = 16,     // current balances
  CMO_BALS_ISSUED_BY_NOW = 32, // original balances of the blocks created by the current date
};
// Flags of cmo_calc_bals.
enum : int32_t {
  CMO_BALS_FILL_ORIGBALS = 2, // basis 1 only: every tranche's t_origbal becomes its original
  CMO_BALS_DEAL_PAIR = 8,     // keep the basis's deal balance and its unsupported part
  CMO_BALS_PER_TRANCHE = 32,  // write the per-tranche marks and balances into the two lists
};

// The balance totals of the deal for one basis. A block's balance of the basis: issue its
// original balance; base and latest update the balance the latest update file left (the base
// update's is known only when it is the latest update: another base raises "not supported
// yet"); current its current balance; issued-by-now its original balance times FACTOR, 0 for
// a block whose CREATION date is after the current date. A tranche's balance of the basis is
// the sum over its block links times their principal shares. The deal balance adds, over the
// tranches that count in it (declared, not OUTSIDE_OF_DEAL), the balances of their blocks that
// are not notional; its unsupported part those of tranches excluded from credit support. The
// deal balance is kept as the basis's total in clock.bal_totals (basis 1 also as deal_orig_bal)
// and returned; flag 8 keeps the unsupported part beside it. Flag 32 first clears both lists
// (each optional) over tranche numbers 0 to the number of tranches, then writes for each tranche
// 1 in the int list when it counts in the deal balance and its balance of the basis in the
// double list. Other bases and flag bits raise "Balance totals <what> is not supported yet".
double cmo_calc_bals(cmop deal, int32_t flags, int32_t basis, int32_t *ints, double *dbls);

// Keeps every block's current balance as its balance of the latest update file; the driver
// calls it once the latest update file is read.
void cm_keep_latest_cdu_bals(cmop deal);

extern const char CMO_MSG_NOTIONAL_SCHED_START[];
// "Deal %.200s, schedule %.100s has starting value of %.2f != tranche %.100s block's orig bal of
// %.2f" (grade 1)

// The notional balance of the block (`with` 1: what NOTIONAL WITH follows; 0: the coupon
// balance of NOTIONAL COUPON_BAL), also left in blk_accr_bal; `begin` 1 asks for the balance at
// the beginning of the period, 0 for the current state. `kind` -1 takes the block's own kind.
//   NO, RULES: the block's current balance.
//   TRANCHE, BLOCK: the named tranches' or blocks' balances, prorated to the block for NOTIONAL
//     WITH.
//   SCHEDULE: the schedule's value at the current date moved by -1 month for `begin` and +1
//     for NOTIONAL WITH SCHEDULE BEGIN; a schedule number outside the parsed schedules is
//     refused. At grade 1 a schedule whose positive first value is not the block's original
//     balance raises CMO_MSG_NOTIONAL_SCHED_START. With BALANCE_LIMIT (a BEGIN or END formula)
//     the smaller of the schedule's value and the FORMULA kind's.
// DEAL, FORMULA and GROUP raise "Notional balance of kind <k> is not supported yet" and give 0.
double cm_notional_blkbal2(cmop deal, blkp b, int32_t with, int32_t prorate, int32_t begin,
                           int32_t kind);
