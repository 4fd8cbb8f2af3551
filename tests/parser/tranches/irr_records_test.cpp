// IRR records through the dispatcher: the declaring record (its blocks from classes, tranches
// and block references, the first block's clock and stages, the rate, balance and keywords, the
// block keywords an IRR allows), the later records of deal and update files, and the refusals.
#include "parser/tranches/irr_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/irr_records.h"
#include "deal/items/symvar_table.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Blocks 1 to 4 of the deal file with balances 1000, 2000, 3000 and 500; tranche A holds
// blocks 1 to 3, block 2 notional; tranche B block 4; class "CL" blocks 4 and 1.
struct IrrDeal : TrancheDeal {
  // Declares the four blocks through the dispatcher, then links tranches and class members by
  // hand. The check is an EXPECT because a constructor cannot hold an ASSERT, which returns from
  // the function.
  explicit IrrDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.settle_date = 20240115;
    const int value = dispatch(old_block("1", 5, 1000, 1, "C", "Q", 0, 20240225) +
                               old_block("2", 5, 2000, 1, "C", "M", 0) +
                               old_block("3", 5, 3000, 1, "C", "M", 0) +
                               old_block("4", 5, 500, 1, "C", "M", 0));
    EXPECT_EQ(value, 0) << msg();
    // Makes block 2 notional, so that its 2000 drops out of the sums: tranche A gives 1000 + 3000
    // = 4000, not 6000.
    nth(2)->blk_notional = 1;
    trp a = add_tranche(1, "A", 0), b = add_tranche(2, "B", 0);
    deal.items.cmo_blkp_list = made_blocks; // the model's tranches have no blocks of their own
    link_blocks(a, {1, 2, 3});
    link_blocks(b, {4});
    // The order 4, 1 is neither rising nor the order of declaration, so a test can tell whether
    // the class's own order is kept.
    for (int32_t no : {4, 1}) class_members.push_back(nth(no));
  }
  // Frees the IRRs while the base fixture, and with it the deal they belong to, still exists.
  ~IrrDeal() { cm_free_irrs(&deal); }

  // Class CL over the members, or without its block vector (not declared yet).
  void add_cl(bool declared) {
    // Meant for one call per deal: the deal's class list is pointed at this element and its count
    // is set to 1.
    cmo_class &c = classes.emplace_back();
    c.class_no = 1;
    set_name(c.class_name, "CL");
    c.class_nblocks = static_cast<int16_t>(class_members.size());
    // The class borrows the storage of class_members, so that vector must not grow afterwards. An
    // undeclared class keeps its name and its count of 2; the null vector is the only difference.
    c.class_vblocks = declared ? class_members.data() : nullptr;
    deal.items.cmo_classp_list = &c;
    deal.items.cmo_nclasses = 1;
  }
  cmo_irr *irr(const char *name) { return cm_name_irrp(&deal, name, 0, nullptr); }
  // Gives the block numbers in stored order and keeps repeats, so a block named twice shows up
  // twice.
  static std::vector<int32_t> blocks_of(const cmo_irr &r) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < r.irr_nblocks; ++i) out.push_back(r.irr_blocks[i]->blk_no);
    return out;
  }
  std::vector<blkp> class_members;
};

TEST(IrrRecord, ADeclarationOverATranche) {
  IrrDeal d;
  ASSERT_EQ(d.dispatch("IRR \"EQ\" OF \"A\" AT 12\n"), 0) << d.msg();
  cmo_irr *r = d.irr("EQ");
  ASSERT_TRUE(r);
  EXPECT_EQ(IrrDeal::blocks_of(*r), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r->irr_balance, 4000.0) << "1000 + 3000: the notional block 2 does not count";
  EXPECT_EQ(r->irr_cur_balance, 4000.0);
  EXPECT_EQ(r->irr_accrual_basis, 4000.0);
  EXPECT_EQ(r->irr_rate, 12.0);
  EXPECT_EQ(r->irr_compound, 1);
  EXPECT_EQ(r->irr_freq, 0);
  const block &b = r->irr_blk;
  EXPECT_EQ(b.blk_irrp, r);
  // The IRR carries a block of its own, and the parser must fill it with the same balance and rate
  // as the record; the checks below go through that copy.
  EXPECT_EQ(b.blk_origbal, 4000.0);
  EXPECT_EQ(b.blk_curbal, 4000.0);
  EXPECT_EQ(b.blk_notional_bal, 4000.0);
  EXPECT_EQ(b.blk_origcpn, 12.0);
  EXPECT_EQ(b.blk_tr_kind, CMO_TK_IRR);
  EXPECT_EQ(b.blk_factor, 1.0);
  EXPECT_EQ(b.blk_cdi_factor, 1.0);
  EXPECT_EQ(b.blk_upd_factor, 1.0);
  EXPECT_EQ(b.blk_settle_date, 20240115);
  EXPECT_EQ(b.blk_first_coupon, -1e20);
  EXPECT_EQ(b.blk_index, CMO_INDEX_NONE);
  EXPECT_EQ(b.blk_index_lag, CMO_NO_INDEX_LAG);
  EXPECT_STREQ(b.blk_base_stage.stage_index_subname, "NONAME");
  // Tranche A's first block was declared with Q and the date 20240225, while blocks 2 and 3 have M
  // and no such date, so both values can only come from block 1.
  EXPECT_EQ(b.blk_base_stage.stage_freq, 3) << "the first block's clock";
  EXPECT_EQ(b.blk_base_stage.stage_nextpay, 20240225);
}

