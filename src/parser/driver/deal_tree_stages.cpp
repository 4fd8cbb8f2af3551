// The driver stages of the deal tree (see parser/driver/deal_tree_stages.h).
#include "parser/driver/deal_tree_stages.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/record/index_registry.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_slots.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/worker_copy_parse.h"

namespace {

void refuse(cmop deal, int32_t stage) { cm_drive_not_supported(deal, "Stage", cm_stage_name(stage)); }

bool tree_has_child_deals(const cmo *deal) {
  return cm_tree_has_child_deals(deal->matriarch ? deal->matriarch : deal);
}

// The deal's exchange rates: CURR_EXCHANGE_RATE records of its files.
bool has_exchange_rates(const cmo *deal) {
  for (const forex_deal_node *list : deal->run.forex_deal_lists)
    if (list) return true;
  return false;
}

// A group with an original balance and subgroups, whose balance the light check compares with
// theirs.
bool has_group_with_subgroups(const cmo *deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = deal->v_groups[g];
    if (gp && gp->gp_nsubgroups > 0 && gp->gp_orig_bal > 0.0) return true;
  }
  return false;
}

} // namespace

void cm_drive_child_deals(cmop deal) {
  if (cm_has_child_dealrefs(deal)) cm_pars_all_dealref(deal, 0);
}

void cm_drive_deal_tree_post(cmop deal) {
  if (tree_has_child_deals(deal)) refuse(deal, CM_STAGE_DEAL_TREE_POST);
}

// A child deal's own checks are not built, so a child deal reaching this stage is refused.
void cm_drive_child_checks(cmop deal) { refuse(deal, CM_STAGE_CHILD_CHECKS); }

void cm_drive_top_cleanup(cmop deal) {
  if (tree_has_child_deals(deal)) {
    refuse(deal, CM_STAGE_TOP_CLEANUP);
    return;
  }
  if (has_exchange_rates(deal)) {
    refuse(deal, CM_STAGE_TOP_CLEANUP);
    return;
  }
  cm_fill_deal_extended_index_info(deal);
}

// A deal without child deals has nothing to explode or to reprocess (its pools keep no cluster
// parts, its period offset is 0); only the group balance check can apply.
void cm_drive_pass_thru_reremic(cmop deal) {
  if (tree_has_child_deals(deal)) {
    refuse(deal, CM_STAGE_PASS_THRU_REREMIC);
    return;
  }
  if (deal->pars_skip_collat) return;
  if (cm_errchk_applies(deal, CMO_ERRCHK_LIGHT) && has_group_with_subgroups(deal))
    refuse(deal, CM_STAGE_PASS_THRU_REREMIC);
}

void cm_drive_tree_sublevels(cmop deal) {
  if (tree_has_child_deals(deal)) refuse(deal, CM_STAGE_TREE_SUBLEVELS);
}

// The pool workers' copies: registered, parsed one after another, moved and refreshed.
void cm_drive_poolscf_parse(cmop deal) {
  if (cm_has_child_dealrefs(deal)) {
    refuse(deal, CM_STAGE_POOLSCF_PARSE);
    return;
  }
  if (!cm_thread_init_poolscf_parse(deal, 0)) return;
  cm_pars_all_dealref(deal, 0);
  cm_thread_fini_poolscf_parse(deal, 0);
  cm_thread_updt_poolscf_parse(deal);
}
