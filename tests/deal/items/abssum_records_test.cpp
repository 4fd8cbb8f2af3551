// ABS summary information records: the lookup rules (GROUP items below 1 answer each other, the
// first match decides), the item order of a type's chain, the added list once the deal-wide list
// is built, and what a new record takes from the identifier table.
#include "deal/items/abssum_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/abssum_ids.h"
#include "deal/items/symvar_table.h"
#include "deal/record/test_deal.h"
#include "support/message_head.h"

namespace {

constexpr int32_t k1moCdr = 33;   // a GROUP type
constexpr int32_t kTrancheType = 1;
constexpr int32_t kBeyondTable = 500;

struct AbsiDeal : TestDeal {
  AbsiDeal() {
    deal.conv.idl_dir = "/nonexistent/"; // the built-in identifier list
    err()->hide_errmsgs = 1;
    cm_load_abssumid_idl(nullptr, &deal, 0);
    cm_alloc_absi_refs(&deal);
  }
  ~AbsiDeal() {
    cmo_abs_summary_info_free(&deal);
    cmo_free_v_abssumid_idl(&deal, &env);
  }
  absip *add(int32_t type, int32_t item, const char *same_as = "") {
    return cmo_add_absi_link(&deal, type, item, -1, nullptr, same_as);
  }
  std::vector<int32_t> chain_items(int32_t type) const {
    std::vector<int32_t> out;
    for (const cmo_absi_link *l = deal.cmo_v_absi_refs[type]; l; l = l->next)
      out.push_back(l->record->absi_itemno);
    return out;
  }
};

// A GROUP type's deal record and group-0 record answer each other; a TRANCHE type's do not.
TEST(AbsSummaryRecords, LookupOfTheWholeCollateral) {
  struct Case {
    int32_t type, stored, asked;
    bool found;
  } cases[] = {
      {k1moCdr, -1, 0, true},
      {k1moCdr, 0, -1, true},
      {k1moCdr, -1, 1, false},
      {kTrancheType, -1, 0, false},
      {kTrancheType, 2, 2, true},
  };
  for (const Case &c : cases) {
    AbsiDeal d;
    absip *r = d.add(c.type, c.stored);
    EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, c.type, c.asked, 0), c.found ? r : nullptr)
        << c.type << " " << c.stored << " " << c.asked;
    EXPECT_EQ(cm_find_abs_summary_info(&d.deal, r, c.type, c.asked, 0), c.found ? r : nullptr)
        << "in a given list";
  }
}

// The first record made for an item decides; a valueless first record gives NULL to a request
// for values only, even when a later one has a value.
TEST(AbsSummaryRecords, FirstMatchDecides) {
  AbsiDeal d;
  absip *first = d.add(kTrancheType, 3);
  absip *second = d.add(kTrancheType, 3);
  second->absi_valued = 1;
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, kTrancheType, 3, 0), first);
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, kTrancheType, 3, 1), nullptr);
  first->absi_valued = 1;
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, kTrancheType, 3, 1), first);
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, -1, 3, 0), nullptr);
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, OCMOABSI_N_TYPES, 3, 0), nullptr);
}

TEST(AbsSummaryRecords, ChainInItemOrder) {
  AbsiDeal d;
  absip *a = d.add(kTrancheType, 3);
  d.add(kTrancheType, 1);
  d.add(kTrancheType, 2);
  absip *b = d.add(kTrancheType, 3);
  EXPECT_EQ(d.chain_items(kTrancheType), (std::vector<int32_t>{1, 2, 3, 3}));
  EXPECT_EQ(d.deal.cmo_v_absi_refs[kTrancheType]->next->next->record, a) << "arrival order kept";
  EXPECT_EQ(d.deal.cmo_v_absi_refs[kTrancheType]->next->next->next->record, b);
}

