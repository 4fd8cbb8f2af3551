// Derived CDO collateral data: whether a deal asks for it, and the derivation that brings the
// industry, rating and tenant names of its loans into standard codes.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;
struct cmo_loandata_item;

// True when the deal asks for derived CDO data: it refers to a CDO test, it has loan data tied
// to rating agencies (a RATING_AGENCY record with a COMMERCIAL_OP name, or a loan-data name that
// names an agency), it has an industry item (INDUSTRY_MOODY, INDUSTRY_FITCH, INDUSTRY_S&P), or
// it has a TENANT... item while the caller's settings ask for standard tenant names
// (altc_tenantname_info 1).
bool cm_deal_wants_cdo_data(cmop deal);

// Derives the CDO collateral data through the CDO opname table (parser/derivation/cdo_opnames.h):
// with `n` 0 or less every matching loan-data item of the pools from `first` on, in place (the
// item is not used): first name by name over the deal's register, then, outside a file parse or
// when some loan has extended items or properties, over each pool's own lists. Nothing is done
// when the settings ignore descriptive data (bit 2 of alto_ignore_descriptive_info) and no
// loan-data name is required at level 2. With `n` above 0 the positions 0 to n of the item's
// forecast (the pool is not used; an item without a forecast is left alone): a vector the
// derivation needs and the forecast lacks is added to it, the item's own value stays.
void cmo_derive_cdo_data(cmop deal, pool *first, int32_t n, cmo_loandata_item *item);
