// The first three periods of the LOANCB deal's two whole loans at no prepayments, worked out by
// hand: L1 of 1 million at 6 % gross accrues actual/360, L2 of 500,000 at 5 % gross 30/360, both
// level-paying over 360 months. L1's payment is 1,000,000 x 0.005 / (1 - 1.005^-360) =
// 5,995.505252; L2's 500,000 x (5/1200) / (1 - (1 + 5/1200)^-360) = 2,684.108115. Periods 1 to 3
// pay February to April 2024 and accrue over January, February and March. Servicing is 0.25 % a
// year on L1 and 0.5 % on L2, on the 30/360 basis of the fee.
#pragma once

#include <gtest/gtest.h>

#include "deal/runstate/memory_blocks.h"

namespace loancb {

// A period: its days, L1's gross interest and scheduled principal, L2's, and the balances after
// them.
struct Month {
  int days;
  double l1_int, l1_sched, l1_bal, l2_int, l2_sched, l2_bal;
};

inline const Month kMonths[3] = {
    {31, 5166.666667, 828.838585, 999171.161415, 2083.333333, 600.774782, 499399.225218},
    {29, 4829.327280, 1166.177971, 998004.983444, 2080.830105, 603.278010, 498795.947208},
    {31, 5156.359081, 839.146170, 997165.837273, 2078.316447, 605.791668, 498190.155540},
};

// The loans' balances before period p.
inline double l1_opening(const Month (&months)[3], int p) {
  return p == 1 ? 1e6 : months[p - 2].l1_bal;
}
inline double l2_opening(const Month (&months)[3], int p) {
  return p == 1 ? 5e5 : months[p - 2].l2_bal;
}

// The servicing fee of period p on the loans' opening balances.
inline double servicing(const Month (&months)[3], int p) {
  return l1_opening(months, p) * 0.25 / 1200 + l2_opening(months, p) * 0.5 / 1200;
}

// Checks the collateral block's periods 1 to 3 against the table: scheduled principal, balance,
// servicing and the net interest.
inline void expect_periods(const mb &g, const Month (&months)[3]) {
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const Month &m = months[p - 1];
    EXPECT_NEAR(g.mb_vschedprincipal[p], m.l1_sched + m.l2_sched, 1e-4);
    EXPECT_NEAR(g.mb_vbalance[p], m.l1_bal + m.l2_bal, 1e-4);
    EXPECT_NEAR(g.mb_vservfeeamt[p], servicing(months, p), 1e-5);
    EXPECT_NEAR(g.mb_vinterest[p], m.l1_int + m.l2_int - servicing(months, p), 1e-4);
  }
}

} // namespace loancb
