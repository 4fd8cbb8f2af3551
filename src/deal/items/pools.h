// The pool record (`pool`, a pool line of the deal's collateral) and its ARM, servicing and
// loan-attribute side records, as far as the run-state building blocks read and set them. The
// collateral parser fills the rest when it is built. A pool's run state (what a period run
// changes and a snapshot keeps) is its `pool_run` part.
#pragma once

#include <cstdint>

struct mb_work;
struct cmo;
struct pool;

// A step record of an ARM or step-up loan (first one: the pool's pi_arm).
struct pi_arm {
  pi_arm *arm_next;            // NEXTARM / NEXTSTAGE
  int32_t arm_start_age;       // loan age at which the step takes effect
  uint8_t arm_stepup;          // a STEPUP record
  int32_t arm_index;           // -999 none; -1 a step schedule instead of an index
  char *arm_subname;
  int32_t arm_tillreset;       // months till the next rate reset
  int32_t arm_reset_per;       // rate reset period in months
  int32_t arm_pay_tillreset;   // months till the next payment reset
  int32_t arm_pay_reset_per;   // payment reset period in months
  double arm_margin;
  double arm_lifecap;
  double arm_percap;
  double arm_lifefloor;
  double arm_perfloor;
  int32_t arm_nsteps;          // step schedule
  int32_t *arm_step_months;    // loan ages
  double *arm_step_coupons;    // coupon increments
  double *arm_step_servs;      // servicing increments, or NULL
};

// A servicing stage (payments per year) of a pool.
struct cmpiserv {
  cmpiserv *serv_next;
  int32_t serv_start_age;
  int32_t serv_pays_per_year;  // payments per year; below 1: monthly
  uint8_t serv_flags;          // bit value 4: a feature modelled period by period
  uint8_t serv_special;        // special-servicing field
  uint32_t cmpiserv_flags;     // bit value 0x20000: SEASONED
  uint32_t cmpiserv_flags2;    // bit value 0x80: the record was made by a SEASONED WALA
  pool *serv_phase_loan;       // a phase of a PHASE loan: the loan's own pool record; else NULL
};
constexpr uint32_t CMO_SERV_SEASONED = 0x20000;
constexpr uint32_t CMO_SERV_MADE_BY_SEASONED = 0x80;
constexpr uint8_t CMO_SERV_PER_PERIOD_FLAG = 4;

// Loan attributes read here.
struct loanattr {
  int32_t la_payday;           // the loan's pay day of month; 0 none
  int32_t la_draw_term;        // DRAW_TERM, months
  double la_firstn_accrual_days; // 1 FIRSTN_ACCRUAL_DAYS, 2 FIRSTN_ACCRUAL_DAYS DEAL
  char *la_comm_address;       // the commercial address after STATE, as written (owned)
  char *la_address;            // ADDRESS (owned)
  char *la_city;               // CITY (owned)
};

// The loan-feature record (quantity, its multiplier and an adjustment total).
struct loanfeat {
  double lf_quantity;
  double lf_multiplier;
  double lf_adjust_total;
};

// The subset groups a pool belongs to: entries 1 to sl_count of the group numbers and their
// membership codes (nonzero: the pool is in the group); entry 0 of the numbers is the list's
// state word (-1 while exclusion codes are being refreshed). A negative count asks for the
// list to be built again.
struct pi_subset_list {
  int16_t sl_count;
  int16_t *sl_groupnos;
  int8_t *sl_codes;
};

// The pool's internal block: its own stage list and its subset-group list.
struct pi_internal {
  cmpiserv *pint_stages;
  pi_subset_list *pint_subset_groups;
};

// How a pool line takes part in the deal's amounts when the deal weighs pools by their
// participation: code 0 none (counts whole), 2 counts negated, any other code not at all; the
// fraction, when given, scales it.
struct pi_participation {
  int8_t part_code;
  uint8_t part_has_fraction;
  double part_fraction;
};

// The bond record of a pool line that is a bond.
struct pi_bond {
  uint8_t bd_bullet;           // the bond repays in full at maturity
  int32_t bd_coupons_per_year;
};

// Pool categories (pool_category_namelist).
constexpr int32_t CMO_POOL_CAT_REVENUE = 14;

// What a period run changes of a pool line.
struct pool_run {
  double pr_cur_balance;
  mb_work *pi_workp; // the pool's work record, when made ahead of a run
};

struct pool {
  pool *pi_next;
  int32_t pi_agency;     // 0 GNMA ... 7 GNM2
  char pi_pnum[32];      // the loan's name (its pool number), as messages give it
  char pi_state[3];      // STATE: two letters
  char pi_zip[6];        // STATE ... ZIP code: five characters
  int32_t pi_remterm;
  int32_t pi_remterm2;
  int32_t pi_age1;
  int32_t pi_age2;
  int32_t pi_loan_age;   // negative: none
  double pi_factor;
  double pi_balance;
  double pi_actual_factor;
  double pi_coupon;
  double pi_origbal;
  double pi_servrate;
  int32_t pi_groupno;
  int32_t pi_category;
  pi_arm *pi_armp;
  loanfeat *pi_featp;
  cmpiserv *pi_servp;
  loanattr *pi_attrp;
  pi_internal *pi_internalp;
  cmo *pi_owner;         // the deal that holds the line
  cmo *pi_child;         // non-NULL when the line stands for a child deal
  // The terms the collateral conversion reads.
  uint8_t pi_balloon_mode;
  uint8_t pi_io;          // interest only
  uint8_t pi_amort_type;  // index into pool_amort_namelist
  uint8_t pi_loan_kind;   // 0 ordinary, 1 GPM, 2 TPM, 4 prefunded
  int8_t pi_delay;        // payment delay, days
  int32_t pi_origterm;
  int32_t pi_bv_remterm;  // remaining term of the bond-value terms
  int32_t pi_balloon;     // balloon month as an age
  int32_t pi_noamort_mos; // positive: months before amortisation; negative: -deal schedule
  int32_t pi_kind_mos;
  int32_t pi_bv_age;
  int32_t pi_stated_age;  // -999 not given
  int32_t pi_wala;
  double pi_actfactor;    // the GNMA actual factor
  double pi_netrate;
  double pi_bv_servrate;
  double pi_int_pct;
  double pi_prin_pct;
  double pi_curbal;
  double pi_curpmt;
  double pi_kind_coupon;
  double pi_kind_rate;
  double *pi_vmixed_sched; // the MIXED amortisation schedule
  double *pi_xrs_frac;     // share of each pass-through rate band of its group, or NULL
  pi_participation pi_part;
  pi_bond *pi_bondp;       // the bond record, or NULL
  pool_run run;
};