// Once the deal-wide list is built, new records go on the added list, which the deal-wide list
// reaches through its last record, and lookups find them there.
TEST(AbsSummaryRecords, AddedAfterTheListIsBuilt) {
  AbsiDeal d;
  absip *old = d.add(kTrancheType, 1);
  cmo_abssum_lists *lists = cm_abssum_lists(&d.deal);
  lists->cmo_abs_summary_info = old; // the deal-wide list the post-parse derivation built
  lists->absi_list_built = 1;
  absip *n1 = d.add(k1moCdr, 0);
  absip *n2 = d.add(k1moCdr, 4);
  EXPECT_EQ(d.chain_items(k1moCdr), std::vector<int32_t>{});
  EXPECT_EQ(lists->cmo_absi_added_list, n1);
  EXPECT_EQ(n1->absi_next, n2);
  EXPECT_EQ(old->absi_next, n1);
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, k1moCdr, -1, 0), n1);
  EXPECT_EQ(cm_find_abs_summary_info(&d.deal, nullptr, k1moCdr, 4, 0), n2);
  // With no deal-wide list the first added record becomes its head.
  AbsiDeal empty;
  cm_abssum_lists(&empty.deal)->absi_list_built = 1;
  absip *head = empty.add(k1moCdr, 0);
  EXPECT_EQ(empty.deal.abssum->cmo_abs_summary_info, head);
}

// What a record takes from the identifier table and the deal.
TEST(AbsSummaryRecords, Initialisation) {
  AbsiDeal d;
  cm_abssum_lists(&d.deal)->need_xtf = 1;
  absip *r = d.add(k1moCdr, 2, "OTHER1");
  EXPECT_STREQ(r->absi_name, "1MO_CDR");
  EXPECT_EQ(r->absi_applicable_to, OCMOABSITRTYP_GROUP);
  EXPECT_EQ(r->absi_reserved, -999);
  EXPECT_EQ(r->absi_value_is_code, 0);
  EXPECT_EQ(r->absi_footnote_code, -1);
  EXPECT_EQ(r->absi_need_xtf, 1);
  EXPECT_STREQ(r->absi_same_as_deal, "OTHER1");
  EXPECT_EQ(d.add(kTrancheType, 1, "")->absi_same_as_deal, nullptr);
  EXPECT_EQ(d.add(CMO_ABSI_TYPE_PRINC_PHASE, 1)->absi_value_is_code, 1);
  absip *beyond = d.add(kBeyondTable, 1);
  EXPECT_EQ(beyond->absi_name, nullptr);
  EXPECT_EQ(beyond->absi_full_name, nullptr);
  EXPECT_EQ(beyond->absi_applicable_to, 0);
  EXPECT_EQ(beyond->absi_datatype, 0);
  // A SYMVAR record of an item names the variable.
  const int32_t slot = cm_addnew_symvar(&d.deal, "#RATE", 1.0);
  EXPECT_EQ(std::string(d.add(CMO_ABSI_TYPE_SYMVAR, slot)->absi_name), "#RATE");
  EXPECT_STREQ(d.add(CMO_ABSI_TYPE_SYMVAR, -1)->absi_name, "SYMVAR");
}

// The footnotes pass into the record and go with it.
TEST(AbsSummaryRecords, FootnotesPassIntoTheRecord) {
  AbsiDeal d;
  footnote *list = nullptr;
  cm_add_footnote_comment(&d.deal, "as reported", list);
  absip *r = cmo_add_absi_link(&d.deal, kTrancheType, 1, 0, list, nullptr);
  ASSERT_EQ(r->absi_footnotes, list);
  EXPECT_STREQ(r->absi_footnotes->footnote_text, "as reported");
  EXPECT_EQ(r->absi_footnote_code, 0);
}

TEST(AbsSummaryRecords, NoStore) {
  TestDeal d;
  d.err()->hide_errmsgs = 1;
  cmoerrp e = d.err();
  cmo_entry_frame frame;
  e->jmpbuf = &frame;
  bool jumped = false;
  try {
    cmo_add_absi_link(&d.deal, kTrancheType, 1, -1, nullptr, nullptr);
  } catch (const cmo_jump &) {
    jumped = true;
  }
  e->jmpbuf = nullptr;
  EXPECT_TRUE(jumped);
  EXPECT_EQ(message_head(d.msg()), CMO_MSG_ABSI_NO_STORE);
}

} // namespace
