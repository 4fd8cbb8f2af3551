// Formula checks: INDEX found directly and through dynamic variables (not through other kinds,
// not twice, not in a loop), class 2 that never finds, the blocks of a variable's formula added
// to the coupon's block list, and the classes not built yet (class 3 is tested with the loan
// formulas, tests/parser/features/loan_formula_refs_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/run_fixture.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/deal_callbacks.h"

using ::testing::HasSubstr;

namespace {

// Every formula here is parsed and walked against one deal. Variables join it through define() and
// stay attached for the whole test, while check() releases the formula it is given.
struct ExprChecks : RunFixture {
  // Block numbers lent to a variable as its reference list. The array belongs to the fixture, not
  // to the deal's allocator, so a test that lends it takes it back before it ends.
  int32_t blocks[2] = {3, 5};
  // The definition is reachable from both the deal's list and the symbol's entry before the
  // formula is parsed. A null formula leaves the variable defined but empty, so that another
  // formula can name it first.
  definevar *define(const char *name, uint8_t kind, const char *formula) {
    const int32_t slot = cm_addnew_symvar(deal, name, 0.0);
    auto *dv = cmo_alloc_record<definevar>(deal);
    dv->kind = kind;
    dv->next = deal->definevars;
    deal->definevars = dv;
    cm_symvar_entry(deal, slot)->sv_definevar = dv;
    if (formula) dv->formula = parse(formula);
    return dv;
  }
  // Parsing goes through d.run, so a raised error comes back as a nonzero code and fails the
  // expectation; the result is then null.
  exprp parse(const char *text) {
    exprp e = nullptr;
    EXPECT_EQ(d.run([&] { e = cm_pars_expr_str(deal, text); }), 0) << text << ": " << d.msg();
    return e;
  }
  // The formula is gone on return, yet callers read check_found_name afterwards, so that name must
  // outlive the expression.
  int32_t check(int32_t cls, const char *text) {
    exprp e = parse(text);
    const int32_t found = cm_symbl_check_in_expr(deal, cls, e);
    free_expr_unlink(e);
    return found;
  }
};

TEST_F(ExprChecks, IndexUse) {
  define("#DYN", CMO_DEFVAR_DYNAMIC, "LIBOR_3MO * 2");
  define("#STAT", CMO_DEFVAR_STATIC, "LIBOR_3MO * 2");
  define("#PLAIN", CMO_DEFVAR_DYNAMIC, "CURMONTH + 1");
  // Parsed after #DYN exists. "#OUTER * 3" leads to "#DYN + 1", then to "LIBOR_3MO * 2", where the
  // index is found.
  define("#OUTER", CMO_DEFVAR_DYNAMIC, "#DYN + 1");
  struct Case {
    const char *text;
    int32_t found;
    const char *reason;
  };
  const Case cases[] = {
      {"2 * LIBOR_1MO + 1", 1, "an index name is an INDEX call"},
      {"INDEX(PRIME) / 2", 1, "INDEX itself"},
      {"CURMONTH * 2", 0, "no index"},
      {"#DYN + 1", 1, "through a dynamic variable"},
      {"#OUTER * 3", 1, "through two dynamic variables"},
      {"#STAT + 1", 0, "a static variable's formula is not walked"},
      {"#PLAIN + #PLAIN", 0, "a variable without index, walked once"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(check(CMO_CHECK_USES_INDEX, c.text), c.found) << c.text << ": " << c.reason;
    EXPECT_EQ(check(CMO_CHECK_RECORD_INDEXES, c.text), 0) << c.text << ": class 2 never finds";
  }
  EXPECT_EQ(cm_symbl_check_in_expr(deal, CMO_CHECK_USES_INDEX, nullptr), 0);
}

TEST_F(ExprChecks, DefinitionLoopsEnd) {
  definevar *a = define("#A", CMO_DEFVAR_DYNAMIC, nullptr);
  define("#B", CMO_DEFVAR_DYNAMIC, "#A + LIBOR_1MO");
  // Closes the loop: each formula names the other variable, so one of them can be set only after
  // both are defined.
  a->formula = parse("#B * 2");
  EXPECT_EQ(check(CMO_CHECK_USES_INDEX, "#A"), 1) << "found in #B, which leads back to #A";
  // Class 2 never stops at a find, so unlike the check above it follows the loop all the way round
  // and ends only if a variable already entered is not entered again.
  EXPECT_EQ(check(CMO_CHECK_RECORD_INDEXES, "#A + #B"), 0) << "the loop walked to its end";
}

TEST_F(ExprChecks, VariableBlocksJoinTheCouponBlocks) {
  definevar *v = define("#V", CMO_DEFVAR_STATIC, "2");
  v->ref_blocks = blocks;
  v->n_ref_blocks = 2;
  block b;
  b.blk_no = 5;
  // The walk adds to the block set here. With references {3, 5} and block number 5, only 3 is
  // added. The pointer is cleared after the check because b is a local.
  deal->items.cmo_pars_blkp = &b;
  check(CMO_CHECK_RECORD_INDEXES, "#V + 1");
  deal->items.cmo_pars_blkp = nullptr;
  v->ref_blocks = nullptr;
  v->n_ref_blocks = 0;
  ASSERT_EQ(b.n_coupon_ref_blocks, 1) << "the block's own number left out";
  EXPECT_EQ(b.coupon_ref_blocks[0], 3);
  // The list was allocated through the deal but hangs on a local block, so the test releases it.
  cmo_release(deal, b.coupon_ref_blocks);
}

TEST_F(ExprChecks, ScenarioDependence) {
  define("#RUN", CMO_DEFVAR_DYNAMIC, "DBAL / 2");
  define("#DATES", CMO_DEFVAR_DYNAMIC, "CURDATE + CURMONTH");
  // A symbol without a definition has no formula to walk and is itself the find, whereas #RUN is
  // reported by the inner name DBAL.
  cm_addnew_symvar(deal, "#UNSET", 0.0);
  struct Case {
    const char *text;
    const char *found; // NULL: nothing found
  };
  const Case cases[] = {
      {"CURDATE + 1", nullptr},
      {"DBAL * 2", "DBAL"},
      {"#DATES * 2", nullptr},
      {"#RUN + 1", "DBAL"},
      {"#UNSET + 1", "#UNSET"},
      {"CURMONTH + INDEX(PRIME)", nullptr},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so that a name left by an earlier find cannot be taken for this
    // one's.
    deal->syms.check_found_name = nullptr;
    EXPECT_EQ(check(CMO_CHECK_SCENARIO_DEPENDENT, c.text), c.found ? 1 : 0) << c.text;
    EXPECT_STREQ(deal->syms.check_found_name, c.found) << c.text;
  }
  exprp e = parse("DBAL + CURDATE");
  // The level is changed only after parsing. The same formula passes at 9 and raises the error at
  // 10, which pins the threshold.
  cm_thread_get_cmoerrp(deal)->errchk_level = 9;
  EXPECT_EQ(d.run([&] { cm_symbl_check_run_cf_in_expr(deal, e, "HEDGE LEG"); }), 0);
  cm_thread_get_cmoerrp(deal)->errchk_level = 10;
  EXPECT_NE(d.run([&] { cm_symbl_check_run_cf_in_expr(deal, e, "HEDGE LEG"); }), 0);
  EXPECT_THAT(d.msg(),
              HasSubstr("Scenario-dependent symbol/function \"DBAL\" cannot be referenced in "
                        "HEDGE LEG"));
  // The name is already in the message by now, and the check leaves none behind for a later one.
  EXPECT_EQ(deal->syms.check_found_name, nullptr);
  free_expr_unlink(e);
}

// Class 4 finds a LOAN, POOL or ASSET call of any attribute, also through dynamic variables, and
// keeps the attribute's name.
TEST_F(ExprChecks, PoolSymbolUse) {
  define("#LOANY", CMO_DEFVAR_DYNAMIC, "LOAN(\"CURBAL\") / 2");
  define("#CALM", CMO_DEFVAR_DYNAMIC, "CURMONTH + 1");
  struct Case {
    const char *text;
    const char *found; // NULL: nothing found
  };
  const Case cases[] = {
      {"CURMONTH * 2", nullptr},
      {"LOAN(\"CURBAL\") + 1", "CURBAL"},
      {"#LOANY + 1", "CURBAL"},
      {"#CALM + 1", nullptr},
  };
  for (const Case &c : cases) {
    deal->syms.check_found_name = nullptr;
    EXPECT_EQ(check(CMO_CHECK_POOL_SYMBOLS, c.text), c.found ? 1 : 0) << c.text;
    EXPECT_STREQ(deal->syms.check_found_name, c.found) << c.text;
  }
}

TEST_F(ExprChecks, ClassesNotBuiltYet) {
  // The formula holds nothing to find, so the error comes from the class alone. check() is not
  // used because the jump would skip its release; here the formula is freed after both classes.
  exprp e = parse("CURMONTH");
  for (int32_t cls : {6, 7}) {
    EXPECT_NE(d.run([&] { cm_symbl_check_in_expr(deal, cls, e); }), 0) << cls;
    EXPECT_THAT(d.msg(), HasSubstr("check class")) << cls;
    EXPECT_THAT(d.msg(), HasSubstr("is not supported yet")) << cls;
  }
  free_expr_unlink(e);
}

} // namespace
