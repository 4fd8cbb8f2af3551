// Payment-rule records: `pars_rule` reads one rule record of a section (WHEN, CALCULATE, FROM,
// SUBJECT, PAY and ALLOCATE, GOTO, PRINT, SET, ACTION, LABEL and the "{" of a script-style
// block) into the section's rule blocks, with the statements' keyword tables, the modifiers, the
// PAY hold lists, the argument segments and the label record of LABEL: ACTION.
#pragma once

#include <cstdint>

#include "deal/items/pay_whats.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_ILLEGAL_PARS_RULE[];     // "Illegal PARS_RULE"
extern const char CMO_MSG_CALC_BEFORE_FROM[];      // "CALCULATE must not precede a FROM"
extern const char CMO_MSG_RECEIVE_OBSOLETE[];      // "RECEIVE: rule no longer used"
extern const char CMO_MSG_V0_HOLD[];               // "V0 not allowed to hold amount paid"
extern const char CMO_MSG_WRITEDOWN_WHOLE_LOAN[];  // "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST ..."
extern const char CMO_MSG_TOO_MANY_SEGMENTS[];     // "Too many argument segments"
extern const char CMO_MSG_OVER_CONSTANT_RATIO[];   // "OVER valid only in CONSTANT_RATIO"
extern const char CMO_MSG_CURRENT_CONSTANT_RATIO[]; // "pay: CURRENT valid only in CONSTANT_RATIO"
extern const char CMO_MSG_CALC_EXTRA[];            // "Extra info after CALCULATE vx = expr"
extern const char CMO_MSG_SET_EXTRA[];             // "Extra info after SET: SYMBOL := expr"
extern const char CMO_MSG_PRINT_FORMAT[];          // "Bad \"print:\" format.  Examples: ..."
extern const char CMO_MSG_LABEL_ORDER[];           // "label: ACTION must be in the order of ..."
extern const char CMO_MSG_SCRIPT_ERRORS[];         // "payrule script errors"
extern const char CMO_MSG_CALC_NEEDS_EQUALS[];     // "calculate: %s requires \"=\" "
extern const char CMO_MSG_CONCURRENT_MODIFIER[];   // "pay: CONCURRENT rule must use ENFORCE ..."

// Keyword tables of the statements (position = code), NULL-terminated.
extern const char *const when_list[];
extern const char *const from_list[];
extern const char *const subject_list[];
extern const char *const pay_list[];
extern const char *const action_list[];
extern const char *const rulekey_list[]; // modifier names; kind = 9501 + position

// Codes the parsers and checks switch on.
enum : int32_t {
  CMO_WHEN_IS_TRUE = 12,
  CMO_FROM_CLASS = 6,
  CMO_SUBJ_AMORT_SCHED = 0,
  CMO_SUBJ_BALANCE_SCHED = 1,
  CMO_SUBJ_FACTOR_SCHED = 2,
  CMO_SUBJ_ORIGINAL_PROPORTION = 4,
  CMO_SUBJ_PROPORTION = 5,
  CMO_SUBJ_NON_MONTHLY = 6,
  CMO_SUBJ_PAYRULE_OK = 8,
  CMO_PAY_CONSTANT_RATIO = 0,
  CMO_PAY_SEQUENTIAL = 2,
  CMO_PAY_PRO_RATA = 4,
  CMO_PAY_COUPON = 7,
  CMO_PAY_CREDIT_ENHANCEMENT = 8,
  CMO_PAY_CONCURRENT = 9,
  CMO_PAY_RATIO = 10,
  CMO_PAY_AS_INTEREST = 11,
  CMO_PAY_DECREMENT = 12,
  CMO_PAY_INCREMENT = 13,
  CMO_PAY_SERVFEE = 14,
  CMO_PAY_NONSUP_INTSHORT = 15,
  CMO_PAY_CASH_ACCOUNT = 17,
  CMO_PAY_RECOLLAT = 18,
  CMO_PAY_BUY_COLLAT = 20,
  CMO_PAY_EXPENSE = 21,
  CMO_PAY_SELL_COLLAT = 23,
  CMO_PW_PRINCIPAL = 0,
  CMO_PW_BALANCE = 1,
  CMO_PW_INTEREST = 2,
  CMO_PW_LOSS_INTEREST = 3,
  CMO_PW_NSINTSHORT = 13,
  CMO_PW_WRITEDOWN = 14,
  CMO_PW_PREPAYPENALTY = 15,
  CMO_PW_WRITEUP_PRINCSHORT_LOSS = 18,
  CMO_PW_WRITEUP = 19,
  CMO_PW_INTSHORT_COMPOUND = 24,
  CMO_PW_INTSHORT = 25,
  CMO_PW_NOTIONAL_BALANCE = 26,
};

// Reads the rest of the current rule record (cursor past its keyword) of rule type `code` (a
// rule_start_list code; ALLOCATE arrives as PAY) and returns the block that received it. A block
// state other than 0 starts a new block, which takes the section name, the group, a label record
// with the separator text when that is not empty, and the carry flag (cleared here; GOTO
// IGNORE_SCHED sets it).
payrule *pars_rule(cmop deal, paysect *holder, int32_t code, const char *section, int32_t group,
                   int32_t block_state, const char *sep_text, uint8_t *carry);

// Reads the rest of a LABEL record: ACTION ( NO_RECORD ) or ACTION ( [FROM "t"] [, TO "t"]
// [, WHAT "t"] [, AS "t"] ) into the block's label record.
void cm_pars_label_rule(cmop deal, payrule *block);

// Parses the script-style block that starts at the current record and keeps its handle in the
// block; a script with errors is fatal.
void cm_pars_script_payrules(cmop deal, payrule *block, paysect *holder);
