// The override vectors of a re-securitised asset: alignment of the supplier's base pay date to
// the period run (entries skipped or periods padded), carried and flow vectors in the pad, pay
// dates moved back, the notional balance of an asset held for its interest, companion copies,
// unset vectors, and the refusals; on the fixture deal RUNDEAL, whose first pool stands for the
// asset.
#include "collateral/run/override_vectors.h"

#include <cstring>
#include <vector>

#include "clock/deal_clock.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/rundeal_fixture.h"
#include "util/calendar.h"

namespace {

using namespace rundeal;

struct OverrideVectors : DealRun {
  pool *p = nullptr;
  mb *m = nullptr;
  int32_t paydate = 0; // the pay date of the period run, on the deal's pay day
  void SetUp() override {
    DealRun::SetUp();
    p = pools[0];
    p->pi_category = CMO_POOL_CAT_PSEUDO;
    p->pi_owner = deal;
    // The asset names the deal itself: the child-side pay date is the deal's own.
    std::snprintf(p->pi_pnum, sizeof p->pi_pnum, "%s", deal->deal_name.c_str());
    deal->store.cf_vectsize = 360;
    m = cm_get_override_asset_mbp(deal, p);
    ASSERT_EQ(run([&] { cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, crun().ovrd.ctrl); }), 0) << msg();
    const int32_t coll = deal->clock.coll_base_paydate;
    paydate = cm_cdu_date_to_deal_paydate(deal, cm_coll_paydate_to_cdu_date(deal, coll));
  }
  // A new callback call with the supplier's base pay date.
  void start(int32_t base) {
    cmo_override_asset_state &st = crun().ovrd;
    st.ovrd_cf_base_date = deal->clock.coll_base_paydate;
    st.ovrd_cf_month_offset = -999;
    st.ovrd_cf_n_vals = 0;
    st.ovrd_cf_vect_set.fill(0);
    st.ctrl->oactl_asset_provided_base_paydate = base;
  }
  int set(int32_t code, const double *v, int32_t n) {
    return run([&] { cm_ovrdset_asset_vect(p, code, v, n); });
  }
};

const double kFlow[] = {10, 11, 12, 13, 14, 15};
const double kBal[] = {100, 90, 80, 70, 60, 50};

TEST_F(OverrideVectors, BaseDateBeforeThePeriodSkipsEntries) {
  start(addmo_yyyymmdd(paydate, -1));
  ASSERT_EQ(set(OCMOOVRDCF_VPRINCIPAL, kFlow, 5), 0) << msg();
  ASSERT_EQ(set(OCMOOVRDCF_VBALANCE, kBal, 5), 0) << msg();
  EXPECT_EQ(crun().ovrd.ovrd_cf_month_offset, 1);
  EXPECT_EQ(crun().ovrd.ovrd_cf_n_vals, 4);
  for (int32_t q = 0; q <= 4; ++q) {
    EXPECT_EQ(m->mb_vprincipal[q], kFlow[q + 1]) << q;
    EXPECT_EQ(m->mb_vbalance[q], kBal[q + 1]) << q;
  }
  EXPECT_EQ(crun().ovrd.ovrd_cf_vect_set[OCMOOVRDCF_VPRINCIPAL], 1);
}

TEST_F(OverrideVectors, BaseDateAfterThePeriodPadsTheFirstPeriods) {
  start(addmo_yyyymmdd(paydate, 2));
  ASSERT_EQ(set(OCMOOVRDCF_VINTEREST, kFlow, 3), 0) << msg();
  ASSERT_EQ(set(OCMOOVRDCF_VBALANCE, kBal, 3), 0) << msg();
  const double dates[] = {20240225, 20240325, 20240425, 20240525};
  ASSERT_EQ(set(OCMOOVRDCF_VPAYDATES, dates, 3), 0) << msg();
  EXPECT_EQ(crun().ovrd.ovrd_cf_n_vals, 5);
  const double interest[] = {0, 0, 10, 11, 12, 13};
  const double balance[] = {100, 100, 100, 90, 80, 70};
  for (int32_t q = 0; q <= 5; ++q) {
    EXPECT_EQ(m->mb_vinterest[q], interest[q]) << q;
    EXPECT_EQ(m->mb_vbalance[q], balance[q]) << q;
  }
  if (m->mb_vpaydates) {
    EXPECT_EQ(m->mb_vpaydates[0], 20231225);
    EXPECT_EQ(m->mb_vpaydates[1], 20240125);
    EXPECT_EQ(m->mb_vpaydates[2], 20240225);
  }
}

TEST_F(OverrideVectors, HeldForInterestTheBalanceIsNotional) {
  p->pi_pct = 0.0;
  start(paydate);
  ASSERT_EQ(set(OCMOOVRDCF_VBALANCE, kBal, 5), 0) << msg();
  ASSERT_NE(m->mb_vnotional, nullptr);
  for (int32_t q = 0; q <= 5; ++q) {
    EXPECT_EQ(m->mb_vnotional[q], kBal[q]) << q;
    EXPECT_EQ(m->mb_vbalance[q], 0.0) << q;
  }
}

TEST_F(OverrideVectors, CompanionsCopiesAndUnsetVectors) {
  start(paydate);
  ASSERT_EQ(set(OCMOOVRDCF_VOPTIMALINTEREST, kFlow, 5), 0) << msg();
  ASSERT_EQ(set(OCMOOVRDCF_VSCHEDPRINCIPAL, nullptr, 5), 0) << msg();
  if (m->mb_voptimalinterest_premod) {
    for (int32_t q = 0; q <= 5; ++q) EXPECT_EQ(m->mb_voptimalinterest_premod[q], kFlow[q]) << q;
  }
  EXPECT_EQ(crun().ovrd.ovrd_cf_vect_set[OCMOOVRDCF_VSCHEDPRINCIPAL], 0)
      << "a NULL vector leaves its code unset";
}

TEST_F(OverrideVectors, Refusals) {
  struct Case {
    const char *why;
    int32_t base_month; // months from the period's pay date; 99 no base date
    int32_t first_n, second_n;
    bool reremic;
    const char *error;
    int32_t store = 360; // the deal's cash-flow store length
  };
  const Case cases[] = {
      {"no base pay date", 99, 5, -1, true, "oactl_asset_provided_base_paydate should be filled"},
      {"an asset that is not re-securitised", 0, 5, -1, false,
       "Currently only re-remic assets override is supported"},
      {"a second length", 0, 5, 4, true, "is different from the previous call for this asset"},
      {"longer than the store", 0, 400, -1, true, "longer than max (360)"},
      // 40 years of pad periods before the supplier's first entry pass the vectors' end even
      // when the store would take them.
      {"a base pay date past the vectors", 480, 5, -1, true, "length (485) longer than max", 2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    p->pi_category = c.reremic ? CMO_POOL_CAT_PSEUDO : 0;
    deal->store.cf_vectsize = c.store;
    start(c.base_month == 99 ? 0 : addmo_yyyymmdd(paydate, c.base_month));
    std::vector<double> v(500, 1.0);
    int rc = set(OCMOOVRDCF_VPRINCIPAL, v.data(), c.first_n);
    if (c.second_n >= 0) {
      ASSERT_EQ(rc, 0) << msg();
      rc = set(OCMOOVRDCF_VINTEREST, v.data(), c.second_n);
    }
    EXPECT_NE(rc, 0);
    EXPECT_NE(msg().find(c.error), std::string::npos) << msg();
  }
}

} // namespace
