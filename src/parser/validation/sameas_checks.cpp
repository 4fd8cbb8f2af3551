// The check of PAY SAMEAS rules (see sameas_checks.h).
#include "parser/validation/sameas_checks.h"

#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "parser/lexer/item_names.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/validation/rule_check_gates.h"

const char CMO_MSG_SAMEAS_SINGLE_BLOCK[] = "pay:SAMEAS expect single block tranche - %s";
const char CMO_MSG_SAMEAS_BAD_TRANCHE[] = "Bad tranche name in pay rule argument %s";

namespace {

// Positions of the arguments in the section, from 1; 2 and 4 are the keywords BY and OF.
constexpr int32_t kOwnTranche = 1, kChildTranche = 3, kChildDeal = 5;

} // namespace

// Reads only the first segment. A shorter list leaves the later fields null, so callers must test
// each field before using it.
cmo_sameas_args cm_sameas_args(const prp *rule) {
  cmo_sameas_args out;
  if (!rule || rule->pr_nsegs < 1) return out;
  int32_t n = 1;
  for (prap *a = rule->pr_segs[0]; a; a = a->pra_next, ++n) {
    if (n == kOwnTranche) out.own = a;
    if (n == kChildTranche) out.child_tranche = a;
    // The cast is unchecked: the fifth argument's pra_objp must be null or point to a deal
    // reference.
    if (n == kChildDeal) out.child_ref = static_cast<cmo_dealref *>(a->pra_objp);
  }
  return out;
}

blkp cm_sameas_paid_block(cmop deal, const cmo_sameas_args &args) {
  const tranche *t = args.own ? static_cast<const tranche *>(args.own->pra_objp) : nullptr;
  const trblk *link = t ? t->t_blocks : nullptr;
  if (!link) return nullptr;
  // The link's block pointer is preferred, and the block number is looked up only when the pointer
  // is not set.
  return link->blk ? link->blk : pra_block(deal, link->blk_no);
}

void validate_pay_sameas_rules(cmop deal, prp *rule) {
  const cmo_sameas_args args = cm_sameas_args(rule);
  const trp own = args.own ? static_cast<trp>(args.own->pra_objp) : nullptr;
  // A tranche with no blocks fails just as one with two does. Without an own tranche this test is
  // skipped.
  if (own && own->t_nblocks != 1)
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, rule->pr_lineno, CMO_MSG_SAMEAS_SINGLE_BLOCK,
                       cm_longname(&own->t_name));
  cmop child = args.child_ref ? args.child_ref->dr_child : nullptr;
  if (!child || !args.child_tranche) return;
  const char *name = cm_prap_name(args.child_tranche);
  const trp t = get_tranche_trp_choice(child, name);
  if (!t) {
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, rule->pr_lineno, CMO_MSG_SAMEAS_BAD_TRANCHE, name);
    return;
  }
  // The number stored is the tranche's number in the child deal, so it must not be looked up among
  // this deal's tranches. After a failed lookup pra_code stays as it was.
  args.child_tranche->pra_code = t->t_trno;
}
