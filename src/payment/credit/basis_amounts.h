// The amounts the credit-support basis is built from besides the collateral and block balances:
// the capitalized interest of student-loan collateral, the standardised original AUW of a group,
// the principal collection account and the POOL_REMIC sum of the deal's pool balances. Each
// takes an as-of mode (bit value 1 original, bit value 4 the latest update file, anything else
// the current period).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

// The capitalized interest that student-loan collateral adds to the group's basis; 0 unless the
// deal's first asset type is STUDENTLOANS. Original mode: the group's DEFINE STANDARDIZE
// ORIG_CAPITALIZED_INT value; current mode: the group's CAPITALIZEDINT vector at the collateral
// period (0 without one). The latest update's amount (and the original one when the deal has no
// later update and no standardised value) comes from the collateral's student-loan records: 0
// for a group whose pools have none.
double get_capitalized_int(cmop deal, int32_t groupno, int32_t mode);

// The group's original collateral AUW: its DEFINE STANDARDIZE ORIG_COLL_AUW value; when that is
// 0, the deal gives such values and the group is the sum of its subgroups (it has subgroups and
// no selection formula), the sum over its subgroups, a total within 0.0005 of zero being 0.
// At the EXTENDED check level the group's record is first checked against the collateral.
double cm_get_standardvar_orig_coll_auw(cmop deal, int32_t groupno);

// The check of a group's ORIG_COLL_AUW record (NULL: none) against the AUW of its collateral
// section, made for the top deal's ordinary and note groups. The collateral runs keep no AUW, so
// a group with a record raises "not supported yet"; one without has nothing to answer for.
void cm_validate_standardvar_orig_coll_auw(cmop deal, const definevar *rec, int32_t groupno);

// The principal collection account balance of the group for the mode: the group's own account
// (original, latest, or now: the latest while the collateral period is before the deal's
// account start period, then group 0's less the deal's account cash and 0 for other groups),
// plus every credit enhancement that covers collection principal and is named by no class's
// SUPPORT_CREDITS (its starting balance, latest-update balance or current balance); with the
// SHARE_COLLBAL basis only those covering exactly one class, a child of the root class.
double cm_get_principal_collection_account_balance(cmop deal, int32_t mode, int32_t groupno);

// The POOL_REMIC basis: the stored original amount in original mode, else the sum over the
// deal's pools in list order of a pool's current balance, or, for a pool backed by a child deal,
// the child's deal balance (counted once per child, at the first pool its reference lists; by
// period when the child keeps its balance by period).
double get_credit_basis_pool_remic_amt(cmop deal, int32_t mode);
