// BLOCK lines of TRANCHE records through the dispatcher: the defaults and amounts of a new
// block, USE links and their shares, CLOSING values, AT PASS_THRU, the inverse floater of a
// FLOAT PAIR, and the ORIGBAL_REDUCED_TO schedule with the checks it runs on a tranche.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/lexer/keywords.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/tranche_decl_fixture.h"

using ::testing::HasSubstr;

namespace {

const std::string kFirst = "TRANCHE \"A1\" SEN\nBLOCK 1000 AT 5 DELAY 24 NEXT 20240125\n";

TEST(TrancheBlocks, DefaultsOfANewBlock) {
  DeclDeal d;
  d.deal.settle_date = 20240110;
  ASSERT_EQ(d.dispatch(kFirst + "TRANCHE \"A2\" JUN\nBLOCK 500 AT 6 FREQ Q\n"), 0) << d.msg();
  blkp b = d.nth(2);
  ASSERT_TRUE(b);
  const stage &s = b->blk_base_stage;
  EXPECT_DOUBLE_EQ(b->blk_curbal, 500);
  EXPECT_DOUBLE_EQ(b->blk_origbal, 500);
  EXPECT_DOUBLE_EQ(b->blk_curcpn, 6);
  EXPECT_DOUBLE_EQ(b->blk_init_cpn, 6);
  EXPECT_DOUBLE_EQ(b->blk_prev_cpn, 6);
  EXPECT_DOUBLE_EQ(b->blk_prev_cpn2, 6);
  EXPECT_EQ(b->blk_calc_cpn, 0);
  EXPECT_EQ(b->blk_index_lag, CMO_NO_INDEX_LAG);
  EXPECT_EQ(b->blk_xrs_groupno, -999);
  EXPECT_EQ(b->blk_first_coupon, CMO_UNSET_AMOUNT);
  EXPECT_EQ(b->blk_index, CMO_INDEX_NONE);
  EXPECT_EQ(s.stage_index, CMO_INDEX_NONE);
  EXPECT_STREQ(s.stage_index_subname, "NONAME");
  EXPECT_EQ(s.stage_ceiling.value, 9999.0) << "9999 is no ceiling; 10000 would be a ceiling";
  EXPECT_EQ(b->blk_declared, 1);
  EXPECT_DOUBLE_EQ(b->blk_factor, 1.0);
  EXPECT_DOUBLE_EQ(b->blk_cdi_factor, 1.0);
  EXPECT_EQ(b->blk_settle_date, 20240110);
  EXPECT_EQ(b->blk_delay, 24) << "copied from block 1";
  EXPECT_EQ(b->blk_cur_freq, 3) << "its own FREQ after the copy";
  // Quarterly with a 24-day delay: 3 months; 24 days before 20240125 is still January.
  EXPECT_EQ(b->blk_pay_lag_months, 3);
  EXPECT_EQ(d.deal.blocks.cmo_max_pay_lag_months, 3);
}

TEST(TrancheBlocks, UseLinks) {
  struct Case {
    const char *line;
    double prin, interest;
    const char *why;
  } cases[] = {
      {"BLOCK USE IO OF \"A1\"", 0.0, 1.0, "interest only"},
      {"BLOCK USE PO OF \"A1\"", 1.0, 0.0, "principal only"},
      {"BLOCK USE PCT 60 40 OF \"A1\"", 0.6, 0.4, "percentages"},
      {"BLOCK USE ALL OF \"A1\"", 1.0, 1.0, "the whole block"},
      {"BLOCK USE 250 OF \"A1\"", 0.25, 0.25, "an amount of the original balance 1000"},
      {"BLOCK USE 500 IO OF \"A1\"", 0.0, 0.5, "an amount of the interest"},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    ASSERT_EQ(d.dispatch(kFirst + "TRANCHE \"U\"\n" + c.line + "\n"), 0) << c.why << ": " << d.msg();
    EXPECT_EQ(d.deal.items.cmo_nblocks, 1) << "USE makes no block";
    const auto links = DeclDeal::links_of(d.tr("U"));
    ASSERT_EQ(links.size(), 1u) << c.why;
    EXPECT_EQ(links[0].blk_no, 1) << c.why;
    EXPECT_DOUBLE_EQ(links[0].prin, c.prin) << c.why;
    EXPECT_DOUBLE_EQ(links[0].interest, c.interest) << c.why;
  }
}

TEST(TrancheBlocks, UseFaults) {
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {"TRANCHE \"A1\"\nBLOCK 0 AT 5 DELAY 0\nTRANCHE \"U\"\nBLOCK USE 10 OF \"A1\"\n",
       "Can't use $0 original balance for BLOCK USE $amt syntax. Try BLOCK USE PCT .. .."},
      {kFirst + "TRANCHE \"U\"\nBLOCK USE ALL OF \"NONE\"\n", "NONE"},
      {kFirst + "TRANCHE \"U\"\nBLOCK USE ALL OF EXPENSE \"E1\"\n", "EXPENSE \"E1\" not defined yet"},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    EXPECT_NE(d.dispatch(c.text), 0) << c.message;
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

// CLOSING values replace the amount and the rate when the deal is not opened as of settlement.
TEST(TrancheBlocks, ClosingValues) {
  struct Case {
    uint8_t open_mode;
    double balance, coupon;
  } cases[] = {{0, 1000, 5}, {2, 900, 4}};
  for (const Case &c : cases) {
    DeclDeal d;
    d.deal.open_mode = c.open_mode;
    ASSERT_EQ(d.dispatch("TRANCHE \"A1\"\nBLOCK 1000 CLOSING 900 AT 5 CLOSING 4 DELAY 0\n"), 0)
        << d.msg();
    blkp b = d.nth(1);
    EXPECT_DOUBLE_EQ(b->blk_origbal, c.balance) << int(c.open_mode);
    EXPECT_DOUBLE_EQ(b->blk_curbal, c.balance) << int(c.open_mode);
    EXPECT_DOUBLE_EQ(b->blk_origcpn, c.coupon) << int(c.open_mode);
  }
}

TEST(TrancheBlocks, AtPassThruTakesTheGroupRate) {
  DeclDeal d;
  d.add_group(0);
  d.groups.front().gp_pass_thru_kind = 1;
  d.groups.front().gp_pass_thru_rate = 6.25;
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\"\nBLOCK 1000 AT PASS_THRU DELAY 0\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.nth(1)->blk_origcpn, 6.25);
  EXPECT_DOUBLE_EQ(d.nth(1)->blk_curcpn, 6.25);
}

TEST(TrancheBlocks, AtPassThruWithoutARate) {
  DeclDeal d;
  d.add_group(0);
  EXPECT_NE(d.dispatch("TRANCHE \"A1\"\nBLOCK 1000 AT PASS_THRU DELAY 0\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("! PASS_THRU_RATE needed for  Block AT PASS_THRU (0)"));
}

// Two blocks of one tranche: their positions and names; the tranche keeps only the
// credit-support exclusions every block has.
TEST(TrancheBlocks, SeveralBlocksOfOneTranche) {
  struct Case {
    const char *first, *second;
    uint16_t flags;
  } cases[] = {
      {"EXCLUDE_FROM_CREDSUPP", "", 0},
      {"", "EXCLUDE_FROM_CREDSUPP", 0},
      {"EXCLUDE_FROM_CREDSUPP", "EXCLUDE_FROM_CREDSUPP", 3},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    ASSERT_EQ(d.dispatch(std::string("TRANCHE \"A1\"\nBLOCK 600 AT 5 DELAY 0 NEXT 20240125 ") +
                         c.first + "\nBLOCK 400 AT 7 " + c.second +
                         "\nTRANCHE \"B\"\nBLOCK 100 AT 1\n"),
              0)
        << d.msg();
    trp a1 = d.tr("A1");
    ASSERT_EQ(a1->t_nblocks, 2);
    EXPECT_EQ(a1->t_cs_flags & 3, c.flags) << c.first << " / " << c.second;
    EXPECT_EQ(d.nth(2)->blk_trp, a1);
    EXPECT_EQ(d.nth(2)->blk_tr_pos, 2);
    EXPECT_EQ(d.nth(3)->blk_tr_pos, 1);
    EXPECT_EQ(dbgname_from_blockno(&d.deal, 2), "A1#2");
  }
}

// The floater and its inverse of the pair (group 1 passes 6 through): from
// B1 c1 + B2 c2 = (B1 + B2) R with B1 = 25, B2 = 100, R = 6 and c2 = x + 0.5, the inverse pays
// c1 = (750 - 100 x - 50) / 25 = -4 x + 28; the floater's floor 0.5 (x = 0) gives the inverse
// cap 28 and its cap 7.5 (x = 7) the inverse floor 0. At level MODERATE the floater's cap/floor
// line is not reported: its base ceiling is "none" (9999).
TEST(TrancheBlocks, InverseFloaterOfAPair) {
  DeclDeal d(10);
  d.add_group(0);
  group *g1 = d.add_group(1);
  g1->gp_pass_thru_kind = 1;
  g1->gp_pass_thru_rate = 6;
  ASSERT_EQ(d.dispatch("TRANCHE \"FLT\" FLT\n"
                       "BLOCK 100 AT 5.5 DELAY 0 NEXT 20240125 GROUP 1 FLOAT\n"
                       "1 * LIBOR_1MO + 0.5\n0.5 7.5\n"
                       "TRANCHE \"INV\" INV\nBLOCK 25 AT 8 GROUP 1 FLOAT PAIR \"FLT\"\n"),
            0)
      << d.msg();
  blkp inverse = d.nth(2);
  ASSERT_TRUE(inverse);
  const stage &s = inverse->blk_base_stage;
  EXPECT_DOUBLE_EQ(s.stage_multiplier, -4);
  EXPECT_DOUBLE_EQ(s.stage_margin.value, 28);
  ASSERT_EQ(inverse->blk_n_capflr, 1);
  EXPECT_NEAR(inverse->blk_capflr[0].capflr_floor, 0, 1e-12);
  EXPECT_DOUBLE_EQ(inverse->blk_capflr[0].capflr_cap, 28);
  EXPECT_EQ(inverse->blk_float, 1) << "the pair is resolved";
  EXPECT_EQ(d.msg(), "") << "no COUPON_FLOOR or COUPON_CEILING report";
}

// ORIGBAL_REDUCED_TO on a block of 1000 whose first pay date is 20240125.
TEST(TrancheBlocks, OrigbalReducedTo) {
  struct Entry {
    int32_t date;
    double ratio;
  };
  struct Case {
    const char *keywords;
    std::vector<Entry> entries; // empty: refused with the message
    const char *message;
  } cases[] = {
      {"ORIGBAL_REDUCED_TO 900 ON 20240125", {},
       "ORIGBAL_REDUCED_TO paydates must be later than first paydate (20240125)"},
      {"ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20240125",
       {{20231225, 1.0}, {20240125, 0.9}}, nullptr},
      {"ORIGBAL_REDUCED_TO 900 ON 20240126", {},
       "ORIGBAL_REDUCED_TO paydate DD must match pay_dd (25)"},
      {"ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20240125 THEN 800 ON 20240325",
       {{20231225, 1.0}, {20240125, 0.9}, {20240325, 0.8}}, nullptr},
      {"ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20240125 NEXT 20240125", {},
       "NEXT keyword must be used before ORIGBAL_REDUCED_TO keyword"},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    const std::string text =
        std::string("TRANCHE \"A1\"\nBLOCK 1000 AT 5 DELAY 0 NEXT 20240125 ") + c.keywords + "\n";
    const int jump = d.dispatch(text);
    if (c.message) {
      EXPECT_NE(jump, 0) << c.keywords;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.keywords;
      continue;
    }
    ASSERT_EQ(jump, 0) << c.keywords << ": " << d.msg();
    std::vector<Entry> got;
    for (pbbrp e = d.nth(1)->blk_pbbr_list; e; e = e->pbbr_next)
      got.push_back({e->pbbr_date, e->pbbr_ratio});
    ASSERT_EQ(got.size(), c.entries.size()) << c.keywords;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].date, c.entries[i].date) << c.keywords << " entry " << i;
      EXPECT_DOUBLE_EQ(got[i].ratio, c.entries[i].ratio) << c.keywords << " entry " << i;
    }
    EXPECT_EQ(d.tr("A1")->t_pbbr_kind, 1) << "one block: one shared schedule";
  }
}

// The blocks of a tranche must share one schedule: the checks after the tranche's blocks.
TEST(TrancheBlocks, SharedScheduleOfATranche) {
  struct Case {
    const char *second;
    const char *message;
  } cases[] = {
      {"ORIGBAL_REDUCED_TO 450 ON 20240225", nullptr},
      {"ORIGBAL_REDUCED_TO 450 ON 20240325", "2th block has different ORIGBAL_REDUCED_TO paydates"},
      {"ORIGBAL_REDUCED_TO 400 ON 20240225",
       "2th block has different ORIGBAL_REDUCED_TO reduction rates"},
      {"", "2th block has different ORIGBAL_REDUCED_TO structure as first block"},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    const std::string text =
        std::string("TRANCHE \"A1\"\nBLOCK 1000 AT 5 DELAY 0 NEXT 20240125 "
                    "ORIGBAL_REDUCED_TO 900 ON 20240225\nBLOCK 500 AT 5 ") +
        c.second + "\n";
    const int jump = d.dispatch(text);
    if (!c.message) {
      EXPECT_EQ(jump, 0) << c.second << ": " << d.msg();
      continue;
    }
    EXPECT_NE(jump, 0) << c.second;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.second;
  }
}

} // namespace

