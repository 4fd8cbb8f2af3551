// The taxable run of the tax fixture deal: the pricing run at the deal's pricing speeds, the tax
// present values it stores and the statistics read back, each tranche's taxable income by its
// tax method, the residual's income from its trust, the after-tax cash flow; the pricing run's
// callbacks and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/tax/pricing_run.h"
#include "deal/items/pools.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/tax/tax_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

using tax_fixture::contains;
using tax_fixture::TaxDeal;
using tax_fixture::TaxDealOptions;

constexpr const char *kPricing = "PRICING SPEED PSA 150\n";
// A at 5% with stated interest only; B at 0% with all income discount; the collateral C1 at
// 5.5% (its method defaults to OID_PART); the residual R.
const std::string kTrust =
    std::string(kPricing) +
    "TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\"+\"B\" RESIDUAL \"R\"\n"
    "TAXINFO TRANCHE \"A\" ISSUE_YIELD 5 ISSUE_PRICE 5000000 TAXCF_TYPE OID_NONE\n"
    "TAXINFO TRANCHE \"B\" ISSUE_YIELD 0 ISSUE_PRICE 3000000 TAXCF_TYPE OID_ALL\n"
    "TAXINFO TRANCHE \"C1\" ISSUE_YIELD 5.5 ISSUE_PRICE 8000000\n";

constexpr int32_t kTaxqsi = 128, kTaxoid = 129, kTaxcf = 130; // ocmotv_name_list

std::string error_of(OCMO *h) { return handle_last_error(h); }

// The caller's index function of a floating coupon's deal: the deal then reads no index file.
void no_index_file() {}

void run_taxable(OCMO *h) {
  ocmo_cashflows(h, 0, OCMOSPDT_PPMDL_PRICING, 0, nullptr, nullptr, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
}

// One statistics request's vectors, entries 0 to n.
struct Vectors {
  int32_t n = 0;
  std::vector<double> interest, cf, pv, q, o, c;
};

std::vector<double> copy(const double *v, int32_t n) {
  return v ? std::vector<double>(v, v + n + 1) : std::vector<double>();
}

Vectors take(OCMO *h, int32_t trno) {
  Vectors v;
  EXPECT_EQ(ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0), 0) << error_of(h);
  v.n = cm_thread_get_util_mbp(h->ocmo_cmop)->hd.mb_last_per;
  v.interest = copy(h->ocmot_vinterest, v.n);
  v.cf = copy(h->ocmot_vcashflow, v.n);
  v.pv = copy(h->ocmot_vtaxpv, v.n);
  v.q = copy(h->ocmot_vtaxqsi, v.n);
  v.o = copy(h->ocmot_vtaxoid, v.n);
  v.c = copy(h->ocmot_vtaxcf, v.n);
  EXPECT_EQ(h->ocmot_vkind[kTaxqsi], h->ocmot_vtaxqsi);
  EXPECT_EQ(h->ocmot_vkind[kTaxoid], h->ocmot_vtaxoid);
  EXPECT_EQ(h->ocmot_vkind[kTaxcf], h->ocmot_vtaxcf);
  return v;
}

struct TaxRun {
  TaxDeal d;
  explicit TaxRun(const std::string &records = kTrust, TaxDealOptions o = {.taxable = true})
      : d(records, o) {}
  OCMO *h() const { return d.h; }
};

