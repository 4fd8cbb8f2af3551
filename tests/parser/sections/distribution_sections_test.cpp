// Distribution sections of update files through the dispatcher: the fixed columns of versions
// 1 to 3, the titled columns of version 4 with NA and unknown titles, the kind filter of version
// 4, the differing balance schedules and the sections still to come.
#include "parser/sections/distribution_sections.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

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

TEST(DistributionSections, SectionsStillToComeAreRefused) {
  for (const char *header :
       {"COLLATERAL_DISTRIBUTIONS", "CREDIT_DISTRIBUTIONS", "HEDGE_DISTRIBUTIONS"}) {
    DistDeal d;
    EXPECT_NE(d.dispatch_update(std::string(header) + "\nCOLLAT 1 2\n!\n"), 0);
    EXPECT_THAT(d.msg(), HasSubstr("not supported yet")) << header;
    EXPECT_THAT(d.msg(), HasSubstr(header));
  }
  DistDeal taken;
  TakingTrap trap(&taken.deal);
  const std::string two = "HEDGE_DISTRIBUTIONS\nH_X 1 2\n!\nTRANCHE_DISTRIBUTIONS\nA 3\n!\n";
  ASSERT_EQ(taken.dispatch_update(two), 0) << taken.msg();
  EXPECT_TRUE(trap.took("HEDGE_DISTRIBUTIONS"));
  EXPECT_EQ(trap.messages.size(), 1u); // the section's data record is not read as a record
  EXPECT_EQ(taken.a->t_dist[1], 3.0);
  DistDeal shared;
  shared.a->t_pbbr_kind = 1;
  EXPECT_NE(shared.dispatch_update("TRANCHE_DISTRIBUTIONS\nA 1 2\n!\n"), 0);
  EXPECT_THAT(shared.msg(), HasSubstr("not supported yet"));
}

} // namespace
