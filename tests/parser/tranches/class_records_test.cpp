// CLASS records through the dispatcher: the document's class tree, explicit numbers and
// placeholders, the class keywords with their value lists and graded checks, the member list
// (blocks, subclasses, ranges, percentages, negation) with the marks it derives, and the
// refusals, each with its message.
#include "parser/tranches/class_records.h"

#include <gtest/gtest.h>

#include <functional>

#include "deal/items/record_vectors.h"
#include "parser/front/function_args.h"
#include "parser/tranches/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// The deal-language document's example: balances add up the tree, the root is the last
// ordinary class, the support and shortfall settings land where they belong.
TEST(ClassRecords, DocumentExample) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch(tranche_fixture_text("classes.cdi")), 0) << d.msg();
  ASSERT_EQ(d.deal.items.cmo_nclasses, 5);
  classp a = d.cls("A"), b = d.cls("B"), c = d.cls("C"), sub = d.cls("SUB"), root = d.cls("ROOT");
  ASSERT_TRUE(a && b && c && sub && root);
  struct Case {
    classp k;
    int32_t no;
    double origbal; // the non-notional blocks under the class
    std::vector<int32_t> blocks;
    classp parent;
  } cases[] = {
      {a, 1, 1000000, {1}, root},
      {b, 2, 500000, {2}, sub},
      {c, 3, 250000, {3}, sub},
      {sub, 4, 750000, {2, 3}, root},
      {root, 5, 1750000, {1, 2, 3}, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(cm_longname(&k.k->class_name));
    EXPECT_EQ(k.k->class_no, k.no);
    EXPECT_EQ(k.k->class_origbal, k.origbal);
    EXPECT_EQ(d.block_numbers(cm_longname(&k.k->class_name)), k.blocks);
    EXPECT_EQ(k.k->class_parent, k.parent);
    EXPECT_EQ(k.k->class_notional_kind, 0) << "members that are not notional";
    EXPECT_EQ(k.k->class_credit_support_pct_rounding, -1.0) << "not given";
  }
  EXPECT_EQ(d.deal.items.cmo_root_classp, root);
  for (int32_t no : {1, 2, 3}) EXPECT_EQ(d.nth(no)->blk_classp, cases[no - 1].k);
  EXPECT_EQ(d.nth(4)->blk_classp, nullptr);
  EXPECT_EQ(root->class_nsub, 2);
  EXPECT_EQ(c->class_writedown_bal, CMO_WDBAL_SUBORD);
  EXPECT_EQ(sub->class_waterfall, CMO_WATERFALL_UP) << "WATERFALL PRORATA reads back as UP";
  EXPECT_EQ(sub->class_flags & CMO_CLF_SUPPORT_CLASSES, CMO_CLF_SUPPORT_CLASSES);
  ASSERT_EQ(sub->class_nsupport_classes, 1);
  EXPECT_EQ(sub->class_vsupport_classes[0], a);
  EXPECT_EQ(a->class_is_support_class, 1);
  EXPECT_EQ(root->class_distrib_class, CMO_CS_SUBORD);
  // NSINT stands for the four NSINT kinds before it: kinds 5 to 9, one expression.
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    const bool nsint = k >= CMO_SHORTFALL_NSINT_FULLPREPAY && k <= CMO_SHORTFALL_NSINT;
    EXPECT_EQ(root->class_shortfalls_payback[k], nsint ? CMO_PORTION_CODE : 0) << k;
    EXPECT_EQ(root->class_shortfalls_portion_expr[k], nsint ? 1 : 0) << k;
    EXPECT_EQ(root->class_shortfalls_payback_set[k], k == CMO_SHORTFALL_NSINT) << k;
  }
  EXPECT_EQ(d.deal.items.arg_expr_n, 1);
}

