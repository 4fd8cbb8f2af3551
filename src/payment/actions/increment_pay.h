// DECREMENT and INCREMENT: a rule adjusts a block's or (with CLASS) a class's balance, interest
// or principal of the period, or the deal's undistributed bond value, by an amount it gives: BY
// an amount, or INTPMT or PRINCPMT, the interest or the principal the listed blocks were paid in
// the period.
//
// Field readings: a class's interest of the period (class_int) is class_pay.class_int_recv, its
// principal (class_princ) class_pay.class_prin_recv; the block's principal paid is
// blk_prin_paid; the deal's bond value is the rule run's cmo_bv.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_INCDEC_KEYWORD[]; // "Keyword not BY, INTPMT, or PRINCPMT"
// "Attempt to decrement balance %f of %s %s by %f in payrule at line %d"
extern const char CMO_MSG_INCDEC_BELOW_ZERO[];

// DECREMENT (increment 0) or INCREMENT (1) of the PAY record's section 0: [INTEREST | BALANCE |
// PRINCIPAL] target, or BOND_VALUE; then BY amount, INTPMT blocks or PRINCPMT blocks. Another
// amount keyword is "Keyword not BY, INTPMT, or PRINCPMT" (fatal). A balance change below
// 0.0005 does nothing; one that would take the balance below minus the tolerance (1,000 for a
// deal opened with closing-schedule case 12, else 1) takes it to 0 instead, reported as a
// non-fatal error at the MODERATE check level (EXTENDED for a child deal).
void increment_pay(cmop deal, const prp *clause, int32_t increment);
