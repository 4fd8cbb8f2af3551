// End to end through the public interface: a seasoned pass-through (400 million, 7.5 % net,
// 8.125 % gross, 357 months left of 360, three months of age) alone under one tranche and under
// four sequential tranches, run at constant CPRs and at PSA speeds. Every collateral and tranche
// figure of every period is checked against an independent closed-form model computed here:
// the level payment on the gross rate over the months left, interest to the investor at the net
// rate, prepayment SMM = 1 - (1 - CPR)^(1/12) of the balance after scheduled principal, and for
// PSA speeds the Bond Market Association's standard prepayment model (0.2 % CPR per month of
// loan age up to 6 % at month 30, scaled by PSA / 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/e2e";

constexpr double kBalance = 400'000'000.0;
constexpr double kNet = 7.5, kGross = 8.125;
constexpr int32_t kMonthsLeft = 357, kAge = 3;

// The loan age's CPR in percent under the standard prepayment model at 100 PSA.
double psa_ramp(int32_t age) { return std::min(0.2 * age, 6.0); }

struct Speed {
  int32_t type; // OCMOSPDT_CPR or OCMOSPDT_PSA
  double value;
  // The month's SMM: month m of the run is loan age kAge + m.
  double smm(int32_t m) const {
    const double cpr = type == OCMOSPDT_PSA ? psa_ramp(kAge + m) * value / 100.0 : value;
    return 1.0 - std::pow(1.0 - cpr / 100.0, 1.0 / 12.0);
  }
};

// The collateral by month (index 0 unused): scheduled payment, scheduled principal,
// prepayment, net interest, servicing and the balance at the month's end.
struct Collateral {
  std::vector<double> payment, sched, prepay, interest, servicing, balance;
  int32_t months = 0;
};

Collateral closed_form(const Speed &speed) {
  Collateral c;
  const size_t n = kMonthsLeft + 1;
  for (auto *v : {&c.payment, &c.sched, &c.prepay, &c.interest, &c.servicing, &c.balance})
    v->assign(n, 0.0);
  const double g = kGross / 1200.0;
  double b = kBalance;
  c.balance[0] = b;
  for (int32_t m = 1; m <= kMonthsLeft && b >= 0.005; ++m) {
    const int32_t left = kMonthsLeft - m + 1;
    c.payment[m] = b * g / (1.0 - std::pow(1.0 + g, -left));
    c.sched[m] = std::min(c.payment[m] - b * g, b);
    c.prepay[m] = speed.smm(m) * (b - c.sched[m]);
    c.interest[m] = b * kNet / 1200.0;
    c.servicing[m] = b * (kGross - kNet) / 1200.0;
    b -= c.sched[m] + c.prepay[m];
    c.balance[m] = b;
    c.months = m;
  }
  return c;
}

// Weighted-average life in years of a principal stream paid monthly from month 1.
double wal_years(const std::vector<double> &principal) {
  double tp = 0.0, p = 0.0;
  for (size_t m = 1; m < principal.size(); ++m) {
    tp += static_cast<double>(m) * principal[m];
    p += principal[m];
  }
  return p > 0.0 ? tp / p / 12.0 : 0.0;
}

// A tranche's stored records by month: principal, interest and balance.
struct TrancheFlows {
  std::vector<double> principal, interest, balance;
};

TrancheFlows tranche_flows(cmop deal, int32_t trno, int32_t months) {
  TrancheFlows f;
  for (auto *v : {&f.principal, &f.interest, &f.balance}) v->assign(months + 1, 0.0);
  for (int32_t m = 1; m <= months; ++m) {
    cm_read_tranche_extended(deal, trno, deal->clock.startper + m - 1, 1.0, 0);
    f.principal[m] = deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    f.interest[m] = deal->store.dskio_rec[DSKIOFLD_INTEREST];
    f.balance[m] = deal->store.dskio_rec[DSKIOFLD_BALANCE];
  }
  return f;
}

