// Rate-modification tracking of a loan: the set-up arms it only where the deal reads
// unmodified values, the block keeps optimal interest and the loan's coupon can differ from its
// unmodified one; once armed, a coupon at or below 0 keeps the fraction the modifications took
// off (the unmodified coupon 3 against a coupon of 0: 3 / 1200 at 30/360).
#include <gtest/gtest.h>

#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/group_setup.h"

namespace {

TEST(RateModTracking, SetUpArmsTheTrackingOfModifiableLoans) {
  enum Reason { kNone, kUnmodifiedTerms, kNonPrincipalForbearance, kScenarioRateMod };
  struct Case {
    const char *why;
    bool deal_reads_unmodified, block_keeps_optimal;
    Reason reason;
    bool armed;
  } cases[] = {
      {"UNMODIFIED terms", true, true, kUnmodifiedTerms, true},
      {"forbearance as a non-principal balance", true, true, kNonPrincipalForbearance, true},
      {"the scenario modifies rates", true, true, kScenarioRateMod, true},
      {"nothing can modify the coupon", true, true, kNone, false},
      {"the deal reads no unmodified value", false, true, kUnmodifiedTerms, false},
      {"the block keeps no optimal interest", true, false, kUnmodifiedTerms, false},
  };
  for (const Case &k : cases) {
    LoanDeal d;
    pool unmodified{};
    unmodified.pi_wac = 3.0;
    unmodified.pi_servfee = 0.0;
    if (k.deal_reads_unmodified) d.deal.items.coll_need_flags |= CMO_COLL_SYM_UNMODIFIED;
    if (k.block_keeps_optimal) d.block_vector(&mb::mb_voptimalinterest, 0.0);
    double cut[2] = {0.0, 1.0};
    if (k.reason == kUnmodifiedTerms) d.serv.serv_unmodified_pip = &unmodified;
    if (k.reason == kNonPrincipalForbearance) d.f().w_forb_as_nonpbal = 1;
    if (k.reason == kScenarioRateMod) d.cfa.cfa_ratemod = {255, 0, 0, 1, cut};
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << k.why << ": " << d.msg();
    EXPECT_EQ(d.f().w_optimal, k.armed ? 1 : 0) << k.why;
    // A coupon modified down to 0 against the unmodified coupon 3.
    d.f().w_gross_rate = 0.0;
    d.f().w_opt_rate = 3.0;
    d.f().w_floor_mrate = 0.0;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_RATE_FRAC, 2), 0) << k.why << ": " << d.msg();
    EXPECT_DOUBLE_EQ(d.f().w_floor_mrate, k.armed ? 3.0 / 1200 : 0.0) << k.why;
    d.serv.serv_unmodified_pip = nullptr;
  }
}

} // namespace
