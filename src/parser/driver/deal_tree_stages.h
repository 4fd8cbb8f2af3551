// The driver stages of the deal tree: child deals, the tree's post-processing, the top deal's
// clean-up, the pass-through handling, the tree's nesting levels, the pool workers' copies and
// a child deal's own check. Child deals are not parsed yet: each stage returns for a deal tree
// of one deal, where it has nothing to do, does what exists of its work, and raises the
// driver's "Stage %s is not supported yet" for a deal that names another deal.
#pragma once

#include "deal/record/deal.h"

// CHILD_DEALS: the deals the deal names are parsed and linked.
void cm_drive_child_deals(cmop deal);
// DEAL_TREE_POST (top deal): the parsed tree's post-processing and nesting levels.
void cm_drive_deal_tree_post(cmop deal);
// CHILD_CHECKS (child deal): the master-service-fee check of a pure re-REMIC child.
void cm_drive_child_checks(cmop deal);
// TOP_CLEANUP (top deal): unused child deals freed, every deal's per-index records brought up
// to the environment's extended indexes, the exchange rates of the tree's deals.
void cm_drive_top_cleanup(cmop deal);
// PASS_THRU_REREMIC (top deal): pass-through explosion, domains, collateral reprocessing and
// the check of group original balances against their subgroups.
void cm_drive_pass_thru_reremic(cmop deal);
// TREE_SUBLEVELS (top deal): the tree's nesting levels and the child credit support.
void cm_drive_tree_sublevels(cmop deal);
// POOLSCF_PARSE: the pool workers' deal copies and the deal references they parse.
void cm_drive_poolscf_parse(cmop deal);
