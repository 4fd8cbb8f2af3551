// Shifting-interest clauses read by pars_shiftint_info on a hand-built rule, the item lists, the
// old class words and REDUCE_WHEN with its refusals.
#include "parser/sections/shifting_interest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// Classes SENIOR (blocks 1, 2) and M (block 3) under ROOT; groups 0 to 2; tranches A, M.
struct ShiftDeal : RecordDeal {
  // The rule owns the head of the calculation list. The constructor points it at first, so calcs()
  // can walk from here over whatever records the parser links on.
  cmo_pr_rule rule;
  // The record handed to the parser to fill in for the first group or item list. Tests can read it
  // directly as d.first, which is the same object as calcs()[0].
  cmo_pr_calc first;
  // The level goes to RecordDeal and decides how strict parsing is: SENIOR PREPAYMENTS P = 1 is
  // accepted at level 0 and refused at level 1.
  explicit ShiftDeal(int32_t level = 0) : RecordDeal(level) {
    add_group(0);
    add_group(1);
    add_group(2);
    add_tranche(1, "A", 2);
    add_tranche(2, "M", 1);
    // The order of these calls fixes the numbering the tests rely on: SENIOR is classes[0] with
    // class_no 1, M is classes[1] with class_no 2, and ROOT is classes[2]. ROOT comes last because
    // it needs the pointers to its two subclasses.
    classp senior = add_class("SENIOR", {1, 2});
    classp m = add_class("M", {3});
    add_class("ROOT", {1, 2, 3}, {senior, m});
    // A recognisable value, set before parsing, so that a later record holding 77 too must have
    // got it from this one.
    first.rule_field = 77;
    rule.calcs = &first;
  }
  // The destructor body runs before members and base are destroyed, so deal, rule and first still
  // exist while the list is released. The embedded first record is passed along because it is a
  // member, not a separate allocation.
  ~ShiftDeal() { cm_free_pr_calcs(&deal, &rule, &first); }
  // Loads the text and runs the clause parser under the trap. The result is 0 when the parser
  // returned normally and non-zero when a report jumped out, with the text of the report in msg().
  int parse(const char *text) {
    set(text);
    return land([&] { pars_shiftint_info(&deal, &rule, &first); });
  }
  // Collects the records in list order. The pointers refer to the fixture's own list, so they must
  // not be used after the fixture is gone.
  std::vector<cmo_pr_calc *> calcs() {
    std::vector<cmo_pr_calc *> out;
    for (cmo_pr_calc *c = rule.calcs; c; c = c->next) out.push_back(c);
    return out;
  }
  // When a report jumps out, the assignment is not reached and *result keeps the caller's value.
  // The return value therefore has to be checked before the result means anything.
  int reduce_when(const char *text, int *result) {
    set(text);
    return land([&] { *result = pars_reduce_shift_when(&deal); });
  }
};

} // namespace

TEST(ShiftingInterest, OneClauseOneRecord) {
  ShiftDeal d;
  ASSERT_EQ(d.parse("SENIOR SCHEDULED + PREPAID GROUP 1 PERCENT = 70"), 0) << d.msg();
  const auto calcs = d.calcs();
  ASSERT_EQ(calcs.size(), 1u);
  const cmo_pr_calc &c = *calcs[0];
  // A single record is marked LAST, not FIRST. FIRST appears once another record follows it, as in
  // the next test.
  EXPECT_EQ(c.state, CMO_CALC_LAST);
  EXPECT_EQ(c.class_no, 1);
  EXPECT_EQ(c.group_no, 1);
  EXPECT_EQ(c.kind, 'P');
  EXPECT_EQ(c.p_items[CMO_COLL_P_SCHEDULED], 1);
  EXPECT_EQ(c.p_items[CMO_COLL_P_PREPAID], 1);
  EXPECT_EQ(c.p_items[CMO_COLL_P_LIQUIDATED], 0);
  EXPECT_NE(c.formula, nullptr);
  // -1 stands for no calculation variable. Slots are zero or more, so 0 could not serve as the
  // empty value.
  EXPECT_EQ(c.calc_var, -1);
  EXPECT_EQ(d.deal.sect.cmo_has_shiftint_rules, 1);
  EXPECT_EQ(d.deal.sect.cmo_shiftint_rules_done & 1, 1);
}

