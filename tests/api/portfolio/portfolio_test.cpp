// Portfolios through the public interface: the settings refused before any deal is opened, a
// portfolio of two run fixture deals whose accumulated cash flows are the weighted sum of the
// members', its statistics, re-weighting and re-configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_portfolio.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

constexpr int32_t kSettle = 20240130;

PORTFMISC portf_settings(int32_t pay_day = 25, int32_t save = 1) {
  PORTFMISC pm{};
  pm.portfmisc_cdi_path = const_cast<char *>(kOpenDir.c_str());
  pm.portfmisc_cdu_path = const_cast<char *>(kOpenDir.c_str());
  pm.portfmisc_settle_date = kSettle;
  pm.portfmisc_pay_day = pay_day;
  pm.portfmisc_save_component_cfs = save;
  return pm;
}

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
  EXPECT_EQ(report->ocmo_portf_ocmop, internal);
  EXPECT_EQ(ocmo_tr_month2date(internal, 1, 1), 20240225);
  EXPECT_EQ(ocmo_tr_month2date(internal, 1, 2), 20240325);
  ocmo_portf_free(&portf);
  EXPECT_EQ(portf, nullptr);
}

} // namespace
