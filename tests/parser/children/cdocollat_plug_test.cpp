// CDO collateral plug levels: a deal's own level from its variables (withdrawn ones not
// counting), the level handed to a child, the level written into a child's merge text and read
// back by the child's parse, and which parsed children cannot serve a deal.
#include "parser/children/cdocollat_plug.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/symvar_table.h"
#include "parser/children/child_deal_parse.h"
#include "parser/driver/predefined_vars.h"
#include "support/taking_trap.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/parser/children";
const std::string kDirs = kDir + " " + kDir;

// Opens a test deal and closes it again at the end of the scope. The settings are declared before
// the handle because opening takes their address.
struct Opened {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  // Optional because it needs the open deal and so cannot be built when opening failed.
  std::optional<TakingTrap> trap; // takes the unbuilt seams of the children's parses
  explicit Opened(const char *name) {
    // A failure leaves `h` null and is not reported here, so each test checks `h` before it calls
    // deal().
    h = ocmo_deal(&s, kDirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    if (h) trap.emplace(h->ocmo_cmop);
  }
  ~Opened() {
    // The trap is attached to the deal, so it must go before ocmo_free releases that deal.
    trap.reset();
    ocmo_free(&h);
  }
  cmop deal() const { return h->ocmo_cmop; }
};

// The highest level wins whatever else is defined: NONE with CHILD gives 3, NONE with ME gives 4.
// NONE counts for 1 when it stands alone.
TEST(CdocollatPlug, OwnLevelFromTheFirstDefinedVariable) {
  struct Case {
    std::vector<const char *> vars; // defined on PLAINTOP
    int32_t level;
  };
  const Case cases[] = {
      {{}, 0},
      {{"#CDOCOLLAT_PLUG_NONE"}, 1},
      {{"#CDOCOLLAT_PLUG_NONE", "#CDOCOLLAT_PLUG_CHILD"}, 3},
      {{"#CDOCOLLAT_PLUG_GRAND_CHILD"}, 2},
      {{"#CDOCOLLAT_BULLET_REREMIC"}, 4},
      {{"#CDOCOLLAT_PLUG_NONE", "#CDOCOLLAT_PLUG_ME"}, 4},
  };
  for (const Case &c : cases) {
    // A fresh deal for each case, since variables added for one would still count in the next.
    Opened o("PLAINTOP");
    ASSERT_NE(o.h, nullptr);
    for (const char *name : c.vars) cm_addnew_symvar(o.deal(), name, 1.0);
    EXPECT_EQ(cm_deal_cdocollat_plug_value(o.deal()), c.level) << c.level;
  }
  Opened predefined("PLAINTOP");
  ASSERT_NE(predefined.h, nullptr);
  cm_setup_predefined_vars(predefined.deal(), "/*/#CDOCOLLAT_PLUG_GRAND_CHILD");
  EXPECT_EQ(cm_deal_cdocollat_plug_value(predefined.deal()), 2) << "a predefined variable";
  Opened undef("PLUGUNDEF");
  ASSERT_NE(undef.h, nullptr) << (undef.s.ocmomisc_err_msg1 ? undef.s.ocmomisc_err_msg1 : "");
  EXPECT_EQ(cm_has_definedvar(undef.deal(), "#CDOCOLLAT_PLUG_ME"), 0) << "withdrawn";
  EXPECT_EQ(cm_has_definedvar(undef.deal(), "#CDOCOLLAT_PLUG_NONE"), 1);
  // A withdrawn ME that still counted would give 4, and NONE by itself would give 1.
  EXPECT_EQ(cm_deal_cdocollat_plug_value(undef.deal()), 2);
}

// Two sources are combined and the higher level is taken: the step down from the parent (2 to 3, 3
// to 4) and the merge texts that apply to the child.
TEST(CdocollatPlug, ParentToChildLevel) {
  const std::vector<cmo_child_merge_text> none;
  // The first text names another child and must be passed over; if it were applied to CHILDD the
  // level would be 4, not 2. The name "*" applies to any child.
  const std::vector<cmo_child_merge_text> grand = {{"OTHER", "define #CDOCOLLAT_PLUG_ME = 1"},
                                                   {"*", "define #CDOCOLLAT_PLUG_GRAND_CHILD = 1"}};
  const std::vector<cmo_child_merge_text> me = {{"CHILDD", "define #CDOCOLLAT_PLUG_ME = 1"}};
  const std::vector<cmo_child_merge_text> bullet = {{"*", "#CDOCOLLAT_BULLET_REREMIC"}};
  struct Case {
    const std::vector<cmo_child_merge_text> *texts;
    int32_t parent;
    int32_t child;
    const char *why;
  };
  const Case cases[] = {
      {&none, 0, 0, "nothing set"},
      {&none, 1, 1, "no plug stays"},
      {&none, 2, 3, "grandchild becomes child"},
      {&none, 3, 4, "child becomes me"},
      {&none, 4, 4, "me stays"},
      {&me, 3, 4, "level 4 at once, texts not read"},
      {&grand, 0, 2, "a text for every child raises 0"},
      {&grand, 1, 2, "and 1"},
      {&grand, 2, 3, "but not the child level"},
      {&me, 0, 4, "a text for this child"},
      {&bullet, 1, 4, "the bullet plug"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_p2c_cdocollat_plug_value(*c.texts, c.parent, "CHILDD"), c.child) << c.why;
}

// Takes each level through the whole path: written into the child's merge text, parsed, then read
// back from the child's variables.
TEST(CdocollatPlug, LevelWrittenIntoTheChildAndBadMatches) {
  for (int32_t level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    Opened o("PLAINTOP");
    ASSERT_NE(o.h, nullptr);
    cmo_dealref *ref = cm_addto_dealref(o.deal(), "CHILDD", nullptr, nullptr, 1);
    cmop child = cm_alloc_pars_ch__cmop(o.deal(), "CHILDD", nullptr, ref);
    ASSERT_NE(child, nullptr);
    // Must come before the parse, which is what turns the text into variables.
    cm_setup_parse_child_cdocollat_plug_value(child, level);
    EXPECT_EQ(cm_do_pars_ch__cmop(child, 0), 0);
    const int32_t read_back = level == 1 ? 0 : level; // level 1 writes the withdrawals only
    EXPECT_EQ(cm_deal_cdocollat_plug_value(child), read_back);
    // Levels 2 and 3 are accepted under a deal of level 0; level 4 alone is refused.
    EXPECT_EQ(cm_check_cdocollat_plug_badmatch(o.deal(), child), level == 4 ? 1 : 0)
        << "PLAINTOP itself has level 0";
    if (level == 4) {
      // Raises the deal to level 3, whose children are at level 4, so the same parsed child now
      // fits.
      cm_addnew_symvar(o.deal(), "#CDOCOLLAT_PLUG_CHILD", 1.0);
      EXPECT_EQ(cm_check_cdocollat_plug_badmatch(o.deal(), child), 0) << "a deal at level 3";
    }
  }
}

} // namespace
