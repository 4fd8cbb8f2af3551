#include "collateral/calculator/wal_accum.h"

#include <cmath>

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
