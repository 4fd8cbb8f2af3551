// Defaults at a balloon date: the balloon period, the test for defaults liquidated after the
// balloon, and the balloon-date default rate and severity.
#include "collateral/calculator/balloon_losses.h"

#include <algorithm>

#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/scenario_vectors.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Balloon flag bits.
enum : uint8_t {
  BALLOON_NO_CONVERT = 1, // the balloon default rate is taken as it is (no conversion)
  BALLOON_RATE = 2,       // the balloon default rate applies: entry 0 / 100
  BALLOON_SEVERITY = 4,   // the balloon severity: entry 0 of the severity vector
  BALLOON_LAG_AT_0 = 8,   // the recovery lag is read at entry 0
  BALLOON_LOSS_AT_LAG = 16,
};

// Default types whose balloon rate is a plain percentage.
bool percent_type(int32_t t) { return t == 6 || t == 16 || t == 21 || t == 23; }

// Converts the balloon default rate in the type in force; a type that differs from the
// set-up's after the default vector has ended converts by the last type of the type vector
// (or the set-up's type), and the type in force is restored afterwards.
void convert_balloon_rate(mb_work *w, const mb *block) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  const uint8_t in_force = f.w_def_type;
  if (in_force != f.w_def_type0 && f.w_def_vlen - h.mb_vec_base < f.w_per) {
    f.w_def_type = h.mb_vdeftype && f.w_def_vlen >= 1
                       ? static_cast<uint8_t>(h.mb_vdeftype[f.w_def_vlen])
                       : f.w_def_type0;
  }
  cmbs_def_conv(w, block);
  f.w_def_type = in_force;
}

} // namespace

int mbs_need_balloonloss_0_at_lag(const mb *block, const mb_work *w, int32_t per) {
  const mb_work_fixed &f = w->fx;
  if (!(f.w_balloon_flags & BALLOON_LOSS_AT_LAG) || f.w_balloon_per < 1) return 0;
  int32_t lag = f.w_lag;
  if (f.w_lag_vlen >= 1 && block->hd.mb_vlag)
    lag = block->hd.mb_vlag[cmbs_scenario_idx(f.w_lag_vlen, block->hd.mb_vec_base, per)];
  return per > f.w_balloon_ext + f.w_balloon_per - lag;
}

int32_t cmbs_balloon_period(const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  if (f.w_balloon_per > 0) return f.w_balloon_per;
  if (f.w_old_remterm > 0) return static_cast<int32_t>(f.w_old_remterm + 0.999);
  return f.w_remterm;
}

int cmbs_balloonloss_special(mb_work *w, mb *block, int32_t *lag_at_0, int32_t *cb_result) {
  mb_work_fixed &f = w->fx;
  if (mbs_need_balloonloss_0_at_lag(block, w, f.w_per)) f.w_mdr = 0;
  *lag_at_0 = 0;
  const uint8_t flags = f.w_balloon_flags;
  if ((flags & 15) == 0) return 0;
  const bool balloon = f.w_balloon_per > 0;
  int32_t bper = cmbs_balloon_period(w);
  // A schedule shorter than the term ends the loan there (with a balloon only on request).
  if ((f.w_amort_type == 5 || f.w_amort_type == 9) && f.w_nsched < bper &&
      (!balloon || (f.w_liq_opts & 2)))
    bper = f.w_nsched;
  const double *def = block->hd.mb_vdefrate;
  int32_t answer = 0;
  if (f.w_per == bper && def) {
    if (balloon) {
      double v = 0.0;
      answer = cmbs_raise_cb(block, w, CMBS_CB_BALLOON, &v);
      *cb_result = answer;
    }
    if (answer == 0) {
      if (flags & BALLOON_RATE) f.w_mdr = std::clamp(def[0] / 100.0, 0.0, 1.0);
      if (flags & BALLOON_SEVERITY) {
        const double s = block->mb_vseverity ? block->mb_vseverity[0] : block->hd.mb_severity;
        f.w_severity = f.w_def_unit <= 1 ? s / 100.0 : s;
        f.w_def_state = 2;
      }
      if (!(flags & BALLOON_NO_CONVERT)) {
        if (percent_type(f.w_def_type)) {
          f.w_mdr = def[0] / 100.0;
        } else {
          f.w_def_rate = def[0];
          convert_balloon_rate(w, block);
        }
      }
    }
  }
  *lag_at_0 = (flags & BALLOON_LAG_AT_0) ? 1 : 0;
  return answer != 0 ? 0 : (flags & BALLOON_RATE);
}
