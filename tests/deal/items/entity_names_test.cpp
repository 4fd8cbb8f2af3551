// Printable entity names of messages.
#include <gtest/gtest.h>

#include "deal/items/entity_names.h"
#include "deal/items/pay_whats.h"
#include "parser/records/records_fixture.h"

namespace {

TEST(EntityNames, GroupsPrintTheirNumber) {
  RecordDeal d;
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_GROUP, 0), "GROUP 0");
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_GROUP, 12), "GROUP 12");
  EXPECT_NE(d.land([&] { cm_entity_name(&d.deal, 2, 5); }), 0);
  EXPECT_NE(d.msg().find("Entity type 2 is not supported yet"), std::string::npos) << d.msg();
}

// The pay-whats paid block pro rata, by their codes in paywhat_list (PRINCIPAL 0 ...
// WDBAL_ENTIRETY 28): the loss and shortfall kinds, PREPAYPENALTY, NEGAM, NOTIONAL_BALANCE and
// UNPIK_BALANCE.
TEST(PayWhats, BlockProRataPayWhats) {
  const bool expected[29] = {
      false, false, false, true,  true,  true,  true,  true,  true,  true, // 0..9
      true,  false, false, false, false, true,  true,  true,  true,  false, // 10..19
      false, false, false, false, true,  true,  true,  true,  false, // 20..28
  };
  for (int32_t code = 0; code < 29; ++code)
    EXPECT_EQ(cm_paywhat_use_block_prorata_pay(nullptr, code) != 0, expected[code]) << code;
  EXPECT_EQ(cm_paywhat_use_block_prorata_pay(nullptr, -1), 0);
}

} // namespace
