// What the public calls of a run paid month by month do on the deal: the month's tranche
// results, an expression at the deal's current state, and the collateral purchases and sales
// made from inside the per-period information callback (their checks, then the trade lists).
#pragma once

#include <cstdint>

#include "api/ocmo_pmt_to_pmt.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_PMT2PMT_SINGLE_MISMATCH[]; // "OCMO_PAY_1PERIOD: Run single tranche ..."
extern const char CMO_MSG_PERIOD_INFO_NULL[];   // "Incorrect second parameter (NULL) passed ..."
extern const char CMO_MSG_TRADE_OUTSIDE_INFO[]; // "%s could be called only within ..."
extern const char CMO_MSG_TRADE_NOT_PMT2PMT[];  // "%s could be called only in pmt-to-pmt mode. ..."
extern const char CMO_MSG_BUY_AFTER_END[];      // "OCMO_BUY_COLLAT should not be called after ..."
extern const char CMO_MSG_BUY_NOT_GROUND[];     // "OCMO_BUY_COLLAT fund_from_groupno %d is not ..."
extern const char CMO_MSG_BUY_FUND_TYPE[];      // "OCMO_BUY_COLLAT incorrect fund_from_type %d"
extern const char CMO_MSG_BUY_ALL_HOLD[];       // "OCMO_BUY_COLLAT with all RBC_HOLD: ..."
extern const char CMO_MSG_SELL_TYPE[];          // "OCMO_SELL_COLLAT supports only SELLTO_COLL ..."

// Writes the month's principal, interest, cash flow and balance of the selected tranches into
// the four arrays, one entry per tranche: tranche `trno` alone, or every tranche for a negative
// `trno`; a store of one tranche must have been set up for `trno`. A negative month writes
// zeros; a run that keeps no tranche records writes one zero into each array.
void cmo_iget_tranche_cf(cmop deal, int32_t month, int32_t trno, double *vprinc, double *vint,
                         double *vcf, double *vbal);

// The value of the expression text at the deal's current state; the text is read as a record
// of its own, upper-cased.
double cmoi_pay_1period_info(cmop deal, const char *expr);

// Refuses a trade made outside the per-period information callback of the current period, or
// outside payment-by-payment mode; `caller` names the public call.
void cmoi_check_buy_sell_collat(cmop deal, const char *caller);

// A purchase from the period callback: after its checks, `amount` of group `fund_from_groupno`'s
// principal of the fund-from type is set aside (and, once the period's cash is collected, taken
// out of the deal's cash) and the list is bought with it into the group.
void cmoi_buy_collat(cmop deal, RBC_INFO *list, int32_t fund_from_type, int32_t fund_from_groupno,
                     double amount);

// A sale from the period callback: after its checks, the list is sold with the caller's two
// amounts as they stand (for SELLTO_COLL a price in percent and the percentage sold; for
// SELLTO_COLL_PRINC_AMT the principal amount first).
void cmoi_sell_collat(cmop deal, RBC_INFO *list, int32_t sell_collat_type, double sell_price,
                      double sell_amt);
