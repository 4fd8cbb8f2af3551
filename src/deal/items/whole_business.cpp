// Release of the whole-business record of a pool.
#include "deal/items/whole_business.h"

#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"

// Frees the whole-business record from the leaves up: an income's leases go before the income, and
// both item chains before the value formulas and the record. Each head steps on first, since the
// link lies inside the freed item.
void cm_free_piwb(cmop deal, piwb *&wb) {
  if (!wb) return;
  while (piwb_income *in = wb->incomes) {
    wb->incomes = in->next;
    while (piwb_lease *ls = in->leases) {
      in->leases = ls->next;
      free_expr_slot(ls->inline_terms.pmtcalc);
      cmo_release(deal, ls);
    }
    cmo_release(deal, in->inline_desc.name);
    free_expr_slot(in->inline_desc.formula);
    cmo_release(deal, in);
  }
  while (piwb_expense *ex = wb->expenses) {
    wb->expenses = ex->next;
    cmo_release(deal, ex->name);
    free_expr_slot(ex->formula);
    cmo_release(deal, ex);
  }
  free_expr_slot(wb->curval);
  free_expr_slot(wb->liqval);
  cmo_release(deal, wb);
}
