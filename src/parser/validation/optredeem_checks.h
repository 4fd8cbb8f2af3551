// The checks of the deal's optional redemptions after parsing, and the completion of their
// target lists with the ground groups each redemption reaches, which the run reads to decide
// which groups and tranches a redemption redeems.
#pragma once

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_OPTR_SECTION_MISSING[]; // "OPTREDEEM "%s" needs payrule section ..."
extern const char CMO_MSG_OPTR_DEAL_TARGETS[];    // "%dth deal target exceeds max allowed ..."
extern const char CMO_MSG_OPTR_SUBSET_TARGET[];   // "%dth target in OPTREDEEM "%s" is a subset group"
extern const char CMO_MSG_OPTR_GROUND_USED[];     // "... is a ground group that is already used"
extern const char CMO_MSG_OPTR_INDEPENDENT[];     // "Deal with INDEPENDENT groups can't use ..."
extern const char CMO_MSG_OPTR_PARTIAL_SUBSET[];  // "OPTREDEEM "%s" execution causes %s ..."

// Every redemption in declaration order: its payment-rule section, its target list, its DATE
// moved to the deal's pay day where the blocks pay later in the month, SUPPORTED_DEAL_FRAC.
void cm_validate_optredeems(cmop deal);

// A GROUP redemption must not redeem part of a subset group (checked at MODERATE).
void cm_validate_optredeem_subset_groups(cmop deal, optrp o);
