// The average-life accumulator: the four pairs it gathers, the negative and small amounts, the
// remaining balance at the last period and the closing division by the payments per year.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/calculator/wal_accum.h"

namespace {

struct Flows {
  std::vector<double> bal, prin, intr, pen;
  mb block{};
  Flows(std::vector<double> b, std::vector<double> p, std::vector<double> i, int16_t per_year)
      : bal(std::move(b)), prin(std::move(p)), intr(std::move(i)) {
    block.mb_vbalance = bal.data();
    block.mb_vprincipal = prin.data();
    block.mb_vinterest = intr.data();
    block.hd.mb_pay_freq = per_year;
  }
  // Accumulates periods 1..last at times 1..last (in periods) and closes.
  cmbs_wal_accum run(int32_t allow_negative, int32_t detail) {
    cmbs_wal_accum acc;
    const int32_t last = static_cast<int32_t>(bal.size()) - 1;
    for (int32_t j = 1; j <= last; ++j)
      cmbs_wal_accum_calc(&block, 1, allow_negative, detail, j, last, j, &acc);
    cmbs_wal_accum_calc(&block, 0, 0, 0, 0, 0, 0.0, &acc);
    return acc;
  }
};

TEST(WalAccum, PairsAndTheirLives) {
  // Balance 300 -> 200 -> 150 -> 50 (50 left at the last period counts as paid then); principal
  // 100, 50, 100; interest 3, -1, 2; monthly.
  Flows f({300, 200, 150, 50}, {0, 100, 50, 100}, {0, 3, -1, 2}, 12);
  cmbs_wal_accum acc = f.run(0, 1);
  EXPECT_NEAR(acc.tw[0], (100 * 1 + 50 * 2 + 150 * 3) / (12.0 * 300), 1e-15);
  EXPECT_NEAR(acc.tw[1], (100 * 1 + 50 * 2 + 100 * 3) / (12.0 * 250), 1e-15);
  EXPECT_NEAR(acc.tw[2], (3 * 1 + 2 * 3) / (12.0 * 5), 1e-15);
  EXPECT_NEAR(acc.tw[3], (1 * 2) / (12.0 * 1), 1e-15);
  EXPECT_DOUBLE_EQ(acc.w[3], 1.0);
}

TEST(WalAccum, NegativesSmallAmountsAndDetail) {
  // A balance rise of 100 in period 2 counts as 0, or as -100 when negatives are allowed.
  Flows f({200, 100, 200, 0}, {0, 100, -100, 200}, {0, 0, 0, 0}, 12);
  EXPECT_NEAR(f.run(0, 0).tw[0], (100 * 1 + 200 * 3) / (12.0 * 300), 1e-15);
  EXPECT_NEAR(f.run(1, 0).tw[0], (100 * 1 - 100 * 2 + 200 * 3) / (12.0 * 200), 1e-15);
  // Without detail only pair 0 gathers.
  EXPECT_EQ(f.run(0, 0).w[1], 0.0);
  // Amounts below 1e-9 add nothing; an empty pair closes at 0.
  Flows tiny({1e-10, 0}, {0, 1e-10}, {0, 0}, 12);
  cmbs_wal_accum acc = tiny.run(0, 1);
  EXPECT_EQ(acc.tw[0], 0.0);
  EXPECT_EQ(acc.w[0], 0.0);
}

TEST(WalAccum, PenaltyComesOffTheInterestAndQuarterlyDivides) {
  Flows f({100, 0}, {0, 100}, {0, 5}, 4);
  f.pen = {0, 7};
  f.block.mb_vprepaypenalty = f.pen.data(); // interest net of penalty is -2
  cmbs_wal_accum acc = f.run(0, 1);
  EXPECT_EQ(acc.w[2], 0.0);
  EXPECT_DOUBLE_EQ(acc.w[3], 2.0);
  EXPECT_NEAR(acc.tw[0], 1.0 / 4.0, 1e-15);
}

} // namespace
