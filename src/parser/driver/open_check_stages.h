// Driver stages between the reading of a deal and its close whose work belongs to parts of the
// engine not built yet: each returns for a deal that has nothing of its kind and raises the
// driver's "Stage %s is not supported yet" for a deal that has.
#pragma once

#include "deal/record/deal.h"

// VALIDATE_TAXINFO: the tax information of a top deal opened for taxable cash flows.
void cm_drive_validate_taxinfo(cmop deal);
// PORTFOLIO_DECODE: the deal's PORTFOLIO_STRING decoded.
void cm_drive_portfolio_decode(cmop deal);
// INFO_ONLY_CHECK: the consistency of a deal whose portfolio string marks it INFO_ONLY.
void cm_drive_info_only_check(cmop deal);
// ORIG_NOTIONAL_BALS: the original notional balances of the notional blocks.
void cm_drive_orig_notional_bals(cmop deal);
// RELEASE_DATE_CHECK: no tranche keyword gives a release date yet, so there is none to check.
void cm_drive_release_date_check(cmop deal);
// NOWRITEDOWN_REFRESH: when the exchanges' propagation changed a block's no-writedown mark, the
// tranches' marks are refreshed from their blocks (for a credit deal).
void cm_drive_nowritedown_refresh(cmop deal);
// VALIDATE_PORTFOLIO: the portfolio string's entries checked.
void cm_drive_validate_portfolio(cmop deal);
// CREDIT_SUPPORT_AT_PARSE: the credit support of a deal whose class credit model made block
// support records.
void cm_drive_credit_support_at_parse(cmop deal);
// PPMDL_SETUP_CREDIT: the credit set-up of the prepayment models 59 and 60 (top deal).
void cm_drive_ppmdl_setup_credit(cmop deal);
