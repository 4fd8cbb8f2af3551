// A side run of the loan calculator without activity (see collateral/run/no_activity_run.h).
#include "collateral/run/no_activity_run.h"

#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"

cm_no_activity_run::cm_no_activity_run(cmop deal, mb *block)
    : deal_(deal), block_(block), side_run_(cm_collat_run(deal).side_run, 1),
      prp_type_(block->hd.mb_prp_type, 0), def_type_(block->hd.mb_def_type, 0) {
  cmo_reset_assum_no_activity(deal, block, CMO_NOACT_SAVE_AND_ZERO, &noact_, &block_noact_);
}

// The assumptions come back first; the block's curve types and the side-run flag follow as
// their guards are left.
cm_no_activity_run::~cm_no_activity_run() {
  cmo_reset_assum_no_activity(deal_, block_, CMO_NOACT_RESTORE_ONLY, &noact_, &block_noact_);
}
