// The age of a deal: its control record's date against the date a check names, else its
// settlement date against 19980430 (20000430 for a deal file of colon records); the grade of the
// new-deal checks that follows; and the colon mark of the deal file's first line.
#include "parser/lexer/deal_age.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/input/reader_fixture.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/rectype.h"

namespace {

TEST(DealAge, RecentAndNewDealLevel) {
  struct Case {
    int32_t ctrlno, ctrlno_date, settle_date;
    uint8_t colon;
    bool recent_2003; // recent for a check naming 20030101
    int32_t level;
    const char *why;
  } cases[] = {
      {0, 0, 19980501, 0, true, 10, "settled after 19980430"},
      {0, 0, 19980430, 0, false, 999, "settled on 19980430"},
      {0, 0, 19990101, 1, false, 999, "colon records: settled before 20000430"},
      {0, 0, 20000501, 1, true, 10, "colon records: settled after 20000430"},
      {7, 20030102, 19900101, 0, true, 10, "a control record after the date"},
      {7, 20030101, 20200101, 0, false, 999, "a control record on the date; settlement unused"},
      {7, 20030102, 19900101, 1, true, 10, "the colon mark is for the settlement rule only"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ReaderDeal d;
    d.deal.ctrlno = c.ctrlno;
    d.deal.ctrlno_date = c.ctrlno_date;
    d.deal.settle_date = c.settle_date;
    d.deal.hdr.cmo_colon_deal_file = c.colon;
    EXPECT_EQ(cm_recent_deal(&d.deal, 20030101), c.recent_2003);
    EXPECT_EQ(cm_new_deal_check_level(&d.deal), c.level);
  }
}

// A first line that begins with a colon marks the deal file; the rest reads as usual.
TEST(DealAge, ColonFirstLine) {
  struct Case {
    const char *line;
    uint8_t colon;
  } cases[] = {{":! COLONDEAL.CDI", 1}, {"! COLONDEAL.CDI", 0}, {"  : ! COLONDEAL.CDI", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ReaderDeal d;
    d.load(std::string(c.line) + "\n");
    ASSERT_EQ(d.land([&] {
      cm_drive_next_record(&d.deal);
      cm_pars_first_line(&d.deal);
    }), 0) << d.msg();
    EXPECT_EQ(d.deal.hdr.cmo_colon_deal_file, c.colon);
    EXPECT_EQ(d.deal.hdr.first_line_name, "COLONDEAL");
  }
}

} // namespace
