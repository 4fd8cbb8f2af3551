// Sizing and growth of a deal's vectors, per-index records and rate curves.
#include "deal/record/deal_vectors.h"

#include <gtest/gtest.h>

#include "deal/items/definevar.h"
#include "deal/record/environment.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/record/opened_deal.h"

namespace {

struct VectorsFixture : ::testing::Test {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  void SetUp() override { ASSERT_EQ(d.setup(&settings), 0) << d.msg(); }

  definevar *add_definevar(uint8_t kind, uint8_t subkind) {
    auto *dv = cmo_alloc_record<definevar>(d.deal);
    dv->kind = kind;
    dv->subkind = subkind;
    dv->next = d.deal->definevars;
    d.deal->definevars = dv;
    return dv;
  }
  // Sizes the vectors at A periods, then asks for V.
  void size(int32_t a, int32_t v) {
    d.deal->alloc_vect_len = a;
    d.deal->vect_len = v;
    cmo_imalloc_realloc_addl_vects(d.deal);
  }
};

TEST_F(VectorsFixture, MinimumVectorLengthByMasterKind) {
  struct Case {
    int8_t kind;
    int32_t given, expected;
  } cases[] = {{0, 100, 100}, {2, 100, 480}, {6, 500, 1200}, {1, 100, 1200}, {3, 700, 700}};
  for (const Case &c : cases) {
    d.deal->master_kind = c.kind;
    d.deal->vect_len = c.given;
    d.deal->max_vectsize_declared = 0;
    cmo_imalloc_vects(d.deal);
    EXPECT_EQ(d.deal->vect_len, c.expected) << "kind " << int(c.kind);
    EXPECT_EQ(d.deal->alloc_vect_len, c.expected);
    EXPECT_EQ(d.deal->max_vectsize_declared, 480) << "a deal that declares none gets 480";
    ASSERT_NE(d.deal->pool_mbp, nullptr);
    EXPECT_EQ(d.deal->pool_mbp->kind, CMO_MB_POOL);
    EXPECT_EQ(d.deal->util_mbp->kind, CMO_MB_UTIL);
    EXPECT_EQ(d.deal->pool_mbp->vect_len, c.expected);
    EXPECT_NE(d.deal->work_word, nullptr);
    if (c.kind == 0) {
      EXPECT_EQ(d.deal->bdp, nullptr) << "an ordinary deal has no bond data";
    } else if (c.kind == 6) {
      EXPECT_NE(d.deal->bdp, nullptr) << "a bond master gets its bond-data record";
    }
  }
}

TEST_F(VectorsFixture, ChildDealAddsLossVectorsOnce) {
  d.deal->vect_len = 50;
  cmo_imalloc_vects(d.deal);
  d.deal->parent = d.deal; // seen as a child deal: the top-deal branch is skipped
  d.deal->losses_flag = 1;
  mb *pool = d.deal->pool_mbp;
  cmo_imalloc_vects(d.deal);
  ASSERT_NE(pool->loss, nullptr);
  double *first = pool->loss->v[0];
  EXPECT_EQ(d.deal->pool_mbp, pool) << "the child keeps the shared block";
  cmo_imalloc_vects(d.deal);
  EXPECT_EQ(pool->loss->v[0], first) << "loss vectors already there are left alone";
  d.deal->parent = nullptr;
}

// Growth from A = 100 to V = 200 with the tail flag: the first 105 doubles stay, the old last 16
// go to the end, zeros between.
TEST_F(VectorsFixture, GrowthKeepsTheTailWhenAsked) {
  definevar *dv = add_definevar(CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM);
  size(0, 100);
  ASSERT_NE(dv->vvals, nullptr);
  for (int i = 0; i < 121; ++i) dv->vvals[i] = i + 1;
  d.deal->vect_tail_flag = 1;
  size(100, 200);
  for (int i = 0; i < 105; ++i) ASSERT_EQ(dv->vvals[i], i + 1) << i;
  for (int i = 105; i < 205; ++i) ASSERT_EQ(dv->vvals[i], 0.0) << i;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(dv->vvals[205 + i], 106 + i) << i;
}

TEST_F(VectorsFixture, GrowthRulesByKind) {
  definevar *sum = add_definevar(CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM);
  definevar *avg = add_definevar(CMO_DEFVAR_COLLAT, CMO_COLLAT_AVG);
  definevar *sticky = add_definevar(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY);
  definevar *slippery = add_definevar(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY);
  definevar *exported = add_definevar(CMO_DEFVAR_EXPORT, 0);
  definevar *items = add_definevar(CMO_DEFVAR_COLLAT, CMO_COLLAT_MAX);
  items->nitems = 2;
  items->vitems1 = cmo_alloc_vector<double *>(d.deal, 2);
  size(0, 100);
  EXPECT_NE(sum->vvals, nullptr);
  EXPECT_EQ(sum->vweights, nullptr) << "SUM has no weights";
  EXPECT_NE(avg->vweights, nullptr);
  EXPECT_NE(sticky->vvals, nullptr);
  EXPECT_EQ(slippery->vvals, nullptr);
  ASSERT_NE(exported->vvals, nullptr);
  EXPECT_NE(items->vitems1[1], nullptr);
  EXPECT_EQ(items->vitems2, nullptr) << "a missing item array is skipped";

  double *kept = sum->vvals;
  kept[120] = 7.0;
  double *fixed = exported->vvals;
  size(100, 90);
  EXPECT_EQ(sum->vvals, kept) << "a vector never shrinks";
  EXPECT_EQ(kept[120], 7.0);
  EXPECT_EQ(exported->vvals, fixed) << "the export vector is never resized";
}

// A PERIOD_STICKY cache holds values computed once per period; every entry it gets, also when it
// grows, is "not computed yet" (a grown entry left 0 would read as a computed 0).
TEST_F(VectorsFixture, PeriodStickyCacheIsMarkedNotComputed) {
  definevar *sticky = add_definevar(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY);
  size(0, 100);
  ASSERT_EQ(sticky->n_period_vals, 121);
  for (int i = 0; i < 121; ++i) ASSERT_EQ(sticky->vvals[i], 9999999.0) << i;
  sticky->vvals[5] = 2.0;
  size(100, 200);
  ASSERT_EQ(sticky->n_period_vals, 221);
  for (int i = 0; i < 221; ++i) ASSERT_EQ(sticky->vvals[i], 9999999.0) << i;
  sticky->vvals[5] = 2.0;
  size(200, 150);
  EXPECT_EQ(sticky->n_period_vals, 221) << "never shrunk";
  EXPECT_EQ(sticky->vvals[5], 2.0);
}

// The lists of the periods survive a growth of the vectors: period 0 holds the sums the pools
// added at parse, before the deal's vectors take their final length.
TEST_F(VectorsFixture, SummaryListsSurviveTheGrowth) {
  definevar *dv = add_definevar(CMO_DEFVAR_COLLAT, CMO_COLLAT_STSUM);
  size(0, 10);
  ASSERT_NE(dv->vstsum, nullptr);
  EXPECT_EQ(dv->n_stsum, 31);
  definevar_stsum_node *head = cmo_alloc_record<definevar_stsum_node>(d.deal);
  dv->vstsum[3] = head;
  head->next = cmo_alloc_record<definevar_stsum_node>(d.deal);
  size(10, 10);
  EXPECT_EQ(dv->vstsum[3], head) << "V did not change";
  size(10, 20);
  EXPECT_EQ(dv->n_stsum, 41);
  EXPECT_EQ(dv->vstsum[3], head) << "kept by the grown vector";
  EXPECT_EQ(dv->vstsum[40], nullptr);
}

TEST_F(VectorsFixture, CollateralSumVectorFollowsBothWays) {
  d.deal->collat_sum = cmo_alloc_record<cmo_collat_sum_vect>(d.deal);
  size(0, 100);
  EXPECT_EQ(d.deal->collat_sum->n, 101);
  d.deal->collat_sum->v[100] = 5;
  size(100, 40);
  EXPECT_EQ(d.deal->collat_sum->n, 41) << "it shrinks with V";
}

TEST_F(VectorsFixture, PerIndexRecords) {
  cm_alloc_cmo_vindex_info(d.deal);
  ASSERT_EQ(d.deal->cmo_nindex_info, 25);
  for (int32_t i = 0; i <= 25; ++i) {
    const cmo_vindex_info *rec = d.deal->vindex_info[i];
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->cmi_name, index_list[i]);
    EXPECT_STREQ(rec->cmi_name2, index_list[i]);
    EXPECT_NE(rec->cmi_name, rec->cmi_name2);
    EXPECT_EQ(rec->cmi_init_value, -1007.0);
    EXPECT_EQ(rec->builtin, i < 22 ? 1 : 0) << i;
  }
  EXPECT_EQ(d.deal->vindex_info[26], nullptr) << "room for the highest number + 2 entries";
}

