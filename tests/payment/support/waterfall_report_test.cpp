// The from-amount of a waterfall-report action, by the kind of its from list: the smallest
// sub-account, the classes' cash, the deal's collection cash, nothing without a list, and what
// the credit enhancements of a credit list can still pay.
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

// A credit-enhancement list sums what each credit can still pay from the current amounts: a
// reserve fund its balance (the starting balance while the run keeps no balances), a credit with
// a total payout cap what the cap leaves after the payouts so far.
TEST(WaterfallFromAmount, ACreditEnhancementListSumsWhatTheCreditsCanStillPay) {
  FromAmounts d;
  cmo_credit fund, capped;
  fund.cr_kind = CMO_CRED_RESERVE_FUND;
  fund.cr_starting_balance = 500.0;
  capped.cr_kind = CMO_CRED_LETTER_OF_CREDIT;
  capped.cr_has_total_payout_cap = 1;
  capped.cr_total_payout_cap = 300.0;
  capped.cr_total_payout_accum = 100.0;
  d.add(CMO_WTRF_CREDIT, 1, &fund);
  d.add(CMO_WTRF_CREDIT, 2, &capped);
  TakingTrap trap(&d.deal);
  EXPECT_DOUBLE_EQ(cm_calc_wtra_from_list(&d.deal, &d.action), 700.0);
  EXPECT_TRUE(trap.messages.empty());
}

} // namespace
