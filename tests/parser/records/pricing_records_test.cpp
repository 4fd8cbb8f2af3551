// PRICING SPEED and PRICING_DRAW_RATE: the unit, the values from position 1 and the group each
// record is for.
#include "parser/records/pricing_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/records/records_fixture.h"

// A record without GROUP is stored under key 0, for the deal, and one with GROUP under that
// group's number. Speeds and draw rates are held in separate maps, so group 1 can have both.
TEST(PricingRecords, UnitAndValuesPerGroup) {
  RecordDeal d;
  d.add_group(0);
  d.add_group(1);
  ASSERT_EQ(d.dispatch("PRICING SPEED PSA 150\n"
                       "PRICING SPEED GROUP 1 CPR 6 8 10\n"
                       "PRICING_DRAW_RATE GROUP 1 SMM 0.5 0.25\n"),
            0)
      << d.msg();
  const cmo_deal_header &h = d.deal.hdr;
  struct Case {
    const cmo_pricing_vector &v;
    int32_t unit;
    std::vector<double> values;
    const char *reason;
  };
  const Case cases[] = {
      {h.pricing_speeds.at(0), 13, {0.0, 150.0}, "PSA for the deal; position 0 unused"},
      {h.pricing_speeds.at(1), 12, {0.0, 6.0, 8.0, 10.0}, "CPR of group 1, one value a period"},
      {h.pricing_draw_rates.at(1), 11, {0.0, 0.5, 0.25}, "SMM draw rates of group 1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.v.unit, c.unit) << c.reason;
    EXPECT_EQ(c.v.values, c.values) << c.reason;
    // n counts the values given and leaves out the unused position 0: CPR 6 8 10 makes four
    // entries and n = 3.
    EXPECT_EQ(c.v.n, static_cast<int32_t>(c.values.size()) - 1) << c.reason;
  }
  EXPECT_EQ(h.pricing_draw_rates.at(0).unit, -1) << "the deal has no draw rates";

  // This deal has group 0 only, so GROUP 3 must be refused instead of opening a new entry.
  RecordDeal e;
  e.add_group(0);
  EXPECT_NE(e.dispatch("PRICING SPEED GROUP 3 PSA 100\n"), 0);
  EXPECT_NE(e.msg().find("PRICING SPEED: unknown group 3"), std::string::npos) << e.msg();
}
