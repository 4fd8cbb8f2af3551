// The period of a student loan under status transfers (see
// collateral/studentloans/transfer_periods.h).
#include "collateral/studentloans/transfer_periods.h"

#include <algorithm>
#include <array>

#include "api/ocmo_cfassum.h"
#include "collateral/studentloans/period_rates.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "collateral/studentloans/transfer_amortisation.h"
#include "collateral/studentloans/transfer_start.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"

namespace {

constexpr double kBucketFinish = 0.0005;
constexpr double kPaymentScaleFloor = 1e-5;
constexpr int32_t kNoPaymentBuckets = 2;

// The vectors the transfers split and sum, the balance first and the four that every block
// has before the optional ones.
constexpr size_t kNVects = 13;
constexpr size_t kAlwaysThere = 4;
std::array<double *, kNVects> tsf_vects(const mb *m) {
  return {m->mb_vbalance,       m->mb_vprincipal,       m->mb_vinterest,     m->mb_vcashflow,
          m->mb_vschedprincipal, m->mb_voptimalinterest, m->mb_vservfeeamt,   m->mb_vlossprincipal,
          m->mb_vrecovprincipal, m->mb_vlossinterest,   m->mb_vbalance2,     m->mb_vdefaultamt,
          m->mb_vdeferint};
}

// Applies `op` to entry i of every vector pair (and the balance at i - 1 when i > 1).
template <class Op> void each_entry(double *const *to, double *const *from, int32_t i, Op op) {
  for (size_t k = 0; k < kNVects; ++k) {
    if (!to[k] || (from && !from[k])) continue;
    op(to[k][i], from ? from[k][i] : 0.0);
    if (k == 0 && i > 1) op(to[k][i - 1], from ? from[k][i - 1] : 0.0);
  }
}

// The loan's view of one cohort through the period.
struct cohort {
  wstltsf &t;
  mb *m;
  double f;            // share of the loan
  double q = 1.0;      // share of its payment it pays
  bool no_payment = false;
  double unpaid = 0.0; // principal it leaves unpaid
  double deferred = 0.0;
  double subsidised = 0.0;
};

// Clears buckets first..last of a record (none when the range is empty).
void clear_buckets(wstl &w, int32_t first, int32_t last) {
  for (int32_t j = first; j <= last; ++j) w.wstl_bucket[static_cast<size_t>(j)] = 0.0;
}

double opt(const double *v, int32_t p) { return v ? v[p] : 0.0; }
void add(double *v, int32_t p, double x) {
  if (v) v[p] += x;
}

// The payment share of a cohort: none in DEFERRAL and FORBEARANCE, the scenario's in IN_IBR.
double payment_share(const wstltsf &t, const cfa_stl *scen, int32_t period) {
  if (t.wstl_status == CMO_STL_DEFERRAL || t.wstl_status == CMO_STL_FORBEARANCE) return 0.0;
  if (t.wstl_status != CMO_STL_IN_IBR || !scen) return 1.0;
  const cfa_stltsf *s = scen->cfastl_tsfp[CFASSUM_STL_TSF_STATUS_IBR];
  if (!s || s->cfastltsf_npayfrac <= 0) return 1.0;
  return std::clamp(cm_stl_scenario_share(s->cfastltsf_npayfrac, s->cfastltsf_vpayfrac, period),
                    0.0, 1.0);
}

// The loan's buckets after the period's prepayments and defaults; empty ones drop out.
void scale_buckets(wstl &w, double surv) {
  int32_t first = -1, last = w.wstl_bucket_first;
  for (int32_t j = w.wstl_bucket_first; j <= w.wstl_bucket_last; ++j) {
    double &b = w.wstl_bucket[static_cast<size_t>(j)];
    b *= surv;
    if (b < kBucketFinish) b = 0.0;
    if (b == 0.0) continue;
    if (first < 0) first = j;
    last = j;
  }
  if (first >= 0) w.wstl_bucket_first = first;
  w.wstl_bucket_last = last;
}

// Adds `x` to the cohort's bucket k, a bucket turning negative carried on to the next.
void add_bucket(wstltsf &t, int32_t k, double &carry, double x) {
  double &b = t.wstl_bucket[static_cast<size_t>(k)];
  b += x + carry;
  carry = 0.0;
  if (b < 0) {
    carry = b;
    b = 0.0;
  }
  t.wstl_bucket_last = std::max(t.wstl_bucket_last, k);
}

// Splits the cohort's share of each loan bucket into what it pays and what stays; a cohort
// that pays only part pushes the rest into later buckets.
void split_buckets(cmop deal, wstl &w, const mb_work_fixed &f, cohort &c, int32_t period,
                   std::vector<double> &scratch) {
  wstltsf &t = c.t;
  const int32_t max_term = cm_stl_max_term(deal);
  double carry = 0.0;
  for (int32_t j = w.wstl_bucket_first; j <= w.wstl_bucket_last; ++j) {
    const double amount = w.wstl_bucket[static_cast<size_t>(j)] * c.f;
    const double level = cm_stl_tsf_comp_pi(deal, w, amount, j - period + 1, 0);
    double pay = level * w.wstl_pmt_factor + carry;
    carry = 0.0;
    const double interest = amount * f.w_gross_mrate;
    double principal = pay - interest;
    if (principal > amount) {
      carry = pay - amount * (1.0 + f.w_gross_mrate);
      pay = amount * (1.0 + f.w_gross_mrate);
      principal = amount;
    }
    const double kept = amount - principal;
    t.wstl_bucket[static_cast<size_t>(j)] += kept;
    if (c.q >= 1.0) continue;
    double unpaid = pay * (1.0 - c.q);
    pay *= c.q;
    if (pay < interest) {
      const double shortfall = interest - pay;
      if (t.wstltsf_isp_eligible) {
        unpaid -= shortfall;
        c.subsidised += shortfall;
      } else {
        c.deferred += shortfall;
      }
    }
    c.unpaid += unpaid;
    int32_t n = cm_stl_tsf_calc_extbals(deal, w, unpaid + kept, level, j - period,
                                        t.wstltsf_max_remterm - period, scratch);
    if (c.no_payment && n > kNoPaymentBuckets) {
      for (int32_t k = kNoPaymentBuckets; k < n; ++k) scratch[1] += scratch[static_cast<size_t>(k)];
      n = kNoPaymentBuckets;
    }
    t.wstl_bucket[static_cast<size_t>(j)] -= kept;
    double neg = 0.0;
    for (int32_t k = 0; k < n; ++k)
      add_bucket(t, std::min(j + k, max_term), neg, scratch[static_cast<size_t>(k)]);
  }
}

// The unpaid principal stays in the cohort's balance.
void keep_unpaid(cohort &c, int32_t p) {
  wstltsf &t = c.t;
  mb *m = c.m;
  const double u = c.unpaid, d = c.deferred;
  if (d > 0) {
    t.wstl_capint += d;
    t.wstl_deferint += d;
  }
  if (u == 0.0) return;
  t.wstltsf_bal += u;
  if (c.no_payment && d > 0 && t.wstltsf_bal - d > kPaymentScaleFloor)
    t.wstltsf_pmt *= t.wstltsf_bal / (t.wstltsf_bal - d);
  m->mb_vbalance[p] += u;
  m->mb_vprincipal[p] -= u;
  m->mb_vcashflow[p] -= u;
  add(m->mb_vschedprincipal, p, -u);
  add(m->mb_vbalance2, p, u);
}

// The cohort's subsidy: the interest it leaves to the subsidy accrues and is paid, on top of
// its share of the loan's payment.
void cohort_subsidy(cmop deal, pool *pip, const pistl &stl, cohort &c, int32_t p) {
  wstltsf &t = c.t;
  if (c.subsidised > 0) {
    t.wstl_isp_new = c.subsidised;
    t.wstl_isp_accrued += c.subsidised;
    c.m->mb_vinterest[p] -= c.subsidised;
    c.m->mb_vcashflow[p] -= c.subsidised;
  }
  const double pending = t.wstl_isp_pending, paid = t.wstl_isp_pmt;
  cm_stl_process_isp_pmt(deal, pip, stl, t, c.m, p);
  t.wstl_isp_pending += pending;
  t.wstl_isp_pmt += paid;
}

// Reverses the prepayments or defaults the cohort may not have; returns what it reversed.
double reverse_prepayment(cohort &c, int32_t p) {
  mb *m = c.m;
  const double x = m->mb_vprincipal[p] - opt(m->mb_vschedprincipal, p) - opt(m->mb_vrecovprincipal, p);
  c.t.wstltsf_bal += x;
  m->mb_vbalance[p] += x;
  m->mb_vprincipal[p] -= x;
  m->mb_vcashflow[p] -= x;
  add(m->mb_vbalance2, p, x);
  return x;
}

void reverse_default(cohort &c, int32_t p, double *loss, double *recov) {
  mb *m = c.m;
  *loss = opt(m->mb_vlossprincipal, p);
  *recov = opt(m->mb_vrecovprincipal, p);
  if (m->mb_vlossprincipal) m->mb_vlossprincipal[p] = 0.0;
  if (m->mb_vrecovprincipal) m->mb_vrecovprincipal[p] = 0.0;
  c.t.wstltsf_bal += *loss;
  m->mb_vbalance[p] += *loss;
  m->mb_vprincipal[p] -= *recov;
  m->mb_vcashflow[p] -= *recov;
  add(m->mb_vbalance2, p, *loss);
}

// What the cohorts that may prepay or default take over of the reversed amounts.
void take_over(cohort &c, int32_t p, double prep, double loss, double recov) {
  mb *m = c.m;
  const double leave = prep + loss;
  c.t.wstltsf_bal -= leave;
  m->mb_vbalance[p] -= leave;
  add(m->mb_vbalance2, p, -leave);
  m->mb_vprincipal[p] += prep + recov;
  m->mb_vcashflow[p] += prep + recov;
  add(m->mb_vlossprincipal, p, loss);
  add(m->mb_vrecovprincipal, p, recov);
}

// Each share of the payment-count vector that paid this period moves up one count.
void count_payments(wstl &w, double paid) {
  if (paid <= 0 || w.wstl_npay_n <= 0) return;
  std::vector<double> &v = w.wstl_npay_vfrac;
  v.push_back(0.0);
  for (size_t k = v.size() - 1; k > 0; --k) v[k] = v[k] * (1.0 - paid) + v[k - 1] * paid;
  v[0] *= 1.0 - paid;
  w.wstl_npay_n = static_cast<int32_t>(v.size());
}

} // namespace

