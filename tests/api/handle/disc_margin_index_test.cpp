// ocmo_disc_margin_over_which_index on the plain fixture deal.
#include "api/ocmo_disc_margin.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"

namespace {

// A setting from 10000 up names its index as setting minus 10000, so 10002 gives 2; one past the
// deal's last index returns 0 with a message.
TEST(DiscMarginIndex, IndexNamedBySetting) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t last = o.deal()->cmo_nindex_info;
  // Keeps the 10002 case within the deal's index range.
  ASSERT_GE(last, 2);
  struct Case {
    int32_t setting;
    int32_t index;
    std::string message;
  } cases[] = {
      {10000, 0, ""},
      {10002, 2, ""},
      {10000 + last, last, ""},
      {10001 + last, 0,
       "ocmop->ocmo_calc_disc_margin(" + std::to_string(10001 + last) +
           ") > OCMO_DISC_MARGIN_OVER(0)+ocmo_max_n_index_info(" + std::to_string(10000 + last) +
           ") "},
      {1, -1, ""}, // the fixed tranche depends on no index
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    o.h->ocmo_calc_disc_margin = c.setting;
    EXPECT_EQ(ocmo_disc_margin_over_which_index(o.h, 1), c.index);
    // The cases share one handle, so the last also expects the refused setting's message to be
    // gone.
    EXPECT_EQ(o.last_error(), c.message);
  }
}

} // namespace
