// Release of what the deal's item fields own (see deal/items/deal_items.h).
#include "deal/items/deal_items.h"

#include "deal/record/deal.h"
#include "expr/parseval.h"

void cm_free_deal_items(cmo *deal) {
  cmo_items &it = deal->items;
  if (it.arg_expr_tab) {
    // Entries run from 1 to arg_expr_n inclusive: with arg_expr_n at 3, handles 1, 2 and 3 are
    // freed and slot 0 is skipped.
    for (int32_t i = 1; i <= it.arg_expr_n; ++i) free_expr_unlink(it.arg_expr_tab[i]);
    orvexsys_free(it.arg_expr_tab, 0, &deal->ctx);
    it.arg_expr_tab = nullptr;
  }
  it.arg_expr_n = it.arg_expr_cap = 0;
  if (it.vref_loan_ids) {
    // This list starts at 0; its strings go before the vector holding their pointers.
    for (int32_t i = 0; i < it.n_vref_loan_ids; ++i) orvexsys_free(it.vref_loan_ids[i], 0, &deal->ctx);
    orvexsys_free(it.vref_loan_ids, 0, &deal->ctx);
    it.vref_loan_ids = nullptr;
  }
  it.n_vref_loan_ids = 0;
  cmo_free_embed_longname(deal, &it.tmp_trname);
}

// Nulling longname turns a repeated call into a no-op.
void cmo_free_embed_longname(cmo *deal, cmo_itemname *field) {
  if (!field || !field->longname) return;
  orvexsys_free(field->longname, 0, &deal->ctx);
  field->longname = nullptr;
}
