// The reverse-mortgage record of a loan (REVERSE_MORTGAGE): the terms of its line of credit and,
// when the loan has an initial period with terms of its own, the initial-period record. It hangs
// on the loan's servicing record, which owns it (cm_free_cmpiserv).
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Types (the index in cm_rml_type_list; 0 missing).
constexpr int32_t CMO_RML_HECM = 1;
constexpr int32_t CMO_RML_PVT = 2;
extern const char *const cm_rml_type_list[]; // "???", "HECM", "PVT"

// Unset principal limit and available line of credit; unset growth rate.
constexpr double CMO_RML_UNSET = -999.0;
constexpr double CMO_RML_NO_GROWTH = -1.0;

// The parsed terms; the initial-period record copies them as a block.
struct pirml_terms {
  int32_t pirml_type;
  int32_t pirml_init_per_len;
  int32_t pirml_sched_pmt_term;
  double pirml_sched_pmt;
  double pirml_mip_rate;
  double pirml_growth_rate;
  double pirml_servicing_fee;
  double pirml_max_claim_amount;
  double pirml_principal_limit;
  double pirml_available_loc;
};

// A stratification of maximum claim amounts (STRAT RML_MAX_CLAIM_AMOUNT, or the distribution a
// cluster of HECM loans is given): n strata by ascending value, each with its share of the
// balance.
struct cmo_loan_strat {
  int32_t n;
  double *values;    // n entries (owned)
  double *fractions; // n entries (owned)
};

// The loan's reverse-mortgage state of the current run, cleared by the run's set-up. Its eight
// amounts are those of cmo_rml_vect_names (MIP_AMT ... FHA_PUT), kept per loan and per group.
struct pirml_period_state {
  int32_t new_bal_timing; // RMTG_NEW_BALANCE_TIMING of the period: draws and payment enter the
                          // balance at the period's start (non-zero) or at its amortisation (0)
  int32_t draws_enabled;  // the engine's draw flag as the set-up found it
  int32_t strata_idx;     // first maximum-claim stratum not yet put
  double draw_amt;        // DRAW_AMT of the period
  double sched_pmt;       // SCHED_PMT of the period
  double mip_amt;         // MIP_AMT of the period
  double serv_amt;        // SERV_AMT of the period
  double fha_put;         // FHA_PUT of the period
  double kept_back_frac;  // share of the balance of strata put but kept back by a failed put
  double max_claim_amt;   // MAX_CLAIM_AMT, current
  double principal_limit; // PRINCIPAL_LIMIT, current; 0 or less: not tracked
  double available_loc;   // AVAILABLE_LOC, current; negative: unlimited
  double init_draw_limit; // draw allowance left in the initial period; -1: none
  // The run's running totals of the loan: fees capitalised and balance put so far.
  double cum_fees;
  double cum_put_amt;
};

struct pirml : pirml_terms {
  pirml_terms *pirml_initp; // the initial period's terms (owned), or NULL
  cmo_loan_strat *pirml_strat; // the maximum-claim strata (owned, cm_free_pirml), or NULL
  pirml_period_state pirml_st;
};

// The loan's servicing record, got and marked; the record made with its defaults when missing.
// With `initial` set the initial-period record (zero-filled when new) is returned instead. NULL
// when an allocation failed and came back.
pirml_terms *cm_malloc_pirmlp(cmop deal, pool *pip, int initial);
// Releases the record with its initial-period record and clears the slot.
void cm_free_pirml(cmop deal, pirml *&slot);
