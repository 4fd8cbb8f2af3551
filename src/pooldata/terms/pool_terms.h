// Terms that agency pool data leave out and that follow from the pool's identity: the term,
// payment delay, WAC spread, balloon, graduated-payment steps and default ARM terms of a pool
// by its agency and pool type, the default ARM terms of FHLMC ARM pools, and the state of a
// ZIP code.
#pragma once

#include <cstdint>

struct mpl;

// The members of a pool's loan-engine block that the pool-type rules read or write. The pool
// data fixes load it from the pool's memory block and hand back what that block holds.
struct pool_info_block {
  int16_t mb_term;          // months; the original (amortising) term: in the term so far
  int16_t mb_delay;         // payment delay, days
  double mb_coupon;         // pool coupon, percent (read only)
  double mb_wac_spread;     // spread of the WAC over the coupon, percent
  int16_t mb_balloon;       // balloon term, months; 0 none
  double mb_gpm_rate;       // graduated-payment step rate, percent
  double mb_gpm_initrate;   // graduated-payment starting rate, percent
  char mb_gpm_type;         // 0 none, 1, 2 or 3
  int16_t mb_gpm_period;    // months between graduated-payment steps
  int16_t mb_arm_term_a;
  int16_t mb_arm_resetper;  // months
  double mb_arm_margin;
  double mb_arm_lifecap;
  double mb_arm_resetcap;   // cap on the rate change at a reset
  double mb_arm_term_b;
  double mb_arm_term_c;
  double mb_arm_term_d;
  double mb_arm_resetflr;   // floor on the rate change at a reset
  int16_t mb_arm_term_e;
  int16_t mb_arm_paymresetper; // months
};

// Sets the block's terms from the pool's agency, pool type and pool number: 0 when the pool
// type set them, 1 when a default rule chose the term, -1 when the agency or type is unknown.
// Some FNMA types also set the connection's day counts to ACTUAL360.
int32_t pool_info(mpl *m, pool_info_block *b);

// The ARM description of an FHLMC ARM pool, as far as its default terms go.
struct mpl_arm_record {
  int32_t arm_index;        // position in index_list; 8888 unknown
  int32_t arm_resetper;     // months
  double arm_resetcap;      // percent
  double arm_resetflr;      // percent
  int32_t arm_roundingmeth; // rounding method code
  int32_t arm_paymresetper; // months
  int32_t arm_pmtcapped;    // 1 payment caps or negative amortisation
  int32_t arm_convertable;  // 8888 unknown
};

// Default ARM terms of an FHLMC ARM pool by its prefix and the third digit of its pool number;
// always 0.
int32_t pool_info_arm_fhl(mpl_arm_record *arm, const mpl *m);

// Membership of an FNMA pool number in the fixed pool-number lists of the HY, MY, CI and CL
// pool types: 1 or 0.
int32_t pool_fnm_hy_15yr(const char *poolnum);
int32_t pool_fnm_my_25yr(const char *poolnum);
int32_t pool_fnm_ci_10yr(const char *poolnum);
int32_t pool_fnm_cl_20yr(const char *poolnum);

// The two-letter code of the ZIP code's first three digits: a state or territory, "XX" for
// prefixes of no state, "YY" for military post prefixes; null when the text does not begin
// with three digits.
const char *zipcode_to_state(const char *zip);
