// The credit-support basis: the amount a support percentage is measured against, for a class or
// a collateral group and an as-of mode (bit value 1 original, bit value 4 the latest update
// file, anything else the current period), and the small class amounts the support
// computations share: the PIK balance of a class, its share of the root class's balance and the
// basis of sequential sub-shares.
#pragma once

#include <cstdint>

#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

// As-of modes of the credit-support operations.
enum : int32_t {
  CMO_CS_MODE_ORIG = 1,
  CMO_CS_MODE_LATEST = 4,
  CMO_CS_MODE_TREE = 8,
  CMO_CS_MODE_CURRENT = 16,
};
inline bool cm_cs_orig_mode(int32_t mode) { return (mode & CMO_CS_MODE_ORIG) != 0; }
inline bool cm_cs_latest_mode(int32_t mode) { return (mode & CMO_CS_MODE_LATEST) != 0; }

// The block takes part in credit support: it pays principal or belongs to an EXCHANGE tranche,
// and it is not excluded from credit support.
bool cm_cs_supported_block(const block *b);

// The class's PIK balance: its INTEREST shortfall when the class earns interest on it
// AS_BALANCE, else the sum over its subclasses (0 for a leaf class).
double cm_class_pikbal(cmop deal, const cmo_class *c);

// The share of the class's branch (its ancestor just under the root class) in the root class's
// original (mode bit 1) or current balance; 1.0 for the root class itself, for no class, for a
// PSEUDO class and when the root's balance is below 0.0005. *ancestor receives the branch class
// when asked for.
double get_share_collbal_fraction(cmop deal, classp root, classp c, int32_t mode, classp *ancestor);

// The FORMULA basis (codes 32 and 160): the ORIG value (0 below 0.0005) in original mode, the
// value stored at parse in latest mode, else the formula evaluated now.
double cm_formula_basis(cmop deal, int32_t mode);

// The credit-support basis of the group (with a group basis and group below 0: the class's
// source group) and class for the mode; fills `cs_basis` and `cs_defeased` of `rec` when given
// (`cs_basis` only under POOL_REMIC). A class with a SUPPORT_BASIS formula of non-zero value
// takes that value. Otherwise by the basis code, the AMB bit aside: the collateral balance for
// DEAL, GROUP_DEAL, GROUP_CROSSED and SHARE_COLLBAL (the last times the class's share of the
// root class), the pool sum for POOL_REMIC, the FORMULA value, or the group's block balances;
// the collateral and block bases add the capitalized interest of student loans, lose the
// original AUW in original mode and, under CREDIT_SUPPORT_REPORTING LIMITED, add the excess
// capacity and the principal collection account. A latest-mode call reads the collateral at
// period 0 and leaves the deal's collateral period as it was.
double cm_get_credit_basis(cmop deal, int32_t groupno, classp c, int32_t mode, cmo_credsupp *rec);

// The basis that sequential sub-shares of the class are measured against: a SUPPORT_BASIS
// formula of non-zero value, else by the full basis code the deal balance (DEAL), the group's
// collateral at issue or at the start of the period (GROUP_DEAL, GROUP_CROSSED, SHARE_COLLBAL
// with the class's share), the POOL_REMIC or FORMULA basis, or the group's block balances. With
// a group basis and group below 1 the group is the class's unmapped source group.
double get_sub_share_basis_amt(cmop deal, int32_t groupno, classp c, int32_t mode);
