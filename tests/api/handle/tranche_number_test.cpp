// ocmo_tranchenum on the plain fixture deal (tranches A and B after the residual).
#include "api/ocmo_tranchenum.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"

namespace {

TEST(TrancheNumber, NamesAndCodes) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  struct Case {
    const char *name;
    int32_t number;
  } cases[] = {
      {"A", 1}, {"b  ", 2}, {" B", 2}, {"RESID", 0}, {"resid", 0},
      {"", -1001}, {"*", -1001}, {nullptr, -1001}, {"Z", -1002},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(ocmo_tranchenum(o.h, c.name), c.number);
  }
}

} // namespace
