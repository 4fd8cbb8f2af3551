// Obsolete group names: groups an older deal file declared that the deal file no longer has,
// but that the prepayment-history records of old update files still name. While an update file
// is read each such name has a group of its own (made at the file's start, or when a history
// record first names it); at the file's end those groups go again.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when the name is on the deal's list of obsolete group names (exact comparison).
bool cm_is_obsolete_group_name(const cmo *deal, const char *name);
// Appends the name to the deal's list of obsolete group names.
void cm_add_obsolete_group_name(cmop deal, const char *name);

// Marks the obsolete groups as set up and gives each listed name that no group bears a group
// of its own (the next number), opening group creation for the moment: *saved receives the
// group-creation state found, which is put back when it was 2 and else becomes "final" (1).
void cm_setup_obsolete_groups(cmop deal, int8_t *saved);
// Clears the set-up mark, puts the saved group-creation state back and removes the groups that
// bear obsolete names.
void cm_remove_obsolete_groups(cmop deal, int8_t saved);

// The driver's stages around every update file: the set-up at its start, the removal at its
// end, with the state saved in between on the deal.
void cm_obsolete_groups_cdu_start(cmop deal);
void cm_obsolete_groups_cdu_end(cmop deal);
