// The waterfall report's records: making actions (overrides, NO_RECORD, numbering), the
// implicit action tables (made on the first store, sized to the deal's group numbers, nothing
// stored past a table's end), the credit action tables and the release of everything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "deal/items/credits.h"
#include "deal/items/payrules.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/test_deal.h"

namespace {

// Makes waterfall actions on a test deal, stores them in the implicit and credit tables, gives
// them from lists and releases the lot. Actions, implicit tables, window and ledgers all hang off
// the deal's rules, where the tests reach them through wtr(); a credit holds its own table. An
// action is chained and numbered when made, and the tables then refer to that same record. The
// destructor releases the report while the deal still exists, and since one test has already
// released it by then, a second release has to find nothing left to do.
struct WaterfallRecords : TestDeal {
  cmo_wtr_fields &wtr() { return deal.items.rules.wtr; }
  ~WaterfallRecords() { cm_free_waterfall_report(&deal); }
};

std::string text(const char *t) { return t ? t : "(none)"; }

TEST(WaterfallActions, EqualFromAndToTextsMakeNoRecordAndLeaveTheCount) {
  WaterfallRecords d;
  prlabel no_record;
  char empty[] = "";
  // Both overrides point at the same empty text, so they turn "Collat" and "Ledger A" into two
  // equal texts, and the rule for equal texts then drops the record.
  no_record.lb_from = no_record.lb_to = empty;
  const struct {
    const prlabel *override_texts;
    const char *from, *to;
  } cases[] = {
      {nullptr, "", ""},              // two empty texts
      {nullptr, "Ledger A", "Ledger A"}, // a movement onto itself
      {&no_record, "Collat", "Ledger A"}, // ACTION(NO_RECORD)
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cm_create_new_wtrap(&d.deal, c.override_texts, c.from, c.to, "Interest", nullptr),
              nullptr)
        << c.from << " -> " << c.to;
    // A dropped action must not use up a number, or the records made after it would show a gap.
    EXPECT_EQ(d.wtr().n_actions, 0);
    EXPECT_EQ(d.wtr().actions, nullptr);
  }
}

TEST(WaterfallActions, RecordsAreNumberedInCreationOrderAndChainedAtTheEnd) {
  WaterfallRecords d;
  const char *targets[] = {"A", "B", "C"};
  for (const char *to : targets) cm_create_new_wtrap(&d.deal, nullptr, "Collat", to, "", nullptr);
  int32_t expected = 1;
  for (const wtrap *a = d.wtr().actions; a; a = a->next, ++expected) {
    EXPECT_EQ(a->number, expected);
    EXPECT_EQ(text(a->to_text), targets[expected - 1]);
    EXPECT_EQ(a->as_text, nullptr);
    EXPECT_EQ(a->amounts, nullptr);
    EXPECT_EQ(a->from_list, nullptr);
  }
  // Numbers start at 1, so three records leave the counter at 4; a chain cut short or grown too
  // long would end elsewhere.
  EXPECT_EQ(expected, 4);
  EXPECT_EQ(d.wtr().n_actions, 3);
}

TEST(WaterfallActions, AnOverrideReplacesOnlyTheTextsItGives) {
  WaterfallRecords d;
  char what[] = "Senior Fees", as[] = "Fees";
  prlabel only_what, what_and_as;
  only_what.lb_what = what;
  what_and_as.lb_what = what;
  what_and_as.lb_as = as;
  // Only lb_what is set, so the from and to texts passed in are kept and "Senior Fees" takes the
  // place of "Interest".
  const wtrap *a = cm_create_new_wtrap(&d.deal, &only_what, "Group 0 Collection", "A", "Interest",
                                       nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(text(a->from_text), "Group 0 Collection");
  EXPECT_EQ(text(a->to_text), "A");
  EXPECT_EQ(text(a->what_text), "Senior Fees");
  EXPECT_EQ(a->as_text, nullptr);
  const wtrap *b = cm_create_new_wtrap(&d.deal, &what_and_as, "X", "Y", "", nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text(b->as_text), "Fees");
}

TEST(ImplicitActionTables, AGetBeforeAnyStoreCreatesNothingAndTheFirstStoreMakesTheTable) {
  WaterfallRecords d;
  for (int32_t kind : {CMO_IMPWTR_COLLAT, CMO_IMPWTR_INT_ON_CASH, CMO_IMPWTR_CALL}) {
    // A null last argument asks for a read, while the address of an action pointer asks for a
    // store. A read must not make the table, as the empty check below shows.
    EXPECT_EQ(cm_access_impwtr_action(&d.deal, kind, 0, nullptr), nullptr);
    EXPECT_TRUE(d.wtr().implicit[kind].empty());
  }
  wtrap *a = cm_create_new_wtrap(&d.deal, nullptr, "Collat", "Coll 0", "", nullptr);
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_COLLAT, 7, &a), a);
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_COLLAT, 7, nullptr), a);
  // The slot next to the stored one is still empty, so a made table starts out with no actions in
  // it.
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_COLLAT, 6, nullptr), nullptr);
  EXPECT_TRUE(d.wtr().implicit[CMO_IMPWTR_INT_ON_CASH].empty());
}

