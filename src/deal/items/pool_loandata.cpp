// Release of a pool's loan-data chain.
#include "deal/items/pool_loandata.h"

#include "deal/record/deal_alloc.h"

void cm_free_pi_loandata_chain(cmop deal, pi_loandata_value *&head) {
  while (pi_loandata_value *v = head) {
    head = v->next;
    cmo_release(deal, v->strval);
    cmo_release(deal, v);
  }
}
