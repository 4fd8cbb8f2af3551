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

// Derives the CDO collateral data: with `n` 0 or less of the pools from `first` on (the item is
// not used), else of the item's forecast of positions 0 to n (the pool is not used). The
// derivation tables are not built yet: the call raises "Derived CDO collateral data (industry,
// rating and tenant codes) is not supported yet".
void cmo_derive_cdo_data(cmop deal, pool *first, int32_t n, cmo_loandata_item *item);
