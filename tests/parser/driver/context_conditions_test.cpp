// IFEVAL sections by the value of their formula, TAX and NOT_TAX sections by the caller's
// taxable-run setting, through the dispatcher's built-in conditions.
#include "parser/driver/context_conditions.h"

#include <gtest/gtest.h>

#include "parser/records/records_fixture.h"

TEST(ContextConditions, SectionsRunOrAreSkipped) {
  struct Case {
    const char *text;
    int taxable; // altu_run_taxable_cf; -1: no settings copy
    int mega;    // MEGA_IS_WAVG read
    int child;   // CHILD_HAS_INDEPENDENT_GROUP read
    const char *reason;
  };
  const Case cases[] = {
      {"IFEVAL (1+1)\nMEGA_IS_WAVG\n!\nCHILD_HAS_INDEPENDENT_GROUP\n", -1, 1, 1, "2 applies"},
      {"IFEVAL (2-2)\nMEGA_IS_WAVG\n!\nCHILD_HAS_INDEPENDENT_GROUP\n", -1, 0, 1, "0 skips"},
      {"IFEVAL (0.5)\nMEGA_IS_WAVG\n!\n", -1, 1, 0, "a fraction is not 0"},
      {"TAX\nMEGA_IS_WAVG\n!\nNOT_TAX\nCHILD_HAS_INDEPENDENT_GROUP\n", 1, 1, 0, "a tax run"},
      {"TAX\nMEGA_IS_WAVG\n!\nNOT_TAX\nCHILD_HAS_INDEPENDENT_GROUP\n", 0, 0, 1, "not a tax run"},
      {"TAX\nMEGA_IS_WAVG\n!\nNOT_TAX\nCHILD_HAS_INDEPENDENT_GROUP\n", -1, 0, 1,
       "no settings: not a tax run"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    cmo_altu_settings altu;
    altu.altu_run_taxable_cf = c.taxable;
    if (c.taxable >= 0) d.deal.altu = &altu;
    EXPECT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.deal.hdr.mega_is_wavg, c.mega) << c.reason;
    EXPECT_EQ(d.deal.hdr.child_has_indep_group, c.child) << c.reason;
    d.deal.altu = nullptr;
  }
}
