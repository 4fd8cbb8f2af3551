// Floater clamps, quote stripping and the accrual test.
#include "deal/runstate/cashflow_types.h"

#include <gtest/gtest.h>

#include <cstring>

#include "clock/clock_setup.h"
#include "deal/items/item_model.h"
#include "deal/items/payrules.h"

namespace {

// Exercises the small helpers of cash-flow typing: the classification of a pool line, the copy
// that strips quotes, the accrual test and the clamping of floaters. Classification rows go
// through land because some must end in the deal's error, while the plain helpers are called
// directly. The clamp test keeps one model throughout, so its calls depend on the state left by
// those before and their order matters.
TEST(CashflowTypes, PoolLineClassification) {
  struct Case {
    int32_t orig_term, balloon, arm_index;
    bool has_arm;
    int no_check;
    int32_t expect; // -1: the unknown-type error
    const char *reason;
  } cases[] = {
      {360, 0, 0, false, 0, 5, "FIX_30YR"},
      {348, 0, 0, false, 0, -1, "not a multiple of 60"},
      {348, 0, 0, false, 1, 5, "NO_CHECK: FIX_30YR"},
      {60, 0, 0, false, 0, -1, "exactly 60"},
      {60, 0, 0, false, 1, 1, "NO_CHECK: FIX_10YR"},
      {540, 0, 0, false, 1, 7, "beyond 40 years: FIX_40YR"},
      {360, 84, 0, false, 0, CMO_CF_BLN_7YR, "a balloon of 84 months"},
      {360, 90, 0, false, 0, CMO_CF_BLN_OTHER, "a balloon of 90 months (y = 8)"},
      {360, 84, 2, true, 0, 12, "a balloon ARM on index 2: ARM_LIBOR_6MO"},
      {360, 0, -1, true, 0, CMO_CF_STEPUP, "index -1"},
      {360, 0, -999, true, 0, CMO_CF_ARM_UNDEFINED, "index -999"},
      {360, 0, 30, true, 0, CMO_CF_ARM_UNDEFINED, "index beyond the deal's indexes"},
      {360, 0, -3, true, 0, -1, "a bad negative index"},
  };
  // Each row has its own model and a balance of 100, because a line without balance skips the
  // error check.
  for (const Case &c : cases) {
    ItemModel m;
    cmo_cftype_pool p;
    p.pnum = "P1";
    p.orig_term = c.orig_term;
    p.balloon_months = c.balloon;
    p.has_arm = c.has_arm;
    p.arm_index = c.arm_index;
    p.cur_balance = 100.0;
    // No row expects -2, so a call that returned without a type would not pass for a valid one.
    int32_t got = -2;
    const int value = m.land([&] { got = cm_fill_cftype(&m.deal, p, c.no_check, 1, 0); });
    if (c.expect < 0) {
      EXPECT_NE(value, 0) << c.reason;
      EXPECT_NE(m.msg().find("Pool# P1 in deal TESTDEAL has an unknown cashflow type (pi_cftype)."),
                std::string::npos)
          << m.msg();
      EXPECT_NE(m.msg().find("The NO_CHECK keyword overrides this error check."), std::string::npos);
    } else {
      EXPECT_EQ(got, c.expect) << c.reason << ": " << m.msg();
    }
  }
  // The same index of -3 that is refused above passes here, since p has no balance: the last
  // argument, 17, comes back as the type.
  ItemModel m;
  cmo_cftype_pool p;
  p.has_arm = true;
  p.arm_index = -3;
  EXPECT_EQ(cm_fill_cftype(&m.deal, p, 0, 0, 17), 17) << "no balance: the old type, no error";
  // Resetting the line drops the bad ARM index, so only the child-deal and bond flags decide the
  // type.
  p = {};
  p.child_deal = true;
  p.bond = true;
  EXPECT_EQ(cm_fill_cftype(&m.deal, p, 0, 0, 0), CMO_CF_REMIC);
  EXPECT_STREQ(ocmocftype_name_list[49], "WHOLE_BUSINESS");
}

TEST(CashflowTypes, StrcpyExceptQuotes) {
  struct Case {
    const char *source, *expect;
    const char *reason;
  } cases[] = {
      {" \"A 1\" ", "A 1", "blanks and quotes around, the inner blank stays"},
      {"\"\"", "OLD", "nothing left: the target is not touched"},
      {"AB", "AB", "plain"},
  };
  for (const Case &c : cases) {
    // Refilled for every row, so that the row with nothing but quotes can show the target
    // untouched.
    char target[16] = "OLD";
    strcpy_except_quotes(target, c.source);
    EXPECT_STREQ(target, c.expect) << c.reason;
  }
  // A writable array is needed because the text is moved within its own storage: the X at index 3
  // has to end up at index 0.
  char same[] = "  \"X\"";
  strcpy_except_quotes(same, same);
  EXPECT_STREQ(same, "X") << "source and target overlap";
  prp accrue, other;
  accrue.pr_subtype = 1;
  other.pr_subtype = 2;
  EXPECT_EQ(cm_pra_accrues(&accrue), 1);
  EXPECT_EQ(cm_pra_accrues(&other), 0);
}

TEST(CashflowTypes, ClampPhaseOneOnTheTopDealOnly) {
  ItemModel m;
  m.add_tranche(1, "F", 1);
  trp nc = m.add_tranche(2, "NC", 1);
  m.add_tranche(3, "NOIDX", 1);
  nc->t_no_clamp = 1;
  // All three blocks start as floaters, and only 1 and 2 depend on an index. Block 2 differs from
  // block 1 just by its no-clamp flag, so each exemption is tested alone.
  for (int no : {1, 2, 3}) m.blk(no)->blk_float = 1;
  m.blk(1)->blk_nindex_deps = 1;
  m.blk(2)->blk_nindex_deps = 1;
  // The two calls that must change nothing come first, while block 1 is still a floater; after the
  // real clamp they would prove nothing.
  m.deal.clamp_floaters = 0;
  cm_clamp_floaters(&m.deal, 1);
  EXPECT_EQ(m.blk(1)->blk_float, 1) << "setting off";
  m.deal.clamp_floaters = 1;
  cm_clamp_floaters(&m.deal, 0);
  EXPECT_EQ(m.blk(1)->blk_float, 1) << "phase 0 leaves the top deal alone";
  cm_clamp_floaters(&m.deal, 1);
  EXPECT_EQ(m.blk(1)->blk_float, 0);
  EXPECT_EQ(m.blk(2)->blk_float, 1) << "NO_CLAMP";
  EXPECT_EQ(m.blk(3)->blk_float, 1) << "no index dependency";

  // A child deal: phase 1 leaves it alone; phase 0 needs the known coupon, not built yet.
  m.deal.clock.clock_first_paydate = 20240125;
  m.deal.clock.clock_months = 1;
  cm_setup_deal_abs_clock_info(&m.deal);
  m.deal.settle_date = 20240110;
  m.blk(3)->b_payday = 25;
  cmo parent_record;
  // Having a parent is what makes the deal a child, which swaps the phase that acts on it.
  m.deal.parent = &parent_record;
  m.blk(3)->blk_float = 1;
  cm_clamp_floaters(&m.deal, 1);
  EXPECT_EQ(m.blk(3)->blk_float, 1);
  // A recognisable value that the failing call has to leave behind, showing that the date is
  // restored on the error path too.
  m.deal.clock.idx_need_date = 11;
  EXPECT_NE(m.land([&] { cm_clamp_floaters(&m.deal, 0); }), 0);
  EXPECT_NE(m.msg().find("CM_GET_BLOCK_KNOWN_COUPON: known block coupons are not supported yet"), std::string::npos)
      << m.msg();
  EXPECT_EQ(m.deal.clock.idx_need_date, 11) << "the index-need dates are put back";
  // parent_record is declared after m and so is destroyed first; clearing the pointer keeps the
  // model's teardown from seeing a dead record.
  m.deal.parent = nullptr;
}

} // namespace
