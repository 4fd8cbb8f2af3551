// Credit support that a tranche takes from another deal's tranche: a tranche declared
// CREDIT_SUPPORT_FROM_CHILD_DEAL copies the records of the child deal's tranche it names, or
// reads the support percentage the child stored for the period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_NO_SAMEAS_CMOP[]; // the child deal of the reference is missing
extern const char CMO_MSG_NO_SAMEAS_TRP[];  // the child deal lacks the named tranche

// Fills the tranche's records of the mode's slot from the referenced tranche, holding the child
// deal's lock while it works. Original and latest mode: the child computes its own records for
// that mode, and the referenced tranche's own and group-directed records are copied where both
// sides have them. Current mode before the first period: the child's current records, computed
// there, likewise. Later periods: the child's stored support percentage of the matching period
// over a basis of 100.0, the components marked not applicable (8888888.0). A missing child or
// tranche is fatal unless the declaration said NO_CHECK.
void get_credsupp_from_referenced_tranche(cmop deal, trp t, int32_t mode);