// The OF list: (text) -> blocks associated and balance.
TEST(IrrRecord, TheBlocksOfTheOfList) {
  struct Case {
    const char *text;
    std::vector<int32_t> blocks;
    double balance;
    const char *reason;
  } cases[] = {
      {"IRR \"EQ\" OF \"B\" , \"A#3\" AT 1\n", {4, 3}, 3500, "a tranche and a block, in order"},
      {"IRR \"EQ\" OF \"A#2\" + \"B\" AT 1\n", {2, 4}, 500, "a notional block adds no balance"},
      {"IRR \"EQ\" OF \"CL\" & \"B\" AT 1\n", {4, 1, 4}, 2000, "a class's blocks in vector order"},
  };
  // The sums follow the list: "B" and "A#3" give 500 + 3000 = 3500. With "CL" and "B", block 4 is
  // reached twice and counts twice, 500 + 1000 + 500 = 2000, so repeats are not merged.
  for (const Case &c : cases) {
    IrrDeal d;
    d.add_cl(true);
    ASSERT_EQ(d.dispatch(c.text), 0) << c.text << d.msg();
    cmo_irr *r = d.irr("EQ");
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(IrrDeal::blocks_of(*r), c.blocks) << c.reason;
    EXPECT_EQ(r->irr_balance, c.balance) << c.reason;
  }
}

TEST(IrrRecord, ThirtyBlocksAndNoMore) {
  // One name plus 29 more makes thirty. Each "B" adds the single block 4, so names and associated
  // blocks are equal in number.
  std::string thirty = "\"B\"";
  for (int i = 1; i < 30; ++i) thirty += " + \"B\"";
  {
    IrrDeal d;
    ASSERT_EQ(d.dispatch("IRR \"EQ\" OF " + thirty + " AT 1\n"), 0) << d.msg();
    EXPECT_EQ(d.irr("EQ")->irr_nblocks, 30);
  }
  IrrDeal d;
  // The thirty-first block is an error, yet the IRR made by the record stays findable with the
  // thirty blocks it had.
  EXPECT_NE(d.dispatch("IRR \"EQ\" OF " + thirty + " + \"B\" AT 1\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Limit for associated blocks of an IRR exceeded (30)"));
  EXPECT_EQ(d.irr("EQ")->irr_nblocks, 30) << "nothing written past the vector";
  IrrDeal t;
  TakingTrap trap(&t.deal);
  // Two names over the limit under a trap that takes the error: if the list did not stop at the
  // first, the second would be another chance to write past the end. The dispatch still returns 0
  // because the error was taken.
  ASSERT_EQ(t.dispatch("IRR \"EQ\" OF " + thirty + " + \"B\" + \"B\" AT 1\n"), 0) << t.msg();
  EXPECT_TRUE(trap.took("exceeded (30)"));
  EXPECT_EQ(t.irr("EQ")->irr_nblocks, 30) << "a taken error stops the list";
}