// Explicit numbers: a first CLASS #3 makes placeholders 1 and 2; only #1 and #2 fill them, an
// unnumbered record is appended; a placeholder never filled is reported with the class vector.
TEST(ClassRecords, ExplicitNumbersAndPlaceholders) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS #3 \"C\" = C\nCLASS #1 \"A\" = A\nCLASS \"B\" = B\n"), 0) << d.msg();
  ASSERT_EQ(d.deal.items.cmo_nclasses, 4);
  EXPECT_EQ(d.cls("A")->class_no, 1);
  EXPECT_EQ(d.cls("C")->class_no, 3);
  EXPECT_EQ(d.cls("B")->class_no, 4);
  EXPECT_EQ(cmo_classno_p(&d.deal, 2)->class_vblocks, nullptr) << "still a placeholder";
  EXPECT_NE(d.land([&] { make_vclasses(&d.deal, 1); }), 0);
  EXPECT_NE(d.msg().find("Explicit Class not filled #2"), std::string::npos) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_vclasses, nullptr) << "no vector with a hole";

  ASSERT_EQ(d.dispatch("CLASS #2 \"IO\" = IO\n"), 0) << d.msg();
  ASSERT_EQ(d.land([&] { make_vclasses(&d.deal, 1); }), 0) << d.msg();
  ASSERT_NE(d.deal.items.cmo_vclasses, nullptr);
  for (int32_t no = 1; no <= 4; ++no) EXPECT_EQ(d.deal.items.cmo_vclasses[no]->class_no, no);
}

