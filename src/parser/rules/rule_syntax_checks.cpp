// The checks on parsed payment rules (see parser/rules/rule_syntax_checks.h).
#include "parser/rules/rule_syntax_checks.h"

#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/front/expr_eval.h"
#include "parser/lexer/item_names.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_sections.h"

// Judges parsed rule records against their own keywords and arguments, the other rules of their
// block and the deal's groups and classes, and reports violations as graded errors.
// pars_rule_syntax_check picks the check by rule type and subtype; the class-tranche refusal and
// the WHEN test are entered on their own. Rules are chained by pr_next, and arguments within a
// segment by pra_next.
const char CMO_MSG_NON_MONTHLY_KIND[] =
    "subject to: NON_MONTHLY requires \"ENFORCE\" or \"ASIS\" keyword";
const char CMO_MSG_NON_MONTHLY_ARGS[] = "subject to: NON_MONTHLY may not have any ARGs";
const char CMO_MSG_CONCURRENT_COUNTS[] =
    "pay : ... CONCURRENT( ... ) has %d arguments but its subject to : PROPORTION( ... ) line "
    "only has %d arguments.  They must be equal.";
const char CMO_MSG_CONCURRENT_NEEDS_SUBJ[] =
    "pay : ... CONCURRENT( ... ) requires a subject to : PROPORTION( ... ) line.";
const char CMO_MSG_CASH_ACCOUNT_ROOTLIST[] =
    "pay: CASH_ACCOUNT(groupno) must use a root listed groupno in a root listed deal";
const char CMO_MSG_CLASS_IN_PRO_RATA[] =
    "Class \"%s\" used in block PAY: PRO_RATA. Use tranche or block instead";

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
constexpr double kTrueAbove = 0.00001;
constexpr int8_t kClassPseudoTranche = 3;

const prap *first_arg(const prp *r) { return r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr; }

void non_monthly(cmop deal, const prp *r) {
  if (r->pr_kind != CMO_PRK_ENFORCE && r->pr_kind != CMO_PRK_ASIS)
    cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_NON_MONTHLY_KIND);
  // An argument coded PRA_CODE_EMPTY counts as no argument, so its mere presence must not raise
  // the error.
  const prap *a = first_arg(r);
  if (a && a->pra_code != PRA_CODE_EMPTY)
    cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_NON_MONTHLY_ARGS);
}

bool schedule_or_proportion(uint8_t subtype) {
  return subtype == CMO_SUBJ_PROPORTION || subtype == CMO_SUBJ_ORIGINAL_PROPORTION ||
         subtype == CMO_SUBJ_AMORT_SCHED || subtype == CMO_SUBJ_BALANCE_SCHED ||
         subtype == CMO_SUBJ_FACTOR_SCHED;
}

void concurrent(cmop deal, const payrule *b, const prp *pay) {
  bool proportioned = false;
  for (const prp *s = b->pb_subject; s; s = s->pr_next) {
    // Counts are compared for PROPORTION alone: CONCURRENT with 3 segments against PROPORTION with
    // 2 reports 3 and 2, while ORIGINAL_PROPORTION or a schedule meets the requirement at whatever
    // length.
    if (s->pr_subtype == CMO_SUBJ_PROPORTION && s->pr_nsegs != pay->pr_nsegs)
      cm_graded_errdief(deal, kModerate, CMO_MSG_CONCURRENT_COUNTS, pay->pr_nsegs, s->pr_nsegs);
    // A PROPORTION of the wrong length still sets the flag, which keeps it from being reported as
    // missing as well.
    if (schedule_or_proportion(s->pr_subtype)) proportioned = true;
  }
  if (!proportioned) cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_CONCURRENT_NEEDS_SUBJ);
}

// A CASH_ACCOUNT group of a root-listed deal: with group 0 declared ROOT_LIST, a group whose
// first parent is group 0; otherwise a group within the root class's root-listed groups (one
// member class each). An unknown group raises the group lookup's error.
bool root_listed_group(cmop deal, int32_t g) {
  if (g <= 0) return false;
  const group *root = deal->grp.cmo_root_group;
  if (root && root->gp_no == 0 && deal->grp.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST) {
    // The bound comes before the index; a number above top_groupno and an empty slot both end in
    // the lookup error.
    const group *gp = g <= deal->top_groupno ? deal->v_groups[g] : nullptr;
    if (!gp) {
      cm_group_errdieno(deal, g);
      return false;
    }
    return gp->gp_nparents > 0 && gp->gp_vparents[0] == 0;
  }
  // With three listed classes, groups 1 to 3 pass and 4 fails. The root class must not be null
  // here, which cash_account has made certain before calling.
  return g <= deal->items.cmo_root_classp->class_nsub;
}

void cash_account(cmop deal, const prp *pay) {
  const classp root = deal->items.cmo_root_classp;
  if (!root || root->class_distrib_class != CMO_DISTRIB_ROOTLIST) return;
  const prap *a = first_arg(pay);
  if (!a) return;
  // The group test runs first, so an unknown group number raises its error even where a tranche
  // name or a parent deal excuses the argument.
  if (root_listed_group(deal, a->pra_code) || a->pra_trname.text[0] || deal->parent) return;
  cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_CASH_ACCOUNT_ROOTLIST);
}

void group_membership(cmop deal, const prp *r) {
  for (const prap *a = first_arg(r); a; a = a->pra_next) {
    if (!a->pra_trname.text[0]) continue;
    std::string name = cm_prap_name(a);
    const int32_t n = trblkname_ith_bpct(name.data(), 1);
    // The call above works on the string's own buffer and may shorten the text there; resizing to
    // the first terminator makes the length agree again.
    name.resize(std::char_traits<char>::length(name.c_str()));
    if (trp t = get_tranche_trp_choice(deal, name.c_str())) cmo_start_group_rules_qa(deal, t, n);
  }
}

} // namespace

void pars_rule_syntax_check(cmop deal, int32_t type, payrule *block, prp *record) {
  if (!cm_errchk_applies(deal, kModerate)) return;
  if (type == CMO_RS_SUBJECT && record->pr_subtype == CMO_SUBJ_NON_MONTHLY)
    non_monthly(deal, record);
  if (type == CMO_RS_PAY && record->pr_subtype == CMO_PAY_CONCURRENT)
    concurrent(deal, block, record);
  if (type == CMO_RS_PAY && record->pr_subtype == CMO_PAY_CASH_ACCOUNT) cash_account(deal, record);
  if (deal->items.start_group_rules_group != 0) group_membership(deal, record);
}

void disallow_class_tranche(cmop deal, const prap *arg) {
  if (!arg || arg->pra_trno < 0 || !arg->pra_objp) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  const trp t = cmo_trancheno_p(deal, arg->pra_trno);
  if (t && t->t_kind == kClassPseudoTranche)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CLASS_IN_PRO_RATA, cm_longname(&t->t_name));
}

int cm_when_rule_always_false(cmop deal, const prp *first) {
  for (const prp *r = first; r; r = r->pr_next) {
    const prap *a = first_arg(r);
    if (r->pr_subtype != CMO_WHEN_IS_TRUE || r->pr_or_next || !a || !a->pra_expr ||
        !expr_is_constant(a->pra_expr))
      continue;
    // The threshold is applied before NOT. A constant 0 is false and ends the scan with 1; NOT 0
    // holds, so the scan goes on; NOT 1 fails and also returns 1.
    bool holds = cm_eval_expr(deal, a->pra_expr) > kTrueAbove;
    if (r->pr_kind == CMO_PRK_NOT) holds = !holds;
    if (!holds) return 1;
  }
  return 0;
}
