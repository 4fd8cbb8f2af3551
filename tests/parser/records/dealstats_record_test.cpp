// DEALSTATS: the list each file's records fill, NR values, the ADVANCED lists of the latest
// update file and their range, and the look-up by exact name that creates a statistic.
#include "parser/records/dealstats_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deal/items/dealstats.h"
#include "parser/records/records_fixture.h"

namespace {

// Three update-file dates: the latest, the base, and one that matches neither and whose records
// are therefore skipped.
constexpr int32_t kLatest = 20250201, kBase = 20240101, kOther = 20240601;

// A deal with groups 0 and 1 whose clock already knows the latest and base update dates, so that
// record() can play any file by changing only the current date.
struct StatsDeal : RecordDeal {
  StatsDeal() {
    add_group(0);
    add_group(1);
    deal.clock.latest_cdu_date = kLatest;
    deal.clock.base_cdu_date = kBase;
  }
  // Parses the record as one of the deal file (date 0) or of the update file of that date.
  int record(int32_t cdu_date, const char *text) {
    // File kind and current date are both set before parsing, because together they select the
    // list: the deal file's, the latest update's, the base update's, or none.
    deal.rec_file_kind = cdu_date ? CMO_PARSE_UPDATE_FILE : CMO_PARSE_DEAL_FILE;
    deal.clock.cdu_date = cdu_date;
    // The record parser is called directly, so the text starts after the DEALSTATS keyword.
    return parse(&cm_pars_dealstats, text);
  }
  // The names and values of a list, in order.
  static std::vector<std::pair<std::string, double>> of(const std::unique_ptr<cmo_dealstat> &l) {
    std::vector<std::pair<std::string, double>> out;
    // Each node owns the next one, so the walk uses plain pointers and leaves ownership alone.
    for (const cmo_dealstat *s = l.get(); s; s = s->next.get()) out.emplace_back(s->name, s->value);
    return out;
  }
  cmo_group_dealstats &group(int32_t g) { return deal.hdr.dealstats.at(static_cast<size_t>(g)); }
};

using List = std::vector<std::pair<std::string, double>>;

} // namespace

TEST(DealstatsRecord, ListsByFile) {
  StatsDeal d;
  ASSERT_EQ(d.record(0, "\"WAC\" 5.25 \"Loss\" NR"), 0) << d.msg();
  ASSERT_EQ(d.record(0, "GROUP 1 \"WAC\" 6"), 0) << d.msg();
  ASSERT_EQ(d.record(0, "\"WAC\" 5.3"), 0) << "a second value of a name replaces the first";
  ASSERT_EQ(d.record(0, "ADVANCED 2 \"WAC\" 1"), 0) << "ADVANCED only from the latest update";
  ASSERT_EQ(d.record(kLatest, "\"WAC\" 5.5"), 0);
  ASSERT_EQ(d.record(kLatest, "ADVANCED 3 \"Adv\" 7"), 0);
  ASSERT_EQ(d.record(kBase, "\"WAC\" 4.75"), 0);
  ASSERT_EQ(d.record(kOther, "\"WAC\" 9 \"Odd\" 1"), 0) << "other update files are passed over";
  ASSERT_EQ(d.record(kBase, "ADVANCED 1 \"WAC\" 1"), 0);

  // The second WAC changed the value in place: 5.3 still stands before Loss. NR is stored as
  // 999999.0.
  EXPECT_EQ(StatsDeal::of(d.group(0).lists[CMO_DEALSTATS_CDI]),
            (List{{"WAC", 5.3}, {"Loss", 999999.0}}));
  EXPECT_EQ(StatsDeal::of(d.group(1).lists[CMO_DEALSTATS_CDI]), (List{{"WAC", 6.0}}));
  EXPECT_EQ(StatsDeal::of(d.group(0).lists[CMO_DEALSTATS_LATEST]), (List{{"WAC", 5.5}}));
  EXPECT_EQ(StatsDeal::of(d.group(0).lists[CMO_DEALSTATS_BASE]), (List{{"WAC", 4.75}}));
  // One ADVANCED 3 record sizes the vector to all 12 entries, while n_advanced holds the highest
  // number seen, 3, and not the number of records. ADVANCED n is kept at index n - 1, hence index
  // 2 below.
  ASSERT_EQ(d.group(0).advanced.size(), 12u);
  EXPECT_EQ(d.group(0).n_advanced, 3);
  EXPECT_EQ(StatsDeal::of(d.group(0).advanced[2]), (List{{"Adv", 7.0}}));
  EXPECT_EQ(d.group(0).advanced[0], nullptr) << "ADVANCED 1 of the base update passed over";
  // The vector is made per group, so a group without an ADVANCED record keeps an empty one.
  EXPECT_EQ(d.group(1).advanced.size(), 0u);
}

