// A second run of a deal gives the first run's records bit for bit: every run starts from the
// start set the deal was opened with, whatever the run before left in the deal's records. The
// deals float a tranche that pays monthly and resets its coupon quarterly (FLTQTR, and FLTACR,
// whose floater also accretes AT 9), opened at a settlement after the floater's first payment
// and before its first reset, so that the run's first month pays the coupon the run starts
// with rather than one it computes. FLTQTR runs from its deal file, and from the March update
// (updates/2403) that brings A to a factor of 0.9.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/plain_runs.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/e2e";
constexpr long kSettle = 20240430;

struct SettledDeal {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  // `updates`: the folder of the deal's update files.
  SettledDeal(const char *name, const std::string &updates) {
    const std::string dirs = kDir + " " + updates;
    h = ocmo_deal(&settings, dirs.c_str(), name, 1, kSettle, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~SettledDeal() { ocmo_free(&h); }
  SettledDeal(const SettledDeal &) = delete;
  SettledDeal &operator=(const SettledDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::vector<double> run() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    EXPECT_EQ(h->ocmo_run_stage, 4) << handle_last_error(h);
    return stored_records(deal());
  }
  double field(int32_t trno, int32_t per, int32_t f) {
    cm_read_tranche_extended(deal(), trno, per, 1.0, 0);
    return deal()->store.dskio_rec[f];
  }
};

TEST(SecondRun, GivesTheFirstRunsRecords) {
  struct Case {
    const char *name;
    std::string updates;
    int32_t floater;
    double first_interest; // the floater's interest of the run's first month
    const char *why;
  };
  // The run's first month accrues at the 6 of the deal file (30/360, one month) on the
  // floater's balance: 5,000,000 x 6 / 1200, 2,000,000 x 6 / 1200, and after the update
  // 0.9 x 5,000,000 x 6 / 1200.
  const Case cases[] = {
      {"FLTQTR", kDir, 1, 25'000.0, "a quarterly floater"},
      {"FLTACR", kDir, 3, 10'000.0, "a quarterly floater accreting AT 9"},
      {"FLTQTR", kDir + "/updates", 1, 22'500.0, "a quarterly floater from its latest update"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    SettledDeal d(c.name, c.updates);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    const std::vector<double> first = d.run();
    const int32_t start = d.deal()->clock.startper;
    ASSERT_GT(start, 1) << "the run starts after the first payment";
    EXPECT_NEAR(d.field(c.floater, start, DSKIOFLD_INTEREST), c.first_interest, 1e-6);
    ASSERT_GT(largest_balance(first), 0.0);
    const std::vector<double> second = d.run();
    EXPECT_TRUE(same_bits(first, second));
    EXPECT_NEAR(d.field(c.floater, start, DSKIOFLD_INTEREST), c.first_interest, 1e-6);
  }
}

} // namespace
