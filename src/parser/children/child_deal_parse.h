// The parse of the deals a deal references. A child deal is a deal record of its own, set up from
// its parent's settings with its own name and told how it is to be parsed for this parent (deal
// mode and settlement, the tranches it is parsed for, the depth limit, the held fraction); the
// deal parse driver then reads its files, reaching the child's own children in turn. The pool
// workers' copies of a deal (references of kind 16) are parsed the same way as complete second
// parses of the deal's own files, linked to the deal only through their owner link.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "parser/children/child_tranche_lookup.h"

extern const char CMO_MSG_UNHANDLED_RECURSIVE_REF[]; // "unhandled recursive reference from %s to %s"
extern const char CMO_MSG_UNKNOWN_CF_ACCESS[];       // "unknown CM_ALLOW_CF_ACCESS_xxx"
// The tranche vectors every backing tranche of a child with extended re-REMIC vectors keeps for
// its parents, ended by -1.
extern const int32_t ocmotv_addl_reremic_list[];

// The child-deal driver: parses, in list order, every live reference of the deal that needs a
// child deal and has none yet. A reference needs one when its kinds hold a collateral, IMPORT,
// payment-rule, worker-copy or credit-support reference and are not an IMPORT alone. At a depth
// limit of 1 no child is parsed and the deal and its ancestors are marked as having skipped
// collateral (unless collateral assumptions are sought). Each child obtained is post-processed:
// its backing tranches marked and the pools that name it linked. The caller's parse-progress
// callback hears of the start (0 references done of the live ones) and of each reference
// served. Then the deal's collateral terms and vectors are built and DEFINE
// DEAL_DATA_FROM_CHILD is checked against the children linked.
void cm_pars_all_dealref(cmop deal, int32_t ignored);

// The child deal of one reference: the one it holds, else a fitting copy parsed earlier in the
// tree, else a new parse of the child for the tranche it names (with exactly one named). The
// reference then holds the child, the two deals are linked as parent and child and the child is
// validated against the reference.
cmop cm_get_dealref_cmop(cmop deal, cmo_dealref *ref);

// A ground group of a deal with DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO takes the name of the
// child deal behind all its pools, when there is exactly one and it names none yet.
void cm_set_auto_group_deal_data_from_child_dealname(cmop deal, group *gp);

// Allocates and parses the child `name` for the reference; a child whose parse stops early has
// its parse error copied into the deal, is freed and the error is raised in the deal. Every child
// but a worker copy sits on the top deal's chain from its allocation on, so that one whose parse
// raises is freed with its tree; once parsed it is the deal's child and no longer pending on the
// reference.
cmop cm_pars_ch__cmop(cmop deal, const char *name, const char *tranche, cmo_dealref *ref);

// A new deal record for the reference, set up for its parse and not parsed yet: it reads its
// files with the deal's settings, shares the deal's environment (use count raised), error record,
// thread control block and allocation hooks and gets thread objects of its own. A worker copy is
// parsed as a top deal of its own with its owner link at the deal and the deal's deal mode and
// settlement. Any other child has the deal as its parent and the deal's top deal as its top deal,
// and waits in a pending slot of the reference until it is linked.
// A deal that is itself a child made for a recursive reference refuses to make children:
// "unhandled recursive reference from <deal> to <name>". NULL when the record cannot be made
// (out of memory, raised through the deal).
cmop cm_alloc_pars_ch__cmop(cmop deal, const char *name, const char *tranche, cmo_dealref *ref);

// Drives the parse of the child; 0 when it parsed completely, else non-zero. A child parsed for
// a list of tranches then marks each as backing its parent: "For deal <child> tranche <name> is
// used to back a parent but not found in CDI" for the first missing one; and it requests the
// tranche vectors its parents read. Errors raised in the parse jump to the calling thread's
// current error frame, as errors of the deal.
int32_t cm_do_pars_ch__cmop(cmop child, int32_t ignored);
