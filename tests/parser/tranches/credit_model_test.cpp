// The class credit model on small whole-loan deals read from CLASS records: the relation
// matrices, next juniors, the promotion of a PO class to its senior, the deals that get no
// model, the relation entry rules and the next-junior loop check.
#include "parser/tranches/credit_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "deal/items/class_relations.h"
#include "deal/items/class_tree.h"
#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/record_vectors.h"
#include "deal/items/exchanges.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "parser/tranches/class_fixture.h"
#include "parser/tranches/credit_support_basis.h"
#include "parser/validation/class_tree_checks.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"

namespace {

// A whole-loan deal with tranches A (5%), B (5.5%) and PO (no coupon) of one block each, group 0,
// and the CLASS records given; the driver's class-tree stages have run.
struct ModelDeal : ClassDeal {
  explicit ModelDeal(int32_t level = 0) : ClassDeal(level) {
    deal.items.cmo_whole_loan = 1;
    add_group(0);
    blocks({{5.0, 1000000}, {5.5, 500000}, {0.0, 100000}});
    tranche("A", {1}); // FIX_SEN
    tranche("B", {2}); // FIX_JUN
    tranche("PO", {3});
  }
  // Reads the records and gives the model what the class-tree stages leave it (groups, the
  // class and top-class vectors, node numbers; the fixture's PO tranche stays outside the trees,
  // which the class-tree checks would refuse); the jump value of the records.
  int read(const std::string &records) {
    const int value = dispatch(records);
    if (value != 0) return value;
    return land([&] {
      cm_drive_groups_to_classes(&deal);
      if (!deal.items.cmo_root_classp) return;
      if (!deal.items.cmo_vclasses) make_vclasses(&deal, 0);
      if (!deal.items.cmo_vtop_classes) cm_make_vtop_classes(&deal);
      create_node_numbering(&deal);
    });
  }
  int build() {
    return land([&] { cm_build_credit_model(&deal); });
  }
  uint8_t m(const char *a, const char *b) {
    return deal.credit_model.cmo_class_relations[cls(a)->class_no][cls(b)->class_no];
  }
  uint8_t tm(int32_t a, int32_t b) { return deal.credit_model.cmo_tranche_relations[a][b]; }
};

const char kGround[] = "CLASS \"A\" = A\nCLASS \"B\" = B\n";
const char kPo[] = "CLASS \"PO\" WRITEDOWN_LIMIT OPTIMAL = PO\n";

} // namespace

// Two classes under a SUBORD root: A is senior to B, both rank with themselves, A's next junior
// is B (marked as a next junior), and the tranches relate as their classes.
TEST(CreditModel, SubordinateRootOrdersItsClasses) {
  ModelDeal d;
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n"), 0)
      << d.msg();
  ASSERT_EQ(d.build(), 0) << d.msg();
  EXPECT_EQ(d.m("A", "B"), 1);
  EXPECT_EQ(d.m("B", "A"), 0);
  for (const char *k : {"A", "B", "ROOT"}) EXPECT_EQ(d.m(k, k), 2) << k;
  EXPECT_EQ(d.m("ROOT", "A"), 2) << "a class ranks with what it holds";
  EXPECT_EQ(d.cls("A")->class_next_junior, d.cls("B"));
  EXPECT_EQ(d.cls("B")->class_next_junior, nullptr);
  EXPECT_TRUE(d.cls("B")->class_flags & CMO_CLF_IS_NEXT_JUNIOR);
  EXPECT_FALSE(d.cls("A")->class_flags & CMO_CLF_IS_NEXT_JUNIOR);
  EXPECT_EQ(d.tm(1, 2), 1);
  EXPECT_EQ(d.tm(2, 1), 0);
  EXPECT_EQ(d.deal.credit_model.cmo_credit_support_basis, 5) << "AMB without a ROOTLIST root";
  EXPECT_EQ(d.deal.v_groups[0]->gp_support_role, 1);
}

// Under a pro rata root the two rank together and share the root's (empty) next junior.
TEST(CreditModel, ProrataRootRanksTogether) {
  ModelDeal d;
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL PRORATA = \"A\" \"B\"\n"),
            0)
      << d.msg();
  ASSERT_EQ(d.build(), 0) << d.msg();
  EXPECT_EQ(d.m("A", "B"), 2);
  EXPECT_EQ(d.m("B", "A"), 2);
  EXPECT_EQ(d.cls("A")->class_next_junior, nullptr);
  EXPECT_EQ(d.cls("A")->class_prorata_head, d.cls("ROOT"));
}

