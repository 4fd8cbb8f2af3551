// Interest the deal's collection account earns while collected cash waits for the pay date, when
// cash-flow reinvestment is on: on the account's balance at the start of the period (with the
// balances of credit enhancements reinvested as collections), on the period's pool cash for the
// days it waits, and, for the call, only through an amount formula. A CASHFLOW REINVESTMENT
// AMOUNT formula replaces the rate method of its place. The income joins the deal's cash, its
// reinvestment income of the period and the income still to allocate to the groups.
//
// The rate the account last earned at is kept in the run: the deal's own CASHFLOW REINVESTMENT
// rate stays as parsed, so that a later run without the caller's rates earns at it again.
//
// Field readings: the period's income is the deal's reinv_income; the caller's vector offset is
// the run's first-speed offset; CF_REINV_NDAYS is kept in the collateral run (days + 1); the
// index sub-name of the evaluation is the rule run's eval_context; a credit's income inside the
// account is its CMO_CRW_COLL_INT working amount.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The amount-formula places, in the order of CASHFLOW REINVESTMENT AMOUNT.
enum : int32_t {
  CMO_CF_REINV_COLLECTION = 0,
  CMO_CF_REINV_COLLATERAL = 1,
  CMO_CF_REINV_CALL = 2,
};

// The reinvestment rate of the period in percent per year; *daily (when given) the rate per day
// in the year length of CF_REINV_DAYCOUNT.
double cm_get_cashflow_reinv_rate(cmop deal, double *daily);
// 0 when the place has no amount formula (its rate method applies); 1 otherwise, the formula's
// amount (in a payment-rule period) booked as the period's income.
int cm_override_cf_reinv_amount(cmop deal, int32_t place);
// Interest on the account's balance at the start of the period, at the rate (percent per year).
void collection_acct_earns_interest1(cmop deal, double rate);
// Interest on the period's pool cash for the days it waits, at the daily rate.
void collection_acct_earns_interest2(cmop deal, double daily, double pool_cash);
// The call's reinvestment amount, when a formula gives one.
void collection_acct_earns_interest3(cmop deal);

// The run's collection-account shares cleared, with the groups' shares of the reinvestment
// income and the deal's fractions of it (run start).
void cm_reset_collection_account(cmop deal);
// A group's share of the account's balance and of its income (0 for a group without one).
double cm_grp_coll_acct_bal(cmop deal, int32_t groupno);
double cm_grp_coll_acct_int(cmop deal, int32_t groupno);
