// The step codes of the per-period loan callback and the call context that every step shares:
// the loan period and age, the accrual-days override, the attribute pay day and the run's
// cash-flow assumptions, worked out once per call before the step's handler runs.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;
struct cfassum;

// The step codes, in the order the calculator's step enumeration gives them. The calculator
// raises each at a fixed point of its set-up or of a period.
enum : int32_t {
  USER_1PER_FCN_INIT = 0,                       // end of the work record's set-up
  USER_1PER_FCN_CURPER_START = 1,               // start of a period
  USER_1PER_FCN_CURPER_COUPON_CALC = 2,         // the coupon is recomputed
  USER_1PER_FCN_CURPER_DRAW_RATE = 3,           // draw rate of the period
  USER_1PER_FCN_CURPER_RATE_FRAC = 4,           // rate fraction after a coupon change
  USER_1PER_FCN_CURPER_SERV_FRAC = 5,           // servicing fraction
  USER_1PER_FCN_CURPER_BALLOONEXT_TEST = 6,     // is the balloon extended?
  USER_1PER_FCN_CURPER_BALLOONEXT_AMORT = 7,    // amortisation of an extended balloon
  USER_1PER_FCN_CURPER_PREPAYSCRIPT = 8,        // the deal's prepayment script
  USER_1PER_FCN_CURPER_GOVERN_LOANCF = 9,       // the host governs the loan's cash flows
  USER_1PER_FCN_CURPER_PREPAY_LOCKOUT = 10,     // prepayments locked out?
  USER_1PER_FCN_CURPER_PREPAY_LIMIT = 11,       // prepayment floor and cap
  USER_1PER_FCN_CURPER_YM_PENALTY = 12,         // yield-maintenance penalty
  USER_1PER_FCN_CURPER_END = 13,                // end of a period
  USER_1PER_FCN_CURPER_ARREARAGE = 14,          // tail of the period end; never raised alone
  USER_1PER_FCN_CURPER_CURPMT_CALC = 15,        // current payment by formula
  USER_1PER_FCN_CURPER_AMORT_CALC = 16,         // amortisation by formula
  USER_1PER_FCN_CURPER_RULE78_PENALTY = 17,     // rule-of-78 penalty
  USER_1PER_FCN_CURPER_DEFAULT_LOCKOUT = 18,    // defaults locked out?
  USER_1PER_FCN_CURPER_PIK_RATE_FRAC = 19,      // payment-in-kind rate fraction
  USER_1PER_FCN_CURPER_PRINC_ADJ = 20,          // principal adjustments
  USER_1PER_FCN_CURPER_ADDL_PMT = 21,           // additional payment
  USER_1PER_FCN_CURPER_SUBSET_GROUP_DELINQ = 22, // subset-group delinquencies
  USER_1PER_FCN_CURPER_MINPMT_PCT = 23,         // minimum payment percent at a payment reset
  USER_1PER_FCN_CURPER_RML_AMORT = 24,          // reverse-mortgage amortisation
  USER_1PER_FCN_CURPER_CFADJ_REDUCE = 25,       // cash-flow adjustments reduced by losses
  USER_1PER_FCN_CURPER_FORB_RECOV = 26,         // forbearance recovery
  USER_1PER_FCN_CURPER_EXIT = 27,               // leaving a period that code 1 flagged
  USER_1PER_FCN_CURPER_DEFAULT_EXEMPT = 28,     // the period's rate exempted?
  USER_1PER_FCN_CURPER_CFADJ_SCALE = 29,        // cash-flow adjustments scaled by the loss share
  USER_1PER_FCN_CURPER_NEGAM_CAP = 30,          // capitalised interest under a balance factor
};

// The steps keep the loan's state in the calculator's own work-record fields: the coupon is
// w_gross_rate and its fraction w_gross_mrate, the servicing fraction w_serv_mrate, the day
// counts of the period w_accr_days and w_basis_days, the fraction a rate modification took off
// a coupon at or below 0 w_floor_mrate (kept while w_optimal tracks modifications), the
// pre-modification coupon w_opt_rate (and w_premod_gross_rate for the loan symbols), the pay
// date w_cur_date, the first-period stub w_accr_flags and w_first_frac, the coupon and payment
// modes w_coupon_type and w_amort_type, the requested steps w_cb_flags, the non-performing mode
// w_non_performing, the formula scale w_pmt_scale, the PIK state w_rate_frac_*, and the
// payment-month test w_nonmonthly with w_pay_month and w_months_per_pay.

// What every step of one call sees. The deal clock is set to the loan's period for the length
// of the call (see cm_mb_user_1per_fcn).
struct loan_call {
  cmop deal;
  pool *pip;
  mb *block;
  mb_work *w;
  double *io;        // the value cell of the code, or NULL; for codes 1, 13, 14 and 27 the
                     // one-period step's no-activity save record (cm_loan_cb_noact)
  int32_t per;       // loan period: 0 during the set-up, 1 in the first projected period
  int32_t age;       // the loan's age in that period, the age its staged records are read at
  double adays;      // accrual-days override of the period; 0: the days are counted normally
  int32_t payday;    // the loan's attribute pay day, at least 1
  bool reset_due;    // an interest-rate reset falls in this period
  cfassum *cfa;      // the run's cash-flow assumptions
};

