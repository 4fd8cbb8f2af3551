// A deal for the statistics tests: tranche 1 with one block paying on the 25th from period 1
// (20240125) under the deal's 30/360, settlement on 20240101, and a utility memory block whose
// stream (principal, interest, cash flow, balance per period, 1-based) a test writes by hand.
// Under 30/360 period i is paid 24 + 30 (i - 1) days after settlement.
#pragma once

#include <cmath>
#include <vector>

#include "clock/balance_fixture.h"
#include "deal/runstate/memory_blocks.h"

struct StatsDeal : BalanceDeal {
  mb util{};
  std::vector<double> principal, interest, cashflow, balance;
  tranche *tr = nullptr;
  block *blk = nullptr;

  StatsDeal() : BalanceDeal(20240125) {
    add_tranche();
    tr = &add_tranche();
    blk = &add_block(*tr, 1000.0, 1000.0, 6.0);
    blk->blk_pay_at_payrule_dates = 1;
    tr->t_settle_per = 1;
    deal.stats.stats_settle_date = 20240101;
    deal.stats.stats_trno = 1;
    util.hd.mb_pay_freq = 12;
    deal.util_mbp = &util;
  }
  ~StatsDeal() { deal.util_mbp = nullptr; }

  // A stream that starts at balance b0 and pays the principal amounts given, with interest at
  // the coupon (percent a year, paid monthly) on the balance at the start of each period.
  void stream(double b0, const std::vector<double> &prin, double coupon) {
    const size_t n = prin.size();
    principal.assign(n + 21, 0.0);
    interest.assign(n + 21, 0.0);
    cashflow.assign(n + 21, 0.0);
    balance.assign(n + 21, 0.0);
    balance[0] = b0;
    for (size_t i = 1; i <= n; ++i) {
      principal[i] = prin[i - 1];
      interest[i] = balance[i - 1] * coupon / 1200.0;
      cashflow[i] = principal[i] + interest[i];
      balance[i] = balance[i - 1] - principal[i];
    }
    util.mb_vprincipal = principal.data();
    util.mb_vinterest = interest.data();
    util.mb_vcashflow = cashflow.data();
    util.mb_vbalance = balance.data();
    util.hd.mb_first_per = 0;
    util.hd.mb_last_per = static_cast<int16_t>(n);
    util.hd.mb_vectsize = static_cast<int16_t>(n);
    util.hd.mb_lastidx = static_cast<int16_t>(n + 20);
  }

  // A level-payment stream of n months at the coupon from 1000.
  void level_stream(int32_t n, double coupon) {
    const double r = coupon / 1200.0;
    const double pmt = 1000.0 * r / (1.0 - std::pow(1.0 + r, -n));
    std::vector<double> prin;
    double bal = 1000.0;
    for (int32_t i = 0; i < n; ++i) {
      prin.push_back(i == n - 1 ? bal : pmt - bal * r);
      bal -= prin.back();
    }
    stream(1000.0, prin, coupon);
  }

  // The year fraction of period i under 30/360 from the settlement date.
  static double t_of(int32_t i) { return (24.0 + 30.0 * (i - 1)) / 360.0; }
  int32_t periods() const { return util.hd.mb_last_per - util.hd.mb_first_per; }

  // The price at yield y compounded f times a year: every flow discounted from settlement.
  double hand_price(double y, int32_t f) const {
    double p = 0.0;
    for (int32_t i = 1; i <= periods(); ++i)
      p += cashflow[i] / std::pow(1.0 + y / (100.0 * f), f * t_of(i));
    return p;
  }
};

// Present values at a spread over a three-node curve: 4.0 at 2 months, 5.0 at 3 months, 8.0 at
// one year. Four flows of 100 at 1, 2, 3 and 4 months (30/360) read the curve at 4.0 (below the
// first node), 4.0 (on it), 5.0 (on the second) and 5 1/3 (a ninth of the way from 5 to 8).
// The present values were worked by hand from sum 100 / (1 + (spread + Y) / (100 f))^(f t).
struct SpreadCurve {
  static constexpr double nodes[] = {2.0 / 12.0, 3.0 / 12.0, 1.0};
  static constexpr double values[] = {4.0, 5.0, 8.0};
  struct Case {
    double spread;
    int32_t freq;
    int32_t handle_method; // the handle's spread method: the discounting interpolates anyway
    double pv;
    const char *why;
  };
  static constexpr Case cases[] = {
      {1.0, 2, 0, 395.245595802652, "semi-annual, 1 over the curve"},
      {1.0, 12, 0, 395.188236882116, "monthly compounding"},
      {0.0, 1, 0, 396.092723733849, "on the curve, annual"},
      {1.0, 2, 5, 395.245595802652, "an explicit-yield method is set aside"},
      {1.0, 2, 1, 395.245595802652, "a nearest-node method is set aside"},
      {-204.0, 2, 0, 9999999.0, "the first period's base 1 + (-204 + 4) / 200 is 0"},
  };
  static void put_on(OCMO &h, int32_t method) {
    h.ocmo_yldcrv_nodes = const_cast<double *>(nodes);
    h.ocmo_yldcrv_vals = const_cast<double *>(values);
    h.ocmo_yldcrv_n_nodes = 3;
    h.ocmo_yldcrv_spread_method = method;
  }
};
