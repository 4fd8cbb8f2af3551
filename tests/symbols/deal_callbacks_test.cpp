// Tests of the deal's name lists and evaluator callbacks: the numbering of symbols and function
// families, the modes of the callbacks (assignment, writing, dry run), the number checks, and the
// folding checks of the optimiser.
#include "symbols/deal_callbacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "expr/second_instance.h"
#include "parser/expr_eval.h"
#include "parser/expr_prepare.h"
#include "parser/front_fixture.h"

namespace {

using ::testing::HasSubstr;

// The scan starts at 0 and stops at the first match, so a name that two families share gives its
// lower number. A missing name gives -1; the tests use the result as an array index or a function
// number, so they must ask for names that are in the list.
int32_t number_of(const cmo_deal_names &n, const char *name) {
  for (int32_t i = 0; i < n.n_fcn_names; ++i)
    if (std::strcmp(n.fcn_names[i], name) == 0) return i;
  return -1;
}

TEST(DealNames, FamiliesFollowOneAnotherFromZero) {
  FrontDeal d;
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  EXPECT_EQ(n.sys_sym_start, 0);
  // The 85 names fill the numbers 0 to 84, and the slot after them is NULL, which lets a reader
  // walk the list without the count.
  EXPECT_EQ(n.n_sym_names, 85);
  EXPECT_STREQ(n.sym_names[0], "DBAL");
  EXPECT_STREQ(n.sym_names[84], "PREV_PAYRULE_DATE");
  EXPECT_EQ(n.sym_names[85], nullptr);
  EXPECT_STREQ(n.sym_names[CMO_SYM_CURMONTH], "CURMONTH");
  EXPECT_STREQ(n.sym_names[CMO_SYM_COLLATPER], "COLLATPER");
  EXPECT_EQ(orvexsys_hash_lookup("TRIGVAL_PASS", 12, n.sym_hash), 63);

  // A family's size is the distance to the next start: 83, 11, 8, 57 and 38 functions, which add
  // up to 197. The last group function is therefore 159 + 37 = 196. A function added to one family
  // moves the starts of the families after it.
  EXPECT_EQ(n.fcn_start_exp, 0);
  EXPECT_EQ(n.fcn_start_num, 83);
  EXPECT_EQ(n.fcn_start_tr, 94);
  EXPECT_EQ(n.fcn_start_blk, 102);
  EXPECT_EQ(n.fcn_start_grp, 159);
  EXPECT_EQ(n.n_fcn_names, 197);
  EXPECT_EQ(n.fcn_names[197], nullptr);
  EXPECT_STREQ(n.fcn_names[n.fcn_start_grp + 37], "CF_REINV_INCOME");
  EXPECT_EQ(n.fcnno_symvar, 0);
  EXPECT_EQ(n.fcnno_index, 43);
  EXPECT_EQ(n.fcnno_parseval_errchk, 93);
  // The first occurrence wins: BLOCKNO of the general family, not of the block family.
  EXPECT_EQ(number_of(n, "BLOCKNO"), 56);
  for (const char *name : {"GROUPNO", "FEATURE", "LOOKUP", "RATING_CODE", "CONST_SYMVAR",
                           "OPTIMIZER_TEST_CURDATE", "TRNO", "BLOCKNO", "TR_BLOCKNO", "COLL",
                           "CONSTANT"})
    EXPECT_EQ(n.fcn_optimizable[number_of(n, name)], 1) << name;
  // The count closes the list above from the other side: eleven names are flagged there, and a
  // total of 11 leaves no room for another flagged function. The loop goes two entries past the
  // named functions, so the flag array must be at least that long.
  int32_t flagged = 0;
  for (int32_t i = 0; i < n.n_fcn_names + 2; ++i) flagged += n.fcn_optimizable[i];
  EXPECT_EQ(flagged, 11);
  // SYMVAR is function 0, so the ACTIVE_WHEN function list is SYMVAR alone.
  EXPECT_STREQ(n.stdvar_when_fcn_names[0], "SYMVAR");
  EXPECT_EQ(n.stdvar_when_fcn_names[1], nullptr);
  EXPECT_EQ(n.stdvar_when_sym_names[0], nullptr);
}

// An expression parsed for the deal, evaluated through the deal's callbacks.
struct Formula {
  FrontDeal &d;
  exprp e = nullptr;
  // Parsing happens here, outside the land() of the tests, so a jump caught later comes from the
  // evaluation. The tree is bound to the deal and its context, so the FrontDeal must outlive the
  // Formula.
  Formula(FrontDeal &deal, const char *text) : d(deal) {
    d.set(text);
    e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 0, 1);
    parseval_set_sysp(e, &d.deal, &d.deal.ctx);
  }
  ~Formula() { free_expr_unlink(e); }
};

