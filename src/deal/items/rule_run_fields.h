// The rule interpreter's run state of a deal, kept in the payment-rule state
// (`deal->items.rules.run`): what the WHEN tests leave for the next rule section and the
// debugger, the period's amounts that the rules spend, and the FROM sources of the running rule.
#pragma once

#include <cstdint>

#include "deal/items/pay_action_fields.h"

struct prap;
struct prp;

// The sources a rule's FROM part sets up and its pay actions draw down. Each rule's FROM step
// overwrites them; the next rule starts from what is left.
struct cmo_rule_sources {
  double src_bv = 0.0;            // part taken from the bond value
  double src_accrual = 0.0;       // part taken from the accrual
  double src_spread = 0.0;        // part taken from the spread
  double src_cash_account = 0.0;  // amount of a CASH_ACCOUNT source
  const prap *src_cash_group_arg = nullptr; // its group argument; NULL: the deal's cash
  const prap *src_of_blocks = nullptr;      // first block after OF of an ACCRUAL source
  double src_of_accrual = 0.0;    // the accruals of the blocks after OF
  int32_t src_what = 0;           // what a BLOCK source takes: 9607 BALANCE, 9604, 9608
  const prap *src_blocks = nullptr;         // first block argument of a BLOCK source
  double src_block_amt = 0.0;     // amount of the BLOCK source
  const prap *src_credit_arg = nullptr;     // credit-enhancement argument of the source
  const prp *src_hedge_clause = nullptr;    // the HEDGE clause
  double src_hedge_amt = 0.0;
  const prp *src_class_clause = nullptr;    // the CLASS clause, or a class-bound SUBACCOUNT
  double src_class_account = 0.0; // sum of the class shares
  const prp *src_nsis_clause = nullptr;     // the NONSUP_INTSHORT clause
  double src_nsints_amt = 0.0;
  uint8_t src_nowhere = 0;        // payments come from NOWHERE
  double src_nowhere_amt = 0.0;
  int32_t src_subacct = -1;       // subaccount of a plain SUBACCOUNT source; -1 none
  int32_t src_bv_subacct = -1;    // of a SUBACCOUNT BOND_VALUE source
  int32_t src_accrual_subacct = -1; // of a SUBACCOUNT ACCRUAL source
  const prap *src_more_subaccts = nullptr;  // first further subaccount of a SUBACCOUNT list
};

struct cmo_rule_run {
  uint8_t jump_fired = 0;     // a SLIPPERY JUMP test held since the last default section began
  uint8_t when_date_mode = 0; // INDEX tests with a trigger date answer by that date alone
  int32_t when_rec_no = 0;    // the record of the clause being traced; 0 outside WHEN and FROM
  int32_t crossover_date = 0; // the deal's crossover date (yyyymmdd); 0 before the crossover
  int32_t latest_crossover_date = 0; // the crossover date at the latest update; a run from it
                                     // starts there
  // What the period has for the rules: its cash (cash basis), and on the ordinary basis the bond
  // value, accrual and spread still available; the total of the running rule's sources.
  double cmo_deal_cash = 0.0;
  double cmo_bv = 0.0;
  double cmo_accrual = 0.0;
  double cmo_spread = 0.0;
  double cmo_from_amt = 0.0;
  // The interest the rules are to pay in the period (the blocks' interest left due): the spread
  // of a deal whose rules pay coupons leaves it out.
  double rule_int_due = 0.0;
  uint8_t nowhere_default = 0;    // rules without FROM take their payments from NOWHERE
  uint8_t classic_subaccount = 0; // a SUBACCOUNT list counts its first subaccount alone
  uint8_t alloc_pct_on = 0;       // class allocation percentages are in force
  // What the running rule's SUBJECT part set up for its pay actions and deductions.
  uint8_t payout_pct_on = 0;      // PAYOUT_PCT is in force: every deduction is scaled
  double payout_frac = 1.0;       // the payout fraction, 0..1
  int32_t expect_rulekey = 0;     // the running rule's SUBJECT key (9504: ENFORCE), also the
                                  // rule keyword of NON_MONTHLY for non-paying months
  int32_t proportion_count = 0;   // sections set up by PROPORTION; 0 none
  uint8_t sched_limited = 0;      // a schedule clause was applied
  uint8_t subacct_flag_seen = 0;  // a deduction met a subaccount flagged for the collar watch
  double more_interest_avail = 0.0; // what a MORE_INTEREST payment may still take
  uint8_t negam_princ_only = 0;     // NEGAM pays a block its class's available negam
  uint8_t nsint_skip_mode = 0;      // the period driver's class shortfalls leave INTEREST to the
                                    // NSINT allocation
  // The interpreter's own state of a section run.
  uint8_t ignore_sched = 0;       // GOTO ... IGNORE_SCHED: SUBJECT schedules are passed over
  const char *eval_context = nullptr; // "IAC" from the period start to the main section's end
  cmo_rule_sources src;
  cmo_pay_state pay; // the pay actions' state (deal/items/pay_action_fields.h)
};
