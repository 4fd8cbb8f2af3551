// The date conventions a deal carries: its actual/actual denominator method, the day-count and
// business-day settings forced by the caller, its default business centre and the directory of
// its holiday files; and, in the deal environment, the table of business centres with their
// holiday calendars and the register of combined business-day conventions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/business_days.h"
#include "util/deal_daycount.h"

// Business centres are numbered 1 to CMO_MAX_BDCENTERS; slot 0 holds the empty name.
constexpr int32_t CMO_MAX_BDCENTERS = 255;
constexpr int32_t CMO_BDCENTER_SLOTS = CMO_MAX_BDCENTERS + 2;

// The business centres of a deal environment. The vectors get their slots on first use.
struct cmo_bdcenter_table {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<bdcalendar>> calendars;
  int32_t last = 0; // number of the last centre counted in
};

// The part of the deal environment that the date conventions use.
struct cmo_env_conventions {
  cmo_bdcenter_table bdcenters;
  // Combined conventions (COMBINATION), by index; a record's `count` is its index here.
  std::vector<std::unique_ptr<businessday>> v_comb_bdp;
};

// The deal record's date conventions.
struct cmo_conventions {
  uint8_t actualactual_denom_method = DC_DENOM_WAVG; // ACTUALACTUAL_DENOM_METHOD
  // Forced by the caller for cash-flow runs (read by every adjustment of the run) and for
  // statistics; absent when not forced.
  std::unique_ptr<businessday> forced_bd;
  std::unique_ptr<daycount> forced_dc;
  std::unique_ptr<businessday> stats_forced_bd;
  std::unique_ptr<daycount> stats_forced_dc;
  uint8_t no_roll = 0;  // forced business day -3: FOLLOWING-like rules do not roll
  std::string bdcenter; // the default business centre; "NYC" once first needed
  std::string idl_dir;  // directory prefix of the reference tables (holiday files)
};
