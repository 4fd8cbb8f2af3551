// The status schedule of a student loan: the entry in force by period under a period shift and
// once transfers have started, the paying test of the non-repay statuses, and the count of
// paying months over a span of the schedule.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collateral/studentloans/status_schedule.h"

namespace {

// A parsed schedule of (period, status) entries in ascending period order, owned by the test.
struct Schedule {
  std::vector<std::unique_ptr<stl_status_change>> entries;
  explicit Schedule(std::vector<std::pair<int32_t, int32_t>> list) {
    for (auto [period, status] : list)
      entries.push_back(std::make_unique<stl_status_change>(stl_status_change{nullptr, status, period}));
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i]->next = entries[i + 1].get();
  }
  stl_status_change *head() { return entries.empty() ? nullptr : entries.front().get(); }
};

// Gives a loan record the defaults of a new student loan: interest and principal deferred in
// the statuses before REPAY.
void set_loan(pistl &s, int32_t status, bool isp) {
  s.pistl_status = status;
  s.pistl_isp = isp ? 1 : 0;
  for (int32_t k = 0; k < CMO_STL_NSTATUS; ++k)
    s.pistl_int_defer[k] = s.pistl_prn_defer[k] = k < CMO_STL_REPAY ? 1 : 0;
}

// The status in force at a period: the entry's, or -1 when none is (the loan's STATUS holds).
int32_t status_at(const wstl &w, int32_t period) {
  const stl_status_change *e = cm_get_cur_stchgp(nullptr, w, period);
  return e ? e->status : -1;
}

TEST(StudentLoanSchedule, EntryInForceByPeriodAndShift) {
  Schedule one({{0, CMO_STL_REPAY}});
  Schedule two({{3, CMO_STL_GRACE}, {9, CMO_STL_REPAY}});
  struct Case {
    Schedule *schedule;
    int32_t shift, period, status;
    const char *why;
  } cases[] = {
      {&one, 0, 0, -1, "an entry of period 0 is not in force at period 0"},
      {&one, 0, 1, CMO_STL_REPAY, "it takes effect from period 1"},
      {&one, 5, 5, -1, "a shift of 5 moves it past period 5"},
      {&one, 5, 6, CMO_STL_REPAY, "and it holds from period 6"},
      {&two, 0, 3, -1, "before the first entry"},
      {&two, 0, 4, CMO_STL_GRACE, "first entry from its period + 1"},
      {&two, 0, 9, CMO_STL_GRACE, "still the first at the second entry's period"},
      {&two, 0, 10, CMO_STL_REPAY, "the last entry holds for ever after"},
      {&two, 0, 400, CMO_STL_REPAY, "far beyond the list"},
  };
  for (const Case &c : cases) {
    wstl w;
    w.status_changes = c.schedule->head();
    w.wstl_shift = c.shift;
    EXPECT_EQ(status_at(w, c.period), c.status) << c.why;
  }
  wstl empty;
  EXPECT_EQ(cm_get_cur_stchgp(nullptr, empty, 1), nullptr) << "an empty schedule";
}

// Once transfers have started the single REPAY entry holds after its period; before it, and
// while transfers are only prepared, the parsed schedule still answers.
TEST(StudentLoanSchedule, TransferEntryTakesOverAfterItsPeriod) {
  Schedule s({{2, CMO_STL_DEFERRAL}});
  wstl w;
  w.status_changes = s.head();
  w.wstl_tsf_chg = std::make_unique<stl_status_change>(stl_status_change{nullptr, CMO_STL_REPAY, 5});
  w.wstl_tsf_state = 1;
  EXPECT_EQ(status_at(w, 7), CMO_STL_DEFERRAL) << "prepared, not started";
  w.wstl_tsf_state = 2;
  EXPECT_EQ(status_at(w, 5), CMO_STL_DEFERRAL) << "the transfer entry's own period";
  EXPECT_EQ(status_at(w, 6), CMO_STL_REPAY);
  EXPECT_EQ(cm_get_cur_stchgp(nullptr, w, 6), w.wstl_tsf_chg.get());
}

TEST(StudentLoanSchedule, PayingInANonRepayStatus) {
  struct Case {
    bool isp;
    int32_t int_defer, prn_defer;
    double minpmt;
    int32_t pays;
    const char *why;
  } cases[] = {
      {false, 1, 1, 0.0, 0, "interest and principal deferred"},
      {false, 1, 1, 50.0, 1, "a minimum payment is a payment"},
      {false, 0, 1, 0.0, 1, "interest paid by the borrower"},
      {true, 0, 1, 0.0, 0, "interest not deferred but the subsidy pays it"},
      {true, 0, 0, 0.0, 1, "principal not deferred"},
      {false, 1, 0, 0.0, 1, "only interest deferred"},
  };
  for (const Case &c : cases) {
    pistl s{};
    set_loan(s, CMO_STL_SCHOOL, c.isp);
    s.pistl_int_defer[CMO_STL_DEFERRAL] = c.int_defer;
    s.pistl_prn_defer[CMO_STL_DEFERRAL] = c.prn_defer;
    s.pistl_minpmt_amt[CMO_STL_DEFERRAL] = c.minpmt;
    wstl w;
    EXPECT_EQ(cm_non_repay_status_with_payment(nullptr, nullptr, s, w, CMO_STL_DEFERRAL), c.pays)
        << c.why;
  }
}

TEST(StudentLoanSchedule, PayingMonthsOverASpan) {
  Schedule none({});
  // School to month 4, grace to 10, repay to 20, deferral to 26, then IBR.
  Schedule life({{4, CMO_STL_GRACE}, {10, CMO_STL_REPAY}, {20, CMO_STL_DEFERRAL}, {26, CMO_STL_IN_IBR}});
  pistl school{}, repay{};
  set_loan(school, CMO_STL_SCHOOL, false);
  set_loan(repay, CMO_STL_REPAY, false);
  struct Case {
    const pistl *stl;
    Schedule *schedule;
    int32_t from, to, months;
    const char *why;
  } cases[] = {
      {&repay, &none, 0, 10, 10, "in REPAY from the start with no entries"},
      {&school, &none, 0, 10, 0, "never leaves school"},
      {&school, &life, 0, 10, 0, "school and grace pay nothing"},
      {&school, &life, 0, 15, 5, "five months of repayment"},
      {&school, &life, 0, 30, 14, "ten in REPAY and four in IBR; deferral pays nothing"},
      {&school, &life, 12, 30, 12, "from inside the REPAY span"},
      {&school, &life, 22, 24, 0, "a span inside the deferral"},
      {&school, &life, 24, 28, 2, "an entry ending before `from` adds nothing"},
  };
  for (const Case &c : cases) {
    wstl w;
    w.status_changes = c.schedule->head();
    w.wstl_shift = 7; // the count reads the unshifted schedule
    EXPECT_EQ(cm_count_n_month_payments_made(nullptr, nullptr, *c.stl, w, c.from, c.to), c.months)
        << c.why;
  }
}

} // namespace
