/*
 * Walks a block's FROM records in list order, reports sources that the deal or the neighbouring
 * records rule out, and fills in a source where the block leaves it open. validate_from_rules
 * keeps one from_state per block and check_record hands it to the check for the record's keyword,
 * so what an earlier record set decides how a later one is judged. Marks in cmo_rule_walk outlive
 * the block. cm_build_default_from_rule is a separate entry that edits the same list; both entries
 * get an unnamed class through deduced_class. Errors may come back, so code after a report has to
 * cope with continuing.
 */
#include "parser/validation/rule_from_checks.h"

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/rule_subaccounts.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/root_entries.h"
#include "parser/validation/rule_check_gates.h"
#include "util/text.h"

// Takes two arguments, the word from writedown_word and the line of the first PAY record, or 0
// when the block has none.
const char CMO_MSG_FROM_REQUIRED[] = "pay:%s requires from:SUBACCOUNT or from:NOWHERE at line %d";
const char CMO_MSG_FROM_ONLY[] = "pay:%s can only have from:SUBACCOUNT or from:NOWHERE";
// The text holds a bare percent sign, so it must be printed through "%s" and not used as a format
// itself.
const char CMO_MSG_FROM_BONDVAL_SHIFT[] =
    "Can't use \"from: BONDVAL\" in deal with shifting interest. Use \"calc: xx%*PDA\" or "
    "\"subjto: PROP()\"";
const char CMO_MSG_FROM_BONDVAL_TREE[] = "Can't use \"from:BOND_VALUE\" in deal with class tree";
const char CMO_MSG_FROM_ACCRUAL_CLASS[] =
    "Can't deduce source CLASS for allocation block. Pay rule must be preceded by explicit "
    "source: e.g. from: CLASS(\"SENIOR\")";
const char CMO_MSG_FROM_SPREAD_TREE[] = "Can't use \"from:SPREAD\" in deal with class tree";
const char CMO_MSG_ONE_SUBACCOUNT[] =
    "Payment rule segment can have only one \"from:SUBACCOUNT\" or \"subject to:SUBACCOUNT\" "
    "statement";
const char CMO_MSG_FROM_CLASS_MULTIPLE[] =
    "Can't use multiple \"from:CLASS\" statements in a single allocation block";
const char CMO_MSG_FROM_CLASS_AFTER_ACCRUAL[] = "from:CLASS cannot follow from:ACCRUAL";
const char CMO_MSG_FROM_CLASS_TWICE[] =
    "Multiple \"from:CLASS\" statements in a single allocation block are not supported";
const char CMO_MSG_CASH_GROUP_KEYWORD[] = "bad from: CASH_ACCOUNT() - \"GROUP\" keyword expected";
const char CMO_MSG_CASH_GROUPNO[] = "bad from: CASH_ACCOUNT() - groupno expected";
const char CMO_MSG_CASH_AFTER_GROUPNO[] =
    "bad from: CASH_ACCOUNT() - unexpected info after groupno";
const char CMO_MSG_CASH_ROOTLIST_ONLY[] =
    "Only ROOTLIST deals may use groupno in \"from: CASH_ACCOUNT()\"";
const char CMO_MSG_CASH_NOT_ROOTLIST[] =
    "groupno used in \"from: CASH_ACCOUNT()\" does not match ROOTLIST";
const char CMO_MSG_CASH_ROOT_LISTED[] =
    "from: CASH_ACCOUNT() must specify a root listed group in a root listed deal";
const char CMO_MSG_FROM_HEDGE_CEILING[] =
    "For concurrent payrule with from:HEDGE(), explicit subject to:CEILING rule required for 3.0d "
    "compatibility";
const char CMO_MSG_FROM_COMBINATION_SUB[] =
    "Combination of FROM rules is not supported.  Use 'subject to: SUBACCOUNT' instead";
const char CMO_MSG_FROM_COMBINATION[] = "Combination of FROM rules is not supported.";
const char CMO_MSG_BAD_FROM_SUBACCOUNT[] = "Bad \"from: SUBACCOUNT\"";
const char CMO_MSG_SUBACCOUNT_TWO_CLASSES[] =
    "Multiple \"from: CLASS\" not allowed with \"from: SUBACCOUNT\"";
