// Distribution sections of update files through the dispatcher: the fixed columns of versions
// 1 to 3, the titled columns of version 4 with NA and unknown titles, the kind filter of version
// 4, the collateral, credit and hedge sections, and the balance schedules.
#include "parser/sections/distribution_sections.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "parser/tranches/tranche_fixture.h"

using ::testing::HasSubstr;

namespace {

struct DistDeal : TrancheDeal {
  explicit DistDeal(int32_t level = 0) : TrancheDeal(level) {
    a = add_tranche(1, "A", 0);
    b = add_tranche(2, "B", 0);
  }
  trp a = nullptr;
  trp b = nullptr;
};

TEST(DistributionSections, OldVersionsReadTheLongLayoutInColumnOrder) {
  // Columns: items 1, 0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 7, 17, 18.
  for (const std::string header : {"TRANCHE_DISTRIBUTIONS", "TRANCHE DISTRIBUTION: VERSION 2",
                                   "TRANCHE_DISTRIBUTIONS VERSION 3"}) {
    DistDeal d;
    d.a->t_dist[19] = 5.0; // not a column of the layout: keeps its value
    const std::string text = header + "\n! comment before the data\n"
                             "A 11 10 2 3 4 5 6 8 9 10.5 COLLARS 100 300 11 12 13 14 15 16 20 "
                             "21 7 17 18\n"
                             "B 1 NA\n"
                             "!\n";
    ASSERT_EQ(d.dispatch_update(text), 0) << header << d.msg();
    EXPECT_EQ(d.a->t_dist[1], 11.0);
    EXPECT_EQ(d.a->t_dist[0], 10.0);
    EXPECT_EQ(d.a->t_dist[10], 10.5); // its COLLARS pair read and dropped
    EXPECT_EQ(d.a->t_dist[11], 11.0);
    EXPECT_EQ(d.a->t_dist[7], 7.0);
    EXPECT_EQ(d.a->t_dist[18], 18.0);
    EXPECT_EQ(d.a->t_dist[19], 5.0);
    EXPECT_EQ(d.b->t_dist[1], 1.0);
    EXPECT_EQ(d.b->t_dist[0], 0.0); // NA
    EXPECT_EQ(d.b->t_dist[18], 0.0); // past the end of the record
    EXPECT_EQ(d.a->t_has_dist, 1);
    EXPECT_EQ(d.a->t_dist_version, header.back() == 'S' ? 1 : header.back() - '0');
    EXPECT_EQ(d.deal.sect.cmo_dist_section_seen, 1);
  }
}

TEST(DistributionSections, VersionFourTitlesPickTheItems) {
  DistDeal d;
  d.a->t_dist[5] = 9.0;
  const std::string text = "TRANCHE_DISTRIBUTIONS VERSION 4\n"
                           "! NAME int$paid NA Princ$Paid AccumCoupcapShf\n"
                           "A 1.5 99 2.5 3.5\n"
                           "ZZ 1 2 3 4\n"
                           "!\n";
  ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
  EXPECT_EQ(d.a->t_dist[1], 1.5);
  EXPECT_EQ(d.a->t_dist[0], 2.5);
  EXPECT_EQ(d.a->t_dist[24], 3.5);
  EXPECT_EQ(d.a->t_dist[5], 9.0); // the NA column's 99 is dropped
  EXPECT_EQ(d.a->t_dist_version, 4);
  EXPECT_EQ(d.b->t_has_dist, 0);
}

TEST(DistributionSections, UnknownTitleIsCheckedAtLevelTwelveElseItsColumnIsDropped) {
  const std::string text = "TRANCHE_DISTRIBUTIONS VERSION 4\n"
                           "NAME Int$Paid Nonsense$Item Princ$Paid\n"
                           "A 1 2 3\n"
                           "!\n";
  DistDeal strict(12);
  EXPECT_NE(strict.dispatch_update(text), 0); // records are read in upper case
  EXPECT_THAT(strict.msg(), HasSubstr("unknown distribution item name - NONSENSE$ITEM"));
  DistDeal lax(11);
  ASSERT_EQ(lax.dispatch_update(text), 0) << lax.msg();
  EXPECT_EQ(lax.a->t_dist[1], 1.0);
  EXPECT_EQ(lax.a->t_dist[0], 3.0);
}

TEST(DistributionSections, VersionFourFiltersByKindOlderVersionsDoNot) {
  for (const int version : {3, 4}) {
    DistDeal d;
    d.b->t_kind = CMO_TK_COLLATERAL;
    const std::string text = "TRANCHE_DISTRIBUTIONS VERSION " + std::to_string(version) +
                             "\n" + (version == 4 ? "NAME Int$Paid\n" : "") + "B 7\n!\n";
    ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
    EXPECT_EQ(d.b->t_dist[1], version == 4 ? 0.0 : 7.0);
    EXPECT_EQ(d.b->t_has_dist, 1); // set also for a record left unread
  }
}

TEST(DistributionSections, ExpenseSectionFillsExpensePseudoTranches) {
  DistDeal d;
  cmo_expense expense;
  d.b->t_expp = &expense;
  const std::string text = "EXPENSE_DISTRIBUTIONS VERSION 4\n"
                           "NAME Cur$Due Cur$Paid Cur$Unpaid\n"
                           "A 1 2 3\nB 4 5 6\n!\n";
  ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
  EXPECT_EQ(d.b->t_dist[1], 4.0);
  EXPECT_EQ(d.b->t_dist[0], 5.0);
  EXPECT_EQ(d.b->t_dist[2], 6.0);
  EXPECT_EQ(d.a->t_dist[1], 0.0); // an ordinary tranche takes no expense record
  d.b->t_expp = nullptr;
}

TEST(DistributionSections, ClassWithoutAccumulatedCoupcapShortfallReportsNone) {
  for (const uint8_t earn : {uint8_t{1}, uint8_t{3}}) {
    DistDeal d;
    cmo_class c;
    c.class_shortfalls_earn_int[4] = earn; // 3: NO_ACCUM
    d.add_tranche_block(d.a, 1)->blk_classp = &c;
    const std::string text = "TRANCHE_DISTRIBUTIONS VERSION 4\nNAME AccumCoupcapShf\nA 8\n!\n";
    ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
    EXPECT_EQ(d.a->t_dist[24], earn == 3 ? 0.0 : 8.0);
  }
}

TEST(DistributionSections, DifferingBalanceSchedulesAreFatal) {
  DistDeal d;
  d.a->t_pbbr_kind = 2;
  EXPECT_NE(d.dispatch_update("TRANCHE_DISTRIBUTIONS\nA 1 2\n!\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("tranche A, blocks have different ORIGBAL_REDUCED_TO "
                                 "structure, CDU can't have tranche distribution info"));
}

// Collateral records: a tranche of the name (a number n standing for COLLAT_n) takes the
// record, and the group COLLAT_<name> stands for its current balance; without collateral
// pseudo tranches the first record of a group gives its original balance.
TEST(DistributionSections, CollateralSections) {
  // Columns of version 3 (the long layout): Cur$Bal is the seventh, Orig$Bal the fifth.
  const std::string v3 = "COLLATERAL_DISTRIBUTIONS VERSION 3\n";
  {
    DistDeal d;
    d.add_group(2, "SUB");
    d.deal.make_collat_tranche = 1;
    trp c2 = d.add_tranche(3, "COLLAT_2", 0);
    c2->t_kind = CMO_TK_COLLATERAL;
    ASSERT_EQ(d.dispatch_update(v3 + "2 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 20 21\n"
                                "COLLAT_SUB 1 2 3 4 500 6 700\n!\n"),
              0)
        << d.msg();
    EXPECT_EQ(c2->t_dist[1], 1.0) << "2 stands for COLLAT_2";
    EXPECT_EQ(c2->t_dist[16], 16.0) << "version 3 reads Loss$Accum";
    EXPECT_EQ(d.named_group("SUB")->sect.grp_dist_curbal, 0.0)
        << "no tranche COLLAT_SUB: with collateral pseudo tranches the record is skipped";
  }
  DistDeal d;
  group *g2 = d.add_group(2, "G2");
  d.deal.clock.latest_cdu_date = 20240201;
  d.deal.clock.cdu_date = 20240201;
  ASSERT_EQ(d.dispatch_update("COLLATERAL_DISTRIBUTIONS VERSION 2\n"
                              "COLLAT_2 1 2 3 4 1000 6 900\n2 1 2 3 4 555 6 555\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(g2->sect.grp_dist_origbal, 1000.0) << "COLLAT_2: group number 2 (named G2)";
  EXPECT_EQ(g2->sect.grp_dist_curbal_latest, 900.0) << "the latest update file";
  ASSERT_EQ(d.dispatch_update("COLLATERAL_DISTRIBUTIONS VERSION 2\nCOLLAT_G2 1 2 3 4 2000 6 800\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(g2->sect.grp_dist_origbal, 1000.0) << "a group with an original balance keeps it";
  EXPECT_EQ(g2->sect.grp_dist_curbal_latest, 900.0);
  DistDeal missing;
  EXPECT_NE(missing.dispatch_update("COLLATERAL_DISTRIBUTIONS\nCOLLAT 1 2 3 4 5\n!\n"), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("can't find GROUP# 0 "));
}

// A version-2 collateral record has no Loss$Accum column: item 16 is marked.
TEST(DistributionSections, VersionTwoCollateralMarksLossAccum) {
  DistDeal d;
  trp c = d.add_tranche(3, "COLLAT", 0);
  c->t_kind = CMO_TK_COLLATERAL;
  ASSERT_EQ(d.dispatch_update("COLLATERAL_DISTRIBUTIONS VERSION 2\nCOLLAT 1 2\n!\n"), 0) << d.msg();
  EXPECT_EQ(c->t_dist[16], -8888888.0);
  EXPECT_EQ(c->t_dist[1], 1.0);
}

TEST(DistributionSections, CollateralNames) {
  DistDeal d;
  d.add_group(0);
  d.add_group(2, "2");
  d.add_group(3, "NORTH");
  d.add_group(4);
  struct Case {
    const char *name;
    int32_t groupno;
  } cases[] = {
      {"COLLAT", 0},    {"COLLAT_2", 2},  {"COLLAT_NORTH", 3}, {"COLLAT_4", 4},
      {"COLLAT_0", -1}, {"COLLAT_5", -1}, {"COLLATX", -1},     {"NORTH", -1},
      {"COLLAT_", -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_collat_name_to_groupno(&d.deal, c.name), c.groupno) << c.name;
}

// Credit and hedge sections: version 4 fills their pseudo tranches only; the credit layout of
// versions 1 to 3 has its own columns.
TEST(DistributionSections, CreditAndHedgeSections) {
  DistDeal d;
  d.a->t_kind = 5;  // a credit enhancement
  d.b->t_kind = 13; // a hedge
  trp plain = d.add_tranche(3, "C", 0);
  ASSERT_EQ(d.dispatch_update("CREDIT_DISTRIBUTIONS VERSION 4\nNAME Cur$Bal Init$Bal\n"
                              "A 50 60\nC 1 2\n!\n"
                              "HEDGE_DISTRIBUTIONS VERSION 4\nNAME Int$Paid Bal$Ntl\n"
                              "B 7 8\nA 9 9\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_dist[5], 50.0);
  EXPECT_EQ(d.a->t_dist[6], 60.0);
  EXPECT_EQ(d.a->t_dist[1], 0.0) << "a credit tranche takes no hedge record";
  EXPECT_EQ(d.b->t_dist[1], 7.0);
  EXPECT_EQ(d.b->t_dist[6], 8.0);
  EXPECT_EQ(plain->t_dist[5], 0.0) << "an ordinary tranche takes no credit record";
  DistDeal old;
  // Credit columns: items 13, 14, 2, 3, 4, 5, 6, 8, 9, 10.
  ASSERT_EQ(old.dispatch_update("CREDIT_DISTRIBUTIONS VERSION 2\nA 13 14 2 3 4 5 6 8 9 10\n!\n"),
            0)
      << old.msg();
  EXPECT_EQ(old.a->t_dist[13], 13.0);
  EXPECT_EQ(old.a->t_dist[14], 14.0);
  EXPECT_EQ(old.a->t_dist[10], 10.0);
}

// A forecast update file up to the limit month reports no collateral principal paid.
TEST(DistributionSections, ForecastsDropCollateralPrincipal) {
  for (const int32_t limit : {20240201, 20240101}) {
    DistDeal d;
    trp c = d.add_tranche(3, "COLLAT", 0);
    c->t_kind = CMO_TK_COLLATERAL;
    d.deal.sect.cmo_forecasted_cdu = 1;
    d.deal.clock.cdu_date = 20240201;
    d.deal.clock.cdu_limit_date = limit;
    ASSERT_EQ(d.dispatch_update("COLLATERAL_DISTRIBUTIONS VERSION 4\nNAME Princ$Paid Int$Paid\n"
                                "COLLAT 100 5\n!\n"),
              0)
        << d.msg();
    EXPECT_EQ(c->t_dist[0], limit == 20240201 ? 0.0 : 100.0) << limit;
    EXPECT_EQ(c->t_dist[1], 5.0);
  }
}

// Blocks sharing one balance schedule: the items given are restated to the original terms.
// Current entry ratio 0.5 BEFORE_PMT, first entry ratio 0.8 with a positive balance:
// Princ$Paid 100 becomes 100 / 0.5 * 0.8 = 160; ClassEntitl (21) stays; a balance item is
// restated by the current entry whatever its timing. With AFTER_PMT the previous month's
// entry (ratio 0.25) divides the flows: 100 / 0.25 * 0.8 = 320, the balance 50 / 0.5 * 0.8 = 80.
TEST(DistributionSections, SharedScheduleRestatesTheItems) {
  struct Case {
    int32_t timing;
    double paid, balance;
  } cases[] = {{0, 160.0, 80.0}, {1, 320.0, 80.0}};
  for (const Case &c : cases) {
    DistDeal d;
    blkp b = d.add_tranche_block(d.a, 1);
    pbbr cur, prev, first;
    cur.pbbr_ratio = 0.5;
    cur.pbbr_timing = c.timing;
    prev.pbbr_ratio = 0.25;
    first.pbbr_ratio = 0.8;
    first.pbbr_balance = 800.0;
    b->b_pbbr_cdu = &cur;
    b->b_pbbr_cdu_prev = &prev;
    b->b_pbbr_applied = &first;
    d.a->t_pbbr_kind = 1;
    d.a->t_dist[3] = 7.0; // not given by the record: not restated again
    ASSERT_EQ(d.dispatch_update("TRANCHE_DISTRIBUTIONS VERSION 4\n"
                                "NAME Princ$Paid Bal$Ntl ClassEntitl\nA 100 50 0.9\n!\n"),
              0)
        << d.msg();
    EXPECT_DOUBLE_EQ(d.a->t_dist[0], c.paid) << c.timing;
    EXPECT_DOUBLE_EQ(d.a->t_dist[6], c.balance) << c.timing;
    EXPECT_DOUBLE_EQ(d.a->t_dist[21], 0.9) << c.timing;
    EXPECT_EQ(d.a->t_dist[3], 7.0) << c.timing;
    b->b_pbbr_cdu = b->b_pbbr_cdu_prev = b->b_pbbr_applied = nullptr;
  }
}

} // namespace
