// The three post-parse drivers that turn a freshly parsed deal into a consistent model, each a
// fixed sequence of steps run by the parse driver for every deal it parses (the top deal and
// each child): the collateral driver and the deal-file driver one after the other once the deal
// file, its latest update file and its children are read, and the deal-information driver after
// the update-file history.
//
// Most steps belong to other parts of the engine. A step whose part is not built yet returns
// when the deal has nothing of its kind by the step's own condition, and otherwise raises
// "Post-parse step <step> is not supported yet", so that a deal that needs it stops with a
// message naming it.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_NO_TRANCHE[];        // "Deal must have at least one tranche "
extern const char CMO_MSG_ECE_NOT_ROOT_LIST[]; // "ECE %s REINVEST_AT AS_COLLECTION group %d ..."
extern const char CMO_MSG_ECE_NEEDS_GROUP[];   // "ECE %s REINVEST_AT AS_COLLECTION need ..."
extern const char CMO_MSG_NO_SETTLEMENT[];     // "The deal is in its initial state but ..."
extern const char CMO_MSG_NO_NEG_ACCOUNT[];    // "Use NO_NEG_ACCOUNT only with ..."
extern const char CMO_MSG_NO_NEG_WHOLE_LOANS[]; // "Don't use NO_NEG_SPREAD or NO_NEG_COLL_I ..."
extern const char CMO_MSG_N_UNITS_UNUSED[];    // "COLL(\"N_UNITS\") or LOAN(\"N_UNITS\") used ..."

// The built-in CDO test kinds (0 to 9) of a deal whose groups carry a test, evaluated on
// the parsed collateral.
void cm_do_cdo_tests(cmop deal);

// The collateral driver: group finalisation, expenses, XRS fractions, clustering, the saved
// maximum pool terms and the collateral checks.
void cm_pars_process_collat_info(cmop deal);

// The deal-file driver: at least one tranche, amendments, the surplus block, balances and
// coupons, the ECE groups of a ROOT_LIST deal, the hedge legs' negative-payment default.
void cm_pars_process_cdi_info(cmop deal);

// The deal-information driver, after the update-file history: the settlement date of a deal in
// its initial state, the whole-deal checks, the surplus block's no-negative mode and the
// deal's currency.
void cm_pars_process_deal_info(cmop deal);