TEST(ShiftingInterest, FurtherGroupsAndItemLists) {
  ShiftDeal d;
  // A comma followed by GROUP keeps the class and the item list and opens a new record, here group
  // 2 with kind F. The second record names neither SENIOR nor the items, so both must be carried
  // over from the first.
  ASSERT_EQ(d.parse("SENIOR SCHEDULED + PREPAID GROUP 1 PERCENT = 70, GROUP 2 FRACTION = 0.5"), 0)
      << d.msg();
  auto calcs = d.calcs();
  ASSERT_EQ(calcs.size(), 2u);
  EXPECT_EQ(calcs[0]->state, CMO_CALC_FIRST);
  EXPECT_EQ(calcs[1]->state, CMO_CALC_LAST);
  EXPECT_EQ(calcs[1]->group_no, 2);
  EXPECT_EQ(calcs[1]->kind, 'F');
  EXPECT_EQ(calcs[1]->class_no, 1);
  EXPECT_EQ(calcs[1]->rule_field, 77) << "the rule parser's field is copied";
  EXPECT_EQ(calcs[1]->p_items[CMO_COLL_P_SCHEDULED], 1) << "the same items for the next group";
  EXPECT_EQ(calcs[1]->p_items[CMO_COLL_P_PREPAID], 1);

  // A semicolon opens a new item list under the same class. The items start afresh: SCHEDULED from
  // the first list must not leak into the LIQUIDATED record.
  ShiftDeal lists;
  ASSERT_EQ(lists.parse("SENIOR SCHEDULED PERCENT = 70; LIQUIDATED AMOUNT #CALC = 5"), 0)
      << lists.msg();
  calcs = lists.calcs();
  ASSERT_EQ(calcs.size(), 2u);
  EXPECT_EQ(calcs[1]->p_items[CMO_COLL_P_LIQUIDATED], 1) << "a further item list";
  EXPECT_EQ(calcs[1]->p_items[CMO_COLL_P_SCHEDULED], 0);
  EXPECT_EQ(calcs[1]->kind, 'A');
  ASSERT_GE(calcs[1]->calc_var, 0);
  // calc_var is a slot in the symbol-variable table, which is why the assertion above requires it
  // to be non-negative before this look-up. Naming #CALC after AMOUNT leaves mark 2 on the
  // variable.
  EXPECT_EQ(cm_symvar_entry(&lists.deal, calcs[1]->calc_var)->sv_payrule_mark, 2);
}

TEST(ShiftingInterest, PrincipalItems) {
  struct Case {
    const char *text;
    int32_t level;
    // Indexes into p_items that must be set, and no others. It needs at least one entry, since
    // items[0] selects the flags to compare. For example PREP & LIQ, REC gives 1, 3 and 4, with &
    // and the comma both joining items.
    std::vector<int32_t> items;
    uint8_t flags_of_first; // cmo_collat_alloc_flags of the first item
    const char *reason;
  };
  const Case cases[] = {
      {"SENIOR NO_CHECK NEG_OK PREP & LIQ, REC P = 1", 0, {1, 3, 4}, 3, "aliases and flags"},
      {"SENIOR CUSTOM P = 1", 0, {9}, 1, "CUSTOM adds flag 1"},
      {"SENIOR PREPAYMENTS P = 1", 0, {1}, 0, "not in the lists: taken by its first letter"},
      {"SENIOR UNSCHED P = 1", 0, {1, 3}, 0, "U: prepaid and liquidated"},
      {"SENIOR EXCESS_SUB_AMOUNT P = 1", 0, {8}, 0, "the alias of EXCESS_SUB_AMT"},
  };
  for (const Case &c : cases) {
    ShiftDeal d(c.level);
    ASSERT_EQ(d.parse(c.text), 0) << c.reason << ": " << d.msg();
    // Walks the whole item array, so an item set by mistake fails as surely as one left out.
    for (int32_t i = 0; i < CMO_N_COLL_P_ITEMS; ++i) {
      const bool want = std::find(c.items.begin(), c.items.end(), i) != c.items.end();
      EXPECT_EQ(d.first.p_items[i], want ? 1 : 0) << c.reason << " item " << i;
    }
    EXPECT_EQ(d.deal.sect.cmo_collat_alloc_flags[c.items[0]], c.flags_of_first) << c.reason;
  }
  ShiftDeal excess;
  ASSERT_EQ(excess.parse("SENIOR EXCESS_SUB_AMT P = 1"), 0);
  EXPECT_EQ(excess.deal.sect.cmo_has_excess_sub_alloc, 1);
}

