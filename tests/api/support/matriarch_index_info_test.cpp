// A child deal that comes to reference an index after opening passes it to its top deal: the
// top deal inherits it (used, with the child's sub-series), marks it inherited and publishes it;
// an index the top deal uses already, and every index once the child's state has reached the
// update after its redemption, stay as they were.
#include "api/support/matriarch_index_info.h"

#include <gtest/gtest.h>

#include "api/support/handle_index_info.h"
#include "api/support/index_vectors.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/index_subnames.h"
#include "payment/interest/index_values.h"

namespace {

struct TopAndChild : ::testing::Test {
  OCMOMISC settings = zero_settings();
  OpenedDeal top, child;
  void SetUp() override {
    cm_install_index_values(); // the refresh computes the current index values
    ASSERT_EQ(top.setup(&settings), 0) << top.msg();
    ASSERT_EQ(child.setup(&settings), 0) << child.msg();
    child.deal->parent = top.deal;
    child.deal->matriarch = top.deal;
  }
  void TearDown() override {
    // The handles' index arrays belong to the handles, which the close would release.
    cm_free_ocmo_vindex_info(&top.handle);
    cm_free_ocmo_vindex_info(&child.handle);
    child.deal->parent = nullptr;
    child.deal->matriarch = nullptr;
  }
  cmo_vindex_info *rec(OpenedDeal &d, int32_t i) { return d.deal->vindex_info[i]; }
  void reg(OpenedDeal &d, int32_t i, const char *name, uint8_t bits) {
    ASSERT_EQ(d.run([&] { cm_set_index_used2(d.deal, i, name, nullptr, bits, nullptr); }), 0)
        << d.msg();
  }
  void refresh() {
    const int32_t highest = child.deal->cmo_nindex_info;
    ASSERT_EQ(child.run([&] { cm_refresh_matriarch_new_ocmo_vindex_info(child.deal, highest); }),
              0)
        << child.msg();
  }
};

TEST_F(TopAndChild, NewIndexesPassToTheTopDeal) {
  struct Case {
    const char *why;
    int32_t redeem_cdu, cur_cdu;
    bool passes;
  } cases[] = {
      {"no redemption", 0, 20240101, true},
      {"before the update after the redemption", 20240301, 20240201, true},
      {"at the update after the redemption", 20240301, 20240301, false},
  };
  int32_t i = 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    child.deal->clock.redeem_cdu_date = c.redeem_cdu;
    child.deal->clock.cur_cdu_date = c.cur_cdu;
    reg(child, i, "1M", CMI_USE_COUPON);
    refresh();
    const cmo_vindex_info *r = rec(top, i);
    EXPECT_EQ(r->use.cmi_used != 0, c.passes);
    EXPECT_EQ(r->cmi_inherited, c.passes ? 1 : 0);
    if (c.passes) {
      ASSERT_NE(r->use.cmi_histp, nullptr);
      EXPECT_STREQ(r->use.cmi_histp->cmihist_name, "1M");
      EXPECT_EQ(r->use.cmi_referenced_by_flag, CMI_USE_COUPON | CMI_USE_CHILD);
      ASSERT_NE(top.handle.ocmo_vindex_used, nullptr) << "the top deal's arrays are refreshed";
      EXPECT_EQ(top.handle.ocmo_vindex_used[i], r->use.cmi_used);
    }
    ++i;
  }
}

TEST_F(TopAndChild, AnIndexTheTopDealUsesStaysItsOwn) {
  reg(top, 2, "OWN", CMI_USE_DEAL);
  reg(child, 2, "1M", CMI_USE_COUPON);
  refresh();
  EXPECT_EQ(rec(top, 2)->cmi_inherited, 0);
  EXPECT_STREQ(rec(top, 2)->use.cmi_histp->cmihist_name, "OWN");
  EXPECT_EQ(rec(top, 2)->use.cmi_histp->cmihist_next, nullptr);
}

// "Referenced" is the record's reference flag, its use level: use bits on a record of level 0
// (left by a registration that an error trap cut short, or by a use level put back) make no
// reference, and the top deal inherits nothing of it; the count of referenced indexes agrees.
TEST_F(TopAndChild, ReferencedMeansTheUseLevel) {
  struct Case {
    const char *why;
    int32_t level;
    uint8_t bits;
    bool passes;
  } cases[] = {
      {"level 1", 1, CMI_USE_COUPON, true},
      {"level 3", 3, CMI_USE_DEAL, true},
      {"bits without a level", 0, CMI_USE_COUPON, false},
  };
  int32_t i = 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    const int32_t before = cmo_calc_nindexes_referenced(child.deal);
    reg(child, i, "1M", c.bits);
    cmo_vindex_info *own = rec(child, i);
    own->use.cmi_used = c.level;
    EXPECT_EQ(cm_index_referenced(own), c.passes);
    EXPECT_EQ(cmo_calc_nindexes_referenced(child.deal), before + (c.passes ? 1 : 0));
    refresh();
    EXPECT_EQ(rec(top, i)->cmi_inherited, c.passes ? 1 : 0);
    EXPECT_EQ(rec(top, i)->use.cmi_used != 0, c.passes);
    ++i;
  }
}

} // namespace
