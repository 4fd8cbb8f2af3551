// Account holdbacks set through the public request (183) on HBGROUPS (loans in groups 1 and 2
// under group 0) and run through ocmo_cashflows: each period's accounts are compared with those
// of the same run without a holdback, so that the differences are the amounts held, released and
// written off, worked out by hand below.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_forecast.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/holdbacks " +
                          std::string(OCMO_TEST_DATA) + "/payment/holdbacks";

// A group's accounts in the collateral period of a period's end.
struct Accounts {
  double interest = 0, principal = 0, cash = 0, loss = 0;
};
// Groups 0, 1 and 2 and the cash the waterfall received, by period.
struct Period {
  Accounts g[3];
  double collected = 0;
};
using Periods = std::map<int32_t, Period>;

struct HoldbackRun : OpenedDeal {
  HoldbackRun() : OpenedDeal("HBGROUPS", kDirs) {}

  // Request 183 for group `no` and account kind `kind`; the request's return.
  int set(int32_t no, int32_t kind, ocmoahb *rec) {
    OCMO_ADDL_INFO &info = *cm_addlinfo_record_of(h);
    info.inpval_int = kind;
    info.inpval_dbl = 0.0;
    info.inpval_str = nullptr;
    info.inpval_date = 0;
    info.inpval_ptr = rec;
    return ocmo_addl_info(h, OCMOADDLINFO_SET_ACCOUNT_HOLDBACK, no);
  }
  // The message of the last refused request.
  std::string refusal() {
    const char *m = cm_addlinfo_record_of(h)->retval_msg;
    return m ? m : "";
  }
  Periods run() {
    Periods out;
    run_watching_periods(*this, 6.0, [&](cmop deal, int32_t period) {
      Period &p = out[period];
      const int32_t c = deal->clock.collatper;
      for (int32_t n = 0; n < 3; ++n) {
        const mb &b = cm_group_at(deal, n)->run.gp_mb;
        p.g[n] = {b.mb_vinterest[c], b.mb_vprincipal[c], b.mb_vcashflow[c],
                  b.mb_vlossprincipal ? b.mb_vlossprincipal[c] : 0.0};
      }
      p.collected = cm_period_run(deal).cash_after_collection;
    });
    EXPECT_EQ(h->ocmo_run_stage, 4) << last_error();
    return out;
  }
};

Periods baseline() {
  HoldbackRun r;
  return r.run();
}

constexpr double kCents = 1e-6;

TEST(HoldbackRun, AmountsHeldOnTheRootAreReleasedHalfAndHalfAndAllAtTheEnd) {
  const Periods base = baseline();
  ASSERT_GT(base.size(), 3u);
  HoldbackRun r;
  std::vector<double> holdback{0, 1000.0}, release{0, 0.5, 0.5};
  ocmoahb rec{1, 1, holdback.data(), 2, release.data()};
  ASSERT_EQ(r.set(0, OCMO_ACCOUNT_INTEREST, &rec), 0) << r.last_error();
  EXPECT_EQ(r.deal()->cmo_holdbacks_on, 1);
  const Periods held = r.run();
  ASSERT_EQ(held.size(), base.size());
  // Held 1,000 a period; half of it comes back one period later, half two periods later; the
  // last period also gives back everything still scheduled (1,500).
  const int32_t first = base.begin()->first, last = base.rbegin()->first;
  double total = 0.0;
  for (const auto &[per, p] : held) {
    SCOPED_TRACE(per);
    const Period &b = base.at(per);
    double expected = per == first ? -1000.0 : per == first + 1 ? -500.0 : 0.0;
    if (per == last) expected += 1500.0;
    const double d0 = p.g[0].interest - b.g[0].interest;
    EXPECT_NEAR(d0, expected, kCents);
    EXPECT_NEAR(p.g[0].cash - b.g[0].cash, expected, kCents);
    EXPECT_NEAR(p.collected - b.collected, expected, kCents) << "the waterfall's cash";
    EXPECT_NEAR(p.g[0].principal, b.g[0].principal, kCents);
    // The subgroups hold the same amounts, shared by their interest of the period.
    const double d1 = p.g[1].interest - b.g[1].interest, d2 = p.g[2].interest - b.g[2].interest;
    EXPECT_NEAR(d1 + d2, d0, kCents);
    if (per == first) {
      EXPECT_NEAR(d1, -1000.0 * b.g[1].interest / (b.g[1].interest + b.g[2].interest), kCents);
    }
    total += d0;
  }
  EXPECT_NEAR(total, 0.0, kCents) << "everything held comes back by the end";
}

