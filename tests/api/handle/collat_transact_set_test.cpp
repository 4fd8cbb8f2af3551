// ocmo_apply_collat_transact_set on CASHDEAL (loans L1 of 6e6 and L2 of 4e6 and 2e6 of cash in
// group 0): sets stack in number order and undo back to a number, newest first; the refused
// numbers and types; a call without a file keeps no set; the pool list is installed again after
// every call.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_collat_utility.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/items/transactions.h"
#include "parser/collateral/group_accumulation.h"
#include "support/temp_dir.h"

namespace {

struct TransactDeal : OpenedDeal {
  TransactDeal() : OpenedDeal("CASHDEAL") {}
  TempDir tmp{"ocmo_collat_transact_set"};

  double balance(const char *name) const {
    for (const pool *p = deal()->run.pools; p; p = p->pi_next)
      if (name == std::string(p->pi_pnum)) return cm_pool_balance(p);
    return -1.0;
  }
  int32_t last_set() const { return deal()->transact.nsets; }
  // Applies (process type 0) or undoes (1) with the CDX text written to a file of the set.
  int apply(int type, int number, const std::string &text = "") {
    const std::string fn = tmp.put("set" + std::to_string(number) + ".cdx", text);
    return ocmo_apply_collat_transact_set(h, fn.c_str(), nullptr, type, number, nullptr);
  }
};

constexpr char kChangeL2[] =
    "TRANS CHANGE DATE 20240115 AMOUNT 3000000 PRICE 100 LOAN_ID L2 REF C-1\n";
constexpr char kSellL1[] = "TRANS SELL DATE 20240115 AMOUNT 1000000 PRICE 100 LOAN_ID L1 REF S-1\n";

TEST(CollatTransactSet, SetsStackAndUndoNewestFirst) {
  TransactDeal t;
  ASSERT_NE(t.h, nullptr);
  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 1, kChangeL2), 0) << t.last_error();
  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 2, kSellL1), 0) << t.last_error();
  EXPECT_EQ(t.last_set(), 2);
  EXPECT_DOUBLE_EQ(t.balance("L1"), 5000000.0);
  EXPECT_DOUBLE_EQ(t.balance("L2"), 3000000.0);
  EXPECT_EQ(t.h->ocmo_poolsp, t.deal()->run.pools);

  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_UNDO, 2), 0) << t.last_error();
  EXPECT_EQ(t.last_set(), 1);
  EXPECT_DOUBLE_EQ(t.balance("L1"), 6000000.0);
  EXPECT_DOUBLE_EQ(t.balance("L2"), 3000000.0);

  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_UNDO, 1), 0) << t.last_error();
  EXPECT_EQ(t.last_set(), 0);
  EXPECT_DOUBLE_EQ(t.balance("L2"), 4000000.0);
  EXPECT_EQ(t.deal()->transact.ntransacts, 0);
}

TEST(CollatTransactSet, RefusedNumbersAndTypes) {
  struct Case {
    int type;
    int number;
    const char *message;
  } cases[] = {
      {OCMOPROCESS_TRANSACT_NEW, 3,
       "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(3). For NEW type it "
       "should be= last processed transact_set(1)+1=2 "},
      {OCMOPROCESS_TRANSACT_NEW, 51,
       "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(51)  exceeds "
       "allowed maximum allowed CMO_MAX_TRANSACT_SETS(50)"},
      {OCMOPROCESS_TRANSACT_UNDO, 2,
       "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(2). For "
       "OCMOPROCESS_TRANSACT_UNDO  type it should not exceed last processed transact_set(1)"},
      {OCMOPROCESS_TRANSACT_UNDO, 0,
       "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect parameter: transact_set_num(0). For "
       "OCMOPROCESS_TRANSACT_UNDO  type it should not exceed last processed transact_set(1)"},
      {4, 2, "OCMO_APPLY_COLLAT_TRANSACT_SET: Incorrect processing type parameter 4 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    TransactDeal t;
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 1, kChangeL2), 0) << t.last_error();
    EXPECT_EQ(t.apply(c.type, c.number, kSellL1), 2);
    EXPECT_EQ(t.last_error(), c.message);
    EXPECT_EQ(t.last_set(), 1);
    EXPECT_DOUBLE_EQ(t.balance("L1"), 6000000.0);
  }
}

// A set that cannot be read is withdrawn: a file with a bad record raises the reader's message,
// a call without a file gives 1; neither keeps a set.
TEST(CollatTransactSet, UnreadSetsAreWithdrawn) {
  TransactDeal t;
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 1, "TRANS SELL DATE 20240115 LOAN_ID L1\n"), 2);
  EXPECT_NE(t.last_error().find("mandatory field"), std::string::npos) << t.last_error();
  EXPECT_EQ(t.last_set(), 0);
  EXPECT_EQ(ocmo_apply_collat_transact_set(t.h, nullptr, nullptr, OCMOPROCESS_TRANSACT_NEW, 1,
                                           nullptr),
            1)
      << t.last_error();
  EXPECT_EQ(t.last_set(), 0);
  EXPECT_EQ(t.deal()->transact.sets[1], nullptr);
  EXPECT_DOUBLE_EQ(t.balance("L1"), 6000000.0);
}

// A bought loan joins its group's totals, and leaves them again when its set is undone; the
// handle shows the number of the latest set after every call.
TEST(CollatTransactSet, BoughtLoanJoinsItsGroupAndTheHandleShowsTheSet) {
  TransactDeal t;
  ASSERT_NE(t.h, nullptr);
  const cmo_group_parse_totals before = cm_group_parse_totals(t.deal(), 0);
  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 1,
                    "TRANS BUY DATE 20240115 AMOUNT 100000 PRICE 100 LOAN_ID NEW1 REF B-1\n"
                    "M NEW1 FNMA 00 6.5 1 100000 0.25 0.25 357:3 357 360\n"),
            0)
      << t.last_error();
  EXPECT_EQ(t.h->ocmo_last_transact_set, 1);
  EXPECT_DOUBLE_EQ(t.balance("NEW1"), 100000.0);
  const cmo_group_parse_totals bought = cm_group_parse_totals(t.deal(), 0);
  EXPECT_EQ(bought.n_pools, before.n_pools + 1);
  EXPECT_DOUBLE_EQ(bought.wac_sum, before.wac_sum + 6.5 * 100000.0);
  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_NEW, 2, kSellL1), 0) << t.last_error();
  EXPECT_EQ(t.h->ocmo_last_transact_set, 2);

  ASSERT_EQ(t.apply(OCMOPROCESS_TRANSACT_UNDO, 1), 0) << t.last_error();
  EXPECT_EQ(t.h->ocmo_last_transact_set, 0);
  const cmo_group_parse_totals undone = cm_group_parse_totals(t.deal(), 0);
  EXPECT_EQ(undone.n_pools, before.n_pools);
  EXPECT_DOUBLE_EQ(undone.balance, before.balance);
  EXPECT_DOUBLE_EQ(undone.wac_sum, before.wac_sum);
}

} // namespace
