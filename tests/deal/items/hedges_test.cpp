// Hedge and hedge-leg records: numbering, look-ups by name and number, release.
#include "deal/items/hedges.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/item_model.h"
#include "deal/items/item_records.h"
#include "support/taking_trap.h"

namespace {

// ItemModel's destructor releases tranche, block and class data but no hedges, so this one does.
// It runs before the base destructors, while the deal can still take blocks back.
struct HedgeDeal : ItemModel {
  ~HedgeDeal() { cm_free_hedges(&deal); }
};

TEST(HedgeRecords, NumbersAndLegsInOrderOfCreation) {
  HedgeDeal d;
  hedgep swap = cm_add_new_hedge(&d.deal, "SWAP");
  hedgep cap = cm_add_new_hedge(&d.deal, "CAP");
  hleg *fixed = cm_add_hedge_leg(&d.deal, swap, "FIXED");
  hleg *floating = cm_add_hedge_leg(&d.deal, swap, "FLOAT");
  hleg *cap_leg = cm_add_hedge_leg(&d.deal, cap, "CAPLEG");
  EXPECT_EQ(swap->hg_number, 0);
  EXPECT_EQ(cap->hg_number, 1);
  EXPECT_EQ(fixed->hl_number, 0);
  EXPECT_EQ(floating->hl_number, 1);
  EXPECT_EQ(cap_leg->hl_number, 0) << "legs are numbered within their hedge";
  EXPECT_EQ(fixed->hl_index, -1) << "no index yet";
  EXPECT_EQ(d.deal.items.records.n_hedge_legs, 3) << "the deal counts the legs of all hedges";
  // Number look-ups count from 0, so 1 means the second hedge, CAP, and within SWAP the second
  // leg, FLOAT.
  EXPECT_EQ(cm_hedgeno_p(&d.deal, 1), cap);
  EXPECT_EQ(cm_hedgelegno_p(&d.deal, swap, 1), floating);
  EXPECT_EQ(cm_hedge_namep(&d.deal, "CAP"), cap);
  EXPECT_EQ(cm_hedge_leg_namep(&d.deal, swap, "FLOAT"), floating);
  // The name search stays inside the given hedge: FLOAT exists under SWAP, yet asking CAP for it
  // gives null without an error.
  EXPECT_EQ(cm_hedge_leg_namep(&d.deal, cap, "FLOAT"), nullptr);
}

TEST(HedgeRecords, UnknownNumbersAreFatal) {
  struct Case {
    bool leg;
    int32_t number;
    const char *message, *reason;
  } cases[] = {
      {false, 0, "bad hedge no - 0", "number 0 in a deal without hedges"},
      {true, 2, "bad hedge legno - 2", "a leg number the hedge does not have"},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    // The legs get numbers 0 and 1, which makes 2 the first number past the end. The other case
    // leaves the deal empty, so even 0 fails.
    if (c.leg) {
      hedgep h = cm_add_new_hedge(&d.deal, "H");
      cm_add_hedge_leg(&d.deal, h, "L0");
      cm_add_hedge_leg(&d.deal, h, "L1");
    }
    // The trap takes the fatal error, so the look-up comes back and its null result can be
    // checked.
    TakingTrap trap(&d.deal);
    const void *got = c.leg ? static_cast<const void *>(cm_hedgelegno_p(
                                  &d.deal, d.deal.items.records.hedges, c.number))
                            : static_cast<const void *>(cm_hedgeno_p(&d.deal, c.number));
    EXPECT_EQ(got, nullptr) << c.reason;
    EXPECT_TRUE(trap.took(c.message)) << c.reason;
  }
}

TEST(HedgeRecords, ReleaseTakesBackTextsLegsAndLists) {
  HedgeDeal d;
  const size_t before = d.served.size();
  hedgep h = cm_add_new_hedge(&d.deal, "SWAP");
  h->hg_full_name = cmo_copy_text(&d.deal, "Interest rate swap");
  h->hg_id = cmo_copy_text(&d.deal, "ID1");
  h->hg_on_types = cmo_alloc_vector<uint8_t>(&d.deal, 3);
  h->hg_on_numbers = cmo_alloc_vector<int32_t>(&d.deal, 3);
  hleg *l = cm_add_hedge_leg(&d.deal, h, "PAY");
  l->hl_index_deps = cmo_alloc_vector<int32_t>(&d.deal, 2);
  // The fixture's destructor releases the hedges again afterwards, so the call must also accept a
  // deal that has none left.
  cm_free_hedges(&d.deal);
  EXPECT_EQ(d.served.size(), before);
  EXPECT_EQ(d.deal.items.records.n_hedges, 0);
  EXPECT_EQ(d.deal.items.records.n_hedge_legs, 0);
}

} // namespace