// The stored present values, read back as TAXPV: the later cash flows discounted monthly at
// the semi-annual issue yield, the first month cut to the 30/360 days to the first pay date; at
// yield 0 the plain sum of the later cash flows; 0 at the last period.
TEST(TaxCashflows, PricingRunStoresPresentValues) {
  TaxRun r;
  ASSERT_NE(r.h(), nullptr) << r.d.open_error();
  run_taxable(r.h());
  ASSERT_EQ(error_of(r.h()), "");
  EXPECT_EQ(r.h()->ocmo_cfassum.cfa_vspeeds, nullptr) << "the run's speed vector is gone";
  struct Case {
    const char *tranche;
    double yield;
  } cases[] = {{"A", 5.0}, {"B", 0.0}, {"C1", 5.5}};
  for (const Case &c : cases) {
    const int32_t trno = r.d.trno(c.tranche);
    const Vectors v = take(r.h(), trno);
    ASSERT_GT(v.n, 12) << c.tranche;
    const double first = ocmo_daycount(r.h(), 0, ocmo_tr_month2date(r.h(), trno, 1),
                                       ocmo_tr_month2date(r.h(), trno, 0)) /
                         30.0;
    const double monthly = std::pow(1.0 + c.yield / 200.0, 1.0 / 6.0);
    for (int32_t t = 0; t <= v.n; ++t) {
      double expected = 0.0;
      for (int32_t s = t + 1; s <= v.n; ++s)
        expected += v.cf[s] / std::pow(monthly, (s - t) - (t == 0 ? 1.0 - first : 0.0));
      ASSERT_NEAR(v.pv[t], expected, 1e-6 * (1.0 + expected)) << c.tranche << " at " << t;
    }
    EXPECT_GT(v.pv[0], 0.0) << c.tranche;
    EXPECT_EQ(v.pv[v.n], 0.0) << c.tranche;
  }
}

// Stated interest and discount by method: OID_NONE has no discount and the interest as stated
// interest (the first period's share by the days accrued); OID_ALL reports no stated interest
// and at a zero yield no discount either (each period's present value falls by its cash flow);
// OID_PART takes the cash flow beyond the stated interest plus the change of present value.
TEST(TaxCashflows, IncomeByMethod) {
  TaxRun r;
  ASSERT_NE(r.h(), nullptr) << r.d.open_error();
  run_taxable(r.h());
  ASSERT_EQ(error_of(r.h()), "");
  const int32_t a = r.d.trno("A");
  const Vectors va = take(r.h(), a);
  const trp ta = cmo_trancheno_p(r.d.deal(), a);
  ASSERT_GT(ta->t_days_accrued, 0);
  const int32_t first_pay = ocmo_tr_month2date(r.h(), a, 1);
  const double share =
      ocmo_daycount(r.h(), 0, first_pay, r.d.deal()->settle_date) / double(ta->t_days_accrued);
  EXPECT_NEAR(va.q[1], va.interest[1] * share, 1e-9);
  for (int32_t t = 2; t <= va.n; ++t) EXPECT_EQ(va.q[t], va.interest[t]) << t;
  for (int32_t t = 1; t <= va.n; ++t) {
    EXPECT_EQ(va.o[t], 0.0) << t;
    EXPECT_EQ(va.c[t], va.q[t]) << t;
  }
  const Vectors vb = take(r.h(), r.d.trno("B"));
  for (int32_t t = 1; t <= vb.n; ++t) {
    EXPECT_EQ(vb.q[t], 0.0) << t;
    EXPECT_NEAR(vb.o[t], 0.0, 1e-6) << t;
  }
  const Vectors vc = take(r.h(), r.d.trno("C1"));
  double income = 0.0;
  for (int32_t t = 1; t <= vc.n; ++t) {
    EXPECT_NEAR(vc.o[t], vc.cf[t] - vc.q[t] + vc.pv[t] - vc.pv[t - 1], 1e-6) << t;
    EXPECT_EQ(vc.c[t], vc.q[t] + vc.o[t]) << t;
    income += vc.c[t];
  }
  double paid = 0.0;
  for (int32_t t = 1; t <= vc.n; ++t) paid += vc.cf[t];
  EXPECT_NEAR(income, paid - vc.pv[0], 1e-4) << "all cash beyond the value at issue is income";
}

