// Accrual and accretion: the pay actions ACCRUE, CLASS ACCRUE and RETURN_ACCRUAL, and the two
// bookings they share with the script statement ACCRETE. An accrual (Z) bond does not take its
// interest in cash: the interest is added to its balance, and the cash it stands for becomes
// available to the rule (and to the class or the deal that holds it) to pay other classes'
// principal. RETURN_ACCRUAL gives the period's accretions back to the blocks as cash.
//
// Field readings (the names these actions are written with, and the fields that hold them).
// Block: blk_accreted, the amount accreted in the period, is blk_accrual (what FROM ACCRUAL OF
// reads); blk_princ_paid is blk_prin_paid; blk_ndays is b_ndays_accrue; the first value of the
// rate record blk_rate, the rate its earnings run at, is blk_curcpn (set by each period's
// coupon read); blk_class is blk_classp; blk_int_paid, blk_cash and blk_accrue_rate are the
// block's own. Class: class_int, the interest of the period, is class_pay.class_int_recv;
// class_princ is class_pay.class_prin_recv; class_inttopay, what an INTEREST payment expects of
// the class, is class_alloc_int; class_accreted is class_pay.class_accreted. Deal:
// cmo_from_accrual, the accrual part of the rule's FROM amount, is run.src.src_accrual;
// cmo_from_class_rec, the FROM class list, is run.src.src_class_clause; cmo_root_class is
// items.cmo_root_classp; the rule's FROM fraction is its PAYOUT_PCT fraction (run.payout_frac
// while run.payout_pct_on).
#pragma once

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CLASS_ACCRUE_NEED_FROM[]; // "CLASS_ACCRUE_PAY: need from: CLASS ..."

// Books an accretion of `amount` on the block: its balance and accreted amount grow, its
// principal paid and cash of the period fall, and the period's accrual grows. Without a class
// the accretion joins the rule's FROM accrual and, unless `no_cash` is set, the deal's cash;
// with a class and no `no_cash` the class's account takes the cash.
void cm_accrete_block(cmop deal, blkp block, double amount, classp c, int no_cash);

// Books an accretion of `amount` on the class: its balance and interest grow, its principal and
// the interest it has to pay fall. When the interest to pay turns negative and a paying class is
// given, the cash the class received as interest goes back to the paying class, at most what the
// class's account holds.
void cm_accrete_class(cmop deal, classp c, double amount, classp paying);

// ACCRUE [AT rate] [BY amount] [MAX ceiling] blocks: each block accretes the interest of the
// period it has not accreted yet (BY a given amount; AT a given rate), up to the ceiling; the
// amount becomes available to the rule. A ceiling already reached ends the action at that block.
// A rule that pays EXCHANGE tranches credits no cash. An AT rate becomes the block's current
// rate (blk_curcpn) and stays so: a fixed-rate block's own interest goes back to its coupon at
// the next period's earnings, a floating block's at its next coupon reset.
void cmo_accrue(cmop deal, const payrule *rule, const prp *clause);

// CLASS ACCRUE class: the class accretes its interest of the period with what it still has to
// pay. A class that received interest needs a paying class to give it back to (the FROM class
// list's first class, else the class above it): without one "CLASS_ACCRUE_PAY: need from:
// CLASS ..." (fatal).
void class_accrue_pay(cmop deal, const prp *clause);

// RETURN_ACCRUAL [INTEREST] blocks: what the blocks accreted in the period, within the period's
// accrual and the rule's available amount, goes back to them pro rata as cash: as principal
// (their balances fall) or with INTEREST as interest.
void cmo_return_accrual(cmop deal, const payrule *rule, const prp *clause);