TEST(DealstatsRecord, Refusals) {
  struct Case {
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {"ADVANCED 13 \"X\" 1", "ADVANCED # must be between 1 and 12"},
      {"ADVANCED 0 \"X\" 1", "ADVANCED # must be between 1 and 12"},
      {"GROUP 4 \"X\" 1", "DEALSTATS: unknown group 4"},
  };
  for (const Case &c : cases) {
    StatsDeal d;
    // The latest date matters here: ADVANCED records of other files are passed over, and their
    // number might then not be the reason for the outcome.
    expect_refused(d, [&] { return d.record(kLatest, c.record); }, c.message, c.record);
  }
}

TEST(DealstatsRecord, LookUpByExactName) {
  StatsDeal d;
  // The list starts empty, and the look-up takes the address of its head because creating the
  // first entry has to change the head itself.
  std::unique_ptr<cmo_dealstat> head;
  EXPECT_EQ(cmo_name_to_dealstp(&d.deal, &head, "WAC", 0), nullptr);
  EXPECT_EQ(d.deal.hdr.dealstats_created, 0) << "a look-up without create creates nothing";
  cmo_dealstat *wac = cmo_name_to_dealstp(&d.deal, &head, "WAC", 1);
  ASSERT_NE(wac, nullptr);
  // A created statistic has no value from a record yet and carries 8888888.0, which differs from
  // the 999999.0 of NR.
  EXPECT_EQ(wac->value, 8888888.0);
  EXPECT_EQ(d.deal.hdr.dealstats_created, 1);
  // Asking to create a name that exists returns the same node, so callers may repeat the call
  // without making duplicates.
  EXPECT_EQ(cmo_name_to_dealstp(&d.deal, &head, "WAC", 1), wac);
  EXPECT_EQ(cmo_name_to_dealstp(&d.deal, &head, "wac", 0), nullptr) << "letter case counts";
  cmo_dealstat *second = cmo_name_to_dealstp(&d.deal, &head, "wac", 1);
  EXPECT_EQ(wac->next.get(), second) << "appended at the end";
}

// Each statistic's name is looked up in the STATS_NAME column of the DEALSTAT table.
TEST(DealstatsRecord, NamesCheckedAgainstTable) {
  const std::string dir =
      write_idl_table("dealstat_table", "dealstat.idl", "STATS_NAME", {"WAC", "CUM_LOSS"});
  struct Case {
    int32_t level;
    const char *record;
    const char *message; // empty: accepted
  };
  // The same unknown name WAM is refused at level 10 and accepted at 9, which fixes the level
  // where the table check begins.
  const Case cases[] = {
      {10, "DEALSTATS \"WAC\" 5 \"CUM_LOSS\" 1\n", ""},
      {10, "DEALSTATS \"WAC\" 5 \"WAM\" 300\n",
       "Can't find field \"STATS_NAME\" = \"WAM\" in file:  \"DEALSTAT.IDL\""},
      {9, "DEALSTATS \"WAM\" 300\n", ""},
  };
  for (const Case &c : cases) {
    RecordDeal d(c.level);
    // The records name no group, so their statistics go to group 0, which must exist for the
    // accepted cases.
    d.add_group(0);
    d.deal.conv.idl_dir = dir;
    expect_outcome(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}
