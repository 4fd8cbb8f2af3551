// Ratings and rating watches of the tranche identifier records over the built-in agency table
// (MD 0, SP 1, DP 2, FT 3; no RAT_AGCY.IDL in the test's reference directory).
#include "parser/tranches/tranche_ratings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/tranche_id_records.h"
#include "parser/tranches/tranche_ids_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

std::vector<int32_t> used_agencies(const IdDeal &d) {
  const cmo_block_fields &f = d.deal.blocks;
  return {f.cmo_used_agencies, f.cmo_used_agencies + f.cmo_n_used_agencies};
}

TEST(TrancheRatings, DealFileRatings) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" RATING SP \"AA+\" ASOF 20240115 MD \"Aaa\"\n"
                  "\"B\" RATINGS NO_RATING\n!\n"),
            0)
      << d.msg();
  ASSERT_NE(d.a->t_cdi_ratings, nullptr);
  EXPECT_EQ(d.a->t_nrating_slots, 4) << "one slot per agency of the table";
  EXPECT_STREQ(d.a->t_cdi_ratings[0], "Aaa") << "letter case as written";
  EXPECT_STREQ(d.a->t_cdi_ratings[1], "AA+");
  EXPECT_EQ(d.a->t_cdi_ratings[2], nullptr);
  EXPECT_EQ(d.a->t_cdu_ratings, nullptr);
  EXPECT_EQ(d.b->t_cdi_ratings, nullptr);
  EXPECT_EQ(d.deal.blocks.cmo_has_ratings, 1);
  EXPECT_EQ(used_agencies(d), (std::vector<int32_t>{1, 0})) << "in order of first use";
}

// An update file: entries before AT_PAYDATE are the update's, after it the pay date's; the
// update's carry the file's modification date. A list ends at a date, which is the record's
// date item.
TEST(TrancheRatings, UpdateFileRatings) {
  IdDeal d;
  d.deal.blocks.cmo_cdu_modified_date = 20240203;
  std::memcpy(d.a->t_cusip, "037833100", 10);
  ASSERT_EQ(d.update("TRANCHE CUSIP\n\"A\" 037833100 RATING MD \"Aa1\" FT \"AA\" AT_PAYDATE SP "
                     "\"A+\" 20240210\n!\n"),
            0)
      << d.msg();
  ASSERT_NE(d.a->t_cdu_ratings, nullptr);
  ASSERT_NE(d.a->t_paydate_ratings, nullptr);
  EXPECT_STREQ(d.a->t_cdu_ratings[0], "Aa1");
  EXPECT_STREQ(d.a->t_cdu_ratings[3], "AA");
  EXPECT_EQ(d.a->t_cdu_ratings[1], nullptr);
  EXPECT_STREQ(d.a->t_paydate_ratings[1], "A+");
  EXPECT_EQ(d.a->t_cdu_rating_dates[0], 20240203);
  EXPECT_EQ(d.a->t_cdu_rating_dates[1], 0);
  EXPECT_EQ(d.a->t_factor_date, 20240210);
  EXPECT_EQ(d.a->t_cdi_ratings, nullptr);
  EXPECT_EQ(d.deal.blocks.cmo_has_ratings, 0) << "only a deal file marks the deal rated";
}

// An update file older than the saved history date is read for its syntax only.
TEST(TrancheRatings, OlderUpdateFilesAreReadAndDropped) {
  IdDeal d;
  d.deal.hdr.saved_cdu_date = 20240301;
  ASSERT_EQ(d.update("TRANCHE MISCINFO\n\"A\" RATING MD \"Aa1\" RATING_WATCH ( MD UPGRADE "
                     "20240115 ) CREDIT_SUPPORT NA\n!\n"),
            0)
      << d.msg();
  EXPECT_TRUE(d.a->t_cdu_ratings == nullptr || d.a->t_cdu_ratings[0] == nullptr);
  EXPECT_EQ(d.a->t_rating_watches, nullptr);
  EXPECT_EQ(d.a->t_cs_flags, 0);
  EXPECT_EQ(d.deal.blocks.cmo_n_used_agencies, 0);

  IdDeal bad;
  bad.deal.hdr.saved_cdu_date = 20240301;
  EXPECT_NE(bad.update("TRANCHE MISCINFO\n\"A\" RATING ZZ \"Aa1\"\n!\n"), 0);
  EXPECT_THAT(bad.msg(), HasSubstr("rating ZZ was not found in rat_agcy.idl"));
}

