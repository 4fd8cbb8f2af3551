// The deal fields of the period's interest step and of the blocks' start-of-period reset: the
// bonds' optimal interest and coupon-cap shortfall of the period, the interest mode, the gates
// and tolerances of the collection-account check, and the deal switches the paid-down tests of
// blocks read. The deal record carries one (`deal->intstep`).
#pragma once

#include <cstdint>

struct cmo_tolerance;

struct cmo_interest_step {
  double bond_int_optimal = 0.0; // the bonds' optimal interest of the period
  double bond_cpcap_short = 0.0; // the bonds' coupon-cap shortfall of the period
  uint8_t pay_optimal_int = 0;   // bond blocks leave their interest due for the rules
  uint8_t cmo_rules_pay_interest = 0; // a CLASS pay part or the class tree pays the interest
  uint8_t irr_resets = 0;        // IRR balances are reset from their additional-balance lists
  double int_cash_extra = 0.0;   // interest cash beside the collateral's, for the check
  // Gates of the collection-account check.
  uint8_t intchk_kind = 0;       // 2: the check runs
  int32_t intchk_sel = 0;        // 0: dated by intchk_date_a; else by intchk_date_b
  uint8_t intchk_late = 0;       // intchk_date_a must be after 20000430 instead of 19980430
  int32_t intchk_date_a = 0;     // yyyymmdd
  int32_t intchk_date_b = 0;     // yyyymmdd
  int32_t intchk_skip = 0;       // nonzero: no check
  uint8_t intchk_first = 0;      // 1: no check up to intchk_first_date
  int32_t intchk_first_date = 0; // yyyymmdd
  uint8_t intchk_topmode = 0;    // the top deal's mode: nonzero and not 5 checks every period
  // The shortfall tolerance of the check: a record (the deal's, not owned here), else the fixed
  // value. The surplus tolerance is the deal's INTEREST tolerance.
  const cmo_tolerance *int_short_tol = nullptr;
  double int_short_tol_value = 0.0;
  // Switches of the start-of-period reset and the collateral paid-down tests.
  uint8_t ndays_noflags = 0;       // the accrual set-up sets no flags
  uint8_t no_collat_paydown = 0;   // the collateral never counts as paid down
  uint8_t collatg_independent = 0; // blocks follow their own groups' pay-down
  uint8_t has_credit_matur = 0;    // blocks may carry credit maturity balances
};
