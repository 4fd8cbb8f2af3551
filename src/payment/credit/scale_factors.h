// Support scale factors: the rounding of support percentages, the group amounts the factors read
// (OC and subordinate block balances per as-of slot), the crossed-support factor between a
// class's basis group and its group-directed group, the OC_Y factor of a group, the loss
// absorption across the member groups of a PRORATA_BY_GROUP class, the related-PO factor and the
// pro-rata credit-support factor that multiplies a class's ancestors together.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

extern const char CMO_MSG_CROSSED_BASIS_ORDER[]; // senior basis, class, junior basis

// pct rounded to the nearest multiple of `unit`, halves upward; pct itself for a unit of 0 or
// below.
double cm_round_credit_support_pct(double pct, double unit);

// The group's OC, subordinate block balance and PRORATA_BY_GROUP subordinate block balance for
// the mode (original, latest or current slot).
double get_group_oc(cmop deal, int32_t groupno, int32_t mode);
double get_group_block_bal_subord(cmop deal, int32_t groupno, int32_t mode);
double get_group_block_bal_subord_ocy(cmop deal, int32_t groupno, int32_t mode);

// The basis of the class's basis group over that of its group-directed group (1.0 when the two
// are one group, the junior basis is below 5e-05, or the senior basis is below 0.0005 or exceeds
// the junior one by more than 1.0; the last case is checked at level 12 in original mode).
double cm_get_crossed_support_scale_factor(cmop deal, classp c, int32_t mode);

// The group's OC over the deficit of the members of its OC_Y parent group (1.0 without a
// deficit of at least 0.0005); *total receives the members' total OC.
double get_ocy_scale_factor(cmop deal, int32_t groupno, int32_t parent, int32_t mode,
                            double *total);

// The share of the whole collateral that a loss reaches through member k of n member groups with
// collateral c and OC o: the member with the highest OC ratio absorbs first. The vectors are
// worked on as copies.
double cm_calc_pbg_bal_to_coll(cmop deal, std::vector<double> c, std::vector<double> o, int32_t n,
                               int32_t k, double loss);

// T / (T - Q) for the class's support balance T and its related PO classes' promoted support Q
// (1.0 when T - Q is below 0.0005).
double cm_calc_related_po_scale_factor(cmop deal, classp c, int32_t mode);

// Walks up from the class while its ancestors scale it (pro rata parents by their support
// balance over the child's, parents with related PO classes by their factor) and returns the
// last class reached, the product in *scale; *fraction (when asked) and *extra are the outputs
// of a PRORATA_BY_GROUP parent. NULL at once for a class without parent, or with `group_flag`
// for a class without group-directed group.
classp cm_get_prorata_credsupp_scale_factor(cmop deal, classp c, double *scale, double *fraction,
                                            double *extra, double amount, int32_t mode,
                                            int32_t group_flag, int32_t no_combine);
