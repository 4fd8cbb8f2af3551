// The pool's factor and value histories, the scheduled-principal assumptions and the small
// record operations of the fixes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/history/history_readers.h"
#include "pooldata/history/whole_loan_history.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/calendar.h"

namespace {

// Stays below 1, so a filled-in month can be told from a factor of exactly 1.
constexpr double kAlmostOne = 1 - 1e-12;

// Months before the pool's factors start count as almost 1; a pool whose later factors go
// back up is only reported.
void check_factors(mpl *m, int32_t n) {
  // Index 0 is the latest month and higher indexes go back in time. Factors 0.5, 0.6, 0, 0 become
  // 0.5, 0.6 and two values of almost 1. With 0.5, 0, 0.7 the gap lies between real factors, so a
  // warning is added and nothing changes.
  double *f = m->mpl_xfactors;
  int32_t first = 0;
  while (first < n && f[first] == 0) ++first; // a NaN counts as not 0
  if (first == n) return;
  int32_t gone = first + 1;
  while (gone < n && !(f[gone] <= 0)) ++gone; // NaNs are passed over
  if (gone >= n) return;
  for (int32_t i = gone + 1; i < n; ++i) {
    if (f[i] > 0 && f[i] < 1) {
      mpl_add_msg(m, mpl_format("WARNING: bad factors for pool ( %s )\n",
                                m->mpl_poolnum ? m->mpl_poolnum : "").c_str());
      return;
    }
  }
  for (int32_t i = gone; i < n; ++i) f[i] = kAlmostOne;
}

// A null array on either side or a count below 1 copies nothing, so optional histories need no
// test at the call.
template <typename T>
void copy_months(T *to, const T *from, int32_t n) {
  if (to && from && n > 0) std::memcpy(to, from, sizeof(T) * n);
}

// Cuts the span so that it starts after the issue month, and passes the shorter `n` back to the
// caller. With as-of month 24100, issue month 24095 and n = 12, the start moves from 24089 to
// 24096 and n becomes 5.
int32_t fetch_missing(mpl *m, int32_t &n) {
  int32_t start = m->mpl_asof_month - n + 1;
  if (start <= m->mpl_issue_month) {
    start = m->mpl_issue_month + 1;
    n = m->mpl_asof_month - start + 1;
  }
  // Months that the pool's own factors do not cover.
  const int32_t missing = n - m->mpl_n_factors;
  const int32_t date = conv_yyyymmdd(start);
  switch (m->mpl_hist_source) {
  case 1:
    mpl_add_msg(m, "ERROR: ALMONT factor history file no longer supported\n");
    return 5;
  case 2:
    // The yearly pool history files cover the agency history requests only, not the monthly
    // loan files (kind 5) nor the agencies from 10 on.
    if (m->mpl_request_kind == 5 || m->mpl_agency >= 10) return 5;
    return telhist(m, date, missing, n);
  case 4:
    return wlhist(m, date, missing, n);
  default:
    return 5;
  }
}

} // namespace

int32_t pool_factors_check(mpl *m) {
  if (m->mpl_n_hist_req < 1 || !m->mpl_xfactors) return 0;
  // Limits the request to the months from the as-of month back to the issue month: an age of 5
  // allows at most 6. A pool issued after the as-of month keeps one.
  const int32_t age = m->mpl_asof_month - m->mpl_issue_month;
  if (age < 0) m->mpl_n_hist_req = 1;
  else if (m->mpl_n_hist_req > age) m->mpl_n_hist_req = age + 1;
  int32_t n = m->mpl_n_hist_req;
  const int32_t have = std::min(m->mpl_n_factors, n);
  copy_months(m->mpl_xfactors, m->mpl_factors, have);
  if (m->mpl_want_hist) {
    copy_months(m->mpl_xhist_curwac, m->mpl_hist_curwac, have);
    copy_months(m->mpl_xhist_curnet, m->mpl_hist_curnet, have);
    copy_months(m->mpl_xhist_curwam, m->mpl_hist_curwam, have);
    copy_months(m->mpl_xhist_curwala, m->mpl_hist_curwala, have);
  }
  int32_t result = 0;
  if (m->mpl_n_factors < n) result = fetch_missing(m, n);
  // Runs after the fetch, with the count the fetch may have reduced, and also when the fetch
  // failed.
  check_factors(m, n);
  return result;
}

