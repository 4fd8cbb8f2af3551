// The parse of child deals: which references parse a child, what a child takes over from its
// parent (name, tree links, tranche list, depth limit, held fraction), the checks a child parse
// makes (recursive references, the tranches it backs) and the depth limit that stops children.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "parser/children/cdocollat_plug.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/deal_tree_links.h"
#include "parser/tranches/pseudo_tranches.h"
#include "support/taking_trap.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/parser/children";
const std::string kDirs = kDir + " " + kDir;

// The open of a deal that imports from a child that no reference parsed.
const char kImportWithoutChild[] = "Deal \"CHILDD\" referenced in define IMPORT #var of deal "
                                   "\"IMPONLY\", but not in collat or DEFINE DEALREF ";

struct Opened {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  Opened(const char *name, int32_t depth, ocmo_callback_fcn progress = nullptr) {
    s.ocmomisc_alteruse.altu_pars_topdeal_only = depth;
    s.ocmomisc_parse_progress_fcn = progress;
    h = ocmo_deal(&s, kDirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
  }
  cmop deal() const { return h->ocmo_cmop; }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

struct ProgressCall {
  bool handle;
  int32_t code;
  int32_t done;
  int32_t top;
  int32_t n_refs;
};
std::vector<ProgressCall> g_progress;
const char *g_progress_stop = nullptr; // the error the callback raises, or NULL

int record_progress(OCMO *h, void *, int32_t code, int32_t done, int32_t top, int32_t n_refs,
                    int32_t, int32_t, int32_t, int32_t) {
  g_progress.push_back({h != nullptr, code, done, top, n_refs});
  if (g_progress_stop) {
    ERRINFO info{};
    info.errmsg = const_cast<char *>(g_progress_stop);
    ocmo_raise_errdie(h, &info);
  }
  return 0;
}

struct OpenCase {
  const char *deal;
  int32_t depth;       // altu_pars_topdeal_only
  const char *error;   // part of the open's error; NULL: the deal opens
  bool child_parsed;   // the open parsed CHILDD as a child and linked it
  const char *why;
};

const OpenCase kOpenCases[] = {
    {"PARENTD", 0, nullptr, true, "DEFINE DEALREF with IMPORT parses the child"},
    {"PARENTD", 2, nullptr, true, "depth 2: the child parses, at depth 1"},
    {"PARENTD", 1, nullptr, false, "depth 1: no child is parsed, the import stays unbound"},
    {"IMPONLY", 0, kImportWithoutChild, false, "an IMPORT alone parses no child"},
    {"SELFREF", 0, "unhandled recursive reference from SELFREF to SELFREF", false,
     "the recursive copy of SELFREF may not reference SELFREF again"},
};

TEST(ChildDealParse, OpensParseTheChildrenTheirReferencesNeed) {
  for (const OpenCase &c : kOpenCases) {
    SCOPED_TRACE(testing::Message() << c.deal << " depth " << c.depth << ": " << c.why);
    g_progress.clear();
    {
      Opened o(c.deal, c.depth, reinterpret_cast<ocmo_callback_fcn>(&record_progress));
      if (!c.error) {
        EXPECT_NE(o.h, nullptr) << o.error();
      } else {
        EXPECT_EQ(o.h, nullptr);
        EXPECT_NE(o.error().find(c.error), std::string::npos) << o.error();
      }
    }
    // The top deal reports a reference served only once its child is parsed and linked.
    bool served = false;
    for (const ProgressCall &p : g_progress) served = served || (p.top == 1 && p.done > 0);
    EXPECT_EQ(served, c.child_parsed);
  }
}

// The caller hears of the start of the top deal's child deals (its one reference, none done
// yet) and of the reference served; a stop it asks for at the start ends the open before any
// child is parsed.
TEST(ChildDealParse, ProgressCallbackHearsOfTheChildDeals) {
  const auto fcn = reinterpret_cast<ocmo_callback_fcn>(&record_progress);
  g_progress.clear();
  {
    Opened o("PARENTD", 0, fcn);
    EXPECT_NE(o.h, nullptr) << o.error();
  }
  ASSERT_EQ(g_progress.size(), 2u) << "the start and the one reference served";
  EXPECT_TRUE(g_progress[0].handle);
  EXPECT_EQ(g_progress[0].code, 4);
  EXPECT_EQ(g_progress[0].done, 0);
  EXPECT_EQ(g_progress[0].top, 1);
  EXPECT_EQ(g_progress[0].n_refs, 1);
  EXPECT_EQ(g_progress[1].done, 1);
  EXPECT_EQ(g_progress[1].n_refs, 1);
  g_progress.clear();
  g_progress_stop = "caller stops";
  {
    Opened o("PARENTD", 0, fcn);
    EXPECT_EQ(o.h, nullptr);
    EXPECT_NE(o.error().find("caller stops"), std::string::npos) << o.error();
  }
  g_progress_stop = nullptr;
  EXPECT_EQ(g_progress.size(), 1u);
}

// A plain deal opened as the parent of the children a test makes by hand, with a trap that takes
// the fatal errors of its children's parses (their unbuilt seams among them), which land in the
// parent's trap.
struct Parent {
  Opened o;
  std::optional<TakingTrap> trap;
  explicit Parent(int32_t depth = 0) : o("PLAINTOP", depth) {
    if (o.h) trap.emplace(o.deal());
  }
  cmop deal() const { return o.deal(); }
};

TEST(ChildDealParse, ChildJoinsTheTreeWithItsParentsSettings) {
  Parent p(3);
  ASSERT_NE(p.o.h, nullptr) << p.o.error();
  cmop deal = p.deal();
  deal->coll.held_frac = 0.25;
  cmo_dealref *ref = cm_addto_dealref(deal, "CHILDD", "A", nullptr, 1);
  cmop child = cm_get_dealref_cmop(deal, ref);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->deal_name, "CHILDD");
  EXPECT_EQ(ref->dr_child, child);
  EXPECT_EQ(cm_up_dealref(child), ref);
  EXPECT_EQ(cm_up_dealref(deal), nullptr);
  EXPECT_EQ(cm_get_dealref_cmop(deal, ref), child) << "a linked reference keeps its child";
  EXPECT_EQ(child->parent, deal);
  EXPECT_EQ(child->matriarch, deal);
  EXPECT_EQ(deal->next_in_tree, child);
  EXPECT_EQ(child->next_in_tree, nullptr);
  EXPECT_EQ(child->envp, deal->envp);
  ASSERT_NE(child->single_tranche, nullptr);
  EXPECT_STREQ(child->single_tranche, "A");
  EXPECT_NE(cm_find_tranche_named(child, "B"), nullptr) << "the child's own file was read";
  EXPECT_EQ(child->topdeal_only, 2);
  EXPECT_EQ(child->coll.held_frac, 0.25);
  EXPECT_EQ(child->open_mode, 1) << "a pricing parent opens its children in mode 1";
  EXPECT_EQ(child->no_settlement, 1) << "from issue";
  EXPECT_EQ(cm_recursive_ancestor(child), nullptr);
  EXPECT_EQ(cm_deal_in_recursive_hierarchy(child, "PLAINTOP"), deal);
  EXPECT_EQ(cm_deal_in_recursive_hierarchy(child, "CHILDD"), child);
  EXPECT_EQ(cm_deal_in_recursive_hierarchy(child, "OTHER"), nullptr);
}

TEST(ChildDealParse, ReferenceToAnAncestorMakesARecursiveCopy) {
  Parent p;
  ASSERT_NE(p.o.h, nullptr) << p.o.error();
  cmop deal = p.deal();
  cmo_dealref *ref = cm_addto_dealref(deal, "PLAINTOP", nullptr, nullptr, 1);
  cmop copy = cm_get_dealref_cmop(deal, ref);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(cm_recursive_ancestor(copy), deal);
  EXPECT_EQ(cm_deal_cdocollat_plug_value(copy), CMO_CDOCOLLAT_PLUG_ME) << "the bullet plug";
  EXPECT_EQ(copy->single_tranche, nullptr) << "wanted whole";
  TakingTrap trap(copy);
  cmo_dealref further;
  further.dr_name = "CHILDD";
  further.dr_kinds = 1;
  EXPECT_EQ(cm_alloc_pars_ch__cmop(copy, "CHILDD", nullptr, &further), nullptr);
  EXPECT_TRUE(trap.took("unhandled recursive reference from PLAINTOP to CHILDD"));
}

TEST(ChildDealParse, EveryBackedTrancheMustExistInTheChild) {
  Parent p;
  ASSERT_NE(p.o.h, nullptr) << p.o.error();
  cmop deal = p.deal();
  TakingTrap trap(deal);
  cmo_dealref *ref = nullptr;
  for (const char *name : {"A", "Z", "Y", "B"})
    ref = cm_addto_dealref(deal, "CHILDD", name, nullptr, 1);
  cmop child = cm_get_dealref_cmop(deal, ref);
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->single_tranche, "A Z Y B ");
  EXPECT_TRUE(trap.took("For deal CHILDD tranche Z is used to back a parent but not found in CDI"));
  EXPECT_FALSE(trap.took("tranche Y ")) << "the first missing tranche is reported";
  EXPECT_FALSE(trap.took("tranche A ")) << "A and B exist";
  EXPECT_FALSE(trap.took("tranche B "));
}

struct TrancheListCase {
  std::vector<std::string> names; // the reference's tranche names
  const char *tranche;            // the tranche the child is parsed for, or NULL
  const char *list;
};

TEST(DealTreeLinks, PartialTrancheListsAndDepths) {
  const TrancheListCase cases[] = {
      {{}, nullptr, ""},                  // the whole deal
      {{"A"}, "A", "A"},                  // one tranche: that name
      {{"A"}, nullptr, ""},               // one name is parsed for by name only
      {{"A", "B", "C"}, nullptr, "A B C "}, // several: each followed by a blank
  };
  for (const TrancheListCase &c : cases) {
    cmo_dealref ref;
    ref.dr_tranches = c.names;
    EXPECT_EQ(cm_child_partial_trnames(ref, c.tranche), c.list);
  }
  const int32_t depths[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}}; // parent, child
  for (const auto &d : depths) EXPECT_EQ(cm_child_topdeal_only_depth(d[0]), d[1]) << d[0];
}

} // namespace
