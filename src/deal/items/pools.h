// The pool record (`pool`, one collateral line of the deal) with its side records: ARM steps,
// servicing stages, loan attributes, the internal block and its shared dummies, participation
// and bond records. Its operations (creation, copy on write of the internal block, the balance
// rule, freeing) are in deal/items/pool_record.h. A pool's run state (what a period run changes
// and a snapshot keeps) is its `pool_run` part.
#pragma once

#include <cstdint>

struct OCMO;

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

// The arrears of a loan (ARREARAGE): what the line gives; the loan models keep their work on
// the arrears in their own records.
struct cmpiserv_arrearage {
  double arr_curbal;           // CURBAL
  double arr_curpmt;           // CURPMT
  double arr_orig_pi;          // ORIG_PI: original payment of principal and interest
  int32_t arr_remterm;         // REMTERM, months
};

// Deferred interest of a loan (DEFERINT): interest that accrues now and is repaid later.
struct cmpiserv_deferint {
  int32_t di_kind;             // 2 for every DEFERINT
  int32_t di_repay;            // REPAY: 0 FULL, 1 INSTALLMENT_INC_SACTERM, 2 INSTALLMENT, 3 SCHEDULE
  int32_t di_repay_nsched;     // months of the repayment schedule; 0 until a schedule block
  double *di_repay_sched;      // per loan month, the fraction repaid (owned), or NULL
  int32_t di_next_repay;       // NEXT_REPAY_DATE as a loan month
  int32_t di_compound;         // COMPOUND: 0 FALSE, 1 TRUE, 2 AMORTTRUE
  int32_t di_sacterm;          // SACTERM, months; 9999 FULL
  double di_curamt;            // CURAMT; -1 ROLL_FROM_ISSUE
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
  pool *serv_unmodified_pip;   // the loan's terms before modification (UNMODIFIED; owned)
  int32_t serv_min_origterm;   // MIN_ORIGTERM
  int32_t serv_maturity_date;  // yyyymmdd, when the remaining term was given as a date
  // Two links to related pools: a paid-down pool stays while the first is set or the second
  // names the pool itself (references, not owned).
  pool *serv_link_first;
  pool *serv_link_second;
  uint8_t serv_no_remterm_check; // nonzero: the loan is exempt from the 960-month check
  int32_t cmpiserv_prefund_nmos; // prefund months still to come when the deal bought the loan
  cmpiserv_arrearage *cmpiserv_arrearagep; // ARREARAGE (owned), or NULL
  cmpiserv_deferint *cmpiserv_deferintp;   // DEFERINT (owned), or NULL
  uint8_t serv_forb_treatment; // FORBEARANCE_AMOUNT: 0 none, 1 AS_LOSS, 2 AS_NONPBAL, 3 mixed
  double serv_forb_amount;     // the total forbearance amount
  double serv_forb_loss;       // the amount treated AS_LOSS
  double serv_forb_nonpbal;    // the amount treated AS_NONPBAL
  double serv_forb_factor;     // 1 once an amount is given
  // Loan values given as formulas (expressions, owned links), evaluated period by period.
  char *cmpiserv_expr_servfee;
  char *cmpiserv_expr_margin;
  char *cmpiserv_expr_resetper;
  char *cmpiserv_expr_paym_resetper;
  char *cmpiserv_expr_caplife;
  char *cmpiserv_expr_capresetper;
  char *cmpiserv_expr_flrresetper;
  char *cmpiserv_expr_flrlife;
  char *cmpiserv_expr_pmtcap;
  char *cmpiserv_expr_curpmt;
  char *cmpiserv_expr_grossrate;
  char *cmpiserv_expr_draw;
  char *cmpiserv_expr_minpmt_pct;
  char *cmpiserv_expr_index_mult;
  char *cmpiserv_expr_amort;   // AMORT FORMULA
};
constexpr uint32_t CMO_SERV_SEASONED = 0x20000;
constexpr uint32_t CMO_SERV_MIN_ORIGTERM = 0x4;     // also: the servicing fee has a day count
constexpr uint32_t CMO_SERV_MATURITY_DATE = 0x80000;
constexpr uint32_t CMO_SERV_NEXTSTAGE = 0x1000;    // the loan uses NEXTSTAGE
constexpr uint32_t CMO_SERV_MADE_BY_SEASONED = 0x80;
constexpr uint32_t CMO_SERV_KEYWORD_FORMULA = 0x4;    // loan-level features given (as MIN_ORIGTERM)
constexpr uint32_t CMO_SERV_VAR_SCHEDULE = 0x8;       // a kept formula reads run-time symbols
constexpr uint32_t CMO_SERV_HAS_FORMULA = 0x10000;    // holds a balance or payment formula
constexpr uint32_t CMO_SERV_DRAW_ADDITIONAL = 0x2;    // the DRAW formula is of kind 12
constexpr uint8_t CMO_SERV_PER_PERIOD_FLAG = 4;

