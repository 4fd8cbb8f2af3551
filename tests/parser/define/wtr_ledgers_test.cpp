// DEFINE WTR_LEDGER: the four ledger kinds, the companion collection ledgers of ledger classes,
// the distribution checks, sub-ledgers, and the one-ledger-per-key rule.
#include "parser/define/wtr_ledgers.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/waterfall_records.h"
#include "parser/define/define_fixture.h"

namespace {

// Feeds DEFINE WTR_LEDGER records to a deal with a small class tree and compares the resulting
// ledger list or error text with what is expected. The distribution kinds of the root and its
// children decide whether a class ledger is accepted and whether a collection ledger is added
// beside it. Records of one dispatch work on the same deal in order, so a later record can depend
// on a ledger made by an earlier one.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// A class tree ROOT over A1 (block 1) and B1 (block 2); the root's distribution kind is given.
struct LedgerDeal : DefineDeal {
  classp a1, b1, root;
  LedgerDeal(int32_t level, uint8_t root_kind, uint8_t child_kind = 0) : DefineDeal(level) {
    // The children come first because ROOT is built from their pointers. The class ledgers
    // expected below are numbered to match this order: A1 is 1, B1 is 2 and ROOT is 3.
    a1 = add_class("A1", {1});
    b1 = add_class("B1", {2});
    root = add_class("ROOT", {}, {a1, b1});
    root->class_distrib_class = root_kind;
    a1->class_distrib_class = b1->class_distrib_class = child_kind;
    // Class ledgers need this root pointer; with it null they are refused as coming before the
    // class tree.
    deal.items.cmo_root_classp = root;
  }
  // The deal owns the ledgers through this list, so raw pointers taken from it last only as long
  // as their entries.
  std::vector<std::unique_ptr<wtrledger>> &ledgers() { return deal.items.rules.wtr.ledgers; }
  // Every entry ends with a space, the last one too, so expected strings must do the same.
  std::string kinds() {
    std::string text;
    for (const auto &l : ledgers())
      text += l->name + ":" + std::to_string(l->kind) + "/" + std::to_string(l->number) + " ";
    return text;
  }
};

constexpr uint8_t kRules = CMO_CS_RULES;
// Under a root of this kind the children get the collection ledgers: A1, the first child, for
// group 1 and B1 for group 2.
constexpr uint8_t kRootList = 4;

} // namespace

TEST(WtrLedgers, KindsAndCompanions) {
  struct Case {
    std::string records;
    uint8_t root_kind;
    uint8_t child_kind;
    std::string message;
    std::string ledgers; // name:kind/number of each ledger in list order
    const char *reason;
  };
  // An empty message means the records are accepted. In the ledgers column kind 0 is a collection
  // ledger, 1 a class ledger and 3 a notional one, followed by the group, class or variable
  // number. "TOP:1/3 TOP:0/0 " is thus the class ledger of ROOT and then the companion of group 0
  // under the same name.
  const Case cases[] = {
      {"DEFINE WTR_LEDGER \"COLL1\" = COLLECTION GROUP 2\n", kRules, 0, "", "COLL1:0/2 ",
       "a group's collection ledger"},
      {"DEFINE WTR_LEDGER \"COLL0\" = COLLECTION\n", kRules, 0, "", "COLL0:0/0 ",
       "group 0 without a reference"},
      {"DEFINE WTR_LEDGER \"C1\" = COLLECTION GROUP \"G1\"\nDEFINE WTR_LEDGER \"C1\" = COLLECTION GROUP \"G1\"\n",
       kRules, 0, "", "C1:0/1 C1:0/1 ", "the same name again is accepted"},
      {"DEFINE WTR_LEDGER \"C1\" = COLLECTION GROUP 2\nDEFINE WTR_LEDGER \"C2\" = COLLECTION GROUP 2\n",
       kRules, 0, "COLLECTION GROUP 2 can't be associated with 2 ledgers: \"C1\" and \"C2\"", "",
       "another name for the same group"},
      {"DEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n", kRules, 0, "", "TOP:1/3 TOP:0/0 ",
       "a root class: its group's collection ledger right after it"},
      {"DEFINE WTR_LEDGER \"G0\" = COLLECTION\nDEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n", kRules, 0,
       "", "G0:0/0 TOP:1/3 ", "the group has a collection ledger already"},
      {"DEFINE WTR_LEDGER \"L1\" = CLASS A1\nDEFINE WTR_LEDGER \"L2\" = CLASS B1\n", kRootList,
       kRules, "", "L1:1/1 L1:0/1 L2:1/2 L2:0/2 ",
       "children of a ROOTLIST root: groups by position"},
      {"DEFINE WTR_LEDGER \"L1\" = CLASS A1\n", kRules, 0, "", "L1:1/1 ",
       "a class under a RULES parent has no companion"},
      {"DEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n", CMO_CS_PRORATA, 0,
       "ledger class \"ROOT\" must be DISTRB_CLASS RULES", "", "a root paid pro rata"},
      {"DEFINE WTR_LEDGER \"L1\" = CLASS A1\n", CMO_CS_SUBORD, 0,
       "parent classes of ledger class \"A1\" must be DISTRB_CLASS RULES", "",
       "no RULES ancestor"},
      {"DEFINE WTR_LEDGER \"L1\" = CLASS A1\n", kRootList, CMO_CS_PRORATA,
       "ledger class \"A1\" must be DISTRB_CLASS RULES", "", "a ROOTLIST child paid pro rata"},
      {"DEFINE WTR_LEDGER \"L\" = CLASS NOSUCH\n", kRules, 0, "unknown class name \"NOSUCH\"", "",
       "an unknown class"},
      {"DEFINE WTR_LEDGER \"N\" = NOTIONAL V2\n", kRules, 0, "", "N:3/2 ",
       "a notional ledger of a variable"},
      {"DEFINE WTR_LEDGER \"X\" = ACCOUNT\n", kRules, 0, "Not a valid keyword", "", "an unknown kind"},
  };
  for (const Case &c : cases) {
    LedgerDeal d(kModerate, c.root_kind, c.child_kind);
    expect_outcome(d, [&] { return d.dispatch(c.records); }, c.message.c_str(), c.reason);
    // Refused rows leave the ledgers column blank without claiming an empty list: C1, for example,
    // is defined before C2 is refused.
    if (c.message.empty()) {
      EXPECT_EQ(d.kinds(), c.ledgers) << c.reason;
    }
  }
}

