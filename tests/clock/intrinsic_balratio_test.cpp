// INTRINSIC_BALANCE_RATIO at the moments of the balance totals.
#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "clock/intrinsic_balratio.h"

namespace {

// Each case builds a fresh deal and record, so a slot filled by an earlier moment cannot hide a
// write to the wrong one.
TEST(IntrinsicBalratio, ConstantAtEveryMomentInItsSlot) {
  struct Case {
    int32_t which;
    // The slot is not the bit position of the moment: 8 is refused, so 16 lands in slot 3, not 4.
    size_t slot;
  } cases[] = {{1, 0}, {2, 1}, {4, 2}, {16, 3}};
  for (const Case &c : cases) {
    BalanceDeal d;
    block &b = d.add_block(d.add_tranche(), 100.0, 100.0);
    cmo_intrinsic_balratio r;
    r.ibr_kind = 1;
    r.ibr_constant = 0.8;
    b.blk_intrinsic_balratio = &r;
    EXPECT_DOUBLE_EQ(cm_calc_pb_intrinsic_balratio(&d.deal, &b, c.which), 0.8) << c.which;
    for (size_t s = 0; s < 4; ++s) EXPECT_EQ(r.ibr_ratios[s], s == c.slot ? 0.8 : 0.0) << c.which;
    // The record is destroyed before the deal, so the block must let go of it first.
    b.blk_intrinsic_balratio = nullptr;
  }
}

TEST(IntrinsicBalratio, WithoutTheKeywordAndRefusedMoments) {
  BalanceDeal d;
  block &b = d.add_block(d.add_tranche(), 100.0, 100.0);
  EXPECT_EQ(cm_calc_pb_intrinsic_balratio(&d.deal, &b, 16), 1.0) << "no ratio record";
  cmo_intrinsic_balratio r;
  r.ibr_kind = 2;
  b.blk_intrinsic_balratio = &r;
  EXPECT_NE(d.run([&] { cm_calc_pb_intrinsic_balratio(&d.deal, &b, 4); })
                .find("Exchange-rate INTRINSIC_BALANCE_RATIO at moment 4 is not supported yet"),
            std::string::npos);
  // Back to the constant kind, so the refusal below comes from the moment, not from the
  // exchange-rate kind.
  r.ibr_kind = 1;
  EXPECT_NE(d.run([&] { cm_calc_pb_intrinsic_balratio(&d.deal, &b, 8); })
                .find("INTRINSIC_BALANCE_RATIO moment 8 is not supported yet"),
            std::string::npos)
      << "an unknown moment";
  b.blk_intrinsic_balratio = nullptr;
}

} // namespace
