// Bond interest paid by the rules over two monthly periods: since the rules pay the bonds'
// interest, the interest step leaves block 1 of tranche A (class K, 100,000 at a fixed 6 %,
// 30/360) its 500 of interest due instead of drawing it; the rule pays A first its carried
// interest shortfall (no more than is carried), then interest with what is left of the period's
// cash; after the rules the period's shortfall step carries what stayed due. In the first period 300 of cash leaves 200 unpaid, carried as the INTEREST shortfall; in
// the second the carried 200 first earns the coupon for the month (200 x 6 % x 30 / 360 = 1),
// then 701 of cash pays the 201 back and the 500 due, and nothing is carried on.
#include <gtest/gtest.h>

#include <memory>

#include "clock/clock_setup.h"
#include "parser/rules/rules_fixture.h"
#include "parser/rules/rules_pay_interest.h"
#include "parser/validation/rule_validation.h"
#include "payment/interest/interest_paid.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_interpreter.h"
#include "payment/rules/shortfalls.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kBalance = 100000, kCoupon = 6.0;
// The month's interest at 30/360: 500.
constexpr double kDue = kBalance * kCoupon / 100 * 30 / 360;

struct RulePaidDeal : RuleDeal {
  // Block 1's class, which pays back and compounds its INTEREST shortfall; the deal has no class
  // list, so rules without FROM pay from the period's bond value.
  cmo_class k;
  blkp members[1] = {blk(1)};
  int parsed = 0;
  RulePaidDeal() {
    k.class_vblocks = members;
    k.class_nblocks = 1;
    k.class_shortfalls_payback[CMO_SHORTFALL_INTEREST] = CMO_PAYBACK_TRUE;
    k.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_TRUE;
    blk(1)->blk_classp = &k;
    parsed = rules("---- INTEREST\nPAY: INTSHORT SEQUENTIAL ( \"A\" )\n"
                   "PAY: INTEREST SEQUENTIAL ( \"A\" )\n");
    // The rules pay the bonds' interest, as a CLASS INTEREST pay part or a class tree would set.
    cm_set_rules_pay_interest(&deal);
    // Validation turns the tranche argument into its blocks.
    if (parsed == 0) parsed = land([&] { cm_validate_rules(&deal, 0); });
    deal.rec_file_kind = CMO_PARSED;
    // A monthly deal whose period 1 pays on 20240125.
    deal.clock.clock_first_paydate = 20240125;
    deal.clock.clock_months = 1;
    deal.clock.dci.dci_freq = 1;
    cm_setup_deal_abs_clock_info(&deal);
    ::block &b = *blk(1);
    b.blk_curbal = kBalance;
    b.blk_origcpn = b.blk_curcpn = kCoupon;
    b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    b.b_ndays_accrue = 30;
    b.b_first_pay_per = 1;
    for (double &s : b.blk_accum_shortfall) s = 0;
  }
  // One period with `cash` to pay: the block's interest step, the carried shortfalls' interest,
  // the rules, then the period's shortfalls of K. The period's paid amounts and fresh shortfalls
  // start at 0, as the period start leaves them.
  int period(int32_t per, double cash) {
    deal.curper = per;
    deal.curdate = 20240125 + 100 * (per - 1);
    ::block &b = *blk(1);
    b.blk_int_paid = 0;
    b.blk_shortfall_repaid = 0;
    for (double &s : b.blk_cur_shortfall) s = 0;
    deal.items.rules.run.cmo_deal_cash = cash;
    deal.items.rules.run.cmo_bv = cash;
    return land([&] {
      pay_block_int(&deal, &b, deal.intstep.pay_optimal_int);
      cm_shortfalls_earnint(&deal);
      pay_block_princ(&deal, 1, nullptr, main()->ps_blocks);
      calc_shortfalls_class(&deal, &k, 0);
    });
  }
  ~RulePaidDeal() { k.class_vblocks = nullptr; }
  double carried() { return blk(1)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST]; }
};

TEST(RulePaidInterest, AShortfallIsCarriedAndPaidBack) {
  RulePaidDeal d;
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ::block &b = *d.blk(1);

  ASSERT_EQ(d.period(1, 300), 0) << d.msg();
  EXPECT_NEAR(b.blk_int_paid, 300, 1e-9) << "all the cash pays interest";
  EXPECT_EQ(b.blk_int_due, 0) << "what stayed due moved into the shortfall";
  EXPECT_NEAR(b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST], kDue - 300, 1e-9);
  EXPECT_NEAR(d.carried(), kDue - 300, 1e-9);

  const double earned = (kDue - 300) * kCoupon / 100 * 30 / 360;
  const double owed = kDue - 300 + earned;
  ASSERT_EQ(d.period(2, owed + kDue), 0) << d.msg();
  EXPECT_NEAR(b.blk_shortfall_int, earned, 1e-9);
  EXPECT_NEAR(b.blk_shortfall_repaid, owed, 1e-9);
  EXPECT_NEAR(d.carried(), 0, 1e-9) << "paid back with its interest";
  EXPECT_NEAR(b.blk_int_paid, owed + kDue, 1e-9) << "the payback and the interest due";
  EXPECT_NEAR(b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST], 0, 1e-9);
  EXPECT_NEAR(d.deal.items.rules.run.cmo_deal_cash, 0, 1e-9);
}

} // namespace