// The group tables hold 288 slots, or one per group number the deal may have when it has
// more; the call table one per optional redemption and slot 0. No index past a table's end is
// stored, and reading there gives none.
TEST(ImplicitActionTables, TablesAreSizedToTheDealAndNothingLandsPastTheirEnd) {
  const struct {
    int32_t kind;
    int16_t max_groupno;
    int32_t n_optredeems;
    size_t slots;
  } cases[] = {
      {CMO_IMPWTR_COLLAT, 3, 0, 288},
      {CMO_IMPWTR_INT_ON_CASH, 287, 0, 288},
      {CMO_IMPWTR_COLLAT, 288, 0, 289},  // group 288 has its slot
      {CMO_IMPWTR_INT_ON_CASH, 999, 0, 1000},
      {CMO_IMPWTR_CALL, 999, 2, 3},
      {CMO_IMPWTR_CALL, 0, 0, 1},
  };
  for (const auto &c : cases) {
    WaterfallRecords d;
    // Both limits are set before the first store, because that store fixes the size of the table.
    d.deal.max_groupno = c.max_groupno;
    d.deal.items.records.n_optredeems = c.n_optredeems;
    wtrap *a = cm_create_new_wtrap(&d.deal, nullptr, "Collat", "Ledger", "", nullptr);
    // Slots count from 0, so a largest group number of 288 gives 289 slots and a last index of
    // 288, and two redemptions give 3 slots and a last index of 2.
    const int32_t last = static_cast<int32_t>(c.slots) - 1;
    EXPECT_EQ(cm_access_impwtr_action(&d.deal, c.kind, last, &a), a) << c.kind << " " << c.slots;
    EXPECT_EQ(d.wtr().implicit[c.kind].size(), c.slots);
    EXPECT_EQ(cm_access_impwtr_action(&d.deal, c.kind, last + 1, &a), nullptr);
    EXPECT_EQ(cm_access_impwtr_action(&d.deal, c.kind, -1, &a), nullptr);
    // The refused stores at both ends have not made the table grow either.
    EXPECT_EQ(d.wtr().implicit[c.kind].size(), c.slots);
  }
}

// The slot is twice the item plus the kind: item 2 with kind 1 gives 2 * 2 + 1 = 5. Three items
// make 6 slots, so item 3 would start at slot 6, just past the end, and is refused.
TEST(CreditActionTables, ItemTwoKindOneLandsInSlotFiveOfTwoSlotsPerItem) {
  WaterfallRecords d;
  cmo_credit credit;
  credit.cr_n_on = 3;
  EXPECT_EQ(cm_access_credit_impwtr_action(&d.deal, &credit, 1, 2, nullptr), nullptr);
  // As with the implicit tables, a read leaves the credit without a table.
  EXPECT_TRUE(credit.cr_wtr_actions.empty());
  wtrap *a = cm_create_new_wtrap(&d.deal, nullptr, "Insurer", "C", "Losses", nullptr);
  EXPECT_EQ(cm_access_credit_impwtr_action(&d.deal, &credit, 1, 2, &a), a);
  ASSERT_EQ(credit.cr_wtr_actions.size(), 6u);
  for (size_t slot = 0; slot < 6; ++slot)
    EXPECT_EQ(credit.cr_wtr_actions[slot], slot == 5 ? a : nullptr) << slot;
  EXPECT_EQ(cm_access_credit_impwtr_action(&d.deal, &credit, 0, 3, &a), nullptr); // no item 3
  EXPECT_EQ(credit.cr_wtr_actions.size(), 6u);
}