void cm_stl_cpy_tsf_mb(cmop, mb *to, const mb *from, double f, int32_t i) {
  const auto a = tsf_vects(to), b = tsf_vects(from);
  each_entry(a.data(), b.data(), i, [f](double &x, double y) { x = y * f; });
}

void cm_stl_reset_for_tsf_mb(cmop, mb *m, int32_t i) {
  const auto a = tsf_vects(m);
  each_entry(a.data(), nullptr, i, [](double &x, double) { x = 0.0; });
}

void cm_stl_sum_tsf_mb(cmop, const mb *from, mb *to, int32_t i) {
  const auto a = tsf_vects(to), b = tsf_vects(from);
  each_entry(a.data(), b.data(), i, [](double &x, double y) { x += y; });
}

void cm_stl_handle_tsf(cmop deal, pool *pip, mb *mbp, mb_work *workp, int32_t period) {
  pistl &stl = cm_stl_of(pip);
  wstl &w = stl.pistl_wstl;
  mb_work_fixed &f = workp->fx;
  const cfassum *cfa = cm_active_cfassump(deal);
  const cfa_stl *scen = cfa ? cfa->cfa_stlp : nullptr;
  scale_buckets(w, f.w_survfrac);
  std::vector<cohort> cohorts;
  double sp = 0.0, sd = 0.0, sr = 0.0;
  for (std::unique_ptr<wstltsf> &slot : *w.wstl_v_tsfp) {
    if (!slot) continue;
    cohort c{*slot, slot->wstltsf_mbp, slot->wstltsf_frac};
    if (!slot->wstltsf_prep_off) sp += c.f;
    if (!slot->wstltsf_def_off) sd += c.f;
    cohorts.push_back(c);
  }
  std::vector<double> scratch;
  double rp = 0.0, rd = 0.0, rr = 0.0;
  for (cohort &c : cohorts) {
    wstltsf &t = c.t;
    c.q = payment_share(t, scen, period);
    c.no_payment = c.q == 0.0 && t.wstl_status != CMO_STL_IN_IBR;
    if (t.wstl_status == CMO_STL_REPAY || t.wstl_status == CMO_STL_IN_IBR) sr += c.f;
    t.wstltsf_pmt = f.w_pmt * c.f;
    t.wstltsf_bal = f.w_balance * c.f;
    cm_stl_cpy_tsf_mb(deal, c.m, mbp, c.f, period);
    cm_stl_cpy_tsf_wstl(deal, t, w, c.f);
    clear_buckets(t, w.wstl_bucket_first, w.wstl_bucket_last);
    t.wstl_bucket_first = w.wstl_bucket_first;
    t.wstl_bucket_last = w.wstl_bucket_last;
    t.wstl_isp_new = t.wstl_deferint = 0.0;
    split_buckets(deal, w, f, c, period, scratch);
    if (period >= t.wstl_bucket_last) c.unpaid = -t.wstltsf_bal;
    if (t.wstltsf_isp_eligible) cohort_subsidy(deal, pip, stl, c, period);
    keep_unpaid(c, period);
    if (t.wstltsf_prep_off && period < t.wstl_bucket_last) rp += reverse_prepayment(c, period);
    if (t.wstltsf_def_off && period < t.wstl_bucket_last) {
      double loss, recov;
      reverse_default(c, period, &loss, &recov);
      rd += loss;
      rr += recov;
    }
    if (f.w_remterm < t.wstl_bucket_last) {
      if (f.w_old_remterm <= 0) f.w_old_remterm = f.w_remterm;
      f.w_remterm = static_cast<int16_t>(std::min(t.wstl_bucket_last, cm_stl_max_term(deal)));
    }
    t.wstl_bucket_first = std::max(t.wstl_bucket_first, period + 1);
  }
  // The loan is the sum of its cohorts again.
  f.w_pmt = f.w_balance = 0.0;
  w.wstl_isp_accrued_tsf = 0.0;
  cm_stl_reset_for_tsf_mb(deal, mbp, period);
  cm_stl_reset_for_tsf_wstl(deal, w);
  clear_buckets(w, w.wstl_bucket_first, w.wstl_bucket_last);
  w.wstl_bucket_first = std::max(w.wstl_bucket_first, period + 1);
  w.wstl_bucket_last = w.wstl_bucket_first;
  bool any = false;
  for (cohort &c : cohorts) {
    wstltsf &t = c.t;
    const double prep = !t.wstltsf_prep_off && rp != 0.0 && c.f > 0 ? rp * c.f / sp : 0.0;
    const bool takes_def = !t.wstltsf_def_off && (rd != 0.0 || rr != 0.0) && c.f > 0;
    take_over(c, period, prep, takes_def ? rd * c.f / sd : 0.0, takes_def ? rr * c.f / sd : 0.0);
    f.w_pmt += t.wstltsf_pmt;
    f.w_balance += t.wstltsf_bal;
    w.wstl_isp_accrued_tsf += t.wstl_isp_accrued;
    cm_stl_sum_tsf_mb(deal, c.m, mbp, period);
    cm_stl_sum_tsf_wstl(deal, t, w);
    for (int32_t j = t.wstl_bucket_first; j <= t.wstl_bucket_last; ++j)
      w.wstl_bucket[static_cast<size_t>(j)] += t.wstl_bucket[static_cast<size_t>(j)];
    w.wstl_bucket_first = any ? std::min(w.wstl_bucket_first, t.wstl_bucket_first) : t.wstl_bucket_first;
    w.wstl_bucket_last = any ? std::max(w.wstl_bucket_last, t.wstl_bucket_last) : t.wstl_bucket_last;
    any = true;
  }
  count_payments(w, sr);
}
