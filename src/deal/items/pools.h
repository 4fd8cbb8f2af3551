// The pool record (`pool`, one collateral line of the deal) with its side records: ARM steps,
// servicing stages, loan attributes, the internal block and its shared dummies, participation
// and bond records. Its operations (creation, copy on write of the internal block, the balance
// rule, freeing) are in deal/items/pool_record.h. A pool's run state (what a period run changes
// and a snapshot keeps) is its `pool_run` part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deal/items/rate_owner.h"
#include "expr/parseval.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct OCMO;

struct mb_work;
struct cmo;
struct pool;
struct cmpiserv;
struct pistl; // student-loan record
struct pirml; // reverse-mortgage record
struct amort_info;
struct daycount;
struct businessday;
struct piwb;
struct pi_loandata_value;
struct cmo_loandata_item;

// One rounding rule of an ARM step (ROUNDING): what is rounded (1 INDEX, 2 NETRATE, 3 GROSSRATE,
// the index in arm_rounding_target_list), how (1 CEIL, 2 FLOOR, 3 ROUND, the index in
// arm_rounding_method_list) and to what precision; rules are kept in the order written.
struct pi_arm_rounding {
  double rnd_precision;
  uint8_t rnd_target;
  uint8_t rnd_method;
  pi_arm_rounding *rnd_next;
};

// An ARM stage record: the adjustable-rate terms of one stage of a loan. The first hangs on the
// pool's pi_armp; NEXTARM and NEXTSTAGE ARM stages follow it through piarm_next; stages of a
// loan without ARM terms (NEXTSTAGE alone) hang on the pool's internal block. The record owns
// its rounding rules, its step schedule and its stage servicing record (deal/items/pool_record.h
// frees them).
struct cmpiserv;
struct pi_arm {
  pi_arm *piarm_next;          // next stage, NULL at the end
  int32_t piarm_stage_start;   // first month of the stage (months from the loan's issue)
  int32_t piarm_index_code;    // index number; 9999 unset, -999 DUMMY (no index), -1 step schedule
  char piarm_index_name[30];   // index sub-name; "NONAME" when none was given
  char piarm_index_kind;       // index kind letter; 'c' by default
  int32_t piarm_ntill_intreset;  // months till the next rate reset; -999 unset, -998 with the pay date
  int32_t piarm_intreset_freq;   // rate reset frequency, months; -999 unset
  int32_t piarm_ntill_pmtreset;  // months till the next payment reset; -999 unset
  int32_t piarm_pmtreset_freq;   // payment reset frequency, months; -999 unset
  int32_t piarm_lookback;        // index look-back, months; -999 unset
  double piarm_index_mult;     // index multiplier; -1e20 unset
  double piarm_margin;         // gross margin (net after the completion when the coupon is gross)
  double piarm_life_cap;       // 99999: no cap
  double piarm_reset_cap;      // periodic cap; 99999: no cap
  double piarm_life_floor;
  double piarm_reset_floor;    // periodic floor; 99999: the periodic cap
  double piarm_max_negam;      // maximum negative amortisation, percent; 99999: no limit
  double piarm_minpmt_pct;     // minimum payment percentage; 100: none
  int32_t piarm_init_resetper; // first rate reset period (INIT_RESETPER); -999 unset
  double piarm_init_percap;    // initial periodic cap (INIT_PERCAP)
  uint8_t piarm_convertible;   // CONV
  uint8_t piarm_teaser;        // TEASER
  double piarm_next_rate;      // NEXTRATE / NEXT_NETRATE
  double piarm_orig_rate;      // ORIGRATE / ORIG_GROSSRATE
  double piarm_pmt_cap;        // PMTCAP
  double piarm_pmt_floor;      // PMTFLOOR; not positive after the completion: the payment cap
  int32_t piarm_round_rate;    // ROUNDRATE
  int32_t piarm_recast;        // RECAST period
  int32_t piarm_init_recast;   // INIT_RECAST month
  double piarm_subpool_frac;   // SUBPOOL fraction, coupon and servicing fee
  double piarm_subpool_wac;
  double piarm_subpool_servfee;
  double piarm_index_val1;     // INDEXVAL
  double piarm_index_val2;
  uint8_t piarm_stage_amort;   // NEXT_AMORT (index in pool_amort_namelist)
  uint8_t piarm_negam_limit_action; // 0 RECAST, 1 IO
  int32_t piarm_rounding_kind; // 4 with ROUNDING rules
  pi_arm_rounding *piarm_rounding; // ROUNDING rules (owned)
  int32_t piarm_negam;         // the step can amortise negatively (cm_can_negam)
  cmpiserv *piarm_cmpiservp;   // the stage's own servicing record (owned), or NULL
  // The step-up schedule (STEPUP): a step-up record and its steps (owned).
  uint8_t arm_stepup;          // a STEPUP record
  int32_t arm_nsteps;
  int32_t *arm_step_months;    // loan ages
  double *arm_step_coupons;    // coupon increments
  double *arm_step_servs;      // servicing increments, or NULL
};

