// Payment schedules: the scheduled payment of a period for every amortisation kind, the level
// payment (an annuity), payments of balances carrying deferred interest, and the graduated and
// tiered payments.
#include "collateral/calculator/payments.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/arm_resets.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "util/case_files.h"

namespace {

// Amortisation kinds (w_amort_type) that the scheduled payment tells apart.
enum : uint8_t {
  AMORT_ADJUSTABLE = 2, AMORT_SCHEDULE = 5, AMORT_SCHEDULE_NO_INT = 9, AMORT_STRAIGHT = 10,
  AMORT_STEP_13 = 13, AMORT_PCT_ORIG = 14, AMORT_PASS_THROUGH = 15, AMORT_NONE = 18,
};

// The deferred mode of a repayment method, held (3) before the hold period.
int32_t deferred_mode(const mb_deferint_terms &d, int32_t p) {
  int32_t dm = d.di_method == 1 ? 2 : d.di_method == 3 ? 4 : d.di_method == 2 ? 1 : 0;
  if (dm != 0 && d.di_hold_per > 0 && p < d.di_hold_per) dm = 3;
  return dm;
}

// Payments left from period p: from the remaining term, or from the term before an extension.
int32_t payments_left(const mb_work_fixed &f, int32_t p) {
  if (f.w_old_remterm > 0 && p <= f.w_old_remterm)
    return static_cast<int32_t>(f.w_old_remterm + 0.999) - p + 1;
  return f.w_remterm - p + 1;
}

// Interpolates a level payment for a fractional count nd between its integer neighbours j and
// j + 1, the shorter term's payment weighted by the fractional part.
template <class Pmt> double interpolate_term(double principal, double nd, Pmt pmt) {
  const int32_t j = static_cast<int32_t>(nd);
  if (j < 1) return principal / nd;
  const double frac = nd - j;
  return frac * pmt(j) + (1.0 - frac) * pmt(j + 1);
}

// The payment of a scheduled kind past, or within, its schedule vector.
double schedule_part(const mb_work *w, int32_t p, double balance, double extra, double f,
                     bool pay_off_mode) {
  const mb_work_fixed &x = w->fx;
  if (p < x.w_nsched || (pay_off_mode && p == x.w_nsched)) return w->w_vsched[p] * f;
  return balance + extra + 1e-10;
}

} // namespace

double cmbs_calc_level_pmt(const mb_work *, double principal, double rate, double nper,
                           int32_t nint) {
  if (rate > -1e-10 && rate < 1e-10) return principal / nper * (1.0 + (nper + 1.0) / 2.0 * rate);
  const double x = 1.0 + rate;
  if (x <= 0) return 0.0;
  if (nint > 0) return principal * rate / (1.0 - orvex_ipow(x, -nint));
  return principal * rate / (1.0 - std::exp(-nper * std::log(x)));
}

double cmbs_calc_level_pmt_with_deferint(const mb_work *w, double principal, double deferred,
                                         double rate, double nper, int32_t nint, int32_t dmode) {
  if (nper <= 0) return 0.0;
  const double a = principal - deferred;
  if (a <= 0) return principal / nper;
  if (dmode != 0) {
    double pmt = cmbs_calc_level_pmt(w, a, rate, nper, nint);
    if (dmode == 4) pmt += deferred * cmbs_deferint_repay_sched_val(w, w->fx.w_per);
    else if (dmode != 3) pmt += cmbs_calc_level_pmt(w, deferred, 0.0, nper, nint);
    return pmt;
  }
  if (nint < 1) {
    return interpolate_term(principal, nper, [&](int32_t k) {
      return cmbs_calc_level_pmt_with_deferint(w, principal, deferred, rate, k, k, 0);
    });
  }
  // The deferred interest is paid first, with the interest of the amortising part, over the
  // shortest j periods after which a level payment of the amortising part covers the rest.
  const double x = 1.0 + rate;
  double d = orvex_ipow(x, nint);
  double c = deferred;
  double t = 0;
  int32_t j = 1;
  for (; j <= nint - 1; ++j) {
    c = deferred / j + a * rate;
    d /= x;
    if (a * d - c * (d - 1.0) / rate >= 0) {
      t = std::max(cmbs_calc_level_pmt(w, a, rate, nper - j, nint - j), c);
      break;
    }
  }
  if (t < c) return principal / nper + a * rate;
  return c + (t - c) / ((t / a) * j + 1.0);
}

