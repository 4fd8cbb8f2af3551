// Credit support that a tranche takes from another tranche: a tranche declared
// CREDIT_SUPPORT_FROM_CHILD_DEAL copies the records of the child deal's tranche it names, or
// reads the support percentage the child stored for the period; a tranche with a referenced
// tranche number copies the records of that tranche of its referenced child deal, or of its own
// deal.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_NO_SAMEAS_CMOP[]; // the child deal of the reference is missing
extern const char CMO_MSG_NO_SAMEAS_TRP[];  // the source deal lacks the referenced tranche
extern const char CMO_MSG_CREDSUPP_REFERENCE_CYCLE[]; // tranche name: references within the
                                                      // deal that come back to a tranche

// Fills the tranche's records of the mode's slot from the referenced tranche, holding the source
// deal's lock while it works. Original and latest mode: another deal computes its own records
// for that mode first; the referenced tranche's own and group-directed records are copied where
// both sides have them. Current mode: from another deal, once the deal is open and the source
// has run the matching period, the source's stored support percentage of that period over a
// basis of 100.0, the components marked not applicable (8888888.0); while the deal is being
// opened the source computes its current records, which are copied; otherwise (before the
// source's first period, or within the deal) the current records are copied as they stand.
// Within the deal a referenced tranche that takes its own support from another is filled first.
// A missing source deal or tranche is fatal unless the declaration said NO_CHECK, the child is
// still being parsed, or the deal ended at an optional redemption the current update reached;
// then the records stay as they are.
void get_credsupp_from_referenced_tranche(cmop deal, trp t, int32_t mode);
