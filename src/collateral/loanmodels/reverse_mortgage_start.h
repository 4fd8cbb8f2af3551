// The reverse-mortgage model of a loan in the per-period loan callback, first half: the run's
// set-up (code 0), the period start with the scheduled payment, the servicing amount, the draw
// and the mortgage insurance premium (code 1), and the amortisation the calculator asks for
// (code 24), where the principal limit and the line of credit grow and the period's payment is
// set. A reverse mortgage grows instead of amortising: its payment is negative, so that the
// balance takes the interest, the fees and, by the deal's new-balance timing, the period's draw
// and scheduled payment. The period's close is collateral/loanmodels/reverse_mortgage_end.h.
#pragma once

#include <cstdint>

#include "deal/items/reverse_mortgage.h"

struct mb;
struct mb_work;
struct pool;

// Standardized types the model reads (ocmo_standardvar_type_namelist).
enum : int32_t {
  CMO_STD_RMTG_NEW_BALANCE_TIMING = 43,
  CMO_STD_RMTG_FHA_PUT_FAIL_PCT = 50,
};

// The amortisation type under which the calculator asks the model for the payment (code 24).
constexpr uint8_t CMO_AMORT_REVERSE_MORTGAGE = 12;

// The loan's reverse-mortgage record, or NULL.
pirml *cm_rml_of(const pool *pip);

// Clears the loan's period state and seeds it from the record: the maximum claim amount, the
// principal limit and the line of credit as parsed, the initial period's draw allowance (the
// initial-period record's line of credit, -1 without one). The engine's draw flag moves into
// the state (the period start raises the draw-rate code itself), the calculator is asked for
// the payment each period and the loan takes no defaults.
void cm_rml_init_wp(cmop deal, pool *pip, mb_work *workp);

// The period's scheduled payment (the initial period's up to its last period, nothing past the
// payment term), servicing amount and draw, all times the amount scale; under a non-zero
// new-balance timing the capped draw and the payment join the balance now; then the insurance
// premium on the balance.
void cm_rml_curper_start(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// Caps the state's draw at loan period `q`: by the initial period's allowance while q is in the
// initial period, then by the line of credit (a negative one never limits); the caps that are
// not negative give up what was drawn, never below 0.
void cm_rml_limit_draw_by_avail_loc(cmop deal, pool *pip, const pirml &r, pirml_period_state &st,
                                    int32_t q);

// Grows the principal limit and the line of credit (each only when positive) by the line growth
// rate, or by the note rate plus the premium rate when the growth rate is -1, and leaves the
// period's payment in the work record: minus the premium and the servicing amount, and under a
// zero new-balance timing minus the scheduled payment and the (grown, capped) draw as well.
// Nothing for a loan without a reverse-mortgage record.
void cm_rml_curper_amort(cmop deal, pool *pip, mb_work *workp);
