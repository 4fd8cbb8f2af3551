// The links between the deals of a deal tree and their removal. A child deal knows every parent
// that links it (`parents`, the first of them its current `parent`) and the first pool of its
// parent that it backs (`up_pip`); a parent knows its children (`children`) and, through its
// child-deal references, the pools each child backs. While a tree is re-parsed or torn down a
// child is detached from a parent, its links handed to a replacement child or dropped, and the
// child freed once no parent references it any more.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// Makes the parent the child's current parent when it has none and adds it to the child's
// parents unless it is there.
void cm_add_mommy_cmop(cmop child, cmop parent);
// Adds the child to the parent's children unless it is there, under the parent's child-link lock
// in a threaded parse.
void cm_add_child_cmop(cmop parent, cmop child);

// The pool no longer backs the child: when it is the child's up-link, the up-link is cleared.
void cm_unlink_pip_from_pi__cmop(cmop deal, pool *pip, cmop child);

// Removes `parent` from the child's parents, dropping that parent's links to it; returns a
// parent that remains (NULL when none). When `parent` was the current parent, the remaining one
// (or the top deal) takes its place, and the child's up-link is found again in it when lost.
cmop cm_remove_find_parent(cmop child, cmop parent);
// In the parent's live references, hands the child's links to the replacement (a re-parsed copy
// of the child): each reference holding the child holds the replacement, which takes its backing
// tranches, pools and IMPORT variables, and the two deals become parent and child. Without a
// replacement the links are dropped (pools unlinked and cleared). Either way no pool or IMPORT
// variable of the parent names the child afterwards. A program whose child-deal layer installed
// no relink refuses a replacement with "Relinking to a replacement of child deal <name> is not
// supported yet".
void cm_remove_transfer_one_parent_links(cmop parent, cmop child, cmop replacement);
// The same in every parent of the child; the child's current parent becomes its top deal, and a
// replacement takes the child's larger tranche-vector requests. With `unchain` the child also
// leaves the top deal's chain.
void cm_remove_transfer_parents_links(cmop child, cmop replacement, int32_t unchain);
// Points the child's up-link at the first pool of the parent's reference (the given one, else
// the first live one) that the child backs.
void cm_relink_cmo_up_pip(cmop child, cmop parent, const cmo_dealref *ref);
// Removes entry `index` (0 to 99) of the reference's pools and closes the gap.
void cm_remove_pip_from_dealref_parent_pips(cmop deal, cmo_dealref *ref, int32_t index);
// Detaches the child from one reference of the deal and frees it when no other live reference
// of the deal holds it and no other parent remains (free_orphans allowing).
void cm_remove_cmop_from_dealref(cmop deal, cmo_dealref *ref, cmop child, int32_t free_orphans);
// Detaches the child from the parent; 1 when the caller must now free it (no parent remains
// and free_orphans is set), else 0.
int32_t cm_unlink_one_child(cmop parent, cmop child, int32_t free_orphans);
// Unlinks every child of the deal (freeing those no longer referenced, free_orphans allowing),
// then frees the deal's references and its list of children.
void cm_free_dealref_list(cmop deal, int32_t free_orphans);
