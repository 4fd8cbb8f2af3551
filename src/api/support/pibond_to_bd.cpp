// The public entry that converts a caller's bond block into a bond calculator record, under the
// handle's optional-sinking switch.
// The entry shell comes first: a business-day enum behind it has a member named like the bond
// calculator's BD_NONE macro.
#include "api/foundation/entry_shell.h"

#include "analytics/bondpools/pibond_convert.h"
#include "api/ocmo_pibond.h"

extern "C" OCMO_API int32_t ocmobd_pibond_to_bd(OCMO *ocmop, int32_t settle, pibond *block, bd *b) {
  int32_t result = 1;
  const int rc = ocmo_entry(ocmop, "OCMOBD_PIBOND_TO_BD", [&] {
    if (block && b)
      result = pibond_convert_to_bd(ocmop->ocmo_cmop, settle, block, b, ocmop->ocmo_do_optsink);
  });
  return rc == 0 ? result : 1;
}
