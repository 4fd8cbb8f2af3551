/*
 * Checks the PAY rules of one payment-rule block and, in the same pass, records on blocks, classes
 * and the caller's walk what those rules pay. validate_pay_rules runs the EXCHANGE test over the
 * whole list first, then takes the rules one by one through check_pay_rule, which sets the deal's
 * record number before the checks that report against it. pay_state carries the classes of earlier
 * CLASS INTEREST rules to later rules, so list order matters. Block and class arguments must
 * already hold numbers; credit enhancement names may still be text and are resolved here.
 * validate_pay_writedown_rules is a separate entry point that validate_pay_rules does not call.
 */
#include "parser/validation/rule_pay_checks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rules_pay_interest.h"
#include "parser/validation/buy_collat_loan.h"
#include "parser/validation/root_entries.h"
#include "parser/validation/rule_check_gates.h"
#include "parser/validation/sameas_checks.h"

const char CMO_MSG_AS_INTEREST_AFTER_CLASS[] =
    "Can't pay AS_INTEREST to block %s after pay CLASS INTEREST to its parent class %s in the "
    "same segment";
const char CMO_MSG_WDBALINT_CLASS_NO[] =
    "Invalid class number %d - WDLBALINT and WDBALINT_SHORT must pay to ground classes";
const char CMO_MSG_WDBALINT_GROUND[] =
    "WDLBALINT and WDBALINT_SHORT must pay to ground classes.  %s is not a ground class";
const char CMO_MSG_PRINCSHORT_PAYBACK[] = "%s %s PRINCSHORT_LOSS payrule without payback TRUE - %s";
const char CMO_MSG_PRINCSHORT_UNKNOWN[] = "unknown %s PRINCSHORT_LOSS payrule";
const char CMO_MSG_WRITEDOWN_MIXED[] =
    "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can't be mixed with other pay rules in same section.";
const char CMO_MSG_NOTIONAL_MIXED[] =
    "pay:NOTIONAL_BALANCE can't be mixed with other pay rules in same section.";
const char CMO_MSG_SERVFEE_ROOT_LIST[] = "\"pay SERVFEE\" is only allowed on ROOT_LIST groups";
const char CMO_MSG_CASH_ACCOUNT_SYNTAX[] = "Correct syntax: pay: CASH_ACCOUNT(groupno)";
const char CMO_MSG_CASH_ACCOUNT_NO_TREE[] =
    "For deals without class tree, only \"pay: CASH_ACCOUNT(0)\" allowed";
const char CMO_MSG_CASH_ACCOUNT_NO_ROOTLIST[] =
    "For deals without ROOTLIST, only \"pay: CASH_ACCOUNT(0)\" allowed";
const char CMO_MSG_CASH_ACCOUNT_NOT_ROOT_ENTRY[] =
    "groupno used in \"pay: CASH_ACCOUNT(groupno)\" does not match ROOTLIST";
const char CMO_MSG_CLASS_YM[] = "\"pay: CLASS YM ...\" not allowed. Please use \"pay: YM ....\"";
const char CMO_MSG_NO_SEMICOLONS[] = "Rule doesn't allow semicolons.";
const char CMO_MSG_NEGAM_MULTIPLE[] = "Can't pay NEGAM to multiple blocks";
const char CMO_MSG_PRO_RATA_KEYWORD[] =
    "Bad use of %s keyword in a PRO_RATA payment rule without ';'";
const char CMO_MSG_COUPON_SEMICOLONS[] = "pay:COUPON doesn't allow semicolons.";
const char CMO_MSG_CREDIT_PROPORTION_SEGS[] =
    "pay : CREDIT_ENHANCEMENT( ... ) has %d segments but its subject to : PROPORTION( ... ) line "
    "only has %d segments.  They must be equal.";
const char CMO_MSG_CREDIT_PROPORTION_NEEDED[] =
    "pay : CREDIT_ENHANCEMENT( ... ) has %d segments. subject to : PROPORTION( ... ) required";
const char CMO_MSG_CREDIT_EXCESS_SEGS[] =
    "pay : EXCESS CREDIT_ENHANCEMENT( ... ) not allowed for more than 1 segments";
const char CMO_MSG_CREDIT_UNKNOWN[] = "Unknown Credit Enhancement %s in pay rule";
const char CMO_MSG_CREDIT_NEEDS_FROM[] =
    "pay: CREDIT_ENHANCEMENT requires \"From:\" when FUNDING_FROM RULES";
const char CMO_MSG_CREDIT_NO_FROM[] =
    "pay: CREDIT_ENHANCEMENT can't have \"From:\" unless FUNDING_FROM RULES";
const char CMO_MSG_CREDIT_NO_SUBJECT[] =
    "pay: CREDIT_ENHANCEMENT can't have \"Subject to:\" unless FUNDING_FROM RULES";
const char CMO_MSG_CREDIT_NO_SEMICOLONS[] =
    "pay: CREDIT_ENHANCEMENT can't have semicolons unless FUNDING_FROM RULES";
const char CMO_MSG_NEEDS_SEMICOLON[] = "Rule requires at least one semicolon.";
const char CMO_MSG_PAY_NOTIONAL[] =
    "Attempt to pay NOTIONAL block %s; only NOTIONAL with RULES can be paid";
