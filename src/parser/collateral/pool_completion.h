// The completion of a pool record at the end of a full-mode keyword pass: an update line merged
// with the pool it updates, the defaults of the basic fields, terms, ages and balance, the four
// later phases (attributes and balloons, ARM steps, amortisation and payment, closing checks),
// then the cash-flow type and the reset of a generic instrument's collateral tranche.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_GDI_MISSING[];       // "For Instrument %s: Missing data - %s"
extern const char CMO_MSG_GDI_PREFUND[];       // "CDU with real collat require explicit ..."
extern const char CMO_MSG_TERMS_NOT_EQUAL[];   // "WALA/AGE + REMTERM not equal to ORIGTERM."
extern const char CMO_MSG_SET_TOO_LATE[];      // "in CDU with real collat %s set too late or ..."

// Which of NEXT_PAYDATE and FIRST_PAYDATE a line gave (cm_pool_completion::paydate_flag).
constexpr int32_t CMO_PAYDATE_NONE = 0;
constexpr int32_t CMO_PAYDATE_NEXT = 1;
constexpr int32_t CMO_PAYDATE_FIRST = 2;

// The unset index code of an ARM.
constexpr int32_t CMO_PI_UNSET_INDEX = 9999;
// The cash-flow type of T lines.
constexpr int32_t CMO_CFTYPE_TREASURY = 35;

// What the completion reads of the keyword pass of one line.
struct cm_pool_completion {
  pool **pipp = nullptr;
  pool *prev_pip = nullptr;      // the record before an update line; NULL for a new one
  int is_new = 1;
  int32_t line_kind = 0;
  int with_phase = 0;
  pool **phasepp = nullptr;
  pool **tailpp = nullptr;
  int32_t *prefund_kind = nullptr;
  int32_t late_level = 1;        // the late-or-twice level of the line
  int32_t cftype_flags = 0;      // bit value 1: the cash-flow type is derived without its check
  bool subpool_seen = false;
  double subpool_frac = 1.0;     // the sub-pool fraction of the line's current ARM step record
  pi_arm *cur_arm = nullptr;     // the line's current ARM step record
  bool nextrate_gross = false;   // the next rate was given gross of the servicing fee
  bool origrate_net = false;     // the original rate was given net of the servicing fee
  bool minpmt_seen = false;      // some ARM step has a minimum payment percentage
  // Generic-instrument values of a U line, each at its unset value until its keyword.
  int32_t gi_remterm = CMO_PI_UNSET_INT;
  double gi_origbal = CMO_PI_UNSET_DBL;
  double gi_wac = CMO_PI_UNSET_DBL;
  int32_t gi_index = CMO_PI_UNSET_INDEX;
  double gi_margin = CMO_PI_UNSET_DBL;
  int32_t gi_next_reset = CMO_PI_UNSET_INT;
  int32_t gi_reset_freq = CMO_PI_UNSET_INT;
  // Date slots: issue, first-payment and maturity dates; 0 when given as months or absent.
  int32_t issue_date = 0;
  int32_t first_pay_date = 0;
  int32_t maturity_date = 0;
  bool balloon_real = false;     // BALLOON REAL: a balloon loan whatever its terms
  double curpmt = CMO_PI_UNSET_DBL; // the line's CURPMT value; unset when not given
  bool minpmt_pct_seen = false;  // MINPMT_PCT was given on the line
  bool xrs_old = false;          // XRS_PO / XRS_IO used on the line
  // NEXT_PAYDATE (1) or FIRST_PAYDATE (2) given, 0 none, and the months it gave (its date, when
  // written as one, in the first-payment date slot).
  int32_t paydate_flag = 0;
  int32_t paydate_value = 0;
  // The line's BUSINESS_CENTER name, in a temporary buffer the dispatcher gives back at its exit
  // (a second BUSINESS_CENTER writes over the first); NULL when the line gives none.
  char *business_center = nullptr;
};

// The later phases of the completion, run in this order between the balance defaults and the
// cash-flow type: attributes and balloon classification, ARM step completion, amortisation,
// penalty, group and payment completion, closing checks and accrual start. Each slot is filled
// by the part that builds its phase; an empty slot has nothing to add yet.
using cm_completion_phase = void (*)(cmop deal, cm_pool_completion &c);
void cm_complete_pool_attributes(cmop deal, cm_pool_completion &c);
void cm_complete_arm_steps(cmop deal, cm_pool_completion &c); // parser/collateral/arm_completion.h
void cm_complete_amortisation(cmop deal, cm_pool_completion &c); // amortisation_completion.h
void cm_complete_closing(cmop deal, cm_pool_completion &c); // closing_completion.h
struct cm_completion_phases {
  cm_completion_phase attributes = cm_complete_pool_attributes;
  cm_completion_phase arm_steps = cm_complete_arm_steps;
  cm_completion_phase amortisation = cm_complete_amortisation;
  cm_completion_phase closing = cm_complete_closing;
};
const cm_completion_phases &cm_pool_completion_phases();

// The deal's collateral age in months: 0 while the deal file or a generic instrument is parsed,
// else the months from the deal file's settlement to the latest update file (to the update
// being read while the latest is not known). Older update files replayed before the latest
// read the same age.
int32_t cm_collat_deal_age(const cmo *deal);

// An unset rate of the pool (pi_wac, pi_servfee) whose servicing record holds its formula takes
// the formula's value at the current collateral period (the formula sees the rate as 0 while it
// runs); true when it did.
bool cm_complete_rate_by_formula(cmop deal, pool *pip, double pool::*rate,
                                 exprp cmpiserv::*formula);
// The same, and a rate still unset without formula becomes 0; returns the rate.
double cm_rate_or_formula(cmop deal, pool *pip, double pool::*rate, exprp cmpiserv::*formula);

// The missing-data check of a user instrument (U line): the values its keywords gave, each at
// its unset value when not given. The list of what is missing starts from one blank: " Remaining
// Term ", " Original Balance ", " Gross Coupon ", and for an ARM step record that is no step-up
// schedule " Index name for ARM", " Gross Margin for ARM", " Next Reset period for ARM",
// " Reset Frequency for ARM"; anything missing is the fatal "For Instrument %s: Missing data - %s"
// (pool name, list).
void cm_gdi_error_check(cmop deal, const pool *pip, const pi_arm *arm, int32_t remterm,
                        double origbal, double coupon, int32_t index, double margin,
                        int32_t next_reset, int32_t reset_freq);

// The completion, in its order.
void cm_complete_pool_record(cmop deal, cm_pool_completion &c);
