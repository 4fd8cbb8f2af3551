// The pay actions that trade collateral: RECOLLAT (re-collateralise a group with the rule's
// cash, or release collateral as cash with NEGATIVE), BUY_COLLAT (buy a loan of the collateral
// with the rule's cash) and SELL_COLLAT (sell a share of the pools a target expression selects),
// with the sale of a trade list.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

struct RBC_INFO;
using rbc_info = RBC_INFO;

extern const char CMO_MSG_RECOLLAT_SYNTAX[];   // "Correct syntax: pay: RECOLLAT(groupno)"
extern const char CMO_MSG_RECOLLAT_REVOLVING_ZERO[]; // "Deal %.200s has a revolving credit structure ..."
extern const char CMO_MSG_NEGATIVE_RECOLLAT_SHORT[]; // "PAY: NEGATIVE RECOLLAT %s balance (%.2f) < ..."
extern const char CMO_MSG_BUY_SYNTAX[];        // "Correct syntax: pay: BUY_COLLAT(\"LOAN_ID\"..."
extern const char CMO_MSG_BUY_PRICE_ZERO[];    // "BUY_COLLAT(\"%s\") with price=0 is not supported"
extern const char CMO_MSG_BUY_SYNTHETIC_PRICE[]; // " BUY_COLLAT(\"%s\" SYNTHETIC_TBA ) - incorrect price=%f ..."
extern const char CMO_MSG_REPLACE_NULL[];      // "ocmo_replace_buy_collat_fcn returning NULL: %s"
extern const char CMO_MSG_REPLACE_SAME_POOL[]; // "ocmo_replace_buy_collat_fcn in RBC_PIP_SAME mode ..."
extern const char CMO_MSG_HOLD_BEYOND_CASH[];  // "OCMO_REPLACE_BUY_COLLAT_FCN with RBC_HOLD: ..."
extern const char CMO_MSG_RBC_NULL_PIP[];      // "%s: NULL as rbc_pip in RBC_INFO not allowed ..."
extern const char CMO_MSG_RBC_SELF[];          // "%s should use RBC_INFO structure created by ..."
extern const char CMO_MSG_RBC_NOT_COLLAT[];    // "%s in RBC_INFO rbc_pip should use pip from ..."
extern const char CMO_MSG_RBC_SELL_TYPE[];     // "%s: RBC_INFO with incorrect rbc_pip_type %d, ..."
extern const char CMO_MSG_SELL_PRINC_AMT_REREMIC[]; // "%s in SELLTO_COLL_PRINC_AMT is not ..."

// The deal is in or after its termination period: the trading actions do nothing.
bool cm_trade_terminated(cmop deal);
// The cash a trading pay action spends: the rule's whole amount under the NEGATIVE modifier,
// else what the rule's sources give for it.
double cm_trade_rule_cash(cmop deal, const prp *clause);

void recollat_pay(cmop deal, const prp *clause);
void buy_collat_pay(cmop deal, const prp *clause);
void sell_collat_pay(cmop deal, const prp *clause);

// Re-collateralises group `groupno` by `required` (its currency); `amount` is the cash side.
// The factor applies to the group's balance, or when the group is paid down to its previous
// balance, else to its original one: its pools restart then (pool_scaling.h). A paid-down group
// holding a child-deal pool is a fatal error. Returns the signed balance change applied, 0 when
// nothing was done.
double cm_recollat_in_group(cmop deal, int32_t mode, double amount, double required,
                            int32_t groupno, int32_t negative);
// The entry checks common to buying and selling (`prefix` starts the messages); false when an
// entry failed and the error came back.
bool cmo_check_buy_sell_collat_rbc(cmop deal, const rbc_info *entry, const char *prefix);
// Sells the entries of the list (mode 0 pay rule, 1 SELLTO_COLL, 2 SELLTO_COLL_PRINC_AMT) at
// `price` (or principal amount in mode 2) and `percentage`; every record is consumed, also when
// an entry fails: the trades' own go back to the free list, the caller's to its record factory.
// A sale from the caller's period callback moves the deal's cash once the period's cash is in.
void cmo_sell_collat_rbc_list(cmop deal, rbc_info *list, int32_t mode, double price,
                              double percentage);