double cmbs_calc_level_pmt_with_sac(const mb_work *w, double principal, double deferred,
                                    double rate, double nper, int32_t nint, int32_t nstage,
                                    int32_t dmode) {
  if (dmode == 2 || dmode == 3 || dmode == 4)
    return cmbs_calc_level_pmt_with_deferint(w, principal, deferred, rate, nper, nint, dmode);
  if (nper <= 0) return 0.0;
  if (nint < 1) {
    return interpolate_term(principal, nper, [&](int32_t k) {
      return cmbs_calc_level_pmt_with_sac(w, principal, deferred, rate, k, k, nstage, dmode);
    });
  }
  const int32_t s = std::min(nstage, nint);
  if (s < 1) return cmbs_calc_level_pmt_with_deferint(w, principal, deferred, rate, nper, nint, dmode);
  const double a = std::max(principal - deferred, 0.0);
  const int32_t m = nint - s;
  if (m < 1) return a / nint;
  if (a <= 0) return principal / nper;
  // Fixed-point search for the stage payment g whose balances after the stage give a level
  // payment t equal to it. The relative change must fall every step; a bound on the steps
  // keeps a change that falls ever more slowly from running on.
  const double tri = s * (s - 1) / 2.0 * rate;
  double g = 0, prev = 9999.0, t = 0;
  for (int32_t step = 0; step < 1000; ++step) {
    const double a1 = std::max(a - s * g, 0.0);
    const double d1 = std::max(deferred + a * rate * s - tri * g, 0.0);
    t = cmbs_calc_level_pmt_with_deferint(w, a1 + d1, d1, rate, m, m, dmode);
    if (t <= 0) break;
    const double rel = std::fabs((t - g) / (t + g));
    if (rel < 1e-8 || rel >= prev) break;
    prev = rel;
    double h = s + tri;
    if (a1 + d1 > 0) h = h * t / (a1 + d1);
    g += (t - g) / (h + 1.0);
  }
  return t;
}

double cmbs_deferint_repay_sched_val(const mb_work *w, int32_t per) {
  const mb_deferint_terms &d = w->fx.w_deferint;
  const int32_t i = std::max(per, 1);
  return d.di_vsched && i < d.di_nsched ? d.di_vsched[i] : 1.0;
}

double cmbs_calc_deferint_repay_installment(const mb *, const mb_work *w, int32_t per) {
  const mb_deferint_terms &d = w->fx.w_deferint;
  if (d.di_bal <= 0) return 0.0;
  switch (d.di_method) {
  case 1: case 2: {
    if (per < d.di_hold_per) return 0.0;
    const int32_t n = payments_left(w->fx, per);
    return n > 0 ? d.di_bal / n : d.di_bal;
  }
  case 3:
    return d.di_bal * cmbs_deferint_repay_sched_val(w, per);
  default:
    return 0.0;
  }
}

