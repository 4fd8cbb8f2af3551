// Contribution types of a pool cluster: the share of a member's balance that a cluster takes.
//
// A cluster's contribution type t is its members' position (0 ordinary, 1 FOR_REF_ONLY, 2 SHORT,
// taken from the first member when the builder leaves it open, -1), or the type of a rate-band
// subset group's accumulator: the band number + 9 for an XRS band strip (10 to 19), 100 for an
// XRS WACIO strip and 9 for the HMBS group.
//
// cm_calc_contrib_frac reads s, the member's position (0 without a servicing record), and f,
// its CURRENCY swap rate in a deal whose lines scale their cash flows (1 otherwise); then, in
// this order: s = t gives f; s = 1 gives 0; t = 1 gives f; a pseudo pool gives 1; t = 100 gives
// the member's rate above its group's last band rate b, (r - b) / b (0 when r <= b or b is 0);
// t = 9 gives 1 and any other t below 10 gives -f; t from 10 to 19 gives the member's fraction
// of band t - 9 (0 for a member without band fractions). Another t stops with
// "Contribution type <t> of cluster members for deal <name> is not supported yet".
//
// An HMBS member (type 9) is summed at its HMBS servicing fee h and participation balance, the
// values of the STATIC LOANVAL variables "HMBS_SERVICING_FEE" and "HMBS_PARTICIPATION_BAL".
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

struct group;

constexpr int8_t CMO_CONTRIB_OPEN = -1;       // taken from the first member
constexpr int8_t CMO_CONTRIB_HMBS = 9;
constexpr int8_t CMO_CONTRIB_BAND_FIRST = 10;  // band 1 of an XRS band strip
constexpr int8_t CMO_CONTRIB_BAND_LAST = 19;
constexpr int8_t CMO_CONTRIB_XRS_WACIO = 100;

// The member's position code: 0 without a servicing record (an open code reads 0).
int8_t cm_pool_contrib_type(const pool *pip);
// The contribution fraction of the member for a cluster of type t.
double cm_calc_contrib_frac(cmop deal, pool *pip, int32_t t);
// The contribution type of a group's weighted-average accumulator: of a band strip, a WACIO
// strip or the HMBS group that has a definition and no note names, else 0.
int8_t cm_group_contrib_type(const group *g);

// The HMBS terms of a member: the servicing fee h (0 without the variable) and, when the deal
// defines it, the participation balance that replaces the member's balance weight.
struct cm_hmbs_terms {
  double fee = 0.0;
  bool has_balance = false;
  double balance = 0.0;
};
cm_hmbs_terms cm_cluster_hmbs_terms(cmop deal, const pool *pip);
