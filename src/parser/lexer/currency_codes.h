// Currency codes in deal text: the three-letter code of a currency that the deal's currency
// data knows, wherever the deal language allows one (groups, tranches, credit enhancements,
// hedge legs, collateral lines, exchange rates, formula arguments). Reading a code records the
// deal's use of that currency.
#pragma once

#include "deal/record/deal.h"

struct currency_rec;

extern const char CMO_MSG_CURRENCY_NOT_ACCEPTED[]; // "Deal contains CURRENCY references. ..."
extern const char CMO_MSG_BAD_CURRENCY_CODE[];     // "Invalid currency code"
extern const char CMO_MSG_CURRENCY_NOT_FOUND[];    // "Currency %s in %s not found in ..."

// Reads the currency code at the cursor and returns its record (created from the currency files
// on first use). Fatal when the deal does not accept currencies, when the word is not exactly
// three characters, and when no currency file has the code; NULL when the error routine comes
// back. The deal's single currency becomes the code's index when it is the first currency the
// text names and -1 when another one was named before; both currency lists take the index.
currency_rec *cm_pars_currency(cmop deal);
