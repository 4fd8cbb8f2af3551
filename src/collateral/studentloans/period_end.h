// The period end of a student loan (the loan callback's period-end code), after the calculator
// has produced the period's interest, principal, prepayment, default and cash flow: benefit
// balance reductions paid out, capitalised interest moved from principal to interest, the
// interest subsidy (ISP) and special allowance (SAP) earned and paid through their lags and
// haircuts, the consolidation, repayment and per-unit servicing fees charged, an IBR balance
// forgiven after 300 months, the loan kept alive while subsidy or allowance is owed, and the
// nine student-loan amounts of the period added into the pool's group. Also the two small
// callbacks of the balloon period and of the negative-amortisation cap.
#pragma once

#include "collateral/studentloans/stl_work_state.h"

struct mb;
struct mb_work;
struct pool;

void cm_stl_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// The balloon period (code 6): the accumulated balance reduction that the surviving balance
// releases at the balloon, less the share `x` the balloon extension keeps.
void cm_stl_curper_balloonext_test(cmop deal, pool *pip, mb *mbp, mb_work *workp, double x);

// The negative-amortisation cap (code 30): only the surviving part of the balance capitalises
// the period's interest.
void cm_stl_curper_deffer_negam_cap_adj(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// The share of the period's opening balance, after scheduled principal, that its prepayments
// and defaults leave (1 without an opening balance); kept in w_survfrac.
double cm_stl_period_survival(const mb *mbp, mb_work *workp);