namespace {

// PCT 50 of a block NOTIONAL WITH a tranche of 2,000,000: half the base.
TEST(TrancheBlocks, PctOfTheNotionalBase) {
  DeclDeal d;
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\"\nBLOCK 2000000 AT 5 DELAY 0\n"
                       "TRANCHE \"N\" IO\nBLOCK PCT 50 AT 1 NOTIONAL WITH TRANCHE A1\n"),
            0)
      << d.msg();
  EXPECT_DOUBLE_EQ(d.nth(2)->blk_origbal, 1000000);
  EXPECT_DOUBLE_EQ(d.nth(2)->blk_curbal, 1000000);
  EXPECT_EQ(d.nth(2)->blk_cpnbal_notional, 0) << "its own kind is put back";
}

TEST(TrancheBlocks, PctWithCouponBalanceNotional) {
  DeclDeal d;
  EXPECT_NE(d.dispatch("TRANCHE \"A1\"\nBLOCK 2000000 AT 5 DELAY 0\n"
                       "TRANCHE \"N\" IO\nBLOCK PCT 50 AT 1 NOTIONAL WITH TRANCHE A1 "
                       "NOTIONAL COUPON_BAL TRANCHE A1\n"),
            0);
  EXPECT_THAT(d.msg(), HasSubstr("Can't use BLOCK PCT with NOTIONAL COUPON_BAL. Use WITH"));
}