// The residual's taxable income is the collateral's less the regular tranches' (all pay on the
// same days, so nothing moves between periods); it has no stated interest or discount of its
// own.
TEST(TaxCashflows, ResidualTakesTheTrustsIncome) {
  TaxRun r;
  ASSERT_NE(r.h(), nullptr) << r.d.open_error();
  run_taxable(r.h());
  ASSERT_EQ(error_of(r.h()), "");
  const Vectors a = take(r.h(), r.d.trno("A"));
  const Vectors b = take(r.h(), r.d.trno("B"));
  const Vectors c = take(r.h(), r.d.trno("C1"));
  ASSERT_EQ(ocmo_stats(r.h(), r.d.trno("R"), 0.0, OCMOPY_CASHFLOWS, 0.0), 0) << error_of(r.h());
  const double *res = r.h()->ocmot_vtaxcf;
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(r.h()->ocmot_vkind[kTaxcf], res);
  auto at = [](const Vectors &v, int32_t t) { return t <= v.n ? v.c[t] : 0.0; };
  const int32_t n = std::max({a.n, b.n, c.n});
  for (int32_t t = 1; t <= n; ++t) {
    EXPECT_NEAR(res[t], at(c, t) - at(a, t) - at(b, t), 1e-6) << t;
    EXPECT_EQ(r.h()->ocmot_vtaxqsi[t], 0.0) << t;
    EXPECT_EQ(r.h()->ocmot_vtaxoid[t], 0.0) << t;
  }
  const trp residual = cmo_trancheno_p(r.d.deal(), r.d.trno("R"));
  EXPECT_GE(residual->t_last_cf_per, residual->t_settle_per + n - 1)
      << "the residual's periods cover the trust's income";
}

// The default trust: the regular tranches, the residual and "COLLAT" as its collateral
// tranche, whose issue price and yield the validation derives.
const std::string kDefaultTrust =
    std::string(kPricing) +
    "TAXINFO TRANCHE \"A\" ISSUE_YIELD 5 ISSUE_PRICE 5000000\n"
    "TAXINFO TRANCHE \"B\" ISSUE_YIELD 5.25 ISSUE_PRICE 3000000\n"
    "TAXINFO TRANCHE \"C1\" ISSUE_YIELD 5.5 ISSUE_PRICE 2000000\n";

double principal_of(OCMO *h, int32_t trno) {
  EXPECT_EQ(ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0), 0);
  const int32_t n = cm_thread_get_util_mbp(h->ocmo_cmop)->hd.mb_last_per;
  double principal = 0.0;
  for (int32_t t = 1; t <= n; ++t) principal += h->ocmot_vprincipal[t];
  return principal;
}

// The "COLLAT" tranche of the default trust is the trust's collateral tranche: its income is its
// own, by its method (OID_PART). Should the trust name another collateral tranche, "COLLAT"
// reports that tranche's income, while its own cash flows (the whole collateral's) stay those it
// is priced on.
TEST(TaxCashflows, CollatIncome) {
  TaxRun r(kDefaultTrust);
  ASSERT_NE(r.h(), nullptr) << r.d.open_error();
  run_taxable(r.h());
  ASSERT_EQ(error_of(r.h()), "");
  const int32_t collat = r.d.trno("COLLAT"), c1 = r.d.trno("C1");
  const Vectors own = take(r.h(), collat);
  ASSERT_EQ(cmo_trancheno_p(r.d.deal(), collat)->tr_taxinfo->tx_taxcf_type, CM_TAXCF_OID_PART);
  for (int32_t t = 1; t <= own.n; ++t)
    EXPECT_NEAR(own.o[t], own.cf[t] - own.q[t] + own.pv[t] - own.pv[t - 1], 1e-6) << t;
  tax_trust *trust = r.d.deal()->tax.tax_trusts;
  ASSERT_NE(trust, nullptr);
  ASSERT_EQ(trust->tt_vcollats.front(), collat);
  trust->tt_vcollats.front() = c1;
  const Vectors source = take(r.h(), c1);
  const Vectors taken = take(r.h(), collat);
  for (int32_t t = 0; t <= std::min(source.n, taken.n); ++t) {
    EXPECT_EQ(taken.q[t], source.q[t]) << t;
    EXPECT_EQ(taken.o[t], source.o[t]) << t;
    EXPECT_EQ(taken.c[t], source.c[t]) << t;
  }
  EXPECT_EQ(taken.cf, own.cf);
  EXPECT_NEAR(principal_of(r.h(), collat), 10000000.0, 1.0) << "the two pools' principal";
}

