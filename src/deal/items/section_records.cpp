// Release of the group values of the small records.
#include "deal/items/section_records.h"

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"

// The expressions and vectors go, but the group record that embeds `gs` stays with the caller.
void cm_free_group_sections(cmo *deal, cmo_group_sections &gs) {
  cmo_release(deal, gs.grp_vdelinq_hist);
  cmo_release(deal, gs.grp_vpmtdue_hist);
  for (cmo_loss_cover &c : gs.grp_loss) free_expr_slot(c.when);
  free_expr_slot(gs.grp_master_serv.addl_amt);
  free_expr_slot(gs.grp_trustee.addl_amt);
  for (cmo_intshort_rule *&r : gs.grp_intshort_rules) {
    // A part that was not read has a null slot; its amount must go before the rule holding it.
    if (!r) continue;
    free_expr_slot(r->amount);
    cmo_release(deal, r);
  }
  free_expr_slot(gs.grp_reduce_when_expr);
}
