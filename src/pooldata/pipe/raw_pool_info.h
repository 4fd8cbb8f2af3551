// The raw pool-info record `rpi`: one pool's POOLPIPE data as the file gives it, one member per
// keyword value, the lists built from repeated fields and the datapipe values of every record of
// the pool when the file has loan-data fields.
//
// The record is a plain C-shaped block because its owner hands texts on by moving pointers: every
// owned text is allocated with orvexsys_cpymalloc and released with orvexsys_free, every list
// record with orvexsys_sizemalloc_exact, all without an allocation context. A member that holds
// its shape's missing marker (-32761 int, -1e29 double, 0 date, zero character, empty fixed text,
// null owned text) was not given a value.
//
// The members here are those of the scalar field groups (identification and origination,
// current state, loan attributes, student loans, reverse mortgage and forbearance, substitution
// and next stage, annual history, accrual and CDO), the list heads and the loan data. The members
// of the list-building groups (whole business, ARM, step-up and components, balloon extensions
// and geography) join the record with their conversion; until then the reader refuses a file
// that carries one of their fields.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"

struct rpi_loandata;
struct rpi_geo;
struct rpi_armc;
struct rpi_arm;
struct rpi_balloon_ext;
struct rpi_stepup_info;
struct rpi_wb_expense;
struct rpi_wb_income;
struct rpi_wb_lease;

