// The pruning of CDO tests that no expression needs, under the setting's bit 4: a kind named
// outside a trigger stays on, one named nowhere goes off, one named only in a trigger follows
// that trigger; without the bit nothing changes.
#include "deal/items/cdo_tests.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/items/item_records.h"
#include "deal/record/test_deal.h"

namespace {

struct PruneDeal : TestDeal {
  OCMOMISC_ALTEROPT alteropt{};
  std::vector<uint8_t> flags = std::vector<uint8_t>(112, 0);
  std::vector<int32_t> triggers = std::vector<int32_t>(111, 0);
  PruneDeal() {
    cm_init_cdotest_names(&deal);
    deal.alteropt = &alteropt;
    deal.cdotest_flags = flags.data();
    deal.cdotest_triggers = triggers.data();
    deal.items.records.cdotests_on = 1;
  }
  ~PruneDeal() {
    cm_free_cdotests(&deal);
    deal.alteropt = nullptr;
    deal.cdotest_flags = nullptr;
    deal.cdotest_triggers = nullptr;
  }
};

constexpr int32_t kPruneBit = 4;

TEST(CdoTestPruning, KindsNoExpressionNeedsGoOff) {
  PruneDeal d;
  d.alteropt.alto_ignore_descriptive_info = kPruneBit;
  d.flags[0] = 1;      // named outside any trigger
  d.triggers[0] = -1;
  d.flags[1] = 1;      // attached but named nowhere
  d.flags[3] = 1;      // named only in trigger 7, which does not exist
  d.triggers[3] = 7;
  cm_init_cdo_tests(&d.deal);
  EXPECT_EQ(d.flags[0], 1);
  EXPECT_EQ(d.flags[1], 0);
  EXPECT_EQ(d.flags[3], 0);
  EXPECT_EQ(d.deal.items.records.cdotests_on, 1);
  d.triggers[0] = 0;
  cm_init_cdo_tests(&d.deal);
  EXPECT_EQ(d.deal.items.records.cdotests_on, 0) << "no kind left on";
}

TEST(CdoTestPruning, WithoutTheBitNothingChanges) {
  PruneDeal d;
  d.alteropt.alto_ignore_descriptive_info = 2;
  d.flags[1] = 1;
  cm_init_cdo_tests(&d.deal);
  EXPECT_EQ(d.flags[1], 1);
  EXPECT_EQ(d.deal.items.records.cdotests_on, 1);
}

} // namespace
