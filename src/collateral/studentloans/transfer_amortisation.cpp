// Amortisation arithmetic of a student loan under status transfers (see
// collateral/studentloans/transfer_amortisation.h).
#include "collateral/studentloans/transfer_amortisation.h"

#include <algorithm>

#include "deal/runstate/loan_work.h"

void cm_stl_tsf_extend_amort_n_frac(cmop, wstl &rec, int32_t n) {
  std::vector<double> &g = rec.wstl_amort_grow;
  std::vector<double> &a = rec.wstl_amort_annuity;
  // The factor vectors grow with the longest term asked for, so that no term indexes past them.
  if (static_cast<int32_t>(g.size()) <= n) {
    g.resize(static_cast<size_t>(n) + 1);
    a.resize(static_cast<size_t>(n) + 1);
  }
  g[0] = 1.0;
  a[0] = 0.0;
  const double grow = 1.0 + rec.wstl_amort_rate;
  for (int32_t k = rec.wstl_amort_n + 1; k <= n; ++k) {
    g[k] = g[k - 1] * grow;
    a[k] = a[k - 1] * grow + 1.0;
  }
  rec.wstl_amort_n = std::max(rec.wstl_amort_n, n);
}

double cm_stl_tsf_comp_pi(cmop deal, wstl &rec, double amount, int32_t n, int32_t inverse) {
  // A bucket that is already due (n below 1) has A[n] = 0: it is paid in full now.
  if (n < 1) return amount;
  if (n > rec.wstl_amort_n || rec.wstl_amort_grow.empty()) cm_stl_tsf_extend_amort_n_frac(deal, rec, n);
  const double g = rec.wstl_amort_grow[n];
  const double a = rec.wstl_amort_annuity[n];
  return inverse ? amount / g * a : amount * g / a;
}

void cm_stl_tsf_reset_amort_rate(cmop, wstl &rec, double rate) {
  if (rate == rec.wstl_amort_rate) return;
  rec.wstl_amort_rate = rate;
  rec.wstl_amort_n = 0;
}

void cm_stl_tsf_recast(cmop deal, int32_t period, mb_work *workp, wstl &rec, double rate) {
  cm_stl_tsf_reset_amort_rate(deal, rec, rate);
  double pmt = 0.0;
  const int32_t last = std::min<int32_t>(rec.wstl_bucket_last,
                                         static_cast<int32_t>(rec.wstl_bucket.size()) - 1);
  for (int32_t j = std::max(rec.wstl_bucket_first, period); j <= last; ++j)
    pmt += cm_stl_tsf_comp_pi(deal, rec, rec.wstl_bucket[j], j - period + 1, 0);
  workp->fx.w_pmt = pmt;
}

int32_t cm_stl_tsf_calc_extbals(cmop deal, wstl &rec, double balance, double payment, int32_t lo,
                                int32_t hi, std::vector<double> &out) {
  lo = std::max(lo, 0);
  hi = std::max(hi, lo);
  const int32_t span = hi - lo + 1;
  cm_stl_tsf_extend_amort_n_frac(deal, rec, hi);
  const double r = rec.wstl_amort_rate;
  double x = balance * rec.wstl_amort_grow[lo] - payment * rec.wstl_amort_annuity[lo];
  out.assign(static_cast<size_t>(span) + 2, 0.0);
  // The principal that each later payment repays, month by month, until the rest is gone; what
  // the span cannot hold is left in its last bucket.
  int32_t k = 1;
  for (int32_t i = 1; x > 0; ++i) {
    if (i > span) {
      out[i - 1] += x;
      k = i;
      break;
    }
    const double y = payment - x * r;
    if (y >= x) {
      out[i] = x;
      x = 0;
    } else {
      x -= y;
      out[i] = y;
    }
    k = i + 1;
  }
  cm_stl_tsf_extend_amort_n_frac(deal, rec, lo + k);
  const std::vector<double> &g = rec.wstl_amort_grow;
  double sum = 0.0;
  // Each bucket becomes the balance its own level payment z amortises by its month; the months
  // before it lose the principal that payment repays in them. A level payment's principal in
  // month t is its balance before the month less its balance after it, G[t-1] x (z - r x
  // bucket), so the principal that all later buckets repay in a month is G[t-1] times one
  // running sum, and one pass from the last bucket down does the work.
  double later = 0.0; // sum over the buckets already done of (z - r x bucket)
  for (int32_t j = k - 1; j >= 1; --j) {
    out[j] -= later * g[lo + j - 1];
    const double z = out[j] * (1.0 + r);
    out[j] = cm_stl_tsf_comp_pi(deal, rec, z, lo + j, 1);
    sum += out[j];
    later += z - r * out[j];
  }
  out[0] = balance - sum;
  for (; k > span; --k) out[k - 2] += out[k - 1];
  out.resize(static_cast<size_t>(k));
  return k;
}
