// Defaults of the bond calculator record and the per-thread message of refused builds.
#include "analytics/bond/bond_record.h"

#include <cstdio>

namespace {

constexpr const char *kNotSupportedMsg = "Bond calculator %s is not supported yet";

// One message a thread: the calculator has no deal and no error record of its own, and a
// refused build must still say what it lacked.
thread_local char last_message[256] = "";

} // namespace

int32_t bd_not_supported(const char *what) {
  std::snprintf(last_message, sizeof last_message, kNotSupportedMsg, what);
  return 1;
}

void bd_clear_message() { last_message[0] = '\0'; }

bool bd_fits(const bd *b, int32_t n) { return n >= 0 && n <= b->bd_capacity; }

extern "C" const char *bd_last_message(void) { return last_message; }

// Every field but the vectors, the capacity and the working results takes its default.
extern "C" void bd__init(bd *b) {
  if (!b) return;
  bd kept = *b;
  *b = bd{};
  b->bd_coupons = kept.bd_coupons;
  b->bd_reinvest_rates = kept.bd_reinvest_rates;
  b->bd_pik_dates = kept.bd_pik_dates;
  b->bd_pik_coupons = kept.bd_pik_coupons;
  b->bd_pik_rates = kept.bd_pik_rates;
  b->bd_cap_rates = kept.bd_cap_rates;
  b->bd_partpaid_dates = kept.bd_partpaid_dates;
  b->bd_partpaid_amounts = kept.bd_partpaid_amounts;
  b->bd_sink_amounts = kept.bd_sink_amounts;
  b->bd_holidays = kept.bd_holidays;
  b->bd_index = kept.bd_index;
  b->bd_margins = kept.bd_margins;
  b->bd_times = kept.bd_times;
  b->bd_flows = kept.bd_flows;
  b->bd_principal = kept.bd_principal;
  b->bd_interest = kept.bd_interest;
  b->bd_balance = kept.bd_balance;
  b->bd_pay_dates = kept.bd_pay_dates;
  b->bd_capacity = kept.bd_capacity;
  b->bd_accrued_days = kept.bd_accrued_days;
  b->bd_first_frac = kept.bd_first_frac;
  b->bd_days_to_next = kept.bd_days_to_next;
  b->bd_solve_target = kept.bd_solve_target;
  b->bd_result = kept.bd_result;

  b->bd_redemption = 100.0;
  b->bd_face = 100.0;
  b->bd_freq = 2;
  b->bd_market = 15;
  b->bd_n_coupons = 1;
  b->bd_basis = 8;
  b->bd_yield_basis = -99;
  b->bd_recalc = 1;
  b->bd_clean = 1;
  b->bd_n_reinvest = 1;
  b->bd_odd_method = 3;
  b->bd_issue_price = 100.0;
  b->bd_index_mult = 1.0;
  b->bd_accrued_alt = BD_NONE;
  b->bd_accrual_coupon = BD_NONE;
  b->bd_orig_face = 100.0;
}
