// Parsing a deal for a subset of its groups: the groups of a PARTIAL update file.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// True when the update file being read names the groups it carries (PARTIAL FOR ... GROUPS).
bool cm_partial_groups_in_force(const cmo *deal);
// Non-zero when the group number is in the list of `n` group numbers.
int cm_group_in_partial_groups_list(const cmo *deal, int32_t groupno, const int32_t *list,
                                    int32_t n);
// The same for the deal's own partial-groups list.
int cm_group_in_partial_groups_list(const cmo *deal, int32_t groupno);
