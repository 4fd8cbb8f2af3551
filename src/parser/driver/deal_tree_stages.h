// The driver stages of the deal tree: child deals, the tree's post-processing, the top deal's
// clean-up, the pass-through handling, the tree's nesting levels, the pool workers' copies and
// a child deal's own check. Each returns for a deal tree of one deal, where it has nothing to
// do; what the tree needs and is not built yet (exchange rates, pass-through explosion, the
// group balance check, worker copies of a deal backed by children) raises the driver's
// "Stage %s is not supported yet".
#pragma once

#include "deal/record/deal.h"

// CHILD_DEALS: the deals the deal names are parsed and linked.
void cm_drive_child_deals(cmop deal);
// DEAL_TREE_POST (top deal): the parsed tree's nesting levels (the children were post-processed
// as each was linked).
void cm_drive_deal_tree_post(cmop deal);
// CHILD_CHECKS (child deal): the extended check that a pure re-REMIC child charges no master
// servicing fee; its message is not settled, so a child that fails it stops with "Master
// servicing fee check of pure re-REMIC child deal <name> is not supported yet".
void cm_drive_child_checks(cmop deal);
// TOP_CLEANUP (top deal): unused child deals (nesting level 0) freed, every deal's per-index
// records brought up to the environment's extended indexes; exchange rates of the tree's deals
// are refused.
void cm_drive_top_cleanup(cmop deal);
// PASS_THRU_REREMIC (top deal): the tree's collateral reprocessing (period windows, every child
// reached) and the check of group original balances against their subgroups (refused at the
// light level). Nothing for a deal whose collateral or children were not parsed.
void cm_drive_pass_thru_reremic(cmop deal);
// TREE_SUBLEVELS (top deal): the tree's nesting levels again, then the credit support from child
// deals: "Credit support from child deals of <name> is not supported yet" for a deal with it.
void cm_drive_tree_sublevels(cmop deal);
// POOLSCF_PARSE: the pool workers' deal copies and the deal references they parse.
void cm_drive_poolscf_parse(cmop deal);
