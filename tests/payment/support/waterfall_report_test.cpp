// The from-amount of a waterfall-report action, by the kind of its from list: the smallest
// sub-account, the classes' cash, the deal's collection cash, nothing without a list; a
// credit-enhancement list asks the credit-support amounts, which are not built yet.
#include <gtest/gtest.h>

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/test_deal.h"
#include "payment/support/waterfall_report.h"
#include "support/taking_trap.h"

namespace {

struct FromAmounts : TestDeal {
  wtrap action;
  ~FromAmounts() { cm_free_wtrf_list(&deal, &action.from_list); }
  void add(int32_t kind, int32_t number, void *record = nullptr) {
    cm_append_wtrf(&deal, &action.from_list, kind, number, record);
  }
  void set_var(int32_t slot, double value) { cm_symvar_entry(&deal, slot)->sv_value = value; }
};

TEST(WaterfallFromAmount, SubaccountsGiveTheSmallestCurrentValue) {
  const struct {
    std::vector<double> values; // of V1, V2, ... in list order
    double expected;
  } cases[] = {
      {{5, 3, 4}, 3},
      {{-2}, -2},
      {{3, 3}, 3},
      {{4, -1, 7}, -1},
  };
  for (const auto &c : cases) {
    FromAmounts d;
    for (size_t i = 0; i < c.values.size(); ++i) {
      d.set_var(static_cast<int32_t>(i + 1), c.values[i]);
      d.add(CMO_WTRF_SUBACCOUNT, static_cast<int32_t>(i + 1));
    }
    EXPECT_DOUBLE_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), c.expected) << c.values.size();
  }
}

TEST(WaterfallFromAmount, ClassLedgersSumTheCashTheClassesHold) {
  FromAmounts d;
  cmo_class a, b;
  a.class_account = 1250.5;
  b.class_account = 749.5;
  d.add(CMO_WTRF_CLASS, 1, &a);
  d.add(CMO_WTRF_CLASS, 2, &b);
  EXPECT_DOUBLE_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 2000.0);
}

TEST(WaterfallFromAmount, GroupZeroIsTheDealsCollectionCashOfThePeriod) {
  FromAmounts d;
  d.deal.items.rules.run.cmo_deal_cash = 81234.25;
  d.add(CMO_WTRF_GROUP, 0);
  EXPECT_DOUBLE_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 81234.25);
}

TEST(WaterfallFromAmount, NoListOrAnUnknownKindGivesZero) {
  FromAmounts d;
  EXPECT_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 0.0);
  EXPECT_EQ(cm_calc_wtra_from_list(&d.deal, nullptr), 0.0);
  d.add(5, 1);
  EXPECT_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 0.0);
}

TEST(WaterfallFromAmount, ACreditEnhancementListStopsOnTheMissingCreditAmounts) {
  FromAmounts d;
  cmo_credit credit;
  d.add(CMO_WTRF_CREDIT, 1, &credit);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 0.0);
  EXPECT_TRUE(trap.took("Amount of a credit enhancement cm_credit_available is not supported yet"));
}

} // namespace
