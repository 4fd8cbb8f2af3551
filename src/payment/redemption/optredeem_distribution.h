// The distribution of an optional redemption's proceeds to the bonds: the additional interest of
// the targeted blocks, their principal by the redemption's DISTR_P (the proceeds, par, a rule
// section or the period's waterfall), the closing tranche payment of the period and the check
// that the targets were paid down.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_OPTR_PRICE_SHORT[];     // "... price paid ($%.2f) not enough ..."
extern const char CMO_MSG_OPTR_DEAL_NOT_PAID[];   // "DEAL redeemed by OPTREDEEM ..."
extern const char CMO_MSG_OPTR_GROUP_NOT_PAID[];  // "%s redeemed by OPTREDEEM ..."
extern const char CMO_MSG_OPTR_TRANCHE_NOT_PAID[]; // "tranche %s SHOULD be redeemed ..."

// Pays the targeted blocks their interest and principal; in the regular phase then the period's
// surplus and the IRR pseudo tranches.
void cm_optredeem_distribute(cmop deal, optrp o, int32_t before);

// 1 when the redemption targets the block.
int32_t cm_optredeem_block(cmop deal, optrp o, blkp b);

// Pays the targeted blocks of the class (all blocks without one) their balance; `limited` pays
// them at most the collection account (every block the same fraction) less what `reserve` keeps
// for the class. Every targeted block's balance is 0 afterwards.
void cm_optr_blocks(cmop deal, optrp o, classp c, int32_t limited, double reserve);

// The proceeds down a class tree: a leaf class, or one with a reserve, pays its blocks limited;
// any other class hands on to its subclasses.
void cm_optr_proceeds_class(cmop deal, optrp o, classp c, double reserve);

// Runs the redemption's payment-rule section.
void cm_optredeem_distr_rules(cmop deal, optrp o);

// The period's tranche payment after the redemption: a whole-deal redemption closes the bonds
// and the credit enhancements and ends the run (1); otherwise the posting's result.
int32_t cm_optr_pay_tranches(cmop deal, optrp o);

// The paid-down check of the targets (graded, at MODERATE).
void cm_check_target_paiddown(cmop deal, optrp o);
