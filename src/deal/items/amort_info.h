// The amortisation record of a loan's servicing record (`amort_info`, hung on its
// cmpiserv_amortp): what an AMORT clause said (its text, the interest-only portion, the constant
// payment and its term, the payment frequency, the stages of a stage vector), the current payment
// an interest-only period carries, and what a later rebuild of the loan's amortisation restores.
// Made by the first AMORT clause (or the completion, when a CURPMT has to be carried) and freed
// with the servicing record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The amortisation types by code (pi_amort_type; the index in pool_amort_namelist).
enum : uint8_t {
  CMO_AMORT_REGULAR = 0,
  CMO_AMORT_RULE78 = 1,
  CMO_AMORT_NONE = 2,
  CMO_AMORT_SCHEDULE = 3,
  CMO_AMORT_MINPMT = 4,
  CMO_AMORT_PMT_SCHEDULE = 5,
  CMO_AMORT_LEVEL_PRINC = 6,
  CMO_AMORT_FORMULA = 7,
  CMO_AMORT_CONTR_CF = 8,
  CMO_AMORT_FULLY_AM = 9,
  CMO_AMORT_PCT_PER_ANNUM = 10,
  CMO_AMORT_CONSTANT_PMT = 11,
  CMO_AMORT_ZEROPMT = 12,
  CMO_AMORT_MIXED = 13,
};

// One stage of an AMORT stage vector: its type (index in pool_amort_namelist), the loan month
// it starts at (1: the first month the clause counts), its term in months and, for
// PCT_PER_ANNUM, its percentage.
struct cm_amort_stage {
  cm_amort_stage *next;
  uint8_t type;
  int32_t start;
  int32_t term;
  double pct;
};

struct amort_info {
  char *clause_text;          // the clause as written, kept for a rebuild (owned)
  char *formula_text;         // the AMORT formula's text (owned)
  char *curpmt_text;          // the CURPMT formula's text a rebuild restores (owned)
  int32_t saved_noamort;      // -n after an inline AMORT SCHEDULE n; what a rebuild restores
  int32_t saved_type;         // the amortisation type saved with it
  int32_t maturity_term;      // TO_MATURITY months; 0 absent; 9999 while pending
  int32_t nextpay_shift;      // months a NEXT_PAYDATE added to the remaining term
  int32_t saved_vect_len;     // length of the SCHEDULE INTEREST vector
  // The post-IO payment was given: POST_IO_CURPMT in the deal file, or a CURPMT during a running
  // interest-only period (in the deal file, or a positive one in an update file); an update line
  // with a CURPMT outside such a period clears the payment it marks.
  uint8_t post_io_curpmt_given;
  double *saved_vect;         // copy of the SCHEDULE INTEREST vector (owned)
  double post_io_curpmt;      // the payment after the interest-only period; 0 is kept as 1e-20
  double io_amount;           // the balance that stays interest only
  double io_pct;              // IO_PCT percentage as written; 0 for IO_AMT or none
  char *io_formula_text;      // its formula text, "(%.6f);" for a plain amount (owned)
  double constant_pmt;        // CONSTANT_PMT amount
  // CUR_REMTERM months; -1 absent, then the completion computes it from the payment.
  int32_t constant_pmt_remterm;
  int32_t no_negam;           // NO_NEGAM was given
  int32_t freq_mos;           // months per payment from FREQ; 0 not given
  cm_amort_stage *stages;     // the stage list (owned)
};

// The TO_MATURITY term while its value is still to come.
constexpr int32_t CMO_AMORT_MATURITY_PENDING = 9999;

// The record keeps a positive interest-only portion (AMORT IO_AMT or IO_PCT); false without one.
bool cm_amort_has_io_portion(const amort_info *info);

// Frees the stage list and clears the slot.
void cm_free_loan_amstages_list(cmop deal, cm_amort_stage *&list);
// Frees the record with its texts, vector and stages, and clears the slot.
void cm_free_amort_info(cmop deal, amort_info *&info);
