// Spreading a bond's flows onto a pool's monthly vectors. Month indexes are counted by hand:
// index k is the k-th calendar month after the settlement month.
#include <gtest/gtest.h>

#include <vector>

#include "analytics/bondpools/monthly_spread.h"
#include "util/date_layouts.h"

namespace {

constexpr int32_t kCapacity = 40;

struct Spread {
  std::vector<double> interest = std::vector<double>(kCapacity, -1.0);
  std::vector<double> principal = std::vector<double>(kCapacity, -1.0);
  std::vector<double> cash = std::vector<double>(kCapacity, -1.0);
  std::vector<double> sched = std::vector<double>(kCapacity, -1.0);
  int32_t result = -1;
};

// Flow j pays interest 10 + j, principal 100 + j and cash 1000 + j, so each placed value names
// the flow it came from.
Spread spread(int32_t freq, int32_t settle, const std::vector<int32_t> &dates,
              int32_t capacity = kCapacity, bool with_cash = true) {
  std::vector<int32_t> serials;
  std::vector<double> interest, principal, cash;
  for (size_t j = 0; j < dates.size(); ++j) {
    serials.push_back(conv_yyyymmdd_to_julian(dates[j]));
    interest.push_back(10.0 + j);
    principal.push_back(100.0 + j);
    cash.push_back(1000.0 + j);
  }
  Spread s;
  s.result = timewt_4vects_to_monthly_4vects(
      freq, settle, static_cast<int32_t>(dates.size()), serials.data(), interest.data(),
      principal.data(), with_cash ? cash.data() : nullptr, principal.data(), capacity,
      s.interest.data(), s.principal.data(), s.cash.data(), s.sched.data());
  return s;
}

TEST(MonthlySpread, FlowsLandInTheirMonths) {
  struct Case {
    const char *what;
    int32_t freq, settle;
    std::vector<int32_t> dates;
    std::vector<int32_t> indexes; // month index of each flow
  };
  const Case cases[] = {
      {"semi-annual after the settlement month", 2, 20260115,
       {20260615, 20261215, 20270615}, {5, 11, 17}},
      // The first payment in the settlement month takes index 1, the rest move up by one.
      {"annual, first payment in the settlement month", 1, 20260110,
       {20260120, 20270120}, {1, 13}},
      // A short last period ending in the month of the last coupon: the later flow takes the
      // following index.
      {"last two payments in one month", 2, 20260115, {20260615, 20261215, 20261228},
       {5, 11, 12}},
      {"monthly flows go one to an index", 12, 20260115, {20260301, 20260401, 20260501},
       {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Spread s = spread(c.freq, c.settle, c.dates);
    EXPECT_EQ(s.result, c.indexes.back());
    std::vector<double> expected_interest(kCapacity, 0.0), expected_cash(kCapacity, 0.0);
    std::vector<double> expected_principal(kCapacity, 0.0);
    for (size_t j = 0; j < c.indexes.size(); ++j) {
      expected_interest[c.indexes[j]] = 10.0 + j;
      expected_principal[c.indexes[j]] = 100.0 + j;
      expected_cash[c.indexes[j]] = 1000.0 + j;
    }
    EXPECT_EQ(s.interest, expected_interest);
    EXPECT_EQ(s.principal, expected_principal);
    EXPECT_EQ(s.cash, expected_cash);
    EXPECT_EQ(s.sched, expected_principal);
  }
}

TEST(MonthlySpread, NullPairIsSkipped) {
  const Spread s = spread(2, 20260115, {20260615}, kCapacity, false);
  EXPECT_EQ(s.result, 5);
  EXPECT_EQ(s.interest[5], 10.0);
  // A target without its source is cleared but gets no flows.
  EXPECT_EQ(s.cash, std::vector<double>(kCapacity, 0.0));
}

TEST(MonthlySpread, RefusedSpreadsLeaveClearedVectors) {
  struct Case {
    const char *what;
    int32_t freq, settle;
    std::vector<int32_t> dates;
    int32_t capacity;
  };
  const Case cases[] = {
      {"no payments a year", 0, 20260115, {20260615}, kCapacity},
      {"flows end before settlement", 2, 20260115, {20251215}, kCapacity},
      // 36 months to June 2029 plus one needs 37 entries: not below 37.
      {"spread as long as the capacity", 2, 20260615, {20261215, 20290615}, 37},
      {"capacity not above the flows", 12, 20260115, {20260215, 20260315}, 2},
      // Four flows in December: the length check allows 13 months (below 14), but the fourth
      // flow would take index 14, past the vectors.
      {"four flows in the last month", 2, 20260115, {20261203, 20261210, 20261217, 20261224},
       14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Spread s = spread(c.freq, c.settle, c.dates, c.capacity);
    EXPECT_EQ(s.result, 0);
    for (int32_t k = 0; k < kCapacity; ++k) {
      const bool cleared = c.freq >= 1 && k < c.capacity && c.capacity > int32_t(c.dates.size());
      EXPECT_EQ(s.interest[k], cleared ? 0.0 : -1.0) << k;
    }
  }
}

TEST(MonthlySpread, SpreadFillingAllButTheLastEntryFits) {
  // 36 months plus one is 37 entries, below a capacity of 38.
  const Spread s = spread(2, 20260615, {20261215, 20290615}, 38);
  EXPECT_EQ(s.result, 36);
  EXPECT_EQ(s.principal[36], 101.0);
}

} // namespace
