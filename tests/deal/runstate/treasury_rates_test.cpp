// Treasury rates off the deal's curve for any term and rounding type, the clock left as found,
// and class present-value settings.
#include "deal/runstate/treasury_rates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/classes.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/run_fixture.h"

namespace {

using ::testing::StartsWith;

// Index values of the default curve: 3 months, 6 months, 2, 5, 10 and 30 years.
struct TreasuryRates : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    ASSERT_NE(deal->treas_curve, nullptr);
    const struct {
      int32_t index;
      double value;
    } values[] = {{4, 1.0}, {13, 1.6}, {12, 2.0}, {6, 3.0}, {8, 4.0}, {15, 5.0}};
    for (const auto &v : values) deal->vindex_info[v.index]->cmi_init_value = v.value;
  }
  double rate(double term, int32_t type, int32_t *used) {
    double r = 0;
    EXPECT_EQ(d.run([&] { r = cmo_get_treas_rate(deal, 1, term, type, used); }), 0) << d.msg();
    return r;
  }
};

TEST_F(TreasuryRates, TermsAndRoundingTypes) {
  struct Case {
    double term;
    int32_t type;
    double want;
    int32_t want_index;
    const char *reason;
  } cases[] = {
      {5, 0, 1.6, 13, "nearer to 6 months"},
      {5, 1, 1.6, 13, "next longer"},
      {5, 3, 1.0, 4, "next shorter"},
      {5, 4, 1.0 + 2 * 0.6 / 3, 4, "interpolated, the lower node reported"},
      {4.5, 0, 1.0, 4, "a tie goes to the lower node"},
      {4.5, 2, 1.0 + 2 * 0.6 / 3, 4, "whole months: 5"},
      {2, 2, 1.0, 4, "below the first node"},
      {400, 4, 5.0, 15, "beyond 30 years"},
      {24, 2, 2.0, 13, "exactly the 2-year node"},
      {-3, 1, 1.0, 4, "a negative term is 0"},
  };
  for (const Case &c : cases) {
    int32_t used = -2;
    EXPECT_DOUBLE_EQ(rate(c.term, c.type, &used), c.want) << c.reason;
    EXPECT_EQ(used, c.want_index) << c.reason;
  }
  EXPECT_NE(d.run([&] { cmo_get_treas_rate(deal, 1, 5, 9, nullptr); }), 0);
  EXPECT_NE(d.msg().find(" CMO_GET_TREAS_RATE: wrong round_type "), std::string::npos);
}

TEST_F(TreasuryRates, TheClockIsPutBackAlsoAfterAnError) {
  deal->clock.startper = 3;
  deal->clock.curper_anchor_date = 20240115;
  deal->curper = 3;
  deal->curdate = 20240315;
  deal->run.index_date = 20240301;
  rate(5, 0, nullptr);
  deal->vindex_info[13]->cmi_init_value = CMO_NO_INIT_INDEX_VALUE;
  EXPECT_NE(d.run([&] { cmo_get_treas_rate(deal, 6, 5, 1, nullptr); }), 0);
  EXPECT_EQ(deal->curper, 3);
  EXPECT_EQ(deal->curdate, 20240315);
  EXPECT_EQ(deal->run.index_date, 20240301);
  EXPECT_EQ(deal->run.treas_lookup, 0);
}

