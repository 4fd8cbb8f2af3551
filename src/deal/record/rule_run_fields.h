// The deal fields that the rule primitives read and set while a payment rule runs: the
// subaccounts (V0..V9 and the other DEFINE variables) named by the running rule's FROM clause,
// the SUBJECT state that limits payments (PAYOUT_PCT, the ENFORCE key), and the deal-wide
// settings the expectations read.
//
// The rule interpreter fills the FROM and SUBJECT fields as it starts each rule; the primitives
// in payment/rules/ read them.
#pragma once

#include <cstdint>

struct prap;

struct cmo_rule_run_fields {
  int32_t src_subacct = -1;              // FROM SUBACCOUNT variable of the running rule; -1 none
  const prap *src_more_subaccts = nullptr; // the first further FROM subaccount argument, or NULL
  uint8_t payout_pct_on = 0;             // SUBJECT PAYOUT_PCT is in force for the running rule
  double payout_frac = 1.0;              // its share of each subaccount (PAYOUT_PCT / 100)
  uint8_t classic_subaccount = 0;        // DEFINE SETTINGS CLASSIC_SUBACCOUNT: the further
                                         // subaccounts do not limit the amount
  uint8_t subacct_flag_seen = 0;         // a flagged subaccount paid out in the run
  int32_t subject_rulekey = 0;           // 9504: the running rule's SUBJECT carries ENFORCE
  double more_interest_avail = 0.0;      // what a MORE_INTEREST payment may still take
  uint8_t negam_princ_only = 0;          // NEGAM pays a block its class's available negam
  uint8_t nsint_skip_mode = 0;           // set with the deal record: the period driver's class
                                         // shortfalls leave INTEREST to the NSINT allocation
};