// A PO class after its senior takes the senior's row and column, next junior and source group
// and is listed with the senior; placed before it, the order is reported.
TEST(CreditModel, PoClassRidesWithItsSenior) {
  ModelDeal d;
  ASSERT_EQ(d.read(std::string(kGround) + kPo +
                   "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"PO\" \"B\"\n"),
            0)
      << d.msg();
  d.cls("A")->class_support_basis_group = 0;
  ASSERT_EQ(d.build(), 0) << d.msg();
  classp po = d.cls("PO"), a = d.cls("A");
  EXPECT_EQ(po->class_po_related_senior, a);
  ASSERT_EQ(a->class_nrelated_po, 1);
  EXPECT_EQ(a->class_vrelated_po[0], po);
  EXPECT_EQ(po->class_next_junior, d.cls("B"));
  EXPECT_EQ(po->class_support_basis_group, a->class_support_basis_group);
  EXPECT_EQ(d.m("PO", "A"), 2);
  EXPECT_EQ(d.m("A", "PO"), 2);
  for (const char *k : {"B", "ROOT"}) {
    EXPECT_EQ(d.m("PO", k), d.m("A", k)) << k;
    EXPECT_EQ(d.m(k, "PO"), d.m(k, "A")) << k;
  }
  EXPECT_EQ(d.m("PO", "B"), 1);
  EXPECT_TRUE(a->class_writedown_bal_ancestor_types & 1) << "now under a pro rata ancestor";

  ModelDeal before(CMO_ERRCHK_EXTENDED);
  ASSERT_EQ(before.read(std::string(kGround) + kPo +
                        "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"PO\" \"A\" \"B\"\n"),
            0)
      << before.msg();
  EXPECT_NE(before.build(), 0);
  EXPECT_NE(before.msg().find("PO class PO cannot precede its associated senior class A under "
                              "parent class ROOT"),
            std::string::npos)
      << before.msg();
}

// A senior that is itself SUBORD is reported for the top deal.
TEST(CreditModel, PoSeniorMustNotBeSubordinate) {
  ModelDeal d(CMO_ERRCHK_EXTENDED);
  ASSERT_EQ(d.read("CLASS \"A\" WRITEDOWN_BAL SUBORD = A\nCLASS \"B\" = B\n" + std::string(kPo) +
                   "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"PO\" \"B\"\n"),
            0)
      << d.msg();
  EXPECT_NE(d.build(), 0);
  EXPECT_NE(d.msg().find("Class A which is associated with PO class PO cannot be WRITEDOWN_BAL "
                         "SUBORD.  Add a new class above class A which is WRITEDOWN_BAL PRORATA."),
            std::string::npos)
      << d.msg();
}

// Deals that are not whole-loan deals get no model at all.
TEST(CreditModel, OtherDealsGetNoMatrices) {
  ModelDeal d;
  d.deal.items.cmo_whole_loan = 0;
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n"), 0)
      << d.msg();
  ASSERT_EQ(d.build(), 0) << d.msg();
  EXPECT_EQ(d.deal.credit_model.cmo_class_relations.n, 0);
  EXPECT_EQ(d.deal.credit_model.cmo_tranche_relations.n, 0);
  EXPECT_EQ(d.deal.credit_model.cmo_credit_support_basis, 0);
  EXPECT_EQ(d.cls("A")->class_next_junior, nullptr);
}

// The entry rules: a strict relation is never overwritten, and two children of a ROOTLIST root
// receive none.
TEST(CreditModel, RelationEntryRules) {
  ModelDeal d;
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" = \"A\" \"B\"\n"), 0) << d.msg();
  allocate_matrix(&d.deal, &d.deal.credit_model.cmo_class_relations, 4);
  classp a = d.cls("A"), b = d.cls("B"), root = d.cls("ROOT");
  set_class_support_matrix_relation(&d.deal, a, b, 1);
  set_class_support_matrix_relation(&d.deal, b, a, 2);
  EXPECT_EQ(d.m("A", "B"), 1);
  EXPECT_EQ(d.m("B", "A"), 0);
  // The root's relation reaches its subclasses.
  set_class_support_matrix_relation(&d.deal, root, root, 2);
  EXPECT_EQ(d.m("ROOT", "A"), 2);

  ModelDeal r;
  ASSERT_EQ(r.read(std::string(kGround) + "CLASS \"ROOT\" = \"A\" \"B\"\n"), 0) << r.msg();
  r.cls("ROOT")->class_distrib_class = CMO_DISTRIB_ROOTLIST;
  allocate_matrix(&r.deal, &r.deal.credit_model.cmo_class_relations, 4);
  set_class_support_matrix_relation(&r.deal, r.cls("A"), r.cls("B"), 1);
  EXPECT_EQ(r.m("A", "B"), 0);
}

