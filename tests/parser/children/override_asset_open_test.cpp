// A re-REMIC deal opened through the public interface with the caller's override-asset parse
// callback in its settings: the callback is offered the line that names the child deal and,
// taking it over, keeps the child from being parsed at all; declining, it leaves the child to be
// parsed and linked as usual.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/pools.h"
#include "parser/children/override_asset_fixture.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"

namespace {

std::string parent_text(const std::string &line) {
  return "! REREMD.CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n"
         "TRANCHE \"R\" SEN_SEQ\n"
         "BLOCK 200000 AT 5 DELAY 24 NEXT 20240325\n"
         "TRANCHE \"S\" SEN_SEQ\n"
         "BLOCK 100000 AT 5\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n" +
         line + "\nPAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"R\" , \"S\" )\n";
}

// The parent and its child deal's file, opened with the scripted callback.
struct OpenedWithCallback {
  OpenSlots slots;
  TempDir dir{"override_asset_open"};
  QuietSettings s;
  OCMO *h = nullptr;
  OpenedWithCallback(OverrideScript &script, const std::string &line, int32_t depth = 0) {
    dir.put("kiddeal.cdi", kid_deal::kText);
    dir.put("reremd.cdi", parent_text(line));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    s.ocmomisc_alteruse.altu_pars_topdeal_only = depth;
    s.ocmomisc_alteruse.altu_override_asset_parse_fcn =
        reinterpret_cast<ocmo_callback_fcn>(&OverrideScript::callback);
    s.ocmomisc_alteruse.altu_override_asset_parse_userp = &script;
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~OpenedWithCallback() { ocmo_free(&h); }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

TEST(OverrideAssetOpen, TakenOverLineLeavesTheChildUnparsed) {
  OverrideScript script;
  script.flag = OCMOOVRDPS_TAKE_OVER;
  script.values = {{OCMOOVRDPS_ASSET_MAX_CF_LENGTH, 120.0},
                   {OCMOOVRDPS_ASSET_NOTIONAL_FLAG, 0.0},
                   {OCMOOVRDPS_ASSET_COUPON, 4.5}};
  OpenedWithCallback o(script, "C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].pnum, "KIDDEAL");
  EXPECT_EQ(script.seen[0].tranche, "A");
  EXPECT_EQ(script.seen[0].kind, 1) << "a re-REMIC line";
  EXPECT_EQ(script.seen[0].cf_not_allowed, 0);
  cmop deal = o.h->ocmo_cmop;
  EXPECT_EQ(deal->override_asset_applied, 1);
  EXPECT_TRUE(deal->coll.dealrefs.empty()) << "the child is not referenced";
  EXPECT_TRUE(deal->children.empty()) << "nor parsed";
  const pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  EXPECT_EQ(pip->pi_cmop, nullptr);
  EXPECT_EQ(pip->pi_cmop_override, 1);
  EXPECT_TRUE(cm_pool_taken_over_by_parse_fcn(deal, pip));
  EXPECT_EQ(pip->pi_remterm, 120);
  EXPECT_DOUBLE_EQ(pip->pi_wac, 4.5);
  EXPECT_EQ(o.h->ovrdps_ctrlp->ovrdps_userp, &script);
}

TEST(OverrideAssetOpen, DeclinedLineIsLinkedToItsChild) {
  OverrideScript script;
  OpenedWithCallback o(script, "C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].requested, (std::vector<int32_t>{0, 1, 11}));
  cmop deal = o.h->ocmo_cmop;
  EXPECT_EQ(deal->override_asset_applied, 0);
  ASSERT_EQ(deal->coll.dealrefs.size(), 1u);
  EXPECT_NE(deal->run.pools->pi_cmop, nullptr) << "linked to the parsed child";
}

TEST(OverrideAssetOpen, ParsedAloneTheCallbackSeesThePlaceholder) {
  OverrideScript script;
  script.flag = OCMOOVRDPS_TAKE_OVER_ALWAYS;
  OpenedWithCallback o(script, "C KIDDEAL FNMA A 300000", 1);
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].preset_flag, OCMOOVRDPS_TAKE_OVER_ALWAYS);
  EXPECT_TRUE(script.seen[0].requested.empty()) << "nothing is asked of a top-deal-only line";
  EXPECT_EQ(o.h->ocmo_cmop->override_asset_applied, 0);
  EXPECT_EQ(o.h->ocmo_cmop->run.pools->pi_cmop_override, 1);
}

} // namespace
