// The XRS band groups declared over a group: their names and labels, the WACIO strip, the
// refusals, and the deal's record and cursor put back after a declaration that fails.
#include "parser/tranches/xrs_subset_groups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/tranches/xrs_groups.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Group 1 "G1" and the unnamed group 2, each with bands of 4% and 5% unless asked otherwise.
struct XrsDeal : TrancheDeal {
  group *g1;
  group *g2;
  explicit XrsDeal(bool bands = true) : TrancheDeal(0) {
    deal.deal_category = CMO_CATEGORY_WL; // subset groups are for whole-loan deals
    add_group(0);
    g1 = add_group(1, "G1");
    g2 = add_group(2);
    if (!bands) return;
    for (group *g : {g1, g2})
      for (double rate : {4.0, 5.0}) cm_add_group_band(&deal, g, rate);
  }
  int32_t declare(group *g, int32_t band, int32_t *out) {
    return land([&] { *out = cm_init_xrs_subset_group(&deal, g, band); });
  }
};

} // namespace

// Band n over a named group is XRS_n_name, over an unnamed one XRS_n_number; 99999 and above is
// the WACIO strip.
TEST(XrsSubsetGroups, NamesAndKinds) {
  struct Case {
    int which;
    int32_t band;
    const char *name;
    int8_t kind;
  } cases[] = {
      {1, 2, "XRS_2_G1", CMO_GROUP_XRS},
      {2, 1, "XRS_1_2", CMO_GROUP_XRS},
      {1, 99999, "XRS_WACIO_G1", CMO_GROUP_XRS_WACIO},
      {2, 123456, "XRS_WACIO_2", CMO_GROUP_XRS_WACIO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    XrsDeal d;
    group *over = c.which == 1 ? d.g1 : d.g2;
    int32_t no = -1;
    ASSERT_EQ(d.declare(over, c.band, &no), 0) << d.msg();
    group *made = d.named_group(c.name);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gp_no, no);
    EXPECT_EQ(made->gp_kind, c.kind);
    ASSERT_EQ(made->gp_nsubgroups, 1);
    EXPECT_EQ(made->gp_vsubgroups[0], over->gp_no);
  }
}

// A band number below 1, and a name some group bears already (message by the CREATE_XRS_GROUPS
// setting).
TEST(XrsSubsetGroups, Refusals) {
  struct Case {
    int32_t band;
    bool twice;
    uint8_t create_setting;
    const char *message;
  } cases[] = {
      {0, false, 0, "Internal error: Negative index for XRS"},
      {2, true, 1, "XRS pseudo group \"XRS_2_G1\" used in CDI/CDU before declaration"},
      {2, true, 0,
       "XRS pseudo group \"XRS_2_G1\" used in CDI/CDU without CREATE_XRS_GROUPS setting in CDI"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    XrsDeal d;
    d.deal.pseudo.cmo_create_xrs_groups = c.create_setting;
    int32_t no = 0;
    if (c.twice) {
      ASSERT_EQ(d.declare(d.g1, c.band, &no), 0) << d.msg();
    }
    EXPECT_NE(d.declare(d.g1, c.band, &no), 0);
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

// A declaration that fails (the group has no bands yet) leaves the deal's record and cursor as
// they were, whether the error jumps out or a trap takes it.
TEST(XrsSubsetGroups, RecordPutBackAfterAFailure) {
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "jumping");
    XrsDeal d(false);
    d.set("OUTER RECORD");
    d.deal.rec_cursor += 6;
    char *const buf = d.deal.rec_buf, *const cursor = d.deal.rec_cursor;
    int32_t no = 0;
    if (trapped) {
      TakingTrap trap(&d.deal);
      EXPECT_EQ(d.declare(d.g1, 1, &no), 0);
      EXPECT_TRUE(trap.took("XRS pseudogroup cannot be declared before PASS_THRU_RATE statement"));
    } else {
      EXPECT_NE(d.declare(d.g1, 1, &no), 0);
      EXPECT_THAT(d.msg(), HasSubstr("cannot be declared before PASS_THRU_RATE statement"));
    }
    EXPECT_EQ(d.deal.rec_buf, buf);
    EXPECT_EQ(d.deal.rec_cursor, cursor);
    EXPECT_EQ(d.rest(), "RECORD");
  }
}
