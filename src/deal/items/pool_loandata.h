// The values of a loan's second attribute list as a chain: each value names its loan-data number
// and holds a number or a text. (The loan's loan data themselves are in the loan data store,
// deal/items/loan_data.h.)
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pi_loandata_value {
  pi_loandata_value *next;
  int32_t ld_no;      // the loan-data name's number (deal/items/loandata_requests.h)
  double value;       // the number; 0 for a text
  char *strval;       // the text (owned), or NULL for a number
};

// Releases the chain with its texts and nulls the head.
void cm_free_pi_loandata_chain(cmop deal, pi_loandata_value *&head);