// Keywords after the rate: (text) -> compound, balance, schedule entries, FULL_NAME.
TEST(IrrRecord, KeywordsOfTheRecord) {
  struct Case {
    const char *text;
    int32_t compound;
    double balance;
    int entries;
    const char *reason;
  } cases[] = {
      {"IRR \"EQ\" OF \"B\" AT 1 COMPOUND FALSE", 0, 500, 0, "COMPOUND FALSE"},
      {"IRR \"EQ\" OF \"B\" AT 1 COMPOUND FALSE ANNUM", 2, 500, 0, "the last keyword wins"},
      {"IRR \"EQ\" OF \"B\" AT 1 ANNUM COMPOUND TRUE", 1, 500, 0, "TRUE is 1"},
      {"IRR \"EQ\" OF \"B\" AT 1 BALANCE 5000 BALANCE ASOF_CDU 20240301 4800", 1, 5000, 1,
       "an amount and a schedule"},
      {"IRR \"EQ\" OF \"B\" AT 1 BALANCE ASOF_CDU 20240301 4800", 1, 500, 1,
       "a schedule alone: the blocks' sum stays"},
  };
  // irr_compound is 0 for COMPOUND FALSE, 1 for COMPOUND TRUE and 2 for ANNUM; the rows without
  // either keyword show that 1 is the default. Each keyword overwrites the one before it.
  for (const Case &c : cases) {
    IrrDeal d;
    ASSERT_EQ(d.dispatch(std::string(c.text) + "\n"), 0) << c.text << d.msg();
    cmo_irr *r = d.irr("EQ");
    EXPECT_EQ(r->irr_compound, c.compound) << c.reason;
    EXPECT_EQ(r->irr_balance, c.balance) << c.reason;
    // The balance read after the rate must also reach the IRR's block and the accrual basis, not
    // just irr_balance. In the row with 5000 all of them move from the blocks' 500 to 5000.
    EXPECT_EQ(r->irr_blk.blk_origbal, c.balance) << c.reason;
    EXPECT_EQ(r->irr_blk.blk_curbal, c.balance) << c.reason;
    EXPECT_EQ(r->irr_accrual_basis, c.balance) << c.reason;
    // entries is 0 or 1 in these rows, so this asks whether there is a schedule or not.
    EXPECT_EQ(r->irr_addl_bals != nullptr, c.entries == 1) << c.reason;
  }
  IrrDeal d;
  ASSERT_EQ(d.dispatch("IRR \"EQ\" FULL_NAME \"Equity return\" OF \"B\" AT 1\n"), 0) << d.msg();
  EXPECT_STREQ(d.irr("EQ")->irr_full_name, "Equity return");
}

TEST(IrrRecord, BlockKeywordsAndStages) {
  {
    IrrDeal d;
    ASSERT_EQ(d.dispatch("IRR \"EQ\" OF \"B\" AT 1 DELAY 24 FREQ S\n"), 0) << d.msg();
    EXPECT_EQ(d.irr("EQ")->irr_blk.blk_delay, 24);
    // FREQ S is stored as 6 in the base stage, just as FREQ Q is stored as 3 further down.
    EXPECT_EQ(d.irr("EQ")->irr_blk.blk_base_stage.stage_freq, 6);
    EXPECT_EQ(d.irr("EQ")->irr_freq, 0) << "no stages: the IRR has no frequency of its own";
  }
  {
    IrrDeal d(10);
    EXPECT_NE(d.dispatch("IRR \"EQ\" OF \"B\" AT 1 FLOAT\n"), 0) << "an IRR allows no FLOAT";
  }
  // The first block with a dated and a WHEN stage: the IRR copies both.
  for (const bool own_freq : {false, true}) {
    IrrDeal d;
    blkp first = d.nth(4);
    // Both stages of the first block are set to 1, so that a 3 from the record's FREQ Q stands out
    // from a copied value.
    first->blk_base_stage.stage_freq = 1;
    stagep dated = cmo_alloc_record<stage>(&d.deal);
    dated->stage_start_date = dated->stage_date = 20250101;
    dated->stage_freq = 1;
    dated->stage_freq_given = 1;
    dated->stage_name = cmo_copy_text(&d.deal, "STEP");
    // The dated stage is hung on block 4 before the record is read, because the IRR copies the
    // stages while its declaration is parsed.
    first->blk_base_stage.stage_next = dated;
    const std::string text =
        own_freq ? "IRR \"EQ\" OF \"B\" AT 1 FREQ Q\n" : "IRR \"EQ\" OF \"B\" AT 1\n";
    ASSERT_EQ(d.dispatch(text), 0) << d.msg();
    cmo_irr *r = d.irr("EQ");
    const stage *copy = r->irr_blk.blk_base_stage.stage_next;
    ASSERT_TRUE(copy);
    // The copy must be a separate node with a separate name, so that block 4 and the IRR do not
    // share storage and a change to one cannot show in the other.
    EXPECT_NE(copy, dated);
    EXPECT_EQ(copy->stage_start_date, 20250101);
    EXPECT_STREQ(copy->stage_name, "STEP");
    EXPECT_NE(copy->stage_name, dated->stage_name) << "a name of its own";
    EXPECT_EQ(copy->stage_freq_given, 1);
    EXPECT_EQ(r->irr_freq, own_freq ? 3 : 0);
    // The record's own FREQ wins over the copied stage even though that stage is marked as having
    // been given a frequency: Q turns its 1 into 3. Without FREQ the 1 is kept and irr_freq stays
    // 0.
    EXPECT_EQ(copy->stage_freq, own_freq ? 3 : 1);
    EXPECT_EQ(r->irr_blk.blk_base_stage.stage_freq, own_freq ? 3 : 1)
        << "without FREQ the saved frequency is put back";
  }
}

