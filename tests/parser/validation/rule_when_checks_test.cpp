// The WHEN, CALCULATE and section-name checks of rule blocks, and the start of the rule
// validation (principal-paid marks, the no-payment-rules mark).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/item_model.h"
#include "deal/items/rule_record_builder.h"
#include "deal/items/optredeem.h"
#include "deal/items/symvar_table.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_validation.h"
#include "parser/validation/rule_when_checks.h"
#include "parser/validation/schedule_refs.h"
#include "support/taking_trap.h"

namespace {

using Arg = RuleRecordBuilder::Arg;
using Segments = RuleRecordBuilder::Segments;

// These are the numbers a comparison operator has when it stands as a rule argument. The cases
// pass 2 and 3 where an operator is wanted, and 7 or 9 where one must be refused.
constexpr int32_t GT = 2, GE = 3;
constexpr int32_t SLIPPERY = PRA_CODE_SLIPPERY, STICKY = PRA_CODE_STICKY;
// One past the context code that a jump rule without a context argument gets, so a schedule marked
// with it can be told from one that took the default.
constexpr int32_t FACTOR = PRA_CODE_JUMPS_FIRST + 1;
// A keyword argument is coded as a common base plus the keyword's own index; the two below are
// built the same way.
constexpr int32_t PRIOR = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRIOR;
constexpr int32_t PRINCPMT = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRINCPMT;
constexpr int32_t CROSSOVER = PRA_CODE_ARGKEY_FIRST + ARGKEY_CROSSOVER;
// Rule numbers as the record's code carries them. The JUMP_xx rules have their comparison in the
// rule number, while WHEN_JUMP takes it as its first argument.
constexpr int32_t WHEN_JUMP_LT = 1, WHEN_JUMP_GT = 3, WHEN_JUMP_TRIGGERED = 7, WHEN_IS_THERE = 0,
                  WHEN_IS_MONTH = 9, WHEN_IS_TRUE = 12, WHEN_JUMP = 13, WHEN_INDEX = 14,
                  WHEN_DATE = 15;

// Five schedules and two blocks; rule blocks and records are built by hand.
struct RuleChecks : ItemModel, RuleRecordBuilder {
  // The limits the bad-number cases rely on are set here: with two blocks and five schedules,
  // block 3 and schedule 6 are the first numbers out of range. The schedules have empty names, so
  // the rules can reach them by number only.
  explicit RuleChecks(int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "CHECKS";
    add_tranche(1, "A", 2);
    build_vblocks(2);
    deal.items.cmo_nblocks = 2;
    for (int32_t i = 1; i <= 5; ++i) add_sched(i, "", 0);
  }
  // The section test points this list at a local redemption declared after the deal, which is
  // therefore destroyed before it. This body runs ahead of the base destructors, so they never
  // meet the stale pointer.
  ~RuleChecks() { deal.items.records.optredeems = nullptr; }