const char CMO_MSG_EXPENSE_SEQUENTIAL[] =
    "pay : EXPENSE( ... ) has sequential paying arguments. SEQUENTIAL keyword expected";
const char CMO_MSG_EXPENSE_PRO_RATA[] =
    "pay : EXPENSE( ... ) has %d segments. PRO_RATA keyword expected";
const char CMO_MSG_EXPENSE_PROPORTION_SEGS[] =
    "pay : ... EXPENSE( ... ) has %d segments but its subject to : PROPORTION( ... ) line only has "
    "%d segments.  They must be equal.";
const char CMO_MSG_EXPENSE_EXCESS[] =
    "pay : EXCESS EXPENSE( ... ) has %d segments. subject to : PROPORTION( ... ) required";
const char CMO_MSG_EXCHANGE_MIXED[] =
    "EXCHANGE tranches and other tranches can't be mixed in one payrule. %s %s ";
const char CMO_MSG_EXCHANGE_CLASSES[] =
    "payrule for EXCHANGE blocks and for classes may not be mixed";
const char CMO_MSG_EXCHANGE_FROM[] = "payrule for EXCHANGE tranches may not have \"from:\" rule";
const char CMO_MSG_EXCHANGE_LIMIT[] =
    "payrule for EXCHANGE tranches must be constrained by \"subject to:\" rule or \"MAX\" keyword";
const char CMO_MSG_WRITEDOWN_COMMA[] = "\"pay WRITEDOWN PRO_RATA \" should use ; instead of ,";

namespace {

using F = int32_t;
constexpr F kFatal = CMO_CHECK_FATAL, kSerious = CMO_CHECK_SERIOUS,
            kModerate = CMO_CHECK_MODERATE;

// Pay kinds and pay-whats the checks name beyond the shared codes.
enum : int32_t { kPayAccrue = 1, kPayOriginalRatio = 5, kPayNowhere = 19, kPayHedge = 22 };
enum : int32_t { kPaySameas = 16 };
enum : int8_t {
  kPwMoreInterest = 20,
  kPwPrincshortLoss = 10,
  kPwNegam = 16,
  kPwCouponcapShort = 17,
  kPwWdbalintShort = 22,
  kPwWdbalint = 23,
};
constexpr int32_t kPrincipalLossKind = 2; // shortfall kind PRINCIPAL_LOSS
constexpr uint8_t kPaybackFalse = 2;
constexpr int32_t kSubjProportion = CMO_SUBJ_PROPORTION;
constexpr int32_t kWhenDate = 15;
constexpr int32_t kArgkeyFirst = PRA_CODE_ARGKEY_FIRST;
// The range is inclusive: check_by_kind indexes argkey_list with the code minus kArgkeyFirst, so
// the table needs an entry for each index from 0 to 34.
constexpr int32_t kArgkeyLast = PRA_CODE_ARGKEY_FIRST + 34;
constexpr int32_t kMax = PRA_CODE_ARGKEY_FIRST + ARGKEY_MAX;
constexpr int32_t kHoldPlus = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD_PLUS;
constexpr int32_t kHold = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;
constexpr int32_t kOriginalRatioKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_ORIGINAL_RATIO;
constexpr int32_t kProRataKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRO_RATA;
constexpr int32_t kCrossover = PRA_CODE_ARGKEY_FIRST + ARGKEY_CROSSOVER;
constexpr uint8_t kNotionalRules = 4;
// Classes beyond this number are dropped without a message, and a later AS_INTEREST rule is then
// not compared with them.
constexpr size_t kClassInterestLimit = 200;

// Block numbers start at 1. The negative code that a class named in a COUPON resolves to fails
// this test, so for_blocks passes over it.
bool is_block(cmop deal, int32_t code) { return code >= 1 && code <= deal->items.cmo_nblocks; }
// A range test, which relies on HOLD_PLUS having the lowest code of the hold keywords and HOLD the
// highest.
bool is_hold(int32_t code) { return code >= kHoldPlus && code <= kHold; }

// Reports a number out of range and then returns null, so a caller that goes on after the message
// has to test the result.
classp class_no(cmop deal, int32_t no) {
  if (no < 1 || no > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, no);
    return nullptr;
  }
  return cmo_classno_p(deal, no);
}

// A SAMEAS rule's one block item is the block it pays, its own tranche's: none of its
// arguments holds a block number (the own tranche's carries the tranche's number), and reading
// them as blocks would pass over the paid block and take the one bearing the tranche's number.
template <typename Fn> void for_sameas_block(cmop deal, const prp *r, int32_t first, Fn fn) {
  // The paid block counts as part of segment 0, so a caller that walks one segment at a time, as
  // mark_principal does, meets it once and not once per segment.
  if (first > 0) return;
  const cmo_sameas_args args = cm_sameas_args(r);
  if (blkp b = cm_sameas_paid_block(deal, args)) fn(b, args.own);
}

