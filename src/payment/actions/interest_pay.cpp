// AS_INTEREST (see interest_pay.h).
#include "payment/actions/interest_pay.h"

#include "parser/rules/rule_arg_read.h"
#include "payment/actions/pay_block.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/expectations.h"

void interest_pay(cmop deal, prp *clause) {
  clause->pr_paywhat = CMO_PW_INTEREST;
  const prap *a = cm_clause_section(clause, 0);
  if (!a) return;
  const blkp b = pra_block(deal, a->pra_code);
  if (!b) return;
  // A block its tranche's formula has declared paid down takes nothing more.
  if (b->blk_paid_down && b->blk_paid_down_when_expr) return;
  pay_one_block_prap(deal, clause, a, b, deal->items.rules.run.cmo_from_amt, CMO_PW_OF_CLAUSE);
}
