// DEFINE OC_STRUCTURE: the group's record and its values, explicit and DEFAULT class lists, the
// class targets, and the refusals with their messages.
#include "parser/define/define_oc_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/oc_structures.h"
#include "deal/items/triggers.h"
#include "parser/define/define_fixture.h"

namespace {

// Classes A1 (block 1) and B1 (block 2) under a top class ROOT, and a trigger "T1".
struct OcDeal : DefineDeal {
  // Kept for the tests that alter a class after the deal is built, such as the one that turns B1
  // into a pseudo class.
  classp a1, b1, root;
  OcDeal() : DefineDeal(0) {
    a1 = add_class("A1", {1});
    b1 = add_class("B1", {2});
    // Built last, since it takes A1 and B1 as its members.
    root = add_class("ROOT", {}, {a1, b1});
    // CLASS_LIST DEFAULT starts from this pointer, so a test can change the outcome by pointing it
    // at another class or at NULL.
    deal.items.cmo_root_classp = root;
  }
  // NULL stands both for a group that does not exist and for a group without a structure.
  cmo_oc_struct *oc(int32_t groupno = 0) {
    const group *g = cm_group_at(&deal, groupno);
    return g ? g->g_oc : nullptr;
  }
  // Names in the order of the class list. A missing structure gives the same empty result as a
  // structure without classes.
  std::vector<std::string> listed(int32_t groupno = 0) {
    std::vector<std::string> names;
    if (const cmo_oc_struct *s = oc(groupno))
      for (int32_t i = 0; i < s->oc_nclasses; ++i)
        names.push_back(cm_longname(&s->oc_classes[i]->class_name));
    return names;
  }
};

} // namespace

TEST(OcStructureDefine, ValuesOfTheStructure) {
  OcDeal d;
  // The trigger must exist before the record is read: STEPUP_TRIGGER looks the name up at once and
  // refuses an unknown one.
  ASSERT_NE(cm_add_trigger(&d.deal, "T1"), nullptr);
  ASSERT_EQ(d.dispatch("DEFINE OC_STRUCTURE CLASS_LIST \"A1\", \"B1\" "
                       "CLASS_TARGPCT \"B1\" INIT 12.5 DYNAMIC 2; INIT_OCT 3.1 FLOOR_OCT 0.5 "
                       "STEPDOWN_MONTH 36 STEPDOWN_TEST STICKY 1; STEPDOWN_OCT 2; "
                       "STEPUP_TRIGGER \"T1\" STEPUP_OCT_INIT 4; STEPUP_OCT_STEPDOWN 5;"
                       " INIT_OCT 3.2\n"),
            0)
      << d.msg();
  cmo_oc_struct *s = d.oc();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(d.listed(), (std::vector<std::string>{"A1", "B1"}));
  // The targets run parallel to the class list. CLASS_TARGPCT names B1, the second class, so slot
  // 1 holds 12.5 and slot 0 keeps 0.0 for A1.
  EXPECT_EQ(s->oc_init_targ, (std::vector<double>{0.0, 12.5}));
  ASSERT_EQ(s->oc_dyn_targ.size(), 2u);
  // A class without a DYNAMIC formula has a null entry, so code that reads these targets has to
  // test for it.
  EXPECT_EQ(s->oc_dyn_targ[0], nullptr);
  EXPECT_NE(s->oc_dyn_targ[1], nullptr);
  EXPECT_DOUBLE_EQ(s->oc_init_oct, 3.2) << "a repeated keyword overwrites";
  EXPECT_DOUBLE_EQ(s->oc_floor_oct, 0.5);
  EXPECT_EQ(s->oc_stepdown_month, 36);
  EXPECT_EQ(s->oc_stepdown_test_mode, CMO_OC_STICKY);
  // For the formulas the test checks that they were stored, not what they evaluate to.
  EXPECT_NE(s->oc_stepdown_test, nullptr);
  EXPECT_NE(s->oc_stepdown_oct, nullptr);
  EXPECT_EQ(s->oc_stepup_trigger, cm_trigname_p(&d.deal, "T1"));
  EXPECT_NE(s->oc_stepup_oct_init, nullptr);
  EXPECT_NE(s->oc_stepup_oct_stepdown, nullptr);
}

TEST(OcStructureDefine, EmptyStructureAndGrowingList) {
  OcDeal d;
  ASSERT_EQ(d.dispatch("DEFINE OC_STRUCTURE GROUP \"G1\"\n"), 0) << d.msg();
  ASSERT_NE(d.oc(1), nullptr);
  // The group is given by name and resolved to its number; the check on group 0 below shows that
  // its structure was not touched.
  EXPECT_EQ(d.oc(1)->oc_groupno, 1);
  EXPECT_EQ(d.oc(1)->oc_nclasses, 0);
  EXPECT_EQ(d.oc(0), nullptr);
  // Twelve classes pass the first room of ten.
  std::string list;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "K" + std::to_string(i);
    // The class has to be in the deal before the record names it, as unknown names are refused.
    d.add_class(name.c_str(), {});
    list += (i ? ", \"" : "\"") + name + "\"";
  }
  ASSERT_EQ(d.dispatch("DEFINE OC_STRUCTURE CLASS_LIST " + list + "\n"), 0) << d.msg();
  ASSERT_EQ(d.oc()->oc_nclasses, 12);
  // The room is the capacity, not the count: 12 classes do not fit in 10, and one growth step
  // brings it to 30.
  EXPECT_EQ(d.oc()->oc_classes_room, 30);
  EXPECT_EQ(d.listed()[11], "K11");
  // The targets are sized by the 12 classes in use and not by the room of 30.
  EXPECT_EQ(d.oc()->oc_init_targ.size(), 12u);
}

