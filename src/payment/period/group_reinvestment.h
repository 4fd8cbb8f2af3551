// The split of the collection account's reinvestment income over the collateral groups, once a
// period after the account earned on the period's pool cash: the deal's income as fractions of
// the cash it earned on, which each group's cash of the period (cm_grp_cash) takes its share by,
// and in a ROOTLIST deal each root-list group's shares fixed at once on its cash.
//
// Field readings: `cash` is the rule run's cmo_deal_cash; `reinv_income` is the deal's
// reinv_income; `reinv_income_accum` (the income since the last payment month) is the account's
// cf_reinv_to_alloc; `reinv_income_accum_frac` and `reinv_income_frac` are the deal's
// reinv_rates[0] and [1]; a group's accumulated income, period income, own extra accumulated
// amount and own extra period amount are its gp_reinv_vals[0] to [3].
#pragma once

#include "deal/record/deal.h"

// Group 0 takes the deal's incomes; the fractions are set on the cash less the accumulated
// income (both 0 when that is not above 0), and a ROOTLIST deal's root-list groups fix their
// shares. A missing group raises the group error.
void cm_calc_group_cfreinv(cmop deal);

// The end of a payment month with accumulated income: every group's accumulated income and own
// extra accumulated amount, and the deal's accumulated income, are cleared.
void cm_clear_group_reinv_accum(cmop deal);
