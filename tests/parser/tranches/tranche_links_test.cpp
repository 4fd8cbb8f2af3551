// The links after the last record, run by the dispatcher's AFTER_LAST_RECORD stage: blocks and
// tranches linked both ways, notional types, the sums of the shares with the whole-block check,
// the paydown tolerances, the deal without payment rules, repeated runs after update files, and
// the price/yield bases.
#include "parser/tranches/tranche_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "parser/driver/drive_slots.h"
#include "parser/tranches/py_basis.h"
#include "parser/tranches/tranche_decl_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// A deal whose tranches are declared by TRANCHE records, or made by the test to link blocks it
// makes; the dispatcher runs with the built-in handlers, the end of the deal file's records
// (pseudo tranches, not this subsystem's) empty.
struct LinkDeal : DeclDeal {
  cm_drive_slots slots = cm_drive_builtin_slots();
  bool model_tranches = false; // the tranches are the model's, not the deal's
  explicit LinkDeal(int32_t level = 0) : DeclDeal(level) {
    slots.stage[CM_STAGE_END_OF_CDI_RECORDS] = [](cmop) {};
    deal.drive_slots = &slots;
    cm_set_tolerance_defaults(&deal);
  }
  ~LinkDeal() {
    if (model_tranches) deal.items.cmo_trp_list = nullptr;
    cmo_release(&deal, deal.items.cmo_blkp_vect);
  }
  // The residual and the named tranches, numbered from 1. Tranches first: the model's tranche
  // maker resets the deal's block list.
  std::vector<trp> tranches_named(std::initializer_list<const char *> names) {
    model_tranches = true;
    add_tranche(0, "", 0)->t_declared = 0;
    std::vector<trp> out;
    int16_t no = 1;
    for (const char *n : names) out.push_back(add_tranche(no++, n, 0));
    deal.items.cmo_blkp_list = nullptr;
    return out;
  }
  blkp new_block(double origbal) {
    blkp b = cmo_append_block(&deal);
    b->blk_no = deal.items.cmo_nblocks;
    b->blk_origbal = b->blk_curbal = origbal;
    made_blocks = deal.items.cmo_blkp_list;
    return b;
  }
  void link(trp t, blkp b, double prin, double interest) {
    trblk &l = links.emplace_back();
    l.blk_no = b->blk_no;
    l.prin_share = prin;
    l.int_share = interest;
    trblk **tail = &t->t_blocks;
    while (*tail) tail = &(*tail)->next;
    *tail = &l;
    ++t->t_nblocks;
  }
  // Runs the records of a file of the kind through the dispatcher with its end stages.
  int run(const std::string &text, uint8_t kind = CMO_PARSE_DEAL_FILE) {
    load(text);
    deal.rec_file_kind = kind;
    const int value = land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 0);
      else cm_pars_cdiu_end(&deal, 0);
    });
    made_blocks = deal.items.cmo_blkp_list; // the blocks the records made go with the deal
    return value;
  }
};

