// The driver stages of the deal tree (see parser/driver/deal_tree_stages.h).
#include "parser/driver/deal_tree_stages.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/cluster_fields.h"
#include "deal/items/section_records.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/record/index_registry.h"
#include "deal/record/teardown.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_slots.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/collat_reprocess.h"
#include "parser/children/deal_tree_links.h"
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

// The children were post-processed as each was linked; what is left for the whole tree is its
// nesting levels, which the clean-up of unused children reads.
void cm_drive_deal_tree_post(cmop deal) {
  if (tree_has_child_deals(deal)) cm_calc_dealtree_sublevels(deal);
}

// The extended check that a pure re-REMIC child (every pool backed by a child deal) does not
// charge a master servicing fee: its message is not settled, so a child that would fail it stops.
void cm_drive_child_checks(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  if (deal->clus.all_collat_on_children && deal->sect.cmo_has_master_serv_fee)
    cm_not_supported(deal, "Master servicing fee check of pure re-REMIC child deal",
                     deal->deal_name.c_str());
}

// The children that no reference reaches (nesting level 0) go; every deal left in the tree
// takes the environment's extended index information. Exchange rates are not carried yet.
void cm_drive_top_cleanup(cmop deal) {
  if (tree_has_child_deals(deal)) cm_free_unused_ch__cmops(deal);
  for (cmop d = deal; d; d = d->next_in_tree)
    if (has_exchange_rates(d)) {
      refuse(deal, CM_STAGE_TOP_CLEANUP);
      return;
    }
  for (cmop d = deal; d; d = d->next_in_tree) cm_fill_deal_extended_index_info(d);
}

// Nothing is done for a deal whose collateral or children were not parsed. A tree's pass-through
// children are refused when their pools are linked, so none is exploded here: the tree's
// collateral information is reprocessed, then the group balances are checked.
void cm_drive_pass_thru_reremic(cmop deal) {
  if (deal->pars_skip_collat || deal->topdeal_only == 1) return;
  if (tree_has_child_deals(deal)) cm_reprocess_collat_info(deal, 1);
  if (cm_errchk_applies(deal, CMO_ERRCHK_LIGHT) && has_group_with_subgroups(deal))
    refuse(deal, CM_STAGE_PASS_THRU_REREMIC);
}

// The levels again (the pass-through handling may have changed the tree), then the credit
// support that tranches take from child deals. Its recomputation for the deals that child links
// marked (`credsupp_recalc`), ending in the initial group set-up of a recomputed child, has no
// steps of its own yet: a tree with such credit support stops, naming the first deal with it.
void cm_drive_tree_sublevels(cmop deal) {
  if (!tree_has_child_deals(deal)) return;
  cm_calc_dealtree_sublevels(deal);
  for (cmop d = deal; d; d = d->next_in_tree)
    if (d->blocks.cmo_has_cs_from_child) {
      cm_not_supported(deal, "Credit support from child deals of", d->deal_name.c_str());
      return;
    }
}

// The pool workers' copies: registered, parsed one after another, moved and refreshed. Copies of
// a deal backed by child deals (which would have to share or parse the children again) are not
// supported yet.
void cm_drive_poolscf_parse(cmop deal) {
  const bool backed_by_children = cm_has_child_dealrefs(deal);
  if (!cm_thread_init_poolscf_parse(deal, 0)) return;
  if (backed_by_children) {
    refuse(deal, CM_STAGE_POOLSCF_PARSE);
    return;
  }
  cm_pars_all_dealref(deal, 0);
  cm_thread_fini_poolscf_parse(deal, 0);
  cm_thread_updt_poolscf_parse(deal);
}