// Loan attributes read here.
struct loanattr {
  int32_t la_payday;           // the loan's pay day of month; 0 none
  int32_t la_intreset_day;     // the loan's interest-reset day of month; below 1 none
  int32_t la_draw_term;        // DRAW_TERM, months
  double la_firstn_accrual_days; // 1 FIRSTN_ACCRUAL_DAYS, 2 FIRSTN_ACCRUAL_DAYS DEAL
  char *la_comm_address;       // the commercial address after STATE, as written (owned)
  char *la_address;            // ADDRESS (owned)
  char *la_city;               // CITY (owned)
  char *la_comm_name;          // the loan's commercial name after ID (owned)
  pool *la_note_main_pool;     // the main pool of the loan's note association, or NULL
  uint8_t la_tba;              // TBA mark: 1 TBA, 2 TBA BOUGHT, 0 none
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

// The pool's internal block. Two shared read-only blocks stand for pools without a private one:
// CMO_PI_INTERNAL_DUMMY_NOT_SETUP (subset state 0xFFFF: subset groups not set up) and
// CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP (all zero). A writer first gives the pool a private
// copy (cm_pi_private_internal, deal/items/pool_record.h); the private block belongs to the pool.
struct pi_asset_info {
  char *ai_saved_pnum;      // the saved pool name of a re-REMIC representative line (owned)
  char *ai_saved_tranche;   // the saved tranche name (owned)
  uint8_t ai_reinv;         // the line is reinvestment collateral
  double ai_ref_value;      // -1e-20 at creation
};
struct pi_internal {
  uint16_t pint_subset_state;     // 0xFFFF: subset groups not set up
  cmpiserv *pint_stages;
  pi_subset_list *pint_subset_groups;
  pi_asset_info *pint_asset_info; // owned
  pi_arm *pint_saved_arm;         // an alternative ARM step chain (owned)
  void *pint_userdata;            // the caller's user-data word of the pool
};
constexpr uint16_t CMO_PI_SUBSETS_NOT_SETUP = 0xFFFF;
extern const pi_internal CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
extern const pi_internal CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;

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
  uint8_t bd_initialised;      // set by the B line that made the record
};

// Records a pool owns whose fields come with the keywords and services that fill them.
struct pool_loanstat {}; // LOANSTAT
struct ymp {};        // prepayment penalty (yield maintenance)
struct pi_cluster {}; // cluster information of a pool that stands for a cluster of loans

// Pool categories (pool_category_namelist).
constexpr int8_t CMO_POOL_CAT_POOL = 0;
constexpr int8_t CMO_POOL_CAT_REMIC = 2;
constexpr int8_t CMO_POOL_CAT_SWAP = 8;
constexpr int8_t CMO_POOL_CAT_CASH = 9;
constexpr int8_t CMO_POOL_CAT_REVENUE = 14;

