// Release of a maximum-claim strata record (see deal/items/loan_strat.h).
#include "deal/items/loan_strat.h"

#include "deal/record/deal_alloc.h"

void cm_free_loan_strat(cmop deal, cmo_loan_strat *&slot) {
  if (!slot) return;
  cmo_release(deal, slot->values);
  cmo_release(deal, slot->fractions);
  cmo_free_record(deal, slot);
}
