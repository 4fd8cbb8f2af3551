// Forced day-count and business-day settings of a deal, and the numbered business centres of
// the older public functions.
#include <gtest/gtest.h>

#include "api/foundation/entry_shell.h"
#include "api/support/forced_conventions.h"
#include "deal/record/test_deal.h"
#include "parser/reference/holiday_calendars.h"

namespace {

// Checks how forced conventions and numbered business centres end up in a deal's records. The
// first test runs a table of codes against fresh deals, then sets and clears on one deal. The
// second keeps a single deal throughout, and its order matters: centres added by earlier calls are
// the ones later default lookups can return. Its lookups run inside ocmo_entry, so a refusal is
// seen as a return code plus a message.
TEST(CmoSetForceDaycountBusinessday, SetsAndClearsTheForcedRecords) {
  struct Case {
    int32_t cash_flows, dc, bd;
    int32_t want_dc, want_bd; // -1: no record
    uint8_t want_no_roll;
    const char *reason;
  };
  // The 254 is -2 held in eight unsigned bits (256 - 2), whereas the business-day convention keeps
  // its sign and reads back as -2.
  const Case cases[] = {
      {1, -1, -1, -1, -1, 0, "nothing forced"},
      {1, 1, 2, 1, 2, 0, "both forced"},
      {1, -2, -2, -1, -1, 0, "for cash flows -2 is none"},
      {0, -2, -2, 254, -2, 0, "statistics keep -2 as their code"},
      {1, -1, -3, -1, 0, 1, "-3 forces NONE and stops rolling"},
      {0, -1, -3, -1, 0, 0, "for statistics -3 is NONE without the switch"},
      {1, 0, -1, 0, 0, 0, "day count 0 also forces business day NONE"},
      {1, 0, 1, 0, 1, 0, "... unless a business day is forced"},
      {1, -3, -1, 0, -1, 0, "day count -3 stores 0 without forcing a business day"},
  };
  for (const Case &c : cases) {
    TestDeal t;
    t.deal.conv.no_roll = 1; // every call starts by clearing it
    cmo_set_force_daycount_businessday(&t.deal, c.cash_flows, c.dc, c.bd);
    const cmo_conventions &v = t.deal.conv;
    const auto &dc = c.cash_flows ? v.forced_dc : v.stats_forced_dc;
    const auto &bd = c.cash_flows ? v.forced_bd : v.stats_forced_bd;
    // A missing record reads as -1, which keeps it distinct from a record that stores code 0.
    EXPECT_EQ(dc ? dc->method : -1, c.want_dc) << c.reason;
    EXPECT_EQ(bd ? bd->convention : -1, c.want_bd) << c.reason;
    EXPECT_EQ(v.no_roll, c.want_no_roll) << c.reason;
    EXPECT_FALSE(c.cash_flows ? v.stats_forced_dc || v.stats_forced_bd
                              : v.forced_dc || v.forced_bd)
        << c.reason << ": the other set is untouched";
  }
  TestDeal t;
  cmo_set_force_daycount_businessday(&t.deal, 1, 1, 2);
  // Needs the deal that already holds records; on a fresh one -1 would pass without freeing
  // anything.
  cmo_set_force_daycount_businessday(&t.deal, 1, -1, -1);
  EXPECT_FALSE(t.deal.conv.forced_dc || t.deal.conv.forced_bd) << "-1 frees what was forced";
}

TEST(CmoConvOldBdCenterno, NumberedAndDefaultCentres) {
  TestDeal t;
  t.handle.ocmo_return_if_error = 1;
  bdcalendar *cal = nullptr;
  EXPECT_EQ(ocmo_entry(&t.handle, "test", [&] { cmo_conv_old_bd_centerno(&t.deal, 5, 0); }),
            CMO_JUMP_RUNTIME);
  EXPECT_EQ(t.msg(), "Attempt to calc with OCMO_BUSINESSCENTER_UNKNOWN but no business centers "
                     "used by deal TESTDEAL ");
  ASSERT_EQ(ocmo_entry(&t.handle, "test", [&] {
    cal = cmo_conv_old_bd_centerno(&t.deal, OCMO_BUSINESSCENTER_TKB, SETUP_BDCENTER_ALLOW_NEW_NOHOL);
  }), 0);
  // The record's number follows the order in which the deal gained its centres, not the caller's
  // constant, so NYC gets 2 further down.
  EXPECT_EQ(cal->number, 1) << "2 is TKB";
  bdcalendar *dflt = nullptr;
  ASSERT_EQ(ocmo_entry(&t.handle, "test", [&] { dflt = cmo_conv_old_bd_centerno(&t.deal, -1, 0); }),
            0);
  EXPECT_EQ(dflt, cal) << "without NYC the default is the first centre";
  EXPECT_EQ(t.deal.conv.bdcenter, "NYC") << "a deal without a centre of its own takes NYC";
  ASSERT_EQ(ocmo_entry(&t.handle, "test", [&] {
    // NYC must be added before the lookup of 99, which otherwise would still fall back to TKB.
    cmo_conv_old_bd_centerno(&t.deal, OCMO_BUSINESSCENTER_NYC, SETUP_BDCENTER_ALLOW_NEW_NOHOL);
    dflt = cmo_conv_old_bd_centerno(&t.deal, 99, 0);
  }), 0);
  EXPECT_EQ(dflt->number, 2) << "NYC once the deal uses it";
  t.deal.conv.bdcenter = "TKB";
  ASSERT_EQ(ocmo_entry(&t.handle, "test", [&] { dflt = cmo_conv_old_bd_centerno(&t.deal, 99, 0); }),
            0);
  EXPECT_EQ(dflt, cal) << "the deal's own centre comes before NYC";
  // A known centre the deal lacks is refused, unlike 99, which falls back to the default.
  EXPECT_EQ(ocmo_entry(&t.handle, "test", [&] {
    cmo_conv_old_bd_centerno(&t.deal, OCMO_BUSINESSCENTER_LON, 0);
  }), CMO_JUMP_RUNTIME);
  EXPECT_EQ(t.msg(), "Business center LON is not used by deal TESTDEAL ");
}

} // namespace
