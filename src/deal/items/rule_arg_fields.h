// The deal-level marks that the payment-rule argument readers set while a deal's rules are
// parsed, kept in the deal's payment-rule state (`deal->items.rules.args`): the SAMEAS marks
// that the child-deal machinery reads, the mark that rules name rate indexes, and the hedges
// that the non-payment-month rule section receives from.
#pragma once

#include <cstdint>
#include <vector>

struct cmo_rule_arg_fields {
  uint8_t sameas = 0;              // a PAY SAMEAS rule was read
  uint32_t dealref_kinds = 0;      // bit 1 << k: child-deal reference kind k is used (SAMEAS: 8)
  uint8_t rules_use_indexes = 0;   // a rule argument names a rate index
  uint8_t bucket_tipping = 0;      // set by SHIFTING_INTEREST allocation rules and rule scripts:
                                   // the class tree's buckets are tipped by rules
  // RECOLLAT into a group that is not ordinary clears bit value 2 of the deal's collateral-option
  // flags (the bit a DEFINE SETTINGS keyword clears too); kept here as the cleared mark.
  uint8_t collat_option2_cleared = 0;
  std::vector<int32_t> nonpay_hedges; // hedge numbers of the non-payment-month section's FROM
                                      // HEDGE rules, in the order read
};