// A look-up at another period moves the clock, and the remembered values of the STICKY
// define-variables get a level of their own for it: after the look-up (good or failed) the
// variable's stack is as before. A push left open would leave the entry shared (level 1); a pop
// without its push would drop the value of the period the clock left.
TEST_F(TreasuryRates, LookUpAtAnotherPeriodKeepsTheStickyValues) {
  auto *dv = cmo_alloc_record<definevar>(deal);
  dv->kind = CMO_DEFVAR_DYNAMIC;
  dv->subkind = CMO_DYNAMIC_STICKY;
  deal->definevars = dv;
  deal->clock.startper = 1;
  deal->curper = 1;
  deal->curdate = 20240115;
  pool loan{};
  cm_set_dynamic_sticky_value(deal, dv, 7.5, 1, &loan);
  auto unchanged = [&](const char *reason) {
    ASSERT_NE(dv->dv_sticky, nullptr) << reason;
    EXPECT_EQ(dv->dv_sticky->next, nullptr) << reason;
    EXPECT_EQ(dv->dv_sticky->level, 0) << reason;
    EXPECT_EQ(dv->dv_sticky->value, 7.5) << reason;
    EXPECT_NE(cm_dynamic_sticky_hit(dv, 1, &loan), nullptr) << reason;
    EXPECT_EQ(deal->curper, 1) << reason;
    EXPECT_EQ(deal->curdate, 20240115) << reason;
  };
  EXPECT_EQ(rate(5, 0, nullptr), 1.6);
  unchanged("the current period: the clock does not move");
  EXPECT_EQ(rate(5, 0, nullptr), 1.6);
  EXPECT_EQ(d.run([&] { cmo_get_treas_rate(deal, 4, 5, 0, nullptr); }), 0) << d.msg();
  unchanged("period 4 and back");
  deal->vindex_info[13]->cmi_init_value = CMO_NO_INIT_INDEX_VALUE;
  EXPECT_NE(d.run([&] { cmo_get_treas_rate(deal, 4, 5, 1, nullptr); }), 0);
  unchanged("period 4, the look-up failing");
  cm_free_definevar_sticky(deal, dv);
  cmo_definevars_free(deal);
}

TEST_F(TreasuryRates, TreasuryTestAndReferences) {
  EXPECT_EQ(cmo_is_us_treas_index(deal, 5), 0);
  deal->altu->altu_yldcrv_nodes = 8;
  EXPECT_EQ(cmo_is_us_treas_index(deal, 5), 1);
  EXPECT_EQ(cmo_is_us_treas_index(deal, 9), 0);
  EXPECT_EQ(cmo_is_deal_treas_index(deal, 13), 2);
  EXPECT_EQ(cmo_is_deal_treas_index(deal, 1), 0);
  ASSERT_EQ(d.run([&] { cmo_set_treas_refs(deal); }), 0) << d.msg();
  EXPECT_EQ(deal->vindex_info[15]->use.cmi_referenced_by_flag, CMI_USE_COLLAT);
  EXPECT_EQ(deal->vindex_info[1]->use.cmi_used, 0);
  EXPECT_EQ(deal->run.treas_refs_used, 1);
  // Every tranche, in list order, depends on each curve index, in index order, with no
  // sub-series of its own.
  tranche a, b;
  a.t_next = &b;
  deal->items.cmo_trp_list = &a;
  deal->items.cmo_ntranches = 2;
  ASSERT_EQ(d.run([&] { cmo_set_treas_refs(deal); }), 0) << d.msg();
  for (tranche *t : {&a, &b}) {
    const std::vector<int32_t> deps(t->t_idx_deps, t->t_idx_deps + t->t_nidx_deps);
    EXPECT_EQ(deps, (std::vector<int32_t>{4, 6, 8, 12, 13, 15}));
    EXPECT_STREQ(t->t_idx_subname, "");
    cmo_release(deal, t->t_idx_deps);
  }
  deal->items.cmo_trp_list = nullptr;
  deal->items.cmo_ntranches = 0;
}

TEST_F(TreasuryRates, ClassPresentValueSettings) {
  cmo_class cls;
  int script = 0;
  ASSERT_EQ(d.run([&] { cmo_set_class_pvcf(deal, &cls, 2, &script, 0.5); }), 0);
  ASSERT_NE(cls.class_pvcfp[2], nullptr);
  EXPECT_EQ(deal->run.class_pv_needed, 1);
  EXPECT_EQ(d.run([&] { cmo_set_class_pvcf(deal, &cls, 2, &script, 0.5); }), 0) << "the same again";
  EXPECT_NE(d.run([&] { cmo_set_class_pvcf(deal, &cls, 2, &script, 0.75); }), 0);
  EXPECT_NE(d.msg().find("PV_CLASS class \"\" type \"PREP_CF\" multiple PREPAY SCRIPTs"),
            std::string::npos)
      << d.msg();
  cm_free_class_pvcfs(deal, &cls);
}

} // namespace
