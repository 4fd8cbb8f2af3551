// Period tests, the default rate of a period, lockouts, prepayment penalties and the remaining
// term of an annuity.
#include "collateral/calculator/period_tests.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/balloon_losses.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/scenario_vectors.h"
#include "collateral/calculator/work_setup.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Callback codes these tests raise.
constexpr int32_t kCbLockout = 10;     // the prepayment-lockout formula
constexpr int32_t kCbYieldMaint = 12;  // the yield-maintenance penalty
constexpr int32_t kCbRule78 = 17;      // the rule-of-78 penalty per unit
constexpr int32_t kCbDefLockout = 18;  // the default-lockout formula

constexpr uint8_t kKeepType = '^'; // a scalar default rate converted once and kept

bool has_cb(const mb_work *w) { return w->fx.w_user_1per_fcn != nullptr; }

int count_down(int16_t *countdown, int16_t restart, uint8_t *flag) {
  if (--*countdown <= 0) {
    *countdown = restart;
    *flag = 1;
  } else {
    *flag = 0;
  }
  return *flag;
}

// The rate of a default factor type: the rate in percent over the factor, at most 1.
double factor_rate(double rate, double factor) {
  return factor > 0 ? std::min(rate * 0.01 / factor, 1.0) : 0.0;
}

// Whether any of the periods q .. q + lag - 1 (up to `last`) holds more than 0.1.
bool pending_in(const double *v, int32_t q, int32_t lag, int32_t last) {
  if (!v) return false;
  for (int32_t i = q; i <= std::min(q + lag - 1, last); ++i)
    if (v[i] > 0.1) return true;
  return false;
}

// The scalar types 1 and 2: converted every period through the leading periods and one past
// them, else once at prepayment age 1, and kept from then on.
void convert_scalar(mb_work *w, const mb *block, int32_t p) {
  mb_work_fixed &f = w->fx;
  if (f.w_fwd_pers > 0 && p <= f.w_fwd_pers + 1) {
    cmbs_def_conv(w, block);
    return;
  }
  if (f.w_prp_age + p == 1) cmbs_def_conv(w, block);
  if (f.w_prp_age + p > 0) f.w_def_type = kKeepType;
}

// Sets w_mdr for the period by the default type (the first table of the default rate);
// returns the period's default type (switched by a mixed type's type vector).
int32_t period_mdr(mb *block, mb_work *w, int32_t p, double balance) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  const int32_t t = f.w_def_type;
  const double *v = h.mb_vdefrate;
  const int32_t vlen = f.w_def_vlen;
  const bool within = v && vlen >= 1 && p <= vlen - h.mb_vec_base;
  const double entry = within ? v[std::max(p + h.mb_vec_base, 1)] : 0.0;
  switch (t) {
  case 1: case 2:
    convert_scalar(w, block, p);
    break;
  case 3: {
    const int32_t a = f.w_loan_age + p; // the SDA ramps up to 30 and down from 61 to 120
    if (a <= 30 || (a > 60 && a <= 120)) cmbs_def_conv(w, block);
    break;
  }
  case 6:
    f.w_mdr = factor_rate(f.w_def_rate, f.w_def_factor);
    break;
  case 7:
    if (f.w_prp_age + p == 1) cmbs_def_conv(w, block);
    break;
  case 11: case 12:
    if (within) {
      f.w_def_rate = entry;
      cmbs_def_conv(w, block);
    } else {
      convert_scalar(w, block, p);
    }
    break;
  case 13: case 17: case 24:
    if (within) f.w_def_rate = entry;
    cmbs_def_conv(w, block);
    break;
  case 14: case 15: case 18: case 19: case 20: case 22:
    f.w_def_rate = v && vlen >= 1 ? v[cmbs_scenario_idx(vlen, h.mb_vec_base, p)] : 0.0;
    cmbs_def_conv(w, block);
    break;
  case 16: case 23:
    if (within) f.w_def_rate = entry;
    f.w_mdr = factor_rate(f.w_def_rate, f.w_def_factor);
    break;
  case 21:
    if (within) f.w_def_rate = entry;
    f.w_mdr = factor_rate(f.w_def_rate, f.w_def_factor2);
    break;
  case CMBS_DEF_AMOUNT: {
    // A default amount over a window of periods: entries 2 and 3 of the vector, or 13 to 72.
    int32_t from = 0, to = -1;
    if (v && vlen >= 3) {
      from = static_cast<int32_t>(v[2]);
      to = static_cast<int32_t>(v[3]);
    } else if (vlen == 1) {
      from = 13;
      to = 72;
    }
    const bool inside = p >= from && p <= to;
    f.w_mdr = !inside ? 0.0 : balance < 1e-5 ? 1.0 : f.w_def_rate / balance;
    break;
  }
  case CMBS_DEF_VMIX:
    if (within) f.w_def_rate = entry;
    cmbs_def_conv(w, block);
    if (!h.mb_vdeftype || vlen < 1) return 0;
    return h.mb_vdeftype[cmbs_scenario_idx(vlen, h.mb_vec_base, p)];
  default: // 0, 4, 5, 8, 9, 10, 25 to 89, 91, 93 and above keep w_mdr
    break;
  }
  return t;
}

