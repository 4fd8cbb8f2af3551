// The rows of the distribution tables of an update file (Tranche_, Collateral_, Credit_,
// Expense_ and Hedge_Distributions): the row name left-justified in 15 characters, then one
// column of at least 16 characters a value, each under the header column that the update-file
// writer gives the table for the deal, so that the update-file reader finds every value under its
// column name.
//
// Columns by row kind (value slots of OCMO_WCDUDST; "NA" a placeholder column):
// - tranche rows, full set: Int$Paid 0, Princ$Paid 1, Princ$Sched 2, Princ$Unsch 3,
//   Princ$AccDir 4, Princ$Accru 5, Bal$Ntl 6, Princ$Optimal 8, Princ$Loss 9, Princ$RealLoss 10,
//   Princ$RLossAccum 11, Int$Optimal 12, Int$PaidBack 13, Int$ShfNSup 14, Int$ShfSup 15,
//   Int$ShfAccum 16, Class%Prepay 18 (8 decimals), ClassEntitl 19, BeginBal$NTL 7,
//   Int$RealLoss 17, Prep$Penalty 20; short set: slots 0 to 6; with the coupon-cap columns
//   CoupcapShf 21, AccumCoupcapShf 22, PaybackCPcapShort 23 after them;
// - collateral rows, full set: slots 0 to 6, 8 to 13, GrossMargin 14 (8 decimals), NA,
//   Loss$Accum 16, ShiftInt% 18, ReduceTest 19, Negam 7, NA, Prep$Penalty 20; short set:
//   Int$Paid 0, Princ$Paid 1, NA, NA, Orig$Bal 4, Prev$Bal 5, Cur$Bal 6, Princ$Liquid 8,
//   Princ$Recov 9, Servfee$Gross 10;
// - credit rows: Cur$Reinv 0, Cur$Deposit 1, Withd$Intshort 2, Withd$Loss 3, Withd$Excess 4,
//   Cur$Bal 5, Init$Bal 6, Withd$Other 8, Bal$Cap 9, TotPay$Cap 10;
// - expense rows: Cur$Due 0, Cur$Paid 1, Cur$Unpaid 2; hedge rows: Int$Paid 0, Bal$Ntl 6.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo_write_cdu.h"

// Row kinds of the tables.
enum : int32_t {
  CMO_WCDU_DIST_COLLATERAL = 4,
  CMO_WCDU_DIST_FIRST_CREDIT = 5,
  CMO_WCDU_DIST_LAST_CREDIT = 7,
  CMO_WCDU_DIST_EXPENSE = 10,
};

// Whether deals of the category get the full column sets: WL (2), AGENCY_CREDIT (8),
// AGENCY_CREDIT_INSURANCE (9) and AGENCY_REPERFORMING (10).
bool cm_cdu_dist_full_columns(int32_t deal_category);

// The row's text with its line break; empty for a kind without a row.
std::string cm_cdu_dist_row(const OCMO_WCDUDST &row, int32_t deal_category, bool couponcap,
                            int32_t cdu_version);
