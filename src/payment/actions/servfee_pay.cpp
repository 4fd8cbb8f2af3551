// The SERVFEE pay action (see servfee_pay.h).
#include "payment/actions/servfee_pay.h"

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"

// Takes a servicing fee from the rule's source and credits what was really deducted, which may
// differ from the amount asked, to the paid group and its holders. The source balance must be
// noted before the deduction changes it, and the paid amount can be recorded only afterwards.
void servfee_pay(cmop deal, const prp *clause) {
  cm_note_wtr_source(deal, clause);
  const prap *first = cm_clause_section(clause, 0);
  // Without a first argument the fee goes to group 0.
  const int32_t groupno = first ? first->pra_code : 0;
  group *paid_group = cm_resolve_groupno(deal, groupno);
  if (!paid_group) return;
  const double asked = deal->items.rules.run.cmo_from_amt;
  const double paid = deduct_from_source(deal, nullptr, asked, asked, CMO_DEDUCT_OTHER, 0);
  paid_group->gp_servfee_paid += paid;
  // A group that holds the paid group has paid the fee too.
  for (int32_t g = 0; g <= deal->max_groupno; ++g) {
    // The paid group was credited above, so it is skipped here to avoid counting the fee twice.
    group *holder = g == groupno ? nullptr : cm_group_at(deal, g);
    if (holder && cm_group_is_in_groupX(deal, groupno, g, 0)) holder->gp_servfee_paid += paid;
  }
  cm_record_pay_amount(deal, clause, paid);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "PAY_SERVFEE: paid $%.2f to group %d servfee, total $%.2f\n", paid,
                  groupno, paid_group->gp_servfee_paid);
}