// With a tax rate the cash flow of each period loses that share of the taxable income.
TEST(TaxCashflows, TaxRateTakesItsShare) {
  TaxRun r;
  ASSERT_NE(r.h(), nullptr) << r.d.open_error();
  run_taxable(r.h());
  const int32_t c1 = r.d.trno("C1");
  const Vectors before = take(r.h(), c1);
  r.h()->ocmo_stats_tax_rate = 35.0;
  const Vectors after = take(r.h(), c1);
  ASSERT_EQ(after.n, before.n);
  for (int32_t t = 1; t <= after.n; ++t)
    EXPECT_NEAR(after.cf[t], before.cf[t] - 0.35 * before.c[t], 1e-6) << t;
  EXPECT_EQ(after.cf[0], before.cf[0]);
}

// The failures of a taxable run, each with its message.
TEST(TaxCashflows, TaxableRunFailures) {
  const std::string trust_only = kTrust.substr(std::string(kPricing).size());
  struct Case {
    const char *what;
    std::string records;
    TaxDealOptions options;
    int32_t speed_type;
    const char *message;
  } cases[] = {
      {"other settings", kTrust, {.taxable = true}, OCMOSPDT_PSA,
       "OCMO_CASHFLOWS: currently, taxable CF must be run with settings: speed_type = "
       "OCMOSPDT_PPMDL_PRICING, n_speeds = 0, index_fcn = NULL"},
      {"no pricing speed", trust_only, {.taxable = true}, OCMOSPDT_PPMDL_PRICING,
       "Can't find pricing speed for pool L1"},
  };
  for (const Case &c : cases) {
    TaxDeal d(c.records, c.options);
    ASSERT_NE(d.h, nullptr) << c.what << ": " << d.open_error();
    ocmo_cashflows(d.h, 0, c.speed_type, 0, nullptr, nullptr, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    EXPECT_EQ(error_of(d.h), c.message) << c.what;
  }
}

// A floating tranche A: one-month LIBOR plus 0.5, its index's initial value given for the
// sub-series its coupon reads (or only for the index as a whole).
TaxDealOptions floater(const std::string &initial) {
  return {.taxable = true,
          .edits = {{"BLOCK 5000000 AT 5 DELAY 24 NEXT 20240225\n",
                     "BLOCK 5000000 FLOAT COUPON_INDEX LIBOR_1MO COUPON_MARGIN 0.5 DELAY 24 "
                     "NEXT 20240225\n"},
                    {"TRANCHE \"A\"", initial + "TRANCHE \"A\""}},
          .index_fcn = &no_index_file};
}

// A floating coupon runs on the flat forecast of its index's sub-series at the sub-series'
// initial value: tranche A earns 5.25 plus 0.5 on its balance in its first period. Without an
// initial value for the sub-series the run stops, naming the record to give.
TEST(TaxCashflows, FloatingCouponOnTheFlatForecast) {
  {
    TaxDeal d(kTrust, floater("INITIAL INDEX LIBOR_1MO(\"RDELAY\") = 5.25\n"));
    ASSERT_NE(d.h, nullptr) << d.open_error();
    cmop deal = d.deal();
    const trp a = cmo_trancheno_p(deal, d.trno("A"));
    ASSERT_EQ(a->t_nidx_deps, 1);
    ASSERT_STREQ(a->t_idx_subname, "RDELAY");
    run_taxable(d.h);
    ASSERT_EQ(error_of(d.h), "");
    const cmifcast *f = cm_subname_to_cmifcast(deal, a->t_idx_deps[0], "RDELAY");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->fc_vrates, nullptr);
    for (int32_t i = 0; i <= f->fc_n; ++i) EXPECT_EQ(f->fc_vrates[i], 5.25) << i;
    cm_read_tranche_extended(deal, a->t_trno, deal->clock.startper, 1.0, 0);
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_INTEREST], 5000000.0 * 5.75 / 1200.0, 1e-6);
  }
  TaxDeal d(kTrust, floater("INITIAL INDEX LIBOR_1MO = 5.25\n"));
  ASSERT_NE(d.h, nullptr) << d.open_error();
  run_taxable(d.h);
  ERRINFO *info = ocmo_errinfo(d.h);
  ASSERT_NE(info, nullptr);
  std::free(info->errfile);
  EXPECT_TRUE(contains(info->errmsg,
                       "\nDeal TAXDEAL: No tax index provided: make sure you are providing the "
                       "\nINITIAL TAX INDEX LIBOR_1MO( \"RDELAY\" ) \nin the CDI"))
      << info->errmsg;
}

