// DEFINE COMMON_ASSET_VALUES: the template pool keeps its unset markers (its keywords are read
// without the completion) and joins no group; a second definition replaces the first and is
// reported at EXTENDED; a keyword error leaves nothing behind but the deal's own slot.
#include "parser/collateral/common_asset_values.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/tolerances.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

struct Template : Cursor {
  explicit Template(const char *text, int32_t level = 0) : Cursor(text, level) {
    cm_set_tolerance_defaults(&deal);
  }
  ~Template() { cm_free_common_asset_values(&deal); }
  int run() { return land([&] { cm_pars_common_asset_values(&deal); }); }
  const pool *tpl() const { return deal.coll.common_asset_pip; }
};

TEST(CommonAssetValues, TemplateKeepsItsUnsetMarkers) {
  const struct Case {
    const char *text;
    double wac;
    double origbal;
  } cases[] = {
      {"", CMO_PI_UNSET_DBL, CMO_PI_UNSET_DBL},
      {"WAC 6.5 ORIGBAL 1000", 6.5, 1000.0},
  };
  for (const Case &k : cases) {
    Template t(k.text);
    ASSERT_EQ(t.run(), 0) << t.msg();
    const pool *p = t.tpl();
    ASSERT_NE(p, nullptr) << k.text;
    EXPECT_STREQ(p->pi_pnum, "000000");
    EXPECT_STREQ(p->pi_pooltype, "MX");
    EXPECT_EQ(p->pi_agency, 10);
    EXPECT_EQ(p->pi_wac, k.wac) << k.text;
    EXPECT_EQ(p->pi_origbal, k.origbal) << k.text;
    EXPECT_EQ(p->pi_factor, CMO_PI_UNSET_DBL) << "no completion defaults the factor";
    EXPECT_EQ(p->pi_servfee, CMO_PI_UNSET_DBL);
    for (int32_t term : {p->pi_origterm, p->pi_remterm, p->pi_bv_remterm, p->pi_balloon,
                         p->pi_prefund_mos, p->pi_pars_wala, p->pi_wala, p->pi_bv_wala})
      EXPECT_EQ(term, CMO_PI_UNSET_INT) << k.text;
    EXPECT_EQ(p->pi_internalp, &CMO_PI_INTERNAL_DUMMY_NOT_SETUP);
    EXPECT_EQ(p->pi_ocmop, t.deal.ocmop);
    EXPECT_EQ(cm_group_parse_totals(&t.deal, 0).n_pools, 0) << "the template joins no group";
    EXPECT_EQ(t.deal.run.pools, nullptr);
  }
}

// The second definition replaces the first; at EXTENDED and above it is reported first.
TEST(CommonAssetValues, DuplicateDefinition) {
  const std::string dup = "Duplicated DEFINE COMMON_ASSET_VALUES in deal TESTDEAL";
  for (int32_t level : {10, 12}) {
    Template t("WAC 6.5", level);
    TakingTrap trap(&t.deal, true);
    ASSERT_EQ(t.run(), 0) << t.msg();
    t.set("WAC 7.25");
    ASSERT_EQ(t.run(), 0) << t.msg();
    ASSERT_NE(t.tpl(), nullptr);
    EXPECT_EQ(t.tpl()->pi_wac, 7.25) << level;
    EXPECT_EQ(trap.messages.size(), level >= 12 ? 1u : 0u) << level;
    if (!trap.messages.empty()) {
      EXPECT_EQ(trap.messages.front(), dup);
    }
  }
}

// A keyword error stops the definition; the deal holds the template until it is freed.
TEST(CommonAssetValues, KeywordErrorLeavesTheTemplateToTheDeal) {
  Template t("WAC 6.5 NO_SUCH_KEYWORD 1");
  EXPECT_NE(t.run(), 0);
  EXPECT_NE(t.msg().find("NO_SUCH_KEYWORD"), std::string::npos) << t.msg();
  ASSERT_NE(t.tpl(), nullptr);
  EXPECT_EQ(t.tpl()->pi_wac, 6.5);
  cm_free_common_asset_values(&t.deal);
  EXPECT_EQ(t.tpl(), nullptr);
}

} // namespace
