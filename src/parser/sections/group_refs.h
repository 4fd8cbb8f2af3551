// Group references of deal and update files: a group number or a quoted group name, which
// creates the group on first use. Every record that names a collateral group reads the name
// here, so the syntax, the result and the messages are the same everywhere.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_GROUP_NOT_QUOTED[];    // "Group name must be quoted by """
extern const char CMO_MSG_GROUP_XRS_BY_NUMBER[]; // "... before any PASS_THRU_RATE declaration"
extern const char CMO_MSG_GROUP_BY_NUMBER[];     // "Group with name ("%s") may not be accessed ..."
extern const char CMO_MSG_GROUP_BY_QUOTED_NUMBER[]; // "Group with number (%d) may not be ..."

// The grade of the checks made only for deals judged new: 10 for a deal whose control record is
// dated after 20030101, or, without one, that settles after 19980430; else 999.
int32_t cm_new_deal_check_level(cmop deal);

// Reads a group reference at the cursor and returns the group's number (>= 0); the group exists
// afterwards. A number names group n (made when new); in a deal file a named group may not be
// reached by number. A quoted name that no group bears makes the next group with that name. A
// deal-file reference marks the group as referred to. Failures go through the error routine; when
// an error trap takes one, -1 comes back.
int32_t cm_pars_group(cmop deal);

// A group reference when one starts at the cursor (a digit or a double quote), read by
// cm_pars_group; -1 and nothing consumed otherwise. Function arguments that may hold other forms
// ask this way first.
int32_t cm_pars_group_if_any(cmop deal);

// An optional group reference introduced by GROUP (or its synonym CLASS), read by
// cm_pars_group; 0 and nothing consumed without the keyword, so that no reference and a
// reference to group 0 both mean group 0.
int32_t cm_pars_maybe_group(cmop deal);
