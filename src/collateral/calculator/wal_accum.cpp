/*
 * Runs a ready block, then feeds its balance, principal and interest vectors period by period
 * through a zeroed accumulator. One function both accumulates and closes, so the closing call must
 * come once, after the loop: a second would divide the lives again.
 */
#include "collateral/calculator/wal_accum.h"

#include <cmath>

#include "collateral/calculator/calcflows.h"

namespace {

constexpr double kNotComputable = 9999999.0;

void add(cmbs_wal_accum *acc, int32_t pair, double amount, int32_t allow_negative, double t) {
  if (amount < 0.0 && !allow_negative) amount = 0.0;
  if (std::fabs(amount) < 1e-9) return;
  acc->tw[pair] += amount * t;
  acc->w[pair] += amount;
}

double close(const mb *block, cmbs_wal_accum *acc) {
  const double per_year = block->hd.mb_pay_freq;
  for (int32_t k = 0; k < 4; ++k) {
    if (!(acc->tw[k] > 0.0) || acc->tw[k] == kNotComputable) continue;
    const double divisor = per_year * acc->w[k];
    // At 12 payments a year, 100 paid at time 24 gives 2400 / (12 x 100) = 2 years. The sums in w
    // stay undivided, because the caller still compares them after closing.
    acc->tw[k] = (divisor > -1e-9 && divisor < 1e-9) ? 0.0 : acc->tw[k] / divisor;
  }
  return acc->tw[0];
}

} // namespace

double cmbs_wal_accum_calc(const mb *block, int32_t accumulate, int32_t allow_negative,
                           int32_t detail, int32_t j, int32_t last, double t, cmbs_wal_accum *acc) {
  if (!accumulate) return close(block, acc);
  if (detail) {
    double interest = block->mb_vinterest ? block->mb_vinterest[j] : 0.0;
    if (block->mb_vprepaypenalty) interest -= block->mb_vprepaypenalty[j];
    add(acc, 2, interest, allow_negative, t);
    // Interest is offered with both signs; unless negatives are allowed, add zeroes one of them,
    // so a period feeds at most one of pairs 2 and 3.
    add(acc, 3, -interest, allow_negative, t);
    add(acc, 1, block->mb_vprincipal ? block->mb_vprincipal[j] : 0.0, allow_negative, t);
  }
  if (block->mb_vbalance) {
    double decline = block->mb_vbalance[j - 1] - block->mb_vbalance[j];
    if (j == last && block->mb_vbalance[j] > 0.0) decline += block->mb_vbalance[j];
    add(acc, 0, decline, allow_negative, t);
  }
  return 0.0;
}

double cmbs_wal_for_per(mb *block, int32_t allow_negative, int32_t detail, int32_t from) {
  mb_head &h = block->hd;
  const int32_t n = h.mb_orig_term - h.mb_age;
  if (h.mb_ready) {
    const int32_t got = cmbs__calcflows_limited(block, n, n);
    if (got == CMBS_RUN_FAILED || got == CMBS_RUN_PAID_AT_ONE) {
      const double life = got == CMBS_RUN_FAILED ? kNotComputable : 0.0;
      h.mb_wal_int = h.mb_wal_prin = life;
      return life;
    }
  }
  const int32_t days_per_period = h.mb_pay_freq > 0 ? 360 / h.mb_pay_freq : 30;
  // The part period is dropped: 45 days at 12 payments a year gives 45 / 30 = 1.
  const int32_t delay = h.mb_delay_days / days_per_period;
  cmbs_wal_accum acc;
  h.mb_wal_int = h.mb_wal_prin = 0.0;
  for (int32_t j = from + 1; j <= n; ++j) {
    // With detail and no delay the first period falls at time 0: its amounts enter w but add
    // nothing to tw.
    const double t = (j - from) + delay - (detail ? 1 : 0);
    cmbs_wal_accum_calc(block, 1, allow_negative, detail, j, n, t, &acc);
  }
  const double life = cmbs_wal_accum_calc(block, 0, allow_negative, detail, 0, n, 0.0, &acc);
  h.mb_wal_prin = acc.tw[1];
  // Reports the life of whichever sign of interest has the larger total.
  h.mb_wal_int = acc.w[2] >= acc.w[3] ? acc.tw[2] : acc.tw[3];
  return life;
}

double cmbs__wal(mb *block, int32_t allow_negative, int32_t detail) {
  return cmbs_wal_for_per(block, allow_negative, detail, 0);
}
