// A side run of the loan calculator without activity (see collateral/run/no_activity_run.h).
#include "collateral/run/no_activity_run.h"

#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"

cm_no_activity_run::cm_no_activity_run(cmop deal, mb *block) : deal_(deal), block_(block) {
  cmo_collat_run &run = cm_collat_run(deal);
  side_run_ = run.side_run;
  run.side_run = 1;
  mb_head &h = block->hd;
  prp_type_ = h.mb_prp_type;
  def_type_ = h.mb_def_type;
  h.mb_prp_type = h.mb_def_type = 0;
  cmo_reset_assum_no_activity(deal, block, CMO_NOACT_SAVE_AND_ZERO, &noact_, &block_noact_);
}

cm_no_activity_run::~cm_no_activity_run() {
  cmo_reset_assum_no_activity(deal_, block_, CMO_NOACT_RESTORE_ONLY, &noact_, &block_noact_);
  mb_head &h = block_->hd;
  h.mb_prp_type = prp_type_;
  h.mb_def_type = def_type_;
  cm_collat_run(deal_).side_run = side_run_;
}
