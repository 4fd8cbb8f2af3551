// Tests of the general family of deal functions: every member's argument range, its dry-run
// answer and the routine it reaches (or the message of a member not built yet), the members
// computed by the evaluator, computed arguments, the group check, and the borrowing of the
// parent deal by a worker copy.
#include "symbols/functions/general_family.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/items/definevar.h"
#include "deal/items/group_setup.h"
#include "deal/items/symvar_table.h"
#include "expr/expr_handle.h"
#include "expr/second_instance.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "parser/front/function_args.h"
#include "support/taking_trap.h"
#include "util/thlock.h"

namespace {

using ::testing::HasSubstr;

// The position found is also the member's number, so the tests can name a member and still call
// the evaluator by number. A name that is not in the list gives -1.
int32_t number_of(const char *name) {
  const cmo_deal_names &n = cm_deal_names(nullptr); // the same lists for every deal
  for (int32_t i = 0; i < n.n_fcn_names; ++i)
    if (std::strcmp(n.fcn_names[i], name) == 0) return i;
  return -1;
}

// What a recording routine saw.
struct Seen {
  // These defaults are values that a recorded call replaces: a pos still at -1 after a call shows
  // that no recording routine ran.
  int32_t pos = -1;
  cmop deal = nullptr;
  int32_t group = -2;
  int32_t nargs = -1;
  int16_t mode = 0;
  double assign_value = 0.0;
  pool *parent_pip = nullptr; // the parent's current pool during the call
  uint32_t parent_lock_count = 0;
};
// Shared by all tests because a slot holds a plain function, which can carry no state of its own.
// A test that wants to show that no routine ran resets it before the call.
Seen seen;
// Null except while the worker-copy test runs. When set, the recorder also looks into the parent
// deal during the call and marks its answer.
cmop parent_deal = nullptr;
// Makes the recorder raise an error after it has recorded the call, to test the ways out of a
// borrowed lookup.
bool raise_in_routine = false;

// The answer encodes where the call went: 100 plus the member's position, plus 0.5 when the deal
// looked up is the parent. XRS_FRAC at position 4 gives 104 in its own deal and 104.5 through the
// parent.
double recorder(const cm_fcn_exp_call &c) {
  seen.pos = c.pos;
  seen.deal = c.deal;
  seen.group = c.group;
  seen.nargs = c.nargs;
  seen.mode = c.mode;
  seen.assign_value = c.assign_value;
  if (parent_deal) {
    // Read inside the call, because the lent loan and the lock are put back before the evaluator
    // returns.
    seen.parent_pip = cm_front_state(parent_deal).cur_pip;
    seen.parent_lock_count = parent_deal->th.deal_lock.count;
  }
  // Raised on the caller and not on the deal looked up, so the message lands in the worker even
  // when the parent was consulted. If a trap takes the error, control comes back here and the
  // normal answer is still returned.
  if (raise_in_routine) cm_errdief(c.caller, CMO_ERRCHK_FATAL, "%s", "lookup failed");
  return 100.0 + c.pos + (c.deal == parent_deal ? 0.5 : 0.0);
}
// Echoes the first argument, so a test case picks the answer it expects: LOAN with 1 gives 1, POOL
// with 0 gives 0. An empty argument list gives -1, which is neither.
double dry_pool_answer(const cm_fcn_exp_call &c) { return c.nargs > 0 ? c.args[0] : -1; }
// Zero means that the collateral is present and evaluation goes on; the non-zero answer of
// collateral_missing makes the evaluator give 0 without calling a routine.
int collateral_there(cmop, int32_t, int32_t) { return 0; }
// What the last failed check was asked, for the tests to compare.
int32_t checked_code = 0, checked_strict = -1;
int collateral_missing(cmop, int32_t code, int32_t strict) {
  checked_code = code;
  checked_strict = strict;
  return 1;
}

// A deal whose general family has every empty slot filled with the recorder.
struct FamilyDeal {
  // Declared before the slots, so the slots are destroyed first while the deal still exists; the
  // destructor therefore has to detach them from the deal.
  FrontDeal d;
  cm_fcn_exp_slots slots = cm_fcn_exp_builtin_slots();
  exprp e = nullptr;
  FamilyDeal() {
    // Just the empty slots are filled. A member with a built-in routine keeps it, which is why
    // such members are listed in kComputedHere and left out of the recorder checks.
    for (cm_fcn_exp_routine &r : slots.member)
      if (!r) r = recorder;
    slots.dry_pool = dry_pool_answer;
    slots.collat_check = collateral_there;
    // The deal holds a pointer to the table, not a copy, so a test can change f.slots after
    // construction and the next call sees the change.
    d.deal.fcn_exp_slots = &slots;
    // A calling expression is needed for the evaluator's error messages and string codes; its own
    // value, 1, plays no part.
    e = cm_pars_expr_str(&d.deal, "1");
    // A member called without a group argument falls back to group 0, so that group has to exist.
    cm_setup_group(&d.deal, 0);
  }
  ~FamilyDeal() {
    free_expr_unlink(e);
    d.deal.fcn_exp_slots = nullptr;
  }
  // The arguments are taken by value so that the evaluator gets a writable array of its own. Mode
  // 0 is a plain read; value matters when the mode asks for an assignment.
  double call(const char *name, std::vector<double> args, int16_t mode = 0, double value = 0) {
    return cm_eval_fcn_exp(&d.deal, e, number_of(name), args.data(),
                           static_cast<int32_t>(args.size()), mode, value);
  }
};

// Every member as the family's table gives it: its argument range (-1: none) and whether it is
// looked up in the parent deal.
struct Member {
  const char *name;
  int32_t min, max;
  bool borrow;
};
// The order is part of the test: a row's index must equal the member's number, and the row count
// must equal CMO_N_FCN_EXP. A new member therefore goes in at its own position, not simply at the
// end.
const Member kMembers[] = {
    {"SYMVAR", 1, 7, false}, {"LOAN", -1, -1, false}, {"COLL", -1, -1, false},
    {"CONST_SYMVAR", 1, 7, false}, {"XRS_FRAC", 2, 3, true}, {"TRIGGER", 1, 5, true},
    {"SCHED_AMOUNT", -1, -1, false}, {"CREDIT_ENHANCEMENT", 1, 3, true},
    {"COLL_P_MISC", 1, 3, true}, {"COLL_I_MISC", 1, 3, true}, {"POOL", -1, -1, false},
    {"ASSET", -1, -1, false}, {"PHASEVAL", 1, 1, false}, {"LOAN_STUDENT", -1, -1, false},
    {"LOAN_ARREARAGE", -1, -1, false}, {"PREPAY_SPEED", 2, 3, false}, {"AVG_COLL", 4, 6, true},
    {"PV_POOL", 4, 11, false}, {"SCHAM_PV_POOL", 4, 11, false}, {"PV_CLASS", 5, 7, false},
    {"ABS_SUMMARY_INFO", 1, 3, false}, {"OPTREDEEM", 2, 3, true}, {"TREAS", 2, 2, true},
    {"AGGINFO", 1, 2, false}, {"LOOKUP_TBL", 5, 5, false}, {"LOOKUP", 2, 999, false},
    {"COLLAT_SUM", 1, 1, false}, {"CDOTEST", 1, 2, true}, {"LAGVAR_ACCUM", 2, 2, false},
    {"LAGVAR", 2, 2, false}, {"SUB_SHARE", -1, -1, true}, {"ENTITLED_PRINCPMT", -1, -1, true},
    {"SUPPORT_PCT", -1, -1, true}, {"ORIG_SUPPORT_PCT", -1, -1, false},
    {"PAYRULE_CONTROL", 1, 1, false}, {"DAYCOUNT", 2, 4, false}, {"RATING_CODE", 2, 2, false},
    {"EXPENSE", 1, 4, true}, {"IRR", 1, 2, true}, {"CDOTEST_WAVG_WITH_IDL", 4, 6, false},
    {"FIND_COLLAT_STSUM", -1, -1, false}, {"MAKE_WHOLE_AMT_CALC", 1, 1, false},
    {"MAKE_WHOLE_AMT", 4, 4, false}, {"INDEX", 1, 3, false}, {"XIRR", 2, 4, false},
    {"OC_INFO", 2, 999, false}, {"OC_CALC", 2, 999, false}, {"HEDGE", 2, 999, true},
    {"FEATURE", 1, 1, false}, {"STSUM_INFO", -1, -1, false}, {"DEAL_EVAL", 1, 1, false},
    {"PMT2PMT_EVAL", 1, 1, false}, {"TIMESERIES_EVAL", 1, 1, false},
    {"CLASS_FORECAST", 4, 4, false}, {"DC_DAYS_DIFF", 3, 3, false},
    {"PASS_THRU_RATE", 1, 2, false}, {"BLOCKNO", 1, 1, false}, {"IS_PAYMONTH", -1, -1, false},
    {"DEFINED", 2, 2, false}, {"ERRCHK", 3, 4, false}, {"PV_CLASS_GENERIC", 5, 7, false},
    {"PV_CLASS_PENALTY", 5, 7, false}, {"EXCHANGE_RATE", 2, 3, false}, {"LOANYM", 1, 3, false},
    {"LOAN_RMTG", 1, 2, false}, {"COLL_RMTG", 1, 2, true}, {"COLL_STUDENT", 1, 3, true},
    {"PV_HEDGE", 4, 10, false}, {"LOAN_UNMODIFIED", 1, 1, false},
    {"COLL_UNMODIFIED", 1, 2, true}, {"LOAN_MODIFIED", 1, 1, false},
    {"COLL_MODIFIED", 1, 2, true}, {"EVAL_FLOAT_STICKY", 1, 1, false},
    {"PREV_TR_INTPMT", 1, 2, false}, {"EVAL_WITH_RESET_NEAR_ZERO_TOL", 2, 2, false},
    {"ASSET_LEASE", 1, 2, false}, {"ASSET_NEXT_LEASE", 1, 2, false},
    {"PREV_CREDIT_ENHANCEMENT", 1, 3, true}, {"LOAN_ADDL_BVINFO", 2, 2, false},
    {"COLL_ADDL_BVINFO", 2, 3, false}, {"DRSF_INFO", 2, 3, false}, {"LOAN_ATTR", 1, 1, false},
    {"CONSTANT", 1, 1, false},
};
// The members the built-in table computes: here, LOAN, POOL, ASSET and COLL in the collateral
// symbols and the two CDO test functions (their own tests).
const char *const kComputedHere[] = {"SYMVAR",  "CONST_SYMVAR",   "FEATURE", "BLOCKNO",
                                     "CONSTANT", "EVAL_FLOAT_STICKY", "DEFINED",
                                     "PASS_THRU_RATE", "ERRCHK", "LOAN", "POOL", "ASSET", "COLL",
                                     "TRIGGER", "OPTREDEEM", "CDOTEST",
                                     "CDOTEST_WAVG_WITH_IDL", "CLASS_FORECAST", "PV_CLASS",
                                     "PV_CLASS_GENERIC", "PV_CLASS_PENALTY", "DRSF_INFO",
                                     "PHASEVAL"};

// Compares the text and not the pointers, since the names come from different tables.
bool computed_here(const char *name) {
  for (const char *n : kComputedHere)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

TEST(GeneralFamily, EveryMemberCountsItsArgumentsAndReachesItsRoutine) {
  ASSERT_EQ(std::size(kMembers), size_t{CMO_N_FCN_EXP});
  for (size_t pos = 0; pos < std::size(kMembers); ++pos) {
    const Member &m = kMembers[pos];
    // A fresh deal for each member keeps the message and state of one raised error out of the next
    // member's checks.
    FamilyDeal f;
    ASSERT_EQ(number_of(m.name), static_cast<int32_t>(pos)) << m.name;
    // Members without a lower limit carry -1 and are skipped, which also keeps min - 1 from
    // becoming a huge vector size. For a limit of 1 the call passes no arguments and the message
    // must say 0.
    if (m.min > 0) {
      EXPECT_EQ(f.d.land([&] { f.call(m.name, std::vector<double>(m.min - 1, 1.0)); }),
                CMO_JUMP_PARSE)
          << m.name;
      EXPECT_THAT(f.d.msg(), HasSubstr(std::string(m.name) + "() expects at least " +
                                       std::to_string(m.min) + " args, but only " +
                                       std::to_string(m.min - 1) + " passed"));
    }
    // One argument above the limit is enough: a limit of 999 is tried with 1000.
    if (m.max > 0) {
      EXPECT_EQ(f.d.land([&] { f.call(m.name, std::vector<double>(m.max + 1, 1.0)); }),
                CMO_JUMP_PARSE)
          << m.name;
      EXPECT_THAT(f.d.msg(), HasSubstr(std::string(m.name) + "() expects at most " +
                                       std::to_string(m.max) + " args, but " +
                                       std::to_string(m.max + 1) + " passed"));
    }
    // Placed after the two count checks, so members with a built-in routine still have their range
    // tested; from here on the recorder is needed.
    if (computed_here(m.name)) continue;
    // Without this reset a call that reached no routine would be judged by what the previous
    // member left behind.
    seen = Seen{};
    // The smallest count allowed, or one argument for a member without a range.
    const size_t n = m.min > 0 ? static_cast<size_t>(m.min) : 1;
    double value = 0;
    // Zeros keep a group argument, where the member has one, at group 0, which FamilyDeal has set
    // up.
    std::vector<double> args(n, 0.0);
    // The assignment mode and 3.5 differ from the defaults in Seen, so finding them there proves
    // that they were handed on.
    EXPECT_EQ(f.d.land([&] { value = f.call(m.name, args, EXPR_FLAG_ASSIGN, 3.5); }), 0)
        << m.name << ": " << f.d.msg();
    EXPECT_EQ(seen.pos, static_cast<int32_t>(pos)) << m.name << " reaches its routine";
    EXPECT_EQ(seen.nargs, static_cast<int32_t>(n)) << m.name;
    EXPECT_EQ(seen.mode, EXPR_FLAG_ASSIGN) << m.name << ": the mode is handed on";
    EXPECT_EQ(seen.assign_value, 3.5) << m.name;
    EXPECT_EQ(value, 100.0 + static_cast<double>(pos)) << m.name;
  }
}

TEST(GeneralFamily, EmptySlotsNameTheFunction) {
  // A bare FrontDeal is used because FamilyDeal would fill the very slots that have to stay empty
  // here.
  FrontDeal d;
  exprp e = cm_pars_expr_str(&d.deal, "1");
  cm_setup_group(&d.deal, 0);
  cm_fcn_exp_slots slots = cm_fcn_exp_builtin_slots();
  // The check is replaced so that members needing collateral get past it and reach their empty
  // slot; the built-in check would stop PREPAY_SPEED earlier, with another message.
  slots.collat_check = collateral_there;
  d.deal.fcn_exp_slots = &slots;
  for (const Member &m : kMembers) {
    if (computed_here(m.name)) continue;
    std::vector<double> args(m.min > 0 ? static_cast<size_t>(m.min) : 1, 0.0);
    EXPECT_EQ(d.land([&] {
      cm_eval_fcn_exp(&d.deal, e, number_of(m.name), args.data(),
                      static_cast<int32_t>(args.size()), 0, 0);
    }),
              CMO_JUMP_PARSE)
        << m.name;
    EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: function \"" + std::string(m.name) +
                                   "\" is not supported yet"));
  }
  // With no table of its own the deal falls back to the built-in one, including its collateral
  // check.
  d.deal.fcn_exp_slots = nullptr;
  // Two arguments satisfy the lower limit of both XRS_FRAC and PREPAY_SPEED, so neither call fails
  // on its count.
  double two[] = {1, 1};
  EXPECT_EQ(d.land([&] { cm_eval_fcn_exp(&d.deal, e, number_of("XRS_FRAC"), two, 2, 0, 0); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: function \"XRS_FRAC\" is not supported yet"))
      << "the built-in table of a deal without its own";
  // PREPAY_SPEED's slot is empty too, yet the message is the collateral one: the context check
  // comes before the lookup of the routine.
  const int32_t prepay_speed = number_of("PREPAY_SPEED");
  EXPECT_EQ(d.land([&] { cm_eval_fcn_exp(&d.deal, e, prepay_speed, two, 2, 0, 0); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Symbol/func can only be used in expr evaluated at run-time "
                                 "PREPAY_SPEED. Collateral section in CDI not yet parsed."))
      << "the built-in collateral-context check";
  free_expr_unlink(e);
}

// A call of a member with its arguments and the value it gives.
struct CallCase {
  const char *name;
  std::vector<double> args;
  double expected;
  const char *reason;
};

// The dry run asks whether a member yields a balance-like amount; nothing else is checked or
// called (the argument counts below are out of range on purpose).
TEST(GeneralFamily, DryRunAnswers) {
  // The expected answers are 1 for a balance-like amount and 0 otherwise. AVG_COLL with four
  // arguments shows that the answer does not depend on what is passed, while LOAN_RMTG depends on
  // the code and on where it stands.
  const CallCase cases[] = {
      {"LOAN", {1}, 1, "the balance-order slot answers"},
      {"POOL", {0}, 0, "the balance-order slot answers"},
      {"LOAN_ARREARAGE", {0}, 1, "CURBAL, without touching the loan"},
      {"PV_POOL", {}, 1, "always 1"},
      {"SCHAM_PV_POOL", {}, 1, "always 1"},
      {"AVG_COLL", {1, 2, 3, 4}, 0, "always 0"},
      {"PREPAY_SPEED", {1, 2}, 0, "always 0"},
      {"LOAN_STUDENT", {7}, 1, "ISP_PMT"},
      {"LOAN_STUDENT", {33}, 1, "N_UNITS"},
      {"LOAN_STUDENT", {8}, 0, "not balance-like"},
      {"LOAN_RMTG", {2}, 1, "SCHED_PMT as the only argument"},
      {"LOAN_RMTG", {0, 9}, 1, "DRAW_AMT as the second of two"},
      {"LOAN_RMTG", {3}, 0, "position 3 is not listed"},
      {"LOAN_UNMODIFIED", {2}, 1, "OPTINT"},
      {"LOAN_MODIFIED", {1}, 0, "NETRATE"},
      {"LOAN_ADDL_BVINFO", {5, 1}, 1, "PREV_BV"},
      {"LOAN_ADDL_BVINFO", {5, 2}, 0, "another type"},
      {"TRIGGER", {}, 0, "all other members"},
      {"CONST_SYMVAR", {3}, 0, "only SYMVAR and the LAGVAR pair go on"},
  };
  for (const CallCase &c : cases) {
    FamilyDeal f;
    seen = Seen{};
    // Starts at -1, which no case expects, so a call that jumped out cannot pass for an answer of
    // 0.
    double value = -1;
    EXPECT_EQ(f.d.land([&] { value = f.call(c.name, c.args, EXPR_FLAG_BALANCE_ORDER); }), 0)
        << c.name << ": " << f.d.msg();
    EXPECT_EQ(value, c.expected) << c.name << ": " << c.reason;
    EXPECT_EQ(seen.pos, -1) << c.name << ": no routine in a dry run";
  }
  FamilyDeal f;
  // The last case left seen.pos at -1, so the position checked next can come from this call alone.
  f.call("LAGVAR", {10, 1}, EXPR_FLAG_BALANCE_ORDER);
  EXPECT_EQ(seen.pos, CMO_FEXP_LAGVAR) << "LAGVAR handles its own dry run";
}

TEST(GeneralFamily, CollateralContextCheck) {
  FamilyDeal f;
  // Takes effect at once because the deal points at this table.
  f.slots.collat_check = collateral_missing;
  // COLL has a built-in routine, so the constructor did not put the recorder in its slot.
  f.slots.member[CMO_FEXP_COLL] = recorder; // the evaluator's check, not COLL's own values
  // PREPAY_SPEED gets one argument although it needs two. The result is 0 and not a count error,
  // which proves that the context check comes first.
  struct Case {
    const char *name;
    std::vector<double> args;
    int32_t strict;
  } cases[] = {
      {"COLL_P_MISC", {0}, 1}, {"PREPAY_SPEED", {1}, 1}, {"COLL", {1}, 0}, {"TREAS", {1, 2}, 0}};
  for (const Case &c : cases) {
    seen = Seen{};
    double value = -1;
    EXPECT_EQ(f.d.land([&] { value = f.call(c.name, c.args); }), 0)
        << c.name << ": checked before the count";
    EXPECT_EQ(value, 0.0) << c.name;
    EXPECT_EQ(seen.pos, -1) << c.name;
    // The check gets the member's number negated: COLL_P_MISC at position 8 asks with -8.
    EXPECT_EQ(checked_code, -number_of(c.name));
    EXPECT_EQ(checked_strict, c.strict) << c.name;
  }
  // COLL's FACTOR_PAYDATE is read where other items are refused, once the deal has factor pay
  // dates.
  checked_code = 0;
  // Item 30 is still refused here because the deal has no factor pay date yet.
  EXPECT_EQ(f.call("COLL", {30}), 0.0);
  f.d.deal.clock.coll_base_paydate = 20240125;
  // Same call, now let through to the recorder: COLL is at position 2, so the value is 102.
  EXPECT_EQ(f.call("COLL", {30}), 100.0 + CMO_FEXP_COLL);
  EXPECT_EQ(f.call("COLL", {1}), 0.0) << "other items are still checked";
}

// A computed group rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, which no group has.
TEST(GeneralFamily, ComputedGroupArgument) {
  FamilyDeal f;
  // Groups 0 and 3 exist, 1 and 2 do not. Rounding 2.5 to the even neighbour would give 2 and
  // fail, so reaching group 3 fixes the rounding rule.
  cm_setup_group(&f.d.deal, 3);
  // The argument expression is stored with the deal and known by the index returned here; that
  // index is what a call passes.
  const int32_t half_up = cm_add_arg_expr(&f.d.deal, cm_pars_expr_str(&f.d.deal, "2.5"));
  const int32_t half_down = cm_add_arg_expr(&f.d.deal, cm_pars_expr_str(&f.d.deal, "-2.5"));
  // A computed argument takes two places, the marker and then the expression's index. Item, marker
  // and index make three values, which just fits the member's upper limit of 3.
  EXPECT_EQ(f.call("COLL_P_MISC", {0, CMO_ARG_COMPUTED, static_cast<double>(half_up)}),
            100.0 + CMO_FEXP_COLL_P_MISC);
  EXPECT_EQ(seen.group, 3);
  f.call("COLL_I_MISC", {0, 3});
  EXPECT_EQ(seen.group, 3) << "a plain group number";
  f.call("COLL_I_MISC", {0});
  EXPECT_EQ(seen.group, 0) << "group 0 when absent";
  EXPECT_EQ(f.d.land([&] {
    f.call("COLL_P_MISC", {0, CMO_ARG_COMPUTED, static_cast<double>(half_down)});
  }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(f.d.msg(), HasSubstr("can't find GROUP# -3"));
  EXPECT_EQ(f.d.land([&] { f.call("COLL_P_MISC", {0, 2}); }), CMO_JUMP_PARSE);
  EXPECT_THAT(f.d.msg(), HasSubstr("can't find GROUP# 2")) << "no slot at 2";
  // Nothing was stored under index 99, so the call fails before there is a group number to look
  // up.
  EXPECT_EQ(f.d.land([&] { f.call("COLL_P_MISC", {0, CMO_ARG_COMPUTED, 99}); }), CMO_JUMP_PARSE);
  EXPECT_THAT(f.d.msg(),
              HasSubstr("CMOSYMBL: COLL_P_MISC() names argument expression 99, which does not "
                        "exist"));
}

// SYMVAR and CONST_SYMVAR: a variable, an element (checked against the array's length) or a
// span; FEATURE and BLOCKNO give their argument; CONSTANT its expression's value.
TEST(GeneralFamily, MembersComputedHere) {
  FamilyDeal f;
  cmop deal = &f.d.deal;
  const int32_t a = cm_addnew_symvar(deal, "#A", 1.0);
  // The length is kept on the array's own entry, while the elements are separate variables named
  // with their index.
  cm_symvar_entry(deal, a)->sv_array_len = 3;
  // The elements become 10, 20 and 30 beside the array's own 1, so each result tells which of them
  // were read: 60 is all three elements without the base.
  for (int32_t k = 1; k <= 3; ++k)
    cm_addnew_symvar(deal, ("#A[" + std::to_string(k) + "]").c_str(), 10.0 * k);
  const int32_t one_and_half = cm_add_arg_expr(deal, cm_pars_expr_str(deal, "1.5"));
  const double av = a;
  // After the variable, 0 announces a single element and 1 a span given by its two ends. A
  // computed index again takes a marker and an expression index, and 1.5 rounds up to 2.
  const CallCase cases[] = {
      {"SYMVAR", {av}, 1.0, "the variable"},
      {"CONST_SYMVAR", {av, 0, 2}, 20.0, "element 2"},
      {"SYMVAR", {av, 1, 3, 1}, 60.0, "elements 3 down to 1"},
      {"SYMVAR", {av, 0, 3}, 30.0, "an index equal to the length"},
      {"SYMVAR", {av, 0, CMO_ARG_COMPUTED, static_cast<double>(one_and_half)}, 20.0,
       "a computed index of 1.5 reads element 2"},
      {"FEATURE", {15.9}, 15.0, "truncated"},
      {"BLOCKNO", {4}, 4.0, "the block's number"},
      {"CONSTANT", {static_cast<double>(one_and_half)}, 1.5, "its expression"},
  };
  for (const CallCase &c : cases) EXPECT_EQ(f.call(c.name, c.args), c.expected) << c.reason;

  f.d.err()->errchk_level = CMO_ERRCHK_MODERATE;
  // The trap takes the error, so the call returns and both its value of 0 and its message can be
  // checked.
  TakingTrap trap(deal, true);
  EXPECT_EQ(f.call("SYMVAR", {av, 0, 4}), 0.0);
  EXPECT_TRUE(trap.took("bad index to an array #var: \"#A[4]\"")) << "length + 1";
  // Five arguments lie within SYMVAR's range of 1 to 7, so the count check passes; it is the
  // layout that matches no known form.
  EXPECT_EQ(f.call("SYMVAR", {av, 0, 1, 2, 3}), 0.0);
  EXPECT_TRUE(trap.took("unknown args in SYMVAR()"));
}

// PHASEVAL gives its variable's value; as the target of an assignment it stores the value first.
TEST(GeneralFamily, PhasevalReadsAndAssignsItsVariable) {
  FamilyDeal f;
  cmop deal = &f.d.deal;
  // Kept as a double because member arguments, variable numbers included, travel as doubles.
  const double v = cm_addnew_symvar(deal, "#P", 2.0);
  EXPECT_EQ(f.call("PHASEVAL", {v}), 2.0);
  EXPECT_EQ(f.call("PHASEVAL", {v}, EXPR_FLAG_ASSIGN, 7.5), 7.5);
  // The returned 7.5 could be just the value passed in; the entry itself and the plain read that
  // follows show that it was stored.
  EXPECT_EQ(cm_symvar_entry(deal, static_cast<int32_t>(v))->sv_value, 7.5);
  EXPECT_EQ(f.call("PHASEVAL", {v}), 7.5);
}

// Class forecasts and class present values depend on the period's payments: each raises the
// payment mark to 1 before it looks at its class (a class that is not there still leaves the mark
// raised), and a mark the coupon evaluator left at 2 stays.
TEST(GeneralFamily, ClassForecastsRaiseThePaymentMark) {
  // -7 names no class. The counts are each member's lower limit, so the calls get beyond the count
  // check to the step that raises the mark.
  const struct {
    const char *name;
    std::vector<double> args;
  } calls[] = {
      {"CLASS_FORECAST", {-7, 0, 0, 0}},
      {"PV_CLASS", {-7, 0, 0, 0, 0}},
      {"PV_CLASS_GENERIC", {-7, 0, 0, 0, 0}},
      {"PV_CLASS_PENALTY", {-7, 0, 0, 0, 0}},
  };
  for (const auto &c : calls)
    for (uint8_t before : {uint8_t{0}, uint8_t{2}}) {
      // A new deal for each start value, since the call changes the mark being tested.
      FamilyDeal f;
      f.d.deal.items.dyn_value_flag = before;
      // The jump code is ignored: a missing class may raise, and what counts is the mark left
      // behind.
      f.d.land([&] { f.call(c.name, c.args); });
      // From 0 the mark must become 1; from 2 it must stay 2. The unary plus prints the byte as a
      // number and not as a character.
      EXPECT_EQ(f.d.deal.items.dyn_value_flag, before ? before : 1) << c.name << " from " << +before;
    }
}

// ERRCHK raises the author's message at the author's level when the condition holds (0.5 is
// false); above the deal's level neither expression is evaluated. The value is the fourth
// argument. DEFINED asks for a macro.
TEST(GeneralFamily, ErrchkAndDefined) {
  FamilyDeal f;
  cmop deal = &f.d.deal;
  f.d.err()->errchk_level = CMO_ERRCHK_MODERATE;
  // ERRCHK takes its condition and message as bare expression indexes, without the
  // computed-argument marker.
  auto arg = [&](const char *text) {
    return static_cast<double>(cm_add_arg_expr(deal, cm_pars_expr_str(deal, text)));
  };
  const double holds = arg("1"), half = arg("0.5"), text = arg("\"pool too small\""),
               number = arg("3");
  // A null in raised means that no message at all is expected.
  struct Case {
    double level, condition, message;
    const char *raised;
    const char *reason;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, holds, text, "CDI_ERRCHK: pool too small", "raised at level 10"},
      {CMO_ERRCHK_MODERATE, holds, number, "CDI_ERRCHK: NA", "a message that is no text"},
      {CMO_ERRCHK_MODERATE, half, text, nullptr, "0.5 counts as false"},
      {CMO_ERRCHK_LIGHT, 99, 99, nullptr, "above the deal's level: nothing is evaluated"},
  };
  for (const Case &c : cases) {
    // One trap for each case, so that a message from an earlier case cannot satisfy or spoil this
    // one.
    TakingTrap trap(deal, true);
    // The fourth argument, 8, comes back whether or not a message was raised. In the last case
    // index 99 has no expression, so evaluating it would itself raise an error and leave a message
    // in the trap.
    EXPECT_EQ(f.call("ERRCHK", {c.level, c.condition, c.message, 8}), 8.0) << c.reason;
    if (c.raised) EXPECT_TRUE(trap.took(c.raised)) << c.reason;
    else EXPECT_TRUE(trap.messages.empty()) << c.reason;
  }
  // The condition is the false one, so nothing is raised outside a trap and the value alone is
  // tested.
  EXPECT_EQ(f.call("ERRCHK", {CMO_ERRCHK_MODERATE, half, text}), 0.0) << "no fourth argument";
  // Run without a trap, so the fatal level leaves through the jump that land reports.
  EXPECT_EQ(f.d.land([&] { f.call("ERRCHK", {CMO_ERRCHK_FATAL, holds, text}); }), CMO_JUMP_PARSE);
  EXPECT_THAT(f.d.msg(), HasSubstr("CDI_ERRCHK: pool too small")) << "level 0 is fatal";

  cm_get_macro_by_name(deal, "#M", 1);
  // The name becomes a code in the string table of f.e, the same expression that call hands to the
  // evaluator; a code made in another expression would not stand for this name.
  const double known = parseval_qword2num(f.e, "#M", 1);
  const double unknown = parseval_qword2num(f.e, "#OTHER", 1);
  EXPECT_EQ(f.call("DEFINED", {1, known}), 1.0);
  EXPECT_EQ(f.call("DEFINED", {1, unknown}), 0.0);
  // The first argument selects what is asked about: 1 is a macro, and 0 is no known kind.
  EXPECT_EQ(f.d.land([&] { f.call("DEFINED", {0, known}); }), CMO_JUMP_PARSE);
  EXPECT_THAT(f.d.msg(), HasSubstr("unknown defined type"));
}

// Writing a SYMVAR call back gives the bare variable name.
TEST(GeneralFamily, SymvarIsWrittenAsItsName) {
  FrontDeal d;
  cm_addnew_symvar(&d.deal, "#X", 0);
  exprp e = cm_pars_expr_str(&d.deal, "#X + V3");
  char out[EXPR_HOST_TEXT_SIZE] = {};
  // Zero means that the text was written.
  EXPECT_EQ(cm_write_expr(&d.deal, e, out, sizeof out), 0);
  EXPECT_STREQ(out, "(#X + V3)");
  free_expr_unlink(e);
}

// A deal formula over variables parses to SYMVAR calls and evaluates through the callbacks:
// #D is DYNAMIC (twice the month), #A[2] an element, V3 a built-in variable.
TEST(GeneralFamily, FormulaOverVariablesEvaluates) {
  FrontDeal d;
  cmop deal = &d.deal;
  const int32_t dyn = cm_addnew_symvar(deal, "#D", 0.0);
  const int32_t a = cm_addnew_symvar(deal, "#A", 0.0);
  cm_symvar_entry(deal, a)->sv_array_len = 2;
  cm_addnew_symvar(deal, "#A[1]", 4.0);
  cm_addnew_symvar(deal, "#A[2]", 6.0);
  // V3 is the variable in slot 3, so its value is set directly in that entry.
  cm_symvar_entry(deal, 3)->sv_value = 0.5;
  // Lives on this test's stack while the variable's entry points to it, so the pointer is cleared
  // before the deal is destroyed.
  definevar dv{};
  dv.kind = CMO_DEFVAR_DYNAMIC;
  dv.subkind = CMO_DYNAMIC_SLIPPERY;
  dv.std_type = -1;
  dv.symvar_slot = dyn;
  dv.formula = cm_pars_expr_str(deal, "CURMONTH * 2");
  cm_symvar_entry(deal, dyn)->sv_definevar = &dv;
  exprp e = cm_pars_expr_str(deal, "#D + V3 * #A[2] + CONSTANT(3 + 4)");
  deal->curper = 5;
  // In month 5, #D is 10, V3 * #A[2] is 0.5 * 6 = 3 and the constant expression is 7: 20 in all.
  EXPECT_EQ(cm_eval_expr(deal, e), 10.0 + 0.5 * 6.0 + 7.0);
  deal->curper = 6;
  // Just the month changed, and the total moves from 20 to 22. A #D remembered from the first
  // evaluation would still give 20.
  EXPECT_EQ(cm_eval_expr(deal, e), 12.0 + 3.0 + 7.0) << "the DYNAMIC variable follows the month";
  free_expr_unlink(e);
  free_expr_unlink(dv.formula);
  cm_symvar_entry(deal, dyn)->sv_definevar = nullptr;
}

// A worker copy looks a borrowing member up in its parent deal, under the parent's lock and
// with its own current loan lent to the parent; both are put back on every way out.
TEST(GeneralFamily, WorkerCopyBorrowsTheParent) {
  FamilyDeal worker;
  FrontDeal parent;
  ASSERT_EQ(orvexsys_init_thlock(&parent.deal.th.deal_lock), 0);
  // Made-up addresses that are stored and compared but not read through; they merely have to
  // differ from each other.
  pool *parents_pool = reinterpret_cast<pool *>(0x100);
  pool *workers_pool = reinterpret_cast<pool *>(0x200);
  cm_front_state(&parent.deal).cur_pip = parents_pool;
  worker.d.state().cur_pip = workers_pool;
  // The flag and the parent pointer together make this deal a worker copy.
  worker.d.deal.th.worker_copy = 1;
  worker.d.deal.th.worker_parent = &parent.deal;
  // From here on the recorder notes the parent's loan and lock count and adds 0.5 for a lookup in
  // the parent.
  parent_deal = &parent.deal;

  // 100 plus position 4 plus 0.5, that is 104.5.
  EXPECT_EQ(worker.call("XRS_FRAC", {1, 1}), 100.0 + CMO_FEXP_XRS_FRAC + 0.5) << "the parent's value";
  EXPECT_EQ(seen.deal, &parent.deal);
  EXPECT_EQ(seen.parent_pip, workers_pool) << "the worker's loan lent to the parent";
  // The lock is held once while the routine runs and is back at 0 after the call.
  EXPECT_EQ(seen.parent_lock_count, 1u);
  EXPECT_EQ(cm_front_state(&parent.deal).cur_pip, parents_pool);
  EXPECT_EQ(parent.deal.th.deal_lock.count, 0u);

  // BLOCKNO has a built-in routine and gives its argument in a worker copy as well.
  EXPECT_EQ(worker.call("BLOCKNO", {2}), 2.0);
  worker.call("ABS_SUMMARY_INFO", {1});
  EXPECT_EQ(seen.deal, &worker.d.deal) << "a member that does not borrow";

  raise_in_routine = true;
  // First way out after an error: the jump skips the rest of the evaluator, yet the message
  // reaches the worker and the parent must be restored and unlocked.
  EXPECT_EQ(worker.d.land([&] { worker.call("HEDGE", {1, 2}); }), CMO_JUMP_PARSE);
  EXPECT_THAT(worker.d.msg(), HasSubstr("lookup failed"));
  EXPECT_EQ(cm_front_state(&parent.deal).cur_pip, parents_pool) << "restored when it raises";
  EXPECT_EQ(parent.deal.th.deal_lock.count, 0u) << "released when it raises";
  {
    // Second way out after an error: the trap takes it, the routine returns normally and its value
    // of 137.5 arrives, with the lock released.
    TakingTrap trap(&worker.d.deal);
    EXPECT_EQ(worker.call("EXPENSE", {1}), 100.0 + 37 + 0.5) << "the error came back";
    EXPECT_EQ(parent.deal.th.deal_lock.count, 0u);
  }
  // The flag is shared by all tests, so it must not stay set.
  raise_in_routine = false;

  // The parent pointer is still in place; clearing the flag alone ends the borrowing, and the
  // value drops from 104.5 to 104.
  worker.d.deal.th.worker_copy = 0;
  EXPECT_EQ(worker.call("XRS_FRAC", {1, 1}), 100.0 + CMO_FEXP_XRS_FRAC) << "no longer a worker copy";
  // Later tests must not find a pointer to a deal that is gone.
  parent_deal = nullptr;
  // The made-up loans are removed before the deals are destroyed, so that no cleanup can follow
  // them.
  cm_front_state(&parent.deal).cur_pip = nullptr;
  worker.d.state().cur_pip = nullptr;
  orvexsys_delete_thlock(&parent.deal.th.deal_lock);
}

} // namespace