  // Puts the record into a new rule block as its WHEN part and sets nothing else, so a test can
  // validate one condition on its own.
  payrule *when(prp *r) {
    payrule *b = rule_block();
    b->pb_when = r;
    return b;
  }
  // Schedule numbers start at 1 and the vector at 0. The number is not checked, so callers must
  // stay within 1 to 5.
  schedp sched(int32_t no) { return &scheds[static_cast<size_t>(no - 1)]; }
};

// One record and the first message expected from it. The modifier is stored in the record's kind,
// where CMO_PRK_NOT negates the rule. The level comes last with a default, so only rows that
// depend on it need to name it.
struct WhenCase {
  const char *what;
  int32_t code;
  int32_t modifier;
  Segments segments;
  const char *message; // nullptr: passes
  int32_t level = 0;
};

void run_when_cases(const std::vector<WhenCase> &cases) {
  for (const WhenCase &c : cases) {
    // Each case gets a new deal, because jump rules leave marks on their schedule and a later rule
    // on the same schedule could be refused for them.
    RuleChecks d(c.level);
    prp *r = d.record(c.code, c.segments);
    r->pr_kind = c.modifier;
    TakingTrap trap(&d.deal, true);
    validate_when_rules(&d.deal, d.when(r));
    if (!c.message) {
      // The streamed text is evaluated only when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(trap.messages.empty()) << c.what << ": " << trap.messages.front();
    } else {
      // A failed ASSERT returns from this helper, which skips the remaining cases and keeps
      // front() below from reading an empty list.
      ASSERT_FALSE(trap.messages.empty()) << c.what;
      // Only the first message is compared; a case may raise more without failing.
      EXPECT_EQ(trap.messages.front(), c.message) << c.what;
    }
    EXPECT_EQ(d.deal.lineno, 0) << c.what << ": the record number is put back to 0";
  }
}

// JUMP_xx takes schedule, jump kind and context; JUMP takes an operator first, which moves the
// others one place along. That is why the bad kind 7 is reported as the second argument of JUMP_GT
// but the third of JUMP. The kind is required for JUMP_GT, while JUMP(GT, 5) passes without one.
TEST(WhenChecks, JumpRules) {
  run_when_cases({
      {"JUMP_GT(5, STICKY, FACTOR)", WHEN_JUMP_GT, 0, {{{5}, {STICKY}, {FACTOR}}}, nullptr},
      {"JUMP(GT, 5)", WHEN_JUMP, 0, {{{GT}, {5}}}, nullptr},
      {"JUMP_GT without jump kind", WHEN_JUMP_GT, 0, {{{5}}}, "Second argument must be specified."},
      {"JUMP_GT with a bad jump kind", WHEN_JUMP_GT, 0, {{{5}, {7}}},
       "Second argument must be specified."},
      {"JUMP with a bad jump kind", WHEN_JUMP, 0, {{{GT}, {5}, {7}}},
       "Third argument must be specified."},
      {"JUMP_GT with a bad context", WHEN_JUMP_GT, 0, {{{5}, {STICKY}, {42}}},
       "Third argument, if specified."},
      {"JUMP with a bad context", WHEN_JUMP, 0, {{{GT}, {5}, {STICKY}, {42}}},
       "Fourth argument, if specified."},
      {"NOT JUMP_LT", WHEN_JUMP_LT, CMO_PRK_NOT, {{{5}, {STICKY}}},
       "NOT isn't allowed with JUMP_xx rule."},
      {"NOT JUMP", WHEN_JUMP, CMO_PRK_NOT, {{{GT}, {5}}}, "NOT isn't allowed with JUMP rule."},
      {"JUMP without operator", WHEN_JUMP, 0, {{{9}, {5}}},
       "Argument must be a comparison operator."},
      {"JUMP_GT on schedule 6 of 5", WHEN_JUMP_GT, 0, {{{6}, {STICKY}}}, "Bad schedule #"},
      {"JUMP_TRIGGERED(6) of 5", WHEN_JUMP_TRIGGERED, 0, {{{6}}},
       "First argument must be a jump schedule#."},
      {"JUMP_TRIGGERED(5)", WHEN_JUMP_TRIGGERED, 0, {{{5}}}, nullptr},
  });
}

// Each inner brace group is one segment, the part between semicolons, so IS_MONTH(3; 6) fails
// although both months are valid. For dates, 20230230 passes because month 2 and day 30 are each
// in range, while 19691231 has a good month and day and is refused for its year. A leading PRIOR
// moves the operator of INDEX from second to third place. The quote checks on IS_TRUE depend on
// level 12, but the one-expression check does not.
TEST(WhenChecks, MonthsTextsDatesAndOperators) {
  run_when_cases({
      {"IS_MONTH(3, 6, 9)", WHEN_IS_MONTH, 0, {{{3}, {6}, {9}}}, nullptr},
      {"IS_MONTH(3; 6)", WHEN_IS_MONTH, 0, {{{3}}, {{6}}},
       "The arguments to this rule arguments must  be months without semi-colons."},
      {"IS_MONTH(13)", WHEN_IS_MONTH, 0, {{{13}}},
       "Not a valid month. Months lie between 1 and 12"},
      {"IS_TRUE of a quoted string", WHEN_IS_TRUE, 0, {{{PRA_CODE_EXPR, 0, "(\"YES\")"}}},
       "WHEN: IS_TRUE argument, (\"YES\"), is invalid.  Should not be a double quoted string.",
       12},
      {"... not checked below level 12", WHEN_IS_TRUE, 0, {{{PRA_CODE_EXPR, 0, "(\"YES\")"}}},
       nullptr, 11},
      {"IS_TRUE with an unmatched quote", WHEN_IS_TRUE, 0, {{{PRA_CODE_EXPR, 0, " (\"YES"}}},
       "WHEN: IS_TRUE argument,  (\"YES, is invalid.  Missing matching double quote.", 12},
      {"IS_TRUE comparing two quoted strings", WHEN_IS_TRUE, 0,
       {{{PRA_CODE_EXPR, 0, "\"A\" == \"B\""}}}, nullptr, 12},
      {"IS_TRUE starting with a variable name", WHEN_IS_TRUE, 0,
       {{{PRA_CODE_EXPR, 0, "#X == \"B"}}}, nullptr, 12},
      {"IS_TRUE with a second segment, even at level 0", WHEN_IS_TRUE, 0,
       {{{PRA_CODE_EXPR, 0, "#X > 1"}}, {{PRA_CODE_EXPR, 0, "#Y > 1"}}},
       "The arguments to this rule arguments must  be one expression"},
      {"DATE(GE, 30 February 2023): only the fields are checked", WHEN_DATE, 0,
       {{{GE}, {PRA_CODE_DATE, 20230230}}}, nullptr},
      {"DATE(GE, 31 December 1969)", WHEN_DATE, 0, {{{GE}, {PRA_CODE_DATE, 19691231}}},
       "Not a valid date. Use YYYYMMDD format."},
      {"DATE(GE, 5)", WHEN_DATE, 0, {{{GE}, {5}}}, "Not a valid date. Use YYYYMMDD format."},
      {"DATE(GE, CROSSOVER)", WHEN_DATE, 0, {{{GE}, {CROSSOVER}}}, nullptr},
      {"DATE without operator", WHEN_DATE, 0, {{{7}, {CROSSOVER}}},
       "Argument must be a comparison operator."},
      {"INDEX(PRIOR, x, GT)", WHEN_INDEX, 0, {{{PRIOR}, {1}, {GT}}}, nullptr},
      {"INDEX(PRIOR, x, 9)", WHEN_INDEX, 0, {{{PRIOR}, {1}, {9}}},
       "Argument must be a comparison operator."},
      {"INDEX(x, GT)", WHEN_INDEX, 0, {{{1}, {GT}}}, nullptr},
      {"IS_THERE looks at nothing", WHEN_IS_THERE, 0, {{{-5}}, {{99}}}, nullptr},
  });
}

// All rules here run on one deal, since the test is about marks that outlast the rule that set
// them.
TEST(WhenChecks, JumpScheduleMarks) {
  RuleChecks d;
  validate_when_rules(&d.deal, d.when(d.record(WHEN_JUMP_GT, {{{5}, {STICKY}, {FACTOR}}})));
  EXPECT_EQ(d.sched(5)->s_jump_kind, STICKY);
  EXPECT_EQ(d.sched(5)->s_kind, FACTOR);
  EXPECT_EQ(d.sched(5)->s_referenced, 1);
  // With neither kind nor context given, the schedule is marked with the defaults, SLIPPERY and
  // the first jump context.
  validate_when_rules(&d.deal, d.when(d.record(WHEN_JUMP, {{{GT}, {4}}})));
  EXPECT_EQ(d.sched(4)->s_jump_kind, SLIPPERY);
  EXPECT_EQ(d.sched(4)->s_kind, PRA_CODE_JUMPS_FIRST);
  {
    // The inner scope ends this trap before the next one is set on the same deal, so each sees
    // only its own message.
    TakingTrap trap(&d.deal);
    // Schedule 5 is already STICKY from the first rule, so asking for SLIPPERY is a conflict even
    // though the context is the same.
    validate_when_rules(&d.deal, d.when(d.record(WHEN_JUMP_LT, {{{5}, {SLIPPERY}, {FACTOR}}})));
    ASSERT_EQ(trap.messages.size(), 1u);
    EXPECT_EQ(trap.messages[0], "JUMP_xx schedule must be set by only one rule.");
  }
  // The schedule keeps its first rule's context: a balance schedule rule on it is refused.
  TakingTrap trap(&d.deal);
  valid_schedtype(&d.deal, d.sched(5), 9150);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], "Schedule # 5 used in different rule contexts.");
}

