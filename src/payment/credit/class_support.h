// Class support percentages: down every class tree, per as-of slot, each class's support amount
// (what its junior classes, its support balance formula or its support classes provide), the
// basis it is measured against, its support percentage and the split of the tree's balance into
// total (A), subordinate (B), pari passu (C) and senior (D) amounts; and the sub-shares of a
// class's children.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_NULL_CLASS_SUPPORT[]; // "CM_CALC_CLASS_SUPPORT: null Class"

// The per-period refresh of the current slot: group OC, then every tree from its top class, then
// the sub-shares of the PSEUDO classes. Only for a deal with a credit model and a root class.
void cm_calc_support_info(cmop deal);

// One tree from class C for the mode (bit 1 original, bit 4 latest, bit 8 the per-period pass
// with sub-shares); nothing for NULL.
void cm_calc_tree_support_info(cmop deal, classp c, int32_t mode);

// Every child of P, from the most junior to the most senior; 1 when some child has a related
// senior class (a PO class), whose numbers it then copies.
int32_t cm_calc_class_support_pct(cmop deal, classp p, int32_t mode);

// The part of junior J's balance that supports T under parent P: current (and with bit 1
// original) support balance less PIK, the group-directed part, crossed-basis scaled.
void cm_calc_next_junior_subord(cmop deal, int32_t mode, classp p, classp t, classp j, double *cur,
                                double *cur_grp, double *orig, double *orig_grp, double *extra);

// The A/B/C/D split of child K of P after its support is known (J its junior sibling or NULL).
void cm_update_class_paripassu_amt_etc(cmop deal, int32_t mode, classp p, classp k, classp j,
                                       int32_t unused);

// The listed SUPPORT_CLASSES' current support balances become the class's current subordinate
// amount; with bit 1 their original ones its original subordinate amount.
void calc_support_from_vsupportclasses(cmop deal, classp c, int32_t mode);

// The children's shares of the class's current balance (the first child 1.0 when the class's
// balance is below 0.0005). A NULL class is the fatal "CM_CALC_CLASS_SUPPORT: null Class".
void cm_calc_sub_share(cmop deal, classp c);