double cmbs__calc_pi_more(mb_work *w, double interest, double extra, int io_flag, double term) {
  const mb_work_fixed &f = w->fx;
  const int32_t p = f.w_per == 0 ? 1 : f.w_per;
  int32_t kind = f.w_amort_type;
  const int32_t a = f.w_loan_age + p;
  double m = 1.0;
  bool io = io_flag != 0;
  int32_t n;
  double v = 0; // the decoded coupon-schedule value of a stepped loan
  // 1. The count of remaining payments.
  if (f.w_coupvec_mode == 1 && w->w_vcoupvec && f.w_ncoupvec > 0) {
    // Past the schedule's end its last entry serves (entry w_ncoupvec is not the schedule's).
    v = std::fabs(w->w_vcoupvec[std::clamp(a, 0, f.w_ncoupvec - 1)]);
    if (v == 9999999.0) {
      io = true;
      n = 1;
    } else {
      if (v >= 50000) { kind = AMORT_NONE; v -= 50000; }
      else if (v >= 40000) { kind = AMORT_PCT_ORIG; v -= 40000; }
      else if (v >= 30000) { kind = AMORT_STRAIGHT; v -= 30000; }
      else if (v >= 20000) { kind = AMORT_STEP_13; v -= 20000; }
      else if (v >= 10000) { v -= 10000; m = f.w_pmt_frac; }
      n = std::max(static_cast<int32_t>(v - f.w_loan_age - p + 1 + f.w_age_offset), 1);
    }
  } else {
    n = payments_left(f, p);
    if (kind == AMORT_ADJUSTABLE) m = f.w_pmt_frac;
  }
  // 2. The balance: its non-amortising residual and any deferred interest.
  double b = f.w_balance;
  const double r_bal = std::min(f.w_resid_bal, b);
  double am = b - r_bal;
  const mb_deferint_terms &di = f.w_deferint;
  double dn = 0, d = 0;
  int32_t s = 0, dm = 0;
  if (di.di_kind == 2) {
    d = di.di_bal;
    if (d > 0) {
      b += d;
      am += d;
      if (di.di_accrue == 0) dn = d;
    }
    if (di.di_start_age > 0 && di.di_accrue == 0) s = std::max(di.di_start_age - p + 1, 0);
    dm = deferred_mode(di, p);
  }
  if (n < 1) {
    if (kind == AMORT_STRAIGHT) n = 1;
    else if (term <= 0) return 0.0;
  }
  // 3. Payments every q months.
  int32_t q = 0;
  if (f.w_amort_interval > 0) q = f.w_amort_interval;
  else if (f.w_nonmonthly) q = f.w_months_per_pay;
  if (q > 0) n = (n - 1) / q + 1;
  double nd = n;
  const bool term_given = term > 0;
  if (term == CMBS_TERM_IO) io = true;
  else if (term_given) nd = std::max(q > 0 ? term / q : term, 1.0);
  // 4. The interest of the payment.
  double i = interest;
  if (interest == CMBS_CALC_INTEREST) {
    i = b * f.w_gross_mrate;
    if (dn > 0) i -= dn * f.w_gross_mrate;
  }
  if (q > 0) {
    if (f.w_nonmonthly && f.w_months_per_pay > 0)
      i = (f.w_int_carry != 0 ? f.w_int_carry : i * f.w_months_per_pay) / f.w_months_per_pay;
    i *= q;
  }
  double rd = 0;
  if (dm != 0 && dm != 3) {
    rd = dm == 4 ? d * cmbs_deferint_repay_sched_val(w, f.w_per)
                 : cmbs_calc_level_pmt(w, d, 0.0, nd, term_given ? 0 : n);
  }
  if (f.w_amort_start_age > 1 && a < f.w_amort_start_age) io = true;
  if (io) return i;
  // 5. By amortisation kind.
  const double fs = f.w_perf_frac * (f.w_pmt_scale > 0 ? f.w_pmt_scale : 1.0);
  switch (kind) {
  case AMORT_SCHEDULE:
    return i + rd + (w->w_vsched ? schedule_part(w, p, b, extra, fs, f.w_coupvec_mode == 2) : 0.0);
  case AMORT_SCHEDULE_NO_INT:
    return w->w_vsched ? schedule_part(w, p, b, extra, fs, false) : 0.0;
  case AMORT_STRAIGHT:
    return i + am / nd;
  case AMORT_PCT_ORIG:
    return i + fs * f.w_orig_bal * v / 1200.0 * (f.w_nonmonthly ? f.w_months_per_pay : 1);
  case AMORT_PASS_THROUGH: {
    const double pmt = fs * f.w_pmt_given;
    return f.w_negam_type == 0 ? std::max(pmt, i) : pmt;
  }
  case AMORT_NONE:
    return 0.0;
  default:
    break;
  }
  // Level kinds: level, adjustable, graduated, 13. A model's amortisation rate replaces the
  // gross rate in the annuity; the interest it leaves out is paid as extra interest.
  double r = f.w_gross_rate / 1200.0;
  double x = 0;
  if (wad *md = w->w_wadp) {
    md->wad_adj_pmt = 0;
    md->wad_extra_int = 0;
    if (md->wad_amort_rate > 0) {
      x = am * r;
      r = md->wad_amort_rate > 1e-20 ? md->wad_amort_rate / 1200.0 : 0.0;
      x -= am * r;
    }
  }
  if (q > 0) r *= q;
  const int32_t cnt = term_given ? 0 : n;
  double pmt;
  if (s < 1 && dn <= 0) pmt = cmbs_calc_level_pmt(w, am, r, nd, cnt);
  else if (s < 1) pmt = cmbs_calc_level_pmt_with_deferint(w, am, dn, r, nd, cnt, dm);
  else pmt = cmbs_calc_level_pmt_with_sac(w, am, dn, r, nd, cnt, s, dm);
  pmt += r_bal * r;
  if (x != 0) {
    w->w_wadp->wad_adj_pmt = pmt;
    pmt += x;
  }
  return m != 1.0 ? pmt * m : pmt;
}