// Every block item of the PAY rule's segments [first, last), up to a HOLD code when asked.
template <typename Fn> void for_blocks(cmop deal, const prp *r, int32_t first, int32_t last,
                                       bool stop_at_hold, Fn fn) {
  if (r->pr_subtype == kPaySameas) {
    for_sameas_block(deal, r, first, fn);
    return;
  }
  // Both bounds are needed: the ACCRUE case asks for segment 0 without first looking whether the
  // rule has one.
  for (int32_t i = first; i < last && i < r->pr_nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next) {
      // The break ends this segment only; the walk goes on with the next one.
      if (stop_at_hold && is_hold(a->pra_code)) break;
      if (is_block(deal, a->pra_code)) fn(cmo_blockno_p(deal, a->pra_code), a);
    }
}

// Lives for one validate_pay_rules call, so the remembered classes do not reach the next block's
// rules. The walk belongs to the caller, and marks made in it outlast the call.
struct pay_state {
  cmop deal;
  payrule *block;
  cmo_rule_walk &walk;
  std::vector<int32_t> class_interest; // classes of CLASS INTEREST rules so far
};

// The graded check fails in the record context of the rule at hand (the deal's current record).
template <typename... A> void fail(cmop deal, int32_t grade, const char *fmt, A... args) {
  cm_rule_check_fail(deal, grade, deal->lineno, fmt, args...);
}
// Overload resolution prefers this to the template when no arguments follow the message. The text
// then passes through "%s", so a percent sign in it is not read as a conversion.
void fail(cmop deal, int32_t grade, const char *message) {
  cm_rule_check_fail(deal, grade, deal->lineno, "%s", message);
}

// Remembering comes before comparing, so an AS_INTEREST rule is held against the CLASS INTEREST
// rules ahead of it in the list; one that comes after it is not noticed.
void check_class_interest(pay_state &s, const prp *r) {
  cmop deal = s.deal;
  if (r->pr_class && r->pr_paywhat == CMO_PW_INTEREST)
    for (int32_t i = 0; i < r->pr_nsegs; ++i)
      for (const prap *a = r->pr_segs[i]; a; a = a->pra_next)
        if (s.class_interest.size() < kClassInterestLimit) s.class_interest.push_back(a->pra_code);
  if (!r->pr_class && r->pr_subtype == CMO_PAY_AS_INTEREST && !s.class_interest.empty() &&
      cm_errchk_applies(deal, kSerious))
    for_blocks(deal, r, 0, r->pr_nsegs, false, [&](blkp b, const prap *) {
      for (int32_t no : s.class_interest) {
        // The codes were remembered without a range check, so a bad number has to be dropped here
        // before the lookup.
        const classp k = no >= 1 && no <= deal->items.cmo_nclasses ? cmo_classno_p(deal, no)
                                                                   : nullptr;
        // The parent class is recognised by name: the class and the block's tranche have the same
        // long name. The std::string makes this a comparison of text and not of pointers.
        if (k && b->blk_trp && std::string(cm_longname(&k->class_name)) ==
                                   cm_longname(&b->blk_trp->t_name))
          fail(deal, kSerious, CMO_MSG_AS_INTEREST_AFTER_CLASS,
               dbgname_from_blockno(deal, b->blk_no).c_str(), cm_longname(&k->class_name));
      }
    });
  if (r->pr_class && (r->pr_paywhat == kPwWdbalint || r->pr_paywhat == kPwWdbalintShort))
    for (int32_t i = 0; i < r->pr_nsegs; ++i)
      for (const prap *a = r->pr_segs[i]; a; a = a->pra_next) {
        const int32_t no = a->pra_code;
        // A number out of range is reported and the walk goes on, so one bad argument does not
        // hide the others.
        if (no < 1 || no > deal->items.cmo_nclasses) {
          fail(deal, kSerious, CMO_MSG_WDBALINT_CLASS_NO, no);
          continue;
        }
        const classp k = cmo_classno_p(deal, no);
        // A ground class has no subclasses: class_nsub of 0 passes, 3 fails.
        if (k && k->class_nsub > 0)
          fail(deal, kSerious, CMO_MSG_WDBALINT_GROUND, cm_longname(&k->class_name));
      }
}

// A class whose PRINCIPAL_LOSS shortfalls are never paid back cannot take PRINCSHORT_LOSS.
void check_payback(cmop deal, const prp *r, classp k) {
  // A null class passes quietly, which lets callers hand over a block's blk_classp or the result
  // of class_no untested. Any payback value other than kPaybackFalse passes too.
  if (!k || k->class_shortfalls_payback[kPrincipalLossKind] != kPaybackFalse) return;
  fail(deal, kModerate, CMO_MSG_PRINCSHORT_PAYBACK,
       r->pr_subtype == CMO_PAY_SEQUENTIAL ? "sequential" : "pro_rata",
       r->pr_class ? "CLASS" : "BLOCK", cm_longname(&k->class_name));
}