// The one-period step's no-activity save record that codes 1, 13, 14 and 27 receive in their
// value cell (the cell is the record's first member), or NULL.
struct cmo_noact_save;
cmo_noact_save *cm_loan_cb_noact(const loan_call &c);

// The accrual-days override of the loan's attribute table at deal period `dealper`: mode 1
// indexes the table by the loan's age, 2 by the deal period, 3 by the collateral period (an
// index below 1 gives the non-zero marker 1e-20); entries 1 to 13, anything else 0.
double cm_loan_cb_attr_adays(cmop deal, const pool *pip, int32_t age, int32_t dealper);

// Rules that several steps share.
//
// The pay date of loan period `per` (the collateral pay date that many months after the base).
int32_t cm_loan_cb_paydate(cmop deal, int32_t per);
// The day-count method of the loan at its age in the call (its staged record when staged).
int32_t cm_loan_cb_daycount_code(const loan_call &c);
// The start date that the deal's FROM_CUTOFF first collateral accrual gives the first period of
// a run from period 1; 0 otherwise.
int32_t cm_loan_cb_first_accrual(cmop deal);
// The days of the accrual period of `months` months that ends with the call's pay date (on
// `end_day` instead when above 0), by the loan's day count, business days, pay day, accrual lag
// and the deal's first collateral accrual.
int32_t cm_loan_cb_accrual_days(const loan_call &c, int32_t months, int32_t end_day = 0);
// The first-period fraction handed to the rate fractions: the work record's fraction while the
// first period is a stub (period 1 or before), else -1 (none).
double cm_loan_cb_stub(const mb_work *w);
// The fraction of `rate` (percent a year) for the call's period by the loan's interest
// conventions (its staged ones when staged), its accrual lag and first-period stub; with
// `keep_days` the period's accrual and base days are kept in the work record.
double cm_loan_cb_rate_fraction(const loan_call &c, double rate, bool keep_days);
// The coupon's fraction of the period, with the period's accrual and base days kept, and for a
// loan that tracks rate modifications with its coupon at or below 0 the fraction of the coupon
// the modifications took off (against the pre-modification coupon).
void cm_loan_cb_coupon_frac(loan_call &c);
// The servicing rate's fraction by the servicing fee's own day count, with the business days
// only where the pool asks for them.
void cm_loan_cb_serv_own_frac(loan_call &c);

// Loan-level deals (category WL): the ones whose loss and forbearance adjustments, forbearance
// and host-set default settings apply to each loan.
bool cm_loan_cb_asset_level(cmop deal);

// The period value of a per-period vector v[1..n] read with offset `o` at loan period `per`:
// past the periods it covers the last entry holds, before its first the first.
template <class T> T cm_loan_cb_period_value(const T *v, int32_t n, int32_t o, int32_t per) {
  const int32_t k = n < 1 ? n : n - o;
  if (k < per) return v[n];
  const int32_t i = o + per;
  return v[i < 1 ? 1 : i];
}
// The assumption-vector offset of the deal. The cash-flow call shifts no assumption vectors
// against the deal's periods, so the loan period reads its own entry.
constexpr int32_t CM_LOAN_CB_ASSUM_OFFSET = 0;
// The period value of an assumption vector at the call's loan period.
template <class T> T cm_loan_cb_assum_value(const loan_call &c, const T *v, int32_t n) {
  return cm_loan_cb_period_value(v, n, CM_LOAN_CB_ASSUM_OFFSET, c.per);
}

