// Tests of the integer readers, the date reader in all its notations with the century rule and
// its checks by level, the month-year reader and the Y2K check.
#include "parser/lexer/integers_dates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/blocks.h"
#include "parser/lexer/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// A parenthesised formula is rounded to the nearest integer: 2*3.4 is 6.8 and gives 7. A lone
// minus sign reads as 0 without an error, and both ends of the 32-bit range are accepted.
TEST(Integers, Longint) {
  struct Case {
    const char *text;
    int32_t value;
    const char *rest;
  } cases[] = {
      {"42", 42, ""},       {"-7", -7, ""},          {"12, 3", 12, ", 3"},
      {"(2*3.4)", 7, ""},   {"-", 0, ""},            {"5/", 5, "/"},
      {"2147483647", 2147483647, ""}, {"-2147483648", INT32_MIN, ""}, {"  9\"", 9, "\""},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(pars_longint(&r.deal), c.value) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
}

// The integer reader used to wrap a value beyond 32 bits silently.
TEST(Integers, LongintErrorsAndOverflow) {
  // A leading plus and a minus before a parenthesis are refused, and so is a letter straight after
  // the digits. 2147483648 and -2147483649 lie one step outside the 32-bit range; the last text
  // does not fit in 64 bits either.
  for (const char *text : {"+7", "12X", "-(2)", "X", "2147483648", "-2147483649",
                           "99999999999999999999"}) {
    Cursor r(text);
    EXPECT_EQ(r.land([&] { pars_longint(&r.deal); }), CMO_JUMP_PARSE) << text;
    EXPECT_THAT(r.msg(), HasSubstr("Expecting an integer")) << text;
  }
}

// The result is either the integer itself or a CMO_TYPINT code for another kind of value. With a
// code the cursor stays where it was, leading blanks included, so that the proper reader can take
// the text; a plain integer is consumed. Thus 5-3 gives 5 and leaves -3, while 15-JAN-05 is left
// whole as a date.
TEST(Integers, Typint) {
  struct Case {
    const char *text;
    int32_t value;
    const char *rest;
  } cases[] = {
      {"  5.25", CMO_TYPINT_DOUBLE, "  5.25"}, {"01/15/05", CMO_TYPINT_DATE, "01/15/05"},
      {"15-JAN-05", CMO_TYPINT_DATE, "15-JAN-05"}, {"5-3", 5, "-3"},
      {"19980430", CMO_TYPINT_DATE, "19980430"}, {"12345 X", 12345, " X"},
      {"(X)", CMO_TYPINT_EXPR, "(X)"}, {"+X", CMO_TYPINT_EXPR, "+X"}, {"7+1", 7, "+1"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(pars_typint(&r.deal), c.value) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
  for (const char *text : {"X", "12X", ""}) {
    Cursor r(text);
    EXPECT_EQ(r.land([&] { pars_typint(&r.deal); }), CMO_JUMP_PARSE) << text;
    EXPECT_THAT(r.msg(), HasSubstr("Expecting an integer, date, double, or expr"));
  }
}

// Two-digit years turn at 70: 70 becomes 2070 and 71 becomes 1971. Notations without a day give
// the first of the month, so 12/05 is 20051201.
TEST(Dates, Notations) {
  struct Case {
    const char *text;
    int32_t date;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"19980430", 19980430, "", "fast form"},
      {"  20051201 X", 20051201, " X", "after blanks"},
      {"12/2005", 20051201, "", "MM/YYYY"},
      {"12/05", 20051201, "", "MM/YY"},
      {"4/30/98", 19980430, "", "MM/DD/YY, 98 is 1998"},
      {"4/30/70", 20700430, "", "MM/DD/YY, 70 is 2070"},
      {"4/30/71", 19710430, "", "MM/DD/YY, 71 is 1971"},
      {"1998/4/30", 19980430, "", "YYYY/MM/DD"},
      {"30-APR-98", 19980430, "", "DD-MON-YY"},
      {"30-APR-1998", 19980430, "", "DD-MON-YYYY"},
      {"5-JANUARY-05", 20050105, "", "the month name may run on"},
      {"19980430;", 19980430, ";", "terminator"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(pars_date_chk_errlevel(&r.deal, 0), c.date) << c.text << ": " << c.reason;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
}

TEST(Dates, ChecksByLevel) {
  struct Case {
    const char *text;
    int32_t deal_level;
    // The date check applies once the deal's level reaches this one: 0 against 0 is checked, 0
    // against 999 is not. An unchecked date in the fast form comes back as read, even with month
    // 13, whereas an unreadable text or a bad slash date gives 0 and puts the cursor back.
    int32_t check_level;
    const char *message; // NULL: no error
    int32_t date;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"19650101", 0, 0, "Expecting a date value", 0, "", "fast form before 1970"},
      {"19650101", 0, 999, nullptr, 19650101, "", "accepted when not checked"},
      {"1998043", 0, 0, "Expecting a date value", 0, "", "seven digits: invalid"},
      {"15-FOO-05", 0, 0, "Expecting a date value:  dd-MON-YY style date has bad Month", 0, "",
       "bad month"},
      {"15-JAN", 0, 0, "dd-MON-YY style is missing year", 0, "", "no year"},
      {"19980430X", 11, 0, nullptr, 19980430, "X", "below level 12 the rest is not looked at"},
      {"19980430X", 12, 0, "Expecting a date value", 0, "", "at level 12 a letter follows"},
      {"XYZ", 0, 999, nullptr, 0, "XYZ", "unreadable and unchecked: 0, cursor back"},
      {"19981330", 0, 999, nullptr, 19981330, "", "an invalid date unchecked: as read"},
      {"13/15/05", 0, 999, nullptr, 0, "13/15/05", "a bad slash date unchecked: 0, cursor back"},
      // A bad slash date used to give 0 silently also when the check applied.
      {"13/15/05", 0, 0, "Expecting a date value", 0, "", "a bad slash date checked is an error"},
      {"2/30/2250", 0, 0, "Expecting a date value", 0, "", "year beyond 2199"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text, c.deal_level);
    // Starting from -1 keeps a result that was never assigned from passing for the 0 that some
    // rows expect.
    int32_t got = -1;
    const int jump = r.land([&] { got = pars_date_chk_errlevel(&r.deal, c.check_level); });
    // After a jump the reader has returned no value, so the error rows compare just the jump code
    // and the message.
    if (c.message) {
      EXPECT_EQ(jump, CMO_JUMP_PARSE) << c.text << ": " << c.reason;
      EXPECT_THAT(r.msg(), HasSubstr(c.message)) << c.text;
    } else {
      EXPECT_EQ(jump, 0) << c.text << ": " << c.reason << " " << r.msg();
      EXPECT_EQ(got, c.date) << c.text << ": " << c.reason;
      EXPECT_EQ(r.rest(), c.rest) << c.text;
    }
  }
}

// JAN-05 names no day, so the reader must take one from the deal. With no first block to go by it
// is an error; with a block and an anchor date on the 25th it becomes 20050125.
TEST(Dates, MonthYearWithoutDay) {
  Cursor r("JAN-05");
  EXPECT_EQ(r.land([&] { pars_date_chk_errlevel(&r.deal, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Expecting a date value:  JAN-05"));
  block first;
  first.blk_dated_date = 19990101;
  Cursor pay("JAN-05");
  pay.deal.items.cmo_blkp_list = &first;
  pay.deal.clock.curper_anchor_date = 19990125; // the deal pays on the 25th
  EXPECT_EQ(pars_date_chk_errlevel(&pay.deal, 0), 20050125) << "the deal's pay day";
  // The deal only borrows the block, which is a local of this test. The pointer is taken back
  // before the deal is destroyed, so that its teardown cannot reach the block.
  pay.deal.items.cmo_blkp_list = nullptr;
  Cursor init("INITIAL");
  init.deal.items.cmo_blkp_list = &first;
  init.deal.clock.curper_anchor_date = 19990125;
  // INITIAL takes the block's own date, 19990101, and not the anchor date, 19990125, that supplied
  // the day above.
  EXPECT_EQ(pars_date_chk_errlevel(&init.deal, 0), 19990101) << "the first block's dated date";
  init.deal.items.cmo_blkp_list = nullptr;
}

// The two-digit year in 01/05 is refused from level 1 on, and only for a recent deal. Without a
// control number the settlement date decides, and 19980430 itself is not yet recent. With one, the
// control date decides: 19990414 passes and 19990415 raises the error, whatever the settlement
// date says.
TEST(Dates, Y2kCheck) {
  struct Case {
    int32_t level;
    int32_t settle, ctrlno, ctrl_date;
    bool raised;
  } cases[] = {
      {1, 19990101, 0, 0, true},        {0, 19990101, 0, 0, false},
      {1, 19980430, 0, 0, false},       {1, 20000101, 7, 19990414, false},
      {1, 19900101, 7, 19990415, true},
  };
  for (const Case &c : cases) {
    Cursor r("01/05", c.level);
    r.deal.settle_date = c.settle;
    r.deal.ctrlno = c.ctrlno;
    r.deal.ctrlno_date = c.ctrl_date;
    const int jump = r.land([&] { pars_date_chk_errlevel(&r.deal, 0); });
    EXPECT_EQ(jump != 0, c.raised) << c.level << " " << c.settle << " " << c.ctrlno;
    if (c.raised) {
      EXPECT_THAT(r.msg(), HasSubstr("Bad YYYY year value (Y2K consideration)"));
    }
  }
  // With non-fatal errors skipped, the check does not stop the reader, and the year 05 is still
  // taken as 2005.
  Cursor skipped("01/05", 1);
  skipped.skip_non_fatal();
  skipped.deal.settle_date = 19990101;
  EXPECT_EQ(pars_date_chk_errlevel(&skipped.deal, 0), 20050101) << "read on with the year";
}

TEST(ErrorCheckLevels, NamesAndValues) {
  // The names and the values are parallel tables, so an index must mean the same level in both; a
  // null name ends the list.
  EXPECT_STREQ(cm_errchk_level_names[4], "EXTENDED");
  EXPECT_EQ(cm_errchk_level_vals[4], 12);
  EXPECT_EQ(cm_errchk_level_names[7], nullptr);
  // Entry 0 is a filler, so that a month number from 1 to 12 indexes the table directly.
  EXPECT_STREQ(cap_mons[0], "???");
  EXPECT_STREQ(cap_mons[12], "DEC");
}

} // namespace
