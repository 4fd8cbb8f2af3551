// The deal's PREPAY scripts and the state their runs keep on the deal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct scrhdl;
struct pool;

struct cmo_prepay_script_fields {
  scrhdl *primary_prepay_script = nullptr; // the default script of a loan's run (owned)
  // Named scripts of DEFINE PREPAY SCRIPT definitions, in the order read (owned), with their names.
  std::vector<scrhdl *> prepay_scripts;
  std::vector<std::string> prepay_script_names;
  std::string prepay_script;             // the DEFINE PREPAY SCRIPT text, merged into child deals
  uint8_t do_scale = 1;                  // SMM and prepayment-type values scale the current rate
  uint8_t prepayscript_recov_lag = 0;    // a parsed script sets RECOV_LAG
  uint8_t draw_rate_unit = 0;            // 11 DRAW_SMM, 12 DRAW_CPR
  uint8_t script_running = 0;            // a PREPAY script is running on the deal
  std::vector<double> vdelinq_rates;     // the deal's delinquency rates by deal period
  // Debug output of the DEBUG statement (top deal).
  int32_t prepayscript_debug_code = 0;   // bits of the DEBUG statement; 0 no debug file
  std::FILE *prepayscript_debug_file = nullptr; // open debug file, NULL until the first item (owned)
  int32_t prepayscript_debug_lastper = -1; // period of the last line started
  const pool *prepayscript_debug_lastpip = nullptr; // pool of the last loan heading
};