// The handlers of the steps built so far; each returns the step's result.
int32_t cm_loan_cb_init(loan_call &c);
int32_t cm_loan_cb_coupon_calc(loan_call &c);
int32_t cm_loan_cb_rate_frac(loan_call &c);
int32_t cm_loan_cb_pik_rate_frac(loan_call &c);
int32_t cm_loan_cb_serv_frac(loan_call &c);
// Period start: dates, accrual shares, coupon snapshot and stage terms, then the activity
// windows, non-performing cures and rate modifications of the period.
int32_t cm_loan_cb_period_start(loan_call &c);
void cm_loan_cb_period_activity(loan_call &c);
int32_t cm_loan_cb_prepayscript(loan_call &c);
int32_t cm_loan_cb_govern_loancf(loan_call &c);
int32_t cm_loan_cb_subset_group_delinq(loan_call &c);
// Balloon extensions. The run allows them when the deal's longest total extension
// (ocmo_balloonext_nmonths_max) is positive. The extension table the loan consumes is the
// scenario's (cfa_vballoon_extensions); a loan's contracted table is not supported yet.
bool cm_loan_cb_balloonext_on(cmop deal);
// Sets the deal's extension table for the loan, its first entry in force; returns 0.
int32_t cm_reset_balloon_extensions(cmop deal, pool *pip);
// Set-up: the run starts without extensions, the first one of the first entry's months (a loan
// past its balloon: the months of it still to run).
void cm_loan_cb_balloonext_setup(loan_call &c);
// Period start: the entry of the extensions made so far is in force (the last one past them).
void cm_loan_cb_balloonext_entry(loan_call &c);
// Balloon-extension test of the balloon period (code 6): the share that extends in io, result 1
// when the loan extends.
int32_t cm_loan_cb_balloonext_test(loan_call &c);
// The extension (code 7): the balloon moves by the entry's months (the run's longest total
// bounds them), the coupon steps up, the payment follows the entry's amortisation type.
int32_t cm_loan_cb_balloonext_amort(loan_call &c);
// Loan-model hooks: default exemption, student-loan negative-amortisation cap,
// reverse-mortgage amortisation, the exit of a no-activity period.
int32_t cm_loan_cb_default_exempt(loan_call &c);
int32_t cm_loan_cb_negam_cap(loan_call &c);
int32_t cm_loan_cb_rml_amort(loan_call &c);
int32_t cm_loan_cb_exit(loan_call &c);
// Prepayment and default questions: lockouts, limits, penalties, the draw rate.
int32_t cm_loan_cb_prepay_lockout(loan_call &c);
int32_t cm_loan_cb_prepay_limit(loan_call &c);
int32_t cm_loan_cb_ym_penalty(loan_call &c);
int32_t cm_loan_cb_rule78_penalty(loan_call &c);
int32_t cm_loan_cb_default_lockout(loan_call &c);
int32_t cm_loan_cb_draw_rate(loan_call &c);
// The payment formulas: current payment, amortisation, additional payment, minimum payment.
int32_t cm_loan_cb_curpmt(loan_call &c);
int32_t cm_loan_cb_amort(loan_call &c);
int32_t cm_loan_cb_addl_pmt(loan_call &c);
int32_t cm_loan_cb_minpmt_pct(loan_call &c);
// The scenario's cash-flow adjustments: the period's amounts and the balance reduction they
// make (code 20), reduced by the period's loss share (code 25, io: the share and the principal
// available), rescaled where they follow the payment (code 29); and the forbearance recovery
// fractions of a matured, prepaid and defaulted loan (code 26, io: five fractions).
int32_t cm_loan_cb_princ_adj(loan_call &c);
int32_t cm_loan_cb_cfadj_reduce(loan_call &c);
int32_t cm_loan_cb_cfadj_scale(loan_call &c);
int32_t cm_loan_cb_forb_recov(loan_call &c);
// Period end; `code` 14 runs only its tail (arrearage, define-variables, no-activity restore).
int32_t cm_loan_cb_period_end(loan_call &c, int32_t code);
// The period end's scenario cash and interest reductions (not for swap assets), and its
// cash-flow adjustment amounts into interest, cash flow and the loan's group.
void cm_loan_cb_period_reductions(loan_call &c);
void cm_loan_cb_period_adjustments(loan_call &c);
// A loan that pays in kind writes its payment-in-kind balance and the balance's defaulted part
// into cell `cell` of its block (the run's start at 0, each closed period at its own cell).
void cm_loan_cb_post_pik(const loan_call &c, int32_t cell);
// The period end's delinquent amounts of the loan (when the run has delinquency rates): into
// the delinquency vectors of its group, the group's bands and its subset groups, and into the
// host's per-loan delinquency vector.
void cm_loan_cb_period_delinquency(loan_call &c);
// The period end's non-performing treatment: a non-performing loan's interest withheld and its
// principal taken out, a cured loan's withheld interest paid back.
void cm_loan_cb_nonperf_end(loan_call &c);

// Raises "<what> of the per-period loan callback is not supported yet" for a feature of the
// loan that a step needs and that is not built; returns 0 when an error trap takes it.
int32_t cm_loan_cb_unbuilt(cmop deal, const char *what);

// The adjustable-rate stage in force at `age`: the loan's stage list walked up to it (the
// run-time record's saved list in place of the pool's chain); NULL when none. Without `probe`,
// a stage of the pool's chain that begins at `age` (after age 1) converts its static terms into
// the block and the work record.
struct pi_arm;
pi_arm *cm_mb_user_nextstage_loan(cmop deal, pool *pip, mb *block, mb_work *w, int32_t age,
                                  int32_t probe);

// The step of a step-up loan (its ARM record's step schedule) that begins at `age` (a step
// month is the age before the step's first period), or -1 past the loan's term. A schedule that
// skips the age is reported (at any positive error-check level) and gives the next later step,
// or -1 when none is later.
int32_t cm_mb_user_cur_stepup(cmop deal, const pool *pip, const mb_work *w, int32_t age);
// Sets the coupon reset of the period to the rate step `step`: the reset moves the coupon by the
// step exactly (a margin of +-999 capped by the step both ways, no life cap in reach, no first
// reset cap), and the next reset falls on the next step's month (never after the last step).
void cm_mb_user_stepup_loan_setup(cmop deal, const pool *pip, mb_work *w, int32_t step);

// Allocates a loan work area (zeroed) through the deal's allocation context.
struct wad *cm_alloc_wadp(cmop deal);
// The loan's work area, made when a step reaches a work record that has none yet.
struct wad &cm_loan_cb_work_area(loan_call &c);
