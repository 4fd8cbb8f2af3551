// The pass-through rate of a collateral group: the rate its collateral passes on to the bonds,
// which coupon formulas and inverse-floater pairs read (PASS_THRU_RATE).
#pragma once

#include <cstdint>

struct cmo;

// Message text of a rate that cannot be given yet: "cm_pass_thru_rate is not supported yet".
extern const char CMO_MSG_PASS_THRU_NOT_SUPPORTED[];

// The pass-through rate (percent) of rate band `xrs_type` of the group: 0 the group's
// pass-through rate (group 0's when the group has none of its own), -1 the principal-only band
// (0). `message` is reported, with the group number, for a negative rate. The rates come from the
// collateral's rate bands and the groups' declarations, which do not exist yet: a group without
// a rate given to it, and the other bands, raise "cm_pass_thru_rate is not supported yet".
double cm_pass_thru_rate(cmo *deal, int32_t group, int32_t xrs_type, const char *message);
