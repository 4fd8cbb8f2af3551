// PROPERTY records: a property that secures a commercial loan, written after the loan's
// collateral line:
//   PROPERTY <id> ["name"] <property type> <balance> { CURBAL <amount> |
//     STATE ["full address"] <2 letters> [<5-character ZIP code>] | MSA <token> |
//     COMMERCIAL_OP <loan-data list> | ADDRESS ["street"] | CITY ["city"] }
// A property is identified by its id within the loan: a later record with the same id (an
// update file's) updates the same property.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PROPERTY_BEFORE_LOAN[]; // "PROPERTY record not allowed before main ..."
extern const char CMO_MSG_BAD_PROPERTY_INFO[];    // "Bad property info %s %s "
extern const char CMO_MSG_PROPERTY_STATE_MIX[];   // "... improper combination of ADDRESS or CITY ..."
extern const char CMO_MSG_PROPERTY_ADDRESS_MIX[]; // "... improper combination of ADDRESS keyword ..."
extern const char CMO_MSG_PROPERTY_CITY_MIX[];    // "... improper combination of CITY keyword ..."

// The rest of a PROPERTY record (the keyword consumed) into the property list of the loan's
// loan-attribute record; marks the deal as having properties. Without a loan the record is the
// fatal "PROPERTY record not allowed before main asset info line".
void pars_commercial_property(cmop deal, pool *loan);

// The first text, the separator (only when both texts are given) and the second text, in a new
// text of the deal's allocation context with 6 bytes to spare; NULL when both are absent or
// empty. An absent separator counts as empty.
char *cpymalloc_glue_strings(cmop deal, const char *first, const char *second,
                             const char *separator);
