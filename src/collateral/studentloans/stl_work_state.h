// Operations on a student loan's run-time state (the records `wstl` and `wstltsf`, kept in
// deal/items/student_loan_work.h): clearing the per-run part, the helpers that copy, clear and
// sum the amounts a cohort shares with its loan, and the payment-lag pipeline the subsidy, the
// allowance and the consolidation fee go through.
#pragma once

#include <array>
#include <cstdint>

#include "deal/items/student_loan.h"

// Clears the per-run part of the record (wstl_status .. wstl_ibr_base_pmt): every amount and
// counter 0, both permissions 3, the truncation fractions -1, the pipelines empty.
void cm_stl_clear_run_state(wstl &w);

// The ten amounts a cohort shares with its loan (wstl_capint, wstl_consfee_amt, wstl_isp_pmt,
// wstl_sap_pmt, wstl_repayfee_amt, wstl_bbrr_amt, wstl_deferint, wstl_accrued_end, wstl_units,
// wstl_isp_pending): `to` gets `from` times f, is cleared, or adds `from`.
void cm_stl_cpy_tsf_wstl(cmop deal, wstl &to, const wstl &from, double f);
void cm_stl_reset_for_tsf_wstl(cmop deal, wstl &w);
void cm_stl_sum_tsf_wstl(cmop deal, const wstl &from, wstl &to);

// Moves a lag pipeline of n months (0 < n <= 12) one period: `amount` enters slot n, slot 0
// comes out (returned) and every slot moves down one. `pending` gets what is left in slots
// 0..n-1: their sum, or the sum of their magnitudes when `absolute` is set (the allowance,
// whose rebates are negative).
double cm_stl_lag_step(stl_lag_pipe &pipe, int32_t n, double amount, double *pending,
                       bool absolute);