void check_princshort(cmop deal, const prp *r) {
  if (r->pr_paywhat != kPwPrincshortLoss || !cm_errchk_applies(deal, kModerate)) return;
  const bool sequential = r->pr_subtype == CMO_PAY_SEQUENTIAL;
  if (!sequential && r->pr_subtype != CMO_PAY_PRO_RATA) {
    fail(deal, kModerate, CMO_MSG_PRINCSHORT_UNKNOWN, r->pr_class ? "CLASS" : "BLOCK");
    return;
  }
  // A SEQUENTIAL rule is meant to have a single segment (check_by_kind fails a second one), so
  // only the first is read; the minimum also covers a rule with no segments.
  const int32_t nsegs = sequential ? std::min<int32_t>(1, r->pr_nsegs) : r->pr_nsegs;
  for (int32_t i = 0; i < nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next) {
      if (r->pr_class) {
        check_payback(deal, r, class_no(deal, a->pra_code));
      } else if (!sequential && a->pra_trno >= 0 && a->pra_objp) {
        // In a PRO_RATA rule, an argument with a tranche number and an object is checked through
        // all blocks of that tranche, not just through the block number in pra_code.
        const trp t = cmo_trancheno_p(deal, a->pra_trno);
        for (const trblk *l = t ? t->t_blocks : nullptr; l; l = l->next) {
          // A list entry may lack the block pointer; its number is then looked up instead.
          const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
          if (b) check_payback(deal, r, b->blk_classp);
        }
      } else if (is_block(deal, a->pra_code)) {
        check_payback(deal, r, cmo_blockno_p(deal, a->pra_code)->blk_classp);
      } else {
        cm_block_errdieno(deal, a->pra_code);
      }
    }
}

// These pay-whats may share a section with one another. WRITEUP_PRINCSHORT_LOSS counts as a
// writeup here, though the message does not list it.
bool writedown_kind(int8_t pw) {
  return pw == CMO_PW_WRITEDOWN || pw == CMO_PW_WRITEUP || pw == CMO_PW_WRITEUP_PRINCSHORT_LOSS ||
         pw == CMO_PW_LOSS_INTEREST;
}

// The two flags describe the block as a whole and are read here, not set, so they must be in place
// before the walk. Each rule is held against them, so the position of the odd rule in the list
// makes no difference.
void check_purity(cmop deal, const payrule *block, const prp *r) {
  if (block->pb_writedown_pay && !writedown_kind(r->pr_paywhat))
    fail(deal, kFatal, CMO_MSG_WRITEDOWN_MIXED);
  if (block->pb_notional_pay && r->pr_paywhat != CMO_PW_NOTIONAL_BALANCE)
    fail(deal, kFatal, CMO_MSG_NOTIONAL_MIXED);
}

void check_servfee(cmop deal, const prp *r) {
  const prap *a = r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr;
  // A missing argument is read as group 0, which passes on any deal, with or without a ROOT_LIST.
  const int32_t g = a ? a->pra_code : 0;
  if (g == 0 || !cm_errchk_applies(deal, kSerious)) return;
  if (!cm_rootlist_deal(deal) || !cm_rootlist_entry(deal, g))
    fail(deal, kSerious, CMO_MSG_SERVFEE_ROOT_LIST);
}

// CASH_ACCOUNT(groupno): checked at any level.
void check_cash_account(cmop deal, const prap *a) {
  if (!a) return;
  // With a positive amount the argument is not taken as a group number, so the check ends here and
  // does not go on to read pra_code as one.
  if (a->pra_amount > 0.0) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_CASH_ACCOUNT_SYNTAX, "", "");
    return;
  }
  const int32_t g = a->pra_code;
  if (g <= 0) return;
  // The tests run from the general to the particular and give one message at most: group 3 in a
  // deal without a class tree gets the class tree message, and the ROOTLIST is not consulted.
  if (!cm_deal_has_class_tree(deal))
    cm_errdie(deal, 0, nullptr, CMO_MSG_CASH_ACCOUNT_NO_TREE, "", "");
  else if (!cm_rootlist_deal(deal))
    cm_errdie(deal, 0, nullptr, CMO_MSG_CASH_ACCOUNT_NO_ROOTLIST, "", "");
  else if (!cm_rootlist_entry(deal, g))
    cm_errdie(deal, 0, nullptr, CMO_MSG_CASH_ACCOUNT_NOT_ROOT_ENTRY, "", "");
}

// Looks only at the block's first WHEN rule: it must be a date condition with CROSSOVER as the
// second argument of its first segment. The tests on the segment count and the pointers come
// first, since the last step follows them.
bool crossover_block(const payrule *block) {
  const prp *w = block->pb_when;
  if (!w || w->pr_subtype != kWhenDate || w->pr_nsegs < 1 || !w->pr_segs[0]) return false;
  const prap *second = w->pr_segs[0]->pra_next;
  return second && second->pra_code == kCrossover;
}

