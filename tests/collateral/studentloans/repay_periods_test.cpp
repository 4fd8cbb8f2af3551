// The repayment periods a student loan's run starts from: the repay period by status and
// schedule, the payments made before the run, and the interest-only end pushed back by the
// months of interrupted repayment.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collateral/studentloans/repay_periods.h"

namespace {

// Runs the repay period set-up over a table of loans and checks the three periods or counts it
// leaves in the work record. Each row is built afresh as a linked schedule, a zeroed loan record
// and a new work record, so no row depends on another.
struct Case {
  int32_t status, nmon_to_repay, payments_made;
  std::vector<std::pair<int32_t, int32_t>> schedule; // (period, status), ascending
  int32_t io_nmon;
  int32_t repay_per, npay_before, io_end_per;
  const char *why;
};

TEST(StudentLoanRepayPeriods, ByStatusScheduleAndInterestOnlyMonths) {
  // Payments before the run are those made less the months already in repayment, floored at zero:
  // 10 - 6 = 4, while 2 - 6 gives 0. Interest-only months end at the repay period plus their
  // number less one, so four from period 0 end at 3; a deferral from 2 to 5 moves that to 6.
  const Case cases[] = {
      {CMO_STL_REPAY, -6, 10, {}, 0, -6, 4, -6,
       "repaying for six months: they count among the payments made"},
      {CMO_STL_REPAY, -6, 2, {}, 0, -6, 0, -6, "never fewer than no payments"},
      {CMO_STL_REPAY, 0, 0, {}, 3, 0, 0, 2, "three interest-only months from period 0"},
      {CMO_STL_SCHOOL, 24, 0, {}, 0, 24, 0, 24, "no REPAY entry: NMON_TO_REPAY holds"},
      {CMO_STL_SCHOOL, 24, 0, {{4, CMO_STL_GRACE}, {10, CMO_STL_REPAY}}, 0, 10, 0, 10,
       "the first REPAY entry gives the repay period"},
      {CMO_STL_REPAY, 0, 0, {{2, CMO_STL_DEFERRAL}, {5, CMO_STL_REPAY}}, 4, 0, 0, 6,
       "a deferral inside the interest-only months pushes their end back by its three months"},
      {CMO_STL_REPAY, 0, 0, {{8, CMO_STL_DEFERRAL}, {11, CMO_STL_REPAY}}, 4, 0, 0, 3,
       "a deferral after them does not"},
  };
  for (const Case &c : cases) {
    std::vector<std::unique_ptr<stl_status_change>> entries;
    for (auto [period, status] : c.schedule)
      entries.push_back(std::make_unique<stl_status_change>(stl_status_change{nullptr, status, period}));
    // The entries vector owns the nodes and the links are plain pointers, so it must outlive the
    // call. Writing the bound as i + 1 keeps an empty schedule from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i]->next = entries[i + 1].get();
    pistl stl{};
    stl.pistl_status = c.status;
    stl.pistl_nmon_to_repay = c.nmon_to_repay;
    stl.pistl_payments_made = c.payments_made;
    stl.pistl_wstl.status_changes = entries.empty() ? nullptr : entries.front().get();
    // Separate from the loan's own work record, which holds the schedule; the results are read
    // from this one.
    wstl w;
    cm_stl_init_repay_pers(nullptr, stl, w, c.io_nmon);
    EXPECT_EQ(w.wstl_repay_per, c.repay_per) << c.why;
    EXPECT_EQ(w.wstl_npay_before, c.npay_before) << c.why;
    EXPECT_EQ(w.wstl_io_end_per, c.io_end_per) << c.why;
  }
}

} // namespace