TEST(HoldbackRun, WithoutReleasesAFractionOfAGroupsPrincipalIsWrittenOffUpTheTree) {
  const Periods base = baseline();
  HoldbackRun r;
  std::vector<double> holdback{0, 0.1};
  ocmoahb rec{0, 1, holdback.data(), 0, nullptr};
  ASSERT_EQ(r.set(1, OCMO_ACCOUNT_PRINCIPAL, &rec), 0) << r.last_error();
  const Periods held = r.run();
  for (const auto &[per, p] : held) {
    SCOPED_TRACE(per);
    const Period &b = base.at(per);
    const double H = 0.1 * b.g[1].principal;
    EXPECT_NEAR(p.g[1].principal - b.g[1].principal, -H, kCents);
    EXPECT_NEAR(p.g[1].loss - b.g[1].loss, H, kCents);
    // Group 0 only aggregates: it takes the period's movement of group 1, once.
    EXPECT_NEAR(p.g[0].principal - b.g[0].principal, -H, kCents);
    EXPECT_NEAR(p.g[0].loss - b.g[0].loss, H, kCents);
    EXPECT_NEAR(p.g[2].principal, b.g[2].principal, kCents);
    EXPECT_NEAR(p.collected - b.collected, -H, kCents);
  }
}

TEST(HoldbackRun, ALossLagWritesOffTheUnreleasedPartAPeriodLater) {
  const Periods base = baseline();
  HoldbackRun r;
  // One fraction in use (0.3), loss lag 1: 70 % of each holdback is written off a period later.
  std::vector<double> holdback{0, 100.0}, release{0, 0.3, -1.0, 0.5};
  ocmoahb rec{1, 1, holdback.data(), 3, release.data()};
  ASSERT_EQ(r.set(2, OCMO_ACCOUNT_PRINCIPAL, &rec), 0) << r.refusal();
  const Periods held = r.run();
  // Group 2's loan pays down within 300 periods, group 1's later: the holdback is taken in full
  // while group 2 still collects well over 100 a period. Once its account is gone nothing more
  // is withheld (it is carried), and what was scheduled still comes back or is written off.
  const int32_t first = base.begin()->first;
  double amounts = 0.0, losses = 0.0;
  bool full_before = true; // the previous period withheld the whole 100
  for (const auto &[per, p] : held) {
    SCOPED_TRACE(per);
    const Period &b = base.at(per);
    const double amount = p.g[2].principal - b.g[2].principal, loss = p.g[2].loss - b.g[2].loss;
    EXPECT_NEAR(p.g[0].principal - b.g[0].principal, amount, kCents) << "group 0 takes it once";
    EXPECT_NEAR(p.g[0].loss - b.g[0].loss, loss, kCents);
    amounts += amount;
    losses += loss;
    const bool full = b.g[2].principal >= 200.0;
    if (full && full_before) {
      EXPECT_NEAR(amount, per == first ? -100.0 : -70.0, kCents);
      EXPECT_NEAR(loss, per == first ? 0.0 : 70.0, kCents);
    }
    full_before = full;
  }
  EXPECT_NEAR(amounts + losses, 0.0, kCents) << "what is held is released or written off";
  EXPECT_LT(losses, 0.7 * 100.0 * held.size());
}