// PRINCIPAL rules: the principal-paid marks, CONSTANT_RATIO tolerances, RATIO amounts and the
// CASH_ACCOUNT and BUY_COLLAT arguments.
void mark_principal(pay_state &s, prp *r) {
  cmop deal = s.deal;
  const uint8_t kind = r->pr_subtype;
  // Rules turned away here leave blk_princ_paid_by_rules as it was, and none of the steps below
  // run for them.
  if (r->pr_paywhat != CMO_PW_PRINCIPAL || kind == CMO_PAY_COUPON ||
      kind == CMO_PAY_CREDIT_ENHANCEMENT || kind == CMO_PAY_AS_INTEREST || crossover_block(s.block))
    return;
  // In a CONSTANT_RATIO rule only the first segment counts as paid; blocks named in later segments
  // get neither the mark nor the zero tolerance.
  const int32_t nsegs = kind == CMO_PAY_CONSTANT_RATIO ? std::min<int32_t>(1, r->pr_nsegs)
                                                       : r->pr_nsegs;
  for (int32_t i = 0; i < nsegs; ++i) {
    if (!r->pr_class)
      for_blocks(deal, r, i, i + 1, false, [&](blkp b, const prap *) {
        b->blk_princ_paid_by_rules = 1;
        if (kind == CMO_PAY_CONSTANT_RATIO) b->blk_paydown_tol = 0.0;
      });
    prap *first = r->pr_segs[i];
    // The leading number of a RATIO segment moves from the code to the amount: code 3 becomes
    // amount 3 under PRA_CODE_AMOUNT. This changes the rule itself, so check_by_kind, which runs
    // later, sees the converted form. A negative code is left alone.
    if (kind == CMO_PAY_RATIO && first && first->pra_code >= 0) {
      first->pra_amount = first->pra_code;
      first->pra_code = PRA_CODE_AMOUNT;
    }
    if (kind == CMO_PAY_CASH_ACCOUNT) check_cash_account(deal, first);
    if (kind == CMO_PAY_BUY_COLLAT) {
      pool *loan = nullptr;
      // Only the call itself matters here; the loan it hands back is not used.
      find_buy_collat_loan(deal, first, &loan);
    }
  }
}

void mark_writedowns_and_caps(pay_state &s, const prp *r) {
  cmop deal = s.deal;
  // A non-CLASS writeup with INCLUDING_PAIDDOWN sets the walk's flag to 2, but a 1 already there
  // is kept.
  if (r->pr_paywhat == CMO_PW_WRITEUP || r->pr_paywhat == CMO_PW_WRITEUP_PRINCSHORT_LOSS) {
    if (!r->pr_class && r->pr_kind == CMO_PRK_INCLUDING_PAIDDOWN &&
        s.walk.writeup_incl_paiddown != 1)
      s.walk.writeup_incl_paiddown = 2;
  }
  if (r->pr_paywhat != kPwCouponcapShort) return;
  auto mark = [&](blkp b) {
    // The vector is indexed by block number and grows on demand: marking block 7 in an empty one
    // makes it eight long, with entries 0 to 6 zero. A reader must take a block number past the
    // end as not marked.
    if (s.walk.cpncap_short_paid.size() <= static_cast<size_t>(b->blk_no))
      s.walk.cpncap_short_paid.resize(static_cast<size_t>(b->blk_no) + 1, 0);
    s.walk.cpncap_short_paid[static_cast<size_t>(b->blk_no)] = 1;
  };
  if (!r->pr_class) {
    for_blocks(deal, r, 0, r->pr_nsegs, false, [&](blkp b, const prap *) { mark(b); });
    return;
  }
  // A CLASS rule marks the blocks in the class's own list. Null entries are passed over, and
  // class_no reports a class number out of range.
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next)
      if (const classp k = class_no(deal, a->pra_code))
        for (int32_t j = 0; j < k->class_nblocks; ++j)
          if (k->class_vblocks && k->class_vblocks[j]) mark(k->class_vblocks[j]);
}

int32_t proportion_segments(const payrule *block, bool *any) {
  *any = false;
  // The result is the segment count of the last PROPORTION rule, or -1 when there is none. The
  // callers here use only *any, to tell whether such a rule exists.
  int32_t n = -1;
  for (const prp *p = block->pb_subject; p; p = p->pr_next)
    if (p->pr_subtype == kSubjProportion) {
      *any = true;
      n = p->pr_nsegs;
    }
  return n;
}

// Every PROPORTION rule of the block must have the pay rule's segment count.
bool proportions_match(const payrule *block, int32_t nsegs, int32_t *found) {
  // The first mismatch ends the search and puts its count in *found: a pay rule of 3 segments
  // against PROPORTION rules of 3 and 2 gives 2. A block without a PROPORTION rule matches, so a
  // caller that requires one must test for it separately.
  for (const prp *p = block->pb_subject; p; p = p->pr_next)
    if (p->pr_subtype == kSubjProportion && p->pr_nsegs != nsegs) {
      *found = p->pr_nsegs;
      return false;
    }
  return true;
}

