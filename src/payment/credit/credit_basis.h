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

// The group's original collateral AUW: its DEFINE STANDARDIZE ORIG_COLL_AUW value, else (when
// the deal gives such values and the group is the sum of its subgroups) the sum over its
// subgroups; 0 when none applies.
double cm_get_standardvar_orig_coll_auw(cmop deal, int32_t groupno);

// The principal collection account of the group for the mode: the credit enhancements that cover
// collection principal and are named by no class's SUPPORT_CREDITS (their starting balance at
// issue); with the SHARE_COLLBAL basis only those covering one class just under the root.
double cm_get_principal_collection_account_balance(cmop deal, int32_t mode, int32_t groupno);

// The credit-support basis of the group (with a group basis and group below 0: the class's
// source group) and class for the mode; fills `cs_basis` and `cs_defeased` of `rec` when given.
// A class with a SUPPORT_BASIS formula of non-zero value takes that value.
double cm_get_credit_basis(cmop deal, int32_t groupno, classp c, int32_t mode, cmo_credsupp *rec);

// The basis that sequential sub-shares of the class are measured against.
double get_sub_share_basis_amt(cmop deal, int32_t groupno, classp c, int32_t mode);