// The severity of the period by its source mode: 2 reads the severity vector (and falls back
// to mode 1 past its end), 0 and 1 keep w_severity.
void period_severity(mb *block, mb_work *w, int32_t p) {
  mb_work_fixed &f = w->fx;
  if (f.w_def_state != 2) return;
  const double *v = block->mb_vseverity;
  double s;
  if (v && f.w_sev_vlen >= 1) {
    if (p > f.w_sev_vlen - block->hd.mb_vec_base) {
      s = v[f.w_sev_vlen];
      f.w_def_state = 1;
    } else {
      s = v[std::max(p + block->hd.mb_vec_base, 1)];
    }
  } else {
    s = block->hd.mb_severity;
    f.w_def_state = 1;
  }
  f.w_severity = f.w_def_unit <= 1 ? s / 100.0 : s;
}

// A monthly default rate compounded over `months` months (simple for the annual simple types).
double compound(double d, int32_t months, int32_t type) {
  if (type == 7 || type == 17 || type == 18) return d * months;
  return 1.0 - std::pow(1.0 - d, months);
}

} // namespace

int mbs_is_pmt_month(mb_work *w) {
  return count_down(&w->fx.w_pay_countdown, w->fx.w_months_per_pay, &w->fx.w_pay_month);
}

int mbs_is_amort_month(mb_work *w) {
  return count_down(&w->fx.w_amort_countdown, w->fx.w_amort_interval, &w->fx.w_amort_month);
}

int mbs_maybe_cf_endcoup(mb *block, mb_work *w, int32_t q, int32_t *pending,
                         const double *pend_loss, const double *pend_adv,
                         const double *pend_intloss) {
  const mb_work_fixed &f = w->fx;
  if (q <= f.w_endcoup_per) return 0;
  if (f.w_cb_on[0] && (f.w_cb_amt[0] > 0.01 || f.w_cb_def[0] > 0.01)) return 0;
  if (f.w_nonmonthly && f.w_sched_variant == 2 && f.w_int_carry > 0) return 0;
  if (f.w_frac_mode != 0 && cmbs_losses_on(block)) {
    if (f.w_def_opt2 && pending_in(pend_loss, q, f.w_rec_lag, f.w_remterm)) return 0;
    if (pending_in(pend_adv, q, f.w_rec_lag, f.w_remterm)) return 0;
    if (pending_in(pend_intloss, q, f.w_rec_lag, f.w_remterm)) return 0;
  }
  if (pending) *pending = 0;
  return 1;
}

int cmbs_check_default_lockout(mb *block, mb_work *w) {
  if (!w->fx.w_def_lockout_cb || !has_cb(w)) return 0;
  double v = 1.0;
  cmbs_raise_cb(block, w, kCbDefLockout, &v);
  return v == 0.0 ? 1 : 0;
}

