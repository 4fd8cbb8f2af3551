// The record of the formula front end's per-deal state, carried by the deal record as its member
// `front`: the marks that names in formulas set for the collateral runs, the current-loan
// context and the two clock dates that the evaluation wrappers move, and the define-variables'
// sticky levels opened by the wrappers. Plain fields only, so that the deal record can hold it
// without knowing the front end; parser/front/front_state.h gives the operations on it.
#pragma once

#include <cstdint>

struct pool;
struct mb_work;
struct mb;
struct wstl;

struct cmo_front_state {
  // Set by names in formulas, never cleared by the front end.
  uint8_t uses_coll_gross = 0;          // a gross collateral rate is read
  uint8_t uses_coll_netrate_mtgdue = 0; // the net rate on mortgage due is read
  uint8_t uses_prepay_speed = 0;        // PREPAY_SPEED occurs
  uint8_t tbal_senior_converted = 0;    // TBAL("SENIOR") was rewritten
  // The current-loan context: the pool whose cash flows are computed, its work record and its
  // LOANVAL store.
  pool *cur_pip = nullptr;
  mb_work *cur_loan_workp = nullptr;
  void *cur_loan_aux = nullptr; // the current loan's LOANVAL store
  mb *cur_loan_mbp = nullptr; // the memory block of the loan being projected, or NULL
  // The student-loan state LOAN_STUDENT() and the exclusion formulas read: a transfer cohort's
  // while the period end adds the cohorts into their groups; NULL: the current loan's own.
  wstl *cur_loan_wstlp = nullptr;
  int32_t date1_date = 0;   // the date that the clock's first-period state gives it
  int32_t further_date = 0; // the further clock date that pool evaluations may move
  // Sticky levels of the dynamic define-variables: open levels, and marks to compute again.
  int32_t sticky_depth = 0;
  int32_t sticky_recompute_marks = 0;
};
