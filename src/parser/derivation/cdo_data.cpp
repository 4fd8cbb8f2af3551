// Derived CDO collateral data (see parser/derivation/cdo_data.h).
#include "parser/derivation/cdo_data.h"

#include "deal/errors/not_supported.h"
#include "deal/items/loandata_requests.h"

bool cm_deal_wants_cdo_data(cmop deal) {
  const cmo_loandata_table &ld = deal->loandata;
  if (deal->items.records.cdotests_on || deal->items.cmo_uses_copnames ||
      ld.has_rating_agency_ld || ld.has_industry_ld)
    return true;
  return ld.has_tenant_ld && deal->cmo_altercollatp &&
         deal->cmo_altercollatp->altc_tenantname_info == 1;
}

void cmo_derive_cdo_data(cmop deal, pool *, int32_t, cmo_loandata_item *) {
  cm_not_supported(deal, "Derived CDO collateral data", "(industry, rating and tenant codes)");
}
