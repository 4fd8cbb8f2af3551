// Pseudo tranches: tranche records of a non-zero kind for the items whose cash flows the engine
// reports per tranche although they are no bonds (IRR records, credit enhancements, expenses,
// hedges and their legs, the collateral groups), the common maker they share, and the driver that
// makes them once per deal after the deal file's records. The hedge and leg tranches are in
// parser/tranches/hedge_pseudo_tranches.h, the class pseudo tranches in
// parser/tranches/class_pseudo_tranches.h, the XRS band groups in
// parser/tranches/xrs_subset_groups.h.
//
// A pseudo tranche is numbered after the declared tranches and belongs to the deal like any
// tranche; its block, when it gets one of its own, is a new block at the tail of the deal's list.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PSEUDO_NAME_CONFLICT[];  // kind word, name, "tranche"/"pseudo tranche"
extern const char CMO_MSG_COLLAT_NAME_TOO_LONG[];  // prefix, part, 20
extern const char CMO_MSG_COLLAT_NAME_RESERVED[];  // name

// The tranche of that name (full names compared), or NULL.
trp cm_find_tranche_named(cmop deal, const char *name);

// A new pseudo tranche at the tail of the deal's list: numbered with the new tranche count,
// not declared, of the deal's default delay, type "PSEUDO", factor 1.0, no discount-margin
// index, collars not given (PSA bands), reported values reset, appended to the display order.
// Kind and name are the caller's.
trp cm_make_pseudo_tranche(cmop deal);

// A new pseudo tranche of the name (in the long-name form past 20 characters), full name (a
// copy; none when NULL) and kind.
trp cm_make_named_pseudo_tranche(cmop deal, const char *name, const char *full_name,
                                 int32_t kind);

// A new link of the tranche (at the tail, shares 1.0, counted in t_nblocks) to the block. With
// `owns` the block is the tranche's own and records the tranche and its position.
trblk *cm_link_pseudo_block(cmop deal, trp t, blkp b, int owns = 1);

// The graded check at MODERATE before a pseudo tranche of that name is made: a tranche of the
// same name is the fatal "%s name \"%s\" conflict with a %s name" (kind word, name, "pseudo
// tranche" or "tranche"); below MODERATE the duplicate is made.
void cm_check_pseudo_name_conflict(cmop deal, const char *kind_word, const char *name);

// The pseudo tranche of an item after the name-conflict check (kind word as its message names
// it), starting at the balance as original, current and update-file balance; NULL when an error
// came back.
trp cm_make_item_tranche(cmop deal, const char *kind_word, const char *name,
                         const char *full_name, int32_t kind, double balance);

// The pseudo tranches of the items (NULL when the item builds none).
trp cm_make_credit_tranche(cmop deal, cmo_credit *credit);
trp cm_make_expense_tranche(cmop deal, cmo_expense *expense);
trp cm_make_irr_tranche(cmop deal, cmo_irr *irr);

// The collateral pseudo tranche of the group and kind (CMO_TK_COLLATERAL, or the views
// CMO_TK_COLLAT_NET to CMO_TK_COLLAT_IO, which only group 0 names apart), or NULL when the group
// builds none.
trp cm_make_collat_tranche(cmop deal, int32_t groupno, int32_t kind);
// Puts the collateral pseudo tranche's block, and the tranche, at its group's collateral
// balance as the deal stands (the balances of the pools of the group's tree; every pool for
// group 0), with the factors of a block that has a balance, and gives the block the pools'
// balance-weighted coupon with the interest it has accrued at settlement. Made after the deal's
// checks of its blocks, which take a pseudo block for one without a balance of its own.
void cmo_fill_collat_tr_block(cmop deal, trp t);

// The pseudo tranches of the deal, made by the first call only: wanted when the deal asks for a
// collateral tranche or has CDO tests (when not, every hedge's and leg's tranche link becomes 0);
// then the IRR, credit, expense and hedge tranches, then the
// collateral tranches of every group (group 0 in every view when all views are asked for), and
// the single-tranche request by full name becomes the tranche's short name.
void cm_create_collat_credit_pseudo_tranches(cmop deal);

// The dispatcher's CREATE_PSEUDO_TRANCHES handler; 0 (the record is done).
int cm_pars_create_pseudo_tranches(cmop deal, int32_t rectype);
