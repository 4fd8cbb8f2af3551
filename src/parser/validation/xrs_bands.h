// Excess-servicing (XRS) rate bands of the collateral groups: the PASS_THRU_RATE record, adding
// a band, the default strips at the end of the deal file, band comparison and the check that a
// group made of groups strips its collateral the way its subgroups do.
//
//   PASS_THRU_RATE [GROUP <group>] <rate> [<rate> ...] [XRS_IO_RATE <rate>] [XRS_COLL_STRIP <n>]
//
// A single rate is the group's pass-through rate (its bands come later, as default strips);
// several rates make one band each. The default strips of a group are three bands: at 0 (the
// principal-only strip), at the pass-through rate and at the XRS_IO_RATE (the interest-only
// strip above it).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// XRS states of a group (gp_xrs_state).
enum : int8_t {
  CMO_GP_XRS_NONE = 0,       // no XRS
  CMO_GP_XRS_SET = 1,        // bands set
  CMO_GP_XRS_DISAGREE = 2,   // the subgroups' bands disagreed
  CMO_GP_XRS_SOME_NONE = 3,  // some subgroup has no XRS
};

extern const char CMO_MSG_XRS_IO_MULTIPLE[];   // "XRS_IO_RATE not allowed because multiple ..."
extern const char CMO_MSG_XRS_TOO_MANY[];      // "Exceeds max# of GROUP XRSes"
extern const char CMO_MSG_XRS_ORDER[];         // "XRS must be declared in the order of pass_thru_rate"
extern const char CMO_MSG_XRS_RATE_REQUIRED[]; // "Pass_thru_rate required for %s"
extern const char CMO_MSG_XRS_SUBGROUP_DIFFERS[]; // "XRS in group (%s) is different ... %s"

// The PASS_THRU_RATE record at the cursor (a record handler).
int cm_pars_passthru(cmop deal, int32_t rectype);

// Adds a band at `rate` to the group: the deal and the group get their XRS marks, the rates
// must rise strictly along the list (at most 10 bands). With `make_band_group` set and the
// deal's CREATE_XRS_GROUPS setting on, the band's XRS pseudo group is made at once.
void cm_setup_xrs(cmop deal, group *g, double rate, int make_band_group);

// The default strips of every group that asked for them, and the XRS pseudo groups of the
// bands when the deal file declared none; then the bands of the middle groups. Nothing when the
// deal has no bands.
void cm_setup_default_xrs(cmop deal);
// The default strips of one group without bands, at 0, its pass-through rate (else group 0's)
// and its XRS_IO_RATE.
void cm_setup_default_xrs_1grp(cmop deal, group *g);

// 1 when the two groups have as many bands, with equal rates band by band; else 0.
int cm_matching_xrs(cmop deal, const group *a, const group *b);

// A group made of groups that has bands must match every subgroup (not checked for subset
// groups): fatal "XRS in group (<name>) is different from its subgroup <name>".
void cm_validate_xrs(cmop deal, group *g);
