// The consistency check of credit support that a top deal's tranches take from tranches of their
// child deals (CREDIT_SUPPORT_FROM_CHILD_DEAL) against what those child tranches say they
// correspond to (CORRESPONDING_SERIES_ISSUANCE_TRANCHE of a master-trust child).
#pragma once

#include "deal/record/deal.h"

// The five level-12 messages, in the order the check makes them.
extern const char CMO_MSG_CS_CHILD_ON_CLASS[];         // "In deal, %s, class %s: classes can't ..."
extern const char CMO_MSG_CS_CHILD_CLASS_AS_CSI[];     // "In backing deal, %s, class %s: ..."
extern const char CMO_MSG_CS_CHILD_NO_CSI[];           // "... does not have a CORRESPONDING_..."
extern const char CMO_MSG_CS_CHILD_CSI_OTHER_DEAL[];   // "... to a different deal (%s)"
extern const char CMO_MSG_CS_CHILD_CSI_OTHER_TRANCHE[]; // "... to a different tranche (%s)"

// For a deal without a parent, at check level 12 or more: every tranche with credit support from
// a parsed child deal and without NO_CHECK is checked against its child tranche; each finding is
// a level-12 error and the walk goes on after one that comes back. The child tranche is the one
// numbered `t_cs_src_trancheno` in the child when that is set (a bad number fails through the
// tranche look-up), else the child's tranche of the declared name; a name the child does not
// have leaves the tranche to the credit-support calculation, which reports the missing source.
void cm_validate_credit_support_from_child(cmop deal);