const char CMO_MSG_SUBACCOUNT_SIMPLE_CLASS[] =
    "Need simpler \"from: CLASS\" prior to \"from: SUBACCOUNT\"";
const char CMO_MSG_SUBACCOUNT_NEEDS_CLASS[] =
    "Unable to use rule with SUBACCOUNT; need explicit CLASS in from: SUBACCOUNT()";

namespace {

// FROM keywords (positions in from_list).
enum : int32_t {
  kBondValue = 0,
  kAccrual = 1,
  kSpread = 2,
  kSubaccount = 4,
  kClass = 6,
  kCashAccount = 9,
  kNowhere = 10,
  kHedge = 11,
};
// Keyword arguments share pra_code with plain numbers such as class and group numbers; the offset
// PRA_CODE_ARGKEY_FIRST marks a code as a keyword.
constexpr int32_t kOf = PRA_CODE_ARGKEY_FIRST + ARGKEY_OF;
constexpr int32_t kClassKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_CLASS;
constexpr int32_t kGroupKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_GROUP;
constexpr int32_t kCashKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_CASH_ACCOUNT;
constexpr int32_t kPayOriginalRatio = 5;
// Stands both for no class seen yet and for a CLASS without an argument; usable class numbers
// start at 1.
constexpr int32_t kNoClass = -1;
// The FROM combinations that a block may hold: keyword codes as base-32 digits, the first
// record most significant.
constexpr int32_t kAllowedCombinations[] = {196, 4,  36, 129,  1,    199, 231, 230,
                                            2,   34, 64, 2080, 1026, 5,   37,  295};

// A nonzero date lifts several checks below: the accrual and spread checks in a class tree, the
// single SUBACCOUNT, the root-listed cash account and the FROM combinations.
bool paid_down(cmop deal) { return deal->paid_down_date != 0; }

// When both marks are set on the block, the writedown wording wins.
const char *writedown_word(const payrule *b) {
  return b->pb_writedown_pay ? "WRITEDOWN/WRITEUP/LOSS_INTEREST" : "NOTIONAL_BALANCE";
}

// What the records of one block have shown so far. It starts fresh for each validate_from_rules
// call, while walk refers to the caller's object and keeps its marks afterwards.
struct from_state {
  cmop deal;
  payrule *block;
  cmo_rule_walk &walk;
  int32_t line = 0; // the record's first argument's line
  int32_t class_seen = kNoClass;
  bool accrual_seen = false;
  bool subaccount_seen = false;
};

// Reports at the current record's line. It returns nothing, so a caller that cannot go on after an
// error that came back has to return by itself.
void fail(const from_state &s, int32_t grade, const char *message) {
  cm_rule_check_fail(s.deal, grade, s.line, "%s", message);
}

// The class a block's PAY rules pay from, through the payment layer's service.
classp deduced_class(cmop deal, const payrule *block, bool *missing) {
  // The service is an optional table entry. When it is absent the not-supported error is raised
  // here and missing is set, so that callers do not add a second error about the null class.
  const auto service = cm_engine_services_table().default_from_class;
  *missing = service == nullptr;
  if (!service) {
    cm_not_supported(deal, "Default FROM class", "cm_deduce_class_from_pay_rule");
    return nullptr;
  }
  return service(deal, block);
}

bool optredeem_section(cmop deal, const payrule *block) {
  // Without this test a block with no section would match an optional-redemption record whose own
  // section is null.
  if (!block->pb_section) return false;
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next)
    if (o->distr_p_section == block->pb_section) return true;
  return false;
}

