// Bond amortisation rules: how the bonds amortise with the period's recoveries on loans whose
// loss was already realised (RPL, item REC_PREVLOSS), further losses on liquidated loans (LPL,
// LOSS_PREVLIQ) and foreclosure profits (FCP, FC_PROFIT), as DEFINE RPL_METHOD, LPL_METHOD and
// FCP_METHOD ask (`deal->define.rpl_method`). Before the rules see the period's collateral the
// group values are netted, steered into rate bands and re-classified; SETTINGS
// TREAT_NEGLOSS_AS_RPL and TREAT_NEGLIQ_AS_RPL first turn a negative net loss or liquidation of
// the period into RPL.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "payment/writedowns/class_writeup.h"

struct group;

// 1 when the deal has a method record and one of the switches that bring the rules into play:
// the closing-schedule case, forbearance recoveries treated as RPL, or a negative loss or
// liquidation treated as RPL. Group additional cash flows, the fourth switch, are not built.
int cm_bondam_rules_on(cmop deal);

// Phase 2, after the period's collateral is in the groups, in this order: negative losses as
// RPL; RPL netted against LPL; RPL and LPL steered to rate band 1 (TURBO_AMB) and RPL away from
// band 0 (TURBO_NON_PO); RPL re-classified as negative loss, prepayment, cash, scheduled
// principal or interest; LPL as negative recovery or negative prepayment (with the additional
// delinquency net loss); FCP as miscellaneous interest; then the group tree is refreshed when a
// group changed. Phase 3, at the start of the main rule section, writes up the classes by the
// RPL of the period (RPL_METHOD WRITEUP_LOSS_BLOCKS): each subclass of a ROOTLIST root by the RPL
// of its own group, else the root class by group 0's; the method's bits reach the writeup as its
// flags, each group's RPL as its group amount. Phase 1 and other values do nothing. Each phase runs only when
// cm_bondam_rules_on.
void cm_handle_bondam_rules(cmop deal, int32_t phase);

// Mode 1 handles a negative NET_LOSS, mode 2 a negative LIQUIDATED: over the collateral groups
// inside `g`, the net negative amount (the negative values' size less the positive values)
// becomes RPL of the groups with a negative value, in proportion, and their RECOVERED falls by
// it. A root group split into subgroups under a ROOTLIST root class is handled subgroup by
// subgroup. Other modes or a NULL group do nothing.
void cm_treat_group_negloss_as_rpl(cmop deal, group *g, int32_t mode);

// The MACR combine classes after the root follow their combined classes' writeups: a combine
// class written down by more than its members (weighted by their quantities and its balance
// ratio) is written up by the difference.
void cm_writeup_macr_combine_classes(cmop deal, const cm_writeup_options &opts);
