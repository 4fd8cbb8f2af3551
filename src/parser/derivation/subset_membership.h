// Which subset groups hold a pool: the subset groups declared below the pool's group (walked
// through the group tree) whose membership formula the pool meets, recorded in the pool's
// subset-group list (deal/items/pool_subset_lists.h).
#pragma once

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_XRS_MULTIPLE_GROUPS[]; // "XRS_INTEREST_SEQUENTIAL does not allow ..."
extern const char CMO_MSG_LOAN_IN_SUBSET_GROUP[]; // "For deal %.200s loan %s could not be ..."

// Puts the pool into every subset group of the tree below `g` (callers pass the pool's own
// group) whose formula it meets, with code 1; returns 1 when it joined one, else 0.
// `make_record` 1 lets a pool without an internal block get one to hold the list (a caller that
// only needs it for one use releases it with cm_release_temporary_subset_list);
// `no_accumulate` 1 leaves the groups' parse-time totals alone. On the pool's own group the
// list is marked set up even when the pool joined nothing, and with XRS_INTEREST_SEQUENTIAL a
// top deal checks that the pool is stripped into the bands of one group only.
int cmo_setup_pip_subset_groups(cmop deal, group *g, pool *pip, int make_record,
                                int no_accumulate);

// The pool's membership code in the subset group at list entry k for collateral period `per`:
// 1 before the first period; the stored code for a group without an exclusion formula or when
// entry 0 of the list says the codes are those of `per` already; otherwise the formula's code,
// stored. Only the first group evaluated in a period may pass its stored code as the one of
// the period before: entry 0 is cleared before each evaluation.
int8_t cm_subset_membership_code(cmop deal, pool *pip, pi_subset_list &list, int32_t k, group *s,
                                 int32_t per);

// The post-parse pass over the deal's pools, in list order: with subset groups, each pool
// (pseudo pools left out) of a group with subset groups or subgroups joins its subset groups (a
// pool whose own group is a subset group is refused, fatal) and adds the tranches its notes
// back to the fully associated note groups; with COLLAT define-variables, period 0 of the
// variables is reset and each pool adds its parse-time values into it. Nothing without either.
void cm_init_collat_definevars_and_subset_groups(cmop deal);
