// The offer of a collateral line for conversion into a reference to its underlying deal: only
// the mega pools of a deal opened to explode its pools would convert, and since child deals are
// not read yet they stop with a message naming the pool; every other line stays a pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/pool_line_values.h"

namespace {

TEST(MegaConversion, OnlyLinesThatWouldReferToAChildDealStop) {
  struct Case {
    int32_t kind;
    int8_t mega;
    uint8_t open_mode;
    uint8_t explode;
    bool stops;
    const char *reason;
  } cases[] = {
      {'M', 0, 0, 0, false, "an ordinary line"},
      {'M', 1, 0, 0, false, "a mega pool of a deal that keeps its pools"},
      {'M', 1, 4, 0, true, "open mode 4 explodes mega pools"},
      {'M', 1, 0, 1, true, "so does the explode setting"},
      {'M', 0, 4, 1, false, "not a mega pool"},
      {'R', 0, 4, 1, false, "an R line is not a mega pool"},
  };
  for (const Case &c : cases) {
    CollatDeal d;
    pool *pip = d.add_pool(0, 1.0, 1000, "MEGA1");
    pip->pi_mega = c.mega;
    d.deal.open_mode = c.open_mode;
    d.deal.explode_pools = c.explode;
    int converted = -1;
    const int jumped =
        d.land([&] { converted = cm_convert_mega_to_reremic(&d.deal, pip, c.kind, 1); });
    EXPECT_EQ(jumped != 0, c.stops) << c.reason;
    if (c.stops)
      EXPECT_EQ(d.text(), "Child deal of mega pool MEGA1 is not supported yet") << c.reason;
    else
      EXPECT_EQ(converted, 0) << c.reason;
  }
}

} // namespace
