// The balloon-extension, geographic and amount groups of the record conversion: rows made only
// for a positive month or a given state, rows never merged, missing markers on rows of
// continuation records, cut words, and amounts by the common rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_files.h"

namespace {

// The five records share one pool number, so a single read joins them. Months 6 and 12 make rows;
// 0, -3 and a blank month do not, even though an amortisation word is given beside them.
TEST(PoolpipeAmountFields, BalloonExtensionRowsForPositiveMonthsOnly) {
  TempDir dir("pp45_balloon_ext");
  // The coupon increase is a text on the rows that make no extension: were it read, the kind
  // mismatch would be reported.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"BALLOON_EXT_MONTH", "INT", 4},
                                       {"BALLOON_EXT_COUP_INC", "CHAR", 8},
                                       {"BALLOON_EXT_AMORT", "CHAR", 30}};
  const std::string path = dir.put(
      "b.pp", pp_file_text(fields, {"P1|6|X|REGULAR", "P1|0|Y|NONE", "P1|-3|Z|NONE",
                                    "P1|12||AMORTISATION_WORD_OF_25CH", "P1|||NONE"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  // The rows are gathered by following the list, which keeps the order of the records.
  std::vector<const rpi_balloon_ext *> rows;
  for (const rpi_balloon_ext *x = rd.r()->balloon_ext_list; x; x = x->next) rows.push_back(x);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->balloon_ext_month, 6);
  EXPECT_STREQ(rows[0]->balloon_ext_amort, "REGULAR");
  EXPECT_EQ(rows[1]->balloon_ext_month, 12);
  EXPECT_EQ(rows[1]->balloon_ext_coup_inc, DP_NA_DBL) << "missing, also on a continuation";
  EXPECT_STREQ(rows[1]->balloon_ext_amort, "AMORTISATION_WORD_OF") << "cut to 20";
  // The increase of the record for month 12 is blank and is reported all the same, so the mismatch
  // depends on the kind of the column and not on its content.
  EXPECT_EQ(rd.msgs.seen,
            std::vector<std::string>(2, "ERROR: DP_GET_DATAVAL: data type mismatch"))
      << "only the two records that make an extension read their (text) increase";
}

// The state alone decides whether a record makes a row. The third record has a type, a balance and
// a count but no state, and so it is dropped.
TEST(PoolpipeAmountFields, GeographicRowsForGivenStatesNeverMerged) {
  TempDir dir("pp45_geo");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},   {"GEO_STATE", "CHAR", 4},
                                       {"GEO_TYPE", "INT", 4},   {"GEO_CURBAL", "FLOAT", 12},
                                       {"GEO_LOAN_COUNT", "INT", 4}};
  const std::string path = dir.put(
      "g.pp", pp_file_text(fields, {"P1|CAL|0|1000|3", "P1|CA||500|", "P1||0|700|9", "P2|NY|0|1|1"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  std::vector<const rpi_geo *> rows;
  for (const rpi_geo *g = rd.r()->geo_list; g; g = g->next) rows.push_back(g);
  ASSERT_EQ(rows.size(), 2u) << "a record without a state makes no row";
  EXPECT_STREQ(rows[0]->geo_state, "CA") << "cut to 2";
  EXPECT_EQ(rows[0]->geo_loan_count, 3);
  // CAL is cut to CA, so both rows name the same state, and they still stay apart with balances of
  // 1000 and 500.
  EXPECT_STREQ(rows[1]->geo_state, "CA") << "the same state again is a second row";
  EXPECT_EQ(rows[1]->geo_curbal, 500);
  // The second record leaves type and count blank. They become the missing marker and are not
  // filled from the row before, which had 0 and 3.
  EXPECT_EQ(rows[1]->geo_type, DP_NA_INT);
  EXPECT_EQ(rows[1]->geo_loan_count, DP_NA_INT);
  ASSERT_EQ(rd.next(), 0);
  ASSERT_NE(rd.r()->geo_list, nullptr);
  EXPECT_STREQ(rd.r()->geo_list->geo_state, "NY");
  EXPECT_EQ(rd.r()->geo_list->next, nullptr) << "a new pool starts its rows afresh";
}

// A pool's later records update its earlier values field by field: a blank keeps what is there and
// a given value replaces it. So P1 ends with the loss of 100 from its first record and the amount
// 7, not 5, from its second.
TEST(PoolpipeAmountFields, AmountsAndWordsFollowTheCommonRule) {
  TempDir dir("pp45_amounts");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},        {"NETLOSS", "FLOAT", 12},
                                       {"PREPAMT", "FLOAT", 12},       {"INHERIT_CDH_INFO", "CHAR", 30},
                                       {"BALLOONSCHED", "CHAR", 30},   {"PAYOFF_DAY", "INT", 4}};
  const std::string path = dir.put(
      "a.pp", pp_file_text(fields, {"P1|100|5|TERM_ATTR_INFO_AND_MORE_XX|AMORT_REMAIN|",
                                    "P1||7|||15", "P2|200||||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  const rpi *r = rd.r();
  EXPECT_EQ(r->netloss, 100) << "a continuation without NETLOSS keeps it";
  EXPECT_EQ(r->prepamt, 7) << "one with PREPAMT replaces it";
  EXPECT_STREQ(r->inherit_cdh_info, "TERM_ATTR_INFO_AND_M") << "cut to 20";
  EXPECT_STREQ(r->balloonsched, "AMORT_REMAIN");
  EXPECT_EQ(r->payoff_day, 15);
  // The file has no column for this field or the next one, so they show the value a pool starts
  // with.
  EXPECT_EQ(r->assume_partial_prepay, DP_NA_INT) << "missing, not 0";
  EXPECT_EQ(r->loss_is_carryover, DP_NA_INT);
  ASSERT_EQ(rd.next(), 0);
  // P2 gives a loss but no prepayment amount. The 7 of P1 must not carry over into it.
  EXPECT_EQ(rd.r()->prepamt, DP_NA_DBL) << "a new pool starts at the missing markers";
  // A text that was not given is an empty string, whereas numbers have markers.
  EXPECT_STREQ(rd.r()->balloonsched, "");
}

} // namespace
