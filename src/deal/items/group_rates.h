// The pass-through rate of a collateral group: the rate its collateral passes on to the bonds,
// which coupon formulas and inverse-floater pairs read (PASS_THRU_RATE).
#pragma once

#include <cstdint>

struct cmo;

// Message of a band that a group with rate bands does not have: "CM_PASS_THRU_RATE: bad
// XRS_type", reported with the type.
extern const char CMO_MSG_PASS_THRU_BAD_TYPE[];

// The pass-through rate (percent) of rate band `xrs_type` of the group: 0 the group's
// pass-through rate (group 0's when the group has none of its own), -2 the XRS interest-only
// rate of the pass-through statement, -1 the principal-only band (0), t >= 1 band t. An
// ordinary group with rate bands answers from its band records (band 1 for type 0, band 2 for
// -2, band t - 1 for t; a band it does not have is fatal). A rate that is not defined, or is
// negative, reports `message` with the group number.
double cm_pass_thru_rate(cmo *deal, int32_t group, int32_t xrs_type, const char *message);
