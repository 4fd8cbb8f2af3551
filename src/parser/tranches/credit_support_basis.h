// The CREDIT_SUPPORT_BASIS record, and the check of the basis it chooses with the list of
// support basis groups built from it.
//
// Record syntax (the dispatcher has consumed the keyword):
//   CREDIT_SUPPORT_BASIS keyword
//   CREDIT_SUPPORT_BASIS FORMULA|FORMULA_WITH_OC [=] formula [ORIG number]
// with the keywords AMB, AMB_COLLBAL, DEAL, POOL_REMIC, FORMULA, FORMULA_WITH_OC, GROUP_AMB,
// GROUP_DEAL, GROUP_CROSSED, GROUP_AMB_CROSSED and SHARE_COLLBAL (whole words). A later record
// replaces an earlier one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CSB_GROUPS_NOT_DECLARED[];
extern const char CMO_MSG_CSB_NOT_INDEPENDENT[];    // contained group, containing group
extern const char CMO_MSG_CSB_MULTIPLY_CONTAINED[]; // group number
extern const char CMO_MSG_CSB_SHARE_COLLBAL[];

// The code of each keyword, in keyword order.
extern const char *const cmo_credit_support_basis_names[];
extern const uint16_t cmo_credit_support_basis_codes[];

// The dispatcher's handler.
int cm_pars_credit_support_basis(cmop deal, int32_t rectype);

// Defaults the basis (GROUP_AMB under a ROOTLIST root class, else AMB), builds the support
// basis group list once for a GROUP basis (the groups of the root class's children under a
// ROOTLIST root, else group 0, reported at MODERATE when the root class has several
// subclasses), gives each listed group its support role, and checks at EXTENDED that the
// listed groups are independent and that SHARE_COLLBAL has a pro rata root class.
void cm_validate_credit_support_basis(cmop deal);