void check_credit_rule(pay_state &s, prp *r) {
  cmop deal = s.deal;
  const payrule *block = s.block;
  bool any = false;
  proportion_segments(block, &any);
  int32_t found = 0;
  // With 3 segments and no PROPORTION rule, proportions_match passes and the test of any is what
  // fails. EXCESS fails with several segments even when the counts agree. REIMBURSE_PRO_RATA rules
  // skip all three tests.
  if (r->pr_kind != CMO_PRK_REIMBURSE_PRO_RATA && r->pr_nsegs > 1) {
    if (!proportions_match(block, r->pr_nsegs, &found))
      fail(deal, kFatal, CMO_MSG_CREDIT_PROPORTION_SEGS, r->pr_nsegs, found);
    if (!any) fail(deal, kFatal, CMO_MSG_CREDIT_PROPORTION_NEEDED, r->pr_nsegs);
    if (r->pr_kind == CMO_PRK_EXCESS) fail(deal, kFatal, CMO_MSG_CREDIT_EXCESS_SEGS);
  }
  // A missing FROM is excused by what the block's first pay rule is, which need not be the rule
  // being checked.
  const prp *first_pay = block->pb_pay;
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    for (prap *a = r->pr_segs[i]; a; a = a->pra_next) {
      // expand_pra_trname leaves CREDIT_ENHANCEMENT pay rules alone, so the argument may still
      // hold just a name.
      const credp c = a->pra_objp ? static_cast<credp>(a->pra_objp)
                                  : get_credit_credp_choice(deal, cm_prap_name(a));
      if (!c) {
        fail(deal, kFatal, CMO_MSG_CREDIT_UNKNOWN, cm_prap_name(a));
        continue;
      }
      // The same numbering as in resolve_credit: credit number 0 becomes code 1. With the object
      // stored, a later pass needs no lookup by name.
      a->pra_code = c->cr_number + 1;
      a->pra_objp = c;
      // An enhancement funded by rules may have FROM, SUBJECT TO and several segments; the
      // continue keeps it from the three bans below, which hold for other funding.
      if (c->cr_fund_from == CMO_CRED_RULES) {
        const bool excused = (cm_deal_has_class_tree(deal) && first_pay->pr_class) ||
                             first_pay->pr_kind == CMO_PRK_EXCESS;
        if (!block->pb_from && !excused) fail(deal, kModerate, CMO_MSG_CREDIT_NEEDS_FROM);
        continue;
      }
      if (block->pb_from) fail(deal, kFatal, CMO_MSG_CREDIT_NO_FROM);
      if (block->pb_subject) fail(deal, kFatal, CMO_MSG_CREDIT_NO_SUBJECT);
      if (r->pr_nsegs > 1) fail(deal, kFatal, CMO_MSG_CREDIT_NO_SEMICOLONS);
    }
}

void check_expense_rule(pay_state &s, const prp *r) {
  cmop deal = s.deal;
  const prap *first = r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr;
  // Two arguments in one segment need the SEQUENTIAL keyword, while two or more segments need
  // PRO_RATA. One segment with a single argument needs neither.
  if (r->pr_nsegs == 1 && first && first->pra_next && r->pr_loss_order != CMO_PAY_SEQUENTIAL)
    fail(deal, kFatal, CMO_MSG_EXPENSE_SEQUENTIAL);
  if (r->pr_nsegs >= 2 && r->pr_loss_order != CMO_PAY_PRO_RATA)
    fail(deal, kFatal, CMO_MSG_EXPENSE_PRO_RATA, r->pr_nsegs);
  int32_t found = 0;
  // Unlike in check_credit_rule, a single segment is compared too: one segment against a
  // PROPORTION of two fails.
  if (!proportions_match(s.block, r->pr_nsegs, &found))
    fail(deal, kFatal, CMO_MSG_EXPENSE_PROPORTION_SEGS, r->pr_nsegs, found);
  bool any = false;
  proportion_segments(s.block, &any);
  // Several segments without a PROPORTION rule are refused only for EXCESS.
  if (r->pr_nsegs > 1 && r->pr_kind == CMO_PRK_EXCESS && !any)
    fail(deal, kFatal, CMO_MSG_EXPENSE_EXCESS, r->pr_nsegs);
}

void check_by_kind(pay_state &s, prp *r) {
  cmop deal = s.deal;
  switch (r->pr_subtype) {
  case kPayAccrue:
    // The blocks an ACCRUE rule accretes are accrual blocks (their tranche is an accrual
    // tranche); a CLASS ACCRUE accretes classes, not named blocks.
    if (!r->pr_class)
      for_blocks(deal, r, 0, 1, false, [](blkp b, const prap *) { b->blk_rule_accrual = 1; });
    break;
  case CMO_PAY_SEQUENTIAL:
    if (r->pr_nsegs > 1) fail(deal, kFatal, CMO_MSG_NO_SEMICOLONS);
    // A second argument in the first segment is enough to fail, whatever its code.
    if (r->pr_paywhat == kPwNegam && r->pr_nsegs > 0 && r->pr_segs[0] && r->pr_segs[0]->pra_next)
      fail(deal, kFatal, CMO_MSG_NEGAM_MULTIPLE);
    break;
  case CMO_PAY_PRO_RATA:
    // Keywords are refused only when the rule has one segment; once a semicolon divides it, this
    // test no longer applies.
    if (r->pr_nsegs == 1)
      for (const prap *a = r->pr_segs[0]; a; a = a->pra_next)
        if (a->pra_code >= kArgkeyFirst && a->pra_code <= kArgkeyLast)
          fail(deal, kFatal, CMO_MSG_PRO_RATA_KEYWORD, argkey_list[a->pra_code - kArgkeyFirst]);
    break;
  case CMO_PAY_COUPON:
    if (r->pr_nsegs > 1) fail(deal, kFatal, CMO_MSG_COUPON_SEMICOLONS);
    break;
  case CMO_PAY_CREDIT_ENHANCEMENT: check_credit_rule(s, r); break;
  case CMO_PAY_CONCURRENT:
  case CMO_PAY_RATIO:
    if (r->pr_nsegs < 2) fail(deal, kFatal, CMO_MSG_NEEDS_SEMICOLON);
    if (!r->pr_class && r->pr_nsegs > 1 &&
        (r->pr_paywhat == CMO_PW_PRINCIPAL || r->pr_paywhat == CMO_PW_BALANCE) &&
        !cm_skip_non_fatal_error(deal) && cm_errchk_applies(deal, kSerious))
      for_blocks(deal, r, 0, r->pr_nsegs, false, [&](blkp b, const prap *) {
        // Blocks with blk_notional 0 or kNotionalRules may be paid; any other value fails.
        if (b->blk_notional != 0 && b->blk_notional != kNotionalRules)
          fail(deal, kSerious, CMO_MSG_PAY_NOTIONAL, dbgname_from_blockno(deal, b->blk_no).c_str());
      });
    break;
  case kPaySameas: validate_pay_sameas_rules(deal, r); break;
  case CMO_PAY_EXPENSE: check_expense_rule(s, r); break;
  default: break;
  }
}

