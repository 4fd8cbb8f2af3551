// Portfolios through the public interface: the settings refused before any deal is opened, a
// portfolio of two run fixture deals whose accumulated cash flows are the weighted sum of the
// members', its statistics, re-weighting and re-configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_portfolio.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

// Two fixture deals are run and priced on their own handles, added to a portfolio with a weight,
// and the portfolio is then compared with figures read back from those same handles, so few
// expected amounts are written out. A deal has to be run and given statistics before it is
// accumulated, and saved component sets are what later re-weighting and calendar changes work
// from. Messages from opening a portfolio are read from the settings structure, later ones from
// the portfolio itself. The helper structs own their handles and release them in their
// destructors, so a failed assertion may leave a test early.
constexpr int32_t kSettle = 20240130;

// Settings on which the tests build: fields not set here are zero. Saving is on by default because
// adjusting a weight, or moving the calendar once components exist, needs their saved cash flows.
PORTFMISC portf_settings(int32_t pay_day = 25, int32_t save = 1) {
  PORTFMISC pm{};
  // The field is a non-const pointer, hence the cast. It points into the shared kOpenDir string,
  // and copies of the settings made by the tests share that pointer.
  pm.portfmisc_cdi_path = const_cast<char *>(kOpenDir.c_str());
  pm.portfmisc_cdu_path = const_cast<char *>(kOpenDir.c_str());
  pm.portfmisc_settle_date = kSettle;
  pm.portfmisc_pay_day = pay_day;
  pm.portfmisc_save_component_cfs = save;
  return pm;
}

// A null message becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string text(const char *s) { return s ? s : ""; }

TEST(PortfolioInit, OpensItsInternalDealOnThePaymentDayCalendar) {
  PORTFMISC pm = portf_settings();
  PORTFOLIO *portf = ocmo_portf_init(&pm, kOpenDirs.c_str());
  ASSERT_NE(portf, nullptr) << text(pm.portfmisc_errmsg);
  OCMO *report = portf->portf_report_ocmop;
  EXPECT_STREQ(report->ocmo_dealname, "PORTFOLIO");
  EXPECT_STREQ(report->ocmo_tranche_names[1], "PORTF");
  EXPECT_EQ(report->ocmo_settle_date, kSettle);
  OCMO *internal = portf->portf_bodyp->portf_internal_ocmop;
  // The report handle leads to the internal deal, which is the one that carries the payment
  // calendar.
  EXPECT_EQ(report->ocmo_portf_ocmop, internal);
  // Settlement is 30 January, so the first 25th after it is 25 February and month 2 falls on 25
  // March.
  EXPECT_EQ(ocmo_tr_month2date(internal, 1, 1), 20240225);
  EXPECT_EQ(ocmo_tr_month2date(internal, 1, 2), 20240325);
  ocmo_portf_free(&portf);
  EXPECT_EQ(portf, nullptr);
}

