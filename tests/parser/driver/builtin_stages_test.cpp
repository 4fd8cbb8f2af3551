// The built-in pool check.
#include "parser/driver/builtin_stages.h"

#include <gtest/gtest.h>

#include "deal/items/pools.h"
#include "parser/driver/drive_fixture.h"

TEST(BuiltinStages, CheckPools) {
  struct Case {
    bool has_pool;
    bool refused;
  };
  for (const Case &c : {Case{false, true}, Case{true, false}}) {
    ReaderDeal r;
    pool p{};
    if (c.has_pool) r.deal.run.pools = &p;
    const int jumped = r.land([&] { cm_drive_check_pools(&r.deal); });
    r.deal.run.pools = nullptr;
    EXPECT_EQ(jumped != 0, c.refused) << c.has_pool;
    if (c.refused) {
      EXPECT_NE(r.msg().find("No collateral (pools) information."), std::string::npos);
    }
  }
}
