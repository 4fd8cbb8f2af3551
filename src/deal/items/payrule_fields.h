// The deal's payment-rule state, kept in the deal record's items (`deal->items.rules`): the
// section holders, the names DEFINE statements give to rule sections, the marks the rule parser
// sets, and the rule interpreter's per-segment work vectors. The records themselves are
// declared in deal/items/payrules.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/items/class_pay_fields.h"
#include "deal/items/rule_arg_fields.h"
#include "deal/items/rule_run_fields.h"
#include "deal/items/waterfall_records.h"

struct paysect;

// Values of the deal's collateral-trading flag.
enum : uint8_t { CMO_TRADING_RECOLLAT = 1, CMO_TRADING_BUY_COLLAT = 2 };

struct cmo_rule_fields {
  paysect *main = nullptr;  // the main section holder; then script and held holders (ps_next)
  paysect *pending_payrules = nullptr; // sections DEFINE statements parsed before PAYMENT_RULES
  std::vector<std::string> obsolete_payrule_sections; // DEFINE OBSOLETE_PAYRULE_SECTIONS
  std::string payrule_section_last_payrules; // DEFINE PAYRULE_SECTION_LAST_PAYRULES; empty none
  std::string payrule_section_non_paymonth;  // DEFINE PAYRULE_SECTION_NON_PAYMONTH; empty none
  uint8_t group_rules = 0;    // a START_GROUP_RULES was read
  uint8_t print_rules = 0;    // a PRINT record was read
  uint8_t last_payrules = 0;  // a block of the LAST_PAYRULES section was made
  uint8_t class_interest = 0; // PAY CLASS INTEREST
  uint8_t servfee = 0;        // PAY SERVFEE
  uint8_t collat_trading = 0; // CMO_TRADING_*: PAY RECOLLAT 1, BUY_COLLAT 2
  uint8_t sells_collat = 0;   // PAY SELL_COLLAT
  // The rule interpreter's two per-segment work vectors (the proportions of concurrent pay),
  // as long as the largest segment count of any record.
  double *seg_work1 = nullptr;
  double *seg_work2 = nullptr;
  int32_t seg_work_cap = 0;
  cmo_rule_arg_fields args; // the argument readers' marks (deal/items/rule_arg_fields.h)
  cmo_rule_run run;         // the rule interpreter's run state (deal/items/rule_run_fields.h)
  cmo_class_run classes;    // the class payments' state (deal/items/class_pay_fields.h)
  cmo_wtr_fields wtr;       // the waterfall report (deal/items/waterfall_records.h)
};

