// SAMEAS tranches: the source's record copy replaces the written record (without a balance in
// the paid-down period), and a copy that still shows a balance once the collateral is paid down
// is reported at the posting's check level.
#include <gtest/gtest.h>

#include <cstdio>

#include "payment/posting/posting_fixture.h"
#include "payment/posting/record_writes.h"
#include "payment/posting/sameas_check.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr int32_t kPer = 3;

// Tranche 1 is paid as a tranche of another deal whose record of the period shows principal 4,
// interest 1, cash flow 5, balance B and coupon 6.
struct SameasDeal : PostingDeal {
  // The base constructor built the store for fields 0 to 3 and 44 only, so it is built again once
  // the other fields, the coupon among them, are wanted.
  explicit SameasDeal(double balance = 20.0) : PostingDeal(2) {
    want_all_built();
    build(2, kLastPer);
    // The tranche's own figures differ from the copy's in every flow, so a stored record shows
    // which of the two it came from.
    paid_block(tranches[1], 10.0, 2.0, 90.0);
    std::snprintf(tranches[1].t_name.text, sizeof tranches[1].t_name.text, "A1");
    deal.curdate = 20240325;
    deal.items.rules.args.sameas = 1;
    std::vector<double> &copy = tranches[1].t_sameas_rec;
    // The whole record is zeroed first; fields not set below, such as the attribute bits, are 0 in
    // the copy.
    copy.assign(CMO_DSKIO_NFLDS, 0.0);
    copy[DSKIOFLD_PRINCIPAL] = 4.0;
    copy[DSKIOFLD_INTEREST] = 1.0;
    copy[DSKIOFLD_CASHFLOW] = 5.0;
    copy[DSKIOFLD_BALANCE] = balance;
    copy[DSKIOFLD_COUPON] = 6.0;
  }
  // Runs the balance check by itself, without a posting, at the given check level.
  std::vector<std::string> check(int32_t level = CMO_ERRCHK_MODERATE) {
    cm_thread_get_cmoerrp(&deal)->errchk_level = level;
    TakingTrap trap(&deal, true);
    cm_QA_pay_sameas_tranches_endbal(&deal, 0);
    return trap.messages;
  }
};

// The tranche name and date must match those set in SameasDeal, since the tests compare the whole
// text.
std::string balance_left(double balance) {
  char text[300];
  std::snprintf(text, sizeof text, CMO_MSG_SAMEAS_BALANCE_LEFT, "TESTDEAL", "A1", balance, 20240325L);
  return text;
}

TEST(SameasRecords, TheSourcesRecordIsWrittenForTheTranche) {
  struct Case {
    int32_t paiddown_per;
    uint8_t sameas;
    double prin, balance, coupon;
    const char *why;
  } cases[] = {
      {CMO_NOT_PAID_DOWN_PER, 1, 4.0, 20.0, 6.0, "the copy replaces the record"},
      {kPer, 1, 4.0, 0.0, 6.0, "in its paid-down period without a balance"},
      {CMO_NOT_PAID_DOWN_PER, 0, 10.0, 90.0, 0.0, "only in a deal with PAY SAMEAS rules"},
  };
  for (const Case &c : cases) {
    SameasDeal d;
    // With the deal's switch at 0 the copy is still filled but not used: principal 10 and balance
    // 90 are stored, and the coupon stays 0.
    d.deal.items.rules.args.sameas = c.sameas;
    d.marks(1).paiddown_per = c.paiddown_per;
    wr_one_tranche_per(&d.deal, &d.tranches[1], 2.0, 10.0, 12.0, 90.0);
    const std::vector<double> rec = d.stored(1, kPer);
    EXPECT_EQ(rec[DSKIOFLD_PRINCIPAL], c.prin) << c.why;
    EXPECT_EQ(rec[DSKIOFLD_BALANCE], c.balance) << c.why;
    EXPECT_EQ(rec[DSKIOFLD_COUPON], c.coupon) << c.why;
    // The copy holds 0 here, so a stored 7 shows that the bits are worked out for the tranche and
    // not taken over from the source.
    EXPECT_EQ(rec[DSKIOFLD_CF_ATTRIB], 1 + 2 + 4) << c.why;
  }
}

TEST(SameasRecords, ABalanceLeftWhenTheCollateralIsPaidDownIsReported) {
  struct Case {
    double balance;
    int32_t paiddown_per, notional_type, level;
    // A report needs a balance strictly above 0.005, a tranche not paid down in this period,
    // blocks that are not all notional, and a high enough check level. Each later case breaks just
    // one of these.
    bool reported;
    const char *why;
  } cases[] = {
      {0.006, CMO_NOT_PAID_DOWN_PER, 0, CMO_ERRCHK_MODERATE, true, "above 0.005"},
      {0.005, CMO_NOT_PAID_DOWN_PER, 0, CMO_ERRCHK_MODERATE, false, "exactly 0.005"},
      {20.0, kPer, 0, CMO_ERRCHK_MODERATE, false, "paid down in this period"},
      {20.0, CMO_NOT_PAID_DOWN_PER, 2, CMO_ERRCHK_MODERATE, false, "every block notional"},
      {20.0, CMO_NOT_PAID_DOWN_PER, 0, CMO_ERRCHK_SCRIPT, false, "below the check level"},
  };
  for (const Case &c : cases) {
    SameasDeal d(c.balance);
    d.marks(1).paiddown_per = c.paiddown_per;
    d.tranches[1].t_notional_type = static_cast<int8_t>(c.notional_type);
    const std::vector<std::string> want =
        c.reported ? std::vector<std::string>{balance_left(c.balance)} : std::vector<std::string>{};
    // Comparing the full list also fails on an extra message, not just on a missing one.
    EXPECT_EQ(d.check(c.level), want) << c.why;
  }
}

TEST(SameasRecords, TheLevelShiftRaisesTheCheckLevel) {
  SameasDeal d;
  // A shift of 1 moves the level needed from moderate to extended, so the default balance of 20
  // goes unreported at moderate.
  d.switches().err_level_shift = 1;
  EXPECT_EQ(d.check(CMO_ERRCHK_MODERATE), std::vector<std::string>{});
  EXPECT_EQ(d.check(CMO_ERRCHK_EXTENDED), std::vector<std::string>{balance_left(20.0)});
}

TEST(SameasRecords, ThePostingChecksOnceTheCollateralIsPaidDown) {
  for (bool paid_down : {false, true}) {
    SameasDeal d;
    // With the run ending in period 2, the current period 3 lies past its end. That counts as
    // collateral paid down even though the deal cash is still 1.
    if (paid_down) d.deal.clock.endper = kPer - 1;
    const std::vector<std::string> got = d.post();
    EXPECT_EQ(got.size(), paid_down ? 1u : 0u) << paid_down;
    // The size check above does not stop the test, so an empty list must be kept from being
    // indexed.
    if (paid_down && !got.empty()) {
      EXPECT_EQ(got[0], balance_left(20.0));
    }
  }
}

} // namespace
