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

struct cmpiserv;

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
  cmpiserv *piarm_cmpiservp;   // the stage's own servicing record (owned), or NULL
};

// The credit-default terms of a CDS or TRS line.
struct pi_cdsinfo {
  uint8_t cds_funded;         // FUNDED
  uint8_t cds_loss_mode;      // 1 WRITEDOWN (on creation), 2 IMPLIED_WRITEDOWN
  uint8_t cds_intshort;       // 0 none, 1 INTSHORT, 2 FIXED_CAP, 3 VARIABLE_CAP
  uint8_t cds_at_liquidation; // LOSS AT_LIQUIDATION
  uint8_t cds_by_rules;       // LOSS BY_RULES
  double cds_accum_amt;       // ACCUM_AMT
  double cds_accum_pmt_amt;   // ACCUM_PMT_AMT
};

// A servicing stage (payments per year) of a pool.
struct cmpiserv {
  cmpiserv *serv_next;
  int32_t serv_start_age;
  int32_t cmpiserv_pmts_per_year; // payments per year; below 1: monthly
  int32_t cmpiserv_freqmos;    // the cached payment interval in months; 0 until computed
  int32_t cmpiserv_prefund_nmos; // prefund months (PREFUND, XPREFUND)
  int32_t cmpiserv_nextpay_mos;  // months to the next payment set by NEXT_PAYDATE; 0 none
  int32_t cmpiserv_firstpay_mos; // months to the first payment set by FIRST_PAYDATE; 0 none
  int32_t cmpiserv_swap_currency; // CURRENCY: the swap currency's index
  double cmpiserv_swap_rate;     // CURRENCY ... AT: the swap rate
  int32_t cmpiserv_accreted_remterm; // ACCRETED_FACTOR: the accreted remaining term, months
  double cmpiserv_accreted_factor;   // ACCRETED_FACTOR: the accreted factor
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
  // A derivative line's reference asset (the line itself when it is its own reference; a
  // reference asset refers to itself), its percentage and credit-default terms (owned).
  pool *serv_ref_pip;
  double serv_ref_pct;
  pi_cdsinfo *serv_cdsinfo;
  int8_t serv_nonperforming_type; // 0 none; asset_nonperforming_type_list
};
constexpr uint32_t CMO_SERV_SEASONED = 0x20000;
constexpr uint32_t CMO_SERV_MIN_ORIGTERM = 0x4;     // also: the servicing fee has a day count
constexpr uint32_t CMO_SERV_MATURITY_DATE = 0x80000;
constexpr uint32_t CMO_SERV_NEXTSTAGE = 0x1000;    // the loan uses NEXTSTAGE
constexpr uint32_t CMO_SERV_VAR_FREQ = 0x4000;     // the payment frequency changes by stage
constexpr uint32_t CMO_SERV_OFF_CYCLE = 0x100000;  // payments off the collateral's cycle
constexpr uint32_t CMO_SERV_SWAP_TERMS = 0x200000; // a derivative line's terms are present
constexpr uint32_t CMO_SERV_UNFUNDED = 0x400000;   // an unfunded CDS or TRS
constexpr uint32_t CMO_SERV_REFERENCED = 0x800000; // the asset is a derivative's reference
constexpr uint32_t CMO_SERV_FEATURES = 0x4;        // loan-level servicing features given
constexpr uint32_t CMO_SERV_NO_CLUSTER = 0x10;     // kept out of clustering
constexpr uint32_t CMO_SERV_MADE_BY_SEASONED = 0x80;
constexpr uint8_t CMO_SERV_PER_PERIOD_FLAG = 4;

// Loan attributes read here.
struct loanattr {
  int32_t la_payday;           // the loan's pay day of month; 0 none
  int32_t la_draw_term;        // DRAW_TERM, months
  double la_firstn_accrual_days; // accrual kind: 0 none, 1 first accrual days, 2 the same taken
                                 // from the deal (DEAL), 3 an accrual start date
  double la_first_accrual_days[13]; // days of the first accrual periods (the first at 0); a
                                    // given 0 is kept as 1e-20
  int32_t la_accrual_start_date; // ACCRUAL_START_DATE, yyyymmdd; 0 none
  int32_t la_orig_balloon;     // ORIG_BALLOON, months
  char *la_comm_address;       // the commercial address after STATE, as written (owned)
  char *la_address;            // ADDRESS (owned)
  char *la_city;               // CITY (owned)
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
// The accrued interest of a pool at pricing (FIRST_ACCRUEDINT_DAYS_AT_PRICING).
struct pi_pricing_accrual {
  double pa_mark;               // -1e-20 when the record is made
  double pa_first_accrued_days; // a given 0 is kept as 1e-20
};
struct pi_internal {
  uint16_t pint_subset_state;     // 0xFFFF: subset groups not set up
  cmpiserv *pint_stages;
  pi_subset_list *pint_subset_groups;
  pi_asset_info *pint_asset_info; // owned
  pi_arm *pint_saved_arm;         // an alternative ARM step chain (owned)
  void *pint_userdata;            // the caller's user-data word of the pool
  pi_pricing_accrual *pint_pricing_accrual; // owned, or NULL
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
  int8_t pi_hedge_code;        // 6: a derivative line with HEDGE; 0 otherwise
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
