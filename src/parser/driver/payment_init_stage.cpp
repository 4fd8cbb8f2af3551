/*
 * Runs two stages of the parse driver through optional entries of the engine's service table. A
 * missing entry is reported as not supported, but the CDO test stage returns silently first when
 * cdotests_on is zero.
 */
#include "parser/driver/payment_init_stage.h"

#include "deal/errors/not_supported.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/item_records.h"
#include "deal/runstate/engine_services.h"

void cm_drive_payment_init(cmop deal) {
  if (auto payinit = cm_engine_services_table().payinit)
    payinit(deal, 0);
  else
    cm_not_supported(deal, "Run initialisation", "cm_payinit");
}

void cm_drive_cdo_tests(cmop deal) {
  const cmo_item_records &r = deal->items.records;
  if (!r.cdotests_on) return;
  if (auto calc = cm_engine_services_table().calc_cdotests)
    calc(deal, CMO_N_BUILTIN_CDOTESTS, r.n_cdotest_names - 1);
  else
    cm_not_supported(deal, "CDO test driver", "cm_calc_cdotest");
}