TEST(DealCallbacks, AssignmentOnlyToAssignableNames) {
  // Both names parse without complaint and are refused when the assignment is evaluated: DBAL
  // through the symbol callback, BBAL(1) through the function callback.
  FrontDeal d;
  Formula dbal(d, "DBAL:=5");
  EXPECT_EQ(d.land([&] { cm_eval_expr(&d.deal, dbal.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: symbol \"DBAL\" can not be assigned"));
  Formula bbal(d, "BBAL(1):=5");
  EXPECT_EQ(d.land([&] { cm_eval_expr(&d.deal, bbal.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: symbol \"BBAL\" can not be assigned"));
}

TEST(DealCallbacks, WritingModeWritesNamesAndArgumentsAsWritten) {
  FrontDeal d;
  struct Case {
    const char *text;
    const char *written;
  } cases[] = {
      {"COLL_P_MISC(1, 2)", "COLL_P_MISC(1,2)"},
      {"CURMONTH+BBAL(3)", "(CURMONTH + BBAL(3))"},
  };
  for (const Case &c : cases) {
    Formula f(d, c.text);
    char out[EXPR_HOST_TEXT_SIZE] = {};
    EXPECT_EQ(cm_write_expr(&d.deal, f.e, out, sizeof out), 0) << c.text;
    EXPECT_STREQ(out, c.written);
  }
}

TEST(DealCallbacks, DryRunAsksNoValueOfAnyFamily) {
  FrontDeal d;
  Formula f(d, "DBAL+BBAL(1)*TBAL(2)+GROUPNO(0)+U(1)");
  double order = -1;
  // The order starts at -1, so the 0.0 expected below has to come from a call that returned.
  EXPECT_EQ(d.land([&] {
    order = EVAL_BO_eval_expr_full(&d.deal, f.e, cmo_eval_symnames, cmo_eval_userfuncs, 1,
                                   nullptr, nullptr, -7.0);
  }),
            0)
      << d.msg();
  EXPECT_EQ(order, 0.0);
}

TEST(DealCallbacks, CurmonthReadsTheClockAndBadNumbersAreFatal) {
  FrontDeal d;
  d.deal.curper = 17;
  Formula f(d, "CURMONTH");
  EXPECT_EQ(cm_eval_expr(&d.deal, f.e), 17);
  // Numbers run from 0, so the count itself is the first bad one: 197 for functions and 85 for
  // symbols.
  const int32_t n = cm_deal_names(&d.deal).n_fcn_names;
  EXPECT_EQ(d.land([&] { cmo_eval_userfuncs(f.e, n, nullptr, 0, 0, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: Expr has bad function# 197"));
  EXPECT_EQ(d.land([&] { cmo_eval_symnames(f.e, 85, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: Expr has bad symbol# 85"));
  // The same bad symbol number no longer jumps at this level; the callback returns 0.0 instead.
  d.err()->errchk_level = -1;
  EXPECT_EQ(d.land([&] { EXPECT_EQ(cmo_eval_symnames(f.e, 85, 0), 0.0); }), 0)
      << "muted below level 0";
}

TEST(DealCallbacks, SymbolInConstantExpressionIsReportedAtExtended) {
  FrontDeal d("", CMO_ERRCHK_EXTENDED);
  // Skipping non-fatal reports lets the evaluation run on to its value of 4 while the message
  // stays readable. The constant-expression mode is switched on after the parse, so it bears on
  // the evaluation alone.
  d.skip_non_fatal();
  d.deal.curper = 4;
  Formula f(d, "CURMONTH");
  d.deal.const_expr_mode = 1;
  EXPECT_EQ(cm_eval_expr(&d.deal, f.e), 4) << "evaluated as usual when the report is skipped";
  EXPECT_THAT(d.msg(),
              HasSubstr("Symbol \"CURMONTH\" should not be used in a constant expression "));
}

TEST(DealCallbacks, FoldingChecks) {
  FrontDeal d;
  Formula f(d, "1");
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  const int32_t coll = number_of(n, "COLL");
  // COLL decides by its first argument: 30 folds once the anchor date is set, 1 does not fold even
  // then. GROUPNO below gets the same 1 and folds, so that test belongs to COLL and is no general
  // rule on arguments.
  double factor_paydate[] = {30};
  double curbal[] = {1};
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, factor_paydate, 1, 0, 0), 0)
      << "no collateral anchor date yet";
  d.deal.clock.coll_base_paydate = 20240125;
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, factor_paydate, 1, 0, 0), 1);
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, curbal, 1, 0, 0), 0);
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, number_of(n, "GROUPNO"), curbal, 1, 0, 0), 1);

  struct Case {
    const char *name;
    double arg;
    double expected;
    const char *reason;
  } cases[] = {
      {"ORIG_BBAL", 9632, 0, "a computed argument"},
      {"ORIG_BBAL", -1, 1, "a class"},
      {"ORIG_TBAL", 1, 1, "tranche balances fold"},
      {"SYMVAR", 3, 1, "a built-in symbol variable"},
      {"SYMVAR", 12, 0, "a declared symbol variable"},
      {"BBAL", -1, 0, "any other function"},
      {"GROUPNO", 0, 1, "foldable and allowed by the parse-time check"},
  };
  for (const Case &c : cases) {
    double args[] = {c.arg};
    EXPECT_EQ(cmo_pars_dbl_optimizable_check_userfuncs(f.e, number_of(n, c.name), args, 1, 0, 0),
              c.expected)
        << c.name << ": " << c.reason;
  }
  // A real block number is looked up, and block 3 is not in this deal, so the check ends in a
  // parse jump. ORIG_BBAL of 9632 above just answers 0.
  double block[] = {3};
  EXPECT_EQ(d.land([&] {
    cmo_pars_dbl_optimizable_check_userfuncs(f.e, n.fcn_start_blk, block, 1, 0, 0);
  }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Bad block# 3"));
}

} // namespace