// Group 0 takes the members of the top class itself, A1 and B1. A higher group needs a top class
// of the ROOTLIST kind and takes the members of its own member of that class: for group 1 the path
// is TOP, M1, S1.
TEST(OcStructureDefine, DefaultClassLists) {
  struct Case {
    int32_t groupno;
    uint8_t root_kind; // the top class's distribution kind
    std::vector<std::string> listed;
    // An empty text marks a row that must succeed; otherwise it is the message to be found.
    const char *message;
  };
  const Case cases[] = {
      {0, 0, {"A1", "B1"}, ""},
      {1, CMO_DISTRIB_ROOTLIST, {"S1"}, ""}, // the first member's members
      {2, CMO_DISTRIB_ROOTLIST, {}, "Can't create default OC class list: group 2 is not a rootlist group"},
      {1, 0, {}, "Can't create default OC class list: group 1 is not a rootlist group"},
  };
  for (const Case &k : cases) {
    OcDeal d;
    classp s1 = d.add_class("S1", {3});
    // TOP has a single member, M1, which serves as group 1. Group 2 therefore has no member to
    // match and is refused even though TOP is a rootlist.
    classp top = d.add_class("TOP", {}, {d.add_class("M1", {}, {s1})});
    // The row for group 0 keeps ROOT as its top class, which is how it comes to list A1 and B1.
    if (k.groupno > 0) d.deal.items.cmo_root_classp = top;
    top->class_distrib_class = k.root_kind;
    const std::string record =
        "DEFINE OC_STRUCTURE GROUP " +
        (k.groupno == 1 ? std::string("\"G1\"") : std::to_string(k.groupno)) +
        " CLASS_LIST DEFAULT\n";
    if (*k.message) {
      EXPECT_NE(d.dispatch(record), 0) << record;
      EXPECT_NE(d.msg().find(k.message), std::string::npos) << record << ": " << d.msg();
    } else {
      EXPECT_EQ(d.dispatch(record), 0) << record << ": " << d.msg();
      EXPECT_EQ(d.listed(k.groupno), k.listed) << record;
    }
  }
  OcDeal d;
  // One unsuitable member is enough to refuse the whole default list, although A1 before it would
  // qualify.
  d.b1->class_role_bits = CMO_CLASS_PSEUDO;
  EXPECT_NE(d.dispatch("DEFINE OC_STRUCTURE CLASS_LIST DEFAULT\n"), 0);
  EXPECT_NE(d.msg().find("Can't create default OC class list: class B1 is not an ground or "
                         "allocation class"),
            std::string::npos)
      << d.msg();
  OcDeal none;
  // Without a top class there is nothing to derive a list from. The test asks for a refusal but
  // does not fix its message.
  none.deal.items.cmo_root_classp = nullptr;
  EXPECT_NE(none.dispatch("DEFINE OC_STRUCTURE CLASS_LIST DEFAULT\n"), 0) << "no top class";
}

// CLASS_TARGPCT needs its class to be in the list already, so CLASS_LIST comes first. An unknown
// class is reported as unknown even when there is no list. A second CLASS_LIST is refused, unlike
// a repeated INIT_OCT, which overwrites.
TEST(OcStructureDefine, RefusedRecords) {
  struct Case {
    const char *records;
    const char *message;
  };
  const Case cases[] = {
      {"DEFINE OC_STRUCTURE CLASS_TARGPCT \"A1\" INIT 5\n",
       "class A1 is not part of the OC class list"},
      {"DEFINE OC_STRUCTURE CLASS_LIST \"A1\" CLASS_TARGPCT \"B1\" INIT 5\n",
       "class B1 is not part of the OC class list"},
      {"DEFINE OC_STRUCTURE CLASS_LIST \"A1\", \"B1\", \"A1\"\n",
       "class A1 defined twice in CO class list"},
      {"DEFINE OC_STRUCTURE CLASS_LIST \"A1\" CLASS_LIST \"B1\"\n",
       "OC class list already defined for group 0"},
      {"DEFINE OC_STRUCTURE CLASS_LIST \"NOSUCH\"\n", "Unknown class name: NOSUCH"},
      {"DEFINE OC_STRUCTURE CLASS_TARGPCT \"NOSUCH\"\n", "Unknown class name: NOSUCH"},
      {"DEFINE OC_STRUCTURE STEPUP_TRIGGER \"NOT\"\n", "Unknown trigger name: NOT"},
      {"DEFINE OC_STRUCTURE STEPDOWN_TEST SOMETIMES 1\n", "Not a valid keyword"},
      {"DEFINE OC_STRUCTURE INIT 3\n", "Not a valid keyword"},
      {"DEFINE OC_STRUCTURE GROUP \"G1\"\nDEFINE OC_STRUCTURE GROUP \"G1\" INIT_OCT 2\n",
       "OC_STRUCTURE for group 1 already defined"},
  };
  for (const Case &k : cases) {
    // A new deal per row keeps a structure left by one row from causing the "already defined"
    // refusal in the next.
    OcDeal d;
    EXPECT_NE(d.dispatch(k.records), 0) << k.records;
    // The message is searched for as a part of the deal's text, so other text may stand around it.
    EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.records << ": " << d.msg();
  }
}