struct rpi {
  // Identification and origination.
  char assettype[11];      // asset type word ("DEAL", "POOL", "LOAN", ...)
  char agency[11];         // agency name ("GNMA", "FNMA", "FHLMC", ...)
  char *poolnum;           // owned: the pool or loan number that groups a pool's records
  char *property_poolnum;  // owned
  char alt_poolnum[21];
  char alternate_id[21];   // tested by the reader's alternate-id filter
  char *poolname;          // owned
  char cusip[11];
  char pooltype[21];       // the first two characters are the pool-type prefix
  char state[3];           // two-letter state code
  char dealname[21];       // tested by the reader's deal-name filter
  char child_dealname[21];
  char cmxcode;            // one-character code
  char groupno[11];        // group number as text
  char groupname[21];
  char taxpoolnum[21];
  double origbal;          // balance at issue
  double origwac;          // gross weighted-average coupon at issue
  double orignet;          // net coupon at issue
  double origserv;         // servicing rate at issue
  // Day counts, business days and payment dates.
  int32_t daycount;        // accrual day count as a code
  char daycountname[21];   // accrual day count as a name
  char servdaycountname[21];
  int32_t businessday;
  int32_t businessday_pmt;
  int32_t businessday_offset;
  int32_t businessday_pmt_offset;
  int32_t issuedate;       // yyyymmdd
  int32_t maturdate;       // yyyymmdd
  int32_t orig_issuedate;  // yyyymmdd
  int32_t origterm;        // months
  int32_t origwam;         // months
  int32_t origwala;        // months
  int32_t amortterm;       // months
  int32_t balloonterm;     // months
  char balloonsched[21];   // "AMORT", "REMAIN", "AMORT_REMAIN", "ZERO" or "ALL"
  rpi_balloon_ext *balloon_ext_list;
  int32_t ioperiod;        // interest-only months
  double wamtam;           // months; when positive the interest-only period is derived from it
  int32_t giant;
  int32_t paymfreq;
  int32_t paydd;           // day of the month of the payment
  int32_t payment_delay;   // days
  int32_t int_reset_day;   // day of the month of the rate reset
  int32_t nmon2nextpay;    // months to the next payment
  // Current state.
  double factor;           // current balance over the balance at issue
  double curbal;
  double begbal;           // balance at the start of the current period
  double curwac;
  double curnet;
  double curserv;
  double mastfee_rate;     // master fee
  double mastfee_amt;
  double last_sched_bal;
  int32_t curwam;
  int32_t curwam_iss;      // remaining term at issue
  int32_t age_iss;         // loan age at issue
  int32_t curwala;
  double mega_avg_wac;     // averages of a mega pool
  double mega_avg_net;
  int32_t mega_avg_wam;
  int32_t mega_avg_wala;
  double mega_avg_factor;
  double curpmt;
  double post_io_curpmt;   // payment after the interest-only period
  char *addl_asset_string; // owned
  char delinq;             // one-character loan status code
  int32_t mosdelinq;       // months delinquent
  char *mosdelinq_table;   // owned
  int32_t mos_since_sale;
  int32_t lastpaydt;       // yyyymmdd of the last payment
  int32_t delinq_avail;    // flag word on the delinquency data
  // One year's monthly history: element m (1 to 12) is month m; element 0 is never used.
  double factor_annual[13];
  double curwac_annual[13];
  double curnet_annual[13];
  int32_t curwam_annual[13];
  int32_t curwala_annual[13];
  // Loan attributes: ratios and codes as the file holds them, cut to their widths.
  double orig_ltv;
  double cur_ltv;
  char property[11];
  char occupancy[6];
  char loantype[6];
  char purpose[6];
  char doc[6];             // documentation code
  char insurcode[6];
  double actfactor;
  double actbal;
  char zipcode[11];
  char source[6];
  char feature[6];
  char recourse[6];
  char lendertype[6];
  char buydown[6];
  char insurance[6];
  char capitalized[6];
  char lien[6];
  char times30[6];         // times 30 days late
  char grade[6];
  double ym;               // yield maintenance
  double preppen;          // prepayment penalty
  double ym_factor;
  int32_t nonperforming;
  // Formula and schedule texts, all owned.
  char *curserv_formula;
  char *curwac_formula;
  char *curpmt_formula;
  char *amortsched;
  char *intsched;
  char *callsched;
  char *stepupsched;
  char *callprot;
  char *drawlockout;
  char *stepupschedmonths;
  // Lists, each singly linked through the first member of its records and null when empty.
  rpi_stepup_info *stepup_info; // one record, null while the pool has no step
  rpi_armc *armc_list;
  // Loss, prepayment, shortfall and payment amounts as the file gives them, and their flags.
  int32_t curserv_incl_master;
  int32_t curserv_incl_trustee;
  double netloss;
  int32_t loss_is_carryover;
  double prepamt;
  double schedamt;
  double reported_int;
  double intshort;
  double ssrashort;
  int32_t payoff_day;
  int32_t assume_sched_prin;
  int32_t assume_partial_prepay;
  int32_t adjust_prepay_with_loss;
  char inherit_cdh_info[21]; // "TERM_INFO", "ATTR_INFO", "TERM_ATTR_INFO" or "FORCE_OFF"
  double cfshort;
  double intloss;
  double intpmt;
  double prinpmt;
  double fc_profit;
  rpi_geo *geo_list;
  int32_t armflag;          // while not 0 (missing included) the ARM fields are read
  rpi_arm *arm_list;
  // One record per converted record of the pool, in record order, when the file has loan-data
  // or loan-value fields; `loandata_dpp` is the reader's datapipe, not owned, through which the
  // value arrays are read and released.
  rpi_loandata *loandata_list;
  dpp loandata_dpp;
  double arrearage_bal;
  double arrearage_pmt;
  double maxdraw;          // draw terms of a line of credit
  double curdraw;
  int32_t drawterm;
  int32_t drawterm_to_maturity;
  double servfee;
  double xrs_curnet;       // current net coupon for XRS
  // Student loans.
  char sl_descr[21];
  char sl_school_type[21];
  char sl_status;
  int32_t sl_nmon_to_repay;
  int32_t sl_repay_term;
  int32_t sl_reset_period;
  int32_t sl_nmon_to_reset;
  char sl_indextype[21];
  double sl_margin_interim;
  double sl_margin_repay;
  double sl_ratecap_interim;
  double sl_ratecap_repay;
  int32_t sl_isp;
  int32_t sl_isp_pay_period;
  int32_t sl_isp_to_next_pay;
  int32_t sl_isp_next_pay_yyyymmdd; // yyyymmdd
  int32_t sl_sap;
  char sl_sap_indextype[21];
  double sl_sap_margin_interim;
  double sl_sap_margin_repay;
  int32_t sl_sap_pay_period;
  int32_t sl_sap_to_next_pay;
  int32_t sl_sap_next_pay_yyyymmdd; // yyyymmdd
  int32_t sl_sap_rebate;
  char *sl_sap_rate_expr; // owned
  double sl_accruedint;
  int32_t sl_has_guar;
  double sl_guar_int_pct;
  double sl_guar_prn_pct;
  int32_t sl_int_defer_interim;
  int32_t sl_intcap_period;
  int32_t sl_nmon_to_intcap;
  int32_t sl_nmon_since_repay;
  int32_t sl_paym_reset_negam;
  int32_t sl_paym_reset_period;
  int32_t sl_paym_nmon_to_reset;
  int32_t sl_force_reset_at_repay;
  double sl_cons_fee;
  int32_t sl_index_lookback;
  double sl_repayment_fee;
  double sl_unit_fee_school;
  double sl_unit_fee_grace;
  double sl_unit_fee_deferment;
  double sl_unit_fee_forbearance;
  double sl_unit_fee_repay;
  char sl_unit_fee_math[4];
  double sl_minpmt_amt_school;
  double sl_minpmt_amt_grace;
  double sl_minpmt_amt_deferment;
  double sl_minpmt_amt_forbearance;
  double sl_minpmt_amt_repay;
  double sl_units;  // held as -32761 when missing from an int field
  int32_t sl_ffelp;
  char sl_loan_type[21];
  int32_t sl_disbursement_date; // yyyymmdd
  char *sl_borr_benefits; // owned
  // Reverse mortgage, prepayment history, prefunding, amortisation type and forbearance.
  char rm_type[21];
  double rm_servicing_fee;
  double rm_sched_pmt;
  int32_t rm_sched_pmt_term;
  double rm_available_loc;
  double rm_mip_rate;
  double rm_max_claim_amount;
  double rm_principal_limit;
  int32_t rm_init_per_len;
  double rm_init_sched_pmt;
  double rm_init_available_loc;
  double psa_1mo;
  double psa_3mo;
  double psa_6mo;
  double psa_9mo;
  double psa_12mo;
  double psa_life;
  double cpr_1mo;
  double cpr_3mo;
  double cpr_6mo;
  double cpr_9mo;
  double cpr_12mo;
  double cpr_life;
  int32_t prefundterm;
  int32_t prefundtype;
  double prefundrate;
  int32_t prefundnetused;
  int32_t amorttype;
  double amort_io_amt;
  double amort_io_pct;
  double forbearance_amount;
  int32_t forbearance_date; // yyyymmdd
  char *forbearance_treatment; // owned
  double forbearance2_amount;
  char *forbearance2_treatment; // owned
  char *addl_forbearance_method; // owned
  // Substitution, loan modification and the next adjustable-rate stage.
  int32_t subst_flag;
  int32_t subst_date; // yyyymmdd
  int32_t subst_month; // running month count of subst_date, -32761 when it is 0
  char subst_loan[21];
  int32_t subst_hist_nmon;
  int32_t loanmod;
  int32_t loanmod_date; // yyyymmdd
  double premod_rate;
  int32_t premod_origterm;
  int32_t premod_ioperiod;
  int32_t premod_amorttype;
  int32_t premod_balloonterm;
  char premod_fix_flt[6];
  double arm_premod_wac;
  int32_t data_verified;
  int32_t nextstage_resetdate; // yyyymmdd
  char nextstage_indexname[21];
  double nextstage_margin;
  char nextstage_daycountname[21];
  int32_t nextstage_businessday;
  int32_t nextstage_paymfreq;
  char nextstage_subindex[25];
  int32_t nextstage_startdate; // yyyymmdd
  char *nextstage_margin_formula; // owned
  double nextstage_lifeflr;
  int32_t nextstage_resetper;
  int32_t nextstage_paymresetper;
  int32_t nextstage_paymresetdate; // yyyymmdd
  // Accrual days of the next payments, collection adjustments, CDO and PIK terms.
  int32_t nextpay_accrue_ndays;
  int32_t nextpay_accrue_ndays_1;
  int32_t nextpay_accrue_ndays_2;
  int32_t nextpay_accrue_ndays_3;
  double collect_int_adj;
  double collect_princ_adj;
  double accreted_factor;
  int32_t cdocollat_use_intsched;
  double pik_rate;         // payment in kind
  double pik_startbal;
  int32_t cdo_curbal_incl_pik;
  int32_t cdo_curbal_is_stale;
  int32_t cdo_curbal_use_orvex;
  double deferint;         // deferred interest
  double pct_principal;
  double pct_interest;
  int32_t no_check;
  // What a fixed-record history file keeps in its version line, on the pool "000000" of a
  // history file in POOLPIPE form.
  int32_t mbspool_asof_mm;
  int32_t mbspool_encrypted;
  int32_t mbspool_format_version;
  double serv_reimbursement;
  double trust_adjustment;
  double constant_pmt;
  int32_t constant_pmt_no_negam;
  int32_t constant_pmt_cur_remterm;
  rpi_wb_expense *wb_expense_list;
  rpi_wb_income *wb_income_list;
};

