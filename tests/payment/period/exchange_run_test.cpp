// The exchange check run end to end: the deal EXCHRUN (the EXCHANGE tranches A and B of
// 5,000,000 at 5 and 3,000,000 at 5.25, which receive no principal, and C of 2,000,000 at 5.5,
// which receives all of it) with four MACR exchanges, opened with
// "#_DO_EXCHANGE_QA" and run at error-check level 10 through ocmo_cashflows. The caller's error
// function keeps every mismatch with the period's date and declines it, so the run goes on. The
// first period's interest is each tranche's face times its coupon over 1200.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/record/deal.h"

namespace {

struct Mismatch {
  int32_t date;
  std::string text;
};

int keep_mismatch(void *userp, int32_t, char *message, OCMO *handle, int32_t, int32_t) {
  auto *seen = static_cast<std::vector<Mismatch> *>(userp);
  const int32_t date = handle && handle->ocmo_cmop ? handle->ocmo_cmop->curdate : 0;
  const std::string text = message ? message : "";
  seen->push_back({date, text.substr(0, text.find(", (at time "))});
  return 0; // declined: the run goes on

}

// Runs EXCHRUN at 6 CPR to its end; the mismatches the check raised.
std::vector<Mismatch> run_exchrun(const char *predefined) {
  OpenSlots slots;
  std::vector<Mismatch> seen;
  QuietSettings settings;
  settings.ocmomisc_alteruse.altu_predefined_vars = const_cast<char *>(predefined);
  settings.ocmomisc_alteruse.altu_errmsg_fcn = &keep_mismatch;
  settings.ocmomisc_alteruse.altu_errmsg_userp = &seen;
  const std::string dir = std::string(OCMO_TEST_DATA) + "/payment/period";
  const std::string dirs = dir + " " + dir;
  OCMO *h = ocmo_deal(&settings, dirs.c_str(), "EXCHRUN", 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_NE(h, nullptr) << (settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "");
  if (!h) return seen;
  h->ocmo_return_if_error = 1;
  // The check level is raised after the open: the parse at level 10 asks for checks of the
  // collateral list that do not concern this test.
  h->ocmo_cmop->errp->errchk_level = 10;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(h->ocmo_run_stage, 4);
  ocmo_free(&h);
  return seen;
}

bool holds(const Mismatch &m, const char *text) { return m.text.find(text) != std::string::npos; }

} // namespace

TEST(ExchangeRun, MismatchesOfOpenExchangesAreReportedEachPeriod) {
  const std::vector<Mismatch> seen = run_exchrun("#_DO_EXCHANGE_QA");
  ASSERT_FALSE(seen.empty());
  int a_b = 0, a_plus_b = 0;
  for (const Mismatch &m : seen) {
    SCOPED_TRACE(m.text);
    // A against itself always agrees; B against C has every test excluded.
    EXPECT_FALSE(holds(m, "MACR EXCHANGE \"A\" = \"A\""));
    EXPECT_FALSE(holds(m, "MACR EXCHANGE \"B\" = \"C\""));
    if (holds(m, "MACR EXCHANGE \"A\" = \"B\"")) {
      // Without the principal and balance tests.
      EXPECT_TRUE(holds(m, "\"interest\" mismatch"));
      ++a_b;
    } else {
      // A + B against C is open only before 20240325: the first period alone.
      EXPECT_TRUE(holds(m, "MACR EXCHANGE \"A\" + \"B\" = \"C\""));
      EXPECT_EQ(m.date, 20240225);
      ++a_plus_b;
    }
  }
  EXPECT_GT(a_b, 1);
  // In the first period A + B and C differ in all three amounts.
  EXPECT_EQ(a_plus_b, 3);
  EXPECT_EQ(seen[0].text,
            "MACR EXCHANGE \"A\" = \"B\" \"interest\" mismatch:      20833.33 <>      13125.00");
  EXPECT_EQ(seen[1].text.substr(0, seen[1].text.find(':')),
            "MACR EXCHANGE \"A\" + \"B\" = \"C\" \"interest\" mismatch");
  EXPECT_NE(seen[1].text.find("33958.33 <>       9166.67"), std::string::npos) << seen[1].text;
}

TEST(ExchangeRun, NoCheckWithoutTheRequest) {
  EXPECT_TRUE(run_exchrun(nullptr).empty());
}
