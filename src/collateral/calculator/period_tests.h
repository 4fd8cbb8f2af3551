// The small decisions that the one-period cash flow delegates: whether a period is a payment
// or a principal month, whether a loan whose balance is gone may end, the default rate of a
// period with its recovery period, prepayment and default lockouts, the prepayment penalty of a
// prepaid amount (points, yield maintenance, rule of 78, and their combinations), and the
// remaining term of an annuity.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// Prepayment-penalty kinds of mb_vppcodes (the YM_FLAG and PREPAY_FLAG keywords).
enum : int32_t {
  CMBS_PPEN_OPEN = 0,
  CMBS_PPEN_LOCKOUT = 2,
  CMBS_PPEN_DEFEASANCE = 3,
  CMBS_PPEN_POINTS = 4,
  CMBS_PPEN_ORIGBAL = 5,  // points scaled to the original balance
  CMBS_PPEN_YM = 8,       // yield maintenance times the period's multiplier
  CMBS_PPEN_NRM = 9,      // yield maintenance without multiplier
  CMBS_PPEN_MAX_YM = 44,  // the larger of yield maintenance and points
  CMBS_PPEN_MIN_YM = 76,  // the smaller of yield maintenance and points
  CMBS_PPEN_RULE78 = 128,
};

// Counts w_pay_countdown down; a payment month (1) when it reaches 0, which restarts it.
int mbs_is_pmt_month(mb_work *w);
// The same for principal months (w_amort_countdown, w_amort_interval, w_amort_month).
int mbs_is_amort_month(mb_work *w);
// 1 when a loan whose balance is gone may end in period q; the pending vectors (each may be
// NULL) are the pending losses and, when the deal asked for them, the pending advances and
// lost interest. `pending` (may be NULL) is cleared when nothing holds the loan open.
int mbs_maybe_cf_endcoup(mb *block, mb_work *w, int32_t q, int32_t *pending,
                         const double *pend_loss, const double *pend_adv,
                         const double *pend_intloss);
// 1 when the loan-level model locks defaults out (callback code 18 answers 0.0).
int cmbs_check_default_lockout(mb *block, mb_work *w);
// The monthly default rate of period `per` on `balance` (converted by the original-balance
// rule when `on_prp_basis` is set); writes the severity, the period's default type, the
// recovery period and whether defaults are allowed (each output may be NULL).
double cmbs_calc_def_rate(mb *block, mb_work *w, int32_t per, double balance, int on_prp_basis,
                          double *severity, int32_t *def_type, int32_t *rec_per,
                          int32_t *allowed);
// 1 when prepayments are locked out at loan age `age`; `kind` (may be NULL) receives the
// age's penalty kind.
int cmbs_check_prepay_lockout(mb *block, mb_work *w, int32_t age, int32_t *kind);
// The penalties of the prepaid amount `prepaid` (balance after scheduled principal `sched_bal`)
// at loan age `age` in period `per`: yield maintenance into *ym, points into *points.
void mbs_calc_prepaypenalty(mb *block, mb_work *w, int32_t kind, double prepaid,
                            double sched_bal, int32_t age, int32_t per, double *ym,
                            double *points);
double mbs_calc_prepaypenalty_ym(mb *block, mb_work *w, double prepaid, int32_t age);
double mbs_calc_prepaypenalty_rule78(mb *block, mb_work *w, double prepaid, int32_t age);
double mbs_calc_prepaypenalty_points(mb *block, mb_work *w, double prepaid, int32_t age);
// Periods that the payment `pmt` needs to amortise `balance` at the monthly rate `rate`, or
// -1.0 when it does not cover the interest.
double mbs_calc_remterm(const mb *block, double balance, double rate, double pmt);