TEST(TrancheLinks, BlocksDistributedWhole) {
  struct Case {
    double a_prin, a_int, b_prin, b_int;
    const char *message; // nullptr: passes
    const char *why;
  } cases[] = {
      {0.6, 0.6, 0.4, 0.4, nullptr, "60/40 passes"},
      {0.6, 0.6, 0.3, 0.3,
       "Bad allocation of blocks to tranches. Total Principal distributed from Block 1 = 90.0 %",
       "60/30 fails on the principal"},
      {0.0, 1.0, 1.0, 0.0, nullptr, "an IO and a PO tranche of one block"},
      {1.0, 0.6, 0.0, 0.3,
       "Bad allocation of blocks to tranches. Total Interest distributed from Block 1 = 90.0 %",
       "the interest sum"},
      {0.6, 0.6, 0.45, 0.45,
       "Bad allocation of blocks to tranches. Total Principal distributed from Block 1 = 105.0 %",
       "more than the whole"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    LinkDeal d;
    auto t = d.tranches_named({"A", "B"});
    blkp b = d.new_block(1000);
    d.link(t[0], b, c.a_prin, c.a_int);
    d.link(t[1], b, c.b_prin, c.b_int);
    const int value = d.run("");
    if (!c.message) {
      EXPECT_EQ(value, 0) << d.msg();
    } else {
      EXPECT_NE(value, 0);
      EXPECT_THAT(d.msg(), HasSubstr(c.message));
    }
  }
}

// Links both ways, the tranches' original balances and the paying-tranche marks.
TEST(TrancheLinks, LinksAndMarks) {
  LinkDeal d;
  auto t = d.tranches_named({"A", "IO", "X"});
  blkp b1 = d.new_block(600), b2 = d.new_block(400), b3 = d.new_block(50);
  d.link(t[0], b1, 1, 1);
  d.link(t[0], b2, 0.5, 0.5);
  d.link(t[1], b2, 0.5, 0.5);
  t[1]->t_declared = 0; // a pseudo tranche: its share is not summed
  b2->blk_notional = 1;
  d.link(t[2], b3, 1, 1);
  b3->blk_outside_of_deal = 1;
  ASSERT_NE(d.run(""), 0) << "block 2 is given half by declared tranches";
  EXPECT_THAT(d.msg(), HasSubstr("Total Principal distributed from Block 2 = 50.0 %"));
  EXPECT_DOUBLE_EQ(t[0]->t_origbal, 600 + 200);
  EXPECT_EQ(b1->blk_referenced + b2->blk_referenced + b3->blk_referenced, 3);
  EXPECT_EQ(b1->blk_declared, 1);
  EXPECT_EQ(b3->blk_declared, 0) << "an OUTSIDE_OF_DEAL block";
  EXPECT_EQ(t[2]->t_outside_of_deal, 1);
  EXPECT_EQ(t[2]->t_cs_flags & 3, 3);
  EXPECT_EQ(t[0]->t_notional_type, 1) << "plain then NOTIONAL WITH: partly notional";
  EXPECT_EQ(t[1]->t_notional_type, 2);
  EXPECT_EQ(t[0]->t_no_principal, 0);
  EXPECT_EQ(d.deal.blocks.cmo_no_paying_tranche, 0);
  EXPECT_EQ(d.deal.blocks.cmo_only_outside_tranches, 0) << "A pays inside the deal";
  EXPECT_EQ(d.deal.items.cmo_first_trp, t[0]) << "the ring";
}

// The notional type of a tranche from its blocks in link order.
TEST(TrancheLinks, NotionalTypes) {
  struct Case {
    std::vector<std::pair<int, int>> blocks; // NOTIONAL WITH kind, COUPON_BAL kind
    int type;
    const char *why;
  } cases[] = {
      {{{1, 0}, {1, 0}, {0, 0}}, 1, "WITH, WITH, plain"},
      {{{1, 0}, {3, 0}}, 2, "every block NOTIONAL WITH"},
      {{{0, 0}, {0, 0}}, 0, "none"},
      {{{0, 1}}, 1, "a coupon-balance notional alone"},
      {{{0, 0}, {0, 1}}, 1, "plain then coupon balance"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    tranche t;
    t.t_notional_type = 99;
    for (auto [with, cpn] : c.blocks) {
      block b;
      b.blk_notional = static_cast<uint8_t>(with);
      b.blk_cpnbal_notional = static_cast<uint8_t>(cpn);
      trblk l;
      l.prin_share = 0;
      update_tranche_notional_type_from_block(&t, &b, &l);
    }
    EXPECT_EQ(t.t_notional_type, c.type);
  }
}

TEST(TrancheLinks, UnreferencedBlockAndNoPayRules) {
  LinkDeal d;
  auto t = d.tranches_named({"A"});
  d.link(t[0], d.new_block(100), 1, 1);
  d.new_block(100);
  ASSERT_NE(d.run(""), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Block 2 never referenced by any tranche "));
  LinkDeal e;
  auto u = e.tranches_named({"A"});
  e.link(u[0], e.new_block(100), 1, 1);
  e.new_block(100);
  e.deal.cmo_no_payrules = 1;
  e.deal.trading_accuracy_not_required = 1;
  ASSERT_EQ(e.run(""), 0) << e.msg();
  EXPECT_EQ(e.deal.hdr.not_at_trading_accuracy,
            "No pay rules modeled; deal is for info purposes only.");
}

// Paydown tolerances: the original balance times the CLEANUP tolerance, at least 0.0051; none
// for NO_CLEANUP blocks and the blocks of PASS_THRU tranches.
TEST(TrancheLinks, PaydownTolerances) {
  LinkDeal d;
  auto t = d.tranches_named({"A", "P"});
  blkp small = d.new_block(100), big = d.new_block(1e6), kept = d.new_block(1e6),
       pass = d.new_block(1e6);
  for (blkp b : {small, big, kept}) d.link(t[0], b, 1, 1);
  d.link(t[1], pass, 1, 1);
  kept->blk_no_cleanup = 1;
  t[1]->t_pass_thru = 1;
  ASSERT_EQ(d.run("TOLERANCE 1e-6\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(small->blk_paydown_tol, 0.0051) << "100 x 1e-6 raised to 0.0051";
  EXPECT_DOUBLE_EQ(big->blk_paydown_tol, 1.0);
  EXPECT_DOUBLE_EQ(kept->blk_paydown_tol, 0.0);
  EXPECT_DOUBLE_EQ(pass->blk_paydown_tol, 0.0);
}

// The links run after the deal file and after each update file: the sums start again each
// time, so a deal with two update files passes three times with the same sums, and an update
// file's tolerance is used from then on.
TEST(TrancheLinks, RunAgainAfterEveryUpdateFile) {
  LinkDeal d;
  auto t = d.tranches_named({"A", "B"});
  blkp b = d.new_block(1e6);
  d.link(t[0], b, 0.6, 0.6);
  d.link(t[1], b, 0.4, 0.4);
  ASSERT_EQ(d.run("TOLERANCE 1e-6\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(b->blk_paydown_tol, 1.0);
  ASSERT_EQ(d.run("TOLERANCE CLEANUP 1e-5\n", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  ASSERT_EQ(d.run("", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_FLOAT_EQ(b->blk_prin_alloc, 1.0f);
  EXPECT_FLOAT_EQ(b->blk_int_alloc, 1.0f);
  EXPECT_DOUBLE_EQ(b->blk_paydown_tol, 10.0);
}

// PY_BASIS TRANCHE_BAL names a tranche: basis 5, source 4 and its formula; the default basis
// of an OC tranche over blocks of two groups is the whole collateral after the MODERATE report.
TEST(TrancheLinks, PriceYieldBases) {
  LinkDeal d;
  auto t = d.tranches_named({"A1", "OC1"});
  d.set("PY_BASIS TRANCHE_BAL A1");
  ASSERT_EQ(d.land([&] { EXPECT_EQ(cm_pars_maybe_py_basis_info(&d.deal, t[1], 0), 1); }), 0)
      << d.msg();
  EXPECT_EQ(t[1]->t_py_basis_kind, 5);
  EXPECT_EQ(t[1]->t_py_basis_source, 4);
  EXPECT_EQ(t[1]->t_py_basis_ref, 1);
  EXPECT_NE(t[1]->t_py_formula, nullptr);
  for (int32_t level : {10, 0}) {
    SCOPED_TRACE(level);
    LinkDeal e(level);
    e.add_group(0);
    e.add_group(1);
    e.add_group(2);
    auto u = e.tranches_named({"OC"});
    char type[] = "OC";
    u[0]->t_type = type;
    u[0]->t_type_marks = 1;
    blkp b1 = e.new_block(100), b2 = e.new_block(100);
    b1->blk_groupno = 1;
    b2->blk_groupno = 2;
    e.link(u[0], b1, 1, 1);
    e.link(u[0], b2, 1, 1);
    const int value = e.run("");
    u[0]->t_type = nullptr;
    if (level == 10) {
      EXPECT_NE(value, 0);
      EXPECT_THAT(e.msg(), HasSubstr("For deal TESTDEAL \"OC\" tranche \"OC\" with blocks from "
                                     "different groups requires explicit PY_BASIS "));
    } else {
      ASSERT_EQ(value, 0) << e.msg();
      EXPECT_EQ(u[0]->t_py_basis_source, 3);
      EXPECT_EQ(u[0]->t_py_basis_ref, 0) << "group 0, the whole collateral";
      EXPECT_EQ(u[0]->t_py_basis_kind, 5);
      EXPECT_NE(u[0]->t_py_formula, nullptr);
    }
  }
}

// Through TRANCHE records: a block split by USE between two tranches, 60/40 and 60/30, and the
// paydown tolerance of a block of 100, after the deal file and after two update files.
TEST(TrancheLinks, TrancheRecords) {
  struct Case {
    const char *b_share;
    const char *message;
  } cases[] = {
      {"40 40", nullptr},
      {"30 30",
       "Bad allocation of blocks to tranches. Total Principal distributed from Block 1 = 90.0 %"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.b_share);
    LinkDeal d;
    const std::string text = std::string("TOLERANCE 1e-6\n"
                                         "TRANCHE \"A\" SEN\n"
                                         "BLOCK 100 AT 5 DELAY 24 NEXT 20240125 USE PCT 60 60\n"
                                         "TRANCHE \"B\" SEN\n"
                                         "BLOCK USE PCT ") +
                             c.b_share + " OF \"A\"\n";
    const int value = d.run(text);
    if (c.message) {
      EXPECT_NE(value, 0);
      EXPECT_THAT(d.msg(), HasSubstr(c.message));
      continue;
    }
    ASSERT_EQ(value, 0) << d.msg();
    blkp b = d.nth(1);
    EXPECT_DOUBLE_EQ(b->blk_paydown_tol, 0.0051);
    EXPECT_DOUBLE_EQ(d.tr("A")->t_origbal, 60);
    EXPECT_DOUBLE_EQ(d.tr("B")->t_origbal, 40);
    for (const char *update : {"TOLERANCE CLEANUP 1e-3\n", ""}) {
      ASSERT_EQ(d.run(update, CMO_PARSE_UPDATE_FILE), 0) << d.msg();
      EXPECT_FLOAT_EQ(b->blk_prin_alloc, 1.0f) << "the sums start again after each file";
    }
    EXPECT_DOUBLE_EQ(b->blk_paydown_tol, 0.1) << "the update file's CLEANUP tolerance";
  }
}

// The EXTENDED checks: OC tranches of recent deals, and NOTIONAL FORMULA blocks of one tranche
// that give an END formula only in part.
TEST(TrancheLinks, ExtendedChecks) {
  struct Case {
    const char *type;
    uint8_t marks;
    std::vector<std::pair<uint8_t, bool>> blocks; // notional kind, with an END formula
    const char *message;
  } cases[] = {
      {"OC", 1, {{1, false}}, "For deal TESTDEAL \"OC\" tranche \"T\" has type \"OC\" and is purely notional"},
      {"SEN_OC", 1, {{0, false}}, "For deal TESTDEAL tranche \"T\" has \"OC\" type but no PAID_DOWN_WHEN syntax"},
      {"SEN", 0, {{5, true}, {5, false}},
       "Deal TESTDEAL tranche \"T\" with NOTIONAL FORMULA BEGIN but without NOTIONAL FORMULA END "
       "requires all NOTIONAL FORMULA blocks with the same notation"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    LinkDeal d(12);
    d.deal.settle_date = 20240101;
    auto t = d.tranches_named({"T"});
    std::string type = c.type;
    t[0]->t_type = type.data();
    t[0]->t_type_marks = c.marks;
    for (auto [kind, end] : c.blocks) {
      blkp b = d.new_block(100);
      b->blk_notional = kind;
      if (end) b->blk_notional_end = expr_dummy_parser("1");
      d.link(t[0], b, 1.0 / static_cast<double>(c.blocks.size()),
             1.0 / static_cast<double>(c.blocks.size()));
    }
    t[0]->t_py_basis_kind = 1; // the OC default basis is not under test here
    EXPECT_NE(d.run(""), 0);
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
    t[0]->t_type = nullptr;
  }
}

// When a trap takes the block errors, the pass goes on over every block: both sums of a block
// are reported, and a later block still gets its tolerance.
TEST(TrancheLinks, TakenBlockErrors) {
  LinkDeal d;
  auto t = d.tranches_named({"A"});
  blkp bad = d.new_block(100), lone = d.new_block(100), last = d.new_block(1e6);
  d.link(t[0], bad, 0.5, 0.5);
  d.link(t[0], last, 1, 1);
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.run("TOLERANCE 1e-6\n"), 0) << d.msg();
  ASSERT_EQ(trap.messages.size(), 3u);
  EXPECT_THAT(trap.messages[0], HasSubstr("Total Principal distributed from Block 1 = 50.0 %"));
  EXPECT_THAT(trap.messages[1], HasSubstr("Total Interest distributed from Block 1 = 50.0 %"));
  EXPECT_THAT(trap.messages[2], HasSubstr("Block 2 never referenced by any tranche "));
  EXPECT_DOUBLE_EQ(lone->blk_paydown_tol, 0.0051);
  EXPECT_DOUBLE_EQ(last->blk_paydown_tol, 1.0);
}

// A TRANCHE record that declared the residual gives tranche 0 its name after the last record.
TEST(TrancheLinks, ResidualName) {
  LinkDeal d;
  auto t = d.tranches_named({"A"});
  d.link(t[0], d.new_block(100), 1, 1);
  d.deal.blocks.cmo_residual_declared = 1;
  ASSERT_EQ(d.run(""), 0) << d.msg();
  EXPECT_STREQ(cm_longname(&d.deal.items.cmo_trp_list->t_name), "R");
}

} // namespace
