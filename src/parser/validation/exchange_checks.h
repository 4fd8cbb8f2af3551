// The checks of the deal's DEFINE EXCHANGE statements after parsing: each statement's exchange
// tranches against their tranche type, their stated maturity, the other side of the statement
// and the collateral groups of the original tranches; the exchange tranches against the
// COMBINE_CLASSES classes; and every EXCHANGE tranche with a CUSIP against the statements.
#pragma once

#include "deal/items/exchanges.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_XCH_NOT_EXCHANGE[];   // "tranche %s defined in EXCHANGE, but ..."
extern const char CMO_MSG_XCH_GMC_MATURITY[];   // "Stated Maturity for EXCHANGE GMC tranche ..."
extern const char CMO_MSG_XCH_BOTH_SIDES[];     // "Tranche %s appears on both sides of ..."
extern const char CMO_MSG_XCH_GROUPS[];         // "groupno of EXCHANGE tranche %s is not ..."
extern const char CMO_MSG_XCH_COMBINE_RIGHT[];  // "... right-hand side of COMBINE_CLASSES ..."
extern const char CMO_MSG_XCH_COMBINE_LEFT[];   // "... left-hand side of COMBINE_CLASSES ..."
extern const char CMO_MSG_XCH_NOT_DEFINED[];    // "EXCHANGE tranche %s is not defined in EXCHANGE"

// The exchange checks of a top deal (a child deal is not checked); REFI statements are left out.
// Changes nothing in the deal.
void cm_validate_exchanges(cmop deal);

// An exchange tranche of the statement must share a collateral group relation with its original
// tranches: some block pair of the two whose groups are not independent (SERIOUS).
void cm_validate_exchange_tr_groupno(cmop deal, const cmo_exchange *x, const tranche *exchange_tr);