// The credit-default terms of a CDS or TRS line.
struct pi_cdsinfo {
  uint8_t cds_funded;         // FUNDED
  exprp cds_funded_spread;    // the expression after FUNDED AT (owned), or NULL
  uint8_t cds_loss_mode;      // 1 WRITEDOWN (on creation), 2 IMPLIED_WRITEDOWN
  uint8_t cds_intshort;       // 0 none, 1 INTSHORT, 2 FIXED_CAP, 3 VARIABLE_CAP
  exprp cds_variable_cap;     // the expression after VARIABLE_CAP (owned), or NULL
  uint8_t cds_at_liquidation; // LOSS AT_LIQUIDATION
  uint8_t cds_by_rules;       // LOSS BY_RULES
  double cds_accum_amt;       // ACCUM_AMT
  double cds_accum_pmt_amt;   // ACCUM_PMT_AMT
};

// The arrears of a loan (ARREARAGE): what the line gives; the loan models keep their work on
// the arrears in their own records.
struct cmpiserv_arrearage {
  double arr_curbal;           // CURBAL
  double arr_curpmt;           // CURPMT
  double arr_orig_pi;          // ORIG_PI: original payment of principal and interest
  int32_t arr_remterm;         // REMTERM, months
  // The arrears' run (collateral/loanmodels): the given fields above are its starting balance,
  // scheduled payment, pay base and term. A pipeline entry (defaulted arrears awaiting their
  // liquidation) is a record of this type too; its last period is its default period.
  int32_t arr_active;
  int32_t arr_prepay_on;       // the loan prepays, so the arrears do
  int32_t arr_default_on;      // the loan defaults, so the arrears do
  int32_t arr_recov_lag;       // months from default to liquidation, at most 60
  int32_t arr_last_per;        // last period computed
  cmpiserv_arrearage **arr_pipe; // arr_recov_lag + 1 entries by months since default (owned,
                                 // with the entries)
  double arr_bal;              // balance per unit surviving
  double arr_per_pmt;          // scheduled payment of the period
  double arr_surv_frac;        // surviving fraction; the next three are cumulative
  double arr_prep_frac;
  double arr_liq_frac;
  double arr_pipe_frac;
  double arr_sched_pmt;        // the period's SCHED_PMT, PREP_PMT, LIQUIDATE, RECOVER
  double arr_prep_pmt;
  double arr_liquidate;
  double arr_recover;
  double arr_pipe_bal;         // balance held in the pipeline entries
  double arr_tot_pmt;          // TOT_PMT
  double arr_cur_bal;          // CURBAL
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


// The saved schedule of a re-securitised pool: the child tranche's principal and interest per
// pool payment period, taken from a run of the child deal, so that later runs can drive the
// loan engine with it instead of running the child deal again (collateral/run/saved_child_sched.h
// builds and uses it). Both vectors are filled from index 1; the counts are their last filled
// index (0 empty) and stay equal. The adder grows the vectors itself.
struct cmo_saved_child_sched {
  int32_t count = 0;
  std::vector<double> principal{0.0};
  int32_t count2 = 0;
  std::vector<double> interest{0.0};
};

// The servicing and feature record of a loan (the pool's pi_cmpiservp), and of a later ARM
// stage (its piarm_cmpiservp): fees and their day counts, the payment frequency, the loan's
// formulas and the anchors of its feature records. Made on first use by the keyword that needs
// it (cm_malloc_piservp, cm_malloc_arm_piservp); owned by the pool or the stage record and freed
// with everything it owns by cm_free_cmpiserv (deal/items/pool_side_records.h). Formulas are
// owned expressions (NULL when absent), released there with their links.
struct cmpiserv {
  double cmpiserv_master_serv;      // MASTER_SERV fee rate
  double cmpiserv_trustee;          // TRUSTEE fee rate
  double cmpiserv_ref_pct;          // REF_PCT of a swap asset; 100 when REF_PNUM comes alone
  exprp cmpiserv_expr_grossrate;    // coupon formula
  exprp cmpiserv_expr_servfee;
  exprp cmpiserv_expr_index_mult;
  exprp cmpiserv_expr_margin;
  exprp cmpiserv_expr_resetper;
  exprp cmpiserv_expr_paym_resetper;
  exprp cmpiserv_expr_caplife;
  exprp cmpiserv_expr_capresetper;
  exprp cmpiserv_expr_flrresetper;
  exprp cmpiserv_expr_flrlife;
  exprp cmpiserv_expr_pmtcap;
  exprp cmpiserv_expr_minpmt_pct;
  exprp cmpiserv_expr_curpmt;
  exprp cmpiserv_expr_amort;        // AMORT ... FORMULA
  exprp cmpiserv_expr_addl_balred;  // ADDL_BALRED
  exprp cmpiserv_expr_addl_pmt;     // ADDL_PMT
  exprp cmpiserv_expr_draw;         // MAX_DRAW given as a formula
  int32_t cmpiserv_non_performing;  // NON_PERFORMING: 1 plain, 2 DEFAULTED, 3 DEFERRING; 0 none
  int32_t cmpiserv_pmts_per_year;   // payments per year; 12 at creation
  int32_t cmpiserv_prefund_nmos;    // prefunding months
  char cmpiserv_mast_bdconv;        // business-day convention letter of the master fee; 0 none
  uint8_t cmpiserv_freqmos;         // months between payments; 0 until FREQ sets it
  uint32_t cmpiserv_flags;          // feature bits, CMO_SERV_* below
  uint32_t cmpiserv_flags2;         // second bit word, CMO_SERV2_* below
  void *cmpiserv_phasep;            // the loan's phases (made by the PHASE parser)
  pool *serv_phase_loan;            // a phase of a PHASE loan: the loan's own pool record; else NULL
  std::unique_ptr<daycount> cmpiserv_daycount_mast; // day count of the master servicing fee
  std::unique_ptr<businessday> cmpiserv_businessday;  // first business-day convention
  std::unique_ptr<businessday> cmpiserv_businessday2; // second business-day convention
  std::unique_ptr<daycount> cmpiserv_daycount;        // day count of the loan's interest
  std::unique_ptr<daycount> cmpiserv_daycount_servfee; // day count of the servicing fee
  cmo_intrate_owner cmpiserv_intratep; // interest-rate record
  int32_t cmpiserv_accrual_lag;     // ACCRUAL_LAG
  int32_t cmpiserv_pays_before_cutoff; // payments of the backing child tranche before the cutoff
  int32_t serv_maturity_date;       // yyyymmdd, when the remaining term was given as a date
  void *cmpiserv_static_loanvalp;   // static LOANVAL values (made by the LOANVAL stores)
  void *cmpiserv_loanvalp;          // LOANVAL define-variable values (made by the LOANVAL stores)
  cmpiserv_arrearage *cmpiserv_arrearagep; // ARREARAGE (owned), or NULL
  cmpiserv_deferint *cmpiserv_deferintp;   // DEFERINT (owned), or NULL
  pistl *cmpiserv_pistlp;           // student-loan record (made by STUDENT_LOAN)
  pirml *cmpiserv_pirmlp;           // reverse-mortgage record (made by REVERSE_MORTGAGE)
  amort_info *cmpiserv_amortp;      // amortisation record (owned; deal/items/amort_info.h)
  void *cmpiserv_bpp;               // benefit-program list (made by BENEFIT_PROGRAM)
  piwb *cmpiserv_piwbp;             // whole-business record (made by W lines; owned)
  exprp cmpiserv_expr_intrateswap;  // INTRATESWAP
  exprp cmpiserv_expr_default_lockout; // DEFAULT_LOCKOUT_WHEN
  exprp cmpiserv_expr_draw_lockout; // DRAW_LOCKOUT_WHEN
  uint32_t cmpiserv_deal_words[3];  // the deal's three servicing defaults, copied at creation
  void *cmpiserv_pikp;              // payment-in-kind record (made by PIK)
  double cmpiserv_init_surv_factor; // INIT_SURV_FACTOR; 1.0 at creation
  double cmpiserv_arm_premod_wac;   // ARM_PREMOD_WAC
  double cmpiserv_arm_premod_servfee; // ARM_PREMOD_SERVFEE
  // Features of the servicing keywords of a collateral line.
  int8_t cmpiserv_ref_kind;         // 0 none, 1 FOR_REF_ONLY, 2 SHORT
  double *cmpiserv_cash_subaccount_frac; // CASH_SUBACCOUNT_FRAC: [0] INTEREST, [1] PRINCIPAL (owned)
  // The average life of the scheduled cash flows from each start period 0 to 1236 (1237
  // entries, owned; made by cmo_calc_start_sched_cf_wals_vect), or NULL.
  double *cmpiserv_sched_wals;
  cmo_intrate_owner cmpiserv_special_servfee; // SPECIAL_SERVICING_FEE_RATE
  char *cmpiserv_ref_id;            // REF_ID (owned)
  // The loan's collateral records as read (its line and the blocks after it), joined by a line
  // break, while the deal keeps raw collateral text (owned); NULL otherwise.
  char *cmpiserv_raw_collat;
  double cmpiserv_nonperf_deferint; // NON_PERFORMING ... DEFERINT
  double cmpiserv_n_units;          // N_UNITS
  pool *serv_unmodified_pip;        // the loan's terms before modification (UNMODIFIED; owned)
  int32_t serv_min_origterm;        // MIN_ORIGTERM
  int32_t cmpiserv_nextpay_mos;  // months to the next payment set by NEXT_PAYDATE; 0 none
  int32_t cmpiserv_firstpay_mos; // months to the first payment set by FIRST_PAYDATE; 0 none
  int32_t cmpiserv_swap_currency; // CURRENCY: the swap currency's index
  double cmpiserv_swap_rate;     // CURRENCY ... AT: the swap rate
  int32_t cmpiserv_accreted_remterm; // ACCRETED_FACTOR: the accreted remaining term, months
  double cmpiserv_accreted_factor;   // ACCRETED_FACTOR: the accreted factor
  // Two links to related pools: a paid-down pool stays while the first is set or the second
  // names the pool itself (references, not owned).
  pool *serv_link_first;
  pool *serv_link_second;
  uint8_t serv_no_remterm_check;    // nonzero: the loan is exempt from the 960-month check
  uint8_t serv_accrual_conv;   // an accrual convention was given for the loan
  uint8_t serv_accrue_nonpay_balred; // CATEGORY TERMLOAN ACCRUE_ON_NONPAY_BALRED
  double *serv_amort_vect;     // the per-month amortisation vector, months 1 to its length (owned)
  int32_t serv_amort_vect_len;
  double *serv_amort_sched;    // SCHEDULE AMORT: amounts by loan month (owned)
  int32_t serv_amort_sched_len;
  int32_t serv_next_pay_month2; // the second next-payment month; 0 none
  int8_t serv_businessday;     // servicing business-day method code; 0 NONE
  uint8_t serv_forb_treatment; // FORBEARANCE_AMOUNT: 0 none, 1 AS_LOSS, 2 AS_NONPBAL, 3 mixed
  double serv_forb_amount;     // the total forbearance amount
  double serv_forb_loss;       // the amount treated AS_LOSS
  double serv_forb_nonpbal;    // the amount treated AS_NONPBAL
  double serv_forb_factor;     // 1 once an amount is given
  // A derivative line's reference asset (the line itself when it is its own reference; a
  // reference asset refers to itself) and its credit-default terms (owned).
  pool *serv_ref_pip;
  pi_cdsinfo *serv_cdsinfo;
  cmo_saved_child_sched serv_saved_sched; // the child tranche's saved schedule
};
// Bits of cmpiserv_flags.
// The draw formula (MAX_DRAW PCT) gives a percent of ORIGBAL: the period start scales it.
constexpr uint32_t CMO_SERV_DRAW_PCT_ORIGBAL = 0x2;
constexpr uint32_t CMO_SERV_INFO = 0x4;             // the record holds servicing information
constexpr uint32_t CMO_SERV_MIN_ORIGTERM = CMO_SERV_INFO; // MIN_ORIGTERM stores servicing data
constexpr uint32_t CMO_SERV_VAR_SCHEDCF = 0x8;      // the scheduled cash flow is recomputed
constexpr uint32_t CMO_SERV_NO_CLUSTER = 0x10;      // kept out of pool clustering
constexpr uint32_t CMO_SERV_DEFERINT_BY_SCHEDULE = CMO_SERV_NO_CLUSTER; // DEFERINT REPAY SCHEDULE
constexpr uint32_t CMO_SERV_REDEEM_ACCRUEDINT = 0x20;
constexpr uint32_t CMO_SERV_EXT_PENALTY_PERIOD = 0x40;
constexpr uint32_t CMO_SERV_PENALTIES_ON_BALLOON = 0x80;
constexpr uint32_t CMO_SERV_NEXTSTAGE = 0x1000;     // the loan uses NEXTSTAGE
constexpr uint32_t CMO_SERV_NEXTARM = 0x2000;       // the loan uses NEXTARM
constexpr uint32_t CMO_SERV_STAGE_CONVENTIONS = 0x8000; // day counts and business days by stage
constexpr uint32_t CMO_SERV_HAS_FORMULA = 0x10000;  // the record holds a formula
constexpr uint32_t CMO_SERV_SEASONED = 0x20000;
constexpr uint32_t CMO_SERV_MATURITY_DATE = 0x80000;
constexpr uint32_t CMO_SERV_LOAN_EXEMPT = 0x200000; // DEF_STAT "F": locked out, no extension
// Bits of cmpiserv_flags2.
constexpr uint32_t CMO_SERV_MADE_BY_SEASONED = 0x80; // cleared by every keyword that writes
constexpr uint32_t CMO_SERV2_NON_REVOLVING = 0x2;    // MAX_DRAW NON_REVOLVING
constexpr uint32_t CMO_SERV2_CLUSTER_INDEPENDENT = 0x200;
// Set when re-securitised collateral is linked to its child deal: its unrealized writedowns
// and its principal shortfall paid back as interest are reported.
constexpr uint32_t CMO_SERV2_UNREALIZED_WD = 0x400;
constexpr uint32_t CMO_SERV2_PRINCSHORT_AS_INT = 0x800;
// Payments per year of a record made without FREQ.
constexpr int32_t CMO_SERV_DEFAULT_PMTS = 12;
constexpr uint32_t CMO_SERV_AMORT_EXPLICIT_TERM = 0x10000000; // a stage of AMORT gave its term
constexpr uint32_t CMO_SERV_AMORT_SCHEDULE = 0x100000;       // AMORT SCHEDULE ; with its block
constexpr uint32_t CMO_SERV_AVERAGED = 0x100;  // in cmpiserv_flags2: an averaged record

// One balloon extension of a loan (BALLOON ... EXTEND): its months, the amortisation type of
// the extension (99 DEFAULT), a percentage, the extension value, the extension fee percentage,
// the no-lag mark and a spare word.
struct cm_balloonext {
  int32_t be_months;
  int32_t be_amort_type;
  double be_pct;
  double be_value;
  double be_extfee_pct;
  int32_t be_nolag;
  int32_t be_spare;
};
constexpr int32_t CMO_BALLOONEXT_DEFAULT_TYPE = 99;
constexpr uint32_t CMO_SERV_PAY_PHASE_SET = CMO_SERV_INFO; // the payment phase is set
constexpr uint32_t CMO_SERV_FREQ_BY_STAGE = 0x4000; // the payment frequency varies by stage
constexpr uint32_t CMO_SERV_DAYCOUNT_BY_STAGE = CMO_SERV_STAGE_CONVENTIONS;
constexpr uint32_t CMO_SERV_VAR_FREQ = CMO_SERV_FREQ_BY_STAGE;
constexpr uint32_t CMO_SERV_OFF_CYCLE = 0x1000000;  // payments off the collateral's cycle
constexpr uint32_t CMO_SERV_SWAP_TERMS = 0x2000000; // a derivative line's terms are present
constexpr uint32_t CMO_SERV_UNFUNDED = 0x4000000;   // an unfunded CDS or TRS
constexpr uint32_t CMO_SERV_REFERENCED = 0x8000000; // the asset is a derivative's reference
constexpr uint32_t CMO_SERV_FUNDED_GROSS_RATE = 0x40000000; // the gross rate comes from FUNDED AT
constexpr uint32_t CMO_SERV_FEATURES = CMO_SERV_INFO; // loan-level servicing features given

// A property that secures a commercial loan (PROPERTY record), in the loan's property list in
// order of first appearance; a later record with the same id updates it. Texts are owned.
struct cmo_property {
  cmo_property *next;
  cmo_loandata_item *loandata; // the property's COMMERCIAL_OP loan-data list (owned)
  char *name;                  // the quoted property name
  char *address;               // full address: quoted after STATE, or street and city joined
  char *street;                // ADDRESS
  char *city;                  // CITY
  char state[3];
  char zipcode[6];
  char id[21];
  char proptype[21];
  double origbal;
  double curbal;               // CURBAL; starts equal to the original balance
};

// A promissory note of a commercial loan (PNOTE record), in the loan's note list in order of
// definition. The note's pool record is its own (owned); that pool's loan attributes point back
// at the note through the same field that heads the loan's list.
struct cmo_pnote {
  cmo_pnote *next;
  char *tag;                // unique per loan (owned)
  pool *pip;                // the note's own pool record
  pool *loan;               // the loan's pool record
  int32_t trno;             // the associated tranche (ASSOC_TR); 0 none
  int32_t used_as_collat;   // the note pool stands in the collateral for its loan
};

// Loan attributes read here.
struct loanattr {
  int32_t la_payday;           // the loan's pay day of month; 0 none
  int32_t la_draw_term;        // DRAW_TERM, months
  double la_firstn_accrual_days; // accrual kind: 0 none, 1 first accrual days, 2 the same taken
                                 // from the deal (DEAL), 3 an accrual start date
  double la_first_accrual_days[13]; // days of the first accrual periods (the first at 0); a
                                    // given 0 is kept as 1e-20
  int32_t la_accrual_start_date; // ACCRUAL_START_DATE, yyyymmdd; 0 none
  char *la_comm_address;       // the commercial address after STATE, as written (owned)
  char *la_address;            // ADDRESS (owned)
  char *la_city;               // CITY (owned)
  char *la_comm_name;          // the loan's commercial name after ID (owned)
  pool *la_note_main_pool;     // the main pool of the loan's note association, or NULL
  uint8_t la_tba;              // TBA mark: 1 TBA, 2 TBA BOUGHT, 0 none
  uint8_t la_cash_day;         // PAY_DAY ... CASH_DAY
  int32_t la_int_reset_day;    // interest-reset day of month (PAY_DAY ... INT_RESET_DAY); 0 none
  double la_max_draw;          // MAX_DRAW; negative: unset (-1e-20 at creation)
  double la_lstat_bal_factor;  // factor of the original balance giving a loan-status row's
                               // actual balance; CMO_LSTAT_NO_FACTOR (at creation): none
  int32_t la_xlink;            // XLINK cross-link number
  char *la_userstr;            // USERSTR (owned)
  double la_actfactor;         // ACTFACTOR of a pool that is not GNMA
  int32_t la_n_balloonext;     // balloon extensions in la_balloonext
  cm_balloonext *la_balloonext; // the extensions (owned); NULL: none
  int32_t la_orig_balloon;     // ORIG_BALLOON: the balloon before any extension; 0 none
  char *la_full_address;       // the address and the city joined (owned), or NULL
  // Accrual days of the first periods: entry 0 the kind of the vector (3 ACCRUAL_START_DATE),
  // entries 1 to 13 the accrual days of periods 1 to 13.
  double la_accrual_days[14];
  cmo_loandata_item *la_loandata; // the loan's loan-data list (owned), or its packed block
  pi_loandata_value *la_attr2;    // the second attribute list (owned chain), or NULL
  cmo_property *la_property_list; // the loan's properties (owned)
  cmo_pnote *la_pnote_list;       // the loan's notes (owned); of a note pool, its own note
  uint8_t la_fee_kind;            // coupon fee kind: 1 ADDON, 2 UP_FRONT_FEE; 0 none
  double la_fee_rate;             // the coupon stated with ADDON or UP_FRONT_FEE, percent
};
constexpr double CMO_ACCRUAL_DAYS_FROM_START_DATE = 3;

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
// The reference value of an asset-information record that no line or callback has given.
constexpr double CMO_AI_REF_VALUE_UNSET = -1e-20;

struct pi_asset_info {
  char *ai_saved_pnum;      // the saved pool name of a re-REMIC representative line (owned)
  char *ai_saved_tranche;   // the saved tranche name (owned)
  uint8_t ai_reinv;         // the line is reinvestment collateral
  double ai_ref_value;      // CMO_AI_REF_VALUE_UNSET at creation
  // What the override-asset parse callback made of the pool: it took the asset over (the child
  // deal is not parsed for it); 2 when it gave every attribute asked of it, 1 when not all, 0
  // not asked; the asset's notional flag (0, 1 or 2); and its balances A and B.
  uint8_t not_parsed;
  uint8_t attribs_complete;
  uint8_t ai_notional_flag;
  double ai_balance_a;
  double ai_balance_b;
};
// The accrued interest of a pool at pricing (FIRST_ACCRUEDINT_DAYS_AT_PRICING).
struct pi_pricing_accrual {
  double pa_mark;               // -1e-20 when the record is made
  double pa_first_accrued_days; // a given 0 is kept as 1e-20
};
struct pi_internal {
  uint16_t pint_subset_state;     // 0xFFFF: subset groups not set up
  pi_arm *pint_stages;            // a stage list walked in place of the pool's pi_arm chain
  pi_subset_list *pint_subset_groups;
  pi_asset_info *pint_asset_info; // owned
  void *pint_userdata;            // the caller's user-data word of the pool
  pi_pricing_accrual *pint_pricing_accrual; // owned, or NULL
  // The loan's packed loan data (deal/items/loan_data.h): one block of entries (owned), their
  // count, the vector from name number to entry (owned) with its size, the last packed entry
  // (its next leads to the extended list) and the extended list itself (owned).
  cmo_loandata_item *pint_loandata;
  int32_t pint_n_loandata;
  int32_t pint_loandata_vsize;
  cmo_loandata_item **pint_v_loandata;
  cmo_loandata_item *pint_last_loandata;
  cmo_loandata_item *pint_loandata_ext;
  int32_t pint_loandata_bytes;    // the block's size by the entry layout
  char *pint_unique_id1;          // the first unique identifier, prefix and value (owned)
  char *pint_unique_id2;          // the second unique identifier (owned)
  // Bond values of the additional bond-value definitions (collateral/run/bond_value_factors.h):
  // record k (owned) for definition k, of pint_n_bvinfo.
  int32_t pint_n_bvinfo;
  struct pi_bvresult **pint_vbvinfo;
};
// The bond value of one additional bond-value definition: the factor and its per-period vector
// (CMO_BV_VECT_LEN entries, owned).
struct pi_bvresult {
  double factor;
  double *vbondvals;
};
// Entries of a pool's per-period bond-value vectors: deal periods 0 to 1236.
constexpr int32_t CMO_BV_VECT_LEN = 1237;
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

struct pibond; // the bond block of bond data records (api/ocmo_pibond.h)

// The bond record of a pool line that is a bond: what the B line gives, and the bond's terms,
// codes and schedules as its bond data records give them (`pib`, owned; NULL until filled).
struct pi_bond {
  uint8_t bd_bullet;           // the bond repays in full at maturity
  int32_t bd_coupons_per_year;
  uint8_t bd_initialised;      // set by the B line that made the record
  pibond *pib;
};

// Records a pool owns whose fields come with the keywords and services that fill them.
struct pool_loanstat; // LOANSTAT (deal/items/loanstat_buckets.h)
struct pi_cluster; // cluster information of a pool that stands for others (deal/items/pool_cluster.h)

// The prepayment restrictions of a loan (yield maintenance; the pool's pi_ymp, made on first use
// by cm_pars_make_ymp): the restriction code and penalty percentage of each period 0 to ym_n
// (period 0 repeats period 1), the period from which no active restriction applies, and the
// penalty, lock-out and limit formulas (owned; NULL when absent).
struct ymp {
  int32_t ym_n;             // the last period of the schedule; 0 when none
  int32_t *ym_flags;        // ym_n + 1 restriction codes, CMO_YM_* (owned), or NULL
  double *ym_penalties;     // ym_n + 1 percentages (owned), or the shared CMO_ZEROVECT
  int32_t free_from;        // first period of a free tail; 0 when the last period is restricted
  int32_t ym_evaluated;     // the terms were evaluated for a scheduled run; 0 not yet
  exprp ym_formula;         // YM_FORMULA
  exprp lockout_when;       // PREPAY_LOCKOUT_WHEN
  exprp limit_balance;      // PREPAY_LIMIT BALANCE
  exprp limit_amount;       // PREPAY_LIMIT AMOUNT
  // The yield maintenance a run records by period 0 to max(ym_n, 1) (owned; made by the pool
  // conversion when the run charges yield maintenance).
  double *ym_vym;
  // 1 when ym_vym is the deal's shared buffer of scheduled evaluations (cmo_collat_run::
  // ym_shared_vym): the record does not own it and must not free it.
  uint8_t ym_vym_shared;
};
// Restriction codes of a period.
constexpr int32_t CMO_YM_NONE = 0;
constexpr int32_t CMO_YM_LOCKOUT = 2;
constexpr int32_t CMO_YM_DEFEASANCE = 3;
constexpr int32_t CMO_YM_PCT = 4;         // a penalty of p percent
constexpr int32_t CMO_YM_ORIGBAL_PCT = 5; // p percent of the original balance
constexpr int32_t CMO_YM_YM = 8;
constexpr int32_t CMO_YM_NRM = 9;
constexpr int32_t CMO_YM_MAX_YM_OR = 44;
constexpr int32_t CMO_YM_MIN_YM_OR = 76;
constexpr int32_t CMO_YM_RULE78 = 128;

// Pool categories (pool_category_namelist).
constexpr int8_t CMO_POOL_CAT_POOL = 0;
constexpr int8_t CMO_POOL_CAT_REMIC = 2;
constexpr int8_t CMO_POOL_CAT_SWAP = 8;
constexpr int8_t CMO_POOL_CAT_CASH = 9;
constexpr int8_t CMO_POOL_CAT_TERMLOAN = 11;
constexpr int8_t CMO_POOL_CAT_PSEUDO = 13;
constexpr int8_t CMO_POOL_CAT_REVENUE = 14;

// Balloon schedules (balloonsched_list), and the code of a loan that is no balloon loan.
constexpr int8_t CMO_BALLOON_SCHED_ZERO = 3;
constexpr int8_t CMO_BALLOON_SCHED_ALL = 4;
constexpr int8_t CMO_BALLOON_NOT_BALLOON = 5;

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

// A pool's copy of one standard variable's override vector, saved around the caller's
// prepayment function for the pool: the variable (type and group), its count and count + 1
// values (owned), and a mark that keeps the entry from being replaced or removed.
struct pool_stdvar_copy {
  pool_stdvar_copy *next;
  int32_t std_type;
  int32_t group;
  int32_t n;
  double *v;
  uint8_t mark;
};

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
  int8_t pi_serv_daycount;     // day-count method code of the servicing fee; 0 none
  int32_t pi_origterm;         // months; -999 unset
  int32_t pi_remterm;          // months; -999 unset, 0 when never given
  int32_t pi_bv_remterm;       // book-value remaining term; -999, pi_remterm when never given
  int32_t pi_balloon;          // balloon month as an age; -999; 0 no balloon
  int32_t pi_noamort_mos;      // months before amortisation; 9999 never; negative: -deal schedule
  int32_t pi_prefund_mos;      // prefund months of a prefunded loan; the GPM/TPM term
  int32_t pi_bv_wala;          // book-value age; -999; pi_origterm - pi_bv_remterm
  int32_t pi_pars_wala;        // age as given on the line; -999; 0 when never given
  int32_t pi_wala;             // loan age; -999
  int32_t pi_age_since_issue;  // the loan's age at the deal's issue; -999 unset
  int32_t pi_cftype;           // cash-flow type code (ocmocftype_name_list)
  double pi_factor;            // current fraction of the original balance (balance rule)
  double pi_factor_pars;       // copies taken by the completion
  double pi_factor_prev;
  double pi_actfactor;         // the GNMA actual factor
  double pi_schedfactor_face;  // GNMA face at the scheduled factor; below 0.0005: none
  double pi_wac;               // coupon; net of the servicing fee after the completion
  double pi_origbal;           // original balance; a C line's fraction (USE_ALL: -1.0)
  double pi_proj_factor;       // projected balance at the solve's end period over pi_origbal
  double pi_servfee;           // servicing fee; -1e20 when its formula supplies it
  double pi_gdi_servfee;       // the positional value after the servicing fee
  double pi_pct;               // principal percentage (100 before every main line)
  double pi_int_pct;           // interest percentage (100 before every main line)
  double pi_init_percap;       // INIT_PERCAP (1 before every main line)
  double pi_curbal;            // current balance
  double pi_curpmt;            // current payment (CURPMT)
  double pi_bvcap;             // BVCAP
  double pi_bv_factor1;        // bond-value factor; 1.0 without bond-value collateral
  double pi_init_bv;           // INIT_BV
  double pi_bv_preset;         // preset bond-value factor; not above 0: none
  double pi_bv_factor;         // the bond-value factor of the group's main bond-value record
  double *pi_vbondvals;        // its per-period bond values, CMO_BV_VECT_LEN entries (owned)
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
  cmpiserv *pi_cmpiservp;      // servicing and feature record (owned)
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
  int32_t pi_accrual_start_date; // ACCRUAL_START_DATE (yyyymmdd); 0 unset
  double pi_balance;
  double pi_actual_factor;
  double pi_wal_balance;       // balance the scheduled-cash-flow average lives weigh; 0 until set
  // In a child deal: the largest share of the deal that a parent's linked pool carries.
  double deal_share;
  pool_run run;
  pool_stdvar_copy *pi_stdvar_copies; // the standard-variable copies (owned list), or NULL
  // A pool backed by a child tranche: its remaining life term (months) and the per-pool byte
  // taken over from the child's weighted-average pool.
  int32_t pi_lifeterm;
  uint8_t pi_deal_byte;
};
