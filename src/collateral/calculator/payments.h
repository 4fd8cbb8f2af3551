// Payment schedules of the loan calculator: the scheduled payment of the current period for
// every amortisation kind (level, adjustable level, graduated and tiered, schedules, straight
// line, percent of the original balance, pass-through of a given payment), the level payment
// itself, level payments of a balance carrying deferred interest (with or without a deferral
// stage), the instalments of a deferred balance, and the current payment of graduated (GPM)
// and tiered (TPM) payment loans. None allocates, fails or reports.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// The `interest` argument that asks cmbs__calc_pi_more to compute the period's interest.
constexpr double CMBS_CALC_INTEREST = -9999.0;
// The `term` argument that asks for interest only.
constexpr double CMBS_TERM_IO = 9999.0;

// Level payment of `principal` at `rate` per payment (a fraction) over `nper` payments; when
// `nint` is above 0 the power is taken as an integer power of that count.
double cmbs_calc_level_pmt(const mb_work *w, double principal, double rate, double nper,
                           int32_t nint);
// Level payment of the balance `principal` that includes the deferred interest `deferred`,
// by the deferred mode `dmode` (0 one schedule; 1 and 2 even instalments of the deferred part;
// 3 the deferred part held; 4 the deferred part by its repayment schedule).
double cmbs_calc_level_pmt_with_deferint(const mb_work *w, double principal, double deferred,
                                         double rate, double nper, int32_t nint, int32_t dmode);
// The same with a deferral stage of `nstage` payments at the front.
double cmbs_calc_level_pmt_with_sac(const mb_work *w, double principal, double deferred,
                                    double rate, double nper, int32_t nint, int32_t nstage,
                                    int32_t dmode);
// The repayment-schedule fraction of the deferred balance for period `per` (1.0 past it).
double cmbs_deferint_repay_sched_val(const mb_work *w, int32_t per);
// The period's instalment of the deferred balance.
double cmbs_calc_deferint_repay_installment(const mb *block, const mb_work *w, int32_t per);
// The scheduled payment (interest plus scheduled principal) of the current period; see the
// constants above for `interest` and `term`; `extra` is added to a pay-off at the end of a
// schedule; `io_flag` nonzero asks for interest only.
double cmbs__calc_pi_more(mb_work *w, double interest, double extra, int io_flag, double term);
// The current payment of a graduated payment loan.
double mbs_calc_gpm_pi(mb *block, mb_work *w);
// The current payment of a tiered payment loan.
double mbs_calc_tpm_pi(mb *block, mb_work *w);
