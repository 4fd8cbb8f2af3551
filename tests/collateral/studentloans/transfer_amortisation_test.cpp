// Amortisation arithmetic of the status-transfer model: level payments from the cached growth
// and annuity factors, the cache's life across rate resets, the recast of the engine payment
// over the maturity buckets, and the decomposition of a partly paid balance into buckets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collateral/studentloans/transfer_amortisation.h"
#include "deal/runstate/loan_work.h"

namespace {

// Level payment of `bal` over n months at monthly rate r (the annuity formula).
double level(double bal, int n, double r) { return bal * r / (1.0 - std::pow(1.0 + r, -n)); }

TEST(StudentLoanAmortisation, LevelPaymentAndInverse) {
  wstl w;
  cm_stl_tsf_reset_amort_rate(nullptr, w, 0.005);
  // 1000 over 12 months at 6% a year (0.5% a month) pays 86.07 a month in the standard
  // amortisation tables; 86.0664297 to seven places.
  const double pmt = cm_stl_tsf_comp_pi(nullptr, w, 1000.0, 12, 0);
  EXPECT_NEAR(pmt, 86.0664297, 1e-7);
  EXPECT_NEAR(cm_stl_tsf_comp_pi(nullptr, w, pmt, 12, 1), 1000.0, 1e-9);
  EXPECT_EQ(w.wstl_amort_n, 12);
  // A longer term extends the cache; the factors keep their invariant.
  EXPECT_NEAR(cm_stl_tsf_comp_pi(nullptr, w, 1000.0, 360, 0), level(1000.0, 360, 0.005), 1e-9);
  EXPECT_EQ(w.wstl_amort_n, 360);
  EXPECT_NEAR(w.wstl_amort_grow[360], std::pow(1.005, 360), 1e-9);
  // A zero rate amortises in equal parts; a bucket already due is paid at once.
  wstl flat;
  EXPECT_NEAR(cm_stl_tsf_comp_pi(nullptr, flat, 1200.0, 12, 0), 100.0, 1e-12);
  EXPECT_EQ(cm_stl_tsf_comp_pi(nullptr, flat, 50.0, 0, 0), 50.0);
}

TEST(StudentLoanAmortisation, RateResetKeepsOrEmptiesTheCache) {
  wstl w;
  cm_stl_tsf_reset_amort_rate(nullptr, w, 0.004);
  cm_stl_tsf_extend_amort_n_frac(nullptr, w, 24);
  cm_stl_tsf_reset_amort_rate(nullptr, w, 0.004);
  EXPECT_EQ(w.wstl_amort_n, 24) << "the same rate keeps the cache";
  cm_stl_tsf_reset_amort_rate(nullptr, w, 0.006);
  EXPECT_EQ(w.wstl_amort_n, 0) << "a new rate empties it";
  EXPECT_NEAR(cm_stl_tsf_comp_pi(nullptr, w, 1000.0, 24, 0), level(1000.0, 24, 0.006), 1e-9)
      << "and the factors come back at the new rate";
}

// The engine payment is the sum of the level payments of the buckets still due, each over the
// periods left to its month.
TEST(StudentLoanAmortisation, RecastOverBuckets) {
  wstl w;
  w.wstl_bucket.assign(40, 0.0);
  w.wstl_bucket[12] = 1000.0;
  w.wstl_bucket[24] = 500.0;
  w.wstl_bucket_first = 12;
  w.wstl_bucket_last = 24;
  mb_work work{};
  cm_stl_tsf_recast(nullptr, 5, &work, w, 0.005);
  EXPECT_NEAR(work.fx.w_pmt, level(1000.0, 8, 0.005) + level(500.0, 20, 0.005), 1e-9);
  cm_stl_tsf_recast(nullptr, 13, &work, w, 0.005);
  EXPECT_NEAR(work.fx.w_pmt, level(500.0, 12, 0.005), 1e-9) << "a bucket past due is not paid";
}

// A balance B paid by level payments P splits into buckets whose own level payments over their
// terms from the start add up to P, with nothing left already due; what the span cannot hold
// folds into its last bucket.
TEST(StudentLoanAmortisation, ExtendedBalancesReproduceThePayment) {
  const double r = 0.005;
  const double p12 = level(1000.0, 12, r);
  struct Case {
    double payment;
    int32_t lo, hi;
    int32_t buckets;
    const char *why;
  } cases[] = {
      {p12, 0, 30, 13, "an exact 12-month loan is one bucket at month 12"},
      {p12, 3, 30, 10, "seen after three payments it still matures at month 12"},
      {p12 / 2, 0, 60, 26, "half the payment stretches it over 25 months"},
      {p12 * 0.8, 4, 60, 13, "a reduced payment after four months"},
  };
  for (const Case &c : cases) {
    wstl w;
    cm_stl_tsf_reset_amort_rate(nullptr, w, r);
    std::vector<double> out;
    const int32_t k = cm_stl_tsf_calc_extbals(nullptr, w, 1000.0, c.payment, c.lo, c.hi, out);
    ASSERT_EQ(k, c.buckets) << c.why;
    double total = 0.0, pmt = 0.0;
    for (int32_t j = 0; j < k; ++j) total += out[j];
    for (int32_t j = 1; j < k; ++j) pmt += out[j] * std::pow(1 + r, c.lo + j) * r / (std::pow(1 + r, c.lo + j) - 1);
    EXPECT_NEAR(out[0], 0.0, 1e-6) << c.why;
    EXPECT_NEAR(total, 1000.0, 1e-6) << c.why;
    EXPECT_NEAR(pmt, c.payment, 1e-6) << c.why;
    for (int32_t j = 1; j < k; ++j) EXPECT_GT(out[j], -1e-6) << c.why << ", bucket " << j;
  }
  wstl w;
  cm_stl_tsf_reset_amort_rate(nullptr, w, r);
  std::vector<double> out;
  ASSERT_EQ(cm_stl_tsf_calc_extbals(nullptr, w, 1000.0, p12, 0, 6, out), 7);
  EXPECT_NEAR(out[6], 1000.0, 1e-6) << "the span ends at month 6: everything folds into it";
}

} // namespace
