// Release of a loan's maximum-claim strata record (cmo_loan_strat, deal/items/reverse_mortgage.h)
// with its two vectors.
#pragma once

#include "deal/items/reverse_mortgage.h"

// Releases the record and its vectors and clears the slot.
void cm_free_loan_strat(cmop deal, cmo_loan_strat *&slot);