// A cash account argument `a` with its optional GROUP groupno.
void check_cash_account(from_state &s, const prap *a) {
  // The argument a is not examined itself: GROUP has to be the argument right after it, followed
  // by exactly one group number. A null a, or one with nothing after it, means no group was given
  // and g stays -1.
  cmop deal = s.deal;
  int32_t g = -1;
  if (a && a->pra_next) {
    const prap *group_kw = a->pra_next;
    if (group_kw->pra_code != kGroupKey)
      return fail(s, CMO_CHECK_FATAL, CMO_MSG_CASH_GROUP_KEYWORD);
    const prap *no = group_kw->pra_next;
    if (!no) return fail(s, CMO_CHECK_FATAL, CMO_MSG_CASH_GROUPNO);
    if (no->pra_next) return fail(s, CMO_CHECK_FATAL, CMO_MSG_CASH_AFTER_GROUPNO);
    if (!cm_rootlist_deal(deal)) return fail(s, CMO_CHECK_FATAL, CMO_MSG_CASH_ROOTLIST_ONLY);
    g = no->pra_code;
    // The group must exist before it is compared with the root entries; an unknown number gets its
    // own error and ends the check.
    if (!cm_group_at(deal, g)) {
      cm_group_errdieno(deal, g);
      return;
    }
    if (!cm_rootlist_entry(deal, g)) return fail(s, CMO_CHECK_FATAL, CMO_MSG_CASH_NOT_ROOTLIST);
  }
  // From here on the rule concerns root-listed deals only, with or without a group number.
  if (!cm_rootlist_deal(deal)) return;
  // The test g > 0 keeps out both the missing group (-1) and group 0, so neither counts as listed.
  const bool listed = g > 0 && cm_rootlist_entry(deal, g);
  // An unlisted cash account is accepted when the deal has a parent, is paid down, has
  // cmo_portstr_mark 1, or when the block's section belongs to an optional redemption.
  if (!listed && !deal->parent && !paid_down(deal) && deal->cmo_portstr_mark != 1 &&
      !optredeem_section(deal, s.block))
    fail(s, CMO_CHECK_MODERATE, CMO_MSG_CASH_ROOT_LISTED);
}

void check_accrual(from_state &s, const prp *r) {
  // Set before the early return, since check_class needs to know about the accrual in deals
  // without a class tree too.
  s.accrual_seen = true;
  if (!cm_deal_has_class_tree(s.deal) || paid_down(s.deal)) return;
  bool of = false;
  for (int32_t i = 0; i < r->pr_nsegs && !of; ++i)
    for (const prap *a = r->pr_segs[i]; a && !of; a = a->pra_next) of = a->pra_code == kOf;
  // Only an accrual with OF and no class from an earlier record depends on a deduced class. The
  // grade is tested here so that the service is not called for an error that would not be raised.
  if (!of || s.class_seen != kNoClass || !cm_errchk_applies(s.deal, CMO_CHECK_FATAL)) return;
  bool missing = false;
  // A null class counts as an error only when the service was there to answer.
  if (!deduced_class(s.deal, s.block, &missing) && !missing)
    fail(s, CMO_CHECK_FATAL, CMO_MSG_FROM_ACCRUAL_CLASS);
}

void check_subaccount(from_state &s, const prp *r) {
  // The mark lives in the walk, so a SUBACCOUNT met earlier in the same walk, even in another
  // block, triggers this error. The mark is set after the test; otherwise the first record would
  // report itself.
  if (s.walk.one_subacct && !paid_down(s.deal)) fail(s, CMO_CHECK_SERIOUS, CMO_MSG_ONE_SUBACCOUNT);
  s.walk.one_subacct = true;
  s.subaccount_seen = true;
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next) {
      // The argument after the CLASS keyword carries the class number. It must agree with the
      // class seen so far, whether that came from a FROM CLASS record or from an earlier segment.
      if (a->pra_code == kClassKey) {
        const prap *k = a->pra_next;
        const int32_t no = k ? k->pra_code : kNoClass;
        if (s.class_seen != kNoClass && no != s.class_seen)
          fail(s, CMO_CHECK_FATAL, CMO_MSG_FROM_CLASS_MULTIPLE);
        s.class_seen = no;
        break; // the next segment
      }
      // A cash account keyword ends the scan of the whole record, later segments included; the
      // argument after the keyword is passed on.
      if (a->pra_code == kCashKey) return check_cash_account(s, a->pra_next);
    }
}

