// The reverse-mortgage model of a loan in the per-period loan callback, second half: the period
// end (code 13). The calculator's period result becomes the reverse mortgage's cash flows (the
// accrued interest and the fees are capitalised, draws and scheduled payments are negative
// principal), the loan is put (a HECM loan at 98 % of its maximum claim amount, by stratum when
// it has maximum-claim strata) or paid off at its term, the maximum claim amount is recomputed
// and the limits follow the surviving share, and the period's eight amounts (cmo_rml_vect_names)
// go into the loan's group, its subset groups and the per-loan report vectors.
#pragma once

#include "deal/items/reverse_mortgage.h"

struct mb;
struct mb_work;
struct pool;

// Indices of the eight amounts in the group and per-loan vectors (cmo_rml_vect_names).
enum : int32_t {
  CMO_RML_MIP_AMT = 0,
  CMO_RML_SERV_AMT = 1,
  CMO_RML_SCHED_PMT = 2,
  CMO_RML_DRAW_AMT = 3,
  CMO_RML_MAX_CLAIM_AMT = 4,
  CMO_RML_PRINCIPAL_LIMIT = 5,
  CMO_RML_AVAILABLE_LOC = 6,
  CMO_RML_FHA_PUT = 7,
  CMO_RML_NAMOUNTS = 8,
};

// The state's amount of index `k` (above).
double cm_rml_amount(const pirml_period_state &st, int32_t k);

// Closes the loan's period: capitalisation, forced prepayment, maximum claim amount, limits
// rescaled by the period's surviving share, group, subset-group and per-loan postings.
void cm_rml_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// The put of a HECM loan whose balance reached 98 % of a maximum claim amount (less the
// deal's RMTG_FHA_PUT_FAIL_PCT failure share, which stays with the loan as kept back), and the
// payoff of any loan at its term: the amount leaves the balance as principal and cash flow,
// and the balance, the surviving share and the amount scale shrink with it.
void cm_rml_handle_force_prepay(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// The current maximum claim amount times the amount scale: the record's, or for a HECM loan
// with strata the weighted mean of the strata not yet put (0 when their weights sum to 0).
double cm_rml_cur_max_claim_amt(cmop deal, const pool *pip, const mb_work *workp, const pirml &r,
                                const pirml_period_state &st);
