// Driver stages waiting for their parts (see parser/driver/open_check_stages.h).
#include "parser/driver/open_check_stages.h"

#include "deal/items/blocks.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_slots.h"
#include "parser/tax/tax_services.h"
#include "parser/validation/tranche_writedown_marks.h"

namespace {

constexpr const char *kInfoOnlyKey = "INFO_ONLY";
constexpr int32_t kPpmdlCreditTypes[] = {59, 60};

// Shared by the stages below that refuse a deal, so the message names the stage through
// cm_stage_name.
void refuse(cmop deal, int32_t stage) { cm_drive_not_supported(deal, "Stage", cm_stage_name(stage)); }

bool has_notional_blocks(const cmo *deal) {
  // One notional block is enough to stop the walk; an empty block list falls through to false.
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_notional) return true;
  return false;
}

} // namespace

void cm_drive_validate_taxinfo(cmop deal) {
  // The altu test must precede the read of its flag, as a deal may have no such settings.
  if (!deal->parent && deal->altu && deal->altu->altu_run_taxable_cf) cm_run_tax_validation(deal);
}

void cm_drive_portfolio_decode(cmop deal) {
  if (!deal->portfolio.empty()) refuse(deal, CM_STAGE_PORTFOLIO_DECODE);
}

void cm_drive_info_only_check(cmop deal) {
  // Only the start of the string counts: "INFO_ONLY" followed by more text matches, but the same
  // word further in does not.
  if (deal->portfolio.starts_with(kInfoOnlyKey)) refuse(deal, CM_STAGE_INFO_ONLY_CHECK);
}

void cm_drive_orig_notional_bals(cmop deal) {
  if (has_notional_blocks(deal)) refuse(deal, CM_STAGE_ORIG_NOTIONAL_BALS);
}

void cm_drive_release_date_check(cmop) {}

void cm_drive_nowritedown_refresh(cmop deal) {
  if (deal->blocks.cmo_blk_no_wd_changed) cm_refresh_t_no_writedown(deal);
}

void cm_drive_validate_portfolio(cmop deal) {
  if (!deal->portfolio.empty()) refuse(deal, CM_STAGE_VALIDATE_PORTFOLIO);
}

void cm_drive_credit_support_at_parse(cmop deal) {
  if (!deal->credit_model.blocks.empty()) refuse(deal, CM_STAGE_CREDIT_SUPPORT_AT_PARSE);
}

void cm_drive_ppmdl_setup_credit(cmop deal) {
  // Child deals leave here, and so do deals without altu, which the loop dereferences. A type of
  // 59 is refused on the first pass, while 58 matches neither entry and passes.
  if (deal->parent || !deal->altu) return;
  for (int32_t type : kPpmdlCreditTypes)
    if (deal->altu->altu_ppmdl_type == type) refuse(deal, CM_STAGE_PPMDL_SETUP_CREDIT);
}