// The third argument is a block number. Block 2 has no principal payment date and receives
// 99999999, a value later than any YYYYMMDD date; block 1 already has one and must keep it. Block
// 3 is past the deal's two blocks.
TEST(WhenChecks, DatePrincpmtMarksTheBlock) {
  RuleChecks d;
  d.blk(1)->blk_princpmt_date = 20240101;
  validate_when_rules(&d.deal, d.when(d.record(WHEN_DATE, {{{GE}, {PRINCPMT}, {2}}})));
  validate_when_rules(&d.deal, d.when(d.record(WHEN_DATE, {{{GE}, {PRINCPMT}, {1}}})));
  EXPECT_EQ(d.blk(2)->blk_princpmt_date, 99999999);
  EXPECT_EQ(d.blk(1)->blk_princpmt_date, 20240101);
  TakingTrap trap(&d.deal);
  validate_when_rules(&d.deal, d.when(d.record(WHEN_DATE, {{{GE}, {PRINCPMT}, {3}}})));
  EXPECT_TRUE(trap.took("Bad block# 3"));
}

TEST(CalcChecks, OneClassAllocationBlockPerDeal) {
  RuleChecks d;
  // The allowance of one allocation block, passed by address through all three calls. The 'S'
  // record leaves it at 1, 'F' takes it to 0, and 'A' then finds it used up and is reported.
  int32_t wl = 1;
  // Builds a new record and block on each call; the marker alone decides whether the block counts
  // as an allocation.
  auto alloc_block = [&d](char marker) {
    prp *r = d.record(0, {});
    r->pr_marker = marker;
    payrule *b = d.rule_block();
    b->pb_calc = r;
    return b;
  };
  validate_calc_rules(&d.deal, alloc_block('S'), &wl);
  EXPECT_EQ(wl, 1) << "a SET record is no allocation";
  validate_calc_rules(&d.deal, alloc_block('F'), &wl);
  EXPECT_EQ(wl, 0);
  TakingTrap trap(&d.deal);
  validate_calc_rules(&d.deal, alloc_block('A'), &wl);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], "Deal can only have one WL allocation section or need "
                              "DISTRIB_FROM_COLLECTION_TO_CLASSES keyword");
}