double mbs_calc_gpm_pi(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  if (f.w_remterm - f.w_per + 1 < 1) return 0.0;
  const int32_t e = block->hd.mb_age_offset - f.w_loan_age; // periods to the end of graduation
  // The level payment L of a nominal balance from the end of graduation (or from now, past it).
  const int16_t per = f.w_per;
  const double bal = f.w_balance;
  f.w_per = static_cast<int16_t>(std::max<int32_t>(e + 1, per));
  f.w_balance = 1e9;
  double l = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0, 0, 0);
  f.w_per = per;
  f.w_balance = bal;
  // Back to the current period: L steps down by the graduation rate every twelfth step, and
  // the nominal balance is discounted by one payment a step.
  double x = 1e9;
  int32_t counter = 0;
  for (int32_t j = e; j >= std::max<int32_t>(per, 1); --j) {
    if (counter == 0) {
      l /= 1.0 + block->hd.mb_grad_rate / 100.0;
      counter = 12;
    }
    x = (x + l) / (1.0 + f.w_gross_mrate);
    --counter;
  }
  return l * f.w_balance / x;
}

double mbs_calc_tpm_pi(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  if (f.w_remterm - f.w_per + 1 < 1) return 0.0;
  // The level payment at origination on the tier rate.
  const int16_t per = f.w_per, remterm = f.w_remterm;
  const double bal = f.w_balance, gross = f.w_gross_rate;
  f.w_per = 1;
  f.w_remterm = static_cast<int16_t>(remterm + f.w_loan_age);
  f.w_balance = 1e9;
  f.w_gross_rate = block->hd.mb_grad_rate2 + f.w_serv_rate;
  cmbs_set_monthly_rates(block, w);
  double l = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0, 0, 0);
  f.w_per = per;
  f.w_remterm = remterm;
  f.w_balance = bal;
  f.w_gross_rate = gross;
  cmbs_set_monthly_rates(block, w);
  // Forward over the loan's age: the payment steps up every twelve months, and the nominal
  // balance amortises by what the payment leaves over the interest.
  double x = 1e9;
  int32_t counter = 12;
  const int32_t steps = f.w_loan_age + std::max<int32_t>(per, 1);
  for (int32_t j = 0; j < steps; ++j) {
    if (counter == 0) {
      l *= 1.0 + block->hd.mb_grad_rate / 100.0;
      counter = 12;
    }
    const double interest = x * f.w_gross_mrate;
    if (l > interest) x -= l - interest;
    --counter;
  }
  return l * f.w_balance / x;
}
