// Loan values that a collateral line may give as a plain number or as a formula in brackets
// (servicing fee, gross rate, ARM margin, reset periods, caps and floors, payment cap, current
// payment, minimum payment percentage, draws, payment-in-kind rate, index multiplier). A number,
// or a formula that turns out constant, yields its value; any other formula is kept on the
// loan's servicing record, to be evaluated period by period, and a starting value is returned.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Value kinds (cmpiserv_exprtype).
enum : int32_t {
  CMO_PIEXPR_SERVFEE = 0,
  CMO_PIEXPR_NETMARGIN = 1,
  CMO_PIEXPR_RESETPER = 2,
  CMO_PIEXPR_PAYM_RESETPER = 3,
  CMO_PIEXPR_CAPLIFE = 4,
  CMO_PIEXPR_CAPRESETPER = 5,
  CMO_PIEXPR_FLRRESETPER = 6,
  CMO_PIEXPR_FLRLIFE = 7,
  CMO_PIEXPR_PMTCAP = 8,
  CMO_PIEXPR_CURPMT = 9,
  CMO_PIEXPR_WAC = 10,
  CMO_PIEXPR_DRAW = 11,
  CMO_PIEXPR_DRAW_ADDITIONAL = 12,
  CMO_PIEXPR_PIKRATE = 13,
  CMO_PIEXPR_MINPMT_PCT = 14,
  CMO_PIEXPR_INDEX_MULTIPLIER = 15,
  CMO_PIEXPR_NKINDS = 16,
};

// The value of a cap, floor or payment cap written "N" or ignored by the settings: no limit.
constexpr double CMO_PIEXPR_NO_LIMIT = 999999.0;

// Message texts.
extern const char CMO_MSG_PIEXPR_INIT[];      // "For deal %.200s loan %s eval constant expr ..."
extern const char CMO_MSG_PIEXPR_DUP_CURPMT[]; // "For deal %.200s loan %s duplicated CURPMT/..."
extern const char CMO_MSG_PIEXPR_CURPMT_AMORT[]; // "can't have both CURPMT (expr) and AMORT FORMULA"
extern const char CMO_MSG_PIEXPR_BAD_KIND[];  // "For deal %.200s loan %s  Bad PISERV exprtype."

// The name of a kind in messages ("SERVFEE", "NETMARGIN", ...).
const char *cm_piexpr_kind_name(int32_t kind);

// Reads the value of `kind` at the cursor for the pool (arm: the ARM stage current on the line,
// or NULL) and returns its starting value; the two trailing arguments are not used.
double pars_dbl_or_piexpr(cmop deal, pool *pip, pi_arm *arm, int32_t kind, int32_t, int32_t);

// pars_dbl_or_piexpr for a value that stands among other terms of a collateral line: the word
// that an "N" value leaves under the cursor is passed over, so that the next term or keyword is
// read after it.
double cm_pars_loan_value(cmop deal, pool *pip, pi_arm *arm, int32_t kind);
