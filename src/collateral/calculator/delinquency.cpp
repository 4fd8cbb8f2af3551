// The delinquency transition. The period's transition rate v (percent of the block's rate
// vector) makes v times the scheduled principal, the interest and the servicing delinquent.
// The transition curve (entries 1 to w_curve_n of mb_vcurve) gives the fractions of it that
// come back 1, 2, ... months later; the rest, r, defaults at once, or at the month of a -1
// marker, or (markers -2 and -3) first prepays at the period's rate and is capitalised into
// the balance. The four month buckets are w_vlag3[0..3]; entry k holds what is due k months
// after the period just computed.
#include "collateral/calculator/delinquency.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/advancing.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/scenario_vectors.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// The month buckets, in the order of w_vlag3.
enum : int32_t { kPrin = 0, kInt = 1, kServ = 2, kDef = 3 };

// Markers that end the curve: what the curve does not bring back defaults at the marked
// month, is capitalised (defaulting when it cannot be), or is capitalised (paid when it
// cannot be).
constexpr double kMarkDefault = -1.0;
constexpr double kMarkCapitalise = -2.0;
constexpr double kMarkCapitaliseOrPay = -3.0;

// Value of w_frac_mode that has the servicer take its fee on what it does not advance.
constexpr uint8_t kFeeOnUnadvanced = 64;

// The transition rate of the period.
double transition_rate(mb *block, mb_work *w, const period_transition &t) {
  const mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  double v =
      cmbs_scenario_val(h.mb_vcurve_rate, f.w_curve_vlen, h.mb_vec_base, t.p, 0.0) / 100.0;
  if (f.w_curve_div > 0) v = std::min(v / f.w_curve_div, 1.0);
  else if (f.w_curve_div < 0) v = 0;
  if (f.w_prp_hold == 1 || f.w_prp_hold == 4) v = 0;
  if (v > 0 && cmbs_raise_cb(block, w, CMBS_CB_TRANSITION, nullptr)) v = 0;
  // Mode 2 reads the rate on the original balance: the share of the performing balance it
  // makes delinquent, at most all of it.
  if (v > 0 && w->fx.w_curve_mode == 2) {
    const double performing = t.B - t.D;
    v = v * f.w_orig_bal < performing ? v * f.w_orig_bal / performing : 1.0;
  }
  return v;
}

// The period's delinquent amounts (principal, interest, servicing).
struct delinquent {
  double P, I, S;
};

// The servicer advances part of the delinquent principal and interest, and keeps
// its fee on the part of the servicing it advances.
void advance_delinquent(mb_work_fixed &f, period_transition &t, delinquent &dq) {
  if (!f.w_curve_on) return;
  t.adv_prin_dq = dq.P * f.w_frac1_base;
  dq.P -= t.adv_prin_dq;
  t.adv_int_dq = dq.I * f.w_frac2_base;
  dq.I -= t.adv_int_dq;
  f.w_curve_adv_int = t.adv_int_dq;
  dq.S *= 1.0 - f.w_frac2_base;
  if (f.w_frac_mode & kFeeOnUnadvanced) {
    t.N -= dq.S;
    t.lost_int += dq.S;
    dq.S = 0;
  }
}

// The buckets move one month on and receive the period's amounts by the
// curve. Returns the curve's sum; *marker and *mark_at receive the marker that ended it.
double shift_buckets(const mb *block, mb_work *w, const delinquent &dq, double *marker,
                     int32_t *mark_at) {
  double *const *b = w->w_vlag3;
  const double *curve = block->hd.mb_vcurve;
  double sum = 0;
  for (int32_t k = 1; k <= w->fx.w_curve_n; ++k) {
    double c = 0;
    if (!*mark_at) {
      const double raw = curve[k];
      if (raw == kMarkDefault || raw == kMarkCapitalise || raw == kMarkCapitaliseOrPay) {
        *marker = raw;
        *mark_at = k;
      } else {
        c = std::min(std::max(raw, 0.0), 1.0 - sum);
        sum += c;
      }
    }
    for (int32_t i = 0; i < CMO_N_LAG3_VECTS; ++i) b[i][k - 1] += b[i][k];
    b[kPrin][k] = dq.P * c;
    b[kInt][k] = dq.I * c;
    b[kServ][k] = dq.S * c;
    b[kDef][k] = 0;
  }
  return sum;
}

// Whether the rest r of the period may be capitalised into the ending balance.
bool may_capitalise(const mb_work_fixed &f, const period_transition &t, double rest) {
  const double T = std::floor(t.maturity + 0.99);
  return t.p < T && f.w_pmt_factor > 0 && t.E > 0 && rest < 1e20 * t.end_bal &&
         std::fabs(t.end_bal) >= 1e-9;
}