// Making the records again releases what the index uses of the old ones hold (the leak check of
// the sanitizer build sees the sub-name records otherwise).
TEST_F(VectorsFixture, PerIndexRecordsMadeAgainReleaseTheirUses) {
  cm_alloc_cmo_vindex_info(d.deal);
  ASSERT_NE(cm_set_index_used2(d.deal, 3, "SUB", nullptr, CMI_USE_DEAL, nullptr), nullptr);
  ASSERT_EQ(cmo_index_has_subname(d.deal, 3, "SUB"), 1);
  cm_alloc_cmo_vindex_info(d.deal);
  EXPECT_EQ(cmo_index_has_subname(d.deal, 3, "SUB"), 0);
}

// The environment's rate-curve list starts with 21 slots; set-ups and DEFINE sections beyond
// that grow it instead of writing past its end.
TEST_F(VectorsFixture, RateCurveListGrowsPastItsSlots) {
  cmoenv *env = d.deal->envp;
  EXPECT_EQ(env->n_ratecrvs, 1) << "the deal's Treasury curve";
  std::vector<ratecrv *> added;
  for (int i = 0; i < 45; ++i) added.push_back(cmo_alloc_ratecrvp(d.deal, env, 4));
  ASSERT_EQ(env->n_ratecrvs, 46);
  EXPECT_GE(env->ratecrvs_capacity, 46);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(env->ratecrvs[i + 1], added[i]);
  EXPECT_EQ(env->ratecrvs[0], d.deal->treas_curve) << "earlier curves keep their place";
  EXPECT_EQ(added[0]->capacity, 5);
  EXPECT_EQ(added[0]->npoints, 0);
}

TEST(CmoAllocRatecrvp, WithoutDealOrList) {
  ratecrv *curve = cmo_alloc_ratecrvp(nullptr, nullptr, 9);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->capacity, 10);
  curve->terms[9] = 30.0;
  curve->indexes[9] = 15;
  cmo_free_ratecrvp(nullptr, &curve);
  EXPECT_EQ(curve, nullptr);
  cmo_free_ratecrvp(nullptr, &curve);
}

} // namespace
