// The class pseudo tranches: which classes get one, what it links (every block under the class,
// negated marks kept, the blocks left to their tranches), the once-only maker, the refusal once
// the tranche vector exists, and the PAYMENT_RULES and CROSSOVER records that start them.
#include "parser/tranches/class_pseudo_tranches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/driver/drive_slots.h"
#include "parser/tranches/class_fixture.h"
#include "parser/tranches/pseudo_tail.h"
#include "parser/tranches/pseudo_tranches.h"

using ::testing::HasSubstr;

namespace {

// The usual A, B, C and IO deal; the pseudo tranches the maker adds go with the fixture.
struct ClassPseudoDeal : ClassDeal {
  explicit ClassPseudoDeal(int32_t level = 0) : ClassDeal(level) {
    abc();
    deal.items.cmo_negated_members_ok = 1;
  }
  ~ClassPseudoDeal() { free_tranches_after(&deal, tranches.back()); }
  int make() {
    return land([&] { make_class_pseudo_tranches(&deal); });
  }
  std::vector<std::string> pseudo_names() const { return tranche_names_after(tranches.back()); }
  trp tr(const char *name) { return cm_find_tranche_named(&deal, name); }
};

const char kTree[] = "CLASS \"SA\" = -A B\n"
                     "CLASS \"C\" = C\n"
                     "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"SA\" \"C\"\n";

} // namespace

// Sub-classes get a tranche of kind 3 over their blocks; the root (no parent) gets none, nor
// does a class named like a tranche; the blocks stay their own tranches'.
TEST(ClassPseudoTranches, SubClassesGetTranches) {
  ClassPseudoDeal d;
  ASSERT_EQ(d.dispatch(kTree), 0) << d.msg();
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"SA"})) << "C is a tranche's name";
  trp t = d.tr("SA");
  EXPECT_EQ(t->t_kind, CMO_TK_CLASS);
  EXPECT_EQ(t->t_class_no, d.cls("SA")->class_no);
  EXPECT_EQ(t->t_trno, 5);
  EXPECT_STREQ(t->t_type, "PSEUDO");
  EXPECT_EQ(t->t_no_principal, 0) << "its links take principal";
  std::vector<std::pair<int32_t, int32_t>> links;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    links.emplace_back(l->blk_no, l->negated);
    EXPECT_EQ(l->prin_share, 1.0);
    EXPECT_EQ(l->int_share, 1.0);
  }
  EXPECT_EQ(links, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 0}}));
  EXPECT_EQ(t->t_nblocks, 2);
  EXPECT_EQ(d.nth(1)->blk_trp, d.tr("A")) << "the block stays tranche A's";
  EXPECT_EQ(t->t_notional_type, 0) << "two plain blocks fold into a plain tranche";
  ASSERT_EQ(d.make(), 0);
  EXPECT_EQ(d.pseudo_names().size(), 1u) << "made once per deal";
}

// NO_BUILD_TRANCHE keeps a sub-class without one; a PSEUDO class without parent gets one.
TEST(ClassPseudoTranches, WhichClassesQualify) {
  ClassPseudoDeal d;
  ASSERT_EQ(d.dispatch(kTree), 0) << d.msg();
  d.cls("SA")->class_no_build_tranche = 1;
  d.cls("ROOT")->class_role_bits |= CMO_CLASS_PSEUDO;
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"ROOT"}));
  EXPECT_EQ(d.tr("ROOT")->t_nblocks, 3);
}

// Once the tranche vector exists none is made, and at SERIOUS the CROSSOVER message is raised.
TEST(ClassPseudoTranches, TooLateAfterTheTrancheVector) {
  for (int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    ClassPseudoDeal d(level);
    ASSERT_EQ(d.dispatch(kTree), 0) << d.msg();
    trp vect[1] = {};
    d.deal.items.cmo_vtranches = vect;
    const int value = d.make();
    d.deal.items.cmo_vtranches = nullptr;
    EXPECT_TRUE(d.pseudo_names().empty());
    if (level == 0) {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_THAT(d.msg(), HasSubstr("CROSSOVER statement is required before TRANCHE CUSIP Section"));
  }
}

// The PAYMENT_RULES and CROSSOVER records start the class pseudo tranches before their handlers.
TEST(ClassPseudoTranches, PayRuleRecordsStartThem) {
  for (const char *record : {"PAYMENT_RULES\n", "CROSSOVER\n"}) {
    SCOPED_TRACE(record);
    ClassPseudoDeal d;
    cm_drive_slots slots = cm_drive_builtin_slots();
    slots.record[CMO_RT_PAYMENT_RULES] = [](cmop, int32_t) { return 0; };
    slots.record[CMO_RT_CROSSOVER] = [](cmop, int32_t) { return 0; };
    d.deal.drive_slots = &slots;
    ASSERT_EQ(d.dispatch(std::string(kTree) + record), 0) << d.msg();
    EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"SA"}));
    d.deal.drive_slots = nullptr;
  }
}
