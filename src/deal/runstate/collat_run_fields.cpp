// The deal's collateral-run record (see deal/runstate/collat_run_fields.h).
#include "deal/runstate/collat_run_fields.h"

// Makes the run record on first request and gives it to an owner whose deleter is defined where
// the type is complete.
void cmo_collat_run_release::operator()(cmo_collat_run *run) const {
  std::default_delete<cmo_collat_run>()(run);
}

cmo_collat_run &cm_collat_run(cmop deal) {
  if (!deal->collrun)
    deal->collrun = cmo_collat_run_owner(std::make_unique<cmo_collat_run>().release());
  return *deal->collrun;
}