// FROM CLASS; true when the record is to be taken out of the block's list.
bool check_class(from_state &s, const prp *r) {
  // Compares the record's class with the last one seen. After class 3, another class 3 is reported
  // at the EXTENDED grade and dropped, while class 5 is a FATAL error and the record stays. The
  // drop does not depend on the error being raised, so a deal with a low check level loses the
  // repeated record as well.
  const prap *first = r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr;
  const int32_t no = first ? first->pra_code : kNoClass;
  if (s.accrual_seen) fail(s, CMO_CHECK_MODERATE, CMO_MSG_FROM_CLASS_AFTER_ACCRUAL);
  bool drop = false;
  if (s.class_seen != kNoClass) {
    if (s.class_seen == no) {
      fail(s, CMO_CHECK_EXTENDED, CMO_MSG_FROM_CLASS_TWICE);
      drop = true;
    } else {
      fail(s, CMO_CHECK_FATAL, CMO_MSG_FROM_CLASS_MULTIPLE);
    }
  }
  s.class_seen = no;
  return drop;
}

bool concurrent_kind(uint8_t k) {
  return k == CMO_PAY_CONSTANT_RATIO || k == CMO_PAY_PRO_RATA || k == kPayOriginalRatio ||
         k == CMO_PAY_CONCURRENT || k == CMO_PAY_RATIO;
}

// Applies to blocks without subject-to records in deals whose library version is given and is not
// above 3.0d. The first concurrent PAY record with more than one segment is reported, at its own
// line and not at the FROM record's.
void check_hedge(from_state &s) {
  cmop deal = s.deal;
  if (s.block->pb_subject || !cm_errchk_applies(deal, CMO_CHECK_EXTENDED)) return;
  const std::string &version = deal->hdr.lib_version;
  if (version.empty() || orvexsys_version_cmp(version.c_str(), "3.0d") > 0) return;
  for (const prp *p = s.block->pb_pay; p; p = p->pr_next)
    if (concurrent_kind(p->pr_subtype) && p->pr_nsegs > 1) {
      cm_rule_check_fail(deal, CMO_CHECK_EXTENDED, p->pr_lineno, "%s", CMO_MSG_FROM_HEDGE_CEILING);
      return;
    }
}

// Checks one FROM record; true when it is to be taken out.
bool check_record(from_state &s, const prp *r) {
  cmop deal = s.deal;
  const int32_t kind = r->pr_subtype;
  // Writedown and notional blocks accept only SUBACCOUNT and NOWHERE. If this error comes back,
  // the keyword's own check below still runs.
  if ((s.block->pb_writedown_pay || s.block->pb_notional_pay) && kind != kSubaccount &&
      kind != kNowhere && cm_errchk_applies(deal, CMO_CHECK_FATAL))
    cm_rule_check_fail(deal, CMO_CHECK_FATAL, s.line, CMO_MSG_FROM_ONLY, writedown_word(s.block));
  switch (kind) {
  case kBondValue:
    if (deal->sect.cmo_has_shiftint_rules) fail(s, CMO_CHECK_FATAL, CMO_MSG_FROM_BONDVAL_SHIFT);
    if (cm_deal_has_class_tree(deal)) fail(s, CMO_CHECK_FATAL, CMO_MSG_FROM_BONDVAL_TREE);
    break;
  case kAccrual: check_accrual(s, r); break;
  case kSpread:
    s.walk.from_spread = true;
    if (cm_deal_has_class_tree(deal) && !paid_down(deal))
      fail(s, CMO_CHECK_SERIOUS, CMO_MSG_FROM_SPREAD_TREE);
    break;
  case kSubaccount: check_subaccount(s, r); break;
  // The only keyword whose check can ask for the record to be removed.
  case kClass: return check_class(s, r);
  case kCashAccount: check_cash_account(s, r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr); break;
  case kHedge: check_hedge(s); break;
  default: break;
  }
  return false;
}

