// The warning for a writedown in a period without losses: the tolerance by open mode and
// opening unrealized writedown, the deals and tranches exempt from it, and the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ocmo_deal.h"
#include "deal/items/payrules.h"
#include "deal/items/tolerances.h"
#include "parser/lexer/keywords.h"
#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/writedown_0loss.h"

namespace {

struct ZeroLossDeal : PostingDeal {
  block &b = paid_block(tranches[1], 0.0, 0.0, 100.0);
  ZeroLossDeal() {
    cm_set_tolerance_defaults(&deal); // WRITEDOWN_0LOSS 0.05
    deal.cmo_accept_extended_index_list = 1; // the run does not explain index differences
    cm_thread_get_cmoerrp(&deal)->errchk_level = CMO_ERRCHK_MODERATE;
  }
  // Runs one check under a trap and hands back the messages it caught; an empty list means no
  // warning. The trap is local, so messages of one call do not mix with those of the next.
  std::vector<std::string> check(double amount, int32_t from_writedown = 0,
                                 const prp *rule = nullptr) {
    TakingTrap trap(&deal, true);
    cm_check_writedown_0loss(&deal, &b, rule, amount, from_writedown, "Writedown");
    return trap.messages;
  }
};

// The comparison is strict: 0.05 passes a tolerance of 0.05 and 0.06 does not. The seasoned
// weighted-average mode lifts it to 10, so 9 passes and 10.5 warns; an opening writedown of 50
// lifts it to 60, so 55 passes and 61 warns.
TEST(WritedownZeroLoss, WarnsAboveTheToleranceOfTheDealAndItsOpening) {
  struct Case {
    void (*set)(ZeroLossDeal &);
    double amount;
    int32_t from_writedown;
    bool warned;
    const char *why;
  } cases[] = {
      {[](ZeroLossDeal &) {}, 0.05, 0, false, "new deal, default tolerance 0.05: not above it"},
      {[](ZeroLossDeal &) {}, 0.06, 0, true, "above it"},
      {[](ZeroLossDeal &d) { d.deal.open_mode = OCMODEAL_SEASONED_WAVG; }, 9.0, 0, false,
       "a seasoned mode holds to at least 10"},
      {[](ZeroLossDeal &d) { d.deal.open_mode = OCMODEAL_SEASONED_WAVG; }, 10.5, 0, true,
       "and warns above it"},
      {[](ZeroLossDeal &d) { d.deal.open_mode = OCMODEAL_SEASONED_SCHED; }, 0.06, 0, true,
       "the scheduled seasoned mode keeps the deal's tolerance"},
      {[](ZeroLossDeal &d) { d.b.blk_auw = 50.0; }, 55.0, 0, false,
       "an opening unrealized writedown of 50 raises the tolerance to 60"},
      {[](ZeroLossDeal &d) { d.b.blk_auw = 50.0; }, 61.0, 0, true, "above 60 it warns"},
      {[](ZeroLossDeal &d) { d.deal.paid_down_date = 20200125; }, 5.0, 0, false,
       "a deal with DEAL_PAID_DOWN"},
      {[](ZeroLossDeal &d) {
         // Asset type and deal category are set together, since the exemption under test is for a
         // CDO in the whole-loan category. The amount of 5 is far above 0.05 and would otherwise
         // warn.
         d.deal.hdr.asset_types = {20}; // CDO
         d.deal.run.deal_category = CMO_CATEGORY_WL;
       },
       5.0, 0, false, "a whole-loan CDO"},
      {[](ZeroLossDeal &d) { std::snprintf(d.tranches[1].t_name.text, 8, "A_OC"); }, 5.0, 1, false,
       "an overcollateralisation tranche's write-off"},
      {[](ZeroLossDeal &d) { std::snprintf(d.tranches[1].t_name.text, 8, "A_OC"); }, 5.0, 0, true,
       "but not its rule writedown"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each case keeps a setter's open mode, date or tranche name from reaching
    // the next one.
    ZeroLossDeal d;
    c.set(d);
    EXPECT_EQ(!d.check(c.amount, c.from_writedown).empty(), c.warned) << c.why;
  }
}

// The tolerance in the text is the one applied, 0.05, and the line number comes from the rule
// passed in.
TEST(WritedownZeroLoss, TheMessageNamesTheRuleLineTheAmountAndTheTolerance) {
  ZeroLossDeal d;
  prp rule;
  rule.pr_lineno = 12;
  const std::vector<std::string> m = d.check(0.06, 0, &rule);
  ASSERT_EQ(m.size(), 1u);
  // rfind with position 0 matches only at the start of the message. The text between this opening
  // and the part checked next, which describes the block, is left open.
  EXPECT_EQ(m[0].rfind("Writedown at line #12 of $0.06 to ", 0), 0u) << m[0];
  EXPECT_NE(m[0].find(" occurs with no losses.  Tolerance set was 0.05."), std::string::npos) << m[0];
}

// A write-off checks itself from level 10 on: the rest of the block's balance goes without a
// loss of the period.
TEST(WritedownZeroLoss, AWriteOffIsCheckedAsALiquidation) {
  ZeroLossDeal d;
  // The amount goes in by pointer, so it needs a variable; 10 is well above the default tolerance
  // of 0.05.
  double amount = 10.0;
  TakingTrap trap(&d.deal, true);
  cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_WRITE);
  ASSERT_EQ(trap.messages.size(), 1u);
  // No rule is passed on this path, so the message has no line number, and its opening words
  // differ from those of a rule writedown.
  EXPECT_EQ(trap.messages[0].rfind("Liquidation (pre-Writedown) of $10.00 to ", 0), 0u);
}

} // namespace
