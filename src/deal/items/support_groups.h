// The collateral groups of credit support: the support basis groups of a deal, the support
// basis group that holds a group, the source group of a block or class, the smallest group
// containing a list of groups, and the class look-ups of the PRORATA_BY_GROUP writedowns and
// of SUPPORT_BASIS formulas that the class credit model shares with the run-time support.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// Entity kinds of cm_get_source_groupno.
enum : int32_t { CMO_SOURCE_BLOCK = 1, CMO_SOURCE_CLASS = 4 };

extern const char CMO_MSG_NO_SUPPORT_GROUP[]; // class, then the listed groups

// The support basis group that holds group g: g itself when listed, else the first listed group
// containing it, else g.
int32_t cm_get_support_groupno(cmop deal, int32_t g);

// The source group of a block (kind 1, the block's group) or a class (kind 4). With `raw` set
// the group before any mapping: the class's attached group, or that of its branch just under a
// ROOTLIST root. Without it 0 unless the basis has the GROUP bit and the deal has support
// basis groups; then the listed group that contains the class's group (the next-junior chain
// decides under a CROSSED basis), mapped through cm_get_support_groupno. A class for which
// nothing is found is reported at level EXTENDED.
int32_t cm_get_source_groupno(cmop deal, const void *entity, int32_t kind, int32_t raw);

// The groups over which the deal measures credit support: with the GROUP bit the support basis
// group list without 0 and without groups contained in other listed groups (just 0 when only 0
// went); else 0, followed with `with_basis` by the list's non-zero groups.
std::vector<int32_t> cmo_get_support_basis_groups(cmop deal, int with_basis);

// The smallest existing group that contains every group of the list (the first 256 count),
// within `within` (0: anywhere); `within` when none or when a listed group lies outside it.
int32_t cm_find_smallest_supergroup(cmop deal, const int32_t *groups, int32_t n, int32_t within);

// The class directly under the nearest PRORATA_BY_GROUP ancestor of the class (started from its
// promoted senior when it has one), or NULL.
classp cm_class_find_prorata_by_group_class(cmop deal, classp c);
// 1 when the class is, or lies under, a PRORATA_BY_GROUP class that has no support balance
// (flag 0x1000 clear).
int cm_class_belongs_prorata_by_group(cmop deal, classp c);

// The class whose SUPPORT_BASIS expression applies to the class: the class or its nearest
// ancestor with one; else, unless `no_descend`, its first subclass when that has one, or the
// search from its first combined class. NULL when none.
classp cmo_get_support_formula_source_class(cmop deal, classp c, int no_descend);
