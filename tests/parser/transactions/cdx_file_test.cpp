// CDX transaction files: buys, sells and changes applied to the pools and the group's cash,
// undone newest first back to the pools as they were; every refusal leaves the pools untouched.
#include "parser/transactions/cdx_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/transactions.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"

namespace {

// What the tests compare of a pool list: names and balances in order.
struct pool_state {
  std::string name;
  double factor;
  double origbal;
  double curbal;
  // The doubles are compared exactly, so an undo that left even a rounding residue in a balance
  // would fail the tests.
  bool operator==(const pool_state &o) const {
    return name == o.name && factor == o.factor && origbal == o.origbal && curbal == o.curbal;
  }
};

// gtest finds this by argument-dependent lookup, so a failed comparison of two dumps prints names
// and balances instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const pool_state &p) {
  return out << p.name << " " << p.factor << " " << p.origbal << " " << p.curbal;
}

// A deal holding group 0's CASH pool of 500,000 and the loans L1 (half of 200,000 left) and
// L2 (80,000).
struct CdxDeal : CollatDeal {
  // The name is fixed, so a later apply overwrites the file of an earlier one. The expected error
  // texts are built from this path too.
  std::string path = std::string(::testing::TempDir()) + "cdx_test.cdx";

  // The order CASH0, L1, L2 matters: tests reach the CASH pool as the head of the list and L2 as
  // the third pool. Current balances are set by hand to match factor times original balance, as
  // 0.5 * 200,000 = 100,000 for L1.
  CdxDeal() {
    pool *cash = add_pool(0, 1.0, 500000.0, "CASH0");
    cash->pi_category = CMO_POOL_CAT_CASH;
    cash->pi_curbal = 500000.0;
    add_pool(0, 0.5, 200000.0, "L1")->pi_curbal = 100000.0;
    add_pool(0, 1.0, 80000.0, "L2")->pi_curbal = 80000.0;
  }
  // The deal's teardown releases the stack before the pools; the fixture's pools go after.
  ~CdxDeal() { cm_free_collat_transact_sets(&deal); }

  // The list order is part of the result, so a pool that an undo put back in the wrong place shows
  // up as a difference.
  std::vector<pool_state> dump() const {
    std::vector<pool_state> out;
    for (pool *p = deal.run.pools; p; p = p->pi_next)
      out.push_back({p->pi_pnum, p->pi_factor, p->pi_origbal, p->pi_curbal});
    return out;
  }

  // The first pool of that name answers through cm_pool_balance. A name not in the list gives -1,
  // which no expected balance equals, so a missing loan cannot pass for one with a zero balance.
  double balance(const char *name) const {
    for (pool *p = deal.run.pools; p; p = p->pi_next)
      if (name == std::string(p->pi_pnum)) return cm_pool_balance(p);
    return -1.0;
  }

  int32_t apply(const std::string &text, cmo_transact_set *set = nullptr) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(path) << text;
    // No text in memory and no pool vector are passed, so the loans are looked up among the deal's
    // own pools.
    return cmo_pars_cdx(&deal, path.c_str(), nullptr, 0, nullptr, set);
  }

  std::string error() { return err()->msgbuf; }
};

// The collateral line that has to follow a BUY of NEW1. Its loan name must match the LOAN_ID of
// the BUY, and its balance of 100,000 is what the bought pool holds.
const char kBuyLine[] = "M NEW1 FNMA 00 6.5 1 100000 0.25 0.25 357:3 357 360\n";

