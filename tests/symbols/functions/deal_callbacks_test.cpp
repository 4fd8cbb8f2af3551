// Tests of the deal's name lists and evaluator callbacks: the numbering of symbols and function
// families, the modes of the callbacks (assignment, writing, dry run), the number checks, and the
// folding checks of the optimiser.
#include "symbols/functions/deal_callbacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/item_records.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "expr/expr_handle.h"
#include "expr/second_instance.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "symbols/collateral/pool_symbol_lists.h"

namespace {

using ::testing::HasSubstr;

// Scans from index 0 and returns the first match, so a name held by two families yields the lower
// number; -1 when absent. Callers use the result directly as an index or function number, so the
// name must be in the list.
int32_t number_of(const cmo_deal_names &n, const char *name) {
  for (int32_t i = 0; i < n.n_fcn_names; ++i)
    if (std::strcmp(n.fcn_names[i], name) == 0) return i;
  return -1;
}

// Pins the absolute numbers, because a parsed call is passed to the callbacks as a bare function
// number: inserting a name shifts each one after it.
TEST(DealNames, FamiliesFollowOneAnotherFromZero) {
  FrontDeal d;
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  EXPECT_EQ(n.sys_sym_start, 0);
  EXPECT_EQ(n.n_sym_names, 85);
  EXPECT_STREQ(n.sym_names[0], "DBAL");
  EXPECT_STREQ(n.sym_names[84], "PREV_PAYRULE_DATE");
  // The list is NULL-terminated as well as counted, so index 85 must hold the terminator right
  // after the last name at 84.
  EXPECT_EQ(n.sym_names[85], nullptr);
  EXPECT_STREQ(n.sym_names[CMO_SYM_CURMONTH], "CURMONTH");
  EXPECT_STREQ(n.sym_names[CMO_SYM_COLLATPER], "COLLATPER");
  EXPECT_EQ(orvexsys_hash_lookup("TRIGVAL_PASS", 12, n.sym_hash), 63);

  // Each family ends where the next begins, so the starts also fix the sizes: 83, 11, 8, 57 and,
  // up to the total of 197, 38.
  EXPECT_EQ(n.fcn_start_exp, 0);
  EXPECT_EQ(n.fcn_start_num, 83);
  EXPECT_EQ(n.fcn_start_tr, 94);
  EXPECT_EQ(n.fcn_start_blk, 102);
  EXPECT_EQ(n.fcn_start_grp, 159);
  EXPECT_EQ(n.n_fcn_names, 197);
  EXPECT_EQ(n.fcn_names[197], nullptr);
  // 159 + 37 = 196, the last valid function number.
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
  // The eleven names above already account for a sum of 11, so one more flagged function would
  // show here. The loop reads two entries past the name count, so the flag array must have at
  // least 199 entries.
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
  // Held by reference, so the deal must be declared before the formula and outlive it.
  FrontDeal &d;
  exprp e = nullptr;
  // The text becomes the parser's input, is parsed to a handle, and the handle is then tied to the
  // deal and its context. The callbacks receive the handle but no deal argument, so that last step
  // has to come before evaluation.
  Formula(FrontDeal &deal, const char *text) : d(deal) {
    d.set(text);
    e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 0, 1);
    parseval_set_sysp(e, &d.deal, &d.deal.ctx);
  }
  // Frees the handle when the scope ends, also after a failed expectation. A copy would free the
  // same handle twice, so pass formulas by reference.
  ~Formula() { free_expr_unlink(e); }
};