TEST(ShiftingInterest, InterestAndNegamClauses) {
  ShiftDeal d;
  ASSERT_EQ(d.parse("M INTEREST YM + DEFERINT PERCENT = 10"), 0) << d.msg();
  EXPECT_EQ(d.first.i_items[CMO_SHIFT_INT_YM], 1);
  EXPECT_EQ(d.first.i_items[CMO_SHIFT_INT_DEFERINT], 1);
  // Block 3 is the one block of class M, so the clause marks it. YM + DEFERINT gives bits 1 and 4,
  // 5 in all, while block 1 under SENIOR stays at 0.
  EXPECT_EQ(d.blk(3)->blk_alloc_level, 3);
  EXPECT_EQ(d.blk(3)->blk_alloc_flags, 1 | 4);
  EXPECT_EQ(d.blk(1)->blk_alloc_flags, 0) << "blocks of other classes keep theirs";

  ShiftDeal n;
  ASSERT_EQ(n.parse("M NEGAM PERCENT = 10"), 0) << n.msg();
  EXPECT_EQ(n.first.negam, 1);
  EXPECT_EQ(n.deal.sect.cmo_has_negam_alloc, 1);
}

TEST(ShiftingInterest, OldClassWords) {
  ShiftDeal d;
  // The old words are converted when the deal has the matching tranche: MEZZ and MEZZANINE succeed
  // because tranche M exists, and JUNIOR fails for want of B.
  EXPECT_EQ(cm_convert_possible_oldcdi_mezjun_trname(&d.deal, "MEZZ"), 1);
  EXPECT_EQ(cm_convert_possible_oldcdi_mezjun_trname(&d.deal, "MEZZANINE"), 1);
  EXPECT_EQ(cm_convert_possible_oldcdi_mezjun_trname(&d.deal, "JUNIOR"), 0) << "no tranche B";
  EXPECT_EQ(cm_convert_possible_oldcdi_mezjun_trname(&d.deal, "SENIOR"), 0);
  ASSERT_EQ(d.parse("TRANCHE MEZZ PRINCIPAL SCHEDULED P = 1"), 0) << d.msg();
  EXPECT_EQ(d.first.class_no, 2) << "MEZZ allocates to class M";

  ShiftDeal own;
  // A tranche really called MEZZ takes precedence over the old meaning, so the word is no longer
  // converted. The fixture has no class of that name, hence the refusal below.
  own.add_tranche(3, "MEZZ", 1);
  EXPECT_EQ(cm_convert_possible_oldcdi_mezjun_trname(&own.deal, "MEZZ"), 0);
  expect_refused(own, [&] { return own.parse("MEZZ SCHEDULED P = 1"); },
                 "Not a whole loan class MEZZ Class examples:  SENIOR, M, B1",
                 "a tranche MEZZ: the class MEZZ is looked for");
}

