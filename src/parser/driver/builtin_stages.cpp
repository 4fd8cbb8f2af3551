// Built-in stage handlers of the parse driver.
#include "parser/driver/builtin_stages.h"

#include "deal/errors/errdie.h"
#include "deal/record/deal_vectors.h"
#include "deal/threads/thread_control.h"

const char CMO_MSG_NO_POOLS[] = "No collateral (pools) information.";

void cm_drive_thread_deal_init(cmop deal) { cmo_thread_ocmo_deal_init(deal, 0); }

void cm_drive_thread_deal_fini(cmop deal) { cmo_thread_ocmo_deal_fini(deal, 0); }

void cm_drive_imalloc_vects(cmop deal) { cmo_imalloc_vects(deal); }

void cm_drive_check_pools(cmop deal) {
  if (!deal->run.pools) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_NO_POOLS, "", "");
}