// Releases the segments and the where part before the record that points to them. It does not
// unlink the record, so the caller must already have taken it out of any list.
void free_from_record(cmop deal, prp *r) {
  cm_free_argsects(deal, r->pr_segs, r->pr_nsegs);
  cmo_release(deal, r->pr_where);
  cmo_free_record(deal, r);
}

bool allowed_combination(int32_t code) {
  for (int32_t allowed : kAllowedCombinations)
    if (allowed == code) return true;
  return false;
}

// A FROM record of one segment holding one argument, appended as the block's only FROM record.
prap *new_from_record(cmop deal, payrule *block, uint8_t kind, int32_t lineno) {
  // The record is attached to the block only after every allocation has worked, so a failure
  // leaves pb_from unchanged. Since pb_from is overwritten, the block must have no FROM records
  // when this is called.
  prp *r = cmo_alloc_record<prp>(deal);
  if (!r) return nullptr;
  if (cm_add_argsect(deal, r->pr_segs, r->pr_nsegs) < 0) {
    cmo_free_record(deal, r);
    return nullptr;
  }
  argsect &head = r->pr_segs[0];
  prap *a = cm_append_prap(deal, head, nullptr);
  if (!a) {
    free_from_record(deal, r);
    return nullptr;
  }
  cm_init_prap(deal, a);
  a->pra_lineno = lineno;
  r->pr_subtype = kind;
  r->pr_lineno = lineno;
  block->pb_from = r;
  return a;
}

// Fills in number, object and name together, as a resolved class argument has them; the tranche
// number -1 says that no tranche is meant.
void name_class(prap *a, classp c) {
  a->pra_code = c->class_no;
  a->pra_objp = c;
  a->pra_trno = -1;
  a->pra_trname = c->class_name;
  a->pra_trname.longname = nullptr; // the class keeps its own long copy
}

// The class of the block's FROM CLASS records for a FROM SUBACCOUNT record; NULL after an
// error that came back.
classp subaccount_class(cmop deal, payrule *block, const prp *record) {
  // Explicit FROM CLASS records come before deduction: two or more are an error, a single one must
  // be simple, and only with none is the class deduced from the PAY rules.
  const prp *first = nullptr, *second = nullptr;
  for (const prp *r = block->pb_from; r; r = r->pr_next)
    if (r->pr_subtype != kClass) continue;
    else if (!first) first = r;
    else if (!second) second = r;
  if (second) {
    cm_prap_errdie(deal, second->pr_nsegs > 0 ? second->pr_segs[0] : nullptr,
                   CMO_MSG_SUBACCOUNT_TWO_CLASSES);
    return nullptr;
  }
  if (first) {
    const prap *a = first->pr_nsegs > 0 ? first->pr_segs[0] : nullptr;
    // Simple means one segment with one argument whose number lies in 1 to cmo_nclasses, which
    // also keeps the look-up by number within the deal's classes.
    const bool simple = first->pr_nsegs == 1 && a && !a->pra_next && a->pra_code >= 1 &&
                        a->pra_code <= deal->items.cmo_nclasses;
    if (!simple) {
      cm_prap_errdie(deal, a, CMO_MSG_SUBACCOUNT_SIMPLE_CLASS);
      return nullptr;
    }
    return cmo_classno_p(deal, a->pra_code);
  }
  bool missing = false;
  const classp c = deduced_class(deal, block, &missing);
  if (!c && !missing)
    cm_prap_errdie(deal, record->pr_nsegs > 0 ? record->pr_segs[0] : nullptr,
                   CMO_MSG_SUBACCOUNT_NEEDS_CLASS);
  return c;
}

