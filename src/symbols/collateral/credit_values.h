// The credit value of a credit enhancement: the one figure that the payment driver, the credit
// tranche records and the CREDIT_ENHANCEMENT symbols take as what the enhancement stands at.
#pragma once

#include "deal/record/deal.h"

struct cmo_credit;

// Of an enhancement's two balance figures, the one that is its credit value: the payout to date
// for a financial guaranty, the balance for a reserve fund or a letter of credit. A reference to
// the figure given, so that a caller that adds to the value (a fund's reinvestment income) adds
// to the right one.
double &cm_credit_val(cmop deal, const cmo_credit *credit, double &balance, double &payout);

// The enhancement's current credit value, from the deal's per-enhancement balance and payout
// vectors; with no enhancement given, the deal's first. A deal without enhancements raises
// "Bad credit_enhancement # (1)" and gives 0 when the error comes back.
double cmsymbl_credit_val(cmop deal, const cmo_credit *credit);
