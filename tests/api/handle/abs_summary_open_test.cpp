// A deal with an ABS summary section opens through the public interface with its deal-wide ABS
// summary list built: the section's values in type order and the repayment rate derived from
// its prepayment and default rates.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/abssum_records.h"

TEST(AbsSummaryOpen, TheSectionIsListedAfterTheOpen) {
  OpenedDeal d("ABSIRUN");
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(d.last_error(), "");
  const cmo_abssum_lists *lists = d.deal()->abssum;
  ASSERT_NE(lists, nullptr);
  EXPECT_TRUE(lists->absi_list_built);
  std::vector<int32_t> types;
  double crr = 0.0;
  for (const absip *r = lists->cmo_abs_summary_info; r; r = r->absi_next) {
    types.push_back(r->absi_type);
    if (r->absi_type == 35) crr = r->absi_value;
  }
  EXPECT_EQ(types, (std::vector<int32_t>{4, 33, 34, 35}));
  EXPECT_NEAR(crr, 8.15, 0.005) << "CPR 10 and CDR 2 over 12 months";
}
