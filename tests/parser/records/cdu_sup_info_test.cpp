// CDU_SUP_INFO: entries by month in arrival order with their control numbers and texts as
// written, the month range, and the release of the store.
#include "parser/records/cdu_sup_info.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/records/records_fixture.h"

// Feeds CDU_SUP_INFO records through the dispatcher and inspects the store in the deal header,
// which is indexed directly by the YYMM number. The first test also frees the store; the second
// sends months on either side of the valid range.
TEST(CduSupInfo, EntriesByMonth) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("CDU_SUP_INFO 0512 7 Dealstats \"Wac\" 5\n"
                       "CDU_SUP_INFO 512 3 TRANCHE FACTOR A 0.5\n"
                       "CDU_SUP_INFO 2403 9 DEAL 5\n"),
            0)
      << d.msg();
  const auto &store = d.deal.hdr.v_cdu_sup_infos;
  // The size 10000 gives months 0 to 9999 a slot each. This is an ASSERT because the lines below
  // index up to 2403.
  ASSERT_EQ(store.size(), 10000u) << "the store is made on the first record";
  ASSERT_EQ(store[512].size(), 2u) << "0512 and 512 are the same month";
  EXPECT_EQ(store[512][0].cdu_sup_ctrlno, 7);
  EXPECT_EQ(store[512][0].cdu_sup_text, " Dealstats \"Wac\" 5") << "as written, leading blank kept";
  EXPECT_EQ(store[512][1].cdu_sup_ctrlno, 3) << "arrival order, not control-number order";
  EXPECT_EQ(store[2403][0].cdu_sup_text, " DEAL 5");
  cm_free_v_cdu_sup_infos(&d.deal);
  EXPECT_TRUE(d.deal.hdr.v_cdu_sup_infos.empty());
}

TEST(CduSupInfo, MonthOutOfRange) {
  for (const char *record : {"CDU_SUP_INFO 10000 1 DEAL 5\n", "CDU_SUP_INFO -1 1 DEAL 5\n"}) {
    RecordDeal d;
    // The keyword and its blank take 13 characters, so this cuts out "10000" or "-1" for the
    // expected message.
    const std::string month = std::string(record).substr(13, std::string(record).find(' ', 13) - 13);
    expect_refused(d, [&] { return d.dispatch(record); },
                   ("For deal TESTDEAL incorrect YYMM " + month + " in CDU_SUP_INFO").c_str(),
                   record);
  }
}