// The prepayment callback: the group's pricing speeds, the last one repeated, in the group's
// unit; a group without speeds borrows those of another group that holds the pool.
TEST(TaxPricingRun, PrepaySpeedsOfThePoolsGroup) {
  TaxDeal d(kTrust, {.edits = {{"GROUP 0\n", "GROUP 0\nGROUP 1\nGROUP 2\nGROUP 3 = 1 2\n"},
                               {"360 360\n", "360 360 GROUP 1\n"},
                               {"300 300\n", "300 300 GROUP 2\n"}}});
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  pool *l1 = deal->run.pools;
  ASSERT_NE(l1, nullptr);
  ASSERT_EQ(l1->pi_groupno, 1);
  auto &speeds = deal->hdr.pricing_speeds;
  speeds.assign(4, cmo_pricing_vector{});
  speeds[1] = {OCMOSPDT_CPR, 2, {0.0, 6.0, 8.0}};
  std::vector<double> out(6, -1.0);
  cm_pptax_prepay_fcn(d.h, l1, 0, 0, 4, out.data());
  EXPECT_EQ(out, (std::vector<double>{-1.0, 6.0, 8.0, 8.0, 8.0, -1.0}));
  EXPECT_EQ(d.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_CPR);
  // Group 1 without speeds: group 2 does not hold the pool, group 3 does.
  speeds[1] = {};
  speeds[2] = {OCMOSPDT_SMM, 1, {0.0, 0.5}};
  speeds[3] = {OCMOSPDT_PSA, 1, {0.0, 250.0}};
  cm_pptax_prepay_fcn(d.h, l1, 0, 0, 2, out.data());
  EXPECT_EQ(out[1], 250.0);
  EXPECT_EQ(out[2], 250.0);
  EXPECT_EQ(d.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_PSA);
  speeds[3] = {};
  TakingTrap trap(deal);
  cm_pptax_prepay_fcn(d.h, l1, 0, 0, 2, out.data());
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_TRUE(contains(trap.messages[0], "Can't find pricing speed for pool L1"))
      << trap.messages[0];
}

// The index callback forecasts the named sub-series flat at its initial value; a value below
// 0.001 is no tax index, and a name the index lacks asks for forecasts by sub-name.
TEST(TaxPricingRun, IndexForecastFlatAtTheInitialValue) {
  TaxDeal d(kTrust);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const int32_t libor = 1;
  cmihist *sub = nullptr;
  ASSERT_NE(cm_set_index_used2(deal, libor, "TAXSUB", nullptr, 0, &sub), nullptr);
  ASSERT_NE(sub, nullptr);
  char name[] = "TAXSUB";
  d.h->ocmo_index_current_subname = name;
  sub->cmihist_init_val = 4.75;
  cm_pptax_index_subname_fcn(d.h, libor);
  const cmifcast *f = cm_subname_to_cmifcast(deal, libor, "TAXSUB");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->fc_vrates, nullptr);
  EXPECT_EQ(f->fc_n, 2);
  for (int32_t i = 0; i <= 2; ++i) EXPECT_EQ(f->fc_vrates[i], 4.75) << i;
  TakingTrap trap(deal);
  sub->cmihist_init_val = 0.0009;
  cm_pptax_index_subname_fcn(d.h, libor);
  char other[] = "OTHER";
  d.h->ocmo_index_current_subname = other;
  cm_pptax_index_subname_fcn(d.h, libor);
  d.h->ocmo_index_current_subname = nullptr;
  ASSERT_EQ(trap.messages.size(), 2u);
  EXPECT_EQ(trap.messages[0],
            "\nDeal TAXDEAL: No tax index provided: make sure you are providing the \nINITIAL "
            "TAX INDEX " +
                std::string(cm_env_index_name(deal, libor)) + "( \"TAXSUB\" ) \nin the CDI");
  EXPECT_TRUE(contains(trap.messages[1], "make sure you are forecasting by subname"));
}

} // namespace
