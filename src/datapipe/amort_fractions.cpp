// The amortisation fractions utility: from a period-by-period schedule of principal payments it
// derives how the initial balance pays down (F) and how an amount reinvested during the
// reinvestment period pays down after its reinvestment (G).
//
// Input: one record per period 1..n with the amount reinvested (REINV_BAL, R) and the principal
// paid (PRINC_PMT, P), and the environment values INIT_BAL (B) and REINV_PER (k: reinvestment
// in periods 1..k). The model is P(i) = B' F(i) + sum over j < i of R(j) G(i - j), where B' is
// the principal not explained by reinvestments, so the fractions sum exactly; the fractions are
// found backwards from the last period, taking F(m) = G(m) above k + 1. Output: a copy of the
// input with INIT_AMORT_FRAC = F(m) and REINV_AMORT_FRAC = G(m) per period; slots the sweep
// never reaches are written empty.
//
// The divisions of the sweep are by R(k) and by B'; a schedule that makes either 0 has no
// fractions and is refused, as is a reinvestment period below 1, rather than writing infinite
// or undefined fractions.
#include <cmath>
#include <cstdio>
#include <vector>

#include "datapipe/dp_internal.h"
#include "datapipe/typed_fields.h"

namespace {

constexpr const char *kEnvMissing = "ERROR: DP_UTIL_CALC_AMORT_FRAC: ENV %s missing";
constexpr const char *kEnvNotNumber = "ERROR: DP_UTIL_CALC_AMORT_FRAC: ENV %s must be a number";
constexpr const char *kFieldMissing = "ERROR: DP_UTIL_CALC_AMORT_FRAC: field %s missing";
constexpr const char *kBadReinv = "ERROR: DP_UTIL_CALC_AMORT_FRAC: bad/missing REINV_BAL(%d)";
constexpr const char *kBadPrinc = "ERROR: DP_UTIL_CALC_AMORT_FRAC: bad/missing PRINC_PMT(%d)";
constexpr const char *kTooShort =
    "ERROR: DP_UTIL_CALC_AMORT_FRAC: # of records (%d) not longer than REINV_PER (%d)";
constexpr const char *kSumMismatch =
    "ERROR: DP_UTIL_CALC_AMORT_FRAC: sum of PRINC_PMT (%.2f) not match sum of INIT_BAL, REINV_BAL (%.2f)";
constexpr const char *kOpenFailed = "ERROR: DP_UTIL_CALC_AMORT_FRAC: failed to open output file (%s)";
constexpr const char *kCopyFailed = "ERROR: DP_UTIL_CALC_AMORT_FRAC: failed to copy data to output file (%s)";
constexpr const char *kWriteFailed = "ERROR: DP_UTIL_CALC_AMORT_FRAC: failed to write to output file (%s)";
constexpr const char *kPeriodTooShort = "ERROR: DP_UTIL_CALC_AMORT_FRAC: REINV_PER (%d) must be at least 1";
constexpr const char *kZeroReinv =
    "ERROR: DP_UTIL_CALC_AMORT_FRAC: REINV_BAL(%d) is 0 - fractions of reinvested amounts undefined";
constexpr const char *kZeroInit =
    "ERROR: DP_UTIL_CALC_AMORT_FRAC: PRINC_PMT less REINV_BAL (%.2f) is 0 - fractions of INIT_BAL undefined";

// A number from the input's environment.
double env_number(dpp dp, const char *name) {
  dataenvp e = dp_envp_from_envname(dp, name);
  if (!e) dp_errdie_fmt(dp, kEnvMissing, name);
  if (e->val.kind != DPV_DOUBLE) dp_errdie_fmt(dp, kEnvNotNumber, name);
  return e->val.v.d;
}

int32_t field_of(dpp dp, const char *name) {
  const int32_t k = dp_fldname_to_fldno(dp, name);
  if (k < 0) dp_errdie_fmt(dp, kFieldMissing, name);
  return k;
}

// The schedule: R and P indexed by period from 1, their sums in slot 0.
struct schedule {
  std::vector<double> R{0.0}, P{0.0};
  int32_t n = 0;
};

schedule read_schedule(dpp dp, int32_t k, int32_t rf, int32_t pf) {
  schedule s;
  dp_seek_datapipe(dp, 0, 0);
  while (dp_chk_read_datapipe(dp) == 0) {
    const int32_t i = ++s.n;
    double r = dp_double_field(dp, rf);
    const double p = dp_double_field(dp, pf);
    if (i > k) r = 0; // nothing is reinvested after the reinvestment period
    if (r == DP_NA_DBL || r < 0) dp_errdie_fmt(dp, kBadReinv, i);
    if (p == DP_NA_DBL || p < 0) dp_errdie_fmt(dp, kBadPrinc, i);
    s.R.push_back(r);
    s.P.push_back(p);
    s.R[0] += r;
    s.P[0] += p;
  }
  return s;
}

// The backward sweep: F and G of n + 1 slots, DP_NA_DBL where never computed.
void sweep(const schedule &s, int32_t k, double b, std::vector<double> &F, std::vector<double> &G) {
  const int32_t n = s.n, L = n - k;
  F.assign(static_cast<size_t>(n) + 1, DP_NA_DBL);
  G.assign(static_cast<size_t>(n) + 1, DP_NA_DBL);
  const auto &R = s.R, &P = s.P;
  double sumF = 0, sumG = 0;
  for (int32_t i = n; i >= k + 2; --i) {
    double sum = 0;
    for (int32_t j = k - 1; j >= 1 && i - j <= L; --j) sum += R[j] * G[i - j];
    if (i <= L) sum += b * F[i];
    G[i - k] = (P[i] - sum) / R[k];
    sumG += G[i - k];
    if (i - k > k + 1) {
      F[i - k] = G[i - k];
      sumF += F[i - k];
    }
  }
  G[1] = 1 - sumG;
  for (int32_t i = k + 1; i >= 2; --i) {
    double sum = 0;
    for (int32_t j = i - 1; j >= 1 && i - j <= L; --j) sum += R[j] * G[i - j];
    F[i] = (P[i] - sum) / b;
    sumF += F[i];
  }
  F[1] = 1 - sumF;
}

} // namespace

