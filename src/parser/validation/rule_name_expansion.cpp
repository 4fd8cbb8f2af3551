#include "parser/validation/rule_name_expansion.h"

#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/rule_subaccounts.h"
#include "parser/lexer/item_names.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_sections.h"
#include "parser/sections/shifting_interest.h"
#include "parser/validation/pra_tranche_expansion.h"
#include "parser/validation/rule_check_gates.h"

const char CMO_MSG_BAD_SCHED_NAME[] = "Bad schedule name in pay rule argument %s";
const char CMO_MSG_NO_SUCH_CLASS[] = "Pay rule for classes:  no such class: %s";
const char CMO_MSG_WDBALINT_PARENT[] =
    "CFCOREBUG - should never be here to QA WDBALINT(_SHORT).  Investigate why";
const char CMO_MSG_SUBACCT_CREDIT[] =
    "from: SUBACCOUNT( #xxx, CREDIT_ENHANCEMENT \" \" ) has problems.  Check that there are no "
    "parentheses around credit enhancement object.";
const char CMO_MSG_GROUP_NOT_DEFINED[] = "GROUP \"%s\" not defined";
const char CMO_MSG_PSEUDO_TRANCHE_NAME[] = "Illegal pseudo tranche name in pay rule argument %s ";
const char CMO_MSG_BAD_TRANCHE_NAME[] = "Bad tranche name in pay rule argument %s ";

namespace {

constexpr int32_t kFromCreditEnhancement = 7;
constexpr int32_t kSubjectSubaccount = 7;
constexpr int8_t kPayWdbalintShort = 22;
constexpr int8_t kPayWdbalint = 23;
constexpr int32_t kGroupKeyword = PRA_CODE_ARGKEY_FIRST + ARGKEY_GROUP;
// A component number stops growing past this (no tranche has that many blocks), so that a long
// run of digits cannot overflow.
constexpr int32_t kComponentLimit = 1000000;

// The walk of one rule's arguments: the pending GROUP announcement.
struct expansion {
  cmop deal;
  const prp *rule;
  int32_t rule_type;
  int32_t seg = 0;
  bool group_next = false;
};

bool has_name(const prap *a) { return a->pra_trname.text[0] != '\0'; }

// Names still to resolve: the readers that resolve at parse time leave pra_objp set (a free
// name points at its own text and is meant as written).
bool unresolved(const prap *a) { return has_name(a) && a->pra_objp == nullptr; }

// The old names MEZZ and JUNIOR stand for M and B where the deal has those but not the old ones.
std::string lookup_name(cmop deal, const char *name) {
  if (!cm_convert_possible_oldcdi_mezjun_trname(deal, name)) return name;
  return std::strcmp(name, "JUNIOR") == 0 ? "B" : "M";
}

void resolve_schedule(cmop deal, prap *a) {
  const int32_t no = get_sched_int_choice(deal, cm_prap_name(a));
  if (no < 1) {
    cm_errdief(deal, 0, CMO_MSG_BAD_SCHED_NAME, cm_prap_name(a));
    return;
  }
  a->pra_code = no;
}

void resolve_class(const expansion &x, prap *a) {
  const classp k = get_class_classp_choice(x.deal, cm_prap_name(a));
  if (!k) {
    cm_errdief(x.deal, 0, CMO_MSG_NO_SUCH_CLASS, cm_prap_name(a));
    return;
  }
  a->pra_code = k->class_no;
  a->pra_objp = k;
  const bool wdbalint = x.rule->pr_paywhat == kPayWdbalint ||
                        x.rule->pr_paywhat == kPayWdbalintShort;
  if (x.rule_type == CMO_RS_PAY && wdbalint && k->class_nsub > 0 &&
      !cm_skip_non_fatal_error(x.deal))
    cm_graded_errdief(x.deal, CMO_CHECK_SERIOUS, "%s", CMO_MSG_WDBALINT_PARENT);
}

// A name that names a class: the item becomes minus the class's number, so that no walk over the
// rule's block numbers takes the class for a block. False when no class has the name.
bool resolve_named_class(cmop deal, prap *a) {
  const classp k = get_class_classp_choice(deal, cm_prap_name(a));
  if (!k) return false;
  a->pra_code = -k->class_no;
  a->pra_objp = k;
  return true;
}

void resolve_credit(cmop deal, prap *a) {
  const credp c = get_credit_credp_choice(deal, cm_prap_name(a));
  if (!c) {
    cm_prap_errdie(deal, a, CMO_MSG_SUBACCT_CREDIT);
    return;
  }
  a->pra_code = c->cr_number + 1;
  a->pra_objp = c;
}

void resolve_group(expansion &x, prap *a) {
  x.group_next = false;
  const int32_t g = get_group_int_choice(x.deal, cm_prap_name(a));
  if (g < 0) {
    cm_errdief(x.deal, 0, CMO_MSG_GROUP_NOT_DEFINED, cm_prap_name(a));
    return;
  }
  a->pra_code = g;
}

// A tranche name, or tranche#n for its n-th block; *a moves to the last argument written.
void resolve_tranche(const expansion &x, prap **a) {
  const std::string written = cm_prap_name(*a);
  const size_t hash = written.find('#');
  const std::string name = lookup_name(x.deal, written.substr(0, hash).c_str());
  const trp t = get_tranche_trp_choice(x.deal, name.c_str());
  if (!t) {
    cm_errdief(x.deal, 0, CMO_MSG_BAD_TRANCHE_NAME, written.c_str());
    return;
  }
  int32_t n = 0;
  if (hash != std::string::npos) {
    // Each character after '#' counts as a digit, so a stray character gives a number out of
    // range rather than a silent block.
    for (size_t i = hash + 1; i < written.size() && n <= kComponentLimit; ++i)
      n = n * 10 + (written[i] - '0');
    if (n < 1) n = t->t_nblocks + 1;
  } else if (cm_bad_trname_usage(x.deal, t, x.rule_type, x.rule, x.seg)) {
    cm_graded_errdief(x.deal, CMO_CHECK_MODERATE, CMO_MSG_PSEUDO_TRANCHE_NAME, written.c_str());
  }
  if (hash == std::string::npos) (*a)->pra_trno = t->t_trno;
  expand_pra_trname_go(x.deal, a, t, written.c_str(), n, 1, 0);
}

void resolve(expansion &x, prap **slot) {
  prap *a = *slot;
  x.deal->lineno = a->pra_lineno;
  if (a->pra_code == kGroupKeyword && !has_name(a)) {
    x.group_next = true;
    return;
  }
  if (!unresolved(a)) return;
  if (a->pra_sched_named) return resolve_schedule(x.deal, a);
  if (x.rule->pr_class) return resolve_class(x, a);
  if (x.rule->pr_credit) return resolve_credit(x.deal, a);
  const uint8_t kind = x.rule->pr_subtype;
  const bool pay = x.rule_type == CMO_RS_PAY;
  if (x.group_next || (pay && (kind == CMO_PAY_SERVFEE || kind == CMO_PAY_CASH_ACCOUNT)))
    return resolve_group(x, a);
  if (pay && kind == CMO_PAY_BUY_COLLAT) return; // a loan identifier
  // A SUBJECT TO argument may name a class, and so may the first argument of a COUPON, which
  // then pays the class's blocks.
  const bool coupon_class = pay && kind == CMO_PAY_COUPON && x.seg == 0 && a == x.rule->pr_segs[0];
  if ((x.rule_type == CMO_RS_SUBJECT || coupon_class) && resolve_named_class(x.deal, a)) return;
  resolve_tranche(x, slot);
}

bool left_as_is(const prp *r, int32_t rule_type) {
  return (rule_type == CMO_RS_PAY && r->pr_subtype == CMO_PAY_CREDIT_ENHANCEMENT) ||
         (rule_type == CMO_RS_FROM && r->pr_subtype == kFromCreditEnhancement);
}

} // namespace