// Header refusals. The class named P was named before (as DEFINE CLASSNAME does) as number 1.
TEST(ClassRecords, HeaderRefusals) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"CLASS \"A\" = A\nCLASS \"A\" = A\n", "Duplicated CLASS \"A\" declaration"},
      {"CLASS #3 \"C\" = C\nCLASS #3 \"X\" = B\n", "Class # used twice X"},
      {"CLASS #2 \"P\" = A\n",
       "explicit classno 2 mismatch with class definition order for CLASS \"P\" (1)"},
      {"CLASS #0 \"Z\" = A\n", "Bad class#"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ClassDeal d;
    d.abc();
    classp p = cm_append_class(&d.deal);
    ItemModel::set_name(p->class_name, "P");
    EXPECT_NE(d.dispatch(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
  ClassDeal d;
  d.abc();
  d.deal.items.cmo_auto_class_tree = 1;
  EXPECT_NE(d.dispatch("CLASS \"A\" = A\n"), 0);
  EXPECT_NE(d.msg().find("Class tree already automatically declared. Use  ! CLASS  earlier in "
                         "CDI file."),
            std::string::npos);
}

// Each class keyword and the field it sets (the class holds block A).
TEST(ClassRecords, KeywordsSetTheirFields) {
  struct Case {
    const char *keywords;
    std::function<int(const cmo_class &)> field;
    int expect;
  } cases[] = {
      {"WRITEDOWN_BAL PRORATA_BY_GROUP EXCEPT", [](auto &c) { return c.class_writedown_bal; }, 17},
      {"WRITEDOWN_BAL PRORATA_BY_GROUP EXCEPT", [](auto &c) { return c.class_flags; }, 0x1000},
      {"WRITEDOWN_BAL RULES", [](auto &c) { return c.class_writedown_bal; }, 10},
      {"WRITEDOWN_BAL PRORATA_BY_RULES", [](auto &c) { return c.class_writedown_bal; }, 33},
      {"WRITEDOWN_BAL ROOTLIST", [](auto &c) { return c.class_writedown_bal; }, 4},
      {"WRITEDOWN_LIMIT BALANCE (1000)", [](auto &c) { return c.class_writedown_limit; }, 3},
      {"WRITEDOWN_LIMIT BALANCE (1000)",
       [](auto &c) { return c.class_writedown_limit_expr != nullptr; }, 1},
      {"WRITEDOWN_LIMIT OPTIMAL", [](auto &c) { return c.class_writedown_limit; }, 2},
      {"DISTRIB_INT AUTO", [](auto &c) { return c.class_distrib_int; }, 5},
      {"DISTRIB_PRINC ROOTLIST", [](auto &c) { return c.class_distrib_princ; }, 4},
      {"DISTRIB_CLASS RULES", [](auto &c) { return c.class_distrib_class; }, 3},
      {"ROOT_LIST", [](auto &c) { return c.class_distrib_class * 100 + c.class_writedown_bal * 10 +
                                         c.class_waterfall; }, 445},
      {"WATERFALL SHARE", [](auto &c) { return c.class_waterfall; }, 2},
      {"WATERFALL PRORATA", [](auto &c) { return c.class_waterfall; }, 3},
      {"DISTRIB_WATERFALL BALANCE", [](auto &c) { return c.class_distrib_waterfall; }, 2},
      {"WRITEUP_BAL FALSE", [](auto &c) { return c.class_writeup_bal; }, 2},
      {"NO_BUILD_TRANCHE", [](auto &c) { return c.class_no_build_tranche; }, 1},
      {"PSHORT_ALLOC PRORATA", [](auto &c) { return c.class_princ_short_alloc; }, 2},
      {"CREDIT_SUPPORT_PCT_ROUNDING 0.25",
       [](auto &c) { return static_cast<int>(c.class_credit_support_pct_rounding * 100); }, 25},
      {"NO_EXCESS_SUB", [](auto &c) { return c.class_no_excess_sub; }, 1},
      {"PRORATA_INTSHORT_BASE EXPLICIT", [](auto &c) { return c.class_ns_intshort_base; }, 3},
      {"PRORATA_INTSHORT_BASE_EXP (2)",
       [](auto &c) { return c.class_intshort_base_expr != nullptr; }, 1},
      {"CALC_WDBALINT", [](auto &c) { return c.class_calc_wdbalint; }, 1},
      {"WRITEDOWN_TARGET_BALANCE (5)",
       [](auto &c) { return c.class_writedown_target_bal_expr != nullptr; }, 1},
      {"NOTIONAL_WITH_RULES", [](auto &c) { return c.class_notional_kind; }, 0},
      {"WRITEDOWN_PRORATA_BASIS MIN_BEGBAL_ORIGBAL",
       [](auto &c) { return c.class_writedown_prorata_basis; }, 4},
      {"BALPAY_PRORATA_BASIS BEGBAL", [](auto &c) { return c.class_balpay_prorata_basis; }, 2},
      {"PROPAGATE_SCHED_UNSCHED TRUE", [](auto &c) { return c.class_propagate_sched_unsched; }, 1},
      {"PROPAGATE_PAYMENT CLASSIC", [](auto &c) { return c.class_propagate_payment; }, 3},
      {"NON_MODELING_CLASS_FOR_CS",
       [](auto &c) { return c.class_non_modeling_for_cs * 10 + c.class_only_special_tranches; },
       10},
      {"", [](auto &c) { return c.class_only_special_tranches; }, 0},
      {"PSEUDO", [](auto &c) { return c.class_pseudo_kind * 10 + c.class_role_bits; }, 12},
      {"PSEUDO INFO ", [](auto &c) { return c.class_pseudo_kind * 10 + c.class_role_bits; }, 22},
      {"PSEUDO DRF ", [](auto &c) { return c.class_pseudo_kind * 10 + c.class_role_bits; }, 30},
      {"SHORTFALL_EARN_INT NSINT AS_BALANCE",
       [](auto &c) {
         return c.class_shortfalls_earn_int[5] * 10 + c.class_shortfalls_earn_int_set[8];
       },
       41},
      {"SHORTFALL_PAYBACK PRINCIPAL_LOSS AS_INTEREST",
       [](auto &c) { return c.class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS]; }, 4},
      {"SHORTFALL_PAYBACK INTEREST TRUE NO_ACCUM",
       [](auto &c) { return c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] * 10 +
                            c.class_shortfalls_earn_int_set[CMO_SHORTFALL_INTEREST]; }, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keywords);
    ClassDeal d;
    d.abc();
    ASSERT_EQ(d.dispatch(std::string("CLASS \"K\" ") + c.keywords + " = A\n"), 0) << d.msg();
    classp k = d.cls("K");
    ASSERT_TRUE(k);
    EXPECT_EQ(c.field(*k), c.expect);
  }
}

