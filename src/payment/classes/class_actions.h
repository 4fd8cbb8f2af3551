// The class pay actions of PAY clauses with the CLASS modifier: sequential, pro rata (with the
// pro-rata basis of BALANCE and WRITEDOWN payments) and concurrent payments to classes out of
// what the rule's FROM source left. Also the shared basis machinery, the class principal limit
// of the block pay actions and the trace of the per-section ratios the SUBJECT part sets up.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CLASS_SEQ_NOT_CLASS[];     // "CLASS_SEQUENTIAL_PAY: not a class rule!"
extern const char CMO_MSG_CLASS_PRORATA_NOT_CLASS[]; // "CLASS_PRORATA_PAY: not a class rule!"
extern const char CMO_MSG_BAD_CLASS_PRBASIS[];       // "bad class prbasis"

// The pay types SEQUENTIAL, PRO_RATA and CONCURRENT of a CLASS clause.
void class_sequential_pay(cmop deal, const prp *pay);
void class_prorata_pay(cmop deal, const prp *pay);
void class_concurrent_pay(cmop deal, const prp *pay);

// Basis pro rata of BALANCE and WRITEDOWN payments: each section's share by its classes' basis,
// capped by their balances, then paid section by section.
void cm_class_prorata_pay_basis(cmop deal, const prp *pay);
// Adds the class to a section's share by the basis code (1 CURBAL, 2 BEGBAL,
// 3 MIN_CURBAL_ORIGBAL, 4 MIN_BEGBAL_ORIGBAL) and to its cap by its balance.
void cm_accum_class_prorata_basis_ratios(cmop deal, classp c, int32_t basis, int32_t section,
                                         double *shares, double *caps);
// The same with the class's writedown basis.
void cm_accum_class_prorata_writedown_ratios(cmop deal, classp c, int32_t section,
                                             double *shares, double *caps);
// Splits `amount` over the open sections in proportion to their shares (equally when the shares
// are nothing), closing a section at its cap (-1.0 marks it closed); with `redistribute` the
// excess over caps is spread again until none is left. Afterwards `shares` holds the amounts.
void cm_alloc_prorata_basis(cmop deal, double amount, int32_t nsections, double *shares,
                            double *caps, int32_t redistribute);
// Pays each section's set-up amount to its classes in order.
void class_pay_in_setup_ratios(cmop deal, const prp *pay);

// Limits a block's principal payment while the allocation percentages are in force: PRINCIPAL
// by the period cash and the class's principal allocation, BALANCE by group 0's net loss.
void limit_to_class_princ_amt(cmop deal, const prp *pay, blkp block, double &amount);

// The trace of the sections' set-up amounts (and PROPORTION ratios).
void prt_dbg_ratios(cmop deal, const prp *clause, const char *label1, const char *label2);
