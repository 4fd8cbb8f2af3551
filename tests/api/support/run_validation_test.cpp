// The run checks of a tranche on the plain fixture deal (tranches A and B after the residual).
#include "api/support/run_validation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "support/taking_trap.h"

namespace {

TEST(RunValidation, TrancheChecks) {
  struct Case {
    const char *name;
    int32_t trno;
    bool residual_blocks;
    uint8_t info_only;
    const char *message; // nullptr: accepted
  } cases[] = {
      {"all tranches", -2, false, CMO_INFO_ONLY_NO, nullptr},
      {"last tranche", 2, false, CMO_INFO_ONLY_NO, nullptr},
      {"residual of a deal with one", 0, true, CMO_INFO_ONLY_NO, nullptr},
      {"residual of a deal without", 0, false, CMO_INFO_ONLY_NO,
       "OCMO_CASHFLOWS: can't get tranche number 0; deal has no residual"},
      {"above the last", 3, false, CMO_INFO_ONLY_NO,
       "OCMO_CASHFLOWS: tranche number(3) > ntranches(2) "},
      {"information only", -2, false, CMO_INFO_ONLY_YES,
       "OCMO_CASHFLOWS: is not allowed for INFO-ONLY deals (ocmo_no_payrules_modeled=TRUE)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDeal o;
    ASSERT_NE(o.h, nullptr);
    cmop deal = o.deal();
    tranche *residual = deal->items.cmo_trp_list;
    const int16_t saved_nblocks = residual->t_nblocks;
    if (c.residual_blocks) residual->t_nblocks = 1;
    deal->info_only = c.info_only;
    static cmo_balloon_extension leftover{3, 4};
    deal->balloonext_refs[0] = deal->balloonext_refs[1] = &leftover;
    {
      TakingTrap trap(deal);
      EXPECT_EQ(cmoi_validate_cashflows_parameters(deal, c.trno, "OCMO_CASHFLOWS:"),
                c.message ? 0 : 1);
      if (c.message) {
        ASSERT_EQ(trap.messages.size(), 1u);
        EXPECT_EQ(trap.messages[0], c.message);
        EXPECT_EQ(deal->balloonext_refs[0], &leftover);
      } else {
        EXPECT_TRUE(trap.messages.empty());
        EXPECT_EQ(deal->balloonext_refs[0], &global_dummy_balloon_extension);
        EXPECT_EQ(deal->balloonext_refs[1], &global_dummy_balloon_extension);
      }
    }
    residual->t_nblocks = saved_nblocks;
  }
}

// A tranche whose groups the deal's partial latest update does not carry is refused with the
// caller's prefix; the message follows the settings' single-tranche request ("*" names the
// partial update), and a tranche name stored in long form is printed whole. PLAINDEAL's tranches
// lie in group 0.
TEST(RunValidation, SingleTrancheGroups) {
  static char long_name[] =
      "A_TRANCHE_NAME_THAT_IS_FAR_LONGER_THAN_THE_ONE_HUNDRED_CHARACTERS_THE_MESSAGE_GIVES_A_"
      "SHORT_NAME_OF_ITS_TRANCHE";
  static char all_partial[] = "*", one_tranche[] = "A";
  const std::string not_parsed =
      "OCMO_STATS:  For deal PLAINDEAL, tranche# 1 (tranche \"A\") is supported by groups not "
      "fully parsed when ocmomiscp->ocmomisc_alteruse.altu_single_tranche_only = ";
  struct Case {
    const char *name;
    int32_t trno;
    std::vector<int32_t> partial_groups; // empty: the latest update is complete
    char *request;
    char *tranche_longname;
    std::string message; // empty: accepted
  } cases[] = {
      {"complete update", 1, {}, nullptr, nullptr, ""},
      {"partial update carrying the group", 1, {0, 3}, nullptr, nullptr, ""},
      {"no tranche", -2, {5}, nullptr, nullptr, ""},
      {"group left out, no request", 1, {5}, nullptr, nullptr, not_parsed + "\"NULL\""},
      {"group left out, one tranche asked for", 1, {5}, one_tranche, nullptr,
       not_parsed + "\"A\""},
      {"group left out, all partial tranches", 1, {5}, all_partial, nullptr,
       "OCMO_STATS:  For deal PLAINDEAL, tranche# 1 (tranche \"A\") is supported by groups "
       "unavailable in partial CDU for ocmomiscp->ocmomisc_alteruse.altu_single_tranche_only = "
       "USE_ALL_PARTCDU_TRANCHES"},
      {"long tranche name", 1, {5}, all_partial, long_name,
       std::string("OCMO_STATS:  For deal PLAINDEAL, tranche# 1 (tranche \"") + long_name +
           "\") is supported by groups unavailable in partial CDU for "
           "ocmomiscp->ocmomisc_alteruse.altu_single_tranche_only = USE_ALL_PARTCDU_TRANCHES"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDeal o;
    ASSERT_NE(o.h, nullptr);
    cmop deal = o.deal();
    ASSERT_NE(deal->altu, nullptr);
    deal->clock.latest_cdu_partial = c.partial_groups.empty() ? 0 : 1;
    deal->clock.partial_cdu_groups = c.partial_groups;
    deal->altu->altu_single_tranche_only = c.request;
    tranche *a = cmo_trancheno_p(deal, 1);
    const cmo_itemname short_name = a->t_name;
    if (c.tranche_longname) {
      // The name in long form: its short field marks it, the text is the test's.
      cm_embed_longname_in_shortname(deal, &a->t_name, CMO_ITEMNAME_SIZE - 1, c.tranche_longname,
                                     static_cast<int32_t>(std::strlen(c.tranche_longname)), 0);
      a->t_name.longname = c.tranche_longname;
    }
    {
      TakingTrap trap(deal);
      EXPECT_EQ(cmoi_validate_for_single_tranche_only_group(deal, c.trno, "OCMO_STATS: "),
                c.message.empty() ? 1 : 0);
      if (c.message.empty()) {
        EXPECT_TRUE(trap.messages.empty());
      } else {
        ASSERT_EQ(trap.messages.size(), 1u);
        EXPECT_EQ(trap.messages[0], c.message);
      }
    }
    // The texts are the test's: the deal must not release them.
    a->t_name = short_name;
    deal->altu->altu_single_tranche_only = nullptr;
  }
}

} // namespace
