// The EXCESS record through the dispatcher: methods, WT_BY_CURBAL, the value, the group (0
// without one, a new one by a quoted name) and the collateral value mark.
#include "parser/records/excess_record.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/records/records_fixture.h"

namespace {

// Each case runs on a deal that has only groups 0 and 1, so the expected group number also shows
// whether the record made a group: "ARMS" takes the next number, 2, while CLASS 4 gets exactly the
// number it names.
TEST(ExcessRecord, SetsTheGroupsExcessInterest) {
  struct Case {
    const char *text;
    int32_t groupno;
    uint8_t method, by_curbal;
    double value;
    const char *reason;
  } cases[] = {
      {"EXCESS NET_MINUS_VAL 0.25\n", 0, 1, 0, 0.25, "no group: group 0"},
      {"EXCESS GROSS_MINUS_MARGIN_PLUS_VAL WT_BY_CURBAL 1.5 GROUP 1\n", 1, 6, 1, 1.5,
       "the deal-language document's example: by number, weighted by current balance"},
      {"EXCESS NONE 0 GROUP \"ARMS\"\n", 2, 0, 0, 0.0, "a new name makes the next group"},
      {"EXCESS NONE 3 CLASS 4\n", 4, 0, 0, 3.0, "CLASS for GROUP; a new number makes its group"},
      {"EXCESS NET_MINUS_MARGIN_MINUS_VALUE 2\n", 0, 2, 0, 2.0, "an entry that begins the word"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    d.add_group(0);
    d.add_group(1);
    ASSERT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    // The group is looked up after the dispatch because the record itself may have created it.
    const group *g = cm_group_at(&d.deal, c.groupno);
    ASSERT_NE(g, nullptr) << c.reason;
    EXPECT_EQ(g->gp_excessint_method, c.method) << c.reason;
    EXPECT_EQ(g->gp_excessint_wt_by_curbal, c.by_curbal) << c.reason;
    EXPECT_EQ(g->gp_excessint_val, c.value) << c.reason;
    // Only the excess bit is compared, so other value flags of the deal do not affect the check.
    EXPECT_EQ(d.deal.cmo_coll_value_flags & CMO_COLL_VALUE_EXCESS, CMO_COLL_VALUE_EXCESS)
        << "the run keeps the excess-interest values";
  }
}

// The method word must match a known entry, and a value must follow even for NONE, which is why
// "EXCESS NONE" alone fails on the number.
TEST(ExcessRecord, BadRecords) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"EXCESS NETT 0.25\n", "Not a valid keyword"},
      {"EXCESS NONE\n", "Invalid floating-point number"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    d.add_group(0);
    expect_refused(d, [&] { return d.dispatch(c.text); }, c.message, c.text);
  }
}

} // namespace
