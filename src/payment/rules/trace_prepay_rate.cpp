// The prepayment rate of trace lines (see trace_prepay_rate.h).
#include "payment/rules/trace_prepay_rate.h"

#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

double dbg_cur_preprate(cmop deal) {
  const mb *m = cm_thread_get_pool_mbp(deal);
  if (!m) return 0.0;
  const int32_t n = m->hd.mb_n_vprepay;
  if (!m->mb_vprepay || n == 0) return m->hd.mb_speed;
  const int32_t k = m->hd.mb_peroffset;
  const int32_t p = deal->clock.collatper;
  // The bound keeps k + p within the vector: with n = 360 and k = 12, period 348 reads entry 360,
  // and from period 349 on the last entry is used.
  const int32_t last_in_range = n < 1 ? n : n - k;
  if (p > last_in_range) return m->mb_vprepay[n];
  const int32_t at = k + p;
  return m->mb_vprepay[at < 1 ? 1 : at];
}