TEST(TrancheRatings, RefusedLists) {
  struct Case {
    const char *keywords;
    bool update;
    int32_t level;
    const char *message;
  } cases[] = {
      {"RATING LEGAL_MATURITY 20540101", false, 0,
       "Undefined bond rating agency, LEGAL_MATURITY, provided"},
      {"RATING", false, 0, "Undefined bond rating agency, , provided"},
      {"RATING ZZ \"A\"", false, 0, "For deal DEAL1, rating ZZ was not found in rat_agcy.idl"},
      {"RATING MD \"Aa1\" AT_PAYDATE", true, 0, "Undefined bond rating agency, , provided"},
      {"RATING_WATCH ( QQ UPGRADE 20240101 )", false, 0,
       "Undefined bond rating agency, QQ, provided"},
      {"RATING_WATCH ( MD SIDEWAYS 20240101 )", false, 0, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    IdDeal d(c.level);
    const std::string text = std::string("TRANCHE MISCINFO\n\"A\" ") + c.keywords + "\n!\n";
    EXPECT_NE(c.update ? d.update(text) : d.run(text), 0) << c.keywords;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.keywords;
  }
}

// A second rating of one agency in the deal file is a level-12 report (the table's own level-12
// report of the missing reference file comes first); the later rating is kept.
TEST(TrancheRatings, ADuplicatedDealFileRating) {
  IdDeal d(12);
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" RATING MD \"Aaa\" RATING MD \"Aa1\"\n!\n"), 0)
      << d.msg();
  EXPECT_TRUE(trap.took("Duplicated RATING MD for deal DEAL1 tranche A"));
  EXPECT_STREQ(d.a->t_cdi_ratings[0], "Aa1");
}

TEST(TrancheRatings, RatingWatchesInOrder) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" RATING_WATCH ( SP DOWNGRADE 20240201 ) "
                  "RATING_WATCH (FT REMOVE 20240315)\n!\n"),
            0)
      << d.msg();
  const cmo_rating_watch *w = d.a->t_rating_watches;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->agency, 1);
  EXPECT_EQ(w->action, CMO_WATCH_DOWNGRADE);
  EXPECT_EQ(w->date, 20240201);
  ASSERT_NE(w->next, nullptr);
  EXPECT_EQ(w->next->agency, 3);
  EXPECT_EQ(w->next->action, CMO_WATCH_REMOVE);
  EXPECT_EQ(w->next->date, 20240315);
  EXPECT_EQ(w->next->next, nullptr);
}

// An agency declared after a tranche's rating vectors were made: the vectors grow to the
// table's new size (all of them, with the dates), so its rating lands in a slot of its own and
// nothing is written past a vector.
TEST(TrancheRatings, VectorsGrowWithTheAgencyTable) {
  IdDeal d;
  d.deal.blocks.cmo_cdu_modified_date = 20240203;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" RATING MD \"Aaa\"\n!\n"
                  "RATING_AGENCY XR = \"Xray Ratings\"\n"
                  "TRANCHE MISCINFO\n\"A\" RATING XR \"B+\"\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_nrating_slots, 5);
  EXPECT_STREQ(d.a->t_cdi_ratings[0], "Aaa");
  EXPECT_STREQ(d.a->t_cdi_ratings[4], "B+");
  ASSERT_EQ(d.update("TRANCHE MISCINFO\n\"A\" RATING MD \"Aa1\"\n!\n"), 0) << d.msg();
  ASSERT_EQ(d.run("RATING_AGENCY YR = \"Yankee Ratings\"\n"), 0) << d.msg();
  ASSERT_EQ(d.update("TRANCHE MISCINFO\n\"A\" RATING YR \"A\"\n!\n"), 0) << d.msg();
  EXPECT_EQ(d.a->t_nrating_slots, 6);
  EXPECT_STREQ(d.a->t_cdu_ratings[0], "Aa1");
  EXPECT_STREQ(d.a->t_cdu_ratings[5], "A");
  EXPECT_EQ(d.a->t_cdu_rating_dates[5], 20240203);
  EXPECT_EQ(d.a->t_cdi_ratings[5], nullptr) << "the deal file's vector grew as well";
  EXPECT_EQ(used_agencies(d), (std::vector<int32_t>{0, 4, 5}));
}

} // namespace