// A chain A -> B -> A is reported once for every class that runs into it.
TEST(CreditModel, NextJuniorLoopIsReported) {
  ModelDeal d(CMO_ERRCHK_SERIOUS);
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" = \"A\" \"B\"\n"), 0) << d.msg();
  d.cls("A")->class_next_junior = d.cls("B");
  d.cls("B")->class_next_junior = d.cls("A");
  EXPECT_NE(d.land([&] { check_for_loop_in_class_next_junior(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("Circular reference in class_next_junior chain (at class A)"),
            std::string::npos)
      << d.msg();
  d.cls("B")->class_next_junior = nullptr;
  EXPECT_EQ(d.land([&] { check_for_loop_in_class_next_junior(&d.deal); }), 0) << d.msg();
}

// A GROUP basis without declared support groups under a root of several subclasses is
// reported; GROUP_CROSSED without crossed blocks is reported, and without a ROOTLIST root once
// more (the second report seen when the first is taken).
TEST(CreditModel, GroupBasesWithoutSupportGroups) {
  const std::string sub =
      std::string(kGround) + "CLASS \"SUB\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n";
  struct Case {
    const char *records;
    const char *message;
  } cases[] = {
      {"CREDIT_SUPPORT_BASIS GROUP_DEAL\nCLASS \"C\" = PO\nCLASS \"ROOT\" = \"SUB\" \"C\"\n",
       "CREDIT_SUPPORT_BASIS is CREDIT_BASIS_GROUP_xxx, but support groups are not declared."},
      {"CREDIT_SUPPORT_BASIS GROUP_CROSSED\nCLASS \"ROOT\" = \"SUB\"\n",
       "Deal has GROUP_CROSSED or similar support basis, but no crossed blocks detected."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    ModelDeal d(CMO_ERRCHK_EXTENDED);
    ASSERT_EQ(d.read(sub + c.records), 0) << d.msg();
    EXPECT_NE(d.build(), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
  ModelDeal d;
  ASSERT_EQ(d.read(sub + "CREDIT_SUPPORT_BASIS GROUP_DEAL\nCLASS \"ROOT\" = \"SUB\"\n"), 0)
      << d.msg();
  ASSERT_EQ(d.build(), 0) << d.msg();
  ASSERT_EQ(d.deal.items.cmo_nsupport_basis_groups, 1) << "group 0 alone";
  EXPECT_EQ(d.deal.items.cmo_support_basis_groups[0], 0);
}

// The deal-language document's example.
TEST(CreditModel, DocumentExample) {
  ModelDeal d;
  ASSERT_EQ(d.read(tranche_fixture_text("credit_model.cdi")), 0) << d.msg();
  ASSERT_EQ(d.build(), 0) << d.msg();
  EXPECT_EQ(d.deal.credit_model.cmo_credit_support_basis, CMO_CSB_DEAL);
  EXPECT_EQ(d.m("A", "B"), 1);
  EXPECT_EQ(d.m("B", "A"), 0);
  EXPECT_EQ(d.cls("A")->class_next_junior, d.cls("B"));
  EXPECT_EQ(d.cls("PO")->class_next_junior, d.cls("B"));
  EXPECT_EQ(d.cls("PO")->class_po_related_senior, d.cls("A"));
  EXPECT_EQ(d.m("PO", "B"), 1);
  EXPECT_EQ(d.tm(1, 2), 1) << "tranche A over tranche B";
  EXPECT_EQ(d.tm(3, 2), 1) << "tranche PO over tranche B";
}

// A PRORATA_BY_GROUP class over A (group 1) and B (group 2) measuring group 0 under the
// group-loss method: its subclasses' support groups are its group tags and become group 0's
// CREDIT_OCY_GROUPS list; at MODERATE each group needs its ORIG_COLL_BAL standardized variable,
// a tag may be neither 0 nor the measured group, and associated tag groups are reported.
TEST(CreditModel, ProrataByGroupTags) {
  enum Setup { kClean, kNoOrigBalForGroup2, kBInGroup0, kOverlap, kBelowModerate };
  struct Case {
    Setup setup;
    const char *message; // empty: no PRORATA_BY_GROUP report
    std::vector<int32_t> tags;
  } cases[] = {
      {kClean, "", {1, 2}},
      {kNoOrigBalForGroup2, "PRORATA_BY_GROUP must have STANDARDVAR_ORIG_COLL_BAL      5000.00 "
                            "defined for group GROUP 2", {1, 2}},
      {kBInGroup0, "PRORATA_BY_GROUP subclass B is incorrectly tagged with group 0", {1, 0}},
      {kOverlap, "PRORATA_BY_GROUP (class PBG) has overlapping group tags for subclass A (group 1) "
                 "and subclass B (group 2)", {1, 2}},
      {kBelowModerate, "", {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ModelDeal d(c.setup == kBelowModerate ? CMO_ERRCHK_MODERATE - 1 : CMO_ERRCHK_MODERATE);
    group *g1 = d.add_group(1);
    d.add_group(2)->gp_orig_bal = 5000.0;
    d.nth(1)->blk_groupno = 1;
    d.nth(2)->blk_groupno = c.setup == kBInGroup0 ? 0 : 2;
    d.deal.credit_model.cmo_credit_support_method = -4;
    for (int32_t g : {0, 1, 2}) {
      if (g == 2 && c.setup == kNoOrigBalForGroup2) continue;
      definevar *dv = cm_addnew_definevar(&d.deal, nullptr);
      dv->symvar_slot = cm_addnew_symvar(&d.deal, ("#OCB" + std::to_string(g)).c_str(), 1000.0);
      dv->group = g;
      cm_add_definevar_as_standardvar(&d.deal, dv, CMO_STD_ORIG_COLL_BAL);
    }
    std::vector<uint8_t> assoc(8, 0);
    if (c.setup == kOverlap) {
      assoc[2] = 2;
      g1->g_assoc = assoc.data();
    }
    ASSERT_EQ(d.read(std::string(kGround) +
                     "CLASS \"PBG\" WRITEDOWN_BAL PRORATA_BY_GROUP = \"A\" \"B\"\n"
                     "CLASS \"ROOT\" = \"PBG\"\n"),
              0)
        << d.msg();
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.build(), 0) << d.msg();
    g1->g_assoc = nullptr;
    if (*c.message) EXPECT_TRUE(trap.took(c.message)) << (trap.messages.empty() ? "" : trap.messages[0]);
    else EXPECT_FALSE(trap.took("PRORATA_BY_GROUP")) << trap.messages[0];
    const group *g0 = d.deal.v_groups[0];
    ASSERT_NE(g0->gp_credit_ocy_groups, nullptr);
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < g0->gp_ncredit_ocy_groups; ++i)
      tags.push_back(g0->gp_credit_ocy_groups[i]->gp_no);
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(g0->gp_cs_method, -4);
    cmo_definevars_free(&d.deal);
  }
}

namespace {

// One credit enhancement RF of the model deal: its ON list and claim buckets (FOR block lists).
struct CreditCover {
  std::vector<uint8_t> on_types;
  std::vector<int32_t> on_numbers;
  std::deque<cmo_claim_bucket> buckets;
  std::deque<std::vector<blkp>> for_blocks;

  void on(uint8_t kind, int32_t number) {
    on_types.push_back(kind);
    on_numbers.push_back(number);
  }
  void bucket(std::vector<blkp> blocks) {
    cmo_claim_bucket &b = buckets.emplace_back();
    b.cbt_number = static_cast<int32_t>(buckets.size());
    std::vector<blkp> &v = for_blocks.emplace_back(std::move(blocks));
    b.cbt_for_blocks = v.data();
    b.cbt_n_for_blocks = static_cast<int32_t>(v.size());
    if (buckets.size() > 1) buckets[buckets.size() - 2].cbt_next = &b;
  }
  void apply(credp cr) {
    cr->cr_n_on = static_cast<int32_t>(on_types.size());
    cr->cr_on_types = on_types.data();
    cr->cr_on_numbers = on_numbers.data();
    cr->cr_claim_buckets = buckets.empty() ? nullptr : &buckets.front();
  }
};

std::string block_marks(ModelDeal &d) {
  std::string out;
  for (int32_t n = 1; n <= 3; ++n) {
    const uint8_t *v = d.nth(n)->blk_credit_enhanced;
    out += v ? std::to_string(v[0]) : "-";
  }
  return out;
}

} // namespace

// What credit RF marks, seen on the blocks of A (1), B (2) and PO (3) after the model: a block
// named directly 2, through its class 3, through its collateral group 1, "-" when it has no marks.
// A claim bucket's FOR blocks are what it covers; a bucket without FOR blocks, or no bucket at
// all, sends the enhancement to its ON list.
TEST(CreditModel, CreditEnhancementMarks) {
  const std::string sub =
      std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n";
  enum Cover { kOnBlock1, kOnCollat, kOnClassA, kOnClassK, kBucketFor2, kBucketFor2ThenNone };
  struct Case {
    std::string records;
    std::vector<Cover> covers;
    const char *blocks;
    const char *reason;
  } cases[] = {
      {sub, {kOnBlock1}, "2--", "ON BLOCK"},
      {sub, {kOnCollat}, "111", "ON COLLAT group 0: every block draws on group 0"},
      {sub, {kOnClassA}, "3--", "ON CLASS"},
      {sub, {kOnBlock1, kBucketFor2}, "-2-", "the bucket's FOR blocks, not the ON list"},
      {sub, {kOnBlock1, kBucketFor2ThenNone}, "22-", "a bucket without FOR blocks adds the ON list"},
      {std::string(kGround) + "CLASS \"B2\" = \"B\" , SUPPORT_CREDITS = \"RF\"\n" +
           "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B2\"\n",
       {}, "-3-", "SUPPORT_CREDITS marks the class's subtree"},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES FIXFLT = \"A\"\n", {kOnClassK}, "3-3",
       "a FIXFLT class shares its block's mark with its member's first block"},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\"\n", {kOnClassK}, "--3",
       "a MACR class does not"},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\"\n", {kOnClassA}, "3-3",
       "the combined class's mark"},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\"\n", {kOnBlock1}, "2-2",
       "one combined class: its first block's mark"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    ModelDeal d;
    credp rf = d.credit("RF");
    ASSERT_EQ(d.read(c.records), 0) << d.msg();
    CreditCover cover;
    for (Cover k : c.covers) {
      switch (k) {
      case kOnBlock1: cover.on(CMO_ON_BLOCK, 1); break;
      case kOnCollat: cover.on(CMO_ON_COLLAT, 0); break;
      case kOnClassA: cover.on(CMO_ON_CLASS, d.cls("A")->class_no); break;
      case kOnClassK: cover.on(CMO_ON_CLASS, d.cls("K")->class_no); break;
      case kBucketFor2: cover.bucket({d.nth(2)}); break;
      case kBucketFor2ThenNone:
        cover.bucket({d.nth(2)});
        cover.bucket({});
        break;
      }
    }
    cover.apply(rf);
    ASSERT_EQ(d.build(), 0) << d.msg();
    EXPECT_EQ(block_marks(d), c.blocks);
  }
}

// A compound group counts as covered by an ON COLLAT credit when its constituents are: group 3
// of groups 1 and 2, with a credit on group 1 only and another on both.
TEST(CreditModel, CompoundGroupCoveredThroughItsConstituents) {
  ModelDeal d;
  d.add_group(1);
  d.add_group(2);
  d.add_group(3, "", CMO_GROUP_ORDINARY, {1, 2});
  for (int32_t n : {1, 2}) d.deal.v_groups[n]->gp_nparents = 1;
  credp one = d.credit("ONE"), both = d.credit("BOTH");
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n"),
            0)
      << d.msg();
  CreditCover c1, c2;
  c1.on(CMO_ON_COLLAT, 1);
  c2.on(CMO_ON_COLLAT, 1);
  c2.on(CMO_ON_COLLAT, 2);
  c1.apply(one);
  c2.apply(both);
  ASSERT_EQ(d.build(), 0) << d.msg();
  const uint8_t *g3 = d.deal.v_groups[3]->grp_credit_enhanced;
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(g3[0], 0) << "group 2 is not covered by ONE";
  EXPECT_EQ(g3[1], 1);
  EXPECT_EQ(d.deal.v_groups[0]->grp_credit_enhanced, nullptr) << "group 0 is not named";
}

// SUPPORT_CLASSES makes the class senior to the classes it lists; its next junior is the last
// listed class, or the first when the last has no next junior of its own.
TEST(CreditModel, SupportClassesRelations) {
  struct Case {
    const char *list;
    const char *junior;
  } cases[] = {{"\"A\" \"B\"", "A"}, {"\"B\" \"A\"", "A"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.list);
    ModelDeal d;
    ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"S\" = PO , SUPPORT_CLASSES = " + c.list +
                     "\nCLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"S\" \"A\" \"B\"\n"),
              0)
        << d.msg();
    ASSERT_EQ(d.build(), 0) << d.msg();
    EXPECT_EQ(d.m("S", "A"), 1);
    EXPECT_EQ(d.m("S", "B"), 1);
    EXPECT_EQ(d.m("A", "S"), 0);
    EXPECT_EQ(d.cls("S")->class_next_junior, d.cls(c.junior));
    EXPECT_EQ(d.cls("B")->class_next_junior, nullptr);
  }
}

