// Date layouts of reports and update files, and the yyyymmdd <-> serial day conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/date_layouts.h"

namespace {

// Runs fmt_yyyymmdd once per row into a local buffer and checks both the returned pointer and the
// text.
TEST(FmtYyyymmdd, Layouts) {
  struct Case {
    int32_t date, layout;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {20050315, 0, "20050315", "the number"},
      {20050315, 1, "March 15, 2005", "full month name"},
      {20050315, 2, "Mar 15, 05", "short name, day, yy"},
      {20050315, 3, "Mar 05", "short name, yy"},
      {20050315, 4, "Mar05", "short name and yy together"},
      {20050315, 5, " 3/05", "month padded with a blank"},
      {20050315, 6, "0503", "update-file month"},
      {20050315, 7, "15-Mar-05", "day-month-yy"},
      {20050315, 8, "15-Mar-2005", "four-digit year from 2000"},
      {19991231, 8, "31-Dec-99", "earlier years as layout 7"},
      {20050315, 9, "03/15/05", "US short"},
      {20050315, 10, "03/15/2005", "US long"},
      {20051315, 1, "??? 15, 2005", "a month beyond 12 has no name"},
      {20050015, 3, "??? 05", "month 0 has no name"},
      {20050315, 11, "untouched", "unknown layout leaves the text"},
  };
  for (const Case &c : cases) {
    char out[20];
    // Refilled for each row, so the layout 11 row can tell "wrote nothing" from "wrote an empty
    // string".
    std::strcpy(out, "untouched");
    // Compares addresses, not text: the function hands back the caller's buffer, even for a layout
    // it does not know.
    EXPECT_EQ(fmt_yyyymmdd(out, c.date, c.layout), out);
    EXPECT_STREQ(out, c.expected) << c.reason;
  }
}

TEST(JulianConversions, SerialDayNumbers) {
  EXPECT_EQ(conv_yyyymmdd_to_julian(19691231), 0) << "refused by valid_yyyymmdd";
  EXPECT_EQ(conv_yyyymmdd_to_julian(19700101), 25568) << "days since 31 December 1899";
  // The way back is wider than the way in: serial 1 gives a date in 1900, while 19691231 is
  // refused going in.
  EXPECT_EQ(conv_julian_to_yyyymmdd(1), 19000101);
  EXPECT_EQ(conv_julian_to_yyyymmdd(38425), 20050315);
  const int32_t dates[] = {20050315, 19691231, 20000229};
  // Starts at -1 so that the 0 stored for the refused 19691231 is seen to be written.
  int32_t serials[3] = {-1, -1, -1};
  // The result counts the dates gone through, not the valid ones: 3, although the second is
  // refused.
  EXPECT_EQ(conv_vyyyymmdd_to_vjulian(3, dates, serials), 3);
  EXPECT_EQ(serials[0], 38425);
  EXPECT_EQ(serials[1], 0);
  EXPECT_EQ(conv_julian_to_yyyymmdd(serials[2]), 20000229);
  EXPECT_EQ(conv_vyyyymmdd_to_vjulian(0, dates, serials), 0);
  EXPECT_EQ(conv_vyyyymmdd_to_vjulian(3, nullptr, serials), 0);
  EXPECT_EQ(conv_vyyyymmdd_to_vjulian(3, dates, nullptr), 0);
}

} // namespace