TEST(CdxFile, AppliesBuysSellsAndChangesAndUndoesThemNewestFirst) {
  CdxDeal d;
  const std::vector<pool_state> before = d.dump();
  cmo_transact_set set;
  // The records give their fields in different orders and have comment lines between them; neither
  // may matter. PRICE is a percentage of the amount: the buy costs 100,000 * 101.5 / 100 =
  // 101,500. The AMOUNT of a CHANGE is the new balance, not a difference: L2 goes from 80,000 to
  // 50,000, which brings 30,000 into cash at 100.
  const std::string file = std::string("! a day's trades\n") +
                           "TRANS BUY DATE 20250115 AMOUNT 100000 PRICE 101.5 LOAN_ID NEW1 REF T-1\n" +
                           kBuyLine +
                           "TRANS SELL LOAN_ID L1 AMOUNT 40000 PRICE 99 REF T-2 DATE 20250115\n"
                           "! a correction\n"
                           "TRANS CHANGE DATE 20250116 AMOUNT 50000 PRICE 100 LOAN_ID L2 REF T-3\n"
                           "TRANS SELL DATE 20250116 AMOUNT 50000 PRICE 100 LOAN_ID L2 REF T-4\n";
  ASSERT_EQ(d.apply(file, &set), CMO_CDX_APPLIED) << d.error();

  // Cash: 500,000 - 101,500 (buy) + 39,600 (sell) + 30,000 (change) + 50,000 (sell).
  EXPECT_DOUBLE_EQ(d.balance("CASH0"), 518100.0);
  // A partial sale keeps the pool in the list with the rest: 100,000 - 40,000.
  EXPECT_DOUBLE_EQ(d.balance("L1"), 60000.0);
  EXPECT_DOUBLE_EQ(d.balance("NEW1"), 100000.0);
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"CASH0", "L1", "NEW1"})) << "L2 sold out";
  // Transactions are numbered from 1, and the set records the first and last number its file
  // added.
  EXPECT_EQ(set.first_transact, 1);
  EXPECT_EQ(set.last_transact, 4);
  ASSERT_EQ(d.deal.transact.ntransacts, 4);
  // The top of the stack is the newest transaction, the one the next undo takes.
  EXPECT_STREQ(d.deal.transact.top->ref, "T-4");
  EXPECT_EQ(d.deal.transact.top->date, 20250116);

  cm_remove_last_transact(&d.deal); // the last sale: L2 back in its place with 50,000
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"CASH0", "L1", "L2", "NEW1"}));
  EXPECT_DOUBLE_EQ(d.balance("L2"), 50000.0);
  // Undoing the sale takes its proceeds out of cash again: 518,100 - 50,000.
  EXPECT_DOUBLE_EQ(d.balance("CASH0"), 468100.0);
  // T-3, T-2 and T-1 remain. Cash runs 468,100 - 30,000 - 39,600 + 101,500 = 500,000, L2 returns
  // to 80,000 and NEW1 leaves the list.
  for (int i = 0; i < 3; ++i) cm_remove_last_transact(&d.deal);
  EXPECT_EQ(d.dump(), before);
  EXPECT_EQ(d.deal.transact.ntransacts, 0);
  cm_remove_last_transact(&d.deal); // an empty stack: nothing to undo
  EXPECT_EQ(d.dump(), before);
}

TEST(CdxFile, ASecondFileCountsOnFromTheStack) {
  CdxDeal d;
  cmo_transact_set first, second;
  ASSERT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L1 REF A\n", &first),
            CMO_CDX_APPLIED);
  // A file of comments alone still counts as applied, but it pushes nothing and uses up no number.
  ASSERT_EQ(d.apply("! nothing but a comment\n", &second), CMO_CDX_APPLIED);
  EXPECT_EQ(second.last_transact, 0) << "a set without transactions";
  ASSERT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L1 REF B\n"
                    "TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L2 REF C\n",
                    &second),
            CMO_CDX_APPLIED);
  // The sell of the first file is number 1. The second file starts at 2 because the numbering goes
  // on from the stack, and the earlier set keeps its own range.
  EXPECT_EQ(first.first_transact, 1);
  EXPECT_EQ(first.last_transact, 1);
  EXPECT_EQ(second.first_transact, 2);
  EXPECT_EQ(second.last_transact, 3);
}

