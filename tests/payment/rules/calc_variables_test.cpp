// CALCULATE entries: values stored into subaccounts and variables, array elements by their
// index with the out-of-range index storing nothing, accumulation, rolling arrays' slots of the
// period, DISREGARD_PERCENTAGES, and PRINT entries written to the deal's print file.
#include "payment/rules/calc_variables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/debt_service_report.h"
#include "parser/front/expr_prepare.h"
#include "parser/rules/rules_fixture.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

struct CalcDeal : RuleDeal {
  explicit CalcDeal(const std::string &text, int32_t level = 0) : RuleDeal(level) {
    parsed = text.empty() ? 0 : rules(text);
    deal.rec_file_kind = CMO_PARSED;
  }
  int parsed = 0;
  double v(int32_t n) { return cm_symvar_entry(&deal, n)->sv_value; }
  int calc() {
    return land([&] { cmo_calc(&deal, block(0)->pb_calc); });
  }
};

TEST(CalcVariables, EntriesStoreTheirValues) {
  CalcDeal d("CALCULATE: V1 = 2 + 3\nCALCULATE: V2 = V1 * 4\nCALCULATE: DISREGARD_PERCENTAGES");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.deal.items.rules.run.alloc_pct_on = 1;
  ASSERT_EQ(d.calc(), 0) << d.msg();
  EXPECT_EQ(d.v(1), 5.0);
  EXPECT_EQ(d.v(2), 20.0) << "entries run in order: V2 sees the new V1";
  EXPECT_EQ(d.v(0), 0.0) << "DISREGARD_PERCENTAGES stores nothing";
  EXPECT_EQ(d.deal.items.rules.run.alloc_pct_on, 0);
}

// An array #A of two elements: slots a (the name), a + 1 and a + 2.
struct ArrayDeal : CalcDeal {
  int32_t a = 0;
  explicit ArrayDeal(int32_t level = 0) : CalcDeal("", level) {
    a = cm_addnew_symvar(&deal, "#A", 0.0);
    cm_addnew_symvar(&deal, "#A[1]", 0.0);
    cm_addnew_symvar(&deal, "#A[2]", 0.0);
    cm_symvar_entry(&deal, a)->sv_array_len = 2;
  }
  void store(const char *index, double value, int accumulate = 0) {
    exprp e = cm_pars_expr_str(&deal, index);
    land([&] { cm_store_calcvar(&deal, nullptr, a, e, value, accumulate); });
    free_expr_unlink(e);
  }
};

TEST(CalcVariables, ArrayElementsByIndex) {
  ArrayDeal d;
  d.store("1.6", 7.0);
  EXPECT_EQ(d.v(d.a + 2), 7.0) << "1.6 + 0.5 truncates to element 2";
  d.store("2", 3.0, 1);
  EXPECT_EQ(d.v(d.a + 2), 10.0) << "accumulated";
  d.store("0", 1.0);
  EXPECT_EQ(d.v(d.a), 1.0) << "index 0 is the name's own slot";
  d.store("3", 9.0);
  d.store("-1", 9.0);
  EXPECT_EQ(d.v(d.a + 1), 0.0);
  EXPECT_EQ(d.v(d.a + 2), 10.0) << "indexes outside 0..2 store nothing";
}

// A rolling #A of length 2 is a ring of three slots: element j of period p is stored in slot
// a + ((p - j - the run's first period) mod 3), so that the elements move along as the periods
// pass.
TEST(CalcVariables, RollingArrayElementsGoToTheirSlotOfThePeriod) {
  struct Case {
    int32_t curper;
    const char *index;
    int32_t slot; // offset from a
  } cases[] = {
      {3, "1", 1}, {3, "2", 0}, {3, "0", 2}, {2, "1", 0}, {4, "1", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "period " << c.curper << " element " << c.index);
    ArrayDeal d;
    for (int32_t k = 0; k <= 2; ++k) cm_symvar_entry(&d.deal, d.a + k)->sv_rolling_base = d.a;
    d.deal.clock.startper = 1;
    d.deal.curper = c.curper;
    d.store(c.index, 7.0);
    for (int32_t k = 0; k <= 2; ++k) EXPECT_EQ(d.v(d.a + k), k == c.slot ? 7.0 : 0.0) << k;
  }
}

TEST(CalcVariables, BadIndexIsReportedAtModerateChecks) {
  ArrayDeal d(CMO_ERRCHK_MODERATE);
  TakingTrap trap(&d.deal, true);
  d.store("3", 9.0);
  EXPECT_TRUE(trap.took("Invalid array to set value: \"#A[3]\"")) << d.msg();
}

// PRINT entries in their run's scratch directory: the print file "<deal>.prn" (lower case), its
// header line, then each value in its format, right-aligned in its width, with no line break.
struct PrintDeal : CalcDeal {
  std::filesystem::path old = std::filesystem::current_path();
  TempDir dir{"calc_print"};
  explicit PrintDeal(const std::string &text) : CalcDeal(text) {
    std::filesystem::current_path(dir.dir);
    deal.deal_name = "PRNDEAL";
  }
  ~PrintDeal() {
    cm_close_all_debug_files(&deal);
    std::filesystem::current_path(old);
  }
  std::string printed() {
    std::fflush(cm_period_run(&deal).prn.fp);
    std::ifstream in(dir.path("prndeal.prn"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST(CalcVariables, PrintWritesEachValueInItsFormat) {
  struct Case {
    const char *rule;
    const char *want;
    const char *why;
  } cases[] = {
      {"PRINT: F9.4 2 / 3", "   0.6667", "F9.4: width 9, 4 decimals"},
      {"PRINT: %8.1 0.125", "    12.5%",
       "a percent format: times 100 in the width, the % after it"},
      {"PRINT: 2.5", "           2.50", "the default format: width 15, 2 decimals"},
  };
  for (const Case &c : cases) {
    PrintDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    ASSERT_EQ(d.calc(), 0) << d.msg();
    EXPECT_EQ(d.printed(), std::string("\n") + c.want) << c.why;
  }
}

TEST(CalcVariables, PrintAppendsWithinARunAndSkipsClassForecastRuns) {
  PrintDeal d("PRINT: F5.1 1\nPRINT: F5.1 2");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.calc(), 0) << d.msg();
  ASSERT_EQ(d.calc(), 0) << d.msg();
  EXPECT_EQ(d.printed(), "\n  1.0  2.0  1.0  2.0") << "one file, values one after another";
  d.deal.run.class_pv_mode = 2;
  ASSERT_EQ(d.calc(), 0) << d.msg();
  EXPECT_EQ(d.printed(), "\n  1.0  2.0  1.0  2.0") << "a class-forecast run prints nothing";
}

} // namespace