// One record's datapipe value array, handed over from the datapipe as it was read: one value per
// field of the file, in field order.
struct rpi_loandata {
  rpi_loandata *next;
  dataval *vals;
};

// Geographic distribution row; owns nothing.
struct rpi_geo {
  rpi_geo *next;
  int32_t geo_type;
  int32_t geo_orig_year;
  char geo_state[3];
  double geo_curbal;
  double geo_curbal_pct;
  int32_t geo_loan_count;
  double geo_loan_count_pct;
};

// One component of a pool; owns nothing.
struct rpi_armc {
  rpi_armc *next;
  char compnum[21];
  double compcurbal;
  double compcoupon;
  double compmargin;
  double complifecap;
  double complifeflr;
  int32_t compresetdate;     // yyyymmdd
  int32_t comppaymresetdate; // yyyymmdd
  double comppct;
  double comporigrate;
  double compwac;
  double compserv;
  int32_t compinteaser;
};

// One ARM stage with its four owned formula texts: the base terms when `arm_stage_start_mo` is
// not positive, else the stage that begins in that month.
struct rpi_arm {
  rpi_arm *next;
  char indexname[21];
  char indexsubname[25];
  int32_t lookback;
  int32_t grossused;
  double margin;
  double multiplier;
  double indexval;
  int32_t monthtoreset;
  int32_t nextresetdate;      // yyyymmdd
  int32_t resetper;
  double resetcap;
  double resetflr;
  double initresetcap;
  int32_t initresetper;
  char *resetcap_formula;
  char *margin_formula;
  double lifecap;
  double lifeflr;
  char *lifecap_formula;
  char *lifeflr_formula;
  int32_t monthtopaymreset;
  int32_t nextpaymresetdate;  // yyyymmdd
  int32_t paymresetper;
  double paymresetcap;
  double maxnegam;
  int32_t monthtorecast;
  int32_t nextrecastdate;     // yyyymmdd
  int32_t recastper;
  int32_t initrecastper;
  double armorigrate;
  double armorigserv;
  double armorigindex;
  double armorigpmt;
  int32_t convertable;
  int32_t roundingmeth;
  double round_wac_unit;
  int32_t round_wac_method;
  double round_index_unit;
  int32_t round_index_method;
  int32_t negam_limit_action;
  int32_t frstresetdate;      // yyyymmdd
  int32_t frstpaymresetdate;  // yyyymmdd
  int32_t inteaser;
  double nextwac;
  char fnmarm_subtype[5];
  int32_t arm_stage_start_mo; // 0 or missing for the base terms
};

