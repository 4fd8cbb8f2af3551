// Built-in stage handlers of the parse driver.
#include "parser/driver/builtin_stages.h"

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_vectors.h"
#include "deal/threads/thread_control.h"
#include "parser/driver/deal_clock_stage.h"

const char CMO_MSG_NO_POOLS[] = "No collateral (pools) information.";

// A threaded parse run is ended again at once and refused: while it runs, errors are raised on
// the parse thread's slot record, which has no entry frame for them to land in, so a failing
// parse would stop the process instead of reporting its error.
void cm_drive_thread_deal_init(cmop deal) {
  if (!cmo_thread_ocmo_deal_init(deal, 0)) return;
  cmo_thread_ocmo_deal_fini(deal, 0);
  cm_not_supported(deal, "Threaded parse of deal", deal->deal_name.c_str());
}

void cm_drive_thread_deal_fini(cmop deal) { cmo_thread_ocmo_deal_fini(deal, 0); }

void cm_drive_imalloc_vects(cmop deal) {
  cmo_imalloc_vects(deal);
  cm_drive_deal_clock_after_header(deal);
}

void cm_drive_check_pools(cmop deal) {
  if (!deal->run.pools) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_NO_POOLS, "", "");
}