// Both formulas parse without error; the refusal comes at evaluation, as a parse jump. DBAL goes
// through the symbol callback and BBAL(1) through the function callback, and both must word the
// message alike.
TEST(DealCallbacks, AssignmentOnlyToAssignableNames) {
  FrontDeal d;
  Formula dbal(d, "DBAL:=5");
  EXPECT_EQ(d.land([&] { cm_eval_expr(&d.deal, dbal.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: symbol \"DBAL\" can not be assigned"));
  Formula bbal(d, "BBAL(1):=5");
  EXPECT_EQ(d.land([&] { cm_eval_expr(&d.deal, bbal.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: symbol \"BBAL\" can not be assigned"));
}

// The output is rebuilt from the parsed expression: the string argument appears as the number 0,
// the blank after the comma is gone, and a binary operation gains parentheses and spaces.
TEST(DealCallbacks, WritingModeWritesNamesAndArgumentsAsWritten) {
  FrontDeal d;
  struct Case {
    const char *text;
    const char *written;
  } cases[] = {
      {"COLL_P_MISC(\"SCHEDULED\", 2)", "COLL_P_MISC(0,2)"},
      {"CURMONTH+BBAL(3)", "(CURMONTH + BBAL(3))"},
  };
  for (const Case &c : cases) {
    Formula f(d, c.text);
    char out[EXPR_HOST_TEXT_SIZE] = {};
    EXPECT_EQ(cm_write_expr(&d.deal, f.e, out, sizeof out), 0) << c.text;
    EXPECT_STREQ(out, c.written);
  }
}

// The writing buffer holds 2,000 characters: a longer call is cut there; argument texts are
// copied unchanged, percent signs included.
TEST(DealCallbacks, WrittenCallIsCutToTheWritingBuffer) {
  FrontDeal d;
  // The formula is only a carrier for a header; the callback is called directly below with
  // hand-made argument texts.
  Formula f(d, "1");
  expr_header *hdr = expr_header_of(f.e);
  // Ten bytes more than the writer may use, filled with 'x', so that a write past the limit
  // changes a known byte.
  char buffer[EXPR_HOST_TEXT_SIZE + 10];
  std::memset(buffer, 'x', sizeof buffer);
  const std::string percent = "5%s%d";
  // Two arguments fit easily: 12 + 5 + 1 + 450 + 1 = 469 characters. Five of this length need 12 +
  // 5 * 450 + 4 + 1 = 2267 and overrun the 2,000.
  const std::string long_arg(450, '7');
  char *texts[] = {const_cast<char *>(percent.c_str()), const_cast<char *>(long_arg.c_str())};
  // Writing mode takes its destination and the argument texts from the header, which is why the
  // calls below can pass a null value array.
  hdr->host_text = buffer;
  hdr->arg_texts = texts;
  hdr->flags = EXPR_FLAGS_WRITING;
  const int32_t coll_p_misc = number_of(cm_deal_names(&d.deal), "COLL_P_MISC");
  cmo_eval_userfuncs(f.e, coll_p_misc, nullptr, 2, 0, 0);
  EXPECT_EQ(std::string(buffer), "COLL_P_MISC(5%s%d," + long_arg + ")");

  std::vector<std::string> args(5, long_arg);
  std::vector<char *> many;
  for (std::string &a : args) many.push_back(a.data());
  hdr->arg_texts = many.data();
  // The second call must start again at the front of the buffer: the expected text does not
  // contain the first call's output.
  cmo_eval_userfuncs(f.e, coll_p_misc, nullptr, 5, 0, 0);
  const std::string whole = "COLL_P_MISC(" + long_arg + "," + long_arg + "," + long_arg + "," +
                            long_arg + "," + long_arg + ")";
  EXPECT_EQ(std::string(buffer), whole.substr(0, 2000)) << "cut at 2,000 characters";
  EXPECT_EQ(buffer[EXPR_HOST_TEXT_SIZE], 'x') << "nothing written past the buffer";
  // The buffer and the argument texts are locals that are destroyed before the formula, so the
  // header must let go of them before the handle is freed.
  hdr->flags = 0;
  hdr->host_text = nullptr;
  hdr->arg_texts = nullptr;
}

// This ends in the same jump code as a refused assignment, so the message alone shows that the
// assignability check was passed.
TEST(DealCallbacks, AssignableSymbolPassesTheCheck) {
  FrontDeal d;
  Formula crossover(d, "CROSSOVER_DATE:=5");
  EXPECT_EQ(d.land([&] { cm_eval_expr(&d.deal, crossover.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: symbol \"CROSSOVER_DATE\" is not supported yet"))
      << "accepted for assignment; its value comes later";
}

TEST(DealCallbacks, DryRunAsksNoValueOfAnyFamily) {
  FrontDeal d;
  Formula f(d, "DBAL+BBAL(1)*TBAL(2)+GROUPNO(0)+U(1)");
  // Starts at a value the dry run must not leave, so the 0.0 expected below proves that the
  // evaluation returned.
  double order = -1;
  EXPECT_EQ(d.land([&] {
    order = EVAL_BO_eval_expr_full(&d.deal, f.e, cmo_eval_symnames, cmo_eval_userfuncs, 1,
                                   nullptr, nullptr, -7.0);
  }),
            0)
      << d.msg();
  EXPECT_EQ(order, 0.0);
}

// COLLECTION is the collection account's cash once the period's collateral cash joined it; it
// raises the payment mark.
TEST(DealCallbacks, CollectionReadsThePeriodsCollection) {
  FrontDeal d;
  cm_period_run(&d.deal).cash_after_collection = 1234.5;
  Formula f(d, "COLLECTION * 2");
  EXPECT_EQ(cm_eval_expr(&d.deal, f.e), 2469);
  EXPECT_EQ(d.deal.items.dyn_value_flag, 1) << "the payment mark";
}

TEST(DealCallbacks, CurmonthReadsTheClockRaisesThePaymentMarkAndBadNumbersAreFatal) {
  FrontDeal d;
  // Set before evaluation, since CURMONTH takes its value from this field when it is evaluated,
  // not when it is parsed.
  d.deal.curper = 17;
  Formula f(d, "CURMONTH");
  EXPECT_EQ(cm_eval_expr(&d.deal, f.e), 17);
  EXPECT_EQ(d.deal.items.dyn_value_flag, 1) << "the payment mark";
  // The count is the first invalid function number, 197, just as 85 is the first invalid symbol
  // number; both test the upper bound exactly.
  const int32_t n = cm_deal_names(&d.deal).n_fcn_names;
  EXPECT_EQ(d.land([&] { cmo_eval_userfuncs(f.e, n, nullptr, 0, 0, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: Expr has bad function# 197"));
  EXPECT_EQ(d.land([&] { cmo_eval_symnames(f.e, 85, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: Expr has bad symbol# 85"));
  // The same bad symbol number now returns 0.0 without a jump; the inner expectation checks the
  // value and the outer one the absence of the jump.
  d.err()->errchk_level = -1;
  EXPECT_EQ(d.land([&] { EXPECT_EQ(cmo_eval_symnames(f.e, 85, 0), 0.0); }), 0)
      << "muted below level 0";
}

TEST(DealCallbacks, SymbolInConstantExpressionIsReportedAtExtended) {
  FrontDeal d("", CMO_ERRCHK_EXTENDED);
  d.skip_non_fatal();
  // Lets evaluation continue after the report, so both the value and the message can be checked.
  d.deal.curper = 4;
  Formula f(d, "CURMONTH");
  // Switched on after the formula is parsed, so the report comes from the evaluation.
  d.deal.const_expr_mode = 1;
  EXPECT_EQ(cm_eval_expr(&d.deal, f.e), 4) << "evaluated as usual when the report is skipped";
  EXPECT_THAT(d.msg(),
              HasSubstr("Symbol \"CURMONTH\" should not be used in a constant expression "));
}

// Checks two separate questions: whether the optimiser may fold a call, and whether a call may
// stand where a number is expected at parse time. Both answer 1 or 0 for a function number and its
// argument values.
TEST(DealCallbacks, FoldingChecks) {
  FrontDeal d;
  Formula f(d, "1");
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  const int32_t coll = number_of(n, "COLL");
  double factor_paydate[] = {30};
  double curbal[] = {1};
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, factor_paydate, 1, 0, 0), 0)
      << "no collateral anchor date yet";
  // The same COLL call turns from 0 to 1 once this date is set, so the answer depends on the
  // deal's state as well as on the argument.
  d.deal.clock.coll_base_paydate = 20240125;
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, factor_paydate, 1, 0, 0), 1);
  EXPECT_EQ(cmo_optimizable_check_userfuncs(f.e, coll, curbal, 1, 0, 0), 0);
  // GROUPNO folds with the very argument that COLL has just refused, so the refusal belongs to the
  // pair of function and argument.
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
      {"SYMVAR", 12, 0, "no variable in that slot"},
      {"BBAL", -1, 0, "any other function"},
      {"GROUPNO", 0, 1, "foldable and allowed by the parse-time check"},
  };
  for (const Case &c : cases) {
    double args[] = {c.arg};
    EXPECT_EQ(cmo_pars_dbl_optimizable_check_userfuncs(f.e, number_of(n, c.name), args, 1, 0, 0),
              c.expected)
        << c.name << ": " << c.reason;
  }
  // A bad block number is not answered with 0: the check itself jumps, so callers must be ready
  // for an error as well as a refusal.
  double block[] = {3};
  EXPECT_EQ(d.land([&] {
    cmo_pars_dbl_optimizable_check_userfuncs(f.e, n.fcn_start_blk, block, 1, 0, 0);
  }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Bad block# 3"));
}

// The deal's set-up of its names for a test; the CDO test names it makes go with the deal's item
// records, which the deal's teardown releases.
struct NamesSetUp {
  // Declare this after the deal, so that its destructor runs while the deal still exists.
  FrontDeal &d;
  explicit NamesSetUp(FrontDeal &deal) : d(deal) { cm_init_cmosymbl(&d.deal, 0); }
  ~NamesSetUp() { cm_free_item_records(&d.deal); }
};

// The length of a NULL-terminated name list.
int32_t list_length(const char *const *list) {
  // The list itself must not be null, which is why the test below asserts the pointers before
  // measuring them.
  int32_t n = 0;
  while (list[n]) ++n;
  return n;
}

TEST(DealNames, PerDealSetUp) {
  FrontDeal d;
  NamesSetUp names(d);
  const cmo_symbol_fields &s = d.deal.syms;
  EXPECT_EQ(s.sym_used, std::vector<uint8_t>(86, 0)) << "a mark per system symbol, and a spare";
  EXPECT_EQ(d.deal.symtab.n_symvars, 10) << "V0 to V9, each once";
  EXPECT_EQ(cm_symvar_lookup(&d.deal, "V7"), 7);
  // The exclusion list has 75 names; its tails from CURPMT and PREPAYPENALTY 60 and 47.
  EXPECT_EQ(list_length(cmo_poolsym_expr_full_err_list), 75);
  // An assertion rather than an expectation: the next lines dereference the pointer, so the test
  // has to stop here on null.
  ASSERT_NE(s.poolsym_expr_curpmt_err_list, nullptr);
  EXPECT_STREQ(s.poolsym_expr_curpmt_err_list[0], "CURPMT");
  // As a tail of the 75 names, this one starts at index 75 - 60 = 15; the shorter one starts at 75
  // - 47 = 28.
  EXPECT_EQ(list_length(s.poolsym_expr_curpmt_err_list), 60);
  ASSERT_NE(s.poolsym_expr_short_err_list, nullptr);
  EXPECT_STREQ(s.poolsym_expr_short_err_list[0], "PREPAYPENALTY");
  EXPECT_EQ(list_length(s.poolsym_expr_short_err_list), 47);
  EXPECT_EQ(d.deal.items.records.n_cdotest_names, 10) << "the built-in CDO tests";
}

// The marks are set while formulas are parsed.
TEST(DealNames, UsedSymbolsAreMarkedAtExtended) {
  struct Case {
    int32_t level;
    bool marked;
    const char *reason;
  } cases[] = {
      {CMO_ERRCHK_EXTENDED, true, "level 12 marks"},
      {CMO_ERRCHK_MODERATE, false, "below 12 nothing is marked"},
  };
  for (const Case &c : cases) {
    FrontDeal d("", c.level);
    // Must precede the formula: the set-up sizes the mark vector that parsing fills.
    NamesSetUp names(d);
    // DBAL and COLLATPER sit in a condition and a branch and are marked without being evaluated.
    // BBAL is a function, so it gets no mark in this vector.
    Formula f(d, "CURMONTH+IF DBAL > 0 THEN BBAL(1) ELSE COLLATPER");
    std::vector<uint8_t> expected(86, 0);
    if (c.marked)
      for (int32_t symno : {int32_t{0}, int32_t{CMO_SYM_CURMONTH}, int32_t{CMO_SYM_COLLATPER}})
        expected[static_cast<size_t>(symno)] = 1;
    EXPECT_EQ(d.deal.syms.sym_used, expected) << c.reason;
  }
  // Level 12 asks for marks, but without the set-up there is no vector to hold them; parsing must
  // leave it empty.
  FrontDeal unset("", CMO_ERRCHK_EXTENDED);
  Formula f(unset, "DBAL");
  EXPECT_TRUE(unset.deal.syms.sym_used.empty()) << "no marks before the set-up";
}

// A SYMVAR call in ACTIVE_WHEN and where a number is expected, by the variable it names.
TEST(DealCallbacks, SymvarFoldingByDefinition) {
  FrontDeal d;
  NamesSetUp names(d);
  Formula f(d, "1");
  // These are locals that the symbol table will point to; the entries are cleared at the end of
  // the test.
  definevar standard{}, constant{}, dynamic{};
  standard.kind = CMO_DEFVAR_STANDARDSTATIC;
  constant.kind = CMO_DEFVAR_CONSTANT;
  dynamic.kind = CMO_DEFVAR_DYNAMIC;
  const int32_t plain = cm_addnew_symvar(&d.deal, "#PLAIN", 0);
  struct Declared {
    const char *name;
    definevar *def;
  } declared[] = {{"#STD", &standard}, {"#CONST", &constant}, {"#DYN", &dynamic}};
  int32_t slots[3];
  for (int32_t i = 0; i < 3; ++i) {
    slots[i] = cm_addnew_symvar(&d.deal, declared[i].name, 0);
    cm_symvar_entry(&d.deal, slots[i])->sv_definevar = declared[i].def;
  }
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  // Each call is put to both checks. The answers part for a DYNAMIC definition and for BBAL, which
  // pass in ACTIVE_WHEN but not as a number.
  struct Case {
    int32_t fcnno;
    double arg;
    double when, number;
    const char *reason;
  } cases[] = {
      {n.fcnno_symvar, 3, 1, 1, "V3"},
      {n.fcnno_symvar, static_cast<double>(plain), 1, 1, "declared without a definition"},
      {n.fcnno_symvar, static_cast<double>(slots[0]), 0, 0, "a definition of kind 1"},
      {n.fcnno_symvar, static_cast<double>(slots[1]), 1, 1, "a CONSTANT definition"},
      {n.fcnno_symvar, static_cast<double>(slots[2]), 1, 0, "a DYNAMIC definition"},
      {n.fcnno_symvar, 99, 0, 0, "no variable in that slot"},
      {number_of(n, "BBAL"), 1, 1, 0, "another function"},
  };
  for (const Case &c : cases) {
    double args[] = {c.arg};
    EXPECT_EQ(cmo_stdvar_when_optimizable_check_userfuncs(f.e, c.fcnno, args, 1, 0, 0), c.when)
        << "ACTIVE_WHEN: " << c.reason;
    EXPECT_EQ(cmo_pars_dbl_optimizable_check_userfuncs(f.e, c.fcnno, args, 1, 0, 0), c.number)
        << "number: " << c.reason;
  }
  // The definitions go out of scope before the names and the deal are torn down, so the entries
  // must not point to them any longer.
  for (int32_t slot : slots) cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
}

} // namespace
