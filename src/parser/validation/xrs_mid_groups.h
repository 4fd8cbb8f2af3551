// The bands of the middle groups: a group made of other groups (not a subset group) takes the
// bands of its members when they all strip alike; members that disagree leave it without bands
// (state "disagreed"), a member without XRS marks it "some without XRS". Group 0 without
// constituents stands over every group that has none.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Every middle group, members first, in number order.
void cm_setup_xrs_mid_groups(cmop deal);
// One group and, first, the members it has not met yet. A member met again while it is in
// progress is a cycle: "<name> is dependent directly/indirectly on itself" (fatal unless the
// deal's check level is negative); when that error comes back the member is passed over.
void cm_setup_xrs_1mid_group(cmop deal, int32_t groupno);
