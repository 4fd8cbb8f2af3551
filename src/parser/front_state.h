// The per-deal state of the formula front end that the deal record does not carry itself: the
// marks that names in formulas set for the collateral runs, the current-loan context and the two
// clock dates that the evaluation wrappers move, and the define-variables' sticky levels opened
// by the wrappers. The record of a deal is made on first use and kept until it is forgotten.
#pragma once

#include <cstdint>

#include "deal/deal.h"

struct pool;
struct mb_work;

struct cmo_front_state {
  // Set by names in formulas, never cleared by the front end.
  uint8_t uses_coll_gross = 0;          // a gross collateral rate is read
  uint8_t uses_coll_netrate_mtgdue = 0; // the net rate on mortgage due is read
  uint8_t uses_prepay_speed = 0;        // PREPAY_SPEED occurs
  uint8_t tbal_senior_converted = 0;    // TBAL("SENIOR") was rewritten
  // The current-loan context: the pool whose cash flows are computed and its work record.
  pool *cur_pip = nullptr;
  mb_work *cur_loan_workp = nullptr;
  int32_t date1_date = 0;   // the date that the clock's first-period state gives it
  int32_t further_date = 0; // the further clock date that pool evaluations may move
  // Sticky levels of the dynamic define-variables: open levels, and marks to compute again.
  int32_t sticky_depth = 0;
  int32_t sticky_recompute_marks = 0;
};

// The front-end state of the deal, made empty on first use. Reached by the thread that parses or
// runs the deal.
cmo_front_state &cm_front_state(cmop deal);
// Drops the deal's record (its teardown, or a test that reuses the address).
void cm_front_state_forget(cmop deal);

// Flags of the define-variables' sticky levels.
enum : int32_t {
  CMO_STICKY_OPEN = 2,
  CMO_STICKY_RECOMPUTE = 4,
  CMO_STICKY_CLOSE = 8,
};
// Opens (2), marks to be computed again (4) or closes (8) a sticky level of the define-variables
// (the flags of cmo_reset_definevar_flags); flags may be combined. Counted here: the levels of
// the define-variables themselves are kept by their own layer.
void cm_front_sticky_level(cmop deal, int32_t flags);
