// One ocmo_stats call: the position it analyses and what its steps hand each other. The set-up
// (checks, forced conventions, the statistics cash flows, windows) and the measures (average
// lives, the price/yield mode, risk measures) work on it in the entry's order.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

struct ocmo_stats_call {
  OCMO *h;
  cmop deal;
  int32_t trno;
  double face;
  int32_t mode;        // price/yield mode without the current-period flag
  double py_val;
  int32_t curper_flag; // 128 or 0
  mb *block = nullptr; // the statistics cash-flow block (the utility memory block)
  double basis = 0.0;  // price/yield basis amount of the position
  double current = 0.0; // current amount of the position
  int32_t dm_index = -1;
  bool done = false;   // the remaining steps are skipped (the call goes to its end)
};

// Marks the price, yield, risk and money fields not computable, and with `wal` the average
// lives too; the accrued fields are left.
void ocm_set_bad_results(OCMO *h, int32_t wal);

// The checks of the position (override vectors, tranche number and run prerequisite), each
// raising its message; then the not-computable marks.
void cm_stats_check_position(ocmo_stats_call &c);
// The forced statistics day count and business day; refuses the per-period day count.
void cm_stats_forced_conventions(ocmo_stats_call &c);
// The statistics cash flows of the tranche, the override vectors or the parameter record.
void cm_stats_build_cashflows(ocmo_stats_call &c);
// The discount-margin index and settings, the period windows and the accrued percentage.
void cm_stats_windows_and_accrued(ocmo_stats_call &c);

// The average lives, the price/yield pair of the mode and the risk measures.
void cm_stats_average_lives(ocmo_stats_call &c);
void cm_stats_price_yield(ocmo_stats_call &c);
void cm_stats_risk_measures(ocmo_stats_call &c);
// At error-checking level 20 or more: a tranche of the run whose balance at its maturity is
// above the paid-down tolerance raises "OCMO_STATS: tranche \"%s\" not paid down (%.2f)" with
// code 20 (the error routine decides whether that ends the call).
void cm_stats_paid_down_check(ocmo_stats_call &c);
