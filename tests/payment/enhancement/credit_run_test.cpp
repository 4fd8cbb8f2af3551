// A reserve fund through a whole cash-flow run: the plain fixture deal with a fund of 100,000 on
// tranche C, earning 6 %/yr (a month of 30/360 days each period) and capped at 90,000, its
// excess going to the deal's cash after the rules. The residual has taken the period's surplus
// by then, so the released cash waits in the account for the next period: against the same deal
// without the fund, the surplus of the second period grows by 10,500 (100,000 with 500 of
// interest, less the cap) and that of every later period by 450, the fund's interest. The
// released cash does not hold the collateral open: when it pays down, in period 360 (the last
// payment of the 360-month pool), the fund is closed out and both runs end there, the residual
// taking the fund's last 90,000 with the period's 450.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

std::vector<double> surplus_of_run(OpenedDeal &d) {
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return {};
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const scen_dskio *scen = cm_cur_scen_dskiop(d.deal());
  return scen ? scen->scen_surplus : std::vector<double>{};
}

TEST(CreditRun, AReserveFundReleasesItsExcessAndItsBalanceAtTheEnd) {
  OpenedDeal plain("PLAINRUN"), funded("CREDITRUN");
  const std::vector<double> without = surplus_of_run(plain), with = surplus_of_run(funded);
  ASSERT_EQ(with.size(), without.size());
  cmop deal = funded.deal();
  const int32_t first = deal->clock.startper, last = deal->clock.endper;
  ASSERT_GT(static_cast<int32_t>(with.size()), last);
  EXPECT_EQ(with[first], without[first]);
  constexpr int32_t kPaidDown = 360;
  EXPECT_EQ(deal->curper, kPaidDown);
  EXPECT_EQ(plain.deal()->curper, kPaidDown);
  for (int32_t per = first + 1; per <= last; ++per) {
    SCOPED_TRACE(per);
    const double grown = per == first + 1 ? 10500.0
                         : per == kPaidDown ? 450.0 + 90450.0
                         : per < kPaidDown  ? 450.0
                                            : 0.0;
    EXPECT_NEAR(with[per] - without[per], grown, 1e-6);
  }
  // The close-out draws the whole 90,000 into the account, beside the 450 of excess the last
  // period released there, and the residual takes them: nothing is left in the account.
  EXPECT_NEAR(deal->items.credit.cmo_vcred_balances[0], 0.0, 1e-6);
  EXPECT_NEAR(deal->items.rules.run.cmo_deal_cash, 0.0, 1e-6);
}

// CREDITTR is CREDITRUN with the fund's pseudo tranche built: its records show the fund's flows.
// In the first period the fund earns 500 on its 100,000, and the 10,500 above the cap are drawn
// as excess: the net claim of a reserve fund is what was withdrawn less what was deposited and
// earned, 10,000. From then on it earns 450 a period on 90,000 and the excess drawn is those
// 450, a net claim of 0. The balance is the fund's, beside its starting balance and its cap.
TEST(CreditRun, AReserveFundsTrancheShowsItsPeriodFlows) {
  // The pseudo tranches of the deal's items are built when the caller asks for them.
  struct WithPseudoTranches {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    OCMO *h = nullptr;
    WithPseudoTranches() {
      s.ocmomisc_make_collat_tranche = 1;
      h = open_fixture(&s, "CREDITTR");
    }
    ~WithPseudoTranches() {
      ocmo_free(&h);
      ocmo_settings_clear_error_area(&s);
    }
  } d;
  ASSERT_NE(d.h, nullptr) << (d.s.ocmomisc_err_msg1 ? d.s.ocmomisc_err_msg1 : "");
  d.h->ocmo_select_ocmot_vect_default = 2; // every public vector
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4);
  cmop deal = d.h->ocmo_cmop;
  const tranche *fund = nullptr;
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_credp) fund = t;
  ASSERT_NE(fund, nullptr);
  const int32_t first = deal->clock.startper;
  const struct {
    int32_t per;
    double net, withdrawn, earned;
  } cases[] = {{first, 10'000.0, 10'500.0, 500.0},
               {first + 1, 0.0, 450.0, 450.0},
               {first + 10, 0.0, 450.0, 450.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.per);
    cm_read_tranche_extended(deal, fund->t_trno, c.per, 1.0, 0);
    const double *r = deal->store.dskio_rec;
    EXPECT_NEAR(r[DSKIOFLD_INTEREST], c.net, 1e-6);
    EXPECT_NEAR(r[DSKIOFLD_PRINCIPAL], 0.0, 1e-6);
    EXPECT_NEAR(r[DSKIOFLD_CASHFLOW], c.net, 1e-6);
    EXPECT_NEAR(r[DSKIOFLD_BALANCE], 90'000.0, 1e-6);
    const struct {
      int32_t field;
      double value;
      const char *name;
    } fields[] = {{18, c.withdrawn, "CREDIT_WITHDRAW"},  {19, 0.0, "CREDIT_DEPOSIT"},
                  {7, c.earned, "CREDIT_REINVEST"},      {13, c.withdrawn, "CREDIT_WITHD_EXCESS"},
                  {16, 0.0, "CREDIT_WITHD_OTHER"},       {14, 90'000.0, "CREDIT_BALANCE"},
                  {11, 100'000.0, "CREDIT_INIT_BALANCE"}, {17, 90'000.0, "CREDIT_BALANCE_CAP"}};
    for (const auto &f : fields) EXPECT_NEAR(r[f.field], f.value, 1e-6) << f.name;
  }
}

} // namespace