// The only block of a tranche is a coupon-balance notional of no balance: the tranche becomes a
// notional tranche on that base, with factors of 1.0.
TEST(TrancheBlocks, ZeroBalanceCouponBalanceNotional) {
  DeclDeal d;
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\"\nBLOCK 2000000 AT 5 DELAY 0\n"
                       "TRANCHE \"N\" IO\nBLOCK 0 AT 1 NOTIONAL COUPON_BAL TRANCHE A1\n"),
            0)
      << d.msg();
  blkp b = d.nth(2);
  EXPECT_DOUBLE_EQ(b->blk_origbal, 2000000);
  EXPECT_EQ(b->blk_notional, 2) << "the coupon-balance kind TRANCHE becomes its notional kind";
  EXPECT_EQ(b->blk_cpnbal_notional, 0);
  EXPECT_EQ(b->blk_flags & 1, 1);
  EXPECT_EQ(d.tr("N")->t_cs_flags & 1, 1);
  EXPECT_DOUBLE_EQ(b->blk_factor, 1.0);
  EXPECT_EQ(d.deal.blocks.cmo_notional_eval, 0) << "cleared again";
}

} // namespace

namespace {

// Whole-loan blocks and their group: the first fixed MEZ or JUN block's coupon is the group's
// subordinate coupon; an XRS strip block marks the group's band count as waiting (-999).
TEST(TrancheBlocks, WholeLoanGroupEffects) {
  DeclDeal d;
  d.deal.deal_category = CMO_CATEGORY_WL;
  group *g0 = d.add_group(0);
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\" FIX_SEN\nBLOCK 1000 AT 5 DELAY 0\n"
                       "TRANCHE \"M1\" FIX_MEZ\nBLOCK 100 AT 6.5\n"
                       "TRANCHE \"J1\" FIX_JUN\nBLOCK 50 AT 7\n"
                       "TRANCHE \"X\" XRS_IO_SEN\nBLOCK 10 AT 1\n"),
            0)
      << d.msg();
  EXPECT_EQ(g0->grp_sub_cpn_set, 1);
  EXPECT_DOUBLE_EQ(g0->grp_sub_cpn, 6.5) << "the first such block wins";
  EXPECT_EQ(g0->gp_nxrs, -999);
  EXPECT_EQ(d.deal.blocks.cmo_xrs_flags, 1 | 2);
  EXPECT_EQ(d.deal.blocks.cmo_n_senior_blocks, 2);
  EXPECT_EQ(d.deal.blocks.cmo_n_subord_blocks, 2);
  EXPECT_EQ(d.nth(4)->blk_xrs_strip, -2);
  EXPECT_EQ(d.nth(2)->blk_wl_marks[2], 1) << "MEZ";
  EXPECT_EQ(d.nth(2)->blk_wl_marks[4], 1) << "subordinate";
}

} // namespace
