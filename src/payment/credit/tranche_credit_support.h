// Tranche and block credit support: for every supported block and then every tranche of a deal
// its credit-support record per as-of slot (original, latest update file, current period): the
// support amount (junior classes, OC, excess interest and credit enhancements), the basis it is
// measured against and its components. A tranche takes the record of its block with the least
// support.
#pragma once

#include <cstdint>

#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

struct cmo_exchange;

// The copy rule: with a source, every field but cs_info_flag; without one, fields from
// cs_fully_insured on are cleared and the method and information flag stay.
void set_credit_support(cmo_credsupp *dest, const cmo_credsupp *src);

// The tranche's own (`which` 0) or group-directed (1) record of the mode's slot; NULL when the
// tranche has none.
cmo_credsupp *cm_tranche_credsupp_rec(trp t, int32_t mode, int32_t which);

// The OC counted for a block of the class in the group: the group's OC for the mode (0 without
// a group).
double get_block_oc_amount(cmop deal, classp c, int32_t groupno, int32_t mode);

// Gives the result tranches of the exchange the weakest record of its component tranches (the
// lowest support over basis among those with a basis above 1.0, or the least insured), with the
// group-directed record of that component for OC_Y and PRORATA_BY_GROUP_LOSS results.
void propagate_credsupp_through_exchanges(cmop deal, cmo_exchange *x, int32_t mode);

// Recomputes every block's records for the mode.
void cm_set_block_credit_support(cmop deal, int32_t mode);

// Recomputes every tranche's records for the mode; with bit 16 first the groups' OC, the class
// trees, the excess interest and the blocks, at most once per period unless an optional
// redemption has been executed in the run. A CREDIT_SUPPORT_FROM_CHILD_DEAL tranche takes the
// child tranche's records; a tranche with a referenced tranche number takes that tranche's once
// every other tranche has its own. Nothing for a deal without a credit model.
void cm_set_tranche_credit_support(cmop deal, int32_t mode);

// The credit support after parsing: group OC for the original and latest slots, the class trees
// and the blocks for modes 1 and 4, then the tranches for modes 1 and 4.
void cm_credit_support_at_open(cmop deal);

// 1 when the deal has a class credit model.
bool cm_has_credit_model(const cmo *deal);
