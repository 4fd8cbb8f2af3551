// The settings bits that ignore accumulated shortfall kinds, asked for update-file amounts
// (mode 0) and for computed shortfalls (mode 1).
#include "deal/items/shortfall_ignore.h"

#include <gtest/gtest.h>

#include "deal/items/blocks.h"

namespace {

// Runs cm_ignore_accum_shortfall over a table of bit masks, each row on a fresh deal with its own
// settings record. Each kind that can be ignored reads a pair of neighbouring bits, the lower for
// mode 0 and the higher for mode 1, as the COUPONCAP rows show with 0x40 and 0x80. The rows with
// 0x3ff set all five pairs at once, so their 0 comes from the kind and not from a missing bit.
TEST(ShortfallIgnore, TwoBitsPerKind) {
  struct Case {
    int32_t bits, kind, mode, expect;
    const char *reason;
  } cases[] = {
      {0x1, CMO_SHORTFALL_INTEREST_LOSS, 0, 1, "first bit of INTEREST_LOSS"},
      {0x1, CMO_SHORTFALL_INTEREST_LOSS, 1, 0, "the first bit says nothing of computed ones"},
      {0x2, CMO_SHORTFALL_INTEREST_LOSS, 1, 1, "second bit of INTEREST_LOSS"},
      {0x4, CMO_SHORTFALL_INTEREST, 0, 1, "INTEREST"},
      {0x10, CMO_SHORTFALL_PRINCIPAL_LOSS, 0, 1, "PRINCIPAL_LOSS"},
      {0x40, CMO_SHORTFALL_COUPONCAP, 0, 1, "COUPONCAP"},
      {0x80, CMO_SHORTFALL_COUPONCAP, 1, 1, "COUPONCAP computed"},
      {0x100, CMO_SHORTFALL_NSINT_SSRA, 0, 1, "the four NSINT_ kinds share a pair"},
      {0x200, CMO_SHORTFALL_NSINT_FULLPREPAY, 1, 1, "NSINT_ computed"},
      {0x3ff, CMO_SHORTFALL_PRINCIPAL, 0, 0, "PRINCIPAL is never ignored"},
      {0x3ff, CMO_SHORTFALL_NSINT, 0, 0, "NSINT itself is never ignored"},
      {0x3ff, CMO_SHORTFALL_ALLOCATION, 1, 0, "ALLOCATION is never ignored"},
      {0x8, CMO_SHORTFALL_INTEREST_LOSS, 0, 0, "another kind's bit"},
  };
  for (const Case &c : cases) {
    cmo deal;
    cmo_altu_settings altu{};
    altu.altu_ignore_block_accum_shortfalls = c.bits;
    deal.altu = &altu;
    EXPECT_EQ(cm_ignore_accum_shortfall(&deal, c.kind, c.mode), c.expect) << c.reason;
    // The settings record is declared after the deal and so destroyed before it; clearing the
    // pointer keeps the deal from outliving what it points at.
    deal.altu = nullptr;
  }
  cmo deal;
  EXPECT_EQ(cm_ignore_accum_shortfall(&deal, CMO_SHORTFALL_INTEREST, 0), 0) << "no settings";
}

} // namespace