// Balloon-extension row; owns nothing.
struct rpi_balloon_ext {
  rpi_balloon_ext *next;
  int32_t balloon_ext_month;     // above 0
  double balloon_ext_coup_inc;
  char balloon_ext_amort[21];    // "DEFAULT", "REGULAR" or "NONE"
};

// The pool's rate steps: element i of every array describes the (i+1)-th step.
struct rpi_stepup_info {
  int32_t n_steps;
  int32_t *stepup_rate_term;
  int32_t *stepup_rate_date;       // yyyymmdd
  double *stepup_rate_wac_value;
  double *stepup_rate_value;
};

// One whole-business expense with its owned name and formula.
struct rpi_wb_expense {
  rpi_wb_expense *next;
  char *wb_expense_name;
  char *wb_expense_formula;
};

// One lease of a whole-business income with its owned payment calculation.
struct rpi_wb_lease {
  rpi_wb_lease *next;
  char *wb_income_lease_pmtcalc;
};

// One whole-business income with its owned name and formula and its leases.
struct rpi_wb_income {
  rpi_wb_income *next;
  char *wb_income_name;
  char *wb_income_formula;
  rpi_wb_lease *wb_lease_list;
};

// Releases of the record's lists: each walks its list, releases what every record owns, frees
// the records and leaves the list member null.
void pp_free_rpi_loandata(rpi *r);
void pp_free_rpi_geo_list(rpi *r);
void pp_free_rpi_armc_list(rpi *r);
void pp_free_rpi_arm_list(rpi *r);
// Releases the ARM stages from `*head` on, with their texts, and leaves `*head` null.
void pp_free_rpi_arm_chain(rpi_arm **head);
void pp_free_rpi_balloon_ext_list(rpi *r);
void pp_free_rpi_stepup_info(rpi *r);
void pp_free_rpi_wb_expense_list(rpi *r);
void pp_free_rpi_wb_lease_list(rpi_wb_income *income);
void pp_free_rpi_wb_income_list(rpi *r);
// Releases every list of the record and its step-up record. No list refers to another, so the
// order is free; the loan data needs `loandata_dpp` still open.
void pp_free_rpi_lists(rpi *r);
// Releases every owned text of the record that is present and sets the member to null.
void pp_free_rpi_texts(rpi *r);

// A zero-filled block from the C library; running out of memory ends the program, as nothing
// of a half-built pool could be used.
void *pp_alloc_zeroed(int32_t size);
// Grows a block to `new_size` bytes, keeping its first `old_size`; out of memory stops.
void *pp_realloc(void *block, int32_t old_size, int32_t new_size);
// Appends a zero-filled record at the end of a list linked through its `next` member.
template <typename Row> Row *pp_append_zeroed(Row **head) {
  auto *row = static_cast<Row *>(pp_alloc_zeroed(static_cast<int32_t>(sizeof(Row))));
  while (*head) head = &(*head)->next;
  *head = row;
  return row;
}
// Releases a text allocated with orvexsys_cpymalloc and clears the slot; null is ignored.
void pp_free_text(char **slot);
