// The period-end steps that rewrite a loan's stored interest around its first payment and its
// interest-rate swap: the swap's interest in place of the coupon's, and the interest of a long
// (odd) first period held back and paid in one amount with the first payment.
#pragma once

#include "collateral/loanmodels/loan_steps.h"

// A loan with an INTRATESWAP formula pays interest at the formula's rate: the period's interest
// and cash flow (and the optimal-interest entries the block keeps) gain the difference between
// the swapped fraction and the coupon's fraction, times the balance at the period's start. The
// difference may be negative.
void cm_loan_cb_intrateswap(loan_call &c);

// The odd first period of a loan whose first payment lies `cmpiserv_firstpay_mos` periods
// ahead: before that period each period's interest is held in the work area
// (wad_odd_first_val) and taken out of the period's cash flow; the first-payment period pays
// the held amount with its own interest; later periods are untouched. The period is the work
// record's loan period.
void cm_odd_1st_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp);