// A pro rata class over a subordinate subclass and an uncovered SEN block is reported, except
// for the one deal the check leaves out.
TEST(CreditModel, MezJunBesideSen) {
  for (const char *name : {"CLSDEAL", "HMT05001"}) {
    SCOPED_TRACE(name);
    ModelDeal d(CMO_ERRCHK_EXTENDED);
    d.deal.deal_name = name;
    ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL PRORATA = \"A\" \"B\"\n"),
              0)
        << d.msg();
    d.cls("B")->class_is_subordinate = 1;
    d.nth(1)->blk_wl_marks[1] = 1; // A's block is SEN
    const int value = d.build();
    if (std::string(name) == "HMT05001") {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find("Prorata class ROOT has both subordinate (\"B\")(MEZ/JUN) and senior "
                           "subclass tranche types "),
              std::string::npos)
        << d.msg();
  }
}

// A combine class ranks with the class it combines, takes its relations to the other classes
// and its next junior.
TEST(CreditModel, CombineClassTakesItsMembersRelations) {
  ModelDeal d;
  ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n" +
                   "CLASS \"K\" = PO , COMBINE_CLASSES = \"A\"\n"),
            0)
      << d.msg();
  ASSERT_EQ(d.deal.items.cmo_ntop_classes, 2);
  EXPECT_EQ(d.deal.items.cmo_vtop_classes[1], d.cls("K")) << "after the tree it combines";
  ASSERT_EQ(d.build(), 0) << d.msg();
  EXPECT_EQ(d.m("K", "A"), 2);
  EXPECT_EQ(d.m("A", "K"), 2);
  EXPECT_EQ(d.m("K", "B"), 1) << "as A is to B";
  EXPECT_EQ(d.m("B", "K"), 0);
  EXPECT_EQ(d.cls("K")->class_next_junior, d.cls("B"));
}

