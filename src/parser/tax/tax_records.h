// The REMIC tax records of a deal: the trusts (one collateral tranche, regular tranches and a
// residual tranche each) and each tranche's issue price, issue price per 100, issue yield and
// tax method; with the method keywords, the defaults a tranche's own identifier record gives
// and the checks that a trust is complete.
#pragma once

#include <cstdint>

#include "deal/items/tax_info.h"

// The method keywords in the order they are matched (NULL-terminated), and the code of each.
extern const char *const CM_TAXCF_TYPE_NAMES[];
extern const int32_t CM_TAXCF_TYPE_CODES[];

// A default tax record of tranche trno: the price per 100 from the identifier record's issue
// price when above 0, the yield from its issue yield when given (not 9999999.0) and above 0; the
// full price unset, the method 0.
tax_tranche cm_default_tax_tranche(int32_t trno, double tr_issue_price, double tr_issue_yield);

// The method of a regular tranche that gave none: OID_PART for a tranche that does not accrue,
// is not fully notional and has a principal share, else OID_ALL.
int32_t cm_default_tax_method(bool accrues, bool fully_notional, bool has_principal);

// The checks at the end of a TRUST record, in order: "REMIC TRUST must have ONE collat
// tranche", "REMIC TRUST must have at least ONE regular tranche", "REMIC TRUST must have ONE
// residual tranche". False when one failed and its error came back.
bool cm_check_parsed_tax_trust(cmop deal, const tax_trust &t);

// The checks of the validation, in order: "can only handle REMIC trust", "REMIC trust must
// have ONE collat tranche", "REMIC trust must have at least one bond tranche", "REMIC trust must
// have residual tranche". False when one failed and its error came back.
bool cm_check_tax_trust(cmop deal, const tax_trust &t);
