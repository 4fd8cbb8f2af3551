// Loan-data items joining a pool's extended list.
#include "deal/items/loan_data_merge.h"

void cm_merge_loandata_into_ext_list(cmop deal, pool *pip, const cmo_loandata_item *from) {
  for (const cmo_loandata_item *v = from; v; v = v->next) {
    cmo_loandata_item *e = cmo_addto_pi_loandata_ext_list(deal, pip, v->ld_name);
    if (!e) continue;
    e->ld = v->ld;
    // The forecast data stay with the item they were made for.
    e->ld.ld_forecast = nullptr;
    if (v->ld.ld_strval) e->ld.ld_strval = cm_intern_loandata_text(deal, v->ld.ld_strval);
  }
}