struct RunDeal : OpenedDeal {
  explicit RunDeal(const char *name) : OpenedDeal(name, kDir + " " + kDir) {}
  bool run(const Speed &s) {
    double speeds[2] = {0.0, s.value};
    ocmo_cashflows(h, 0, s.type, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  const mb &collateral() const { return deal()->v_groups[0]->run.gp_mb; }
};

std::string label(const Speed &s) {
  return (s.type == OCMOSPDT_PSA ? "PSA " : "CPR ") + std::to_string(s.value);
}

const Speed kSpeeds[] = {
    {OCMOSPDT_CPR, 6.0}, {OCMOSPDT_PSA, 100.0}, {OCMOSPDT_PSA, 165.0}, {OCMOSPDT_PSA, 300.0}};

// The model itself: the ramp's corners and month 1 of the fixture at 100 PSA (age 4: 0.8 % CPR),
// each figure worked out by hand from the formulas above.
TEST(EndToEndModel, RampAndFirstMonth) {
  EXPECT_DOUBLE_EQ(psa_ramp(1), 0.2);
  EXPECT_DOUBLE_EQ(psa_ramp(29), 5.8);
  EXPECT_DOUBLE_EQ(psa_ramp(30), 6.0);
  EXPECT_DOUBLE_EQ(psa_ramp(200), 6.0);
  const Collateral c = closed_form({OCMOSPDT_PSA, 100.0});
  const double g = 0.08125 / 12.0;
  const double pmt = kBalance * g / (1.0 - std::pow(1.0 + g, -357.0));
  EXPECT_NEAR(c.payment[1], pmt, 1e-6);
  EXPECT_NEAR(c.interest[1], 2'500'000.0, 1e-6);
  EXPECT_NEAR(c.prepay[1], (1.0 - std::pow(0.992, 1.0 / 12.0)) * (kBalance - (pmt - kBalance * g)),
              1e-6);
  EXPECT_EQ(c.months, 357);
  EXPECT_LT(c.balance[357], 0.005);
}

// The pass-through: every month's collateral (scheduled principal, prepayment, net interest,
// servicing, payment, balance) and the tranche's records (all principal, interest at the net
// rate, balance), then the whole-life totals and the average life.
TEST(EndToEnd, PassThroughFollowsTheClosedForm) {
  for (const Speed &s : kSpeeds) {
    SCOPED_TRACE(label(s));
    RunDeal d("PASSTHRU");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    ASSERT_TRUE(d.run(s)) << d.last_error();
    const Collateral c = closed_form(s);
    const mb &g = d.collateral();
    const TrancheFlows t = tranche_flows(d.deal(), 1, c.months);
    double prin = 0.0, intr = 0.0, sched = 0.0, prepay = 0.0;
    for (int32_t m = 1; m <= c.months; ++m) {
      SCOPED_TRACE(m);
      const double tol = 1e-6 * std::max(1.0, c.payment[m]);
      EXPECT_NEAR(g.mb_vschedprincipal[m], c.sched[m], tol);
      EXPECT_NEAR(g.mb_vprincipal[m] - g.mb_vschedprincipal[m], c.prepay[m], tol);
      EXPECT_NEAR(g.mb_vinterest[m], c.interest[m], tol);
      EXPECT_NEAR(g.mb_vservfeeamt[m], c.servicing[m], tol);
      EXPECT_NEAR(g.mb_vschedprincipal[m] + g.mb_vinterest[m] + g.mb_vservfeeamt[m], c.payment[m],
                  tol);
      EXPECT_NEAR(g.mb_vbalance[m], c.balance[m], 1e-6 * kBalance);
      EXPECT_NEAR(t.principal[m], c.sched[m] + c.prepay[m], tol);
      EXPECT_NEAR(t.interest[m], c.interest[m], tol);
      EXPECT_NEAR(t.balance[m], c.balance[m], 1e-6 * kBalance);
      prin += t.principal[m];
      intr += t.interest[m];
      sched += c.sched[m];
      prepay += c.prepay[m];
    }
    EXPECT_NEAR(prin, kBalance, 1e-3);
    EXPECT_NEAR(sched + prepay, kBalance, 1e-3);
    double model_int = 0.0;
    for (double v : c.interest) model_int += v;
    EXPECT_NEAR(intr, model_int, 1e-6 * model_int);
    std::vector<double> model_prin(c.months + 1, 0.0);
    for (int32_t m = 1; m <= c.months; ++m) model_prin[m] = c.sched[m] + c.prepay[m];
    EXPECT_NEAR(wal_years(t.principal), wal_years(model_prin), 1e-9);
  }
}

// The same collateral under four sequential 7.5 % tranches: the closed-form collateral
// principal paid to A until it is paid down, then to B, C and D; each tranche earns its previous
// balance at 7.5 %; each tranche's average life follows.
TEST(EndToEnd, FourSequentialTranchesShareTheClosedForm) {
  const double faces[5] = {0.0, 194'500'000.0, 36'000'000.0, 96'500'000.0, 73'000'000.0};
  for (const Speed &s : {kSpeeds[0], kSpeeds[2]}) {
    SCOPED_TRACE(label(s));
    RunDeal d("SEQFOUR");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    ASSERT_TRUE(d.run(s)) << d.last_error();
    ASSERT_EQ(d.h->ocmo_ntranches, 4);
    const Collateral c = closed_form(s);
    // The model's allocation.
    std::vector<std::vector<double>> prin(5, std::vector<double>(c.months + 1, 0.0));
    std::vector<std::vector<double>> intr = prin;
    double bal[5];
    std::copy(std::begin(faces), std::end(faces), bal);
    for (int32_t m = 1; m <= c.months; ++m) {
      double left = c.sched[m] + c.prepay[m];
      for (int32_t k = 1; k <= 4; ++k) {
        intr[k][m] = bal[k] * kNet / 1200.0;
        const double paid = std::min(left, bal[k]);
        prin[k][m] = paid;
        bal[k] -= paid;
        left -= paid;
      }
    }
    for (int32_t k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const TrancheFlows t = tranche_flows(d.deal(), k, c.months);
      double total = 0.0;
      for (int32_t m = 1; m <= c.months; ++m) {
        const double tol = 1e-6 * std::max(1.0, c.payment[m]);
        EXPECT_NEAR(t.principal[m], prin[k][m], tol) << m;
        EXPECT_NEAR(t.interest[m], intr[k][m], tol) << m;
        total += t.principal[m];
      }
      EXPECT_NEAR(total, faces[k], 1e-3);
      EXPECT_NEAR(wal_years(t.principal), wal_years(prin[k]), 1e-9);
    }
  }
}

// With every tranche vector kept, each tranche's principal is split as the collateral's is:
// its scheduled part is its principal times the collateral's scheduled share of the month.
TEST(EndToEnd, TranchePrincipalSplitsAsTheCollateral) {
  for (const char *name : {"PASSTHRU", "SEQFOUR"}) {
    SCOPED_TRACE(name);
    RunDeal d(name);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    d.h->ocmo_select_ocmot_vect_default = 1;
    if (!d.run(kSpeeds[2])) {
      const std::string why = d.last_error();
      if (why.find("is not supported yet") != std::string::npos) GTEST_SKIP() << why;
      FAIL() << why;
    }
    const Collateral c = closed_form(kSpeeds[2]);
    cmop deal = d.deal();
    for (int32_t k = 1; k <= d.h->ocmo_ntranches; ++k) {
      for (int32_t m = 1; m <= c.months; ++m) {
        cm_read_tranche_extended(deal, k, deal->clock.startper + m - 1, 1.0, 0);
        const double *rec = deal->store.dskio_rec;
        const double share = c.sched[m] / (c.sched[m] + c.prepay[m]);
        const double tol = 1e-6 * std::max(1.0, c.payment[m]);
        EXPECT_NEAR(rec[DSKIOFLD_SCHEDPRINCIPAL], rec[DSKIOFLD_PRINCIPAL] * share, tol)
            << k << " " << m;
        EXPECT_NEAR(rec[DSKIOFLD_UNSCHEDPRINCIPAL], rec[DSKIOFLD_PRINCIPAL] * (1.0 - share), tol)
            << k << " " << m;
      }
    }
  }
}

// The statistics of each tranche after the run: yield to price and back, the average life from
// the tranche's own principal and pay dates under 30/360 from settlement, and the modified
// duration against a central difference of the engine's own price.
TEST(EndToEnd, TrancheStatisticsAgreeWithTheRecords) {
  struct Case {
    const char *deal;
    Speed speed;
  } cases[] = {{"PASSTHRU", kSpeeds[0]}, {"SEQFOUR", kSpeeds[2]}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal + (" " + label(c.speed)));
    RunDeal d(c.deal);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    ASSERT_TRUE(d.run(c.speed)) << d.last_error();
    const int32_t months = closed_form(c.speed).months;
    for (int32_t k = 1; k <= d.h->ocmo_ntranches; ++k) {
      SCOPED_TRACE(k);
      const TrancheFlows t = tranche_flows(d.deal(), k, months);
      if (ocmo_stats(d.h, k, 0.0, OCMOPY_YIELD, 7.5) != 0) {
        const std::string why = d.last_error();
        if (why.find("is not supported yet") != std::string::npos) GTEST_SKIP() << why;
        FAIL() << why;
      }
      const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
      ASSERT_GT(settle, 0);
      double tp = 0.0, p = 0.0;
      for (int32_t m = 1; m <= months; ++m) {
        const int32_t pay = ocmo_tr_month2date(d.h, k, m);
        ASSERT_GT(pay, settle) << m;
        const int32_t days = (pay / 10000 - settle / 10000) * 360 +
                             (pay / 100 % 100 - settle / 100 % 100) * 30 +
                             (std::min(pay % 100, 30) - std::min(settle % 100, 30));
        tp += days / 360.0 * t.principal[m];
        p += t.principal[m];
      }
      EXPECT_NEAR(d.h->ocmot_wal, tp / p, 1e-6);
      const double price = d.h->ocmot_price;
      auto price_at = [&](double y) {
        EXPECT_EQ(ocmo_stats(d.h, k, 0.0, OCMOPY_YIELD, y), 0) << d.last_error();
        return d.h->ocmot_full_price;
      };
      const double h = 1e-4, full = price_at(7.5);
      const double fd = -(price_at(7.5 + h) - price_at(7.5 - h)) / (2 * h * full) * 100.0;
      ASSERT_EQ(ocmo_stats(d.h, k, 0.0, OCMOPY_YIELD, 7.5), 0) << d.last_error();
      EXPECT_NEAR(d.h->ocmot_mod_duration, fd, 1e-4);
      ASSERT_EQ(ocmo_stats(d.h, k, 0.0, OCMOPY_PRICE, price), 0) << d.last_error();
      EXPECT_NEAR(d.h->ocmot_yield, 7.5, 1e-6);
    }
  }
}

} // namespace
