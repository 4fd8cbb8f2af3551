// The optional group reference of the small records (MISCVARS, the loss, fee and
// interest-shortfall records) and the group's record of their values.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_group_sections;

// "GROUP g" at the cursor when it follows, else group 0 (the deal level) with nothing consumed.
// A group number without a group record is "can't find GROUP# %d "; a quoted name is read as a
// group reference. -1 when the error comes back.
int32_t cm_sect_group(cmop deal);

// The values record of the group, or NULL when the deal has no record of that group.
cmo_group_sections *cm_sect_group_values(cmop deal, int32_t g);
