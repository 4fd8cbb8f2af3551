// The OPTREDEEM deal function on the clean-up call deal CALLPAR (a call once the bonds are at or
// below 10 % of their 10,000,000 at issue), called as an expression calls it: the record's dates
// and prices by item, the partly exercised state, the conditions test behind REDEEMABLE on the
// bonds' balances, and a redemption read before its record is complete.
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "payment/redemption/redemption_fixture.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"
#include "symbols/functions/optredeem_symbols.h"
#include "support/taking_trap.h"

namespace {

// Offset of OPTREDEEM from the deal's fcn_start_exp; the sum is the function number passed to the
// evaluator.
constexpr int32_t kOptredeemMember = 21;
// Means that no third argument is passed at all, which differs from passing a flag of 0.
constexpr double kNoFlag = -999.0;
constexpr double kIgnoreAdditional = 1.0;

// Calls OPTREDEEM through the general function evaluator with redemption number 1, the item and,
// when given, the flag. The argument count is taken from the vector, so it is 2 without a flag and
// 3 with one.
double optredeem(cmop deal, int32_t item, double flag = kNoFlag) {
  std::vector<double> args = {1.0, static_cast<double>(item)};
  if (flag != kNoFlag) args.push_back(flag);
  const int32_t fcnno = cm_deal_names(deal).fcn_start_exp + kOptredeemMember;
  return cm_eval_fcn_exp(deal, nullptr, fcnno, args.data(), static_cast<int32_t>(args.size()), 0,
                         0.0);
}

// Every bond's block at the given part of its balance at issue.
void bonds_at(cmop deal, double part) {
  // Blocks without a tranche, or whose tranche number is not positive, keep their balance. The
  // part is taken of the balance at issue, so a second call replaces the first instead of
  // compounding it.
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_trp && b->blk_trp->t_trno > 0) b->blk_curbal = part * b->blk_origbal;
}

} // namespace

TEST(OptredeemSymbols, ItemsOfTheRedemptionRecord) {
  struct Case {
    // Dates are written as yyyymmdd numbers, and 0 means not set. The partly exercised state is
    // first_exec set with exec still 0.
    int32_t first_exec, exec, fst, trig;
    int32_t item;
    double flag, want;
    const char *why;
  };
  const Case cases[] = {
      {20300125, 0, 0, 0, CMO_OPTR_SYM_EXCDATE, kNoFlag, 20300125, "the partial exercise"},
      {20300125, 20300225, 0, 0, CMO_OPTR_SYM_FULLY_EXCDATE, kNoFlag, 20300225, "the full one"},
      {20300125, 0, 0, 0, CMO_OPTR_SYM_REDEEMED_PARTIALLY, kNoFlag, 1, "partly exercised"},
      {20300125, 20300225, 0, 0, CMO_OPTR_SYM_REDEEMED_PARTIALLY, kNoFlag, 0, "fully exercised"},
      {0, 0, 0, 0, CMO_OPTR_SYM_REDEEMED_PARTIALLY, kNoFlag, 0, "not exercised"},
      {20300125, 0, 0, 0, CMO_OPTR_SYM_REDEEMABLE, kNoFlag, 1,
       "partly exercised: redeemable whatever the conditions"},
      {0, 0, 20290125, 20281225, CMO_OPTR_SYM_FIRST_REDEEMABLE_DATE, kNoFlag, 20290125,
       "the first date the conditions held"},
      {0, 0, 20290125, 20281225, CMO_OPTR_SYM_FIRST_REDEEMABLE_DATE, kIgnoreAdditional, 20281225,
       "with IGNORE_ADDITIONAL_CONDITION the first date the trigger held"},
      {0, 0, 0, 0, CMO_OPTR_SYM_FIRST_REDEEMABLE_DATE, kNoFlag, 99999999, "no date yet"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each row, so dates written for one case cannot reach the next.
    RedemptionDeal d("CALLPAR");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    // The dates are written straight into the record, so the items are tested without running any
    // payments.
    optrp o = d.deal()->items.records.optredeems;
    o->first_exec_date = c.first_exec;
    o->exec_date = c.exec;
    o->fst_date = c.fst;
    o->trig_date = c.trig;
    EXPECT_DOUBLE_EQ(optredeem(d.deal(), c.item, c.flag), c.want) << c.why;
  }
}

TEST(OptredeemSymbols, RedeemableAsksTheConditionsOfTheCall) {
  struct Case {
    double part;
    double want;
    const char *why;
  };
  // With 10,000,000 at issue the call's limit is 1,000,000: half leaves 5,000,000, still above it,
  // while 0.05 leaves 500,000, below it.
  const Case cases[] = {
      {1.0, 0.0, "bonds at issue: no call"},
      {0.5, 0.0, "half paid down: no call"},
      {0.05, 1.0, "below 10 % of issue: the call may be exercised"},
  };
  for (const Case &c : cases) {
    RedemptionDeal d("CALLPAR");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    bonds_at(d.deal(), c.part);
    EXPECT_DOUBLE_EQ(optredeem(d.deal(), CMO_OPTR_SYM_REDEEMABLE), c.want) << c.why;
    // An answer of 0 could also come from an evaluation that failed; the empty error text shows
    // that the conditions were really tested.
    EXPECT_EQ(d.last_error(), "") << c.why;
  }
}

TEST(OptredeemSymbols, ARedemptionReadBeforeItsRecordIsCompleteIsZero) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  optrp o = d.deal()->items.records.optredeems;
  // Marks the record as not fully declared.
  o->optr_declared = -1;
  // With a date present, the 0 expected below can come only from the incomplete record, not from
  // an empty date.
  o->first_exec_date = 20300125;
  d.deal()->errp->errchk_level = 1;
  // Takes the reported error so that evaluation carries on and the returned value can be checked
  // as well as the message.
  TakingTrap trap(d.deal(), true);
  EXPECT_DOUBLE_EQ(optredeem(d.deal(), CMO_OPTR_SYM_EXCDATE), 0.0);
  EXPECT_TRUE(trap.took("OPTREDEEM(\"CLEANUP\",...) evaluated before fully declared"));
  d.deal()->errp->errchk_level = 0;
  // Drops the message of the first call, so the final check sees only what the call at level 0
  // reports.
  trap.messages.clear();
  EXPECT_DOUBLE_EQ(optredeem(d.deal(), CMO_OPTR_SYM_EXCDATE), 0.0) << "below level 1: quietly 0";
  EXPECT_TRUE(trap.messages.empty());
}