// A combine class of one block over one class of one block: the tranche of its block takes the
// combined class's tranche as its credit-support source and lends its 0x97 flags; not with two
// combined classes, nor for a tranche with its own place in a class tree (0x100).
TEST(CreditModel, CombineClassSourceTranche) {
  struct Case {
    const char *combined;
    uint16_t own_flags;
    int16_t source;
    const char *reason;
  } cases[] = {
      {"\"A\"", 0, 1, "one class of one block"},
      {"\"A\" \"B\"", 0, 0, "two combined classes"},
      {"\"A\"", 0x100, 0, "its own place in a class tree"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    ModelDeal d;
    ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n" +
                     "CLASS \"K\" = PO , COMBINE_CLASSES MACR = " + c.combined + "\n"),
              0)
        << d.msg();
    d.tranches[0].t_cs_flags = 0x04 | 0x08;
    d.tranches[2].t_cs_flags = c.own_flags;
    ASSERT_EQ(d.build(), 0) << d.msg();
    EXPECT_EQ(d.tranches[2].t_cs_src_trancheno, c.source);
    EXPECT_EQ(d.tranches[2].t_cs_flags & 0x04, c.source ? 0x04 : 0);
    EXPECT_EQ(d.tranches[2].t_cs_flags & 0x08, 0) << "only the 0x97 bits are lent";
  }
}

