// Collateral queries of rate items: a group's weighted-average net rate, margin, life cap,
// remaining term and XRS interest-only rate, each an amount vector of the group over its balance
// at the start of the period, annualised; and the net rate on the mortgage due date.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// Rate kinds.
enum : int32_t {
  CMO_RATE_NET = 0,
  CMO_RATE_MARGIN = 1,
  CMO_RATE_NET_LIFECAP = 2,
  CMO_RATE_REMTERM = 3,
  CMO_RATE_UNMOD_NET = 4,
  CMO_RATE_XRS_IO = 5,
  CMO_RATE_UNMOD_XRS_IO = 6,
};

extern const char CMO_MSG_END_NETRATE_FLOATING[]; // "COLL_END_NETRATE cannot be used for floating ..."
extern const char CMO_MSG_END_NETRATE_FORMULA[];  // "COLL_END_NETRATE cannot be used for ... WAC formula"
extern const char CMO_MSG_END_XRS_IO_PARENT[];    // "COLL( \"END_XRS_IO_RATE\" ) for non-ground group %d ..."
extern const char CMO_MSG_END_UNMOD_XRS_IO_PARENT[];
extern const char CMO_MSG_EXCESSINT_HINT[];       // "CDI needs \"! EXCESS INTEREST [method] cutoffrate"
extern const char CMO_MSG_EXCESSINT_HINT_GROUP[]; // "%.1900s CLASS %d"
extern const char CMO_MSG_MIN_RATE_NO_PASS_THRU[]; // "CM_COLL_MIN_RATE: PASS_THRU_RATE not yet defined"
extern const char CMO_MSG_MIN_RATE_NO_XRS_IO[];    // "CM_COLL_MIN_RATE: XRS_IO rate not yet defined"
extern const char CMO_MSG_MIN_RATE_PERIOD[];       // "CM_COLL_MIN_RATE: COLLATPER less than zero"
extern const char CMO_MSG_RATE_DUE_UNUSED[];      // "CM_COLL_RATE_DUE: To calc COLL_NETRATE_MTGDUE ..."

// Rate of kind `kind` of the group `m` periods back (m = -1: the next period, the END forms);
// `gross` adds the servicing rate. A balance at the start of the period below 0.0005 gives 0.
double cm_coll_rate_misc_lagmon(cmop deal, int32_t groupno, int32_t gross, int32_t kind, int32_t m);
// The net rate, or with `margin` the margin.
double cm_coll_rate_lagmon(cmop deal, int32_t groupno, int32_t gross, int32_t margin, int32_t m);
// 1 when the group, or a subgroup below it, has a life-cap override for the period m back.
int cm_has_collnetlifecap_override(cmop deal, const group *g, int32_t m);
// COLL_NETRATE_MTGDUE of the current period.
double cm_coll_rate_due(cmop deal, int32_t groupno, int32_t gross);
// The group's excess interest of the current period: with `rate` the annual rate on the
// balance at the start of the period (the end balance when the group weights by the current
// balance, and at period 0), else the amount. A group without an excess-interest method is
// fatal.
double cm_coll_excessint(cmop deal, int32_t groupno, int32_t rate);
// COLL_MIN_RATE: the pass-through rate on the balance the group's principal-only and
// interest-only tranches do not hold, and the XRS interest-only rate on what the interest-only
// tranches hold, over the group's balance at the start of the period.
double cm_coll_min_rate(cmop deal, int32_t groupno);