// Agency codes (index in ocmoagency_name_mbs) that the line parser sets itself.
constexpr int32_t CMO_AGENCY_GNMA = 0;
constexpr int32_t CMO_AGENCY_FNMA = 1;
constexpr int32_t CMO_AGENCY_FHLMC = 2;
constexpr int32_t CMO_AGENCY_UST = 3;
constexpr int32_t CMO_AGENCY_CASH = 4;
constexpr int32_t CMO_AGENCY_GNM2 = 7;
constexpr int32_t CMO_AGENCY_WL = 10;
constexpr int32_t CMO_AGENCY_LL = 90;

// Unset markers of the pool's terms and amounts, and the NO_CHECK marker.
constexpr int32_t CMO_PI_UNSET_INT = -999;
constexpr double CMO_PI_UNSET_DBL = -1e20;
constexpr double CMO_PI_NO_CHECK_MARK = 1.234567e-14;
constexpr int CMO_PI_NAME_SIZE = 21;   // pi_pnum and pi_pooltype: 20 characters and a terminator
constexpr int CMO_PI_XRS_SLOTS = 11;   // pi_xrs_frac: XRS_n at n - 1, XRS_PO at 1, XRS_IO at 3
constexpr int CMO_PI_HIST_LEN = 6;     // prepayment history entries

// What a period run changes of a pool line.
struct pool_run {
  double pr_cur_balance;
  mb_work *pi_workp; // the pool's loan-engine work record, when made ahead of a run
};