// Numbers out of range are passed over here without a message.
void mark_classes(cmop deal, const prp *r) {
  if (!r->pr_class) return;
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    for (const prap *a = r->pr_segs[i]; a; a = a->pra_next)
      if (a->pra_code >= 1 && a->pra_code <= deal->items.cmo_nclasses)
        if (const classp k = cmo_classno_p(deal, a->pra_code)) k->class_named_by_rule = 1;
}

// The rule-paid interest level only rises: 1 a PREPAYPENALTY rule pays the block, 2 an
// interest rule does.
void raise_rule_paid_int(blkp b, uint8_t level) {
  // The order of the rules thus makes no difference: a block at 2 stays there when a PREPAYPENALTY
  // rule follows.
  if (b->blk_rule_paid_int < level) b->blk_rule_paid_int = level;
}

// INTEREST and MORE_INTEREST rules (not CLASS, COUPON or SERVFEE) raise the level of every block
// they name to 2 and count, once a rule, the interest rules that name the block.
void mark_interest(pay_state &s, const prp *r) {
  const bool interest = r->pr_paywhat == CMO_PW_INTEREST || r->pr_paywhat == kPwMoreInterest;
  if (!interest || r->pr_class || r->pr_subtype == CMO_PAY_COUPON ||
      r->pr_subtype == CMO_PAY_SERVFEE)
    return;
  // Collects distinct blocks, so a rule naming blocks 4, 4 and 5 adds one to the count of block 4
  // and one to that of block 5.
  std::vector<blkp> named;
  for_blocks(s.deal, r, 0, r->pr_nsegs, false, [&](blkp b, const prap *) {
    raise_rule_paid_int(b, 2);
    if (std::find(named.begin(), named.end(), b) == named.end()) named.push_back(b);
  });
  // The count stops at 255, as wrapping round to 0 would read as no interest rule at all.
  for (blkp b : named)
    if (b->blk_explicit_int_rules < UINT8_MAX) ++b->blk_explicit_int_rules;
}

// A PREPAYPENALTY rule without CLASS: every argument of its first segment is a block, whose
// level rises to 1.
void mark_prepaypenalty(pay_state &s, const prp *r) {
  if (r->pr_paywhat != CMO_PW_PREPAYPENALTY || r->pr_class || r->pr_nsegs < 1) return;
  // SAMEAS arguments hold no block numbers, so the plain walk below would report them or mark the
  // wrong block.
  if (r->pr_subtype == kPaySameas) {
    for_blocks(s.deal, r, 0, 1, false, [](blkp b, const prap *) { raise_rule_paid_int(b, 1); });
    return;
  }
  // Walked directly and not through for_blocks, which would pass over an argument that is not a
  // block where this has to report it.
  for (const prap *a = r->pr_segs[0]; a; a = a->pra_next) {
    if (is_block(s.deal, a->pra_code)) raise_rule_paid_int(cmo_blockno_p(s.deal, a->pra_code), 1);
    else cm_block_errdieno(s.deal, a->pra_code);
  }
}

void check_pay_rule(pay_state &s, prp *r) {
  cmop deal = s.deal;
  const prap *first = r->pr_nsegs > 0 ? r->pr_segs[0] : nullptr;
  // Must come before the checks, because fail reads the record number from the deal. The first
  // argument's record is preferred, and the rule's own serves when there is no argument.
  deal->lineno = first ? first->pra_lineno : r->pr_lineno;
  check_class_interest(s, r);
  check_princshort(deal, r);
  check_purity(deal, s.block, r);
  if ((r->pr_paywhat == CMO_PW_INTEREST || r->pr_paywhat == kPwMoreInterest) && !r->pr_class &&
      r->pr_subtype == CMO_PAY_SERVFEE)
    check_servfee(deal, r);
  mark_interest(s, r);
  mark_principal(s, r);
  if (r->pr_paywhat == CMO_PW_PREPAYPENALTY && r->pr_class) fail(deal, kSerious, CMO_MSG_CLASS_YM);
  mark_prepaypenalty(s, r);
  mark_writedowns_and_caps(s, r);
  check_by_kind(s, r);
  mark_classes(deal, r);
}

