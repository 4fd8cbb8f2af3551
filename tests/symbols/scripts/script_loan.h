// One loan for PREPAY script runs: a pool record, its memory block and work record with default
// and severity vectors of `n` periods (1-based), and a base prepayment assumption of 10 CPR.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "collateral/calculator/conversions.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

struct ScriptLoan {
  pool pl{};
  mb block{};
  mb_work w{};
  std::vector<double> defaults;
  std::vector<double> severity;
  explicit ScriptLoan(int32_t n)
      : defaults(static_cast<size_t>(n) + 1, 0.0), severity(static_cast<size_t>(n) + 1, 0.0) {
    std::strcpy(pl.pi_pnum, "L1");
    block.mb_workp = &w;
    block.mb_vdefault = defaults.data();
    block.hd.mb_n_vdefault = n;
    block.mb_vseverity = severity.data();
    block.hd.mb_n_vseverity = n;
    w.fx.w_prp_type = CMBS_PRP_CPR;
    w.fx.w_prp_rate = 10.0;
    w.fx.w_rate_div = 1200.0;
  }
  ScriptLoan(const ScriptLoan &) = delete;
  ScriptLoan &operator=(const ScriptLoan &) = delete;
};
