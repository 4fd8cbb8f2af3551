// The public query of a tranche's tax record.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_tax.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/tax_info.h"

extern "C" OCMO_API tax_tranche *ocmo_tranche_taxinfo(OCMO *handle, int32_t trno) {
  tax_tranche *record = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_TRANCHE_TAXINFO", [&] {
    cmop deal = handle->ocmo_cmop;
    if (trno < 0 || trno > deal->items.cmo_ntranches) {
      cm_tranche_errdieno(deal, trno);
      return;
    }
    const trp t = cmo_trancheno_p(deal, trno);
    // The caller gets the deal's own record, not a copy, so changes made through it reach the
    // deal. A number in range without a tranche or record gives null and raises no error here.
    record = t ? t->tr_taxinfo : nullptr;
  });
  return rc == 0 ? record : nullptr;
}