TEST(WtrLedgers, CompanionsAndSubLedgersAreLinked) {
  LedgerDeal d(kModerate, kRules);
  // TOP has to come first, since a SUBACCOUNT is accepted only for a class that already is a
  // ledger class.
  ASSERT_EQ(d.dispatch("DEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n"
                       "DEFINE WTR_LEDGER \"S1\" = SUBACCOUNT V1 CLASS ROOT\n"
                       "DEFINE WTR_LEDGER \"S2\" = SUBACCOUNT V3 CLASS ROOT\n"),
            0)
      << d.msg();
  // Three records give four ledgers, because the companion of TOP takes index 1 and moves S1 to 2
  // and S2 to 3. The indexing below relies on this size.
  ASSERT_EQ(d.ledgers().size(), 4u) << d.kinds();
  wtrledger *top = d.ledgers()[0].get();
  EXPECT_EQ(d.ledgers()[1]->class_ledger, top) << "the companion points at its class ledger";
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_COLLECTION, 0), d.ledgers()[1].get());
  ASSERT_EQ(top->subledgers.size(), 2u);
  EXPECT_EQ(top->subledgers[0], d.ledgers()[2].get());
  // The number of a sub-ledger is that of its variable, so V3 gives 3.
  EXPECT_EQ(top->subledgers[1]->number, 3);
  EXPECT_EQ(d.ledgers()[2]->class_ledger, top);
  EXPECT_EQ(d.ledgers()[2]->kind, CMO_LEDGER_SUBACCOUNT);
}

TEST(WtrLedgers, RefusedClassLedgers) {
  {
    LedgerDeal d(kModerate, kRules);
    // Only the root pointer is cleared. ROOT itself still exists, so the refusal cannot come from
    // an unknown class name.
    d.deal.items.cmo_root_classp = nullptr;
    EXPECT_NE(d.dispatch("DEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n"), 0);
    EXPECT_NE(d.msg().find("ledger class definition must come after class tree definition"),
              std::string::npos)
        << d.msg();
  }
  LedgerDeal d(kModerate, kRules);
  // ROOT is a valid RULES class here, but no CLASS record has given it a ledger, and that alone
  // refuses the sub-ledger.
  EXPECT_NE(d.dispatch("DEFINE WTR_LEDGER \"S1\" = SUBACCOUNT V1 CLASS ROOT\n"), 0);
  EXPECT_NE(d.msg().find("class \"ROOT\" must be a ledger class"), std::string::npos) << d.msg();
  // Below MODERATE the distribution checks are not made.
  LedgerDeal quiet(kModerate - 1, CMO_CS_PRORATA);
  // The table above has the same record and pro rata root refused at MODERATE, so the lower level
  // makes the difference.
  EXPECT_EQ(quiet.dispatch("DEFINE WTR_LEDGER \"TOP\" = CLASS ROOT\n"), 0) << quiet.msg();
}
