// The run settings the deal takes from its handle before a run, on the plain fixture deal.
#include "api/support/run_settings.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/collat_fields.h"

namespace {

using Opened = OpenedDeal;

TEST(RunSettings, LongestBalloonExtension) {
  struct Case {
    int32_t before, handle_max, first_matured, first_months, second_months, expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},
      {12, 6, 0, 0, 0, 12},  // the deal's own stays when longer
      {0, 6, 0, 0, 0, 6},    // the handle's maximum
      {0, 6, 9, 0, 0, 9},    // the first extension's matured months
      {0, 6, 0, 4, 5, 9},    // the sum over the extensions
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    o.deal()->coll.max_balloonext_months = c.before;
    o.h->ocmo_balloonext_nmonths_max = c.handle_max;
    cfa_balloonext *ext = o.h->ocmo_cfassum.cfa_vballoon_extensions;
    ext[0].balloonext_matured_nmonths = c.first_matured;
    ext[0].balloonext_nmonths = c.first_months;
    ext[1].balloonext_nmonths = c.second_months;
    EXPECT_EQ(cmo_iset_cf_stuff_from_handle(o.deal(), o.h), 0);
    EXPECT_EQ(o.deal()->coll.max_balloonext_months, c.expected);
  }
}

// Forced methods are installed for the run and leave with the next run that forces none.
TEST(RunSettings, ForcedMethodsFollowTheHandle) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_cashflows_force_daycount_method = 2;
  o.h->ocmo_cashflows_force_businessday_method = -1;
  cmo_iset_cf_stuff_from_handle(o.deal(), o.h);
  ASSERT_TRUE(o.deal()->conv.forced_dc);
  EXPECT_FALSE(o.deal()->conv.forced_bd);
  o.h->ocmo_cashflows_force_daycount_method = -1;
  cmo_iset_cf_stuff_from_handle(o.deal(), o.h);
  EXPECT_FALSE(o.deal()->conv.forced_dc);
  EXPECT_FALSE(o.deal()->conv.forced_bd);
}

} // namespace