void expand_pra_trname(cmop deal, prp *first, int32_t rule_type) {
  for (prp *r = first; r; r = r->pr_next) {
    if (left_as_is(r, rule_type)) continue;
    expansion x{deal, r, rule_type};
    for (x.seg = 0; x.seg < r->pr_nsegs; ++x.seg)
      for (prap *a = r->pr_segs[x.seg]; a; a = a->pra_next) resolve(x, &a);
  }
  deal->lineno = 0;
}

int cm_bad_trname_usage(cmop, const tranche *t, int32_t rule_type, const prp *rule, int32_t seg) {
  switch (t->t_kind) {
  case 0:
  case 1:
  case 2:
  case 9: return 0;
  case CMO_TK_CLASS: break;
  default: return 1;
  }
  if (rule_type == CMO_RS_WHEN) return 0;
  if (rule_type != CMO_RS_PAY) return 1;
  switch (rule->pr_subtype) {
  case CMO_PAY_PRO_RATA:
  case CMO_PAY_COUPON: return 0;
  case CMO_PAY_CONSTANT_RATIO: return seg == 0 ? 1 : 0;
  case CMO_PAY_SEQUENTIAL:
  case CMO_PAY_AS_INTEREST: return t->t_nblocks == 1 ? 0 : 1;
  default: return 1;
  }
}

int cm_find_subaccount_in_subject_rule(cmop deal, const payrule *block, int32_t subacct) {
  for (const prp *r = block->pb_subject; r; r = r->pr_next) {
    if (r->pr_subtype != kSubjectSubaccount || r->pr_nsegs < 1) continue;
    for (const prap *a = r->pr_segs[0]; a; a = a->pra_next) {
      const int32_t n = prap_to_subacct(deal, a, 0);
      if (n < 0) break;
      if (n == subacct) return 1;
    }
  }
  return 0;
}