TEST(ShiftingInterest, Refusals) {
  struct Case {
    const char *text;
    // Part of the case because some refusals depend on it: the LIMIT case on an interest clause
    // runs at level 10 and PREPAYMENTS at level 1, where its first letter no longer suffices.
    int32_t level;
    const char *message;
  };
  const Case cases[] = {
      {"NOCLASS SCHEDULED P = 1", 0, "Not a whole loan class NOCLASS"},
      {"ROOT INTEREST YM P = 1", 0, "Only ground class may have INTEREST allocation rules ROOT"},
      {"ROOT NEGAM P = 1", 0, "Only ground class may have NEGAM allocation rules ROOT"},
      {"SENIOR SCHEDULED X = 1", 0, "Bad senior/sub % type"},
      {"SENIOR SCHEDULED P LIMIT = 1", 0, "Need explicit calc var for LIMIT"},
      {"M INTEREST YM P LIMIT #L = 1", 10, "LIMIT can only work on PRINCIPAL allocation"},
      {"SENIOR PREPAYMENTS P = 1", 1, "Bad collat allocation type"},
      {"SENIOR ZZZ P = 1", 0, "Bad collat type of senior/sub principal"},
      {"M INTEREST CASH P = 1", 0, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    // Each case gets its own deal, since a refused clause stops the parser part way and may leave
    // a half-filled record.
    ShiftDeal d(c.level);
    expect_refused(d, [&] { return d.parse(c.text); }, c.message, c.text);
  }
  ShiftDeal dummy;
  dummy.classes[0].class_role_bits = CMO_CLASS_DUMMY;
  expect_refused(dummy, [&] { return dummy.parse("SENIOR SCHEDULED P = 1"); },
                 "Dummy class may not have principal allocation rules SENIOR", "dummy class");
  ShiftDeal dummy_sub;
  // Only SENIOR is made a dummy and M stays ordinary, so one dummy subclass is enough to trigger
  // the hand-down from ROOT.
  dummy_sub.classes[0].class_role_bits = CMO_CLASS_DUMMY;
  // A class over dummy subclasses hands its allocation down to them and is paid by the rules;
  // the clause is read on.
  ASSERT_EQ(dummy_sub.parse("ROOT SCHEDULED P = 1"), 0) << dummy_sub.msg();
  EXPECT_EQ(dummy_sub.classes[2].class_distrib_class, CMO_CS_RULES);
  EXPECT_EQ(dummy_sub.classes[2].class_dummy_subs_done, 1);
}

TEST(ShiftingInterest, ReduceWhen) {
  struct Case {
    const char *text;
    // The group whose section must receive the test. Without a GROUP word it is 0: in REDUCE_WHEN
    // 2 > 1 the 2 belongs to the expression and is not a group number.
    int32_t group;
    uint8_t kind, failval;
    const char *reason;
  };
  const Case cases[] = {
      {"REDUCE_WHEN SLIPPERY 1 > 0", 0, CMO_REDUCE_SLIPPERY, CMO_FAILVAL_PRIOREND, "no fail value"},
      {"REDUCE_WHEN GROUP 1 STICKY 1 > 0", 1, CMO_REDUCE_STICKY_FAIL, CMO_FAILVAL_PRIOREND,
       "STICKY is STICKY_FAIL"},
      {"REDUCE_SHIFT%_WHEN GROUP 2 STICKY_PASS FAILVAL_100PCT 1", 2, CMO_REDUCE_STICKY_PASS,
       CMO_FAILVAL_100PCT, "the other name"},
      {"REDUCE_WHEN 2 > 1", 0, CMO_REDUCE_SCHEDULE, CMO_FAILVAL_PRIOREND, "SCHEDULE by default"},
  };
  for (const Case &c : cases) {
    ShiftDeal d;
    // -1 is neither of the reader's answers, so a 1 afterwards shows that the reader itself
    // reported a test.
    int r = -1;
    ASSERT_EQ(d.reduce_when(c.text, &r), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(r, 1) << c.reason;
    const cmo_group_sections &gs = d.deal.v_groups[c.group]->sect;
    EXPECT_EQ(gs.grp_reduce_when_kind, c.kind) << c.reason;
    EXPECT_EQ(gs.grp_reduce_when_failval, c.failval) << c.reason;
    EXPECT_NE(gs.grp_reduce_when_expr, nullptr) << c.reason;
  }
  // Text that does not start with the keyword is answered with 0 and no report, and the cursor
  // stays put so that the caller can read the same words as something else.
  ShiftDeal none;
  int r = -1;
  ASSERT_EQ(none.reduce_when("PERCENT = 5", &r), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(none.rest(), "PERCENT = 5") << "nothing consumed";

  // A clause that a REDUCE_WHEN follows ends there, and the test is read.
  ShiftDeal clause;
  // The outcome is split in two: the expression is stored in the section of group 1, while the
  // clause's record only gets the option. No extra record is made for the test.
  ASSERT_EQ(clause.parse("SENIOR SCHEDULED GROUP 1 P = 70, REDUCE_WHEN GROUP 1 SLIPPERY 1 > 0"), 0)
      << clause.msg();
  EXPECT_EQ(clause.calcs().size(), 1u);
  EXPECT_EQ(clause.first.state, CMO_CALC_LAST);
  EXPECT_EQ(clause.first.calc_opt, CMO_CALC_OPT_REDUCE_WHEN);
  EXPECT_NE(clause.deal.v_groups[1]->sect.grp_reduce_when_expr, nullptr);
}

// The record that a REDUCE_WHEN test ends carries the option that puts the allocation
// percentages in force; the records before it, and clauses without a test, do not.
TEST(ShiftingInterest, ReduceWhenMarksTheRecordItEnds) {
  struct Case {
    const char *text;
    // The expected calc_opt of each record in list order. Two groups ended by a test give 0 and
    // then the option, so the mark sits on the last record alone.
    std::vector<uint8_t> opts;
    const char *why;
  } cases[] = {
      {"SENIOR SCHEDULED GROUP 1 P = 70, GROUP 2 F = 0.5, REDUCE_SHIFT%_WHEN GROUP 2 1 > 0",
       {0, CMO_CALC_OPT_REDUCE_WHEN}, "the last of two groups"},
      {"SENIOR SCHEDULED GROUP 1 P = 70, GROUP 2 F = 0.5", {0, 0}, "no test"},
      {"SENIOR SCHEDULED GROUP 1 P = 70", {0}, "no terminator: the clause ends untested"},
  };
  for (const Case &c : cases) {
    ShiftDeal d;
    ASSERT_EQ(d.parse(c.text), 0) << c.why << ": " << d.msg();
    std::vector<uint8_t> opts;
    for (const cmo_pr_calc *r : d.calcs()) opts.push_back(r->calc_opt);
    EXPECT_EQ(opts, c.opts) << c.why;
  }
}

TEST(ShiftingInterest, ReduceWhenRefusals) {
  ShiftDeal twice;
  int r = 0;
  // Both calls use the same deal, because the refusal depends on group 1 already holding the
  // expression stored by the first one.
  ASSERT_EQ(twice.reduce_when("REDUCE_WHEN GROUP 1 1 > 0", &r), 0) << twice.msg();
  expect_refused(twice, [&] { return twice.reduce_when("REDUCE_WHEN GROUP 1 2 > 0", &r); },
                 "Already have REDUCE_SHIFT%_WHEN for group", "a second test for the group");
  ShiftDeal root_list;
  // The set-up makes ROOT, classes[2], the deal's root class with distribution class 4. The text
  // names no group, so it falls to group 0, which such a deal refuses.
  root_list.classes[2].class_distrib_class = 4;
  root_list.deal.items.cmo_root_classp = &root_list.classes[2];
  expect_refused(root_list, [&] { return root_list.reduce_when("REDUCE_WHEN 1 > 0", &r); },
                 "Root_list deal can't have group 0 REDUCE_WHEN", "ROOT_LIST and group 0");
  ShiftDeal missing;
  expect_refused(missing, [&] { return missing.reduce_when("REDUCE_WHEN GROUP 9 1 > 0", &r); },
                 "can't find GROUP# 9", "no group 9");
}
