// The amortisation record of a loan's servicing record (`cm_amort_info`): what an AMORT clause
// said (its text, the interest-only portion, the constant payment, the payment frequency, the
// stages of a stage vector) and what a later rebuild of the loan's amortisation restores. Made
// on a loan's first AMORT clause and freed with the servicing record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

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

struct cm_amort_info {
  char *clause_text;          // the clause as written, kept for a rebuild (owned)
  char *formula_text;         // the AMORT formula's text (owned)
  char *curpmt_text;          // the CURPMT formula's text a rebuild restores (owned)
  int32_t saved_noamort;      // -n after an inline AMORT SCHEDULE n; what a rebuild restores
  int32_t saved_type;         // the amortisation type saved with it
  int32_t maturity_term;      // TO_MATURITY months; 0 absent; 9999 while pending
  int32_t nextpay_shift;      // months a NEXT_PAYDATE added to the remaining term
  int32_t saved_vect_len;     // length of the SCHEDULE INTEREST vector
  uint8_t post_io_in_deal_file; // POST_IO_CURPMT came from the deal file
  double *saved_vect;         // copy of the SCHEDULE INTEREST vector (owned)
  double post_io_curpmt;      // POST_IO_CURPMT; 0 is kept as 1e-20
  double io_amount;           // the balance that stays interest only
  char *io_formula_text;      // its formula text, "(%.6f);" for a plain amount (owned)
  double constant_pmt;        // CONSTANT_PMT amount
  int32_t constant_pmt_remterm; // CUR_REMTERM months; -1 absent
  int32_t no_negam;           // NO_NEGAM was given
  int32_t freq_mos;           // months per payment from FREQ; 0 not given
  cm_amort_stage *stages;     // the stage list (owned)
};

// The TO_MATURITY term while its value is still to come.
constexpr int32_t CMO_AMORT_MATURITY_PENDING = 9999;

// Frees the stage list and clears the slot.
void cm_free_loan_amstages_list(cmop deal, cm_amort_stage *&list);
// Frees the record with its texts, vector and stages, and clears the slot.
void cm_free_amort_info(cmop deal, cm_amort_info *&info);
