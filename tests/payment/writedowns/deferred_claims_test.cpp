// The deferred-claim fields of a tranche record from the claim buckets of the financial
// guaranties that name a block of the tranche, and their rewrite into the record before the
// first period.
#include <gtest/gtest.h>

#include "deal/items/credits.h"
#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/deferred_claims.h"

namespace {

// Tranche 1 with blocks 1 and 2; one guaranty whose buckets name blocks of tranche 1 (bucket 1
// names both, bucket 2 block 2) and a bucket naming only tranche 2's block.
struct ClaimDeal : PostingDeal {
  cmo_credit credit;
  credp vcredits[1] = {&credit};
  cmo_claim_bucket buckets[3];
  blkp for_lists[3][2] = {};
  block &b1 = paid_block(tranches[1], 0.0, 0.0, 100.0);
  block &b2 = paid_block(tranches[1], 0.0, 0.0, 100.0);
  block &other = paid_block(tranches[2], 0.0, 0.0, 100.0);

  ClaimDeal() {
    bucket(0, {&b1, &b2}, 10.0, 1.0, 2.0, 0.5, 3.0, 0.25);
    bucket(1, {&b2}, 20.0, 4.0, 0.0, 0.75, 6.0, 1.5);
    bucket(2, {&other}, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0);
    credit.cr_claim_buckets = &buckets[0];
    deal.items.credits = vcredits;
    deal.items.n_credits = 1;
  }
  ~ClaimDeal() {
    deal.items.credits = nullptr;
    deal.items.n_credits = 0;
    credit.cr_claim_buckets = nullptr;
    for (cmo_claim_bucket &cb : buckets) cb.cbt_for_blocks = nullptr, cb.cbt_next = nullptr;
  }

  // Bucket i naming the blocks, with its amounts: deferred, deferred interest, new claim, period
  // interest, paid old claims, paid interest.
  void bucket(int i, std::initializer_list<blkp> named, double c0, double c1, double c2,
              double c3, double c4, double c5) {
    cmo_claim_bucket &cb = buckets[i];
    int n = 0;
    for (blkp b : named) {
      for_lists[i][n++] = b;
      b->blk_has_claim_bucket = 1;
    }
    cb.cbt_for_blocks = for_lists[i];
    cb.cbt_n_for_blocks = n;
    cb.cbt_deferred = c0;
    cb.cbt_deferred_int = c1;
    cb.cbt_new_claim = c2;
    cb.cbt_period_int = c3;
    cb.cbt_paid_old = c4;
    cb.cbt_paid_int = c5;
    if (i < 2) cb.cbt_next = &buckets[i + 1];
  }

  std::vector<double> fields(int32_t mode) {
    double rec[CMO_DSKIO_NFLDS];
    std::fill(std::begin(rec), std::end(rec), 7.0);
    cm_update_tr_dskiofld_deferclaim(&deal, rec, &tranches[1], mode);
    return {rec[DSKIOFLD_ACCUM_DEFERCLAIM_DUE], rec[DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE],
            rec[DSKIOFLD_DEFERCLAIM_CURPAID], rec[DSKIOFLD_DEFERCLAIM_INT_CURPAID]};
  }
};

constexpr double kUnset = CMO_CBT_NOT_GIVEN;

TEST(DeferredClaims, EachBucketNamingABlockOfTheTrancheCountsOnce) {
  ClaimDeal d;
  // Bucket 1 names two blocks of the tranche but counts once; bucket 3 names another tranche's.
  EXPECT_EQ(d.fields(CMO_DEFERCLAIM_PERIOD),
            (std::vector<double>{10.0 + 2.0 + 20.0 + 0.0, 1.0 + 4.0, 3.0 + 6.0, 0.25 + 1.5}));
  d.buckets[0].cbt_accum_deferclaim = 50.0;
  d.buckets[0].cbt_accum_deferclaim_int = 5.0;
  d.buckets[1].cbt_accum_deferclaim = 60.0;
  d.buckets[1].cbt_accum_deferclaim_int = 6.0;
  EXPECT_EQ(d.fields(CMO_DEFERCLAIM_ACCUM), (std::vector<double>{110.0, 11.0, 0.0, 0.0}));
}

TEST(DeferredClaims, TheClaimsBeforeTheFirstPeriodAreRebuiltOnlyWhereNotGiven) {
  struct Case {
    double accum0, accum_int0, accum1, accum_int1;
    std::vector<double> expected;
    const char *why;
  } cases[] = {
      {50.0, 5.0, 60.0, 6.0, {kUnset, kUnset, 0.0, 0.0}, "both given for every bucket: nothing to rewrite"},
      {kUnset, kUnset, kUnset, kUnset,
       {(10.0 + 3.0) + (20.0 + 6.0), (1.0 + 0.25 - 0.5) + (4.0 + 1.5 - 0.75), 0.0, 0.0},
       "none given: deferred plus paid, interest less the period's"},
      {50.0, kUnset, kUnset, 6.0, {50.0 + (20.0 + 6.0), (1.0 + 0.25 - 0.5) + 6.0, 0.0, 0.0},
       "one bucket given, the other rebuilt"},
  };
  for (const Case &c : cases) {
    ClaimDeal d;
    d.buckets[0].cbt_accum_deferclaim = c.accum0;
    d.buckets[0].cbt_accum_deferclaim_int = c.accum_int0;
    d.buckets[1].cbt_accum_deferclaim = c.accum1;
    d.buckets[1].cbt_accum_deferclaim_int = c.accum_int1;
    const std::vector<double> got = d.fields(CMO_DEFERCLAIM_PREVIOUS);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.why << i;
  }
}

// In the first collateral period the posting rewrites fields 34 and 35 of the period before
// where they were rebuilt, and fills the period's record from the buckets.
TEST(DeferredClaims, ThePostingFillsTheRecordAndRewritesThePeriodBefore) {
  ClaimDeal d;
  d.want_all_built();
  d.build(3, PostingDeal::kLastPer);
  d.deal.clock.collatper = 1;
  d.buckets[0].cbt_accum_deferclaim_int = 9.0;
  d.buckets[1].cbt_accum_deferclaim_int = 9.0;
  EXPECT_EQ(d.post(nullptr, 0), std::vector<std::string>{});
  const std::vector<double> now = d.stored(1, 3), before = d.stored(1, 2);
  EXPECT_DOUBLE_EQ(now[DSKIOFLD_ACCUM_DEFERCLAIM_DUE], 32.0);
  EXPECT_DOUBLE_EQ(now[DSKIOFLD_DEFERCLAIM_INT_CURPAID], 1.75);
  EXPECT_DOUBLE_EQ(before[DSKIOFLD_ACCUM_DEFERCLAIM_DUE], 13.0 + 26.0) << "rebuilt: rewritten";
  EXPECT_DOUBLE_EQ(before[DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE], 0.0) << "given: left as stored";
}

} // namespace
