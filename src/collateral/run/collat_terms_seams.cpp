// The collateral terms' set-up stand-in (see collateral/run/collat_terms_seams.h).
#include "collateral/run/collat_terms_seams.h"

#include "deal/errors/not_supported.h"
#include "deal/runstate/collat_run_fields.h"

int cm_setup_collat_terms_seam(cmop deal) {
  cmo_collat_run &run = cm_collat_run(deal);
  if (run.init_max_remterm_per > 0) return 1;
  const bool plain = deal->max_payrule_freq <= 1 && !deal->clock.has_nonmonthly_blocks &&
                     deal->coll.n_reinv == 0 && deal->clock.terminate_date == 0;
  if (!plain) return cm_not_supported(deal, "Collateral terms set-up", "cm_setup_collat_terms");
  // Before the deal clock has set the run's first period, the run starts at period 1.
  const int32_t first = deal->clock.startper > 0 ? deal->clock.startper : 1;
  run.init_max_remterm_per = first - 1 + deal->coll.max_remterm;
  run.init_max_lifeterm_per = run.init_max_remterm_per;
  return 1;
}