int32_t dp_util_calc_amort_frac(dpp src, const char *outname, const char *outfmt) {
  dpp out = nullptr;
  return dp_protect_writer(out, [&] {
    const double b0 = env_number(src, "INIT_BAL");
    const auto k = static_cast<int32_t>(env_number(src, "REINV_PER"));
    if (k < 1) dp_errdie_fmt(src, kPeriodTooShort, k);
    const int32_t rf = field_of(src, "REINV_BAL"), pf = field_of(src, "PRINC_PMT");
    const schedule s = read_schedule(src, k, rf, pf);
    if (s.n <= k) dp_errdie_fmt(src, kTooShort, s.n, k);
    if (std::fabs(s.R[0] + b0 - s.P[0]) > 1.0) dp_errdie_fmt(src, kSumMismatch, s.P[0], s.R[0] + b0);
    const double b = s.P[0] - s.R[0];
    if (b == 0) dp_errdie_fmt(src, kZeroInit, b);
    if (s.n >= k + 2 && s.R[k] == 0) dp_errdie_fmt(src, kZeroReinv, k);
    out = dp_open_datapipe_orvexsysp(outname, DP_WRITE_WITH_FMT, outfmt, DP_FMT_FILE, src->msgfcn,
                                     src->msgarg, &src->ctx);
    if (!out) dp_errdie_fmt(src, kOpenFailed, outname);
    const int32_t ff = field_of(out, "INIT_AMORT_FRAC"), gf = field_of(out, "REINV_AMORT_FRAC");
    std::vector<double> F, G;
    sweep(s, k, b, F, G);
    dp_seek_datapipe(src, 0, 0);
    for (int32_t m = 1; dp_chk_read_datapipe(src) == 0; ++m) {
      dp_clear_datavals(out);
      if (dp_cpy_datavals(src, out, 1) != 0) dp_errdie_fmt(src, kCopyFailed, outname);
      const bool in_range = m <= s.n;
      dp_set_double_field(out, ff, in_range ? F[static_cast<size_t>(m)] : DP_NA_DBL);
      dp_set_double_field(out, gf, in_range ? G[static_cast<size_t>(m)] : DP_NA_DBL);
      if (dp_write_datapipe(out) != 0) dp_errdie_fmt(src, kWriteFailed, outname);
    }
    return 0;
  });
}
