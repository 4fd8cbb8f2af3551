// The checks on parsed payment rules, on records built by hand: SUBJECT NON_MONTHLY, PAY
// CONCURRENT against the block's SUBJECT rules, PAY CASH_ACCOUNT in root-listed deals, the group
// membership inside START_GROUP_RULES sections, class tranches in block PRO_RATA rules, and
// WHEN lists that can never hold.
#include "parser/rules/rule_syntax_checks.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "parser/front/expr_prepare.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_sections.h"
#include "parser/rules/rules_fixture.h"

namespace {

// Records of a rule block built by hand: each record gets its segments, each segment one
// argument with the given code.
struct HandRules {
  // The lists and segments keep raw pointers to these elements. A deque leaves its elements in
  // place when it grows at the end, whereas a vector would move them and break every link made so
  // far.
  std::deque<prp> records;
  std::deque<prap> args;
  std::deque<std::vector<argsect>> segs;
  // The block's lists point into the deques above, so it can be used only while this object lives,
  // and a copy would still point at the records of the original.
  payrule block;

  // Each code becomes a segment of its own, so {1, 1, 1} gives three segments of one argument.
  // Taking the address of the list head lets an empty list and a filled one be handled alike: the
  // walk stops at the first null link and the record is put there, which keeps the order of the
  // calls.
  prp *add(prp **list, uint8_t subtype, std::vector<int32_t> codes, int32_t kind = 0) {
    prp &r = records.emplace_back();
    r.pr_subtype = subtype;
    r.pr_kind = kind;
    auto &v = segs.emplace_back();
    for (int32_t code : codes) {
      prap &a = args.emplace_back();
      a.pra_code = code;
      // With -1 the argument names no tranche by number; a test that needs one sets the number or
      // the name afterwards.
      a.pra_trno = -1;
      v.push_back(&a);
    }
    // The array address is taken after the last push_back, because growth of the vector may move
    // its storage.
    r.pr_segs = v.data();
    r.pr_nsegs = static_cast<int32_t>(v.size());
    while (*list) list = &(*list)->pr_next;
    *list = &r;
    return &r;
  }
};

// Runs the check on the record; the message raised, or "" when none.
std::string check(RuleDeal &d, int32_t type, HandRules &h, prp *r) {
  // The message is read only after a jump, so text left by an earlier check on the same deal is
  // not taken for a new refusal.
  if (d.land([&] { pars_rule_syntax_check(&d.deal, type, &h.block, r); }) == 0) return "";
  return d.msg();
}

TEST(RuleSyntaxChecks, NonMonthlyAndConcurrent) {
  struct Case {
    const char *reason;
    int32_t kind;
    std::vector<int32_t> subject_codes; // NON_MONTHLY's first segment
    int32_t pay_segments;               // CONCURRENT's segments; 0 no PAY record
    std::vector<uint8_t> subjects;      // further SUBJECT subtypes of the block
    // This count is given to each further SUBJECT record, BALANCE_SCHED as well as PROPORTION.
    int32_t proportion_segments;
    std::string message;
  } cases[] = {
      {"ENFORCE NON_MONTHLY()", CMO_PRK_ENFORCE, {PRA_CODE_EMPTY}, 0, {}, 0, ""},
      {"NON_MONTHLY() without ENFORCE or ASIS", 0, {PRA_CODE_EMPTY}, 0, {}, 0,
       CMO_MSG_NON_MONTHLY_KIND},
      {"ASIS NON_MONTHLY(1)", CMO_PRK_ASIS, {1}, 0, {}, 0, CMO_MSG_NON_MONTHLY_ARGS},
      {"CONCURRENT over 3, PROPORTION over 2", CMO_PRK_ENFORCE, {PRA_CODE_EMPTY}, 3,
       {CMO_SUBJ_PROPORTION}, 2,
       "CONCURRENT( ... ) has 3 arguments but its subject to : PROPORTION( ... ) line only has "
       "2 arguments.  They must be equal."},
      {"CONCURRENT without a PROPORTION rule", CMO_PRK_ENFORCE, {PRA_CODE_EMPTY}, 2, {}, 0,
       CMO_MSG_CONCURRENT_NEEDS_SUBJ},
      {"CONCURRENT with BALANCE_SCHED", CMO_PRK_ENFORCE, {PRA_CODE_EMPTY}, 2,
       {CMO_SUBJ_BALANCE_SCHED}, 2, ""},
      {"CONCURRENT with equal PROPORTION", CMO_PRK_ENFORCE, {PRA_CODE_EMPTY}, 2,
       {CMO_SUBJ_PROPORTION}, 2, ""},
  };
  for (const Case &c : cases) {
    RuleDeal d(CMO_ERRCHK_MODERATE);
    HandRules h;
    // The NON_MONTHLY record is built for every row. In the CONCURRENT rows it is merely another
    // SUBJECT rule of the block, so "without a PROPORTION rule" means a list that has a rule but
    // no suitable one, not an empty list.
    prp *nm = h.add(&h.block.pb_subject, CMO_SUBJ_NON_MONTHLY, c.subject_codes, c.kind);
    for (uint8_t s : c.subjects)
      h.add(&h.block.pb_subject, s, std::vector<int32_t>(c.proportion_segments, 1));
    // The check looks at one record with its statement type, so both move to the PAY record when
    // the row has one; the SUBJECT rules are then reached through the block.
    prp *target = nm;
    int32_t type = CMO_RS_SUBJECT;
    if (c.pay_segments) {
      target = h.add(&h.block.pb_pay, CMO_PAY_CONCURRENT, std::vector<int32_t>(c.pay_segments, 1));
      type = CMO_RS_PAY;
    }
    const std::string got = check(d, type, h, target);
    // An empty expected text needs an equality test, since find("") succeeds in any string and
    // would let an unexpected message pass.
    if (c.message.empty()) EXPECT_EQ(got, "") << c.reason;
    else EXPECT_NE(got.find(c.message), std::string::npos) << c.reason << ": " << got;
    // The hand-built records belong to h and not to a deal, so the same ones can be checked again
    // under a deal with a lower level.
    RuleDeal below(CMO_ERRCHK_MODERATE - 1);
    EXPECT_EQ(check(below, type, h, target), "") << c.reason << " below MODERATE";
  }
}

TEST(RuleSyntaxChecks, CashAccountInRootListedDeals) {
  // Without a root group the code is measured against the two subclasses of ROOT: 2 passes, 3 and
  // 0 are raised. With group 0 as ROOT_LIST it is taken as a group number whose first parent must
  // be 0, so 2 is now raised although there are two classes, because group 2 has parent 1.
  struct Case {
    const char *reason;
    bool group0_root_list;
    int32_t code;
    bool named;
    bool child;
    bool raised;
  } cases[] = {
      {"root class count: 2 of 2", false, 2, false, false, false},
      {"root class count: 3 of 2", false, 3, false, false, true},
      {"not positive", false, 0, false, false, true},
      {"named: resolved later", false, 3, true, false, false},
      {"child deal", false, 3, false, true, false},
      {"ROOT_LIST group 0: first parent 0", true, 1, false, false, false},
      {"ROOT_LIST group 0: first parent 1", true, 2, false, false, true},
  };
  for (const Case &c : cases) {
    RuleDeal d(CMO_ERRCHK_MODERATE);
    classp s1 = d.add_class("S1", {1});
    classp s2 = d.add_class("S2", {3});
    classp root = d.add_class("ROOT", {}, {s1, s2});
    root->class_distrib_class = CMO_DISTRIB_ROOTLIST;
    d.deal.items.cmo_root_classp = root;
    group *g0 = d.add_group(0);
    group *g1 = d.add_group(1);
    group *g2 = d.add_group(2);
    // The groups borrow these local arrays, which end before the deal does, so the pointers are
    // cleared at the bottom of the loop.
    int16_t parent0[] = {0}, parent1[] = {1};
    g1->gp_vparents = parent0;
    g1->gp_nparents = 1;
    g2->gp_vparents = parent1;
    g2->gp_nparents = 1;
    if (c.group0_root_list) {
      d.deal.grp.cmo_root_group = g0;
      d.deal.grp.cmo_root_kind = CMO_ROOT_KIND_ROOT_LIST;
    }
    if (c.child) d.deal.parent = &d.deal; // any parent makes a child deal
    HandRules h;
    prp *pay = h.add(&h.block.pb_pay, CMO_PAY_CASH_ACCOUNT, {c.code});
    // The name goes on the argument just added. Its code stays 3, above the class count, and is
    // still accepted because a named argument is not judged by its number here.
    if (c.named) ItemModel::set_name(h.args.back().pra_trname, "G3");
    const std::string got = check(d, CMO_RS_PAY, h, pay);
    EXPECT_EQ(got.find(CMO_MSG_CASH_ACCOUNT_ROOTLIST) != std::string::npos, c.raised)
        << c.reason << ": " << got;
    // The deal was made its own parent, and that link is removed before the fixture releases it.
    d.deal.parent = nullptr;
    for (group *g : {g1, g2}) {
      g->gp_vparents = nullptr;
      g->gp_nparents = 0;
    }
  }
}

TEST(RuleSyntaxChecks, ItemsInsideStartGroupRulesBelongToTheGroup) {
  RuleDeal d(CMO_ERRCHK_MODERATE);
  d.deal.settle_date = 20200101; // recent enough for the membership check
  d.add_group(0);
  d.add_group(1);
  d.deal.items.start_group_rules_group = 1;
  HandRules h;
  prp *pay = h.add(&h.block.pb_pay, CMO_PAY_SEQUENTIAL, {1});
  // The item is known by name alone, as its tranche number is still -1. Block 2 of A was given no
  // group, so it counts as group 0 against section 1, and the message names the tranche without
  // the #2.
  ItemModel::set_name(h.args.back().pra_trname, "A#2");
  const std::string got = check(d, CMO_RS_PAY, h, pay);
  EXPECT_NE(got.find("Tranche \"A\" group 0 does not belong to the section --- START_GROUP_RULES: 1"),
            std::string::npos)
      << got;
  // Group 0 stands for no open section. The same record now passes, so the refusal came from the
  // section and not from the argument.
  d.deal.items.start_group_rules_group = 0;
  EXPECT_EQ(check(d, CMO_RS_PAY, h, pay), "") << "outside the section";
}

TEST(RuleSyntaxChecks, ClassTranchesInBlockProRata) {
  RuleDeal d(CMO_ERRCHK_SERIOUS);
  trp c = d.add_tranche(3, "CLS", 1);
  c->t_kind = CMO_TK_CLASS;
  prap arg;
  arg.pra_trno = 3;
  arg.pra_objp = c;
  EXPECT_NE(d.land([&] { disallow_class_tranche(&d.deal, &arg); }), 0);
  EXPECT_NE(d.msg().find("Class \"CLS\" used in block PAY: PRO_RATA. Use tranche or block instead"),
            std::string::npos)
      << d.msg();
  // Each row alters one condition of the refused case above. The ordinary-tranche row keeps the
  // pointer to CLS but changes the number to 1, so the number decides which tranche is judged,
  // while the pointer tells whether the argument is resolved.
  struct Case {
    const char *reason;
    int32_t level;
    int16_t trno;
    bool resolved;
  } quiet[] = {
      {"below SERIOUS", CMO_ERRCHK_FATAL, 3, true},
      {"no tranche named", CMO_ERRCHK_SERIOUS, -1, true},
      {"not resolved", CMO_ERRCHK_SERIOUS, 3, false},
      {"an ordinary tranche", CMO_ERRCHK_SERIOUS, 1, true},
  };
  for (const Case &q : quiet) {
    RuleDeal e(q.level);
    trp t = e.add_tranche(3, "CLS", 1);
    t->t_kind = CMO_TK_CLASS;
    prap a;
    a.pra_trno = q.trno;
    a.pra_objp = q.resolved ? t : nullptr;
    EXPECT_EQ(e.land([&] { disallow_class_tranche(&e.deal, &a); }), 0) << q.reason;
  }
  // A null argument is accepted quietly even at the level where the class was refused.
  EXPECT_EQ(d.land([&] { disallow_class_tranche(&d.deal, nullptr); }), 0);
}

TEST(RuleSyntaxChecks, WhenRuleAlwaysFalse) {
  // Conditions not followed by OR must hold together, so one constant false term settles the list:
  // {"1", "0"} gives 1. NOT turns constant 0 into true and gives 0, and a term with a variable
  // such as V1 cannot be decided beforehand, so it gives 0 too.
  struct Case {
    const char *reason;
    std::vector<const char *> conditions; // IS_TRUE conditions in order
    int32_t kind;                         // of the first
    bool or_next;                         // the first is followed by OR
    int expect;
  } cases[] = {
      {"constant 0", {"0"}, 0, false, 1},
      {"NOT and constant 0", {"0"}, CMO_PRK_NOT, false, 0},
      {"0.00001 is not true", {"0.00001"}, 0, false, 1},
      {"true, then false", {"1", "0"}, 0, false, 1},
      {"followed by OR: not counted", {"0"}, 0, true, 0},
      {"not constant", {"V1"}, 0, false, 0},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    HandRules h;
    std::vector<exprp> exprs;
    for (const char *text : c.conditions) {
      h.add(&h.block.pb_when, CMO_WHEN_IS_TRUE, {PRA_CODE_EXPR});
      // add() has just appended the argument, so back() is the one that receives the formula.
      // HandRules does not free formulas, hence the separate list that is released after the
      // check.
      h.args.back().pra_expr = cm_pars_expr_str(&d.deal, text);
      exprs.push_back(h.args.back().pra_expr);
    }
    // Kind and OR mark are set on the first condition alone, once the list is built; the later
    // ones keep their defaults.
    h.records.front().pr_kind = c.kind;
    h.records.front().pr_or_next = c.or_next;
    EXPECT_EQ(cm_when_rule_always_false(&d.deal, h.block.pb_when), c.expect) << c.reason;
    for (exprp e : exprs) free_expr_unlink(e);
  }
  RuleDeal d;
  // An empty WHEN list sets no condition that could fail, so it is not reported as false.
  EXPECT_EQ(cm_when_rule_always_false(&d.deal, nullptr), 0);
}

} // namespace
