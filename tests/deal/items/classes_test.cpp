// The class record's services: the class vector size and its fixed limit, the principal-only and
// notional predicates, the dummy mark of a subtree, and the release of classes with everything
// they own by the deal teardown.
#include "deal/items/classes.h"

#include <gtest/gtest.h>

#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "deal/record/teardown.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/class_fixture.h"

namespace {

TEST(Classes, VectorSizeIsTheLimitPlusTheTranches) {
  ClassDeal d;
  d.abc();
  EXPECT_EQ(d.deal.items.cmo_class_limit, 0);
  EXPECT_EQ(cm_get_max_class_vectsize(&d.deal), 204) << "the default limit 200 and 4 tranches";
  EXPECT_EQ(d.deal.items.cmo_class_limit, 200) << "asking fixes the limit";
  ClassDeal e;
  e.abc();
  e.deal.items.cmo_class_limit = 10; // DEFINE SETTINGS MAX_CLASS_VECTSIZE 10
  EXPECT_EQ(cm_get_max_class_vectsize(&e.deal), 14);
}

// (block coupon, floats, notional) of the class's one block -> pure PO, pure notional.
TEST(Classes, PurePrincipalOnlyAndPureNotional) {
  struct Case {
    double coupon;
    int8_t floats;
    uint8_t notional;
    int po, ntl;
    const char *why;
  } cases[] = {
      {0.0, 0, 0, 1, 0, "coupon 0, fixed: principal-only"},
      {0.0, 1, 0, 0, 0, "a floater is not principal-only even at 0"},
      {5.0, 0, 0, 0, 0, "a coupon"},
      {0.0, 0, 3, 1, 1, "notional without coupon"},
      {5.0, 0, 1, 0, 1, "notional with a coupon"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ClassDeal d;
    d.abc();
    d.nth(2)->blk_origcpn = c.coupon;
    d.nth(2)->blk_float = c.floats;
    d.nth(2)->blk_notional = c.notional;
    // The parent holds its subclass's blocks, so it answers as the subclass does.
    ASSERT_EQ(d.dispatch("CLASS \"K\" = B\nCLASS \"P\" = \"K\"\n"), 0) << d.msg();
    EXPECT_EQ(class_is_pure_po(d.cls("K")), c.po);
    EXPECT_EQ(class_is_pure_notional(d.cls("K")), c.ntl);
    EXPECT_EQ(class_is_pure_po(d.cls("P")), c.po);
    EXPECT_EQ(class_is_pure_notional(d.cls("P")), c.ntl);
  }
  const cmo_class empty;
  EXPECT_EQ(class_is_pure_po(&empty), 1) << "a class without blocks";
  EXPECT_EQ(class_is_pure_notional(&empty), 1);
}

// ALLOCATION makes every member subclass dummy with its whole subtree.
TEST(Classes, DummySubtrees) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"A\" = A\nCLASS \"B\" = B\nCLASS \"AB\" = \"A\" \"B\"\n"
                       "CLASS \"C\" = C\nCLASS \"T\" ALLOCATION = \"AB\" \"C\"\n"),
            0)
      << d.msg();
  for (const char *name : {"A", "B", "AB", "C"})
    EXPECT_EQ(d.cls(name)->class_role_bits & CMO_CLASS_DUMMY, CMO_CLASS_DUMMY) << name;
  EXPECT_EQ(d.cls("T")->class_role_bits & CMO_CLASS_DUMMY, 0);
  // Without balances the allocation goes down the first dummy subclass at each level.
  d.cls("T")->class_alloc_princ = 100;
  cm_do_dummy_subclasses(&d.deal, d.cls("T"));
  for (const char *name : {"AB", "A"}) EXPECT_EQ(d.cls(name)->class_alloc_princ, 100) << name;
  for (const char *name : {"B", "C"}) EXPECT_EQ(d.cls(name)->class_alloc_princ, 0) << name;
  EXPECT_EQ(d.cls("T")->class_distrib_class, CMO_CS_RULES);
}

// The deal teardown releases the class list with its vectors, expressions and long names, and
// the class look-up vectors (the sanitizer build's leak check sees anything left).
TEST(Classes, DealTeardownReleasesTheClasses) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  cmop deal = d.deal;
  classp c = cm_append_class(deal);
  ASSERT_NE(c, nullptr);
  const int32_t size = cm_get_max_class_vectsize(deal);
  c->class_vblocks = cmo_alloc_vector<blkp>(deal, size);
  c->class_vsub = cmo_alloc_vector<classp>(deal, size);
  c->class_vmember_pct = cmo_alloc_vector<double>(deal, size);
  c->class_vblk_negated = cmo_alloc_vector<uint8_t>(deal, size);
  c->class_support_bal_expr = cm_pars_expr_str(deal, "1+2");
  cm_glue_itemname(deal, &c->class_name, 20, CMO_KEEP_COPY, "", "A_CLASS_NAME_LONGER_THAN_TWENTY");
  ASSERT_NE(c->class_name.longname, nullptr);
  cm_append_class(deal);
  deal->items.cmo_vclasses = cmo_alloc_vector<classp>(deal, 4);
  deal->items.cmo_nvclasses = 2;
  cm_free(deal, 1);
  EXPECT_EQ(deal->items.cmo_classp_list, nullptr);
  EXPECT_EQ(deal->items.cmo_vclasses, nullptr);
}

} // namespace