// A fixture deal run at 6 CPR and priced on one tranche at par, as a caller hands it to the
// portfolio.
struct PricedDeal {
  // Declared ahead of the handle and kept as long as it, since the deal is opened with the address
  // of these settings.
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  PricedDeal(const char *name, int trancheno) {
    h = ocmo_deal(&settings, kOpenDirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    // A failed open leaves the handle null; the destructor allows for this, and the tests check
    // the handle before reading from it.
    if (!h) return;
    h->ocmo_return_if_error = 1;
    // With a count of 1 the speed stands in slot 1; slot 0 is a filler.
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    // Accumulation refuses a deal without this step. The price of 100 given here is the one the
    // portfolio later multiplies by the weight.
    ocmo_stats(h, trancheno, 0.0, OCMOPY_PRICE, 100.0);
  }
  // The deal goes first and the error area of its settings after it, the reverse of the order in
  // which they came into use.
  ~PricedDeal() {
    if (h) ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  double v(int32_t kind, int32_t k) const { return h->ocmot_vkind[kind][k]; }
};

// These numbers index both the deal's ocmot_vkind and the portfolio's pfcfs_vect, so one kind
// selects matching vectors on the two sides of a comparison.
enum { PRINCIPAL = 0, INTEREST = 1, CASHFLOW = 2, BALANCE = 3 };

// The order of the members matters: they are initialised as declared, and opening the portfolio
// takes the address of pm, which must be filled by then. After a failed open portf is null, so a
// test asserts it before calling cfs() or v().
struct Portfolio {
  PORTFMISC pm;
  PORTFOLIO *portf;
  explicit Portfolio(int32_t pay_day = 25, int32_t save = 1)
      : pm(portf_settings(pay_day, save)), portf(ocmo_portf_init(&pm, kOpenDirs.c_str())) {}
  ~Portfolio() {
    ocmo_portf_free(&portf);
    // The message is the caller's to release with std::free; a null one is accepted there.
    std::free(pm.portfmisc_errmsg);
  }
  const PORTF_CFS &cfs() const { return portf->portf_bodyp->portf_cfs; }
  double v(int32_t kind, int32_t p) const { return cfs().pfcfs_vect[kind][p]; }
};

// The days 0 and 32 lie just outside the range at either end, and 20241301 has a month 13.
TEST(PortfolioInit, RefusesBadSettingsBeforeOpeningADeal) {
  struct Case {
    int32_t settle, pay_day;
    const char *msg;
  } cases[] = {
      {kSettle, 0, "PORTF_VALIDATE_PORTFMISC: Invalid portfolio payment day (0). Must be between 1 "
                   "and 31 inclusive."},
      {kSettle, 32, "PORTF_VALIDATE_PORTFMISC: Invalid portfolio payment day (32). Must be between "
                    "1 and 31 inclusive."},
      {20241301, 25, "PORTF_VALIDATE_PORTFMISC: Invalid settlement date (20241301)"},
  };
  for (const Case &c : cases) {
    PORTFMISC pm = portf_settings(c.pay_day);
    pm.portfmisc_settle_date = c.settle;
    // No deal directory: a deal opened despite the refusal would fail with another message.
    PORTFOLIO *portf = ocmo_portf_init(&pm, "/nonexistent /nonexistent");
    EXPECT_EQ(portf, nullptr);
    EXPECT_EQ(text(pm.portfmisc_errmsg), c.msg);
    std::free(pm.portfmisc_errmsg);
  }
  // A null portfolio has no place for a message, so the return code 1 is the whole answer.
  // Releasing is a no-op both for a null argument and for a pointer that is already null.
  EXPECT_EQ(ocmo_portf_reset(nullptr, nullptr), 1);
  PORTFOLIO *none = nullptr;
  ocmo_portf_free(&none);
  ocmo_portf_free(nullptr);
  EXPECT_EQ(none, nullptr);
}

// A payment day equal to the settlement day does not count as a payment on that day. The next one
// would be 30 February, which is cut back to the month's last day, the 29th in the leap year 2024.
TEST(PortfolioInit, PaymentDayOnTheSettlementDayStartsAMonthLater) {
  Portfolio p(30);
  ASSERT_NE(p.portf, nullptr) << text(p.pm.portfmisc_errmsg);
  EXPECT_EQ(ocmo_tr_month2date(p.portf->portf_bodyp->portf_internal_ocmop, 1, 1), 20240229);
}

TEST(PortfolioAccum, CashFlowsAreTheWeightedSumOfTheMembers) {
  PricedDeal a("PLAINRUN", 1), b("PLAINDEAL", 2);
  ASSERT_NE(a.h, nullptr);
  ASSERT_NE(b.h, nullptr);
  // The constructor does not look at the return codes of the run and the pricing, so the stage
  // reached is checked here before any vector is compared.
  ASSERT_EQ(a.h->ocmo_run_stage, 5) << handle_last_error(a.h);
  ASSERT_EQ(b.h->ocmo_run_stage, 5) << handle_last_error(b.h);
  Portfolio p;
  ASSERT_NE(p.portf, nullptr) << text(p.pm.portfmisc_errmsg);
  PORTFOLIO_COMPONENT *ca = ocmo_portf_accum(p.portf, a.h, 1.0);
  ASSERT_NE(ca, nullptr) << text(p.portf->portf_errmsg);
  PORTFOLIO_COMPONENT *cb = ocmo_portf_accum(p.portf, b.h, 0.5);
  ASSERT_NE(cb, nullptr) << text(p.portf->portf_errmsg);
  EXPECT_STREQ(ca->portfc_dealname, "PLAINRUN");
  EXPECT_STREQ(ca->portfc_trname, "A");
  EXPECT_STREQ(cb->portfc_trname, "B");
  EXPECT_EQ(p.portf->portf_bodyp->portf_n_components, 2);
  // Components form a linked list in the order added, and the pointer returned by accumulation is
  // the list's own node, which is why it can be handed to ocmo_portf_adjust later.
  EXPECT_EQ(p.portf->portf_bodyp->portf_components, ca);
  EXPECT_EQ(ca->portfc_next, cb);
  // Both deals pay on the 25th from February, as the portfolio does: period k of each member
  // lands in portfolio period k.
  const PORTF_CFS &P = p.cfs();
  EXPECT_EQ(P.pfcfs_vdates[0], kSettle);
  EXPECT_EQ(P.pfcfs_vdates[1], 20240225);
  EXPECT_EQ(P.pfcfs_vdates[3], 20240425);
  for (int32_t kind : {PRINCIPAL, INTEREST, CASHFLOW, BALANCE})
    for (int32_t k = 0; k <= 3; ++k)
      EXPECT_NEAR(p.v(kind, k), a.v(kind, k) + 0.5 * b.v(kind, k), 1e-6)
          << "kind " << kind << ", period " << k;
  EXPECT_GT(p.v(PRINCIPAL, 1), 0.0);
  // The portfolio reaches as far as its longest member.
  EXPECT_EQ(P.pfcfs_nper, std::max(a.h->ocmot_matures, b.h->ocmot_matures));
  EXPECT_NEAR(P.pfcfs_accrued, a.h->ocmot_accrued + 0.5 * b.h->ocmot_accrued, 1e-9);
  // Prices are summed by weight and not averaged: 100 + 50 gives 150, the price of the whole
  // holding.
  EXPECT_NEAR(P.pfcfs_price, 100.0 + 0.5 * 100.0, 1e-9);
  EXPECT_EQ(p.portf->portf_stats_done, 0);
}

// Both fixture deals in a portfolio that saves their cash flows.
struct TwoDeals {
  // The deals are declared before the portfolio, so the portfolio is released first and the deals
  // after it.
  PricedDeal a{"PLAINRUN", 1}, b{"PLAINDEAL", 2};
  Portfolio p;
  PORTFOLIO_COMPONENT *ca = nullptr, *cb = nullptr;
  explicit TwoDeals(int32_t save = 1) : p(25, save) {
    // Leaving early keeps both component pointers null, so ready() covers a failed open as well as
    // a refused accumulation.
    if (!a.h || !b.h || !p.portf) return;
    ca = ocmo_portf_accum(p.portf, a.h, 1.0);
    cb = ocmo_portf_accum(p.portf, b.h, 0.5);
  }
  bool ready() const { return ca && cb; }
};

TEST(PortfolioStats, PricesTheAggregateAtTheAccumulatedPrice) {
  TwoDeals d;
  ASSERT_TRUE(d.ready());
  PORTFOLIO *portf = d.p.portf;
  ASSERT_EQ(ocmo_portf_stats(portf), 0) << text(portf->portf_errmsg);
  EXPECT_EQ(portf->portf_stats_done, 1);
  // The results are read from the report handle, not from the internal deal.
  const OCMO &r = *portf->portf_report_ocmop;
  // Mode 0 prices at the accumulated full amount, 100 + 0.5 x 100.
  EXPECT_NEAR(r.ocmot_full_amount, 150.0, 1e-6);
  EXPECT_GT(r.ocmot_yield, 0.0);
  // The aggregate's average life lies between those of its members.
  EXPECT_GT(r.ocmot_wal, std::min(d.a.h->ocmot_wal, d.b.h->ocmot_wal));
  EXPECT_LT(r.ocmot_wal, std::max(d.a.h->ocmot_wal, d.b.h->ocmot_wal));
  const OCMO &internal = *portf->portf_bodyp->portf_internal_ocmop;
  // Once priced, the internal deal holds no principal or balance vector; the aggregate is still
  // read from the portfolio's own pfcfs_vect.
  EXPECT_EQ(internal.ocmot_vprincipal, nullptr);
  EXPECT_EQ(internal.ocmot_vbalance, nullptr);
  // Forecast mode has no meaning for the aggregate.
  portf->portf_stats_py_mode = OCMOPY_FORECASTED_CASHFLOWS;
  EXPECT_EQ(ocmo_portf_stats(portf), 1);
  EXPECT_EQ(text(portf->portf_errmsg), "OCMO_PORTF_STATS: portf_stats_py_mode set to invalid "
                                       "value OCMOPY_FORECASTED_CASHFLOWS.");
  // The refused call leaves the mark of the earlier successful one in place.
  EXPECT_EQ(portf->portf_stats_done, 1);
}

TEST(PortfolioAccum, RefusedHandlesAddNothing) {
  TwoDeals d;
  ASSERT_TRUE(d.ready());
  PORTFOLIO *portf = d.p.portf;
  OCMOMISC s = quiet_settings();
  OCMO *unpriced = ocmo_deal(&s, kOpenDirs.c_str(), "PLAINRUN", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(unpriced, nullptr);
  // A zeroed structure with an unaccepted magic number gets the same refusal as a null handle.
  OCMO bad{};
  bad.ocmo_magic = 4;
  struct Case {
    OCMO *h;
    const char *msg;
  } cases[] = {
      {nullptr, "OCMO_PORTF_ACCUM: Invalid OCMO structure passed"},
      {&bad, "OCMO_PORTF_ACCUM: Invalid OCMO structure passed"},
      {unpriced, "OCMO_PORTF_ACCUM: Must call ocmo_stats() on PLAINRUN prior to accumulating "
                 "cashflows to portfolio"},
  };
  // Taken before the refusals and compared exactly afterwards, as a refused handle must not touch
  // the sums at all.
  const double before = d.p.v(PRINCIPAL, 1);
  for (const Case &c : cases) {
    EXPECT_EQ(ocmo_portf_accum(portf, c.h, 1.0), nullptr);
    EXPECT_EQ(text(portf->portf_errmsg), c.msg);
  }
  // A deal settling before the portfolio.
  Portfolio later;
  // The helper has already opened a portfolio settling on 30 January, so it is released and opened
  // again with 1 February. Going through the helper's own members leaves the clean-up to its
  // destructor.
  later.pm.portfmisc_settle_date = 20240201;
  ocmo_portf_free(&later.portf);
  later.portf = ocmo_portf_init(&later.pm, kOpenDirs.c_str());
  ASSERT_NE(later.portf, nullptr) << text(later.pm.portfmisc_errmsg);
  EXPECT_EQ(ocmo_portf_accum(later.portf, d.a.h, 1.0), nullptr);
  EXPECT_EQ(text(later.portf->portf_errmsg), "OCMO_PORT_ACCUM: Deal settle date (20240130) must "
                                             "not be earlier than the portfolio settle date "
                                             "(20240201)");
  EXPECT_EQ(portf->portf_bodyp->portf_n_components, 2);
  EXPECT_EQ(d.p.v(PRINCIPAL, 1), before);
  EXPECT_EQ(ocmo_portf_accum(nullptr, d.a.h, 1.0), nullptr);
  ocmo_free(&unpriced);
  ocmo_settings_clear_error_area(&s);
}

TEST(PortfolioAdjust, WeightZeroShortensThePortfolioToTheRemainingComponents) {
  TwoDeals d;
  ASSERT_TRUE(d.ready());
  PORTFOLIO *portf = d.p.portf;
  // The longer component is found by its last period, so the test does not depend on which fixture
  // deal matures later.
  PORTFOLIO_COMPONENT *longer =
      d.ca->portfc_last_period >= d.cb->portfc_last_period ? d.ca : d.cb;
  PORTFOLIO_COMPONENT *shorter = longer == d.ca ? d.cb : d.ca;
  // With equal lengths, removing one component could not shorten the portfolio, and the check on
  // the number of periods would prove nothing.
  ASSERT_GT(longer->portfc_last_period, shorter->portfc_last_period);
  const PricedDeal &kept = shorter == d.ca ? d.a : d.b;
  // Either 1.0 or 0.5, depending on which deal is left; the expected price is then 100 or 50.
  const double kept_weight = shorter->portfc_weight;
  ASSERT_EQ(ocmo_portf_adjust(portf, longer, 0.0), 0) << text(portf->portf_errmsg);
  EXPECT_EQ(d.p.cfs().pfcfs_nper, shorter->portfc_last_period);
  for (int32_t k = 1; k <= 3; ++k)
    EXPECT_NEAR(d.p.v(PRINCIPAL, k), kept_weight * kept.v(PRINCIPAL, k), 1e-6) << k;
  EXPECT_NEAR(d.p.cfs().pfcfs_price, kept_weight * 100.0, 1e-9);
  EXPECT_EQ(ocmo_portf_adjust(portf, nullptr, 1.0), 1);
  EXPECT_EQ(text(portf->portf_errmsg),
            "OCMO_PORTF_ADJUST: Invalid PORTFOLIO_COMPONENT structure passed");
  // A null portfolio is refused with the same code as a null component, but without a message to
  // read.
  EXPECT_EQ(ocmo_portf_adjust(nullptr, longer, 1.0), 1);
}

TEST(PortfolioReset, ChangesTheCalendarOnlyWhereTheComponentsCanBeLaidOutAgain) {
  TwoDeals d;
  ASSERT_TRUE(d.ready());
  PORTFOLIO *portf = d.p.portf;
  ASSERT_EQ(ocmo_portf_stats(portf), 0) << text(portf->portf_errmsg);
  // A copy, because the reset lays the components out again and the portfolio's vectors cannot
  // serve as their own reference.
  std::vector<double> principal(d.p.cfs().pfcfs_vect[PRINCIPAL],
                                d.p.cfs().pfcfs_vect[PRINCIPAL] + 20);
  // Starting from the settings in force, so that the field altered next is the sole difference.
  PORTFMISC next = d.p.pm;
  next.portfmisc_settle_date = 20240131;
  EXPECT_EQ(ocmo_portf_reset(portf, &next), 1);
  EXPECT_EQ(text(portf->portf_errmsg), "OCMO_PORTF_RESET: Not allowed to change settlement date of "
                                       "existing portfolio if components have already been added");
  // A new business-day method lays the saved components out again, in the order added.
  next = d.p.pm;
  next.portfmisc_businessday_method = 1;
  ASSERT_EQ(ocmo_portf_reset(portf, &next), 0) << text(portf->portf_errmsg);
  // Statistics from before the new layout no longer count and have to be run again.
  EXPECT_EQ(portf->portf_stats_done, 0);
  EXPECT_EQ(portf->portf_bodyp->portf_internal_ocmop->ocmo_stats_force_businessday_method, 1);
  // The new method leaves the amounts in the periods they had before.
  for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(d.p.v(PRINCIPAL, k), principal[k], 1e-6) << k;
  // Without the saved sets the payment day can no longer change.
  next.portfmisc_save_component_cfs = 0;
  ASSERT_EQ(ocmo_portf_reset(portf, &next), 0) << text(portf->portf_errmsg);
  // Turning saving off drops the sets already held, while the components themselves stay in the
  // list.
  EXPECT_EQ(d.ca->portfc_cfsp, nullptr);
  EXPECT_EQ(d.cb->portfc_cfsp, nullptr);
  // Nor, with nothing left to lay out on a new calendar, the payment day or the business-day
  // method; and the sets cannot be saved afterwards.
  struct Refusal {
    // The settings in force are now payment day 25, method 1 and save 0. Each row departs from
    // them in one value, so its message can be traced to that value.
    int32_t pay_day, bd_method, save;
    const char *msg;
  } refusals[] = {
      {20, 1, 0, "OCMO_PORTF_RESET: Cannot change portfolio payment day: previously added "
                 "components were saved without cashflows."},
      {25, 2, 0, "OCMO_PORTF_RESET: Cannot change portfolio business day method: previously "
                 "added components were saved without cashflows."},
      {25, 1, 1, "OCMO_PORTF_RESET: Unable to save component cashflows: previously added "
                 "components were saved without cashflows."},
  };
  for (const Refusal &r : refusals) {
    // A fresh copy for each row keeps a refused value from carrying over into the next.
    PORTFMISC changed = next;
    changed.portfmisc_pay_day = r.pay_day;
    changed.portfmisc_businessday_method = r.bd_method;
    changed.portfmisc_save_component_cfs = r.save;
    EXPECT_EQ(ocmo_portf_reset(portf, &changed), 1) << r.msg;
    EXPECT_EQ(text(portf->portf_errmsg), r.msg);
  }
  // Re-weighting works from the saved set too, so a component that is still valid is refused.
  EXPECT_EQ(ocmo_portf_adjust(portf, d.ca, 2.0), 1);
  EXPECT_EQ(text(portf->portf_errmsg),
            "OCMO_PORTF_ADJUST: Component cashflows have not been saved. Cannot adjust.");
}

TEST(PortfolioReset, NewPaymentDayMovesTheEmptyPortfolioCalendar) {
  Portfolio p;
  ASSERT_NE(p.portf, nullptr) << text(p.pm.portfmisc_errmsg);
  PORTFMISC next = p.pm;
  next.portfmisc_pay_day = 10;
  ASSERT_EQ(ocmo_portf_reset(p.portf, &next), 0) << text(p.portf->portf_errmsg);
  // Read after the reset, since a new payment day rebuilds the internal deal and an earlier
  // pointer could be stale. The report handle has to follow to the new deal, which the next check
  // confirms.
  OCMO *internal = p.portf->portf_bodyp->portf_internal_ocmop;
  EXPECT_EQ(p.portf->portf_report_ocmop->ocmo_portf_ocmop, internal);
  // The first 10th after settlement on 30 January is 10 February.
  EXPECT_EQ(ocmo_tr_month2date(internal, 1, 1), 20240210);
  next.portfmisc_pay_day = 0;
  EXPECT_EQ(ocmo_portf_reset(p.portf, &next), 1);
  EXPECT_EQ(text(p.portf->portf_errmsg), "PORTF_VALIDATE_PORTFMISC: Invalid portfolio payment day "
                                         "(0). Must be between 1 and 31 inclusive.");
  // A refusal by reset is reported on the portfolio, unlike one by init, and the settings passed
  // in stay without a message.
  EXPECT_EQ(next.portfmisc_errmsg, nullptr);
}

// The discount-margin forecast handed to the internal deal lives in vectors of the portfolio's
// own allocator: a rebuild of the internal deal must release them before the deal goes, as the
// portfolio's release does (the sanitizer catches a wrong release or a leak).
TEST(PortfolioReset, ARebuildReleasesTheDiscountMarginForecast) {
  Portfolio p;
  ASSERT_NE(p.portf, nullptr) << text(p.pm.portfmisc_errmsg);
  OCMO *report = p.portf->portf_report_ocmop;
  double rates[3] = {5.0, 5.25, 5.5};
  OCMO_INDEX_FCAST given{};
  given.inf_index_fcast_method = OCMOINDEX_FCAST_FOR_PORTFOLIO_DM;
  // The count leaves out slot 0, so two rates go with an array of three.
  given.inf_nindex_rates = 2;
  given.inf_vindex_rates = rates;
  // The report's own forecast is set aside while the local one stands in, and put back straight
  // after the call. Left in place, the pointer to a local structure would still be on the handle
  // when the portfolio is released.
  OCMO_INDEX_FCAST *own = report->ocmo_index_fcastp;
  report->ocmo_index_fcastp = &given;
  ocmo_set_index_forecast(report, 0);
  report->ocmo_index_fcastp = own;
  // Confirms that the call on the report handle gave the internal deal a rate vector; without one
  // the rebuild would have nothing to release and the test would pass for no reason.
  ASSERT_NE(p.portf->portf_bodyp->portf_internal_ocmop->ocmo_index_fcastp->inf_vindex_rates,
            nullptr);
  PORTFMISC next = p.pm;
  // A changed payment day is what forces the rebuild.
  next.portfmisc_pay_day = 10;
  ASSERT_EQ(ocmo_portf_reset(p.portf, &next), 0) << text(p.portf->portf_errmsg);
  EXPECT_NE(p.portf->portf_bodyp->portf_internal_ocmop, nullptr);
}

} // namespace
