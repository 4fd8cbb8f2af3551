// DEFINE WTR_LEDGER: a named ledger of the waterfall report,
//   DEFINE WTR_LEDGER "name" = COLLECTION [GROUP g]
//   DEFINE WTR_LEDGER "name" = CLASS class
//   DEFINE WTR_LEDGER "name" = SUBACCOUNT #var CLASS class
//   DEFINE WTR_LEDGER "name" = NOTIONAL #var
// kept in the deal's ledger list (deal/items/waterfall_records.h) in definition order. A CLASS
// ledger of a root class (or of a child of a ROOTLIST root) gets a companion COLLECTION ledger
// of the group that class is paid from, right after it.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_LEDGER_UNKNOWN_CLASS[];   // "unknown class name \"%s\""
extern const char CMO_MSG_LEDGER_NO_CLASS_TREE[];   // "ledger class definition must come ..."
extern const char CMO_MSG_LEDGER_CLASS_RULES[];     // "ledger class \"%s\" must be DISTRB_CLASS RULES"
extern const char CMO_MSG_LEDGER_PARENT_RULES[];    // "parent classes of ledger class \"%s\" ..."
extern const char CMO_MSG_LEDGER_NOT_LEDGER_CLASS[]; // "class \"%s\" must be a ledger class"
extern const char CMO_MSG_LEDGER_TWO_LEDGERS[];     // "%s %s can't be associated with 2 ledgers: ..."

// The ledger kinds by code (CMO_LEDGER_*), NULL-terminated.
extern const char *const wtr_ledger_kind_list[];

// The DEFINE kind (cursor after WTR_LEDGER).
void cm_pars_define_wtr_ledger(cmop deal);