// The pay kinds whose arguments name no tranche of the EXCHANGE test.
bool passed_over(uint8_t kind) {
  // Codes of these kinds can be small numbers that are not blocks, such as a CASH_ACCOUNT group or
  // a credit number plus one. Without this test, group 1 would pass is_block and be compared as
  // block 1.
  switch (kind) {
  case CMO_PAY_CREDIT_ENHANCEMENT:
  case CMO_PAY_SERVFEE:
  case CMO_PAY_CASH_ACCOUNT:
  case CMO_PAY_RECOLLAT:
  case kPayNowhere:
  case CMO_PAY_BUY_COLLAT:
  case CMO_PAY_EXPENSE:
  case kPayHedge:
  case CMO_PAY_SELL_COLLAT: return true;
  default: return false;
  }
}

bool is_exchange(const tranche *t) { return t && t->t_kind == CMO_TK_EXCHANGE; }

} // namespace

// Returns 1 when the first tranche found is an EXCHANGE tranche, even if a check has failed, and 0
// otherwise. If an ordinary tranche comes first and an EXCHANGE one follows, the mix is reported
// and the result is still 0.
int validate_pay_exchange_rules(cmop deal, const payrule *block) {
  if (block->pb_writedown_pay) return 0;
  bool classes = false, accrue = false;
  const tranche *first = nullptr;
  for (const prp *r = block->pb_pay; r; r = r->pr_next) {
    if (r->pr_class) {
      classes = true;
      continue;
    }
    if (passed_over(r->pr_subtype)) continue;
    if (r->pr_subtype == kPayAccrue) accrue = true;
    for_blocks(deal, r, 0, r->pr_nsegs, false, [&](blkp b, const prap *) {
      const trp t = trp_from_blockno(deal, b->blk_no);
      if (!t) return;
      // Each later tranche is compared with the first one only, which is enough to find a mix.
      if (!first) first = t;
      else if (is_exchange(first) != is_exchange(t))
        cm_rule_check_fail(deal, kFatal, r->pr_lineno, CMO_MSG_EXCHANGE_MIXED,
                           cm_longname(&first->t_name), cm_longname(&t->t_name));
    });
  }
  // is_exchange is false for null, so a block whose rules name no tranche leaves here. Past this
  // point the pay list is known to be non-empty, so pay can be followed without a test.
  if (!is_exchange(first)) return 0;
  const prp *pay = block->pb_pay;
  // The rules' own record numbers are passed, since validate_pay_rules calls this before
  // check_pay_rule sets the deal's.
  if (classes) cm_rule_check_fail(deal, kFatal, pay->pr_lineno, "%s", CMO_MSG_EXCHANGE_CLASSES);
  if (block->pb_from)
    cm_rule_check_fail(deal, kFatal, block->pb_from->pr_lineno, "%s", CMO_MSG_EXCHANGE_FROM);
  const prap *a = pay->pr_nsegs > 0 ? pay->pr_segs[0] : nullptr;
  // The limit is asked for only when some rule is an ACCRUE rule. MAX counts only as the very
  // first argument of the block's first pay rule, which need not be the ACCRUE rule.
  if (!block->pb_subject && accrue && !(a && a->pra_code == kMax))
    cm_rule_check_fail(deal, kFatal, pay->pr_lineno, "%s", CMO_MSG_EXCHANGE_LIMIT);
  return 1;
}

void validate_pay_writedown_rules(cmop deal, const payrule *block) {
  if (!cm_errchk_applies(deal, kSerious)) return;
  for (const prp *r = block->pb_pay; r; r = r->pr_next) {
    if (r->pr_subtype != CMO_PAY_PRO_RATA || r->pr_nsegs != 1 ||
        r->pr_paywhat != CMO_PW_WRITEDOWN || r->pr_class)
      continue;
    // Counts the payees: ORIGINAL_RATIO followed by block 4 gives 1 and passes, while a hold with
    // its variable followed by blocks 4 and 5 gives 2 and fails.
    int32_t count = 0;
    for (const prap *a = r->pr_segs[0]; a; a = a->pra_next) {
      if (is_hold(a->pra_code)) {
        // A hold at the end of the segment has no variable to step over; moving on would leave a
        // null pointer for the loop's own step to follow.
        if (!a->pra_next) break;
        a = a->pra_next; // the hold's variable
        continue;
      }
      if (a->pra_code == kOriginalRatioKey || a->pra_code == kProRataKey) continue;
      ++count;
    }
    const int32_t line = r->pr_segs[0] ? r->pr_segs[0]->pra_lineno : r->pr_lineno;
    if (count > 1) cm_rule_check_fail(deal, kSerious, line, "%s", CMO_MSG_WRITEDOWN_COMMA);
  }
}

void validate_pay_rules(cmop deal, payrule *block, cmo_rule_walk &walk) {
  validate_pay_exchange_rules(deal, block);
  pay_state s{deal, block, walk, {}};
  for (prp *r = block->pb_pay; r; r = r->pr_next) check_pay_rule(s, r);
  // Clears the record number so that later messages are not tied to the last rule checked.
  deal->lineno = 0;
  // A class tree pays through class accounts, whose interest the rules pay.
  if (deal->items.cmo_root_classp) cm_set_rules_pay_interest(deal);
}
