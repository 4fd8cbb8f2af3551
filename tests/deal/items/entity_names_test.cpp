// Printable entity names of messages.
#include <gtest/gtest.h>

#include "deal/items/entity_names.h"
#include "deal/items/pay_whats.h"
#include "deal/items/block_records.h"
#include "deal/items/item_model.h"

namespace {

// Groups print their name, or their number when they have none (a negative number is group
// 0); blocks their debugger name; classes and tranches their quoted names; another type is the
// fatal error.
TEST(EntityNames, ByEntityType) {
  ItemModel d;
  d.add_tranche(1, "A", 1);
  d.add_group(0);
  d.add_group(3);
  d.add_group(4, "SENIOR");
  d.add_class("CA", {1});
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_GROUP, 3), "GROUP 3");
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_GROUP, -1), "GROUP 0");
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_GROUP, 4), "GROUP \"SENIOR\"");
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_TRANCHE, 1), "TRANCHE \"A\"");
  EXPECT_EQ(cm_entity_name(&d.deal, CMO_ENTITY_CLASS, 1), "CLASS \"CA\"");
  const std::string block = cm_entity_name(&d.deal, CMO_ENTITY_BLOCK, 1);
  EXPECT_EQ(block, dbgname_from_blockno(&d.deal, 1).rfind("Block ", 0) == 0
                       ? dbgname_from_blockno(&d.deal, 1)
                       : "BLOCK " + dbgname_from_blockno(&d.deal, 1));
  EXPECT_NE(d.land([&] { cm_entity_name(&d.deal, 7, 1); }), 0);
  EXPECT_NE(d.msg().find("CM_ENTITY_NAME: bad entity_type!"), std::string::npos) << d.msg();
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
