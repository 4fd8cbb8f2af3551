// What happens to a deal's credit-enhancement funds during a run: each period the claim buckets
// of a financial guaranty roll forward and earn interest on what is deferred, the credit earns
// its reinvestment interest and its shadow block shows the period's net claim; a reserve fund's
// balance above its cap is drawn as excess and sent to its EXCESS_TO destination; at the close
// every reserve fund is drawn empty.
//
// Field readings: the period amounts of a credit live in its run-work slots (cr_run_work, by
// the CMO_CRW_* positions below); a claim bucket's accumulated deferred claim and its interest
// are cbt_deferred and cbt_deferred_int, the claim of the period cbt_new_claim, the interest of
// the period cbt_period_int and the two period amounts of the rule actions cbt_period_work; the
// surplus block is the deal's cmo_surplus_blkno.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/record/deal.h"

// Positions of a credit's period amounts in cr_run_work.
enum : int32_t {
  CMO_CRW_INT_PERIOD = 0,    // interest earned in the period
  CMO_CRW_INT_ACCUM = 1,     // interest earned since the end-of-rules excess draw
  CMO_CRW_DEPOSITS = 2,      // paid into the credit in the period
  CMO_CRW_WITHDRAWALS = 3,   // taken out: payouts and excess draws
  CMO_CRW_EXCESS_DRAWN = 4,  // the part of the withdrawals drawn as excess
  CMO_CRW_SHORTFALL_PAYOUTS = 5,
  CMO_CRW_LOSS_PAYOUTS = 6,  // losses, roundings and maturity
  CMO_CRW_COLL_INT = 7,      // earned inside the collection account (REINVEST AS_COLLECTION)
};

// Why an excess is drawn (the trace names it).
enum : int32_t {
  CMO_EXCESS_CLOSEOUT = 0,
  CMO_EXCESS_END_OF_RULES = 1,
  CMO_EXCESS_BY_RULE = 2,
};

// Calls fn for every credit in declaration order (the walk stops at the count or at the first
// empty slot); true as soon as fn answers true for one.
template <class F> bool cm_any_credit(cmop deal, F fn) {
  const cmo_items &it = deal->items;
  for (int32_t i = 0; it.credits && i < it.n_credits && it.credits[i]; ++i)
    if (fn(it.credits[i])) return true;
  return false;
}

// The credit's balance and payout to date (the run's vectors by cr_number).
double &cm_credit_balance(cmop deal, const cmo_credit *credit);
double &cm_credit_payout_to_date(cmop deal, const cmo_credit *credit);

// Rolls the claim buckets forward: the period's new claim joins the deferred claim, and what is
// deferred earns the bucket's rate / 1200 on claim and earlier interest alike.
void cm_update_cred_claim_buckets_at_period_start(cmop deal, credp credit);
// Books the credit's reinvestment interest of the period (on the payout to date of a guaranty,
// else on its balance).
void credit_fund_earns_interest(cmop deal, credp credit);
// The shadow block's interest is the period's net claim; its principal 0.
void cm_update_cred_blkp(cmop deal, credp credit);
// Draws the balance above the cap of a credit with BALANCE_CAP (unless EXCESS_RELEASE_WHEN is 0).
void cm_excess_credit_balance(cmop deal, credp credit, int32_t reason);
// Draws the amount from a reserve fund and sends it to the credit's EXCESS_TO destination.
void cm_draw_excess_credit(cmop deal, credp credit, int32_t reason, double amount);
// The start of a period for every credit: its period amounts (deposits, withdrawals, excess
// drawn, the two payouts) go to 0 and its balance and payout to date are kept as of the start
// (cr_ref_balance, cr_ref_total_payout).
void cm_reset_credit_period_amounts(cmop deal);
// Draws every credit's whole balance (only reserve funds give anything).
void cm_credit_closeout(cmop deal);
// The credit's net claim of the period: withdrawals less deposits, less the interest of a
// reserve fund, plus that of the other kinds; a rounding residue becomes 0.
double cm_calc_credit_net_claim(const cmo_credit *credit, double withdrawals, double deposits,
                                double interest);
