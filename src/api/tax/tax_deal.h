// The tax deal: the same deal opened a second time, as a handle of its own, at a chosen
// settlement date with the settings its pricing run needs; and the tax issue deal, that second
// open at the deal's own settlement date, cached on the deal.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The handle of the tax deal at settlement yyyymmdd; the caller frees it with ocmo_free. NULL
// after "Failed to pars deal for TAX PV calc" came back.
OCMO *cm_pars_tax_deal(cmop deal, int32_t yyyymmdd);
// Raises the tax deal's last error on `deal` as its own ("fallback" when it kept no text).
void cm_raise_tax_deal_error(cmop deal, OCMO *h, const char *fallback);
// The tax issue deal's handle, opened and run on first use and cached in `tax_issue_ocmop`.
OCMO *cm_get_tax_issue_ocmop(cmop deal);
// The cached tax issue deal of the handle's deal; opens nothing.
OCMO *ocm_get_tax_issue_ocmop(OCMO *handle);