// PSEUDO classes join the pseudo vector and never become the root; AS_INTEREST marks the deal.
TEST(ClassRecords, PseudoClassesAndTheRoot) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"K\" = A\nCLASS \"P\" PSEUDO INFO = B\nCLASS \"Q\" PSEUDO DRF = C\n"
                       "CLASS \"R\" SHORTFALL_PAYBACK PRINCIPAL_LOSS AS_INTEREST = IO\n"),
            0)
      << d.msg();
  ASSERT_EQ(d.deal.items.cmo_npseudo_classes, 1);
  EXPECT_EQ(d.deal.items.cmo_vpseudo_classes[0], d.cls("P"));
  EXPECT_EQ(d.deal.items.cmo_root_classp, d.cls("R"));
  EXPECT_EQ(d.nth(2)->blk_classp, nullptr) << "a PSEUDO INFO class does not own its blocks";
  EXPECT_EQ(d.deal.items.cmo_shortfall_as_interest, 1);
}

// Keyword refusals and graded checks: (level, keywords, message).
TEST(ClassRecords, KeywordChecks) {
  struct Case {
    int32_t level;
    const char *keywords;
    const char *message; // empty: accepted
  } cases[] = {
      {0, "SHORTFALL_PAYBACK INTEREST AS_INTEREST",
       "SHORTFALL_PAYBACK AS_INTEREST is not allowed on INTEREST"},
      {10, "SHORTFALL_PAYBACK INTEREST TRUE SHORTFALL_PAYBACK INTEREST FALSE",
       "For deal CLSDEAL class \"K\" SHORTFALL_PAYBACK INTEREST FALSE is conflicting with already "
       "set value TRUE "},
      {1, "SHORTFALL_PAYBACK INTEREST TRUE SHORTFALL_PAYBACK INTEREST FALSE", ""},
      {10, "SHORTFALL_PAYBACK INTEREST TRUE SHORTFALL_PAYBACK INTEREST TRUE", ""},
      {10, "SHORTFALL_EARN_INT COUPONCAP TRUE SHORTFALL_EARN_INT COUPONCAP FALSE",
       "For deal CLSDEAL class \"K\" SHORTFALL_EARN_INT COUPONCAP FALSE is conflicting with "
       "already set value TRUE "},
      {10, "SHORTFALL_PAYBACK PRINCIPAL TRUE TRUE",
       "For deal CLSDEAL class \"K\" second parameter is not allowed for SHORTFALL_PAYBACK "
       "PRINCIPAL TRUE TRUE "},
      {10, "SHORTFALL_EARN_INT INTEREST TRUE SHORTFALL_PAYBACK INTEREST TRUE FALSE",
       "For deal CLSDEAL class \"K\" last parameter of SHORTFALL_PAYBACK INTEREST TRUE FALSE "
       "conflicts with the value TRUE already set by SHORTFALL_EARN_INT INTEREST "},
      {1, "ROOT_LIST WATERFALL SHARE",
       "ROOTLIST deal may not have other classchar on ROOT. Must use them on each ROOTLIST"},
      {0, "ROOT_LIST WATERFALL SHARE", ""},
      {0, "PRORATA_INTSHORT_BASE_EXP (1) PRORATA_INTSHORT_BASE_EXP (2)",
       "Can't repeat class keyword PRORATA_INTSHORT_BASE_EXP"},
      {0, "WRITEDOWN_BAL PRORATA_BY", "Not a valid keyword"},
      {0, "WATERFALL SIDEWAYS", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keywords);
    ClassDeal d(c.level);
    d.abc();
    const int value = d.dispatch(std::string("CLASS \"K\" ") + c.keywords + " = A\n");
    if (!*c.message) {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
  // The ROOT_LIST settings hold whatever else was given.
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"K\" ROOT_LIST WATERFALL SHARE = A\n"), 0) << d.msg();
  EXPECT_EQ(d.cls("K")->class_waterfall, CMO_WATERFALL_ROOTLIST);
}

