// Purchase cash held back in a month without payment rules, end to end through the public
// interface: HOLDQTR pays every third period and buys 1,000,000 of its TBA loan in April, a
// month without payment rules. The caller's replacement callback buys 600,000 more of L1
// instead and holds the rest back, or holds nothing. The collateral is the same either way; the
// held cash goes back to the deal's cash at the end of May, the next payment month.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_trading.h"
#include "deal/record/deal.h"
#include "payment/period/period_steps.h"
#include "payment/trading/trading_state.h"
#include "support/rbc_entries.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/payment/period";

double g_held = 0.0; // what the callback holds back

// 600,000 more of the deal's first pool, L1, and the held amount.
RBC_INFO *buy_and_hold(OCMO *h, void *, long, double, int32_t) {
  return rbc_entry(h, RBC_PIP_FROM_COLLAT, h->ocmo_cmop->run.pools, 600'000.0,
                   rbc_entry(h, RBC_HOLD, nullptr, g_held));
}

// The deal's cash before each period's collection, by run period (1 the first), as the caller's
// per-period callback sees it before the rules.
std::vector<double> g_cash;

int note_cash(OCMO *h, int32_t, int32_t per, int32_t, int32_t, int32_t) {
  const cmop deal = h->ocmo_cmop;
  const size_t i = static_cast<size_t>(per - deal->clock.startper);
  if (g_cash.size() <= i) g_cash.resize(i + 1, 0.0);
  g_cash[i] = deal->items.rules.run.cmo_deal_cash;
  return 0;
}

struct HoldRun {
  std::vector<double> cash;
  double held_after = -1.0;
  std::string error;
};

HoldRun run_holding(double held) {
  g_held = held;
  g_cash.clear();
  OpenedDeal d("HOLDQTR", kDir + " " + kDir);
  HoldRun r;
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return r;
  d.h->ocmo_replace_buy_collat_fcn = reinterpret_cast<ocmo_callback_fcn>(&buy_and_hold);
  d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&note_cash);
  d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_BEFORE_RULES;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  r.error = d.h->ocmo_run_stage == 4 ? "" : d.last_error();
  r.cash = g_cash;
  r.held_after = cm_trading_state(d.deal()).cmo_held_cash;
  return r;
}

} // namespace

// The deal's cash is the same up to May, the payment month after the purchase (run period 4);
// from June on, until August's rules pay it out, it holds the 400,000 held back in April.
TEST(HeldPurchaseCash, HeldInAMonthWithoutPaymentRulesReturnsAfterTheNextPaymentMonth) {
  constexpr size_t kMay = 4, kAugust = 7;
  const HoldRun none = run_holding(0.0);
  const HoldRun held = run_holding(400'000.0);
  ASSERT_EQ(none.error, "");
  ASSERT_EQ(held.error, "");
  ASSERT_EQ(held.cash.size(), none.cash.size());
  ASSERT_GE(held.cash.size(), kAugust);
  for (size_t per = 1; per <= kAugust; ++per) {
    SCOPED_TRACE(per);
    EXPECT_NEAR(held.cash[per - 1] - none.cash[per - 1], per > kMay ? 400'000.0 : 0.0, 1e-4);
  }
  EXPECT_EQ(held.held_after, 0.0);
}