double cmbs_calc_def_rate(mb *block, mb_work *w, int32_t per, double balance, int on_prp_basis,
                          double *severity, int32_t *def_type, int32_t *rec_per,
                          int32_t *allowed) {
  mb_work_fixed &f = w->fx;
  const int32_t p = per;
  const int32_t t = f.w_def_type;
  const int32_t type_out = period_mdr(block, w, p, balance);
  // Unseasoned and leading periods default only when the run option allows it.
  bool none = false;
  if (f.w_deal_opt2 == 0) {
    if (f.w_prp_age < 0 && f.w_prp_age + p < 1) none = true;
    if (f.w_fwd_pers > 0 && p <= f.w_fwd_pers) none = true;
  }
  period_severity(block, w, p);
  if (f.w_intloss_on == 2) {
    const int32_t base = block->hd.mb_vec_base;
    if (block->hd.mb_vintloss && p <= f.w_intloss_vlen - base)
      f.w_intloss_pct = block->hd.mb_vintloss[std::max(p + base, 1)] / 100.0;
    else
      f.w_intloss_on = 1;
  }
  if (severity) *severity = f.w_severity;
  const bool balloon = f.w_balloon_per >= 1;
  int32_t lag_at_0 = 0, cb_answer = 0;
  bool takeover = false, answered = false;
  if ((balloon && f.w_balloon_flags) || (!balloon && (f.w_liq_opts & 2))) {
    cb_answer = -1;
    takeover = cmbs_balloonloss_special(w, block, &lag_at_0, &cb_answer) != 0;
    answered = cb_answer != -1;
  }
  double d = none ? 0.0 : f.w_mdr;
  if (f.w_nonmonthly && !f.w_def_monthly) {
    if (!f.w_pay_month) {
      if (p == cmbs_balloon_period(w)) {
        int32_t res = cb_answer;
        if (!answered) {
          double v = 0.0;
          res = cmbs_raise_cb(block, w, CMBS_CB_BALLOON, &v);
        }
        if (res != 0) d = 0.0;
        else if (!takeover) d = compound(d, f.w_months_per_pay - f.w_pay_countdown, t);
      } else {
        d = 0.0;
      }
    } else {
      d = compound(d, f.w_months_per_pay, t);
    }
  } else if (f.w_def_monthly && p < f.w_def_start_per) {
    d = 0.0;
  }
  if (f.w_def_lockout_cb && d != 0 && has_cb(w)) cmbs_raise_cb(block, w, kCbDefLockout, &d);
  // The recovery period, by the recovery lag or the lag vector.
  int32_t r = p + f.w_rec_lag;
  const int32_t *lag = block->hd.mb_vlag;
  if (lag && f.w_lag_vlen > 0) {
    const int32_t base = block->hd.mb_vec_base;
    const int32_t i = lag_at_0 ? 0 : p < f.w_lag_vlen - base ? p + base : f.w_lag_vlen;
    r = p + lag[std::max(i, 0)];
  }
  // Defaults whose recovery falls after the maturity are not taken, unless the run extends to
  // the last liquidation within the horizon.
  int32_t m = f.w_remterm;
  if (!balloon && !(f.w_liq_opts & 128) && f.w_old_remterm > 0)
    m = static_cast<int32_t>(f.w_old_remterm + 0.999);
  const bool ok = !(m < r && (!(f.w_liq_opts & 1) || r > f.w_nper));
  if (!ok) d = 0.0;
  if (allowed) *allowed = ok;
  if (on_prp_basis) d = cmbs_origmdr_to_mdr(block, w, t, d, balance);
  if (rec_per) *rec_per = r;
  if (def_type) *def_type = type_out;
  return d;
}

int cmbs_check_prepay_lockout(mb *block, mb_work *w, int32_t age, int32_t *kind) {
  const mb_head &h = block->hd;
  const int32_t k = h.mb_vppcodes && age >= 1 && h.mb_nppterms >= 1
                        ? h.mb_vppcodes[std::min<int32_t>(age, h.mb_nppterms)]
                        : 0;
  if (kind) *kind = k;
  if (w->fx.w_ignore_lockout) return 0;
  if (k & CMBS_PPEN_LOCKOUT) return 1;
  return has_cb(w) && cmbs_raise_cb(block, w, kCbLockout, nullptr) != 0 ? 1 : 0;
}

namespace {

// Stores a per-unit penalty at the age in the block's output vector.
void record_per_unit(mb *block, int32_t age, double value) {
  const mb_head &h = block->hd;
  if (h.mb_vppout && age >= 1 && h.mb_nppterms >= 1)
    h.mb_vppout[std::min<int32_t>(age, h.mb_nppterms)] = value;
}

// The penalty amount the callback gives for `code`, when the prepaid amount or per-unit mode
// asks for one and the callback computes penalties; 0 otherwise.
bool ask_penalty(mb *block, mb_work *w, int32_t code, double prepaid, double *value) {
  const bool per_unit = block->hd.mb_ppen_record_only != 0;
  if (!(prepaid > 0 || per_unit) || !(w->fx.w_ppen_cb & 1) || !has_cb(w)) return false;
  *value = 0.0;
  cmbs_raise_cb(block, w, code, value);
  return true;
}

} // namespace

double mbs_calc_prepaypenalty_ym(mb *block, mb_work *w, double prepaid, int32_t age) {
  double amount;
  if (!ask_penalty(block, w, kCbYieldMaint, prepaid, &amount)) return 0.0;
  if (block->hd.mb_ppen_record_only) {
    const double unsched = w->w_wadp ? w->w_wadp->wad_prep_amt : 0.0;
    if (unsched > 0) record_per_unit(block, age, amount / unsched);
    return 0.0;
  }
  return amount;
}

double mbs_calc_prepaypenalty_rule78(mb *block, mb_work *w, double prepaid, int32_t age) {
  double per_unit;
  if (!ask_penalty(block, w, kCbRule78, prepaid, &per_unit)) return 0.0;
  if (block->hd.mb_ppen_record_only) {
    record_per_unit(block, age, per_unit);
    return 0.0;
  }
  return per_unit * prepaid;
}

