// The pool engines of a deal paid period by period: each pool's loan-calculator block lives from
// one collateral period to the next, so that every period goes on from where the pool's last one
// ended. The record is the deal copy's own (its collateral-run record holds it), made on the
// pool's first period and released when the deal leaves or re-enters payment-by-payment mode and
// when the deal is freed.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

// One pool's engine state across collateral periods.
struct cmo_pmt2pmt_engine {
  mb *block = nullptr;   // the pool's own calculator block (owned), on pool periods
  int32_t end_per = -1;  // the pool period at which the loan ended; -1 while it runs
  // A re-securitised pool's share of its child tranche in the period before, which its opening
  // values of a period are read at.
  double prev_frac = 0.0;
  // A re-securitised pool run in whole-run form: the child's flows of the whole run, filled in
  // the first period (owned), and the last period they cover.
  mb *full_run = nullptr;
  int32_t full_run_n = 0;
};

// The pool's engine state; `fresh` drops what an earlier run left and makes a block shaped after
// the deal's pool block.
cmo_pmt2pmt_engine &cm_pmt2pmt_engine(cmop deal, const pool *pip, bool fresh);
// Releases the pool's engine (nothing when it has none).
void cm_release_pmt2pmt_engine(cmop deal, const pool *pip);
// Releases every pool engine of the deal (nothing when it has none).
void cm_release_pmt2pmt_engines(cmop deal);
