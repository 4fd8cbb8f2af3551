// The support parts of CLASS records: SUPPORT_CLASSES, SUPPORT_CREDITS, the support balances,
// SUPPORT_BASIS and COMBINE_CLASSES, their flags and links, the list limits and the refusals.
#include "parser/tranches/class_support.h"

#include <gtest/gtest.h>

#include "parser/tranches/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// Classes A, B and C over the blocks of the same names, then the record under test.
constexpr const char kGround[] = "CLASS \"A\" = A\nCLASS \"B\" = B\nCLASS \"C\" = C\n";

struct SupportDeal : ClassDeal {
  explicit SupportDeal(int32_t level = 0) : ClassDeal(level) {
    abc();
    credit("CE1");
    credit("CE2");
    add_group(0);
    add_group(1);
    add_group(2);
  }
  int run(const std::string &record) { return dispatch(kGround + record + "\n"); }
};

// Flag words and the fields of the parts: (record, flags of K, why).
TEST(ClassSupport, FlagsOfTheParts) {
  struct Case {
    const char *record;
    uint16_t flags;
    const char *why;
  } cases[] = {
      {"CLASS \"K\" = IO , SUPPORT_CLASSES = \"A\" \"B\"", 0x0200, "SUPPORT_CLASSES"},
      {"CLASS \"K\" = IO , SUPPORT_BALANCE = (1000) ORIG 1000", 0x0004 | 0x0800 | 0x1000,
       "plain SUPPORT_BALANCE"},
      {"CLASS \"K\" = IO , SUPPORT_BALANCE_OVERRIDE = (1000) ORIG 1000", 0x0004 | 0x1000,
       "the override form has no 0x0800"},
      {"CLASS \"K\" = IO , SUPER_SUPPORT_BALANCE = (10) ORIG 10", 0x0008 | 0x1000,
       "SUPER_SUPPORT_BALANCE"},
      {"CLASS \"K\" = IO , SUPPORT_BASIS = (2) ORIG 5", 0x0010, "a basis formula"},
      {"CLASS \"K\" = IO , SUPPORT_BASIS = GROUP 1", 0x0020, "a basis group"},
      {"CLASS \"K\" = IO , SUPPORT_CREDITS = CE1 , SUPPORT_BASIS = GROUP 2", 0x0020,
       "credits set no flag"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    SupportDeal d;
    ASSERT_EQ(d.run(c.record), 0) << d.msg();
    EXPECT_EQ(d.cls("K")->class_flags, c.flags);
  }
}

TEST(ClassSupport, ListsAndLinks) {
  SupportDeal d;
  ASSERT_EQ(d.run("CLASS \"K\" = IO , SUPPORT_CLASSES = \"A\" \"B\" , SUPPORT_CREDITS = CE2 CE1"),
            0)
      << d.msg();
  classp k = d.cls("K");
  ASSERT_EQ(k->class_nsupport_classes, 2);
  EXPECT_EQ(k->class_vsupport_classes[0], d.cls("A"));
  EXPECT_EQ(k->class_vsupport_classes[1], d.cls("B"));
  EXPECT_EQ(d.cls("A")->class_is_support_class, 1);
  EXPECT_EQ(d.cls("C")->class_is_support_class, 0);
  ASSERT_EQ(k->class_nsupport_credits, 2);
  EXPECT_EQ(k->class_vsupport_credits[0], d.credit_list[1]);
  EXPECT_EQ(d.credit_list[0]->cred_supports_class, 1);
  EXPECT_EQ(d.credit_list[1]->cred_supports_class, 1);
}

// The ORIG values; a zero ORIG that was not written as 0 is reported at EXTENDED in a deal
// that is not a child deal.
TEST(ClassSupport, SupportBalanceOrigValues) {
  struct Case {
    int32_t level;
    const char *orig;
    bool error;
  } cases[] = {
      {12, "0", false}, {12, "(0)", false}, {12, "(1-1)", true}, {10, "(1-1)", false},
      {12, "250", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.orig);
    SupportDeal d(c.level);
    const int value =
        d.run(std::string("CLASS \"K\" = IO , SUPPORT_BALANCE = (1000) ORIG ") + c.orig);
    EXPECT_EQ(value != 0, c.error) << d.msg();
    if (c.error)
      EXPECT_NE(d.msg().find("Nontrivial orig support balance expression evaluates to zero"),
                std::string::npos);
    else
      EXPECT_NE(d.cls("K")->class_support_bal_expr, nullptr);
  }
  SupportDeal d;
  ASSERT_EQ(d.run("CLASS \"K\" = IO , SUPPORT_BALANCE = (1000) ORIG 750 , SUPER_SUPPORT_BALANCE "
                  "= (20) ORIG 20 , SUPPORT_BASIS = (3) ORIG 40"),
            0)
      << d.msg();
  classp k = d.cls("K");
  EXPECT_EQ(k->class_orig_support_bal, 750.0);
  EXPECT_EQ(k->class_orig_super_support_bal, 20.0);
  EXPECT_EQ(k->class_orig_support_basis, 40.0);
  EXPECT_NE(k->class_super_support_bal_expr, nullptr);
  EXPECT_NE(k->class_support_basis_expr, nullptr);
}

// The same group named by SUPPORT_BASIS GROUP in two classes is listed once; the blocks of the
// class take it.
TEST(ClassSupport, SupportBasisGroups) {
  SupportDeal d;
  ASSERT_EQ(d.run("CLASS \"K\" = IO , SUPPORT_BASIS = GROUP 2\nCLASS \"L\" = \"A\" \"B\" , "
                  "SUPPORT_BASIS = GROUP 2\nCLASS \"M\" = \"C\" , SUPPORT_BASIS = GROUP 1"),
            0)
      << d.msg();
  const cmo_items &it = d.deal.items;
  ASSERT_EQ(it.cmo_nsupport_basis_groups, 2);
  EXPECT_EQ(it.cmo_support_basis_groups[0], 2);
  EXPECT_EQ(it.cmo_support_basis_groups[1], 1);
  EXPECT_EQ(d.cls("L")->class_support_basis_group, 2);
  for (int32_t no : {1, 2}) {
    EXPECT_EQ(d.nth(no)->blk_support_basis_group, 2);
    EXPECT_EQ(d.nth(no)->blk_flags & 0x0020, 0x0020);
  }
  EXPECT_EQ(d.nth(3)->blk_support_basis_group, 1);
}

// COMBINE_CLASSES: type, MACR, ratio, percentages, WRAPPED, links and the subordinate mark.
TEST(ClassSupport, CombineClasses) {
  SupportDeal d;
  ASSERT_EQ(d.run("CLASS \"X\" = IO , COMBINE_CLASSES CURRENCY MACR BALANCE_RATIO 2.5 = 50 PCT "
                  "OF \"A\" \"B\" WRAPPED CF"),
            0)
      << d.msg();
  classp x = d.cls("X");
  EXPECT_EQ(x->class_combine_type, 2) << "CURRENCY";
  EXPECT_EQ(x->class_is_macr, 1);
  EXPECT_EQ(x->class_balance_ratio, 2.5);
  EXPECT_EQ(x->class_wrapped, 3);
  ASSERT_EQ(x->class_ncombine, 2);
  EXPECT_EQ(x->class_vcombine[1], d.cls("B"));
  ASSERT_NE(x->class_vcombine_pct, nullptr);
  EXPECT_EQ(x->class_vcombine_pct[0], 0.5);
  EXPECT_EQ(x->class_vcombine_pct[1], 1.0);
  EXPECT_EQ(d.cls("A")->class_combined_into, x);

  // A subordinate class that is neither MACR nor PNOTE passes its mark to what it combines.
  struct Case {
    const char *type;
    int subordinate;
  } cases[] = {{"MACR", 0}, {"PNOTE", 0}, {"FIXFLT", 1}};
  for (const Case &c : cases) {
    SupportDeal s;
    s.nth(4)->blk_wl_marks[4] = 1;
    s.nth(4)->blk_notional = 0;
    ASSERT_EQ(s.run(std::string("CLASS \"M\" = IO , COMBINE_CLASSES ") + c.type + " = \"A\""), 0)
        << s.msg();
    EXPECT_EQ(s.cls("M")->class_is_subordinate, 1);
    EXPECT_EQ(s.cls("A")->class_is_subordinate, c.subordinate) << c.type;
  }
  // A non-MACR class takes over the link a MACR class made; a MACR class never does.
  SupportDeal e;
  ASSERT_EQ(e.run("CLASS \"M\" = IO , COMBINE_CLASSES MACR = \"A\"\nCLASS \"N\" = , "
                  "COMBINE_CLASSES FIXFLT = \"A\" \"B\"\nCLASS \"O\" = , COMBINE_CLASSES MACR = "
                  "\"A\""),
            0)
      << e.msg();
  EXPECT_EQ(e.cls("A")->class_combined_into, e.cls("N"));
  EXPECT_EQ(e.cls("B")->class_combined_into, e.cls("N"));
}

// Refusals: (level, record, message).
TEST(ClassSupport, Refusals) {
  struct Case {
    int32_t level;
    const char *record;
    const char *message;
  } cases[] = {
      {0, "CLASS \"K\" = IO , SUPPORT_CLASSES = \"K\"", "Class K cannot support itself"},
      {0, "CLASS \"K\" = IO , SUPPORT_CLASSES = \"Z\"", "Undeclared tree element for class K Z"},
      {0, "CLASS \"K\" = IO , SUPPORT_CLASSES \"A\"", "Expecting: \"=\""},
      {10, "CLASS \"K\" WRITEDOWN_LIMIT OPTIMAL = IO , SUPPORT_CLASSES = \"A\"",
       "XRS PO class K can't have SUPPORT_CLASSES keyword "},
      {0, "CLASS \"K\" = IO , SUPPORT_CREDITS = CE9", "Credit enhancement: CE9 not yet declared"},
      {0, "CLASS \"K\" = IO , SUPPORT_CLASSES = \"A\" , SUPPORT_BALANCE = (1) ORIG 1",
       "Class can't have both SUPPORT_BALANCE and SUPPORT_CLASSES keyword K"},
      {0, "CLASS \"K\" = IO , SUPPORT_CREDITS = CE1 , SUPER_SUPPORT_BALANCE = (1) ORIG 1",
       "Class can't have both SUPPORT_BALANCE and SUPPORT_CREDITS keyword K"},
      {0, "CLASS \"K\" = IO , SUPPORT_BALANCE = (1) 1", "Expecting: \"ORIG\""},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES = 50 PCT \"A\"",
       "EXCHANGE tranche pct are allowed only with COMBINE_CLASSES .. MACR"},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES MACR = 150 PCT \"A\"",
       "EXCHANGE tranche pct can't exceed 100%"},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES MACR = 0 \"A\"",
       "EXCHANGE tranche pct must be positive"},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES = \"Z\"", "Undeclared tree element for class K Z"},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES = \"A\"\nCLASS \"L\" = , COMBINE_CLASSES = \"A\"",
       "class \"A\" can't be combined into multiple non-MACR classes \"K\" and \"L\""},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES = \"A\" WRAPPED BOTH", "Not a valid keyword"},
      {0, "CLASS \"K\" = IO , COMBINE_CLASSES = \"A\" , SUPPORT_CLASSES = \"B\"",
       "Unknown keyword in class definition SUPPORT_CLASSES"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    SupportDeal d(c.level);
    EXPECT_NE(d.run(c.record), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// The SUPPORT_CREDITS and COMBINE_CLASSES vectors hold the class vector size (here the class
// limit 1 plus 4 tranches): a longer list is refused, and with the error taken the vector is
// not written past its end.
TEST(ClassSupport, ListsLongerThanTheClassVector) {
  struct Case {
    const char *record;
    const char *message;
    int16_t cmo_class::*count;
  } cases[] = {
      {"CLASS \"K\" = IO , SUPPORT_CREDITS = CE1 CE2 CE1 CE2 CE1 CE2",
       "SUPPORT_CREDITS of class K names more than 5 credit enhancements",
       &cmo_class::class_nsupport_credits},
      {"CLASS \"K\" = IO , COMBINE_CLASSES MACR = \"A\" \"B\" \"C\" \"A\" \"B\" \"C\"",
       "COMBINE_CLASSES of class K names more than 5 classes", &cmo_class::class_ncombine},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    SupportDeal d;
    d.deal.items.cmo_class_limit = 1;
    EXPECT_NE(d.run(c.record), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    SupportDeal t;
    t.deal.items.cmo_class_limit = 1;
    TakingTrap trap(&t.deal);
    EXPECT_EQ(t.run(c.record), 0) << t.msg();
    EXPECT_TRUE(trap.took(c.message));
    EXPECT_EQ(t.cls("K")->*c.count, 5);
  }
}

} // namespace
