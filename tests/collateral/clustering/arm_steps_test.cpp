// ARM steps by position: the first for a position of 0 or less, none past the chain's end.
#include <gtest/gtest.h>

#include "collateral/clustering/arm_steps.h"

namespace {

TEST(ArmSteps, StepsByPosition) {
  pi_arm third{};
  pi_arm second{};
  second.piarm_next = &third;
  pi_arm first{};
  first.piarm_next = &second;
  pool p{};
  p.pi_armp = &first;
  struct Case {
    int32_t i;
    const pi_arm *expected;
  } cases[] = {{-3, &first}, {0, &first}, {1, &second}, {2, &third}, {3, nullptr}, {50, nullptr}};
  for (const Case &c : cases) EXPECT_EQ(nextarm(&p, c.i), c.expected) << c.i;
  pool fixed{};
  EXPECT_EQ(nextarm(&fixed, 0), nullptr);
}

} // namespace
