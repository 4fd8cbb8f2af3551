// A re-REMIC deal opened through the public interface with the caller's override-asset parse
// callback in its settings: the callback is offered the line that names the child deal and,
// taking it over, keeps the child from being parsed at all; declining, it leaves the child to be
// parsed and linked as usual.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "parser/children/override_asset_fixture.h"
#include "support/kid_deal.h"
#include "support/reremic_parent.h"
#include "support/temp_dir.h"

namespace {

// The parent and its child deal's file, opened with the scripted callback.
struct OpenedWithCallback {
  OpenSlots slots;
  TempDir dir{"override_asset_open"};
  QuietSettings s;
  OCMO *h = nullptr;
  OpenedWithCallback(OverrideScript &script, const std::string &line, int32_t depth = 0,
                     const std::string &head = "", const std::string &kid = kid_deal::kText,
                     const std::string &rules = "") {
    dir.put("kiddeal.cdi", kid);
    dir.put("reremd.cdi", reremic_parent_text(line, head, rules));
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

// Other references to a child whose only collateral line was taken over do not bring the child
// in: an IMPORT of its EXPORT variable is left unbound, a SAMEAS rule's reference stays without
// its child, and the open goes on. (Either makes the asset's cash flows the child's own, so only
// a callback that takes the asset over whatever the engine allows gets here.)
TEST(OverrideAssetOpen, OtherReferencesToATakenOverChildLeaveItUnparsed) {
  std::string exporting_kid = kid_deal::kText;
  exporting_kid.insert(exporting_kid.find("TRANCHE"), "DEFINE EXPORT #KE = 12\n");
  struct Case {
    const char *why, *head, *rules;
  } cases[] = {
      {"an IMPORT of the child's variable", "DEFINE IMPORT #PI = #KE(KIDDEAL)\n", ""},
      {"a SAMEAS rule naming the child's tranche", "",
       "PAY: SAMEAS(\"S\" BY \"A\" OF \"KIDDEAL\")\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OverrideScript script;
    script.flag = OCMOOVRDPS_TAKE_OVER_ALWAYS;
    OpenedWithCallback o(script, "C KIDDEAL FNMA A 300000", 0, c.head, exporting_kid, c.rules);
    ASSERT_NE(o.h, nullptr) << o.error();
    cmop deal = o.h->ocmo_cmop;
    EXPECT_EQ(deal->override_asset_applied, 1);
    EXPECT_TRUE(deal->children.empty()) << "the child is not parsed";
    EXPECT_FALSE(deal->coll.dealrefs.empty());
    for (const auto &ref : deal->coll.dealrefs) EXPECT_EQ(ref->dr_child, nullptr);
    if (*c.head) {
      const definevar *dv = cm_symvar_entry(deal, cm_symvar_lookup(deal, "#PI"))->sv_definevar;
      EXPECT_EQ(dv->dv_import_child, nullptr);
      EXPECT_EQ(dv->dv_import_vals, nullptr);
    }
  }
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
