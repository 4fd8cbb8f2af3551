// Balances of tranches and notional blocks: a tranche's original balance at a date (the blocks'
// ORIGBAL_REDUCED_TO schedules honoured) and its current balance, the balance totals that fill
// the tranches' original balances after parsing, and the balance a notional block follows.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The tranche's original balance: over its block links, the block's original balance (at a
// positive `date`, the balance of its ORIGBAL_REDUCED_TO entry in force then) times the link's
// principal share. `cur` (optional) gets the current balance the same way. `mode` and the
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

// The balance totals of the deal. Of the modes, 10 with basis 1 (issue) is built: every
// tranche's t_origbal becomes its original balance; the result is their sum over the declared
// tranches. Other modes and bases raise "not supported yet".
double cmo_calc_bals(cmop deal, int32_t mode, int32_t basis, int32_t *ints, double *dbls);

// The notional balance of the block (`with` 1: what NOTIONAL WITH follows; 0: the coupon
// balance of NOTIONAL COUPON_BAL), also left in blk_accr_bal. `kind` -1 takes the block's own
// kind. Built for kinds NO and RULES (the block's balance) and TRANCHE and BLOCK (the named
// tranches' or blocks' balances, prorated to the block for NOTIONAL WITH); the other kinds
// raise "not supported yet". `begin` is not told apart yet.
double cm_notional_blkbal2(cmop deal, blkp b, int32_t with, int32_t prorate, int32_t begin,
                           int32_t kind);
