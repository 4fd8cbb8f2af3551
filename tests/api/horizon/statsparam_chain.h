// A caller's statistics parameter chain written by hand on an opened deal: a head at the deal's
// settlement over twelve monthly payments on the 25th (interest 0.5 a month on 100, the 100 of
// principal with the last), and a record six months on for the six payments left, with 25 days
// (30/360) to its next payment. The vectors belong to the fixture; the records to the deal.
#pragma once

#include <memory>
#include <vector>

#include "analytics/stats/statsparam_fill.h"
#include "api/ocmo_dates.h"
#include "deal/record/deal.h"

struct StatsparamChain {
  static constexpr int32_t kPeriods = 12, kLater = 6;
  int32_t settle = 0, later = 0;
  std::vector<int32_t> dates;        // entry 0 the settlement, then the pay dates
  std::vector<double> cashflow, principal;
  ocmot_statsparam *head = nullptr, *at_later = nullptr;

  explicit StatsparamChain(OCMO *h) : settle(static_cast<int32_t>(h->ocmo_settle_date)) {
    later = ocmo_YyyyMmDd_addmo(settle, kLater);
    dates.push_back(settle);
    cashflow.assign(kPeriods + 1, 0.5);
    principal.assign(kPeriods + 1, 0.0);
    cashflow[0] = 0.0;
    principal[kPeriods] = 100.0;
    cashflow[kPeriods] += 100.0;
    for (int32_t k = 1; k <= kPeriods; ++k)
      dates.push_back(ocmo_YyyyMmDd_addmo(settle / 100 * 100 + 25, k));
    head = cm_fill_statsparam(h->ocmo_cmop, nullptr, 0);
    fill(*head, settle, 0, kPeriods);
    head->sp_next = std::make_unique<ocmot_statsparam>();
    at_later = head->sp_next.get();
    fill(*at_later, later, kLater, kPeriods - kLater);
    at_later->sp_days_till_nxtpayp = std::make_unique<int32_t>(25);
    h->ocmot_statsparam = head;
  }

  // The stream from period `from` + 1 on, as of `date`.
  void fill(ocmot_statsparam &rec, int32_t date, int32_t from, int32_t n) {
    rec.sp_start_date = rec.sp_settle_date = date;
    rec.sp_nper = n;
    rec.sp_vcashflow = cashflow.data() + from;
    rec.sp_vprincipal = principal.data() + from;
    rec.sp_vdates.assign(1, date);
    rec.sp_vdates.insert(rec.sp_vdates.end(), dates.begin() + from + 1, dates.end());
    rec.sp_pybasis = 100.0;
  }
};
