// Class setting defaults through the class trees, subordination links and the combined-class
// and DISTRIB_CLASS AUTO checks.
#include "deal/items/class_defaults.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"

namespace {

// Two ground classes with one block each sit under TOP, which alone carries explicit write-down
// settings. The checks tell apart what TOP passes down, what a ground class sets for itself first,
// and what is never passed on.
TEST(ClassDefaults, TopGroundAndInheritedSettings) {
  ItemModel m;
  m.add_tranche(1, "A", 1);
  m.add_tranche(2, "P", 1);
  m.blk(2)->blk_declared = 0; // a PSEUDO tranche's block
  classp real = m.add_class("REAL", {1});
  classp pseudo = m.add_class("PSEUDO", {2});
  pseudo->class_waterfall = 2; // SHARE is overridden on a ground class
  classp top = m.add_class("TOP", {}, {real, pseudo});
  top->class_writedown_limit = CMO_WDLIMIT_OPTIMAL;
  top->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
  top->class_calc_wdbalint = 1;
  cmo_setdef_all_classes(&m.deal);
  cmo_release(&m.deal, m.deal.items.cmo_vtop_classes); // the top classes it made

  const cmo_class &t = *top;
  EXPECT_EQ(t.class_distrib_class, CMO_CS_SUBORD);
  EXPECT_EQ(t.class_waterfall, CMO_WATERFALL_SUBORD);
  for (int k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    // Only the interest and coupon-cap shortfalls default to being paid back; no kind defaults to
    // earning interest.
    const bool paid = k == CMO_SHORTFALL_INTEREST || k == CMO_SHORTFALL_COUPONCAP;
    EXPECT_EQ(t.class_shortfalls_payback[k], paid ? CMO_TRUE_CODE : CMO_FALSE_CODE) << k;
    EXPECT_EQ(t.class_shortfalls_earn_int[k], CMO_FALSE_CODE) << k;
  }
  EXPECT_EQ(t.class_credit_support_pct_rounding, 0.0);
  EXPECT_EQ(t.class_propagate_payment, 3);

  EXPECT_EQ(real->class_distrib_class, CMO_CS_PRORATA) << "one block of a real tranche";
  EXPECT_EQ(pseudo->class_distrib_class, CMO_CS_RULES) << "one block of a PSEUDO tranche";
  EXPECT_EQ(pseudo->class_waterfall, CMO_WATERFALL_RULES) << "WATERFALL SHARE becomes RULES";
  EXPECT_EQ(real->class_writedown_limit, CMO_WDLIMIT_NONE) << "OPTIMAL is not inherited";
  // TOP holds PRORATA_BY_GROUP, but the ground class already has its own default by the time
  // inheritance runs, so TOP's value does not replace it.
  EXPECT_EQ(real->class_writedown_bal, CMO_WDBAL_PRORATA) << "leaf default before inheritance";
  // The test never sets this field, so the 1 comes from the defaults: TOP has to receive its own
  // before its children inherit.
  EXPECT_EQ(real->class_princ_short_alloc, 1) << "inherited from the top class";
  EXPECT_EQ(real->class_calc_wdbalint, 1);
}

// Sub-classes are listed from senior to junior, and each links to the next one that qualifies. A
// skips the notional N and links to B, and B, being last, links to nothing. Under a DRF pseudo
// parent no links are made.
TEST(ClassDefaults, SubordinationLinks) {
  for (bool drf : {false, true}) {
    ItemModel m;
    m.add_tranche(1, "A", 3);
    classp a = m.add_class("A", {1});
    classp n = m.add_class("N", {2});
    m.blk(2)->blk_notional = 1; // notional with the deal: does not qualify
    classp b = m.add_class("B", {3});
    classp top = m.add_class("TOP", {}, {a, n, b});
    top->class_pseudo_kind = drf ? CMO_CLASS_PSEUDO_DRF : CMO_CLASS_NOT_PSEUDO;
    cmo_setdef_tree(&m.deal, top);
    EXPECT_EQ(a->class_next_junior, drf ? nullptr : b) << "drf " << drf;
    EXPECT_EQ(n->class_next_junior, nullptr);
    EXPECT_EQ(b->class_next_junior, nullptr);
  }
}

// In the first row the marks 0 and 99 make two sub-classes that are not notional on one basis, so
// COMB needs an explicit setting. In the last row only S1, with mark 0, is left, and the check
// passes.
TEST(ClassDefaults, CombinedClassCheckAndAuto) {
  struct Case {
    int32_t level;
    int32_t marks[3];
    bool error;
    const char *reason;
  } cases[] = {
      {12, {0, 99, 5}, true, "two sub-classes not notional on one basis"},
      {10, {0, 99, 5}, false, "below EXTENDED no check"},
      {12, {0, 5, 5}, false, "one such sub-class, the others notional on one basis"},
  };
  for (const Case &c : cases) {
    // A new model for each case, because the defaults are written into the classes and would carry
    // over.
    ItemModel m("", c.level);
    m.add_tranche(1, "A", 4);
    classp x = m.add_class("X", {4}); // the class COMB combines
    classp s1 = m.add_class("S1", {1});
    classp s2 = m.add_class("S2", {2});
    classp s3 = m.add_class("S3", {3});
    s1->class_notional_kind = c.marks[0];
    s2->class_notional_kind = c.marks[1];
    s3->class_notional_kind = c.marks[2];
    classp comb = m.add_class("COMB", {}, {s1, s2, s3});
    comb->class_ncombine = 1; // COMBINE_CLASSES MACR "X"
    // The list of one points at the local variable x, so x must stay in scope while the defaults
    // are set.
    comb->class_vcombine = &x;
    comb->class_combine_type = CMO_COMBINE_MACR;
    // land turns the error into a non-zero value, so the release below runs whether the case fails
    // or not.
    const int value = m.land([&] { cmo_setdef_all_classes(&m.deal); });
    cmo_release(&m.deal, m.deal.items.cmo_vtop_classes);
    EXPECT_EQ(value != 0, c.error) << c.reason << ": " << m.msg();
    if (c.error) {
      EXPECT_NE(m.msg().find("Combined class \"COMB\" needs explicit WRITEDOWN_BAL setting"),
                std::string::npos);
    }
  }
  ItemModel m;
  m.add_tranche(1, "A", 2);
  classp c = m.add_class("TWO", {1, 2});
  // AUTO is refused here on a ground class with two blocks. The class is passed to
  // cmo_setdef_class directly, so no tree is needed.
  c->class_distrib_class = CMO_CS_AUTO;
  EXPECT_NE(m.land([&] { cmo_setdef_class(&m.deal, c); }), 0);
  EXPECT_NE(m.msg().find("DISTRIB_CLASS AUTO not allowed on class TWO"), std::string::npos);
}

} // namespace
