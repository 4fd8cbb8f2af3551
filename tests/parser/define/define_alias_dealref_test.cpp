// DEFINE ALIAS and DEFINE DEALREF: the deal-name alias, the child-deal reference with its
// options, repeats, and the refusals.
#include "parser/define/define_alias.h"
#include "parser/define/define_dealref.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/dealrefs.h"
#include "parser/define/define_fixture.h"

// Before a definition there is no alias and the lookup gives null. DEALNAME and DEALNAMES are both
// accepted, and a second alias is no error, but the first one, OTHER1, stays in force.
TEST(DefineAlias, TheFirstDealNameAliasServes) {
  DefineDeal d(0);
  EXPECT_EQ(cm_alias_dealname(&d.deal), nullptr);
  ASSERT_EQ(d.dispatch("DEFINE ALIAS DEALNAME \"OTHER1\"\nDEFINE ALIAS DEALNAMES \"OTHER2\"\n"), 0)
      << d.msg();
  ASSERT_NE(cm_alias_dealname(&d.deal), nullptr);
  EXPECT_STREQ(cm_alias_dealname(&d.deal), "OTHER1");
  DefineDeal bad(0);
  expect_refused(bad, [&] { return bad.dispatch("DEFINE ALIAS NAME \"X\"\n"); },
                 "Not a valid keyword", "another kind");
}

TEST(DefineDealref, ReferencesAndOptions) {
  DefineDeal d(0);
  // CHILD1 comes twice with different options. They add up: the third record sets two more and
  // must not clear dr_make_collat_tr from the first.
  ASSERT_EQ(d.dispatch("DEFINE DEALREF \"CHILD1\" WHOLE_DEAL INTERNAL MAKE_COLLAT_TR\n"
                       "DEFINE DEALREF \"CHILD2\" PARSE_WITH_COLLAT CDP_DATE 20240115\n"
                       "DEFINE DEALREF \"CHILD1\" CDP_USE_ACTFACTOR USE_PRICING_SETTINGS\n"),
            0)
      << d.msg();
  ASSERT_EQ(d.deal.coll.dealrefs.size(), 2u) << "the same child updates its one record";
  const cmo_dealref *c1 = cm_find_dealref(&d.deal, "CHILD1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->dr_make_collat_tr, 1);
  EXPECT_EQ(c1->dr_cdp_use_actfactor, 1);
  EXPECT_EQ(c1->dr_use_pricing_settings, 1);
  // No CDP_DATE was given for this child, and the date of CHILD2 must not reach it.
  EXPECT_EQ(c1->dr_cdp_date, 0);
  // The kinds are bits, so this tests only the one set by a DEFINE record.
  EXPECT_NE(c1->dr_kinds & CMO_DEALREF_KIND_DEFINE, 0);
  const cmo_dealref *c2 = cm_find_dealref(&d.deal, "CHILD2");
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->dr_cdp_date, 20240115);
  EXPECT_EQ(c2->dr_make_collat_tr, 0);

  DefineDeal bad(0);
  // Unknown options are refused, not skipped.
  expect_refused(bad, [&] { return bad.dispatch("DEFINE DEALREF \"C\" SHARED\n"); },
                 "Not a valid keyword", "an unknown option");
}
