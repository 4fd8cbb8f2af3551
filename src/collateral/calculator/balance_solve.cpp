// The speed solve on a block's balance at a target period.
#include "collateral/calculator/balance_solve.h"

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/root_solver.h"

namespace {

// Searches for a prepayment speed by rerunning the block's projection at trial speeds until the
// balance at one period meets the target. Trials overwrite the block's rate and output vectors,
// and only the type and balance are put back.
enum : int32_t { kSmm = 1, kCpr = 2, kPsa = 3 };
constexpr int16_t kRefused = -3;

double balance_at(void *ctx, double speed) { return cmbs__dobalprepay(static_cast<mb *>(ctx), speed); }

} // namespace

double cmbs__dobalprepay(mb *block, double speed) {
  block->hd.mb_prp_rate = speed;
  const int32_t n = block->hd.mb_solve_per;
  cmbs__calcflows_limited(block, n, n);
  return block->mb_vbalance[n];
}

double cmbs__balprepay(mb *block, int32_t period, double target, int32_t unit) {
  mb_head &h = block->hd;
  const uint8_t saved_type = h.mb_prp_type;
  const double saved_balance = h.mb_balance;
  h.mb_prp_type = static_cast<uint8_t>(unit);
  double speed = MBS_NEWTON_FAIL;
  if (period <= h.mb_age || unit < kSmm || unit > kPsa) {
    h.mb_calc_status = kRefused;
  } else {
    // Converts an age to a count of run periods: period 60 at age 24 reads balance cell 36. The
    // test above keeps this count at 1 or more.
    h.mb_solve_per = period - h.mb_age;
    const bool psa = unit == kPsa;
    speed = mbs__newton(block, balance_at, psa ? 100.0 : 5.0, target, psa ? -100000.0 : -100.0,
                        psa ? 100000.0 : 100.0, 1e-6, 1e-7);
  }
  h.mb_prp_type = saved_type;
  h.mb_balance = saved_balance;
  return speed;
}
