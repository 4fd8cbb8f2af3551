// Runs of the plain fixture deal with update files (KNOWNRUN: the February and March 2024
// updates bring tranche A to factors 0.95 and 0.9), opened at a settlement after the latest
// update, and without (PLAINRUN): the run starts from the latest update whatever history months
// the deal reads, and the known periods before its first period are posted from the tranches'
// update history, ending in the balances the run starts from.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/plain_runs.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"

namespace {

constexpr double kOrigA = 5'000'000.0;
constexpr double kCouponA = 5.0;

// A fixture deal opened with `use_hist` months of history (KNOWNRUN at 30 March 2024 by
// default), and run at 6 CPR.
struct KnownRun {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  explicit KnownRun(int32_t use_hist, const char *name = "KNOWNRUN", int32_t mode = 1,
                    long settle = 20240330) {
    settings.ocmomisc_use_hist = use_hist;
    h = open_fixture(&settings, name, mode, settle);
    if (!h) return;
    h->ocmo_return_if_error = 1;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  ~KnownRun() { ocmo_free(&h); }
  KnownRun(const KnownRun &) = delete;
  KnownRun &operator=(const KnownRun &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  const double *record(int32_t trno, int32_t period) const {
    cm_read_tranche_extended(deal(), trno, period, 1.0, 0);
    return deal()->store.dskio_rec;
  }
  // Every record of the run's own periods, from its first period on.
  std::vector<double> projected() const {
    const std::vector<double> all = stored_records(deal());
    const size_t nper = all.size() / CMO_DSKIO_NFLDS / (deal()->items.cmo_ntranches + 1);
    std::vector<double> out;
    for (size_t i = 0; i < all.size(); i += CMO_DSKIO_NFLDS)
      if (static_cast<int32_t>(i / CMO_DSKIO_NFLDS % nper) >= deal()->clock.startper)
        out.insert(out.end(), all.begin() + static_cast<long>(i),
                   all.begin() + static_cast<long>(i + CMO_DSKIO_NFLDS));
    return out;
  }
};

// History months read after the latest update leave the run where the latest update put it: the
// first period pays A's coupon on its March balance, and every projected record is the same bit
// for bit with or without the history.
TEST(KnownPeriods, HistoryMonthsLeaveTheRunAtTheLatestUpdate) {
  KnownRun latest_only(0), with_history(2);
  for (const KnownRun *r : {&latest_only, &with_history}) {
    ASSERT_NE(r->h, nullptr) << (r->settings.ocmomisc_err_msg1 ? r->settings.ocmomisc_err_msg1 : "");
    ASSERT_EQ(r->h->ocmo_run_stage, 4);
    EXPECT_EQ(r->deal()->clock.latest_cdu_date, 20240301);
    EXPECT_NEAR(r->record(1, r->deal()->clock.startper)[DSKIOFLD_INTEREST],
                0.9 * kOrigA * kCouponA / 1200.0, 1e-6);
  }
  EXPECT_EQ(with_history.deal()->clock.hist_cdu_dates, std::vector<int32_t>{20240201});
  EXPECT_EQ(with_history.deal()->clock.startper, latest_only.deal()->clock.startper);
  EXPECT_TRUE(same_bits(with_history.projected(), latest_only.projected()));
}

// The period before the run's first holds the balances the run starts from, which the handle
// shows as the tranches' start balances, with the interest accrued on them at settlement: the
// deal file's balances without update files, the latest update's with them, with or without
// history months. Both settlements fall on the 30th, 29 days into the accrual period by the
// 30/360 day count (SIA Standard Formulas, 30/360: (D2 - D1) + 30 (M2 - M1) + 360 (Y2 - Y1)).
TEST(KnownPeriods, PeriodBeforeTheRunHoldsTheStartBalances) {
  struct Case {
    const char *name;
    const char *deal;
    int32_t mode;
    long settle;
    int32_t use_hist;
    double balance_a;
  } cases[] = {
      {"no update files", "PLAINRUN", 0, 0, 0, kOrigA},
      {"latest update only", "KNOWNRUN", 1, 20240330, 0, 0.9 * kOrigA},
      {"latest update and history", "KNOWNRUN", 1, 20240330, 2, 0.9 * kOrigA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KnownRun r(c.use_hist, c.deal, c.mode, c.settle);
    ASSERT_NE(r.h, nullptr) << (r.settings.ocmomisc_err_msg1 ? r.settings.ocmomisc_err_msg1 : "");
    ASSERT_EQ(r.h->ocmo_run_stage, 4);
    const int32_t startper = r.deal()->clock.startper;
    ASSERT_GE(startper, 1);
    const double balances[4] = {0.0, c.balance_a, 3'000'000.0, 2'000'000.0};
    const double coupons[4] = {0.0, kCouponA, 5.25, 5.5};
    for (int32_t t = 1; t <= 3; ++t) {
      SCOPED_TRACE(t);
      EXPECT_NEAR(r.record(t, startper - 1)[DSKIOFLD_BALANCE], balances[t], 1e-6);
      EXPECT_NEAR(r.h->ocmo_tr_start_bal[t], balances[t], 1e-6);
      EXPECT_NEAR(r.h->ocmo_tr_accrued[t], balances[t] * coupons[t] / 100.0 * 29.0 / 360.0, 1e-6);
    }
  }
}

// With history the known periods carry the balances of the updates, oldest first, and no
// payments (the updates report none).
TEST(KnownPeriods, KnownPeriodsArePostedFromTheHistory) {
  KnownRun r(2);
  ASSERT_NE(r.h, nullptr) << (r.settings.ocmomisc_err_msg1 ? r.settings.ocmomisc_err_msg1 : "");
  ASSERT_EQ(r.h->ocmo_run_stage, 4);
  const int32_t startper = r.deal()->clock.startper;
  int32_t first_known = 0;
  while (first_known < startper && r.record(1, first_known)[DSKIOFLD_BALANCE] == 0.0) ++first_known;
  ASSERT_LT(first_known, startper - 1);
  EXPECT_NEAR(r.record(1, first_known)[DSKIOFLD_BALANCE], 0.95 * kOrigA, 1e-6);
  EXPECT_NEAR(r.record(1, startper - 1)[DSKIOFLD_BALANCE], 0.9 * kOrigA, 1e-6);
  for (int32_t per = first_known; per < startper; ++per)
    for (int32_t t = 1; t <= 3; ++t) {
      const double *rec = r.record(t, per);
      EXPECT_EQ(rec[DSKIOFLD_PRINCIPAL] + rec[DSKIOFLD_INTEREST], 0.0) << per << " " << t;
    }
}

} // namespace