// The MACR exchange checks at level 12: the combined classes go from senior to subordinate with
// one kind of relation between neighbours; an unknown relation is reported only from level 20.
TEST(CreditModel, MacrOrdering) {
  const std::string sub =
      std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n";
  const char *kMixed = "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"ROOT\" \"A\" \"B\"\n";
  const char *kMixedMessage =
      "Mixed subordination types on right hand side of MACR exchange defined by class K.  Remodel "
      "in terms of higher level classes if necessary. ";
  struct Case {
    std::string records;
    int32_t level;
    const char *message; // empty: the model builds
    int32_t settle_date = 0;
  } cases[] = {
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\" \"B\"\n", 12, ""},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"B\" \"A\"\n", 12,
       "Exchange classes must be ordered by increasing subordination on right hand side of MACR "
       "exchange defined by class K."},
      {sub + "CLASS \"K\" = PO , COMBINE_CLASSES MACR = \"B\" \"A\"\n", 11, ""},
      // ROOT holding A is 2, A over B is 1: the strict-age level, LIGHT for an old deal (no
      // control record, settled before 19980501), EXTENDED for a new one.
      {sub + kMixed, 20, kMixedMessage},
      {sub + kMixed, 12, ""},
      {sub + kMixed, 12, kMixedMessage, 19980501},
      // C's tree is apart from ROOT's: no relation between A and Z.
      {sub + "CLASS \"Z\" = C\nCLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\" \"Z\"\n", 20,
       "Unknown relation between classes A and Z on right hand side of MACR exchange defined by "
       "class K."},
      {sub + "CLASS \"Z\" = C\nCLASS \"K\" = PO , COMBINE_CLASSES MACR = \"A\" \"Z\"\n", 19, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records + " at " + std::to_string(c.level));
    ModelDeal d(c.level);
    d.deal.settle_date = c.settle_date;
    d.blocks({{6.0, 200000}});
    d.tranche("C", {4});
    ASSERT_EQ(d.read(c.records), 0) << d.msg();
    if (!*c.message) {
      EXPECT_EQ(d.build(), 0) << d.msg();
      continue;
    }
    EXPECT_NE(d.build(), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// At level 12 a credit-bearing block must draw on one of the support basis groups. The list is
// set to group 1 by hand (as if built); B's block lies in group 1, A's in group 0, which no listed
// group holds: A is reported (group 0 has no name, so its number), B is not; the report that A's
// class finds no support group comes first, and a trap takes both.
TEST(CreditModel, SupportBasisGroupConsistency) {
  for (int32_t level : {12, 11}) {
    SCOPED_TRACE(level);
    ModelDeal d(level);
    d.add_group(1, "G1");
    d.nth(2)->blk_groupno = 1;
    ASSERT_EQ(d.read(std::string(kGround) + "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"B\"\n"),
              0)
        << d.msg();
    cmo_credit_model &m = d.deal.credit_model;
    m.cmo_credit_support_basis = CMO_CSB_GROUP;
    m.support_groups_built = 1;
    cmo_items &it = d.deal.items;
    it.cmo_support_basis_groups = cmo_alloc_vector<int16_t>(&d.deal, 1);
    it.cmo_support_basis_groups[0] = 1;
    it.cmo_nsupport_basis_groups = 1;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.build(), 0) << d.msg();
    const bool checked = level >= 12;
    EXPECT_EQ(trap.took("Support basis group 0 for tranche A is inconsistent with the list of "
                        "support basis groups, probably due to incorrect list of support groups"),
              checked);
    EXPECT_FALSE(trap.took("for tranche B"));
    cmo_release(&d.deal, it.cmo_support_basis_groups);
    it.cmo_nsupport_basis_groups = 0;
  }
}

