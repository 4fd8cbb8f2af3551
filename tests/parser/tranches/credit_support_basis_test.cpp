// The CREDIT_SUPPORT_BASIS record through the dispatcher, and the check of the basis with the
// support basis group list it builds.
#include "parser/tranches/credit_support_basis.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "parser/tranches/class_fixture.h"

namespace {

// Feeds CREDIT_SUPPORT_BASIS and CLASS records to the dispatcher and compares what ends up in the
// deal's credit model and item lists. Parsing and checking are separate steps: dispatch reads the
// records, and cm_validate_credit_support_basis then works on the finished class tree, so the
// groups, the root group and the records have to be in place before it is called. Errors come back
// as a nonzero result from dispatch or land, with the text in msg().
TEST(CreditSupportBasis, RecordCodes) {
  struct Case {
    const char *keyword;
    uint16_t code;
  } cases[] = {
      {"AMB", 5},
      {"AMB_COLLBAL", 5},
      {"DEAL", 1},
      {"POOL_REMIC", 16},
      {"GROUP_AMB", 6},
      {"GROUP_DEAL", 2},
      {"GROUP_CROSSED", 10},
      {"GROUP_AMB_CROSSED", 14},
      {"SHARE_COLLBAL", 64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    ClassDeal d;
    ASSERT_EQ(d.dispatch(std::string("CREDIT_SUPPORT_BASIS ") + c.keyword + "\n"), 0) << d.msg();
    EXPECT_EQ(d.deal.credit_model.cmo_credit_support_basis, c.code);
  }
  // GROUP starts several of the accepted keywords, such as GROUP_AMB, so a prefix match would let
  // it through.
  ClassDeal d;
  EXPECT_NE(d.dispatch("CREDIT_SUPPORT_BASIS GROUP\n"), 0) << "whole words only";
  EXPECT_NE(d.msg().find("Not a valid keyword"), std::string::npos) << d.msg();
}

// FORMULA and FORMULA_WITH_OC take a formula and its ORIG value; a later record replaces the
// earlier one.
TEST(CreditSupportBasis, FormulaAndOrig) {
  ClassDeal d;
  // Both records go to one deal, so the checks below see the second one's values: 160 and
  // 125000.5, not the 250000 of the first.
  ASSERT_EQ(d.dispatch("CREDIT_SUPPORT_BASIS FORMULA = 1 ORIG 250000\n"
                       "CREDIT_SUPPORT_BASIS FORMULA_WITH_OC (1) ORIG 125000.5\n"),
            0)
      << d.msg();
  const cmo_credit_model &m = d.deal.credit_model;
  EXPECT_EQ(m.cmo_credit_support_basis, 160);
  EXPECT_NE(m.cmo_csb_formula, nullptr);
  EXPECT_EQ(m.cmo_csb_orig, 125000.5);
  cm_free_credit_model(&d.deal);
}

// The default basis, and the support basis groups of a ROOTLIST root from its root group.
TEST(CreditSupportBasis, RootlistSupportGroups) {
  struct Case {
    uint8_t kind;
    std::initializer_list<int16_t> constituents;
    std::vector<int16_t> expected;
  } cases[] = {
      {CMO_ROOT_KIND_ROOT_LIST, {4, 7, 9}, {4, 7, 9}},
      {CMO_ROOT_KIND_ROOT, {4, 7, 9}, {1, 2, 3}},
      {CMO_ROOT_KIND_ROOT, {4, 7}, {4, 7}},
  };
  // With ROOT_LIST the constituents are taken as they stand. With ROOT, three constituents for the
  // three subclasses A, B and C give 1, 2, 3, while two constituents, which do not match that
  // count, are used themselves: 4, 7.
  for (const Case &c : cases) {
    ClassDeal d;
    d.abc();
    // The expected lists draw on 1 to 3 as well as on 4, 7 and 9, and v_groups is dereferenced for
    // them below.
    for (int32_t g : {0, 1, 2, 3, 4, 7, 9}) d.add_group(g);
    d.deal.grp.cmo_root_group = d.add_group(10, "", CMO_GROUP_ORDINARY, c.constituents);
    d.deal.grp.cmo_root_kind = c.kind;
    ASSERT_EQ(d.dispatch("CLASS \"A\" = A\nCLASS \"B\" = B\nCLASS \"C\" = C\n"
                         "CLASS \"ROOT\" ROOT_LIST = \"A\" \"B\" \"C\"\n"),
              0)
        << d.msg();
    ASSERT_EQ(d.land([&] { cm_validate_credit_support_basis(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(d.deal.credit_model.cmo_credit_support_basis, 6) << "GROUP_AMB under ROOTLIST";
    const cmo_items &it = d.deal.items;
    EXPECT_EQ(std::vector<int16_t>(it.cmo_support_basis_groups,
                                   it.cmo_support_basis_groups + it.cmo_nsupport_basis_groups),
              c.expected);
    for (int16_t g : c.expected) EXPECT_EQ(d.deal.v_groups[g]->gp_support_role, 1) << g;
  }
  // A ROOT_LIST root group shorter than the root's list of children is refused.
  ClassDeal d;
  d.abc();
  d.add_group(0);
  // This block adds no groups 4 and 7; the expected report is still the count mismatch, two
  // constituents against three subclasses.
  d.deal.grp.cmo_root_group = d.add_group(10, "", CMO_GROUP_ORDINARY, {4, 7});
  d.deal.grp.cmo_root_kind = CMO_ROOT_KIND_ROOT_LIST;
  ASSERT_EQ(d.dispatch("CLASS \"A\" = A\nCLASS \"B\" = B\nCLASS \"C\" = C\n"
                       "CLASS \"ROOT\" ROOT_LIST = \"A\" \"B\" \"C\"\n"),
            0)
      << d.msg();
  EXPECT_NE(d.land([&] { cm_validate_credit_support_basis(&d.deal); }), 0);
  EXPECT_NE(
      d.msg().find("ROOT_LIST root group lists 2 groups, but root class ROOT has 3 subclasses"),
      std::string::npos)
      << d.msg();
}

// Listed groups must be independent, unless the basis is crossed.
TEST(CreditSupportBasis, IndependentGroups) {
  struct Case {
    const char *basis;
    const char *name;
    const char *message; // "" none
  } cases[] = {
      {"GROUP_DEAL", "",
       "Support basis groups must be independent: group 1 is contained in group 3"},
      {"GROUP_DEAL", "G1",
       "Support basis groups must be independent: group G1 is contained in group 3"},
      {"GROUP_CROSSED", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.basis);
    ClassDeal d(CMO_ERRCHK_EXTENDED);
    d.abc();
    d.add_group(0);
    d.add_group(1, c.name);
    // Group 3 holds group 1 and the root lists both, which is the overlap under test. A named
    // group is reported by its name, G1, and an unnamed one by its number.
    d.add_group(3, "", CMO_GROUP_ORDINARY, {1});
    d.deal.grp.cmo_root_group = d.add_group(10, "", CMO_GROUP_ORDINARY, {1, 3});
    d.deal.grp.cmo_root_kind = CMO_ROOT_KIND_ROOT_LIST;
    // Two subclasses match the root group's two constituents, so the count refusal does not get in
    // first.
    ASSERT_EQ(
        d.dispatch(std::string("CREDIT_SUPPORT_BASIS ") + c.basis +
                   "\nCLASS \"A\" = A\nCLASS \"B\" = B\nCLASS \"ROOT\" ROOT_LIST = \"A\" \"B\"\n"),
        0)
        << d.msg();
    const int value = d.land([&] { cm_validate_credit_support_basis(&d.deal); });
    if (!*c.message) {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

} // namespace
