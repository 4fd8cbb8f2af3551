// The plain fixture deal run at 6 CPR for the statistics tests, and the stream an ocmo_stats
// call leaves in the handle (30/360 year fractions from settlement to each pay date, the cash
// flow of each period), with the discounting the tests check the engine against.
#pragma once

#include <cmath>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

struct StatsRun : OpenedDeal {
  StatsRun() : OpenedDeal("PLAINRUN") {}
  bool run() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  int stats(int trno, int mode, double value) { return ocmo_stats(h, trno, 0.0, mode, value); }
};

// Years between two yyyymmdd dates on the 30/360 calendar (US bond basis, SIA Standard
// Formulas: (D2 - D1) + 30 (M2 - M1) + 360 (Y2 - Y1), over 360).
inline double years_30_360(int32_t from, int32_t to) {
  int32_t d1 = from % 100, d2 = to % 100;
  const int32_t m1 = from / 100 % 100, m2 = to / 100 % 100;
  const int32_t y1 = from / 10000, y2 = to / 10000;
  if (d1 == 31) d1 = 30;
  if (d2 == 31 && d1 >= 30) d2 = 30;
  return ((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1)) / 360.0;
}

struct StatsStream {
  std::vector<double> t, dt, cf; // years from settlement, years from the period before, flow
  explicit StatsStream(const OCMO *h) {
    const int32_t *dates = h->ocmot_vpaydates;
    for (int32_t i = 1; i <= h->ocmot_matures; ++i) {
      t.push_back(years_30_360(dates[0], dates[i]));
      dt.push_back(years_30_360(dates[i - 1], dates[i]));
      cf.push_back(h->ocmot_vcashflow[i]);
    }
  }
  // Present value at yield y (percent) compounded f times a year.
  double pv(double y, double f = 2.0) const {
    double p = 0.0;
    for (size_t i = 0; i < t.size(); ++i) p += cf[i] / std::pow(1.0 + y / (100.0 * f), f * t[i]);
    return p;
  }
  // Modified duration at yield y compounded f times a year: sum(t PV) / (P (1 + y / 100 f)).
  double mod_duration(double y, double f = 2.0) const {
    double tp = 0.0;
    for (size_t i = 0; i < t.size(); ++i)
      tp += t[i] * cf[i] / std::pow(1.0 + y / (100.0 * f), f * t[i]);
    return tp / pv(y, f) / (1.0 + y / (100.0 * f));
  }
  // Present value at a flat annual rate r (percent) of simple interest within each pay period,
  // compounded at every pay date: the discounting at index plus margin when every period is a
  // coupon period.
  double pv_simple(double r) const {
    double F = 1.0, p = 0.0;
    for (size_t i = 0; i < t.size(); ++i) {
      F *= 1.0 + r / 100.0 * dt[i];
      p += cf[i] / F;
    }
    return p;
  }
};