// An exchange carries the tranche relations of its first list over to its second list: under a
// SUBORD root A (1) is senior to B (2) and ranks with PO (3), whose class rides with A's, so a
// tranche C (4) in no class, received for A, takes A's row where it has no relation; a first
// list whose tranches disagree carries nothing.
TEST(CreditModel, ExchangeCarriesTrancheRelations) {
  struct Case {
    std::vector<int32_t> first, second;
    std::vector<uint8_t> row_of_c; // TM[4][0..4]
  } cases[] = {
      {{1}, {4}, {0, 0, 1, 2, 0}},
      {{1, 2}, {4}, {0, 0, 0, 0, 0}},
      {{}, {4}, {0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    ModelDeal d;
    d.blocks({{6.0, 200000}});
    d.tranche("C", {4});
    ASSERT_EQ(d.read(std::string(kGround) + kPo +
                     "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"A\" \"PO\" \"B\"\n"),
              0)
        << d.msg();
    cmo_exchange x;
    x.xd_vright = c.first;
    x.xd_vleft = c.second;
    std::vector<cmo_exchange *> v{&x, nullptr};
    d.deal.pseudo.cmo_vexchanges = v.data();
    const int value = d.build();
    d.deal.pseudo.cmo_vexchanges = nullptr;
    ASSERT_EQ(value, 0) << d.msg();
    std::vector<uint8_t> row;
    for (int32_t k = 0; k <= 4; ++k) row.push_back(d.tm(4, k));
    EXPECT_EQ(row, c.row_of_c);
    EXPECT_EQ(d.tm(2, 4), 0) << "only the second list's rows change";
    EXPECT_EQ(d.tm(1, 2), 1);
  }
}

// The driver runs the class-tree stages and the model in this order, and the dispatcher reads
// CREDIT_SUPPORT_BASIS records.
TEST(CreditModel, DriverSlots) {
  const cm_drive_slots &s = cm_drive_builtin_slots();
  EXPECT_LT(CM_STAGE_GROUPS_TO_CLASSES, CM_STAGE_VALIDATE_CLASS_TREE);
  EXPECT_LT(CM_STAGE_VALIDATE_CLASS_TREE, CM_STAGE_BUILD_CREDIT_MODEL);
  EXPECT_EQ(s.stage[CM_STAGE_GROUPS_TO_CLASSES], &cm_drive_groups_to_classes);
  EXPECT_EQ(s.stage[CM_STAGE_VALIDATE_CLASS_TREE], &cm_validate_class_tree);
  EXPECT_EQ(s.stage[CM_STAGE_BUILD_CREDIT_MODEL], &cm_build_credit_model);
  EXPECT_EQ(s.record[CMO_RT_CREDIT_SUPPORT_BASIS], &cm_pars_credit_support_basis);
}

namespace {

// The tranche pass on one tranche of two blocks: the support group code of the credit-bearing
// blocks goes to the three ordinary records.
struct PassDeal : ItemModel {
  trp t = add_tranche(1, "T", 2);
  int run() {
    return land([&] { cm_credit_model_tranche_pass(&deal); });
  }
  void block_codes(int16_t c1, int16_t g1, int16_t c2, int16_t g2) {
    blk(1)->blk_credit_basis_2 = c1;
    blk(1)->blk_support_basis_group = g1;
    blk(2)->blk_credit_basis_2 = c2;
    blk(2)->blk_support_basis_group = g2;
  }
};

TEST(CreditModelTranchePass, SupportGroupCodes) {
  struct Case {
    int16_t c1, g1, c2, g2;
    uint16_t flags2; // blk_flags of the second block
    uint8_t declared2;
    int32_t code;
    const char *reason;
  } cases[] = {
      {0, 1, 0, 2, 0, 1, -1, "code 0 with different source groups is mixed"},
      {-3, 1, -3, 2, 0, 1, -3, "the same code -3 whatever the source groups"},
      {0, 1, 0, 1, 0, 1, 0, "the same source group"},
      {-3, 1, -4, 1, 0, 1, -1, "different codes"},
      {-3, 1, -4, 1, 0x1, 1, -3, "a block out of the model does not count"},
      {-3, 1, -4, 1, 0, 0, -3, "an undeclared block does not count"},
  };
  for (const Case &c : cases) {
    PassDeal d;
    d.block_codes(c.c1, c.g1, c.c2, c.g2);
    d.blk(2)->blk_flags = c.flags2;
    d.blk(2)->blk_declared = c.declared2;
    ASSERT_EQ(d.run(), 0) << c.reason << d.msg();
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(d.t->t_cs_records[i], nullptr) << c.reason;
      EXPECT_EQ(d.t->t_cs_records[i]->cs_groupno, c.code) << c.reason;
    }
    EXPECT_EQ(d.t->t_cs_records[3], nullptr) << c.reason << ": not crossed";
  }
  PassDeal none;
  none.blk(1)->blk_flags = none.blk(2)->blk_flags = 0x1;
  ASSERT_EQ(none.run(), 0) << none.msg();
  EXPECT_EQ(none.t->t_cs_records[0]->cs_groupno, 999) << "no credit-bearing block";
}

// A block whose support group differs from its source group makes the tranche crossed: the
// crossed records take the same code. A tranche in a class takes the class's 0x14 bits, one in
// no class leaves credit support.
TEST(CreditModelTranchePass, CrossedTranchesAndClassFlags) {
  PassDeal d;
  d.block_codes(-4, 1, -4, 1);
  d.blk(2)->blk_support_groupno = 3;
  classp c = d.add_class("C", {1, 2});
  c->class_flags = 0x14 | 0x1;
  ASSERT_EQ(d.run(), 0) << d.msg();
  for (int i = 3; i < 6; ++i) {
    ASSERT_NE(d.t->t_cs_records[i], nullptr) << i;
    EXPECT_EQ(d.t->t_cs_records[i]->cs_groupno, -4) << i;
  }
  EXPECT_EQ(d.t->t_cs_flags, 0x14);
  PassDeal lone;
  ASSERT_EQ(lone.run(), 0) << lone.msg();
  EXPECT_EQ(lone.t->t_cs_flags, 0x3);
}

// A class pseudo tranche keeps an OC-Y or group-loss code only for a class that draws on more
// than its own single group; a source tranche lends its flags.
TEST(CreditModelTranchePass, ClassTranchesAndSources) {
  for (const uint8_t single : {uint8_t{0}, uint8_t{1}}) {
    PassDeal d;
    d.block_codes(-3, 1, -3, 1);
    classp c = d.add_class("C", {1, 2});
    c->class_support_basis_group = c->class_support_groupno = 1;
    c->class_single_group = single;
    d.t->t_kind = CMO_TK_CLASS;
    d.t->t_class_no = c->class_no;
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_EQ(d.t->t_cs_records[0]->cs_groupno, single ? 0 : -3) << int{single};
  }
  PassDeal d;
  trp src = d.add_tranche(2, "S", 1);
  src->t_cs_flags = 0x97 | 0x8;
  d.t->t_cs_src_trancheno = 2;
  classp c = d.add_class("C", {1, 2, 3});
  ASSERT_EQ(d.run(), 0) << d.msg();
  EXPECT_EQ(d.t->t_cs_flags & 0x97, 0x97);
  EXPECT_EQ(d.t->t_cs_flags & 0x8, 0) << "only the 0x97 bits are lent";
  EXPECT_EQ(c->class_flags & 0x97, 0x97) << "the class takes the tranche's flags";
}

// A tranche with CREDIT_SUPPORT_FROM_CHILD_DEAL takes its settings from the child deal's tranche:
// found by name the first time, its number kept; a kept number is looked up in the child. A name
// the child lacks (or a tranche numbered below 1) is fatal; a child not parsed lends nothing.
TEST(CreditModelTranchePass, SourceTrancheInTheChildDeal) {
  struct Case {
    const char *name;
    int16_t kept_no; // t_cs_src_trancheno before the pass
    bool child_parsed;
    int16_t source_no; // after the pass
    uint16_t flags;    // the 0x97 bits lent
    bool improper;
    const char *reason;
  } cases[] = {
      {"S2", 0, true, 2, 0x90, false, "found by name, number kept"},
      {"S2", 1, true, 1, 0x07, false, "a kept number names the child's tranche"},
      {"S9", 0, true, 0, 0, true, "a name the child lacks"},
      {"S0", 0, true, 0, 0, true, "a child tranche numbered 0"},
      {nullptr, 0, true, 0, 0, true, "no name"},
      {"S2", 0, false, 0, 0, false, "the child deal is not parsed yet"},
  };
  for (const Case &c : cases) {
    PassDeal d;
    ItemModel child;
    child.add_tranche(1, "S1", 1)->t_cs_flags = 0x07;
    child.add_tranche(2, "S2", 1)->t_cs_flags = 0x90 | 0x8;
    child.add_tranche(0, "S0", 1)->t_cs_flags = 0x97;
    trp own = d.add_tranche(2, "S2", 1);
    own->t_cs_flags = 0x97; // the deal's own tranche of that number and name lends nothing
    cmo_dealref ref;
    ref.dr_child = c.child_parsed ? &child.deal : nullptr;
    std::string name = c.name ? c.name : "";
    d.t->t_cs_childref = &ref;
    d.t->t_cs_childref_trname = c.name ? name.data() : nullptr;
    d.t->t_cs_src_trancheno = c.kept_no;
    TakingTrap trap(&d.deal);
    ASSERT_EQ(d.run(), 0) << c.reason << d.msg();
    d.t->t_cs_childref = nullptr;
    d.t->t_cs_childref_trname = nullptr;
    EXPECT_EQ(d.t->t_cs_src_trancheno, c.source_no) << c.reason;
    EXPECT_EQ(d.t->t_cs_flags & 0x97, c.flags | 0x3) << c.reason << " (0x3: in no class)";
    EXPECT_EQ(trap.took("Improper reference to tranche in credit support calculation"),
              c.improper)
        << c.reason;
  }
}

} // namespace