TEST(CdxFile, ARefusedFileLeavesThePoolsAsTheyWere) {
  // Put in front of a bad record, this valid sale changes L1 and the cash before the failure, so
  // those cases need a real rollback and not just a check made before anything is applied.
  const std::string sell_l1 = "TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L1 REF OK\n";
  struct Case {
    std::string text;
    const char *message; // after the file name
  } cases[] = {
      {"TRANS SELL DATE 20250115 AMOUNT 1 PRICE 100 LOAN_ID L1\n",
       " record 1: mandatory field REF missing"},
      {sell_l1 + "TRANS SELL DATE 20250115 AMOUNT 80000.01 PRICE 100 LOAN_ID L2 REF X\n",
       " record 2: SELL of 80000.01 of loan L2, which has 80000.00"},
      {sell_l1 + "TRANS CHANGE DATE 20250115 AMOUNT 5 PRICE 100 LOAN_ID L9 REF X\n",
       " record 2: CHANGE of loan L9, which the deal does not hold"},
      {"TRANS SWAP DATE 20250115 AMOUNT 1 PRICE 100 LOAN_ID L1 REF X\n",
       " record 1: unknown transaction \"SWAP\" (BUY, SELL or CHANGE expected)"},
      {"TRANS SELL DATE 20250115 AMOUNT 1 AMOUNT 2 PRICE 100 LOAN_ID L1 REF X\n",
       " record 1: field AMOUNT given twice"},
      {"TRANS SELL DATE 20250115 AMOUNT 1 PRICE 100 LOAN_ID L1 REF X COST 3\n",
       " record 1: unknown field \"COST\""},
      {"TRANS SELL DATE 20250115 AMOUNT 0 PRICE 100 LOAN_ID L1 REF X\n",
       " record 1: AMOUNT must be above 0"},
      {"TRANS SELL DATE 20250115 AMOUNT 10 PRICE 0 LOAN_ID L1 REF X\n",
       " record 1: PRICE must be above 0"},
      {"TRANS CHANGE DATE 20250115 AMOUNT -1 PRICE 100 LOAN_ID L1 REF X\n",
       " record 1: CHANGE of loan L1 to a negative AMOUNT"},
      {sell_l1 + "TRANS BUY DATE 20250115 AMOUNT 100000 PRICE 100 LOAN_ID NEW1 REF X\n",
       " record 2: BUY of loan NEW1 is not followed by its collateral line"},
      {"TRANS BUY DATE 20250115 AMOUNT 100000 PRICE 100 LOAN_ID NEW2 REF X\n" +
           std::string(kBuyLine),
       " record 1: BUY of loan NEW2 is followed by the collateral line of loan NEW1"},
      {"TRANS BUY DATE 20250115 AMOUNT 100000 PRICE 100 LOAN_ID L1 REF X\n"
       "M L1 FNMA 00 6.5 1 100000 0.25 0.25 357:3 357 360\n",
       " record 1: BUY of loan L1, which the deal already holds"},
      {sell_l1 + "TRANS BUY DATE 20250115 AMOUNT 100000 PRICE 502 LOAN_ID NEW1 REF X\n" + kBuyLine,
       " record 2: BUY of loan NEW1 costs 502000.00, more than the 501000.00 CASH of group 0"},
  };
  // A fresh deal per case keeps the balances known. In the last case the valid sale lifts cash
  // from 500,000 to 501,000, and the buy at 502 costs 100,000 * 5.02 = 502,000, so it is refused
  // for the 1,000 that is short.
  for (const Case &c : cases) {
    CdxDeal d;
    const std::vector<pool_state> before = d.dump();
    EXPECT_EQ(d.apply(c.text), CMO_CDX_FAILED) << c.text;
    // The whole text is compared, including the file name and the record number, so a change of
    // wording in the parser has to be made here too.
    EXPECT_EQ(d.error(), "CDX file " + d.path + c.message) << c.text;
    EXPECT_EQ(d.dump(), before) << c.text;
    // The valid sale ahead of the bad record must be off the stack as well, or a later undo would
    // reverse it a second time.
    EXPECT_EQ(d.deal.transact.ntransacts, 0) << c.text;
  }
}

TEST(CdxFile, AGroupWithoutCashTakesNoTransaction) {
  CdxDeal d;
  // The head of the list is CASH0, so group 0 keeps its loans but has no pool to take the
  // proceeds.
  d.deal.run.pools->pi_groupno = 1; // the CASH pool now belongs to another group
  EXPECT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 10 PRICE 100 LOAN_ID L1 REF X\n"),
            CMO_CDX_FAILED);
  EXPECT_EQ(d.error(), "CDX file " + d.path + " record 1: group 0 of loan L1 has no CASH pool");
}

TEST(CdxFile, AnErrorOfTheBoughtLineUndoesTheFile) {
  CdxDeal d;
  const std::vector<pool_state> before = d.dump();
  EXPECT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L1 REF OK\n"
                    "TRANS BUY DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID NEW1 REF X\n"
                    "M NEW1 FNMA 00 6.5 1 100000 0.25 0.25 357:3 357 360 NOSUCHWORD 1\n"),
            CMO_CDX_FAILED);
  // The message comes from reading the collateral line, so the test asks just for some text. What
  // matters here is that the sale in front of it is undone.
  EXPECT_NE(d.error(), "");
  EXPECT_EQ(d.dump(), before);
  EXPECT_EQ(d.deal.transact.ntransacts, 0);
}

