// Credit enhancement records: creation and numbering, the credit vectors, claim buckets and
// their release.
#include "deal/items/credits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/items/deal_items.h"
#include "deal/items/item_model.h"

namespace {

// Checks how credit enhancement records are created, searched and released on a bare item model.
// The deal holds the shared state: the record vector, the balance and payout vectors that run
// parallel to it, and a deal-wide claim bucket count, while the buckets themselves form a list on
// their record. The destructor gives the records back through cm_free_credits before the ItemModel
// base goes. The release test calls that function itself, so there it runs a second time on an
// emptied deal.
struct CreditRecords : ItemModel {
  ~CreditRecords() { cm_free_credits(&deal); }
  credp add(const char *name, int8_t kind = CMO_CRED_RESERVE_FUND) {
    cmo_itemname field;
    set_name(field, name);
    return cm_add_new_credit(&deal, &field, kind);
  }
};

TEST(CreditRecords, NumberedFromZeroInTheirVectorSlotsWithZeroRunAmounts) {
  CreditRecords d;
  // Eleven records: the eleventh goes past the ten slots the vectors start with.
  for (int i = 0; i < 11; ++i) {
    const std::string name = "RF" + std::to_string(i);
    credp c = d.add(name.c_str(), static_cast<int8_t>(i % 3));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->cr_number, i);
  }
  const cmo_items &it = d.deal.items;
  ASSERT_EQ(it.n_credits, 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(it.credits[i]->cr_number, i) << "slot " << i << " holds its own record";
    EXPECT_EQ(it.credits[i]->cr_kind, i % 3);
    // Slot 10 exists only once the vectors have grown, so this also requires the added part to be
    // zeroed.
    EXPECT_EQ(it.credit.cmo_vcred_balances[i], 0.0);
    EXPECT_EQ(it.credit.cmo_vcred_payouts[i], 0.0);
  }
  EXPECT_STREQ(it.credits[10]->cr_name.text, "RF10");
  EXPECT_EQ(it.credits[0]->cr_fund_from, 0) << "the section parser sets CASH, not creation";
}

TEST(CreditRecords, LongNamesKeepTheirFullText) {
  CreditRecords d;
  cmo_itemname field;
  CreditRecords::set_name(field, "@1234567");
  char full[] = "A_RESERVE_FUND_NAME_LONGER_THAN_TWENTY";
  // The field only borrows this local array, so a record keeping the pointer would refer to text
  // that ends with the caller.
  field.longname = full;
  credp c = cm_add_new_credit(&d.deal, &field, CMO_CRED_RESERVE_FUND);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->cr_name.longname, nullptr);
  EXPECT_NE(c->cr_name.longname, full) << "the record owns a copy";
  EXPECT_STREQ(c->cr_name.longname, full);
}

TEST(CreditRecords, ClaimBucketsAreFoundByStoredNameAndNumberedInOrder) {
  CreditRecords d;
  credp fg = d.add("FG", CMO_CRED_FINANCIAL_GUARANTY);
  credp other = d.add("FG2", CMO_CRED_FINANCIAL_GUARANTY);
  EXPECT_EQ(cm_get_cred_cbtp(&d.deal, fg, "A", 0), nullptr) << "no create, no bucket";
  // The last argument asks for a bucket to be made when the search finds none; with 0 the call
  // only looks.
  cbtp a = cm_get_cred_cbtp(&d.deal, fg, "A", 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->cbt_number, 1);
  // The comparison is exact: the accumulators start at this tiny amount, and a start at 0 would
  // fail.
  EXPECT_EQ(a->cbt_accum_deferclaim, 1e-20);
  EXPECT_EQ(a->cbt_accum_deferclaim_int, 1e-20);
  EXPECT_EQ(d.deal.items.credit.cmo_n_claim_buckets, 1);
  // The name is the caller's to store: until it does, the bucket never matches.
  cbtp unnamed = cm_get_cred_cbtp(&d.deal, fg, "A", 1);
  ASSERT_NE(unnamed, a);
  EXPECT_EQ(unnamed->cbt_number, 2);
  a->cbt_name = cmo_copy_text(&d.deal, "A");
  EXPECT_EQ(cm_get_cred_cbtp(&d.deal, fg, "A", 1), a);
  EXPECT_EQ(cm_get_cred_cbtp(&d.deal, fg, "a", 0), nullptr) << "names compare exactly";
  cbtp third = cm_get_cred_cbtp(&d.deal, fg, "C", 1);
  // The successful search for "A" added nothing, so after buckets 1 and 2 the next number is 3.
  EXPECT_EQ(third->cbt_number, 3);
  EXPECT_EQ(cm_get_cred_cbtp(&d.deal, other, "Z", 1)->cbt_number, 1)
      << "each enhancement numbers its own buckets";
  // Three buckets on fg and one on other make 4.
  EXPECT_EQ(d.deal.items.credit.cmo_n_claim_buckets, 4) << "the deal counts them all";
  EXPECT_EQ(fg->cr_claim_buckets, a);
  EXPECT_EQ(a->cbt_next, unnamed);
  EXPECT_EQ(unnamed->cbt_next, third);
}

TEST(CreditRecords, ReleaseTakesBackEverythingTheRecordsOwn) {
  CreditRecords d;
  // Taken before the first record, so the vectors that come with its creation must be returned
  // too.
  const size_t before = d.served.size();
  credp c = d.add("RF");
  c->cr_by = cmo_copy_text(&d.deal, "PROVIDER");
  c->cr_full_name = cmo_copy_text(&d.deal, "Reserve fund");
  c->cr_on_numbers = cmo_alloc_vector<int32_t>(&d.deal, 4);
  c->cr_shortfall_for[CMO_SHORTFALL_INTEREST] = cmo_alloc_vector<int32_t>(&d.deal, 3);
  cbtp b = cm_get_cred_cbtp(&d.deal, c, "B", 1);
  b->cbt_name = cmo_copy_text(&d.deal, "B");
  b->cbt_for_blocks = cmo_alloc_vector<blkp>(&d.deal, 4);
  cm_free_credits(&d.deal);
  EXPECT_EQ(d.served.size(), before);
  EXPECT_EQ(d.deal.items.n_credits, 0);
  EXPECT_EQ(d.deal.items.credits, nullptr);
  EXPECT_EQ(d.deal.items.credit.cmo_n_claim_buckets, 0);
}

} // namespace