// A FROM SUBACCOUNT record without an explicit CLASS gets CLASS and the class after its
// subaccounts.
void complete_subaccount(cmop deal, payrule *block, prp *r) {
  // The caller has made sure that the first segment exists and is not empty. The segment must open
  // with a subaccount.
  argsect &head = r->pr_segs[0];
  if (prap_to_subacct(deal, head, 0) < 0) {
    cm_prap_errdie(deal, head, CMO_MSG_BAD_FROM_SUBACCOUNT);
    return;
  }
  // Moves to the end of the leading run of subaccounts. With subaccounts A and B and nothing else,
  // last ends at B and the segment becomes A, B, CLASS, class.
  prap *last = head;
  while (last->pra_next && prap_to_subacct(deal, last->pra_next, 0) >= 0) last = last->pra_next;
  if (last->pra_next) return; // an explicit CLASS or other argument follows
  const classp c = subaccount_class(deal, block, r);
  if (!c) return;
  prap *key = cm_append_prap(deal, head, last);
  if (!key) return;
  cm_init_prap(deal, key);
  key->pra_code = kClassKey;
  // The added arguments take the line of the last subaccount, so later messages point at the rule
  // the user wrote.
  key->pra_lineno = last->pra_lineno;
  prap *cls = cm_append_prap(deal, head, key);
  if (!cls) return;
  cm_init_prap(deal, cls);
  cls->pra_lineno = last->pra_lineno;
  name_class(cls, c);
}

} // namespace

void validate_from_rules(cmop deal, payrule *block, cmo_rule_walk &walk) {
  if (!block->pb_from) {
    if (block->pb_writedown_pay || block->pb_notional_pay)
      cm_errdief(deal, 0, CMO_MSG_FROM_REQUIRED, writedown_word(block),
                 block->pb_pay ? block->pb_pay->pr_lineno : 0);
    return;
  }
  from_state s{deal, block, walk};
  int32_t n = 0, code = 0;
  // The slot is the link that leads to the record, either pb_from or the previous pr_next, so
  // removing the first record needs no special case. After a removal the slot stays put and
  // already leads to the next record.
  for (prp **slot = &block->pb_from; *slot;) {
    prp *r = *slot;
    const prap *first = r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr;
    s.line = first ? first->pra_lineno : r->pr_lineno;
    deal->lineno = s.line;
    ++n;
    // Each keyword adds a base-32 digit: CLASS (6) then SUBACCOUNT (4) gives 6 * 32 + 4 = 196,
    // which is in the list, while the reverse order gives 134, which is not. A record removed
    // below has already been counted in n and code.
    code = code * 32 + r->pr_subtype;
    if (check_record(s, r)) {
      *slot = r->pr_next;
      free_from_record(deal, r);
      continue;
    }
    slot = &r->pr_next;
  }
  // One record is no combination, and four or more are refused whatever their code.
  if (n < 2 || paid_down(deal)) return;
  if (n >= 4 || !allowed_combination(code))
    cm_graded_errdief(deal, CMO_CHECK_SERIOUS, "%s",
                      s.subaccount_seen ? CMO_MSG_FROM_COMBINATION_SUB : CMO_MSG_FROM_COMBINATION);
}

void cm_build_default_from_rule(cmop deal, payrule *block, int exchange) {
  // Existing records are kept, and only SUBACCOUNT records can gain arguments. The tests on the
  // first segment are needed because complete_subaccount dereferences its first argument.
  if (block->pb_from) {
    if (!cm_deal_has_class_tree(deal) || !block->pb_pay) return;
    for (prp *r = block->pb_from; r; r = r->pr_next)
      if (r->pr_subtype == kSubaccount && r->pr_nsegs > 0 && r->pr_segs[0])
        complete_subaccount(deal, block, r);
    return;
  }
  // Tested ahead of the class tree, so these blocks get NOWHERE whether or not the deal has one.
  if (deal->hdr.swap_debenture_deal || exchange) {
    if (prap *a = new_from_record(deal, block, kNowhere, 0)) a->pra_code = PRA_CODE_EMPTY;
    return;
  }
  if (!cm_deal_has_class_tree(deal) || !block->pb_pay) return;
  bool missing = false;
  const classp c = deduced_class(deal, block, &missing);
  // Null means that the class could not be told or that the service is absent; the block then
  // stays without a FROM record.
  if (!c) return;
  if (prap *a = new_from_record(deal, block, kClass, block->pb_pay->pr_lineno)) name_class(a, c);
}
