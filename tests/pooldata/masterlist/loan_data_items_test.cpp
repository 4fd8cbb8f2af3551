// The loan-data items of a pool request: look-up and removal by name, and texts set through an
// opened deal's handle, which interns them in the deal's string table.
#include "pooldata/masterlist/loan_data_items.h"

#include <gtest/gtest.h>

#include "support/agency_pool_deal.h"

namespace {

// The pool handle is null throughout, so finding, creating and removing items here depends on the
// list head alone. The last argument decides what a missing name does: 0 gives null and 1 appends
// a new item.
TEST(LoanDataItems, NamesFindCreateAndRemoveItems) {
  cmo_loandata_item *items = nullptr;
  EXPECT_EQ(pool_name_to_ldp(nullptr, &items, "CURBAL", 0), nullptr) << "no creation asked for";
  cmo_loandata_item *curbal = pool_name_to_ldp(nullptr, &items, "CURBAL", 1);
  cmo_loandata_item *cusip = pool_name_to_ldp(nullptr, &items, "CUSIP", 1);
  ASSERT_NE(curbal, nullptr);
  EXPECT_EQ(items, curbal);
  EXPECT_EQ(curbal->next, cusip) << "a new item goes to the end";
  EXPECT_EQ(pool_name_to_ldp(nullptr, &items, "CURBAL", 1), curbal) << "names are found again";
  EXPECT_EQ(pool_name_to_ldp(nullptr, &items, "curbal", 0), nullptr) << "case counts";
  EXPECT_EQ(pool_name_remove_ldp(nullptr, &items, "NONE"), 1);
  // A return of 0 means an item was removed, and 1 above means the name was not in the list. From
  // here on curbal is out of the list and must not be followed.
  EXPECT_EQ(pool_name_remove_ldp(nullptr, &items, "CURBAL"), 0);
  EXPECT_EQ(items, cusip) << "the head moves on";
  pool_free_ldp_list(nullptr, &items);
  EXPECT_EQ(items, nullptr);
}

using LoanDataTexts = AgencyPoolDeal;

TEST_F(LoanDataTexts, TextsGoThroughTheDealHandle) {
  ASSERT_NE(open_text("MBS#123457", agency_pool_deal_text("MBS#123457", 20230530, "MBSPOOL 3\n")),
            nullptr)
      << open_error();
  const cmop deal = h->ocmo_cmop;
  cmo_loandata_item *items = nullptr;
  cmo_loandata_item *a = pool_name_to_ldp(deal, &items, "UMBS", 1);
  cmo_loandata_item *b = pool_name_to_ldp(deal, &items, "SELLER", 1);
  // Number, flag and date are set first, so that the zeros checked further down can only come from
  // storing the text.
  a->ld.ld_value = 2.0;
  a->ld.ld_numeric = 1;
  a->ld.ld_asof = 20230101;
  pool_ldp_set_strval(nullptr, &a, "Y");
  EXPECT_EQ(a->ld.ld_strval, nullptr) << "without a handle nothing happens";
  EXPECT_EQ(a->ld.ld_numeric, 1);
  pool_ldp_set_strval(h, &a, "Y");
  pool_ldp_set_strval(h, &b, "Y");
  ASSERT_NE(a->ld.ld_strval, nullptr);
  EXPECT_STREQ(a->ld.ld_strval, "Y");
  // This compares addresses, not characters: both items must point to the same interned copy.
  EXPECT_EQ(a->ld.ld_strval, b->ld.ld_strval) << "equal texts share the table's copy";
  EXPECT_EQ(a->ld.ld_numeric, 0);
  EXPECT_EQ(a->ld.ld_asof, 0);
  pool_free_ldp_item(deal, &b);
  EXPECT_EQ(b, nullptr);
  EXPECT_STREQ(a->ld.ld_strval, "Y") << "the text stays in the table";
  // Item b followed a in the list and was freed singly, so a still links to it. Without this cut,
  // freeing the list would walk into released memory.
  a->next = nullptr;
  pool_free_ldp_list(deal, &items);
}

} // namespace
