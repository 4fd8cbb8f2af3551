// The student-loan record of a loan (STUDENT_LOAN): its status and the months until each status,
// the per-status rate terms, the government subsidy terms (ISP interest subsidy, SAP special
// allowance), deferral flags, fees, guarantee percentages and the status-change list; and the
// benefit-program list a loan names (its own for a student loan, BENEFIT_PROGRAM otherwise).
// The records hang on the loan's servicing record, which owns them (cm_free_cmpiserv).
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/benefit_programs.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan_work.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

struct pi_stepup_info;

// Statuses, by code (the index in stl_status_list).
enum : int32_t {
  CMO_STL_SCHOOL = 0,
  CMO_STL_GRACE = 1,
  CMO_STL_DEFERRAL = 2,
  CMO_STL_FORBEARANCE = 3,
  CMO_STL_REPAY = 4,
  CMO_STL_IN_IBR = 5,
  CMO_STL_POST_IBR = 6,
};
constexpr int32_t CMO_STL_NSTATUS = 7;

extern const char *const stl_status_list[CMO_STL_NSTATUS + 1]; // "SCHOOL" ... "POST_IBR", NULL-ended
extern const char *const stl_servfee_method_list[]; // "SUM", "MIN", "MAX"
extern const char *const stl_loan_type_names[];   // "???", "PRIVATE", ... "OTHER"

// Bits of pistl_paym_reset_when.
constexpr int32_t CMO_STL_PAYM_RESET_RATE = 1;
constexpr int32_t CMO_STL_PAYM_RESET_NEGAM = 2;
constexpr int32_t CMO_STL_PAYM_RESET_FREQ = 4;

// The state that forcing a loan into repayment saves and restoring brings back.
struct stl_saved {
  int32_t status;            // -1 once restored
  int32_t nmon_to_repay;
  int32_t nmon_to_intcap;
  int32_t force_reset;
  int32_t nmon_to_status[CMO_STL_NSTATUS];
  int32_t remterm;           // the pool's remaining term
  double accruedint;
  double factor;             // the pool's factor
  stl_status_change *status_changes; // the detached list (owned)
};

// A loan's benefit programs: the deal's program records (not owned), NULL-terminated, with
// their eligibility fractions; room for the deal's programs plus one.
struct cm_loan_bp_list {
  std::vector<cmobpp *> programs;
  std::vector<double> fracs;
};

struct pistl {
  char *pistl_descr;                 // DESCR (owned)
  char *pistl_school_type;           // SCHOOL_TYPE (owned)
  int32_t pistl_nmon_to_status[CMO_STL_NSTATUS]; // months until the loan first enters each status
  int32_t pistl_nmon_to_repay;       // months to repayment; negative: months since it began
  int32_t pistl_repay_term;          // months of repayment left
  int32_t pistl_payments_made;
  int32_t pistl_reset_period;        // rate reset period, months
  int32_t pistl_nmon_to_reset;       // months to the next rate reset
  int32_t pistl_force_reset;         // FORCE_RESET_AT_REPAY (1); 99 after a forced repayment
  int32_t pistl_indextype[CMO_STL_NSTATUS];      // index code per status; -1 none
  int32_t pistl_index_lookback[CMO_STL_NSTATUS];
  double pistl_margin[CMO_STL_NSTATUS];
  double pistl_ratecap[CMO_STL_NSTATUS];
  double pistl_indexval;
  double pistl_repayment_fee;
  int32_t pistl_isp;
  int32_t pistl_isp_pay_period;
  int32_t pistl_isp_to_next_pay;
  int32_t pistl_sap;
  double pistl_sap_margin[CMO_STL_NSTATUS];
  int32_t pistl_sap_indextype[CMO_STL_NSTATUS];  // -1 none
  int32_t pistl_sap_index_lookback[CMO_STL_NSTATUS];
  exprp pistl_sap_rate_expr;         // SAP_RATE_EXPR (owned)
  int32_t pistl_sap_pay_period;
  int32_t pistl_sap_to_next_pay;
  int32_t pistl_sap_rebate;
  int32_t pistl_int_defer[CMO_STL_NSTATUS];
  int32_t pistl_prn_defer[CMO_STL_NSTATUS];
  double pistl_accruedint;           // accrued, not yet capitalised interest
  int32_t pistl_intcap_period;
  int32_t pistl_nmon_to_intcap;
  int32_t pistl_status;              // the current status
  int32_t pistl_guar_given;
  double pistl_guar_intpct;
  double pistl_guar_prnpct;
  double pistl_cons_fee;
  int32_t pistl_paym_reset_when;     // CMO_STL_PAYM_RESET_* bits
  int32_t pistl_paym_reset_period;
  int32_t pistl_paym_nmon_to_reset;
  int32_t pistl_units;               // whole units
  double pistl_units_exact;          // the units as written
  double pistl_per_unit_serv_fee[CMO_STL_NSTATUS];
  int32_t pistl_servfee_method;      // index in stl_servfee_method_list
  int32_t pistl_ffelp;
  int32_t pistl_loan_type;           // index in stl_loan_type_names
  int32_t pistl_disbursement;        // yyyymmdd
  double pistl_minpmt_amt[CMO_STL_NSTATUS];
  double pistl_ibr_pmt_frac;         // the one fraction a single value gives
  // The income-based repayment payment fractions: their count and the caller's vector, or the
  // one-element store above.
  int32_t pistl_n_ibr_pmt_frac;
  const double *pistl_v_ibr_pmt_frac;
  pi_stepup_info *pistl_repay_stepupp; // REPAY_STEPUP (owned)
  cm_loan_bp_list *pistl_bpp;        // the loan's STL benefit programs (owned)
  wstl pistl_wstl;                   // run-time state; the parser keeps its status-change list
                                     // in ascending period order
  stl_saved *pistl_savedp;           // owned
};

// The pool's remaining term as the student-loan terms count it: an unset one is 0.
inline int32_t cm_stl_remterm(const pool *pip) {
  return pip->pi_remterm == CMO_PI_UNSET_INT ? 0 : pip->pi_remterm;
}

// The loan's servicing record, got and marked; a new student-loan record with its defaults
// (repayment term the pool's remaining term, status REPAY, rate caps 999, IBR fraction 1,
// deferral in the statuses before REPAY, an empty benefit list) hung on it. The caller calls it
// only for a loan without one. NULL when an allocation failed and came back.
pistl *cm_malloc_pistlp(cmop deal, pool *pip);
// Inserts a status change after every entry whose period is not greater (arrival order kept
// among equal periods). False when the allocation failed and came back.
bool cm_addto_stl_status_change_list(cmop deal, wstl *work, int32_t period, int32_t status);
// Releases a status-change list and empties it.
void cm_free_stl_status_changes(cmop deal, stl_status_change *&first);
// Releases the record with everything it owns and clears the slot.
void cm_free_pistl(cmop deal, pistl *&slot);

// A benefit list with room for the deal's programs plus one, empty; NULL when the allocation
// failed and came back.
cm_loan_bp_list *cm_new_loan_bp_list(cmop deal);
// The BENEFIT_PROGRAM list of a loan's servicing record (cmpiserv_bpp); NULL when none.
cm_loan_bp_list *cm_pool_bp_list(const cmpiserv *s);
void cm_free_loan_bp_list(cmop deal, cm_loan_bp_list *&slot);
