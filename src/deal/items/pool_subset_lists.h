// A pool's list of subset-group memberships, kept in its internal block: which subset groups
// hold the pool and with which membership code. The list grows and shrinks here; which groups
// belong in it is decided by cmo_setup_pip_subset_groups (parser/derivation/subset_membership.h).
#pragma once

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Marker of entry 0 of the group numbers after every change of the list: no period's
// exclusion codes are cached.
constexpr int16_t CMO_SUBSET_LIST_CHANGED = -1;

// The pool's list, or NULL when it keeps none (no internal block, or a block without one).
pi_subset_list *cm_pip_subset_list(const pool *pip);
// True when the pool's memberships must be worked out before use: it has no internal block,
// its block is not set up, or its list asks to be built again (negative count).
bool cm_pip_subsets_need_setup(const pool *pip);

// Puts the group with the membership code into the pool's list: a pool without an internal
// block is left alone; a shared block is replaced by a private one first. A group already
// listed takes the new code in place; a new one is appended.
void cm_add_pip_to_subset_group(cmop deal, pool *pip, const group *g, int8_t code);
// Removes the pool's first entry for the group, keeping the order of the others. 1 when it was
// removed, 0 when the pool was no member.
int cm_remove_pip_from_subset_group(cmop deal, pool *pip, const group *g);

// Empties the pool's private list and marks its memberships as not set up (count -1), so that
// the next set-up builds them afresh.
void cm_clear_pip_subset_list(cmop deal, pool *pip);
// Releases the subset list a private internal block owns, with its vectors; the block keeps no
// list after it.
void cm_free_pip_subset_list(cmop deal, pi_internal &block);
// Releases a list that a set-up made only for one use on a pool without an internal block: the
// list, and the block made to hold it; the pool is left without one again.
void cm_release_temporary_subset_list(cmop deal, pool *pip);
