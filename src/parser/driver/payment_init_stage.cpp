#include "parser/driver/payment_init_stage.h"

#include "deal/errors/not_supported.h"
#include "deal/runstate/engine_services.h"

void cm_drive_payment_init(cmop deal) {
  if (auto payinit = cm_engine_services_table().payinit)
    payinit(deal, 0);
  else
    cm_not_supported(deal, "Run initialisation", "cm_payinit");
}