// One collateral line: an agency pool, a whole loan, a re-securitised tranche of a child deal, a
// bond, a swap or a whole-business asset. Allocated zero-filled through the deal's context with
// pi_internalp on CMO_PI_INTERNAL_DUMMY_NOT_SETUP (cm_new_pip); the line parser presets the unset
// markers, the completion replaces what is left of them by defaults.
struct pool {
  pool *pi_next;               // next pool of the list that holds it; NULL: last
  void *pi_userp;              // the pool's user record (owned)
  int32_t pi_agency;           // index in ocmoagency_name_mbs; 10 (WL) before a line but C
  int8_t pi_category;          // index in pool_category_namelist; 0: the deal's default
  char pi_pnum[CMO_PI_NAME_SIZE];     // pool number or loan name; a C line's child deal name
  char pi_pooltype[CMO_PI_NAME_SIZE]; // pool type word ("00" generic) or a C line's tranche
  char *pi_pnum_long;          // the "@" long form of the name (owned), or NULL
  char *pi_pooltype_long;      // the long form of the pool type (owned), or NULL
  char pi_mega_prefix;         // mega-pool prefix letter 'A'..'Z' of FULL_x; anything else: none
  int8_t pi_balloon_sched;     // index in balloonsched_list; 5: not a balloon loan
  int8_t pi_balloon_io;        // BALLOON IO was given
  uint8_t pi_amort_type;       // index in pool_amort_namelist
  int8_t pi_coupon_type;       // 0 none, 1 WAC, 2 ADDON, 3 UP_FRONT_FEE
  uint8_t pi_gtpm_kind;        // 0 ordinary, 1 GPM, 2 TPM, 4 prefunded
  int8_t pi_mega;              // a mega or giant pool
  uint8_t pi_delay_days;       // payment delay, days
  int8_t pi_reinv_days;        // REINV_DAYS; below 1 after the line: computed
  int8_t pi_component;         // a COMPONENT loan
  int8_t pi_daycount;          // day-count method code in force
  int8_t pi_businessday;       // business-day method code; -1 default
  int8_t pi_serv_businessday;  // servicing business-day method code; -1 default
  int32_t pi_origterm;         // months; -999 unset
  int32_t pi_remterm;          // months; -999 unset, 0 when never given
  int32_t pi_bv_remterm;       // book-value remaining term; -999, pi_remterm when never given
  int32_t pi_balloon;          // balloon month as an age; -999; 0 no balloon
  int32_t pi_noamort_mos;      // months before amortisation; 9999 never; negative: -deal schedule
  int32_t pi_prefund_mos;      // prefund months of a prefunded loan; the GPM/TPM term
  int32_t pi_bv_wala;          // book-value age; -999; pi_origterm - pi_bv_remterm
  int32_t pi_pars_wala;        // age as given on the line; -999; 0 when never given
  int32_t pi_wala;             // loan age; -999
  int32_t pi_cftype;           // cash-flow type code (ocmocftype_name_list)
  double pi_factor;            // current fraction of the original balance (balance rule)
  double pi_factor_pars;       // copies taken by the completion
  double pi_factor_prev;
  double pi_actfactor;         // the GNMA actual factor
  double pi_wac;               // coupon; net of the servicing fee after the completion
  double pi_origbal;           // original balance; a C line's fraction (USE_ALL: -1.0)
  double pi_servfee;           // servicing fee; -1e20 when its formula supplies it
  double pi_gdi_servfee;       // the positional value after the servicing fee
  double pi_pct;               // principal percentage (100 before every main line)
  double pi_int_pct;           // interest percentage (100 before every main line)
  double pi_init_percap;       // INIT_PERCAP (1 before every main line)
  double pi_curbal;            // current balance
  double pi_curpmt;            // current payment (CURPMT)
  double pi_bvcap;             // BVCAP
  double pi_init_bv;           // INIT_BV
  double pi_cftype32_val;      // GPM/TPM graduation rate; CFMAX 0: -1e-10
  double pi_gtpm_val2;         // GPM/TPM third number; NO_CHECK marker on C lines, mega pools
  double pi_prefund_rate;      // PREFUND ... AT rate (net of the servicing fee unless NET)
  double pi_prefund_net;       // 1e-12 after AT NET, else 0
  void *pi_owned;              // an allocation the pool owns, freed with it
  double *pi_xrs_frac;         // CMO_PI_XRS_SLOTS strip fractions (owned), or NULL
  int32_t pi_groupno;          // collateral group number
  float pi_psa_hist[CMO_PI_HIST_LEN]; // PSA (or MHP) prepayment history, oldest first
  float pi_cpr_hist[CMO_PI_HIST_LEN]; // CPR prepayment history
  loanattr *pi_loanattrp;      // loan-attribute record (owned), made on first use
  pool_loanstat *pi_loanstatp;      // loan-status record (owned)
  ymp *pi_ymp;                 // prepayment-penalty record (owned)
  pi_arm *pi_armp;             // first ARM step record (owned chain); NULL: not an ARM
  pi_bond *pi_bondp;           // bond record of a B line (owned)
  cmpiserv *pi_cmpiservp;      // servicing and feature stages (owned chain)
  float pi_ltv;
  float pi_cur_ltv;
  float pi_ltv2;
  OCMO *pi_ocmop;              // public handle of the pool's deal
  OCMO *pi_ocmop_child;        // public handle of the child deal behind the pool
  cmo *pi_cmop;                // the child deal record behind the pool, or NULL
  uint8_t pi_cmop_override;    // the override-asset callback supplied the pool's data
  pi_cluster *pi_clusterp;     // cluster information (owned)
  const pi_internal *pi_internalp; // a shared dummy block or the pool's own private block
  // Read by the collateral conversion and the run state under their own names.
  uint8_t pi_io;               // interest only
  uint8_t pi_balloon_mode;     // balloon handling code of the loan engine
  double pi_kind_coupon;       // coupon and rate of a prefunded or graduated loan
  double pi_kind_rate;
  double pi_bv_servrate;       // servicing rate of the book-value terms
  double *pi_vmixed_sched;     // the MIXED amortisation schedule
  pi_participation pi_part;
  loanfeat *pi_featp;
  char pi_state[3];            // STATE: two letters
  char pi_zip[6];              // STATE ... ZIP code: five characters
  cmo *pi_owner;               // the deal that holds the line
  int32_t pi_remterm2;
  int32_t pi_age1;
  int32_t pi_age2;
  int32_t pi_loan_age;         // negative: none
  double pi_balance;
  double pi_actual_factor;
  pool_run run;
};
