// The collateral group tree after parsing: the root, the tree checks with their messages, the
// association maps, the interest-shortfall defaults and the servicer-advance settings.
#include "parser/validation/group_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <string>

#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "parser/records/deal_facts.h"
#include "parser/tranches/group_declarations.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/validation/group_associations.h"
#include "parser/validation/group_currencies.h"
#include "parser/validation/listed_group_cover.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "deal/items/independent_groups.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/prepay_curves.h"
#include "support/taking_trap.h"

namespace {

struct TreeDeal : TrancheDeal {
  explicit TreeDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.deal_name = "TREE";
    add_group(0);
  }
  group *g(int32_t no) { return deal.v_groups[no]; }
  group *ground(int32_t no) {
    group *x = add_group(no);
    x->gp_skip = 2;
    return x;
  }
  group *parent(int32_t no, std::initializer_list<int32_t> subs) {
    group *x = no == 0 ? g(0) : add_group(no);
    for (int32_t s : subs) cm_add_subgroup(&deal, x, g(s));
    return x;
  }
  void declare_root(group *r, uint8_t kind = CMO_ROOT_KIND_ROOT) {
    deal.grp.cmo_root_group = r;
    deal.grp.cmo_root_kind = kind;
  }
  int tree() {
    return land([&] {
      cm_make_root_group(&deal);
      cm_validate_group_tree(&deal);
    });
  }
};

