// The state that the payment-rule validation carries through its walk over the rule blocks:
// the marks one block's checks hand to the next check of the same block, and the deal-wide marks
// that the later steps of the validation read.
#pragma once

#include <cstdint>
#include <vector>

struct cmo_rule_walk {
  // Per rule block, cleared before its checks.
  bool one_subacct = false; // a FROM or SUBJECT TO SUBACCOUNT was seen in the block
  bool from_spread = false; // the block has a FROM SPREAD rule
  // Deal-wide.
  int32_t wl_allocation = 1;         // no block with class allocation records met yet
  bool nowd_changed = false;         // block no-write-down marks changed
  int32_t writeup_incl_paiddown = 0; // 2: a WRITEUP ... INCLUDING_PAIDDOWN rule was met
  std::vector<uint8_t> cpncap_short_paid; // by block number: a COUPONCAP_SHORT rule pays it
};