TEST(FromLists, ItemsOfAnotherKindThanTheListsAreDropped) {
  WaterfallRecords d;
  wtrf *list = nullptr;
  cm_append_wtrf(&d.deal, &list, CMO_WTRF_SUBACCOUNT, 3, nullptr);
  cm_append_wtrf(&d.deal, &list, CMO_WTRF_SUBACCOUNT, 5, nullptr);
  // The first item has fixed the kind of the list, so this one is dropped without an error, and
  // the item after it still goes in.
  cm_append_wtrf(&d.deal, &list, CMO_WTRF_GROUP, 0, nullptr);
  cm_append_wtrf(&d.deal, &list, CMO_WTRF_SUBACCOUNT, 4, nullptr);
  std::string numbers;
  for (const wtrf *f = list; f; f = f->next) {
    EXPECT_EQ(f->kind, CMO_WTRF_SUBACCOUNT);
    numbers += std::to_string(f->number);
  }
  // The numbers stand in the order of appending and are not sorted.
  EXPECT_EQ(numbers, "354");
  cm_free_wtrf_list(&d.deal, &list);
  EXPECT_EQ(list, nullptr);
}

// Everything the report holds goes back to the deal's context; a borrowed from list stays with
// its owner.
TEST(WaterfallRelease, TheReportGivesBackEveryBlockItDrew) {
  WaterfallRecords d;
  // Counted after the fixture is set up, so that only blocks drawn by the report are compared at
  // the end.
  const size_t before = d.served.size();
  wtrap *owner = cm_create_new_wtrap(&d.deal, nullptr, "V1", "A", "Interest", "as");
  cm_append_wtrf(&d.deal, &owner->from_list, CMO_WTRF_SUBACCOUNT, 1, nullptr);
  owner->amounts = cmo_alloc_vector<double>(&d.deal, 10);
  owner->from_bals = cmo_alloc_vector<double>(&d.deal, 10);
  wtrap *borrower = cm_create_new_wtrap(&d.deal, nullptr, "V1", "B", "", nullptr);
  borrower->from_list = owner->from_list;
  // Both actions now point at one list. This mark tells the release that the second one does not
  // own it; without it the same items would be given back twice.
  borrower->borrowed_list = 24;
  // The table refers to an action that is also on the chain, so the release must give the record
  // back once and only drop the table's pointer.
  cm_access_impwtr_action(&d.deal, CMO_IMPWTR_COLLAT, 0, &owner);
  // The window and the ledger come from make_unique and not from the deal's allocator, so the
  // block count says nothing of them and they are checked separately below.
  d.wtr().window = std::make_unique<OCMO_WATERFALL_REPORT>();
  d.wtr().ledgers.push_back(std::make_unique<wtrledger>());
  cm_free_waterfall_report(&d.deal);
  EXPECT_EQ(d.served.size(), before);
  EXPECT_EQ(d.wtr().actions, nullptr);
  EXPECT_EQ(d.wtr().n_actions, 0);
  EXPECT_TRUE(d.wtr().implicit[CMO_IMPWTR_COLLAT].empty());
  EXPECT_EQ(d.wtr().window, nullptr);
  EXPECT_TRUE(d.wtr().ledgers.empty());
}

// Collection 0 and class 0 share a number, so a look-up that ignored the kind would return the
// wrong one. Number 3 exists only as a subaccount, which is why the notional ledger 3 is not
// found.
TEST(Ledgers, FoundByKindAndNumber) {
  WaterfallRecords d;
  for (auto [kind, number, name] : {std::tuple{CMO_LEDGER_COLLECTION, 0, "Coll"},
                                    std::tuple{CMO_LEDGER_CLASS, 0, "Class0"},
                                    std::tuple{CMO_LEDGER_SUBACCOUNT, 3, "Sub3"}}) {
    auto l = std::make_unique<wtrledger>();
    l->kind = kind;
    l->number = number;
    l->name = name;
    d.wtr().ledgers.push_back(std::move(l));
  }
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_CLASS, 0)->name, "Class0");
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_COLLECTION, 0)->name, "Coll");
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_NOTIONAL, 3), nullptr);
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_SUBACCOUNT, 4), nullptr);
}

} // namespace