// The first row meets every condition for the message. Each other row changes just one of them, so
// a failure points to the condition that was lost.
TEST(CalcChecks, OverridableStandardizedVariableOnTheLeft) {
  struct Case {
    const char *what;
    int32_t level;
    int32_t override;
    bool child;
    bool reported;
  } cases[] = {
      {"level 10, overridable", 10, 1, false, true},
      {"level 9", 9, 1, false, false},
      {"not overridable", 10, 0, false, false},
      {"a child deal", 10, 1, true, false},
  };
  for (const Case &c : cases) {
    RuleChecks d(c.level);
    RuleChecks parent;
    if (c.child) d.deal.parent = &parent.deal;
    // The slot ties the parts together: the variable's definition and the record's left-hand side
    // both carry it, and the message gets the name #SPEED through it.
    const int32_t slot = cm_addnew_symvar(&d.deal, "#SPEED", 0.0);
    definevar var{};
    var.symvar_slot = slot;
    var.is_stdvar = 1;
    var.std_override = c.override;
    d.deal.definevars = &var;
    prp *r = d.record(0, {});
    r->pr_var = slot;
    payrule *b = d.rule_block();
    b->pb_calc = r;
    int32_t wl = 1;
    TakingTrap trap(&d.deal, true);
    validate_calc_rules(&d.deal, b, &wl);
    if (c.reported) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.what;
      EXPECT_EQ(trap.messages[0], "Standardize variable #SPEED accepts overrides and therefore "
                                  "should not be used on the left hand side of a calculate "
                                  "statement");
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.what;
    }
    // The definition and the parent are locals declared after the deal and are destroyed before
    // it, so both pointers are taken off first.
    d.deal.definevars = nullptr;
    d.deal.parent = nullptr;
  }
}

// A section may be referenced from three places, and each of the first three rows fills just one,
// showing that any one is enough. The fourth differs from LATE only in case and is reported.
TEST(SectionChecks, NamedSectionMustBeReferenced) {
  struct Case {
    const char *what;
    const char *non_paymonth, *last, *redemption;
    int32_t level;
    bool reported;
  } cases[] = {
      {"the non-paymonth section", "LATE", "", "", 10, false},
      {"the last-payrules section", "", "LATE", "", 10, false},
      {"an optional redemption's section", "", "", "LATE", 10, false},
      {"the names compare exactly", "late", "", "", 10, true},
      {"unreferenced below level 10", "", "", "", 9, false},
  };
  for (const Case &c : cases) {
    RuleChecks d(c.level);
    d.deal.items.rules.payrule_section_non_paymonth = c.non_paymonth;
    d.deal.items.rules.payrule_section_last_payrules = c.last;
    cmo_optredeem redemption;
    redemption.distr_p_section = c.redemption;
    d.deal.items.records.optredeems = &redemption;
    // The section pointer is not const, so the name is a writable local array. It belongs to this
    // loop body, and the block lets go of it before being destroyed.
    char name[] = "LATE";
    payrule b;
    b.pb_section = name;
    TakingTrap trap(&d.deal, true);
    validate_section_name(&d.deal, &b);
    if (c.reported) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.what;
      EXPECT_EQ(trap.messages[0], "Payrule section LATE is not referenced in deal");
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.what;
    }
    b.pb_section = nullptr;
  }
}

TEST(RuleValidation, DealWithoutRulesIsMarkedAndDone) {
  RuleChecks d;
  // The mark is set beforehand so that finding 0 afterwards proves the validation cleared it, not
  // merely that nobody had set it.
  d.blk(1)->blk_princ_paid_by_rules = 1;
  TakingTrap trap(&d.deal);
  cm_validate_rules(&d.deal, 0);
  EXPECT_EQ(d.deal.cmo_no_payrules, 1);
  EXPECT_EQ(d.blk(1)->blk_princ_paid_by_rules, 0);
  EXPECT_TRUE(trap.messages.empty());
}

} // namespace