// The delinquent principal the curve does not bring back.
void place_rest(mb_work *w, period_transition &t, delinquent &dq, double v, double sum,
                double marker, int32_t mark_at) {
  mb_work_fixed &f = w->fx;
  double *def = w->w_vlag3[kDef];
  double r = dq.P * (1.0 - sum);
  if (marker == 0) {
    def[0] += r;
    return;
  }
  if (marker == kMarkDefault) {
    def[mark_at - 1] += r;
    return;
  }
  if (f.w_curve_on == 2) r -= t.adv_prin * v * (1.0 - sum) * (1.0 - f.w_frac1_base);
  const double prepaid = r * t.s;
  dq.P -= prepaid;
  const double rest = r - prepaid;
  if (may_capitalise(f, t, rest)) {
    const double growth = 1.0 + rest / t.end_bal;
    f.w_rec_div *= growth;
    f.w_pmt_factor *= growth;
    t.end_bal += rest;
    t.capitalised = rest;
  } else if (marker == kMarkCapitalise) {
    def[0] += rest;
  } else {
    dq.P -= rest;
  }
}

// What reaches month 0 comes back (or defaults), and the model record hears the cures; the
// delinquent balances; a bucket due after the term extends it.
void settle_month0(mb_work *w, period_transition &t, delinquent &dq) {
  mb_work_fixed &f = w->fx;
  double *const *b = w->w_vlag3;
  if (wad *m = w->w_wadp) {
    m->wad_pmt_delinq_princ_rec = b[kPrin][0];
    m->wad_pmt_delinq_int_rec = b[kInt][0];
  }
  dq.P -= b[kPrin][0];
  dq.I -= b[kInt][0];
  dq.S -= b[kServ][0];
  t.defaults = b[kDef][0];
  for (int32_t i = 0; i < CMO_N_LAG3_VECTS; ++i) b[i][0] = 0;
  double prin = 0, interest = 0;
  int32_t last = 0;
  for (int32_t k = 1; k <= f.w_curve_n; ++k) {
    prin += b[kPrin][k] + b[kDef][k];
    interest += b[kInt][k];
    if (b[kPrin][k] != 0 || b[kDef][k] != 0 || b[kInt][k] != 0 || b[kServ][k] != 0) last = k;
  }
  f.w_pipe_def2 = prin;
  f.w_pipe_def3 = interest;
  if (last && t.p + last > f.w_remterm) {
    if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
    f.w_remterm = static_cast<int16_t>(std::min<int32_t>(t.p + last, f.w_nper));
  }
}

} // namespace

bool cmbs_transition_on(const mb *block, const mb_work_fixed &f) {
  return f.w_curve_n > 0 && f.w_curve_vlen > 0 && block->hd.mb_vcurve &&
         block->hd.mb_vcurve_rate;
}

void cmbs_delinquency_transition(mb *block, mb_work *w, period_transition &t) {
  mb_work_fixed &f = w->fx;
  const double v = transition_rate(block, w, t);
  const bool with_advances = f.w_curve_on == 2;
  delinquent dq{v * (with_advances ? t.S : t.S - t.adv_prin),
                v * (with_advances ? t.N : t.N - t.adv_int),
                v * (with_advances ? t.F : t.F - t.adv_serv)};
  advance_delinquent(f, t, dq);
  if (wad *m = w->w_wadp) {
    m->wad_pmt_delinq_bal = v * (t.B - t.D);
    m->wad_pmt_delinq_princ = dq.P;
    m->wad_pmt_delinq_int = dq.I;
  }
  double marker = 0;
  int32_t mark_at = 0;
  const double sum = shift_buckets(block, w, dq, &marker, &mark_at);
  place_rest(w, t, dq, v, sum, marker, mark_at);
  settle_month0(w, t, dq);
  // Code 22 hands the model's groups the period's delinquency: the five amounts above and what
  // was capitalised into the balance.
  if (wad *m = w->w_wadp) m->wad_pmt_delinq_other = t.capitalised;
  t.N -= dq.I;
  t.F -= dq.S;
  t.total -= dq.P;
  t.S -= dq.P;
  t.L += t.defaults;
  if (f.w_curve_on) {
    cmbs_put_addl(block, f, CMBS_ADDL_ADVANCED_INT, t.p, t.adv_int + t.adv_serv + t.adv_int_dq,
        f.w_int_frac);
    cmbs_put_addl(block, f, CMBS_ADDL_ADVANCED_PRINC, t.p, t.adv_prin + t.adv_prin_dq,
                  f.w_prin_frac);
  }
  cmbs_raise_cb(block, w, CMBS_CB_TRANSITION_DONE, nullptr);
}
