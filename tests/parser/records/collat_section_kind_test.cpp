// The collateral section kind keyword: each kind's code, and no keyword leaving the kind.
#include "parser/records/collat_section_kind.h"

#include <gtest/gtest.h>

#include "parser/records/records_fixture.h"

TEST(CollatSectionKind, Keywords) {
  struct Case {
    const char *text;
    int32_t result;
    int8_t kind; // the deal's kind afterwards, from ASSUMED
  };
  const Case cases[] = {
      {"UNKNOWN", 0, 0},       {"REALFULL", 2, 2}, {"REALWAVG", 3, 3},
      {"PLUG", 4, 4},          {"DERIVED", 5, 5},  {"UPDATED_SCHED", 6, 6},
      {"SCHEDULE", 7, 7},      {"  ASSUMED", 1, 1},
      {"REAL", -1, 1},         {"SCHEDULED", -1, 1}, {"", -1, 1},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    d.deal.hdr.collat_section_kind = CMO_COLLAT_ASSUMED;
    d.set(c.text);
    int32_t got = -2;
    ASSERT_EQ(d.land([&] { got = cm_pars_collat_section_kind(&d.deal); }), 0) << c.text;
    EXPECT_EQ(got, c.result) << c.text;
    EXPECT_EQ(d.deal.hdr.collat_section_kind, c.kind) << c.text;
  }
}
