// The linking of a parent's pools with the child deals that back them. After a child is parsed,
// validated and attached to its reference, the reference's post-processing marks the child's
// backing tranches and links every pool of the reference: the pool takes the child, the first
// pool becomes the child's up-link, the backing is checked, the child's marks, the indexes of
// the backing tranche (while the child is not paid down), its currencies and terms are carried
// up, the pool's values come from the child tranche and the pool joins the
// parent's vector of child-backed pools.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CHILD_INDEP_GROUPS[]; // "Deal %.200s without independent groups backed by deal ..."
extern const char CMO_MSG_PSEUDO_BACKING[];     // "Deal %.200s could not be backed by %s tranche ( deal %.200s tranche %s "

// Post-processes the reference after its child was parsed and attached; 1 when the deal's
// maximum collateral terms grew (its collateral vectors must be set up again), else 0.
int32_t cm_post_process_dealref_cmop(cmop deal, cmo_dealref *ref, cmop child);
// Links one pool of the deal with the child deal that backs it.
void cm_link_pip_with_pi__cmop(cmop deal, pool *pip, cmop child);
// Prepares the child as collateral of the deal at its first link.
void cm_setup_picmop_as_collat(cmop deal, cmop child, pool *pip);

// The child deal parsed once more for the deal's collateral fix-up, under the deal's reference
// that holds it: a new child of the deal on the tree's chain, which the caller frees. NULL when
// the parse stopped and its error came back; a deal with no reference holding the child refuses
// with "Re-parse of child deal without a reference <name> is not supported yet".
cmop cm_reparse_ch__cmop(cmop deal, cmop child);

// The deal's vector of child-backed pools: made empty when missing; a pool appended (only when
// not in it unless `append_always`; nothing while the vector is missing); built once from the
// pool list (every pool with a child link, the skip mark included).
void cm_set_v_picmop(cmop deal);
void cm_add_pip_to_v_picmop(cmop deal, pool *pip, int32_t append_always);
void cm_build_v_picmop(cmop deal);