TEST(CdxFile, TheGroupsCashRecordNamesItsCashPool) {
  CdxDeal d;
  pool *second = d.add_pool(0, 1.0, 20000.0, "CASH1");
  second->pi_category = CMO_POOL_CAT_CASH;
  second->pi_curbal = 20000.0;
  // With a cash record on the group, its cash_pip decides where the proceeds go, even though CASH0
  // stands earlier in the list. The sale adds 1,000 to the 20,000 of CASH1.
  d.deal.v_groups[0]->gp_cash = std::make_shared<cmo_group_cash>();
  d.deal.v_groups[0]->gp_cash->cash_pip = second;
  ASSERT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID L1 REF X\n"),
            CMO_CDX_APPLIED)
      << d.error();
  EXPECT_DOUBLE_EQ(d.balance("CASH1"), 21000.0);
  EXPECT_DOUBLE_EQ(d.balance("CASH0"), 500000.0) << "the first CASH pool of the list is passed over";
}

TEST(CdxFile, ReturnCodesOfTheInputs) {
  CdxDeal d;
  // With neither a file name nor text there is nothing to read, which has its own return code,
  // distinct from a failure.
  EXPECT_EQ(cmo_pars_cdx(&d.deal, nullptr, nullptr, 0, nullptr, nullptr), CMO_CDX_NOTHING);
  // Text in memory is refused even though a file name is given; the name serves just for the
  // message.
  EXPECT_EQ(cmo_pars_cdx(&d.deal, "TRADES.CDX", "TRANS BUY", 0, nullptr, nullptr), CMO_CDX_FAILED);
  EXPECT_EQ(d.error(), "OCMO_APPLY_COLLAT_TRANSACT_SET: Reading CDX file (TRADES.CDX) from memory "
                       "is not implemented yet. ");
  const std::string missing = std::string(::testing::TempDir()) + "no_such_file.cdx";
  EXPECT_EQ(cmo_pars_cdx(&d.deal, missing.c_str(), nullptr, 0, nullptr, nullptr), CMO_CDX_FAILED);
  EXPECT_EQ(d.error(), "CDX file " + missing + " cannot be opened");
}

TEST(CdxFile, LoansAreLookedUpAmongTheGivenPools) {
  CdxDeal d;
  // Holds L2 alone, followed by a null; the count passed below is 1. L1 is in the deal but not in
  // this vector, so its sale is refused.
  pool *only_l2[] = {d.deal.run.pools->pi_next->pi_next, nullptr};
  std::ofstream(d.path) << "TRANS SELL DATE 20250115 AMOUNT 10 PRICE 100 LOAN_ID L1 REF X\n";
  EXPECT_EQ(cmo_pars_cdx(&d.deal, d.path.c_str(), nullptr, 1, only_l2, nullptr), CMO_CDX_FAILED);
  EXPECT_EQ(d.error(),
            "CDX file " + d.path + " record 1: SELL of loan L1, which the deal does not hold");
}

TEST(CdxFile, TheTeardownReleasesSetsAndStack) {
  CdxDeal d;
  // L2 sold out: its entry owns the pool; NEW1 bought: the list owns it.
  ASSERT_EQ(d.apply("TRANS SELL DATE 20250115 AMOUNT 80000 PRICE 100 LOAN_ID L2 REF A\n"
                    "TRANS BUY DATE 20250115 AMOUNT 1000 PRICE 100 LOAN_ID NEW1 REF B\n" +
                    std::string(kBuyLine)),
            CMO_CDX_APPLIED)
      << d.error();
  cmo_transact_fields &t = d.deal.transact;
  // The sets are built by hand, since apply does not register them with the deal. Slots are
  // indexed by set number from 1, hence the extra element.
  t.sets = cmo_alloc_vector<cmo_transact_set *>(&d.deal, CMO_MAX_TRANSACT_SETS + 1);
  t.sets[1] = cmo_alloc_record<cmo_transact_set>(&d.deal);
  t.sets[1]->file_name = d.path;
  t.nsets = 2; // set 2 was refused: its slot stays empty
  // The fixture's destructor calls this again, so a second call has to cope with what the first
  // one leaves: null pointers beside a set count that is still 2.
  cm_free_collat_transact_sets(&d.deal);
  EXPECT_EQ(t.sets, nullptr);
  EXPECT_EQ(t.top, nullptr);
  EXPECT_EQ(t.nsets, 2);
}

} // namespace
