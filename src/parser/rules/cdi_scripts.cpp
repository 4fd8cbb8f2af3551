// The deal script language's entry (see parser/rules/cdi_scripts.h): not built yet.
#include "parser/rules/cdi_scripts.h"

#include "deal/errors/not_supported.h"

void *cm_pars_cdi_script(cmop deal, int32_t, void *) {
  cm_not_supported(deal, "Deal script service", "cm_pars_cdi_script");
  return nullptr;
}
