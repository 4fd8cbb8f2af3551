// A bond calculator record with vectors of its own, set to its defaults, for the bond tests.
#pragma once

#include <vector>

#include "api/ocmo_bond.h"
#include "util/serial_days.h"

// A month, day, year date of a test table.
struct Mdy {
  // Brace-initialised month first, so {1, 15, 2030} is 15 January 2030.
  int32_t m, d, y;
};

// Day numbers subtract to day counts: serial(3, 1, 2026) - serial(1, 15, 2026) is 45.
inline int32_t serial(int32_t m, int32_t d, int32_t y) { return orvex_mdy2jul(m, d, y); }

// The vectors own the storage and b holds raw pointers into it, so a test writing coupons[k]
// changes what the calculator reads through b.
struct BondRecord {
  static constexpr int32_t kCapacity = 1221;
  std::vector<double> coupons, reinvest, cap_rates, pik_coupons, pik_rates, sink, index, margins,
      times, flows, principal, interest, balance, partpaid_amounts;
  std::vector<int32_t> pik_dates, partpaid_dates, holidays, pay_dates;
  bd b{};

  BondRecord()
      : coupons(kCapacity), reinvest(kCapacity), cap_rates(kCapacity), pik_coupons(kCapacity),
        pik_rates(kCapacity), sink(kCapacity), index(kCapacity), margins(kCapacity), times(kCapacity),
        flows(kCapacity), principal(kCapacity), interest(kCapacity), balance(kCapacity),
        partpaid_amounts(kCapacity), pik_dates(kCapacity), partpaid_dates(kCapacity),
        holidays(kCapacity), pay_dates(kCapacity) {
    // These pointers stay valid only while no vector reallocates; write elements in place and
    // never resize or push_back.
    b.bd_coupons = coupons.data();
    b.bd_reinvest_rates = reinvest.data();
    b.bd_cap_rates = cap_rates.data();
    b.bd_pik_dates = pik_dates.data();
    b.bd_pik_coupons = pik_coupons.data();
    b.bd_pik_rates = pik_rates.data();
    b.bd_index = index.data();
    b.bd_margins = margins.data();
    b.bd_times = times.data();
    b.bd_flows = flows.data();
    b.bd_principal = principal.data();
    b.bd_interest = interest.data();
    b.bd_balance = balance.data();
    b.bd_partpaid_dates = partpaid_dates.data();
    b.bd_partpaid_amounts = partpaid_amounts.data();
    b.bd_holidays = holidays.data();
    b.bd_pay_dates = pay_dates.data();
    b.bd_capacity = kCapacity;
    bd__init(&b);
  }
  // A member-wise copy would leave the new b pointing into the old record's vectors, dangling once
  // that record is gone.
  BondRecord(const BondRecord &) = delete;
  BondRecord &operator=(const BondRecord &) = delete;

  // Only stores the date; nothing derived is recomputed until a calculator function runs.
  void settle(int32_t m, int32_t d, int32_t y) {
    b.bd_settle_month = m, b.bd_settle_day = d, b.bd_settle_year = y;
  }
  void maturity(int32_t m, int32_t d, int32_t y) {
    b.bd_maturity_month = m, b.bd_maturity_day = d, b.bd_maturity_year = y;
  }
  void dated(int32_t m, int32_t d, int32_t y) { b.bd_dated_month = m, b.bd_dated_day = d, b.bd_dated_year = y; }
  void first_coupon(int32_t m, int32_t d, int32_t y) {
    b.bd_first_coupon_month = m, b.bd_first_coupon_day = d, b.bd_first_coupon_year = y;
  }
  void last_regular(int32_t m, int32_t d, int32_t y) {
    b.bd_last_regular_month = m, b.bd_last_regular_day = d, b.bd_last_regular_year = y;
  }
  // A semi-annual 6 % bond under US Treasury conventions settled on 1 March 2026.
  void six_percent_to(Mdy m) {
    // Call settle again afterwards for another date. With a 15 January maturity, 45 of 181 days
    // have accrued here, or 3 * 45 / 181 of interest.
    settle(3, 1, 2026);
    maturity(m.m, m.d, m.y);
    coupon_bond(15, 6.0, 2);
  }
  // A fixed-coupon bond under a market's conventions.
  void coupon_bond(int32_t market, double coupon, int32_t freq) {
    b.bd_market = market;
    b.bd_freq = freq;
    // Only entry 0 counts; stepped coupons need the later entries filled and bd_n_coupons raised
    // after this call.
    coupons[0] = coupon;
    b.bd_n_coupons = 1;
    // Runs last so that it sees the new market; set bd_basis by hand only afterwards.
    get__calender__basis(&b);
  }
};
