// The trading-accuracy mark: refused without the setting, marked in the deal file and in the
// latest update file, left alone by older update files.
#include "deal/record/trading_accuracy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/item_model.h"

using ::testing::HasSubstr;

namespace {

// Runs cm_set_not_at_trading_accuracy on an ItemModel and reads back the mark, source and text it
// leaves in the deal's header. The call goes through land, which gives nonzero when the deal's
// error stops it and 0 when it returns. The setting alone decides refusal; the file kind and, for
// an update file, its date against the latest one then decide what is written.
TEST(TradingAccuracy, RefusedWithoutTheSetting) {
  ItemModel m;
  EXPECT_NE(m.land([&] { cm_set_not_at_trading_accuracy(&m.deal, "No pay rules modeled;"); }), 0);
  EXPECT_THAT(m.msg(), HasSubstr("No pay rules modeled; To access, set "
                                 "ocmomisc_trading_accuracy_not_required = TRUE"));
  EXPECT_EQ(m.deal.hdr.not_at_trading_accuracy_mark, 0) << "left unmarked";
}

TEST(TradingAccuracy, MarksBySourceAndSetting) {
  struct Case {
    uint8_t setting;
    uint8_t file_kind;
    int32_t cdu_date, latest;
    uint8_t mark, source;
    const char *why;
  } cases[] = {
      {1, CMO_PARSE_DEAL_FILE, 0, 0, 1, 1, "deal file"},
      {2, CMO_PARSE_DEAL_FILE, 0, 0, 1, 1, "deal file with the setting at 2"},
      {1, CMO_PARSE_UPDATE_FILE, 20240101, 20240101, 1, 2, "latest update file"},
      {2, CMO_PARSE_UPDATE_FILE, 20240101, 20240101, 2, 0, "latest update file, setting 2"},
      {1, CMO_PARSE_UPDATE_FILE, 20231201, 20240101, 0, 0, "an older update file"},
  };
  // Each row gets a new model, so a mark left by one row cannot satisfy the next. With setting 2
  // the deal file still gives mark 1, while the latest update file gives mark 2 and source 0.
  for (const Case &c : cases) {
    ItemModel m;
    m.deal.trading_accuracy_not_required = c.setting;
    m.deal.rec_file_kind = c.file_kind;
    m.deal.clock.cdu_date = c.cdu_date;
    m.deal.clock.latest_cdu_date = c.latest;
    ASSERT_EQ(m.land([&] { cm_set_not_at_trading_accuracy(&m.deal, "feature"); }), 0) << c.why;
    EXPECT_EQ(m.deal.hdr.not_at_trading_accuracy_mark, c.mark) << c.why;
    EXPECT_EQ(m.deal.hdr.not_at_trading_accuracy_source, c.source) << c.why;
    // The feature text goes with the mark: the older update file succeeds but leaves the text
    // empty.
    EXPECT_EQ(m.deal.hdr.not_at_trading_accuracy, c.mark ? "feature" : "") << c.why;
  }
}

} // namespace