TEST(HoldbackRun, SettingUpOnAGroupInsideANamedTreeChangesNothingAndRemovalRestoresTheRun) {
  const Periods base = baseline();
  HoldbackRun r;
  std::vector<double> holdback{0, 500.0}, release{0, 1.0};
  ocmoahb rec{1, 1, holdback.data(), 1, release.data()};
  ASSERT_EQ(r.set(0, OCMO_ACCOUNT_INTEREST, &rec), 0);
  std::vector<double> other{0, 0.9};
  ocmoahb inner{0, 1, other.data(), 0, nullptr};
  ASSERT_EQ(r.set(1, OCMO_ACCOUNT_INTEREST, &inner), 0);
  const Periods first = r.run();
  const Periods again = r.run();
  ASSERT_EQ(first.size(), base.size());
  const int32_t start = base.begin()->first, last = base.rbegin()->first;
  for (const auto &[per, p] : first) {
    SCOPED_TRACE(per);
    const double d0 = p.g[0].interest - base.at(per).g[0].interest;
    const double expected = per == start ? -500.0 : per == last ? 500.0 : 0.0;
    EXPECT_NEAR(d0, expected, kCents) << "group 1 keeps the root's schedule";
    EXPECT_NEAR(again.at(per).g[0].interest, p.g[0].interest, kCents) << "runs do not compound";
  }
  ASSERT_EQ(r.set(0, OCMO_ACCOUNT_INTEREST, nullptr), 0);
  EXPECT_EQ(r.deal()->cmo_holdbacks_on, 0);
  const Periods removed = r.run();
  for (const auto &[per, p] : removed)
    EXPECT_NEAR(p.g[0].interest, base.at(per).g[0].interest, kCents);
}

TEST(HoldbackRun, SettingUpOnTheParentOfANamedGroupReplacesIt) {
  const Periods base = baseline();
  HoldbackRun r;
  std::vector<double> own{0, 300.0}, parent{0, 500.0};
  ocmoahb child{1, 1, own.data(), 0, nullptr}, root{1, 1, parent.data(), 0, nullptr};
  ASSERT_EQ(r.set(1, OCMO_ACCOUNT_INTEREST, &child), 0) << r.refusal();
  ASSERT_EQ(r.set(0, OCMO_ACCOUNT_INTEREST, &root), 0) << r.refusal();
  const Periods held = r.run();
  const Period &p = held.begin()->second, &b = base.begin()->second;
  const double d1 = p.g[1].interest - b.g[1].interest, d2 = p.g[2].interest - b.g[2].interest;
  EXPECT_NEAR(p.g[0].interest - b.g[0].interest, -500.0, kCents);
  EXPECT_NEAR(d1, -500.0 * b.g[1].interest / (b.g[1].interest + b.g[2].interest), kCents)
      << "group 1 holds its share of the root's holdback, not its own 300";
  EXPECT_NEAR(d1 + d2, -500.0, kCents);
}

TEST(HoldbackRun, RefusalsOfTheRequest) {
  HoldbackRun r;
  std::vector<double> holdback{0, 1.0};
  ocmoahb no_vector{1, 1, nullptr, 0, nullptr};
  EXPECT_NE(r.set(1, OCMO_ACCOUNT_INTEREST, &no_vector), 0);
  EXPECT_NE(r.refusal().find("null ocmoahb_v_holdback"), std::string::npos) << r.refusal();
  EXPECT_EQ(r.deal()->cmo_holdbacks_on, 0);
  ocmoahb rec{1, 1, holdback.data(), 0, nullptr};
  EXPECT_NE(r.set(7, OCMO_ACCOUNT_INTEREST, &rec), 0);
  EXPECT_NE(r.refusal().find("can't find GROUP# 7"), std::string::npos) << r.refusal();
}

} // namespace
