// The holdback record of one collateral group and account kind (`ahbp`) and what it does on its
// own: built from the caller's `ocmoahb` with its release fractions cleaned, the period's
// holdback with the carry of what the account could not give, the booking of a new holdback into
// the release and loss schedules, and the release of what falls due. The caller of these steps
// applies the amounts they return to the group's account; the group-tree spreading, the
// aggregate-only groups and the period step's calls sit above this record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"

// The deal's copy of the caller's record: the header and its two vectors. The copy's release
// vector is cleaned in place at set-up (fractions in 0..1, summing to at most 1).
struct cm_ahb_settings {
  ocmoahb rec{};
  std::vector<double> holdback; // ocmoahb_n_holdback + 1 entries
  std::vector<double> release;  // ocmoahb_n_release + 1 entries (zeros when the caller gave none)
};

struct ahbp {
  std::unique_ptr<cm_ahb_settings> ahb_settings; // set on the named group only
  int32_t ahb_loss_lag = 0;         // periods until the unreleased part is written off
  double ahb_unreleased_frac = 0.0; // share of a holdback never released
  int32_t ahb_n_release = 0;        // release fractions in use (1..n)
  // The release fractions (entry j: released j periods later); the named group's copy, shared
  // by the records that took the named group's schedule. NULL: an aggregate-only record.
  const double *ahb_v_release = nullptr;
  std::vector<double> ahb_v_sched_release; // entry j: falls due j periods from now
  std::vector<double> ahb_v_sched_loss;    // entry j: written off j periods from now
  double ahb_new = 0.0;       // withheld from the account in the current period
  double ahb_new_check = 0.0; // the named group's own figure, to check the spreading
  double ahb_ratio = 0.0;     // fraction of the account withheld in the current period
  double ahb_carry = 0.0;     // not withheld; added to the next period's holdback
  double ahb_released = 0.0;  // released amounts, running total
  double ahb_lost = 0.0;      // written-off amounts, running total
  // This period's share of the two running totals: what the aggregate-only groups above take
  // in, so that they apply each period's movements once and not the totals again every period.
  double ahb_per_released = 0.0;
  double ahb_per_lost = 0.0;
};

// An amount to add to a group's account in the current collateral period, with its loss part.
struct cm_ahb_movement {
  double amount = 0.0;
  double loss = 0.0;
};

// The record of a named group from the caller's record: copies it, cleans the release
// fractions and sets the schedule fields. A NULL holdback vector raises "null
// ocmoahb_v_holdback"; NULL comes back when that error returns.
std::unique_ptr<ahbp> cm_ahb_from_settings(cmop deal, const ocmoahb &settings);

// Gives `r` the schedule of `from` (loss lag, unreleased share, release fractions) with fresh
// zero schedule vectors: a subgroup of a named group or a subset group whose members share one.
void cm_ahb_copy_schedule(ahbp &r, const ahbp &from);

// The named group's holdback for collateral period p (step of the period): `account_before` is
// the account before this period's release, `account` after it. Adds the carry, withholds at
// most a positive account and carries the rest; sets ahb_new, ahb_new_check and ahb_ratio.
double cm_ahb_period_holdback(ahbp &r, int32_t p, double account_before, double account);

// Books ahb_new into the schedules: the released shares for later periods (a negative
// holdback is not scheduled but lost at once), the unreleased share lost now or after the loss
// lag. Returns what the account gives up: -ahb_new with the loss of this period.
cm_ahb_movement cm_ahb_book_new(ahbp &r);

// Moves the schedules one period on and returns the release and write-off that fall due; with
// `empty_all`, everything still scheduled (entry 0, handled already, not counted again). Adds
// them to the running totals.
cm_ahb_movement cm_ahb_release(ahbp &r, bool empty_all);

// Start of a period's holdback step: clears this period's released and lost amounts.
void cm_ahb_start_period(ahbp &r);

// Run start: clears the carry and both schedules; the running totals stay.
void cm_ahb_init_status(ahbp &r);