double mbs_calc_prepaypenalty_points(mb *block, mb_work *w, double prepaid, int32_t age) {
  const mb_head &h = block->hd;
  const mb_work_fixed &f = w->fx;
  if (prepaid <= 0 || h.mb_ppen_record_only || !h.mb_vpppoints || h.mb_nppterms < 1 || age < 1)
    return 0.0;
  const int32_t n = h.mb_nppterms;
  const int32_t i = std::min<int32_t>(age, n);
  const int32_t k = h.mb_vppcodes ? h.mb_vppcodes[i] : 0;
  double v = h.mb_vpppoints[i];
  auto code_at = [&](int32_t j) { return h.mb_vppcodes ? h.mb_vppcodes[j] : 0; };
  if (f.w_ppen_next_code && (k == CMBS_PPEN_LOCKOUT || k == CMBS_PPEN_DEFEASANCE)) {
    // A lockout period charges the points of the next points period.
    v = 0;
    for (int32_t j = age + 1; j <= n; ++j) {
      if (code_at(j) == CMBS_PPEN_POINTS) {
        v = h.mb_vpppoints[j];
        break;
      }
    }
  } else if (f.w_ppen_code4 && k == CMBS_PPEN_POINTS) {
    // Declining points: those of the first points period, less an equal share a year over
    // the years left from it.
    int32_t j = 1;
    while (j <= n && code_at(j) != CMBS_PPEN_POINTS) ++j;
    v = j <= n ? h.mb_vpppoints[j] : 0.0;
    const int32_t y = (f.w_loan_age + f.w_remterm - j + 11) / 12;
    if (v > 0 && y > 0) v -= static_cast<int32_t>((age - j) / 12) * v / y;
  } else if (k == CMBS_PPEN_YM) {
    return v > 0 ? v : 1.0; // the yield-maintenance multiplier
  }
  return (f.w_ppen_cb & 2) ? prepaid * v : 0.0;
}

void mbs_calc_prepaypenalty(mb *block, mb_work *w, int32_t kind, double prepaid,
                            double sched_bal, int32_t age, int32_t per, double *ym,
                            double *points) {
  double y = 0, q = 0;
  *ym = *points = 0;
  const mb_work_fixed &f = w->fx;
  switch (kind) {
  case CMBS_PPEN_OPEN:
    return;
  case CMBS_PPEN_LOCKOUT: case CMBS_PPEN_DEFEASANCE:
    if (f.w_ppen_next_code) q = mbs_calc_prepaypenalty_points(block, w, prepaid, age);
    break;
  case CMBS_PPEN_POINTS: case CMBS_PPEN_ORIGBAL:
    q = mbs_calc_prepaypenalty_points(block, w, prepaid, age);
    if (kind == CMBS_PPEN_ORIGBAL && sched_bal > 0) q *= f.w_perf_frac * f.w_orig_bal / sched_bal;
    break;
  case CMBS_PPEN_YM: case CMBS_PPEN_NRM:
    y = mbs_calc_prepaypenalty_ym(block, w, prepaid, age);
    if (kind == CMBS_PPEN_YM && block->hd.mb_vpppoints)
      y *= mbs_calc_prepaypenalty_points(block, w, prepaid, age);
    break;
  case CMBS_PPEN_MAX_YM: case CMBS_PPEN_MIN_YM: {
    y = mbs_calc_prepaypenalty_ym(block, w, prepaid, age);
    q = mbs_calc_prepaypenalty_points(block, w, prepaid, age);
    const bool ym_chosen = kind == CMBS_PPEN_MAX_YM ? y > q : y < q;
    if (ym_chosen) {
      q = 0;
    } else if (f.w_ppen_pick) {
      y = q;
      q = 0;
    } else {
      y = 0;
    }
    break;
  }
  case CMBS_PPEN_RULE78:
    y = mbs_calc_prepaypenalty_rule78(block, w, prepaid, age);
    break;
  default:
    return;
  }
  // A haircut of the period, in percent, takes a share of both penalties.
  const double *cut = block->hd.mb_vpppct;
  if (f.w_ppen_vlen > 0 && cut) {
    const int32_t i = std::clamp<int32_t>(per + block->hd.mb_vec_base, 1, f.w_ppen_vlen);
    const double h = std::clamp(cut[i] / 100.0, 0.0, 1.0);
    y *= 1.0 - h;
    q *= 1.0 - h;
  }
  *ym = y;
  *points = q;
}

double mbs_calc_remterm(const mb *, double balance, double rate, double pmt) {
  if (pmt <= 1e-10) return -1.0;
  if (rate <= 1e-10) return balance / pmt;
  if (pmt / rate - balance <= 1e-30) return -1.0;
  return (std::log(pmt / rate) - std::log(pmt / rate - balance)) / std::log(1.0 + rate);
}