// Members: (records, the class checked, its blocks, its origbal, notional kind, subordinate).
TEST(ClassRecords, MembersAndTheirMarks) {
  struct Case {
    const char *records;
    const char *name;
    std::vector<int32_t> blocks;
    double origbal;
    int notional_kind;
    const char *why;
  } cases[] = {
      {"CLASS \"K\" = A .. C\n", "K", {1, 2, 3}, 1750000, 0, "a range to the named block"},
      {"CLASS \"K\" = B .. IO\n", "K", {2, 3, 4}, 750000, 0, "notional blocks add no balance"},
      {"CLASS \"K\" = IO\n", "K", {4}, 0, 3, "one notional member gives its kind"},
      {"CLASS \"K\" = IO T2\n", "K", {4, 5}, 0, 99, "two notional kinds"},
      {"CLASS \"K\" = A IO\n", "K", {1, 4}, 1000000, 0, "a member that is not notional"},
      {"CLASS \"X\" = IO\nCLASS \"K\" = \"X\"\n", "K", {4}, 0, 3, "a subclass gives its kind"},
      {"CLASS \"X\" = A B\nCLASS \"Y\" = C\nCLASS \"K\" = \"X\" \"Y\"\n", "K", {1, 2, 3}, 1750000,
       0, "the blocks of every level"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ClassDeal d;
    d.abc();
    d.blocks({{0.0, 0}});
    d.tranche("T2", {5});
    d.nth(5)->blk_notional = 2;
    ASSERT_EQ(d.dispatch(c.records), 0) << d.msg();
    classp k = d.cls(c.name);
    ASSERT_TRUE(k);
    EXPECT_EQ(d.block_numbers(c.name), c.blocks);
    EXPECT_EQ(k->class_origbal, c.origbal);
    EXPECT_EQ(k->class_notional_kind, c.notional_kind);
  }
}

// The subordinate mark: set while every non-notional member is of a MEZ or JUN tranche.
TEST(ClassRecords, SubordinateMark) {
  struct Case {
    const char *members;
    int subordinate;
  } cases[] = {{"B C", 1}, {"A B", 0}, {"IO", 0}, {"B IO", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    ClassDeal d;
    d.abc();
    d.nth(2)->blk_wl_marks[4] = 1;
    d.nth(3)->blk_wl_marks[4] = 1;
    ASSERT_EQ(d.dispatch(std::string("CLASS \"K\" = ") + c.members + "\n"), 0) << d.msg();
    EXPECT_EQ(d.cls("K")->class_is_subordinate, c.subordinate);
  }
}

// Negation (SWAP and DEBENTURE deals): a negated subclass flips the marks of its blocks, so that
// its own negated block counts un-negated.
TEST(ClassRecords, NegatedMembers) {
  ClassDeal d;
  d.abc();
  d.deal.items.cmo_negated_members_ok = 1;
  ASSERT_EQ(d.dispatch("CLASS \"N1\" = -A B\nCLASS \"Y\" = C\nCLASS \"N2\" = -\"N1\" \"Y\"\n"),
            0)
      << d.msg();
  classp n1 = d.cls("N1"), n2 = d.cls("N2");
  ASSERT_TRUE(n1->class_vblk_negated && n2->class_vblk_negated && n2->class_vsub_negated);
  EXPECT_EQ(n1->class_vblk_negated[0], 1);
  EXPECT_EQ(n1->class_vblk_negated[1], 0);
  EXPECT_EQ(n2->class_vsub_negated[0], 1);
  EXPECT_EQ(n2->class_vblk_negated[0], 0) << "negated twice";
  EXPECT_EQ(n2->class_vblk_negated[1], 1);
  EXPECT_EQ(n2->class_vblk_negated[2], 0);
  // Without the deal category a minus is no member sign.
  ClassDeal plain;
  plain.abc();
  EXPECT_NE(plain.dispatch("CLASS \"N1\" = -A\n"), 0);
}

// Member refusals: (records, message).
TEST(ClassRecords, MemberRefusals) {
  struct Case {
    const char *records;
    const char *message;
  } cases[] = {
      {"CLASS \"A\" = A\nCLASS \"K\" = \"A\" B\n",
       "Can't mix block/subclass dependencies for class K B"},
      {"CLASS \"K\" = A Z\n", "Undeclared tree element for class K Z"},
      {"CLASS \"K\" = A\nCLASS \"L\" = A\n", "Block already attached to a class A K"},
      {"CLASS \"K\" = Q\n", "class \"Q\" must be defined before class \"K\""},
      {"CLASS \"K\" = K\n", "Not a block nor an already-declared class name: K (Likely a "
                              "misspelled block name.)"},
      {"CLASS \"A\" = B\n", "This Ground Class expected to hold same-named block A"},
      {"CLASS \"X\" = C\nCLASS \"A\" = \"X\"\n", "Expecting single block for Ground Class A"},
      {"CLASS \"K\" = PS\n", "class can't be backed by a non-notional pseudo block. K"},
      {"CLASS \"K\" = (150) PCT OF A\n", "Subclass pct can't exceed 100%"},
      {"CLASS \"K\" = (0) A\n", "Subclass pct must be positive"},
      {"CLASS \"K\" = (50) PCT A B\n",
       "Subclass percentages are allowed only with COMBINE_CLASSES MACR"},
      {"CLASS \"X\" = C\nCLASS \"K\" = (0.5) \"X\" , COMBINE_CLASSES MACR = \"X\"\n",
       "Subclass percentages are allowed only with class that consists of blocks"},
      {"CLASS \"K\" = .. B\n", "PARS_CLASS could not find  .. block: B"},
      {"CLASS \"K\" = A , FOO\n", "Unknown keyword in class definition FOO"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    ClassDeal d;
    d.abc();
    d.blocks({{4.0, 100}});
    d.tranche("PS", {5});
    d.nth(5)->blk_declared = 0; // a block of a pseudo tranche
    classp q = cm_append_class(&d.deal); // named, not declared (DEFINE CLASSNAME)
    ItemModel::set_name(q->class_name, "Q");
    EXPECT_NE(d.dispatch(c.records), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
  // A range whose end does not follow its start runs off the block list.
  ClassDeal d;
  d.abc();
  EXPECT_NE(d.dispatch("CLASS \"K\" = B .. A\n"), 0);
  EXPECT_NE(d.msg().find("PARS_CLASS could not find  .. block: A Maybe a multi-block tranche, or "
                         "earlier block"),
            std::string::npos)
      << d.msg();
}

// A member that a MACR combine class holds moves to the class that names it next (an EXCHANGE
// block, a subclass); another owner is an error.
TEST(ClassRecords, MembersMoveFromMacrCombineClasses) {
  struct Case {
    const char *records;
    const char *message; // empty: accepted
  } cases[] = {
      {"CLASS \"M\" = X , COMBINE_CLASSES MACR = \"A\"\nCLASS \"N\" = X\n", ""},
      {"CLASS \"M\" = X , COMBINE_CLASSES FIXFLT = \"A\"\nCLASS \"N\" = X\n",
       "X already attached to a class M"},
      {"CLASS \"M\" = \"S\" , COMBINE_CLASSES MACR = \"A\"\nCLASS \"N\" = \"S\"\n", ""},
      {"CLASS \"M\" = \"S\"\nCLASS \"N\" = \"S\"\n",
       "class can only be used as backing non-MACR class once. S"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    ClassDeal d;
    d.abc();
    d.blocks({{5, 100}});
    d.tranche("X", {5});
    d.nth(5)->blk_tr_kind = CMO_TK_EXCHANGE;
    const int value = d.dispatch(std::string("CLASS \"A\" = A\nCLASS \"S\" = B\n") + c.records);
    if (*c.message) {
      EXPECT_NE(value, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
      continue;
    }
    ASSERT_EQ(value, 0) << d.msg();
    const bool moved_block = std::string(c.records).find("= X") != std::string::npos;
    if (moved_block) EXPECT_EQ(d.nth(5)->blk_classp, d.cls("N"));
    else EXPECT_EQ(d.cls("S")->class_parent, d.cls("N"));
    EXPECT_EQ(d.nth(2)->blk_classp, d.cls("S")) << "a subclass keeps its own blocks";
  }
}

// Member look-up: a name that is a class and a block gives the class unless the block is
// preferred; nothing found is an error only when asked for.
TEST(ClassRecords, ClassOrBlockLookUp) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"A\" = A\n"), 0) << d.msg();
  struct Case {
    const char *name;
    int prefer_block;
    int32_t result;
  } cases[] = {{"A", 0, 3}, {"A", 1, 2}, {"B", 0, 2}, {"Z", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    classp k = nullptr;
    blkp b = nullptr;
    EXPECT_EQ(get_classblk(&d.deal, c.name, &k, &b, c.prefer_block, 0), c.result);
    EXPECT_EQ(k != nullptr, c.result == 3);
    EXPECT_EQ(b != nullptr, c.result == 2);
  }
  classp k = nullptr;
  blkp b = nullptr;
  EXPECT_NE(d.land([&] { get_classblk(&d.deal, "Z", &k, &b, 0, 1); }), 0);
  EXPECT_NE(d.msg().find("Not a previously declared Class or Block: Z"), std::string::npos);
}

// Member percentages of a MACR combine class made of blocks: 1.0 where a member has none.
TEST(ClassRecords, MemberPercentagesWithMacr) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"X\" = C\nCLASS \"M\" = (50) PCT OF A B , COMBINE_CLASSES MACR = "
                       "\"X\"\n"),
            0)
      << d.msg();
  classp m = d.cls("M");
  ASSERT_NE(m->class_vmember_pct, nullptr);
  EXPECT_EQ(m->class_vmember_pct[0], 0.5);
  EXPECT_EQ(m->class_vmember_pct[1], 1.0) << "a member without a percentage";
}

// The PORTION position is kept in 32 bits: the 300th argument expression is recorded as 300,
// not cut to a byte.
TEST(ClassRecords, PortionPositionBeyondAByte) {
  ClassDeal d;
  d.abc();
  for (int i = 0; i < 299; ++i) cm_add_arg_expr(&d.deal, nullptr);
  ASSERT_EQ(d.dispatch("CLASS \"K\" SHORTFALL_PAYBACK INTEREST PORTION (0.25) = A\n"), 0)
      << d.msg();
  EXPECT_EQ(d.cls("K")->class_shortfalls_portion_expr[CMO_SHORTFALL_INTEREST], 300);
}

// Whole-loan deals take the class flag word from the blocks: bit 0x0001 when all have it, bit
// 0x0080 when one has it, other bits where all have them, 0x1000 kept.
TEST(ClassRecords, WholeLoanFlagWord) {
  ClassDeal d;
  d.abc();
  d.deal.items.cmo_whole_loan = 1;
  d.nth(1)->blk_flags = 0x0001 | 0x0080 | 0x0100;
  d.nth(2)->blk_flags = 0x0001 | 0x0100 | 0x0200;
  ASSERT_EQ(d.dispatch("CLASS \"K\" WRITEDOWN_BAL PRORATA_BY_GROUP EXCEPT = A B\n"
                       "CLASS \"L\" = C\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.cls("K")->class_flags, 0x0001 | 0x0080 | 0x0100 | 0x1000);
  EXPECT_EQ(d.cls("L")->class_flags, 0);
}

// When the error trap takes a fatal error, the parse goes on without writing past a vector or
// adding the refused member.
TEST(ClassRecords, TakenErrorsLeaveTheClassSound) {
  ClassDeal d;
  d.abc();
  d.deal.items.cmo_class_limit = 1; // vectors of 1 + 5 tranches
  d.blocks({{5, 10}, {5, 10}, {5, 10}, {5, 10}});
  d.tranche("M", {5, 6, 7, 8});
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.dispatch("CLASS \"K\" = A B C M#1 .. M#4\nCLASS \"L\" = A\n"), 0) << d.msg();
  EXPECT_TRUE(trap.took("With block, too many blocks underly class K M#4"));
  EXPECT_EQ(d.block_numbers("K"), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
  EXPECT_TRUE(trap.took("Block already attached to a class A K"));
  EXPECT_EQ(d.cls("L")->class_nblocks, 0);
  EXPECT_EQ(d.nth(1)->blk_classp, d.cls("K"));
}

} // namespace