TEST(GroupTree, RootGroup) {
  {
    // No GROUP records: group 0 holds the collateral and is the root without subgroups.
    TreeDeal d;
    d.g(0)->gp_skip = 2;
    ASSERT_EQ(d.land([&] { cm_finalize_groups(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(d.deal.grp.cmo_root_group, d.g(0));
    EXPECT_EQ(d.g(0)->gp_nsubgroups, 0);
    EXPECT_EQ(d.deal.groups_final, 2);
    ASSERT_NE(d.g(0)->g_assoc, nullptr);
    EXPECT_EQ(d.g(0)->g_assoc[0], CMO_ASSOC_SELF);
  }
  {
    // Without a root declaration group 0 stands over every ground group, in number order.
    TreeDeal d;
    d.ground(1);
    d.ground(2);
    ASSERT_EQ(d.tree(), 0) << d.msg();
    EXPECT_EQ(d.g(0)->gp_nsubgroups, 2);
    EXPECT_EQ(d.g(0)->gp_vsubgroups[0], 1);
    EXPECT_EQ(d.g(0)->gp_vsubgroups[1], 2);
  }
  {
    // A declared root other than 0 becomes group 0's only subgroup; its order is kept.
    TreeDeal d;
    d.ground(1);
    d.ground(2);
    d.declare_root(d.parent(3, {2, 1}));
    ASSERT_EQ(d.tree(), 0) << d.msg();
    EXPECT_EQ(d.deal.grp.cmo_root_group, d.g(0));
    ASSERT_EQ(d.g(0)->gp_nsubgroups, 1);
    EXPECT_EQ(d.g(0)->gp_vsubgroups[0], 3);
    EXPECT_EQ(d.g(3)->gp_vsubgroups[0], 2);
  }
}

TEST(GroupTree, TreeChecks) {
  struct Case {
    std::function<void(TreeDeal &)> build;
    const char *message;
    const char *why;
  } cases[] = {
      {[](TreeDeal &d) {
         d.ground(1);
         d.ground(3);
       },
       "GROUP 2 is missing in deal TREE - should have all groups up to GROUP 3 ", "a gap"},
      {[](TreeDeal &d) {
         d.ground(1);
         d.ground(2);
         d.declare_root(d.parent(3, {1}));
       },
       "No path from ground group GROUP 2(2) to root", "a ground group outside the root"},
      {[](TreeDeal &d) {
         d.ground(1);
         d.parent(0, {1});
       },
       "Group 0 declared, but not as ROOT group", "group 0 with subgroups, not declared root"},
      {[](TreeDeal &d) {
         d.g(0)->gp_skip = 2;
         d.ground(1);
       },
       "Deal uses GROUPs, so each collateral item must relate to a GROUP. At least one collateral "
       "item has no GROUP tag.",
       "untagged collateral beside groups"},
      {[](TreeDeal &d) {
         d.ground(1);
         group *g2 = d.ground(2);
         d.declare_root(d.parent(3, {1, 2}));
         cm_add_subgroup(&d.deal, g2, d.g(1));
       },
       "Multiple paths to root at GROUP 1(1)", "a ground group under another"},
      {[](TreeDeal &d) {
         d.ground(1);
         d.declare_root(d.parent(2, {1}));
         d.parent(3, {});
       },
       "GROUP 3 used in deal TREE, but has no collateral", "a middle group without members"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    {
      TreeDeal d;
      c.build(d);
      EXPECT_NE(d.tree(), 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
    // When a trap takes the error the check goes on safely to its end.
    TreeDeal d;
    c.build(d);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(d.tree(), 0) << d.msg();
    EXPECT_TRUE(trap.took(c.message));
  }
}

// A group whose (digit) name is another group's number, reported at EXTENDED for recent deals.
TEST(GroupTree, NumericalNames) {
  for (int32_t level : {12, 10}) {
    TreeDeal d(level);
    d.deal.settle_date = 20240101;
    d.ground(1);
    group *g2 = d.ground(2);
    ItemModel::set_name(g2->gp_name, "1");
    const int r = d.tree();
    if (level == 12) {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find("Group number 2 was given the name \"1\" - groups with numerical "
                             "names must not disagree with their assigned group numbers."),
                std::string::npos)
          << d.msg();
    } else {
      EXPECT_EQ(r, 0) << d.msg();
    }
  }
}

// INTEREST_SHORTFALL rules on group 1 and, two levels below it (through group 3 or 4, which
// have none), rules or an external credit target.
TEST(GroupTree, InterestShortfallPlacement) {
  struct Case {
    int32_t below;
    bool credit; // the group below is an external credit target rather than having rules
    const char *message;
  } cases[] = {
      {5, false, "GROUP 5 may not have INTEREST_SHORTFALL rules, because its parent GROUP 1 has "
                 "INTEREST_SHORTFALL rules"},
      {6, true, "GROUP 6 may not be a target of an external credit enhancement, because its parent "
                "GROUP 1 has INTEREST_SHORTFALL rules"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    TreeDeal d;
    d.ground(5);
    d.ground(6);
    d.parent(3, {5});
    d.parent(4, {6});
    d.declare_root(d.parent(1, {3, 4}));
    d.g(1)->grp_has_intshort = 1;
    (c.credit ? d.g(c.below)->gp_has_credit : d.g(c.below)->grp_has_intshort) = 1;
    EXPECT_NE(d.land([&] { cm_validate_cf_adjustment(&d.deal, d.g(1)); }), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
  // Group 0 of a deal whose root class distributes by ROOT_LIST takes neither.
  for (bool credit : {false, true}) {
    TreeDeal d;
    cmo_class root;
    root.class_distrib_class = 4;
    d.deal.items.cmo_root_classp = &root;
    (credit ? d.g(0)->gp_has_credit : d.g(0)->grp_has_intshort) = 1;
    EXPECT_NE(d.land([&] { cm_validate_cf_adjustment(&d.deal, d.g(0)); }), 0);
    const std::string expect = std::string("GROUP 0 may not have ") +
                               (credit ? "EXTERNAL CREDIT" : "INTEREST_SHORTFALL Compensate RULES") +
                               ", because its subgroups are ROOT_LIST";
    EXPECT_NE(d.msg().find(expect), std::string::npos) << d.msg();
    d.deal.items.cmo_root_classp = nullptr;
  }
}

TEST(GroupTree, DefaultInterestShortfallEntries) {
  for (uint8_t ssra : {0, 1}) {
    TreeDeal d;
    d.ground(1)->grp_has_intshort = 1;
    d.ground(2);
    d.deal.sect.cmo_uses_ssra = ssra;
    d.land([&] { cm_finalize_intshort(&d.deal); });
    EXPECT_EQ(d.g(1)->sect.grp_intshort_rules[0], nullptr) << "a group with rules keeps its own";
    for (int32_t part = 0; part < CMO_N_INTSHORT_PARTS; ++part) {
      const cmo_intshort_rule *r = d.g(2)->sect.grp_intshort_rules[part];
      ASSERT_EQ(r != nullptr, part < 3 || ssra) << part;
      if (!r) continue;
      EXPECT_EQ(r->part, part);
    }
  }
}

TEST(GroupTree, AssociationMaps) {
  TreeDeal d;
  d.ground(1);
  d.ground(2);
  d.ground(3);
  d.declare_root(d.parent(4, {1, 2}));
  d.parent(5, {3});
  cm_add_subgroup(&d.deal, d.g(4), d.g(5));
  // A subset group over group 2, and an XRS pseudo group over groups 1 and 2.
  group *s = d.add_group(6, "", CMO_GROUP_SUBSET);
  s->gp_formula = const_cast<char *>("1");
  cm_add_subgroup(&d.deal, s, d.g(2));
  group *p = d.add_group(7, "", CMO_GROUP_XRS);
  cm_add_subgroup(&d.deal, p, d.g(1));
  cm_add_subgroup(&d.deal, p, d.g(2));
  ASSERT_EQ(d.land([&] {
    cm_make_root_group(&d.deal);
    cm_build_group_association_map(&d.deal);
  }), 0)
      << d.msg();
  auto at = [&](int32_t a, int32_t b) { return d.g(a)->g_assoc[b]; };
  EXPECT_EQ(at(0, 0), CMO_ASSOC_SELF);
  EXPECT_EQ(at(0, 1) & CMO_ASSOC_BELOW, CMO_ASSOC_BELOW);
  EXPECT_EQ(at(1, 0) & CMO_ASSOC_ABOVE, CMO_ASSOC_ABOVE);
  EXPECT_EQ(at(3, 4) & CMO_ASSOC_ABOVE, CMO_ASSOC_ABOVE) << "above at two levels";
  EXPECT_EQ(at(4, 3) & CMO_ASSOC_BELOW, CMO_ASSOC_BELOW);
  EXPECT_EQ(at(1, 3), 0) << "siblings are unrelated";
  EXPECT_EQ(at(2, 6) & CMO_ASSOC_SUBSET_USER, CMO_ASSOC_SUBSET_USER);
  EXPECT_EQ(at(6, 2) & CMO_ASSOC_SUBSET_SOURCE, CMO_ASSOC_SUBSET_SOURCE);
  // The pseudo group has what both its subgroups have for group 4 (above), never the self bit,
  // and group 4 sees it below.
  EXPECT_EQ(at(7, 4) & CMO_ASSOC_ABOVE, CMO_ASSOC_ABOVE);
  EXPECT_EQ(at(7, 4) & CMO_ASSOC_SELF, 0);
  EXPECT_EQ(at(7, 1) & CMO_ASSOC_SELF, 0);
  EXPECT_EQ(at(4, 7) & CMO_ASSOC_BELOW, CMO_ASSOC_BELOW);
  EXPECT_EQ(at(7, 7) & CMO_ASSOC_SELF, CMO_ASSOC_SELF);
  s->gp_formula = nullptr;
  // A rebuild starts from fresh maps.
  d.g(1)->g_assoc[3] = 0x80;
  ASSERT_EQ(d.land([&] { cm_build_group_association_map(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(at(1, 3), 0);
}

// Reserved slots: the table grows past the highest group by n (cut so that no number passes
// 383), the new slots stay empty, the added-item count grows, and the built maps grow with the
// table (read here at the new last entry, which ASan would catch past a map's end).
TEST(GroupTree, ReservedSubsetGroupSlots) {
  struct Case {
    int32_t top, n;
    int32_t reserved; // 0: nothing changes
  } cases[] = {{2, 5, 5}, {250, 200, 133}, {2, 0, 0}, {2, -3, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + " + " + std::to_string(c.n));
    TreeDeal d;
    d.ground(c.top);
    d.deal.max_n_addl_items = 4;
    ASSERT_EQ(d.land([&] {
      cm_make_root_group(&d.deal);
      cm_build_group_association_map(&d.deal);
    }), 0) << d.msg();
    ASSERT_EQ(d.land([&] { cm_premake_addl_subset_groups(&d.deal, c.n); }), 0) << d.msg();
    EXPECT_EQ(d.deal.top_groupno, c.top);
    EXPECT_EQ(d.deal.grp.n_reserved_groups, c.reserved);
    EXPECT_EQ(d.deal.max_n_addl_items, 4 + c.reserved);
    const int32_t cap = c.top + c.reserved;
    EXPECT_EQ(d.deal.max_groupno, cap);
    for (int32_t no = c.top + 1; no <= cap; ++no) EXPECT_EQ(d.deal.v_groups[no], nullptr);
    EXPECT_EQ(d.g(0)->g_assoc[cap + 1], 0);
    EXPECT_EQ(d.g(0)->g_assoc[0], CMO_ASSOC_SELF) << "rebuilt, not only grown";
  }
}

// A parent's PREPAY PPC and DRAW_PPC curves reach the subgroups that have none as deep copies
// (the teardown releases each group's curves, so a shared copy would be released twice); a
// subgroup's own curve stays.
TEST(GroupTree, SubgroupsCopyTheParentsCurves) {
  TreeDeal d;
  d.ground(1);
  d.ground(2);
  d.declare_root(d.parent(3, {1, 2}));
  ASSERT_EQ(d.land([&] { cm_make_root_group(&d.deal); }), 0) << d.msg();
  const auto curve = [&](const char *name, double start, int32_t nramp) {
    ppc *c = cmo_alloc_record<ppc>(&d.deal);
    *c = ppc{nramp, start, 6.0, 0.2, 0.0, cmo_copy_text(&d.deal, name), nullptr, 12, 1};
    if (nramp > 0) {
      c->ppc_ramp = cmo_alloc_vector<double>(&d.deal, nramp + 2);
      for (int32_t i = 0; i < nramp; ++i) c->ppc_ramp[i] = start + i;
    }
    return c;
  };
  d.g(3)->run.gp_ppcp = curve("RAMPED", 1.0, 3);
  d.g(3)->run.gp_draw_ppcp = curve("DRAWS", 2.0, 0);
  d.g(2)->run.gp_ppcp = curve("OWN", 9.0, 0);
  ASSERT_EQ(d.land([&] { cm_refresh_pricing_units(&d.deal); }), 0) << d.msg();
  const ppc *p1 = d.g(1)->run.gp_ppcp;
  ASSERT_NE(p1, nullptr);
  EXPECT_NE(p1, d.g(3)->run.gp_ppcp);
  EXPECT_NE(p1->ppc_name, d.g(3)->run.gp_ppcp->ppc_name);
  EXPECT_STREQ(p1->ppc_name, "RAMPED");
  EXPECT_EQ(p1->ppc_rise_pers, 3);
  EXPECT_EQ(p1->ppc_speed_type, 12);
  EXPECT_EQ(p1->ppc_ignore_age, 1);
  ASSERT_NE(p1->ppc_ramp, nullptr);
  EXPECT_NE(p1->ppc_ramp, d.g(3)->run.gp_ppcp->ppc_ramp);
  EXPECT_EQ((std::vector<double>(p1->ppc_ramp, p1->ppc_ramp + 3)), (std::vector<double>{1, 2, 3}));
  EXPECT_STREQ(d.g(2)->run.gp_ppcp->ppc_name, "OWN");
  for (int32_t no : {1, 2}) {
    const ppc *draw = d.g(no)->run.gp_draw_ppcp;
    ASSERT_NE(draw, nullptr);
    EXPECT_NE(draw, d.g(3)->run.gp_draw_ppcp);
    EXPECT_EQ(draw->ppc_ramp, nullptr);
    EXPECT_EQ(draw->ppc_start, 2.0);
  }
}

TEST(GroupTree, ServicerAdvance) {
  constexpr int8_t A = CMO_SERVICER_ADVANCE_ALWAYS, N = CMO_SERVICER_ADVANCE_NEVER, U = 0;
  struct Case {
    std::vector<int8_t> given; // groups 0 .. 3: 0 over 3, 3 over 1 and 2
    std::vector<int8_t> expect;
    const char *message;
    const char *why;
  } cases[] = {
      {{A, U, U, U}, {A, A, A, A}, nullptr, "ALWAYS on group 0 reaches every group"},
      {{U, A, N, U}, {-1, A, N, -1}, nullptr, "subgroups that differ under unset parents"},
      {{U, A, A, U}, {A, A, A, A}, nullptr, "agreeing subgroups"},
      {{U, N, U, A}, {}, "SERVICER_ADVANCE flag of GROUP 1 mismatch with parent group",
       "NEVER under ALWAYS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TreeDeal d;
    d.ground(1);
    d.ground(2);
    d.declare_root(d.parent(3, {1, 2}));
    ASSERT_EQ(d.land([&] { cm_make_root_group(&d.deal); }), 0) << d.msg();
    d.deal.hdr.servicer_advance = c.given;
    const int r = d.land([&] { cm_refresh_group_sevicer_advance(&d.deal); });
    if (c.message) {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
      continue;
    }
    ASSERT_EQ(r, 0) << d.msg();
    EXPECT_EQ(d.deal.hdr.servicer_advance, c.expect);
  }
}

// The walk: subgroups first, each collected once; a cycle is reported; group 0 alone does nothing;
// without steps the standard ones are not built yet.
TEST(GroupTree, RefreshWalk) {
  static std::vector<std::pair<int32_t, int32_t>> collected;
  collected.clear();
  TreeDeal d;
  d.ground(1);
  d.ground(2);
  d.parent(3, {1, 2});
  d.parent(0, {3});
  ASSERT_EQ(d.land([&] {
    cm_refresh_group_tree(&d.deal, 0, 0, nullptr, [](cmop, group *) {},
                          [](cmop, group *p, group *c) { collected.emplace_back(p->gp_no, c->gp_no); });
  }), 0)
      << d.msg();
  EXPECT_EQ(collected, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {3, 2}, {0, 3}}));
  EXPECT_NE(d.land([&] { cm_refresh_group_tree(&d.deal, 0, 0, nullptr, nullptr, nullptr); }), 0);
  EXPECT_NE(d.msg().find("cm_reset_group of group 0 is not supported yet"), std::string::npos) << d.msg();
  cm_add_subgroup(&d.deal, d.g(1), d.g(3));
  d.g(1)->gp_skip = 0;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.land([&] {
    cm_refresh_group_tree(&d.deal, 0, 0, nullptr, [](cmop, group *) {}, [](cmop, group *, group *) {});
  }), 0)
      << d.msg();
  EXPECT_TRUE(trap.took("3 is dependent directly/indirectly on itself"));
  TreeDeal single;
  EXPECT_EQ(single.land([&] { cm_refresh_group_tree(&single.deal, 0, 0, nullptr, nullptr, nullptr); }), 0);
}

} // namespace

// PROSPECTUS_GROUPS at level 10: every ground group under exactly one listed group, no listed
// group under another, every listed group in the tree; the walk's marks are put back.
TEST(GroupTree, ProspectusGroups) {
  struct Case {
    std::initializer_list<int32_t> listed;
    bool extra_listed_outside; // a listed group 7 over ground group 3, outside the root
    const char *message;       // nullptr: no report
  } cases[] = {
      {{4, 5}, false, nullptr},
      {{0}, false, nullptr},
      {{4}, false, "GROUP 3 not covered by PROSPECTUS_GROUP list"},
      {{0, 4}, false, "conflicting PROSPECTUS_GROUP setting for GROUP 4 and group GROUP 0"},
      {{4, 5}, true, "GROUP 7 in PROSPECTUS_GROUP list but not in primary group tree"},
  };
  for (const Case &c : cases) {
    TreeDeal d(10);
    d.deal.define.prospectus_groups_defined = 1;
    d.ground(1);
    d.ground(2);
    d.ground(3);
    d.parent(4, {1, 2});
    d.parent(5, {3});
    d.declare_root(d.parent(6, {4, 5}));
    if (c.extra_listed_outside) d.parent(7, {3})->gp_prospectus = CMO_GROUP_LISTED;
    for (int32_t no : c.listed) d.g(no)->gp_prospectus = CMO_GROUP_LISTED;
    const int r = d.tree();
    if (!c.message) {
      EXPECT_EQ(r, 0) << d.msg();
      EXPECT_EQ(d.g(1)->gp_prospectus, CMO_GROUP_UNLISTED) << "unlisted groups are marked";
    } else {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
    for (int32_t no : c.listed) EXPECT_EQ(d.g(no)->gp_prospectus, CMO_GROUP_LISTED);
  }
  // Below level 10 nothing is checked.
  TreeDeal d(0);
  d.deal.define.prospectus_groups_defined = 1;
  d.ground(1);
  EXPECT_EQ(d.tree(), 0) << d.msg();
}

// Currencies: a subset group's currency is its ground groups'; cash flows collected into a
// parent in another currency need the deal's exchange rate for the pair.
TEST(GroupTree, Currencies) {
  currency_rec usd{}, eur{};
  usd.code = const_cast<char *>("USD");
  eur.code = const_cast<char *>("EUR");
  struct Case {
    currency_rec *deal_currency;
    bool info_only;
    bool rate;
    const char *message;
  } cases[] = {
      {&usd, false, false, "SUBSET GROUP 3 and GROUND GROUP 1 must have same currency designation"},
      {&eur, true, false, nullptr},
      {&usd, true, false, "SUBSET GROUP 3 and GROUND GROUP 1 must have same currency designation"},
  };
  for (const Case &c : cases) {
    TreeDeal d;
    d.deal.run.deal_currency = c.deal_currency;
    d.deal.run.first_currency = &usd;
    d.deal.run.subset_currency_info_only = c.info_only;
    d.ground(1)->run.gp_currency = &eur;
    d.ground(2)->run.gp_currency = &eur;
    group *s = d.add_group(3, "", CMO_GROUP_SUBSET);
    s->gp_formula = const_cast<char *>("1");
    s->run.gp_currency = &usd;
    cm_add_subgroup(&d.deal, s, d.g(1));
    const int r = d.tree();
    s->gp_formula = nullptr;
    if (!c.message) {
      EXPECT_EQ(r, 0) << d.msg();
    } else {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
  }
  for (bool rate : {false, true}) {
    TreeDeal d;
    d.deal.run.deal_currency = &usd;
    d.deal.run.first_currency = &usd;
    d.ground(1)->run.gp_currency = &eur;
    d.ground(2);
    if (rate) cm_forex_update_data(&d.deal, &usd, &eur, 20240101, 0.9, 1, 4);
    const int r = d.land([&] {
      cm_make_root_group(&d.deal);
      cm_refresh_group_tree(&d.deal, 0, 0, nullptr, &cm_resetg_currency_qa,
                            &cm_collectg_currency_qa);
    });
    if (rate) {
      EXPECT_EQ(r, 0) << d.msg();
    } else {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find("CURR_EXCHANGE_RATE [USD,EUR] required to collect CF from GROUP 1 "
                             "to GROUP 0"),
                std::string::npos)
          << d.msg();
    }
    cm_free_forex_deal_lists(&d.deal); // the fixture's teardown leaves the deal's rate lists
  }
}

// COLLAT_GROUPS INDEPENDENT at level 1: ground groups without an association, a parent a
// tranche pays from without one, and a subgroup outside the parent's association.
TEST(GroupTree, IndependentGroups) {
  struct Case {
    std::initializer_list<int16_t> ground_set, parent_set;
    bool keep_all;
    const char *message; // nullptr: no report
  } cases[] = {
      {{}, {}, false,
       "For deal TREE ground GROUP 1 is missing from COLLAT_GROUPS INDEPENDENT list"},
      {{1, 2}, {}, false, "For deal TREE  GROUP 3 is missing from COLLAT_GROUPS INDEPENDENT list"},
      {{1, 2}, {3, 1}, false,
       "For deal TREE  GROUP 3 has a subgroup: GROUP 2 not marked as an independent in "
       "COLLAT_GROUPS INDEPENDENT list"},
      {{1, 2}, {3, 1, 2}, false, nullptr},
      {{}, {}, true, nullptr},
  };
  for (const Case &c : cases) {
    TreeDeal d(1);
    d.deal.deal_name = "TREE";
    d.deal.grp.has_independent_groups = 1;
    OCMOMISC_ALTEROPT keep{};
    keep.alto_keep_independent_groups = c.keep_all;
    d.deal.alteropt = &keep;
    d.ground(1);
    d.ground(2);
    d.declare_root(d.parent(3, {1, 2}));
    d.add_tranche(1, "A", 1, 3);
    std::vector<int16_t> ground(c.ground_set), parent(c.parent_set);
    for (std::vector<int16_t> *set : {&ground, &parent})
      if (!set->empty())
        cm_set_assoc_groups(&d.deal, static_cast<int16_t>(set->size()), set->data());
    const int r = d.tree();
    d.deal.alteropt = nullptr;
    if (!c.message) {
      EXPECT_EQ(r, 0) << d.msg();
    } else {
      EXPECT_NE(r, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
  }
}

// XRS_IO_RATE of the collateral in a deal without XRS bands, reported at level 1.
TEST(GroupTree, XrsIoRateWithoutXrs) {
  for (int32_t level : {1, 0}) {
    TreeDeal d(level);
    d.g(0)->gp_skip = 2;
    d.deal.items.coll_need_flags = CMO_COLL_SYM_XRS_IO_RATE;
    const int r = d.land([&] { cm_finalize_groups(&d.deal); });
    if (level == 1) {
      EXPECT_NE(d.msg().find("XRS_IO_RATE functions cannot be used in deals without XRS"),
                std::string::npos)
          << d.msg();
      EXPECT_NE(r, 0);
    } else {
      EXPECT_EQ(r, 0) << d.msg();
    }
  }
}
