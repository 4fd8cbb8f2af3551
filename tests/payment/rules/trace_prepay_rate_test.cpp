// The prepayment rate of trace lines: the pool run's single speed, or the entry of its
// per-period vector that the current collateral period reads through the block's offset.
#include "payment/rules/trace_prepay_rate.h"

#include <gtest/gtest.h>

#include "deal/runstate/memory_blocks.h"
#include "parser/rules/rules_fixture.h"

namespace {

TEST(TracePrepayRate, TheCollateralPeriodsEntryOrTheSingleSpeed) {
  double speeds[4] = {0.0, 100.0, 200.0, 300.0}; // last index 3
  struct Case {
    bool vector;
    int16_t offset;
    int32_t collatper;
    double expect;
    const char *why;
  } cases[] = {
      {false, 0, 2, 150.0, "no per-period vector: the single speed"},
      {true, 0, 2, 200.0, "period 2 reads entry 2"},
      {true, 0, 3, 300.0, "the last period the vector covers"},
      {true, 0, 5, 300.0, "past the vector: its last entry"},
      {true, 1, 1, 200.0, "an offset of 1 moves period 1 to entry 2"},
      {true, 1, 2, 300.0, "with the offset the vector covers periods up to 2"},
      {true, 1, 3, 300.0, "beyond that: the last entry"},
      {true, -2, 1, 100.0, "an entry before 1 is read as entry 1"},
  };
  for (const Case &c : cases) {
    RuleDeal d(0);
    mb block{};
    block.hd.mb_speed = 150.0;
    block.hd.mb_peroffset = c.offset;
    if (c.vector) {
      block.mb_vprepay = speeds;
      block.hd.mb_n_vprepay = 3;
    }
    d.deal.pool_mbp = &block;
    d.deal.clock.collatper = c.collatper;
    EXPECT_DOUBLE_EQ(dbg_cur_preprate(&d.deal), c.expect) << c.why;
    d.deal.pool_mbp = nullptr;
  }
  RuleDeal d(0);
  d.deal.pool_mbp = nullptr;
  EXPECT_EQ(dbg_cur_preprate(&d.deal), 0.0) << "no pool run: nothing";
}

} // namespace
