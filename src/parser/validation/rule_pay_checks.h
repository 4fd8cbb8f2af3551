// The checks of a rule block's PAY records after the item names were resolved, with the marks
// they leave on the blocks and classes the rules pay, and the checks of PAY rules that stand
// apart: EXCHANGE tranches and WRITEDOWN PRO_RATA segments.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "parser/validation/rule_walk.h"

// Message texts.
extern const char CMO_MSG_AS_INTEREST_AFTER_CLASS[]; // "Can't pay AS_INTEREST to block %s ..."
extern const char CMO_MSG_WDBALINT_CLASS_NO[];       // "Invalid class number %d - WDLBALINT ..."
extern const char CMO_MSG_WDBALINT_GROUND[];         // "WDLBALINT and WDBALINT_SHORT must ..."
extern const char CMO_MSG_PRINCSHORT_PAYBACK[];      // "%s %s PRINCSHORT_LOSS payrule without ..."
extern const char CMO_MSG_PRINCSHORT_UNKNOWN[];      // "unknown %s PRINCSHORT_LOSS payrule"
extern const char CMO_MSG_WRITEDOWN_MIXED[];  // "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can't ..."
extern const char CMO_MSG_NOTIONAL_MIXED[];          // "pay:NOTIONAL_BALANCE can't be mixed ..."
extern const char CMO_MSG_SERVFEE_ROOT_LIST[];       // "\"pay SERVFEE\" is only allowed on ..."
extern const char CMO_MSG_CASH_ACCOUNT_SYNTAX[];     // "Correct syntax: pay: CASH_ACCOUNT(groupno)"
extern const char CMO_MSG_CASH_ACCOUNT_NO_TREE[];    // "For deals without class tree, only ..."
extern const char CMO_MSG_CASH_ACCOUNT_NO_ROOTLIST[]; // "For deals without ROOTLIST, only ..."
extern const char CMO_MSG_CASH_ACCOUNT_NOT_ROOT_ENTRY[];  // "groupno used in \"pay: CASH_ACCOUNT...
extern const char CMO_MSG_CLASS_YM[];                // "\"pay: CLASS YM ...\" not allowed. ..."
extern const char CMO_MSG_NO_SEMICOLONS[];           // "Rule doesn't allow semicolons."
extern const char CMO_MSG_NEGAM_MULTIPLE[];          // "Can't pay NEGAM to multiple blocks"
extern const char CMO_MSG_PRO_RATA_KEYWORD[];        // "Bad use of %s keyword in a PRO_RATA ..."
extern const char CMO_MSG_COUPON_SEMICOLONS[];       // "pay:COUPON doesn't allow semicolons."
extern const char CMO_MSG_CREDIT_PROPORTION_SEGS[];  // "pay : CREDIT_ENHANCEMENT( ... ) has %d ..."
extern const char CMO_MSG_CREDIT_PROPORTION_NEEDED[];
extern const char CMO_MSG_CREDIT_EXCESS_SEGS[];      // "pay : EXCESS CREDIT_ENHANCEMENT( ... ) ..."
extern const char CMO_MSG_CREDIT_UNKNOWN[];          // "Unknown Credit Enhancement %s in pay rule"
extern const char CMO_MSG_CREDIT_NEEDS_FROM[];       // "pay: CREDIT_ENHANCEMENT requires ..."
extern const char CMO_MSG_CREDIT_NO_FROM[];          // "... can't have \"From:\" unless ..."
extern const char CMO_MSG_CREDIT_NO_SUBJECT[];       // "... can't have \"Subject to:\" unless ..."
extern const char CMO_MSG_CREDIT_NO_SEMICOLONS[];    // "... can't have semicolons unless ..."
extern const char CMO_MSG_NEEDS_SEMICOLON[];         // "Rule requires at least one semicolon."
extern const char CMO_MSG_PAY_NOTIONAL[];            // "Attempt to pay NOTIONAL block %s; ..."
extern const char CMO_MSG_EXPENSE_SEQUENTIAL[];      // "pay : EXPENSE( ... ) has sequential ..."
extern const char CMO_MSG_EXPENSE_PRO_RATA[];        // "pay : EXPENSE( ... ) has %d segments. ..."
extern const char CMO_MSG_EXPENSE_PROPORTION_SEGS[];
extern const char CMO_MSG_EXPENSE_EXCESS[];          // "pay : EXCESS EXPENSE( ... ) has %d ..."
extern const char CMO_MSG_EXCHANGE_MIXED[];          // "EXCHANGE tranches and other tranches ..."
extern const char CMO_MSG_EXCHANGE_CLASSES[];        // "payrule for EXCHANGE blocks and for ..."
extern const char CMO_MSG_EXCHANGE_FROM[];           // "payrule for EXCHANGE tranches may not ..."
extern const char CMO_MSG_EXCHANGE_LIMIT[];          // "payrule for EXCHANGE tranches must be ..."
extern const char CMO_MSG_WRITEDOWN_COMMA[];         // "\"pay WRITEDOWN PRO_RATA \" should use ..."

// The PAY records of the block, in order: first the EXCHANGE checks, then per record the graded
// checks and the marks of what it pays (principal-paid marks and paydown tolerances of the
// blocks, their rule-paid interest levels and counts of interest rules, the class rule marks,
// the walk's coupon-cap and writeup marks). The deal's current
// record number is 0 afterwards.
void validate_pay_rules(cmop deal, payrule *block, cmo_rule_walk &walk);

// 1 when the first tranche that the block's PAY rules pay (rules that pay other things passed
// over) is an EXCHANGE tranche; a later tranche of the other sort is the fatal
// CMO_MSG_EXCHANGE_MIXED. An EXCHANGE block must not pay classes, must have no FROM rule and,
// with an ACCRUE rule, needs a SUBJECT TO rule or MAX first. Nothing for a writedown block (0).
int validate_pay_exchange_rules(cmop deal, const payrule *block);

// A one-segment WRITEDOWN PRO_RATA rule without CLASS may name one item only (level 1): its
// blocks belong in separate segments.
void validate_pay_writedown_rules(cmop deal, const payrule *block);
