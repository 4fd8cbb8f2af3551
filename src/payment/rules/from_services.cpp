// Services of the FROM step (see from_services.h).
#include "payment/rules/from_services.h"

#include <algorithm>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/items/symvar_table.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_arg_values.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/rule_arguments.h"

// Turns the arguments of a rule's FROM step into the amounts its sources may give. Along with the
// amount, the readers record in the running rule's src the arguments and sums they used.
// class_in_from_class_list depends on that record: it searches src_class_clause and answers 0
// while none is set.
const char CMO_MSG_OF_EXPECTED[] = "from: \"OF\" accrual blocks expected";
const char CMO_MSG_SUBACCT_NOT_V[] = "FROM: SUBACCOUNT not V0..V9";
const char CMO_MSG_FLOAT_ARG_MISSING[] = "Floating-point pay rule argument is missing";

namespace {

constexpr int32_t kOf = PRA_CODE_ARGKEY_FIRST + ARGKEY_OF;
constexpr int32_t kSubaccounts = 10; // V0..V9

// The subaccount an argument names, or -1.
int32_t subaccount_of(const prap *pra) {
  // A null argument gives -1, which also ends the subaccount loop below at the end of the list.
  const int32_t n = pra ? pra->pra_code - PRA_CODE_SYMVAR_FIRST : -1;
  return n >= 0 && n < kSubaccounts ? n : -1;
}

double subaccount_value(cmop deal, int32_t n) {
  const symvar *v = cm_symvar_entry(deal, n);
  return v ? v->sv_value : 0.0;
}

} // namespace

double cm_rule_arg_value(cmop deal, const prap *pra) {
  if (pra) return cm_arg_dblval(deal, pra);
  cm_errdie(deal, 0, nullptr, CMO_MSG_FLOAT_ARG_MISSING, "", "");
  return 0.0;
}

double cmo_rd_accrual_of(cmop deal, const prap *pra, double limit) {
  const prap *of = pra ? pra->pra_next : nullptr;
  if (!of) return limit;
  if (of->pra_code != kOf) {
    cm_prap_errdie(deal, of, CMO_MSG_OF_EXPECTED);
    return limit;
  }
  double sum = 0.0;
  for (const prap *a = of->pra_next; a; a = a->pra_next) {
    const blkp b = pra_block(deal, a->pra_code);
    // Leaves before src is written, so a bad block keeps the earlier src_of_blocks and
    // src_of_accrual.
    if (!b) return limit;
    sum += b->blk_accrual;
  }
  cmo_rule_sources &src = deal->items.rules.run.src;
  src.src_of_blocks = of->pra_next;
  // The full sum is kept, not the limited one: accruals of 30 and 50 with a limit of 60 store 80
  // and return 60.
  src.src_of_accrual = sum;
  return std::min(sum, limit);
}

double cm_available_cash(cmop deal, const prap *group_arg) {
  if (!group_arg) return deal->items.rules.run.cmo_deal_cash;
  deal->items.rules.run.src.src_cash_group_arg = group_arg;
  return cm_grp_cash(deal, group_arg->pra_code, nullptr);
}

int32_t cmo_process_subaccount_praps(cmop deal, const prap *&pra, const prap *&last,
                                     double &value, int several) {
  cmo_rule_sources &src = deal->items.rules.run.src;
  const int32_t n = subaccount_of(pra);
  if (n < 0) {
    cm_prap_errdie(deal, pra, CMO_MSG_SUBACCT_NOT_V);
    return -1;
  }
  value = subaccount_value(deal, n);
  // Cleared first, so that a list kept by an earlier source does not linger when no subaccount
  // follows.
  src.src_more_subaccts = nullptr;
  last = pra;
  pra = pra->pra_next;
  // With classic_subaccount the followers are still stepped over, so `pra` ends past the whole
  // list, but their values do not count: 100 followed by 40 gives 100 instead of 40.
  while (several && subaccount_of(pra) >= 0) {
    if (!src.src_more_subaccts) src.src_more_subaccts = pra;
    if (!deal->items.rules.run.classic_subaccount)
      value = std::min(value, subaccount_value(deal, subaccount_of(pra)));
    last = pra;
    pra = pra->pra_next;
  }
  value = std::max(value, 0.0);
  src.src_subacct = n;
  return n;
}

int32_t class_in_from_class_list(cmop deal, const cmo_class *c) {
  const prp *clause = deal->items.rules.run.src.src_class_clause;
  if (!clause || !c) return 0;
  for (int32_t s = 0; s < clause->pr_nsegs; ++s)
    for (const prap *arg = cm_clause_section(clause, s); arg; arg = arg->pra_next)
      if (arg->pra_code == c->class_no) return 1;
  return 0;
}