TEST(IrrRecord, RefusalsOfTheDeclaration) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"IRR EQ OF \"B\" AT 1\n", "IRR name expected"},
      {"IRR \"EQ\" \"B\" AT 1\n", "OF"},
      {"IRR \"EQ\" OF \"B\" 12\n", "AT"},
      {"IRR \"EQ\" OF \"CL\" AT 1\n", "class \"CL\" not declared yet"},
      {"IRR \"EQ\" OF \"ZZ\" AT 1\n", "ZZ"},
      {"IRR \"EQ\" OF \"B\" AT 1 BALANCE ASOF_CDU 20240315 4800\n",
       "ASOF_CDU date must have dd = 01"},
  };
  for (const Case &c : cases) {
    IrrDeal d;
    // The class exists by name but has no block vector, which is what the "not declared yet" row
    // needs. The other rows do not use it.
    d.add_cl(false);
    EXPECT_NE(d.dispatch(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

// AT #name: a standard variable of type IRR_RATE, anything else is refused with the IRR's name.
TEST(IrrRecord, ARateVariable) {
  for (const bool standard : {true, false}) {
    IrrDeal d;
    // The variable exists in both rounds. What changes is the slot table: it holds this slot for
    // the single type IRR_RATE, or 0, in which case #RATE is not found as a standard variable of
    // that type.
    const int32_t slot = cm_addnew_symvar(&d.deal, "#RATE", 0.0);
    char type_name[] = "IRR_RATE";
    char *types[] = {type_name, nullptr};
    int32_t slots[] = {standard ? slot : 0};
    // The type names belong to the environment, so the old pointer and count are kept and put back
    // after the dispatch.
    char **saved_types = d.env.stdtype_names;
    const int32_t saved_n = d.env.n_stdtype_names;
    d.env.stdtype_names = types;
    d.env.n_stdtype_names = 1;
    d.deal.stdvar_slots = slots;
    const int value = d.dispatch("IRR \"EQUITY_RETURN_OF_CLASS_A\" OF \"B\" AT #RATE\n");
    // slots, types and type_name are locals of this loop round. The pointers to them are withdrawn
    // before the first ASSERT, which could leave the test, and before d is destroyed.
    d.deal.stdvar_slots = nullptr;
    d.env.stdtype_names = saved_types;
    d.env.n_stdtype_names = saved_n;
    if (standard) {
      ASSERT_EQ(value, 0) << d.msg();
      EXPECT_EQ(d.irr("EQUITY_RETURN_OF_CLASS_A")->irr_rate_var, slot);
      // With a variable the record keeps its slot, and the numeric rate stays 0.
      EXPECT_EQ(d.irr("EQUITY_RETURN_OF_CLASS_A")->irr_rate, 0.0);
    } else {
      EXPECT_NE(value, 0);
      // The name has 24 characters and must appear uncut in the message.
      EXPECT_THAT(d.msg(), HasSubstr("#RATE used as IRR \"EQUITY_RETURN_OF_CLASS_A\" rate - must "
                                     "be a standardvar of IRR_RATE type"))
          << "the long name in full";
    }
  }
}

// Later records: the current balance and the accrual basis only. The schedule has an entry for
// March 2024.
TEST(IrrRecord, LaterRecordsOfDealAndUpdateFiles) {
  struct Case {
    int32_t cdu_date;
    const char *text;
    double current, basis;
    const char *reason;
  } cases[] = {
      {20240301, "IRR \"EQ\" OF BALANCE 4500\n", 4800, 4800, "the schedule's entry wins"},
      {20240401, "IRR \"EQ\" OF BALANCE 4500\n", 4500, 4500, "no entry: the number given"},
      {20240401, "IRR \"EQ\" BALANCE 4500 ACCRUAL_BASIS 4400\n", 4500, 4400, "an accrual basis"},
      {20240401, "IRR \"EQ\"\n", 5000, 5000, "no balance: the one before"},
  };
  // With the date 20240301 the schedule's 4800 beats the 4500 in the record; with 20240401 there
  // is no entry and 4500 is used. The accrual basis follows the current balance unless
  // ACCRUAL_BASIS gives its own, as in the row with 4400.
  for (const Case &c : cases) {
    IrrDeal d;
    ASSERT_EQ(
        d.dispatch("IRR \"EQ\" OF \"B\" AT 1 BALANCE 5000 BALANCE ASOF_CDU 20240301 4800\n"), 0)
        << d.msg();
    // Set after the declaration and before the update record, because this date selects the
    // schedule entry while the update is read.
    d.deal.clock.cdu_date = c.cdu_date;
    ASSERT_EQ(d.dispatch_update(c.text), 0) << c.text << d.msg();
    cmo_irr *r = d.irr("EQ");
    EXPECT_EQ(r->irr_cur_balance, c.current) << c.reason;
    EXPECT_EQ(r->irr_blk.blk_curbal, c.current) << c.reason;
    EXPECT_EQ(r->irr_accrual_basis, c.basis) << c.reason;
    EXPECT_EQ(r->irr_balance, 5000.0) << c.reason << ": the IRR balance stays";
    EXPECT_EQ(IrrDeal::blocks_of(*r), (std::vector<int32_t>{4})) << c.reason;
  }
  IrrDeal d;
  // Both records stand in one deal file. The first declares the IRR; the second finds the name
  // already there, so it needs no block list and no AT, and only changes the balance.
  ASSERT_EQ(d.dispatch("IRR \"EQ\" OF \"B\" AT 1\nIRR \"EQ\" OF BALANCE 300\n"), 0) << d.msg();
  EXPECT_EQ(d.irr("EQ")->irr_cur_balance, 300.0) << "a second deal-file record";
  EXPECT_EQ(d.irr("EQ")->irr_nblocks, 1);
}

TEST(IrrRecord, AnUpdateFileNamingAnUnknownIrr) {
  // The same two records at two levels: at 0 they are passed over and the dispatch succeeds, at 20
  // the first unknown name is an error. Neither level creates an IRR.
  for (const int32_t level : {0, 20}) {
    IrrDeal d(level);
    const int value = d.dispatch_update("IRR \"ZZ\" OF BALANCE 4500\nIRR \"YY\"\n");
    EXPECT_EQ(d.deal.items.irrs, nullptr) << "nothing made";
    if (level < 20) {
      EXPECT_EQ(value, 0) << d.msg();
    } else {
      EXPECT_NE(value, 0);
      EXPECT_THAT(d.msg(), HasSubstr("IRR tranche ZZ had not been found in the cdi file"));
    }
  }
}

// The deal-language document's examples.
TEST(IrrRecord, TheDocumentedExample) {
  IrrDeal d;
  ASSERT_EQ(d.dispatch("IRR \"EQUITY\" FULL_NAME \"Equity return\" OF \"A\" + \"B\" AT 12 ANNUM "
                       "BALANCE 5000000 FREQ Q\n"),
            0)
      << d.msg();
  cmo_irr *r = d.irr("EQUITY");
  ASSERT_TRUE(r);
  // Tranches A and B together bring blocks 1 to 4, whose counted sum would be 4500; the BALANCE
  // keyword replaces it with 5000000.
  EXPECT_EQ(IrrDeal::blocks_of(*r), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(r->irr_compound, 2);
  EXPECT_EQ(r->irr_balance, 5000000.0);
  EXPECT_EQ(r->irr_blk.blk_base_stage.stage_freq, 3);
  ASSERT_EQ(d.dispatch_update("IRR \"EQUITY\" OF BALANCE 4800000 ACCRUAL_BASIS 4700000\n"), 0)
      << d.msg();
  // r was fetched before the update and is still used here: a later record changes the IRR in
  // place and does not make a new one.
  EXPECT_EQ(r->irr_cur_balance, 4800000.0);
  EXPECT_EQ(r->irr_accrual_basis, 4700000.0);
}

} // namespace