int32_t pool_fix_hist_data(mpl *m) {
  if (!m->mpl_xhist_curwac || !m->mpl_xhist_curnet || !m->mpl_xhist_curwam ||
      !m->mpl_xhist_curwala)
    return 0;
  const int32_t k = m->mpl_n_hist_req;
  const int32_t arm = m->mpl_armp ? 1 : 0;
  const int32_t issue = m->mpl_issue_month, matur = m->mpl_matur_month;
  double prev_wac = 0;
  int32_t prev_wam = 0, prev_wala = -999;
  // Goes from the oldest month towards the present, because each repaired value feeds the next
  // month: the remaining term is expected to fall by 1 and the age to rise by 1. The term comes
  // before the age, which uses it.
  for (int32_t i = k - 1; i >= 1; --i) {
    const int32_t month = m->mpl_asof_month - i;
    prev_wac = m->mpl_xhist_curwac[i] =
        pool_fixed_wac(m, m->mpl_netcpn, m->mpl_xhist_curwac[i], prev_wac, m->mpl_origwac, 0, arm);
    prev_wam = m->mpl_xhist_curwam[i] =
        pool_fixed_wam(m, month, issue, matur, m->mpl_xhist_curwam[i], prev_wam - 1, m->mpl_origwam,
                       m->mpl_amort_beyond_balloon, 0);
    prev_wala = m->mpl_xhist_curwala[i] = pool_fixed_wala(
        m, month, issue, m->mpl_xhist_curwala[i], prev_wala + 1, m->mpl_origwala,
        m->mpl_amortterm_pi, m->mpl_origwam, prev_wam, m->mpl_amort_beyond_balloon, 0);
  }
  const double first_rate = m->mpl_armp ? m->mpl_armp->ARMORIGRATE : 0;
  // The first positive rate wins: the ARM's original rate, then the original net rate; the net
  // coupon is the last resort.
  const double net = first_rate > 0 ? first_rate : m->mpl_orignet > 0 ? m->mpl_orignet : m->mpl_netcpn;
  m->mpl_xhist_curnet[0] = net;
  m->mpl_xhist_curwac[0] = pool_fixed_wac(m, net, 0, 0, m->mpl_origwac, 0, arm);
  m->mpl_xhist_curwam[0] = pool_fixed_wam(m, issue, issue, matur, 0, 0, m->mpl_origwam,
                                          m->mpl_amort_beyond_balloon, 0);
  m->mpl_xhist_curwala[0] =
      pool_fixed_wala(m, issue, issue, -999, -999, m->mpl_origwala, m->mpl_amortterm_pi,
                      m->mpl_origwam, m->mpl_xhist_curwam[0], m->mpl_amort_beyond_balloon, 0);
  return 0;
}

double pool_calc_sched_princ(mpl *, double balance, double payment, double rate, double cap) {
  // The rate is in percent a year, so 1200 makes it a monthly fraction. A balance of 100000 at 6
  // bears 500 interest, and a payment of 600 leaves 100 of principal. Only the upper side is
  // limited.
  const double s = payment - balance * rate / 1200;
  return s > cap ? cap : s;
}

void pool_assume_sched_princ(mpl *m) {
  // Written as a negation so that a NaN base also returns here; the base is a divisor below.
  if (!(m->mpl_factor_base > 0)) return;
  // Without a current gross rate, the net coupon plus servicing stands in.
  const double rate = m->mpl_curwac != 0 ? m->mpl_curwac : m->mpl_netcpn + m->mpl_curserv;
  if (m->mpl_curpmt == 0 && m->mpl_pip)
    mpl_not_supported("The payment of the deal's pool record in the scheduled-principal assumption");
  const double cap = m->mpl_agency == MPL_CMS ? m->mpl_factor_base
                                              : (m->mpl_prev_factor - m->mpl_netloss) * m->mpl_factor_base;
  const double s = pool_calc_sched_princ(m, m->mpl_prev_factor * m->mpl_factor_base, m->mpl_curpmt,
                                         rate, cap);
  // Back from money to a factor: with base 200000, previous factor 0.5 and principal 100, the
  // result is 0.4995.
  m->mpl_prepamt = m->mpl_prev_factor - s / m->mpl_factor_base;
}

void pool_assume_2sched_princ(mpl *m) {
  if (!(m->mpl_factor_base > 0)) return;
  const double b = m->mpl_prev_factor * m->mpl_factor_base;
  const double s1 = pool_calc_sched_princ(m, b, m->mpl_curpmt, m->mpl_curwac, b);
  // The second month starts from the balance the first one left and is capped by it, so the two
  // together cannot exceed the opening balance.
  const double s2 = pool_calc_sched_princ(m, b - s1, m->mpl_curpmt, m->mpl_curwac, b - s1);
  m->mpl_prepamt = m->mpl_prev_factor - (s1 + s2) / m->mpl_factor_base;
}

void pool_calc_fullprep_intshort(mpl *m, int32_t day) {
  // Day 1 leaves the factor whole; day 16 takes off 15 / 365 * 12, about 0.493 of it.
  m->mpl_intshort_rate = m->mpl_prev_factor * (1 - (day - 1) / 365.0 * 12);
}

void pool_wlutil_set_update_wam_etc(mpl *m, int32_t balloon) {
  if (balloon) {
    m->mpl_balloonterm = m->mpl_origwam;
    if (m->mpl_amortterm == 0) m->mpl_amortterm = 360;
  } else {
    m->mpl_balloonterm = 0;
  }
  // Must be set before the age, which for a balloon is the balloon term less this value: 84 - 80
  // gives 4.
  m->mpl_curwam = m->mpl_matur_month - m->mpl_issue_month;
  m->mpl_curwala = m->mpl_balloonterm ? m->mpl_balloonterm - m->mpl_curwam
                                      : m->mpl_asof_month - m->mpl_issue_month;
}

// Cuts in place: "data/x.dat" becomes "data", "c:x.dat" becomes "c:" and a bare name becomes
// empty. A slash takes precedence over a colon.
void pool_trunc_to_path(char *path) {
  if (char *slash = std::strrchr(path, '/')) {
    *slash = '\0';
  } else if (char *colon = std::strrchr(path, ':')) {
    colon[1] = '\0';
  } else {
    path[0] = '\0';
  }
}
