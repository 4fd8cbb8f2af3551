// Writing and rewriting a tranche's period record: the attribute bits, the rewrite codes with
// their companions, and the refusal of a rewrite outside the stored periods.
#include <gtest/gtest.h>

#include "payment/interest/tranche_record.h"
#include "payment/posting/posting_fixture.h"
#include "payment/posting/record_writes.h"

namespace {

// The period PostingDeal puts the clock on, so a record written through the fixture is the one
// stored(1, kPer) reads back.
constexpr int32_t kPer = 3;

// Tranche 1's record of period 3 as written: principal 10, interest 2, cash flow 12, balance 90,
// fields 11 and 15 at 90, coupon 5.
struct Rewritten : AllWantedDeal {
  Rewritten() {
    // The write takes only the four flows as arguments; fields 11 and 15 and the coupon have to be
    // in the store's shared record buffer beforehand. In the call below, interest (2) comes before
    // principal (10).
    double *rec = deal.store.dskio_rec;
    rec[DSKIOFLD_NOTIONAL_BAL] = rec[DSKIOFLD_BEGNOTIONAL_BAL] = 90.0;
    rec[DSKIOFLD_COUPON] = 5.0;
    wr_one_tranche_per(&deal, &tranches[1], 2.0, 10.0, 12.0, 90.0);
  }
};

TEST(RecordWrites, CodesChangeTheStoredRecord) {
  struct Case {
    int32_t code;
    // The second value is the coupon of a balance or coupon rewrite. At 0, as in the notional
    // case, the stored coupon stays at 5.
    double value, second;
    // Nonzero holds back field 15 and the coupon, but field 11 still follows the balance: a
    // rewrite to 80 leaves 80, 80, 90 and 5.
    int32_t no_companions;
    double prin, interest, cashflow, balance, f11, f15, f89;
    const char *why;
  } cases[] = {
      {CMO_REWRITE_INTEREST, 3.5, 0.0, 0, 10.0, 3.5, 13.5, 90.0, 90.0, 90.0, 5.0,
       "interest, and the cash flow follows"},
      {CMO_REWRITE_BALANCE, 80.0, 6.0, 0, 10.0, 2.0, 12.0, 80.0, 80.0, 80.0, 6.0,
       "balance with field 11, field 15 and the coupon"},
      {CMO_REWRITE_BALANCE, 80.0, 6.0, 1, 10.0, 2.0, 12.0, 80.0, 80.0, 90.0, 5.0,
       "balance without companions"},
      {CMO_REWRITE_NOTIONAL, 70.0, 0.0, 0, 10.0, 2.0, 12.0, 90.0, 70.0, 70.0, 5.0,
       "notional with field 15; no positive coupon"},
      {CMO_REWRITE_COUPON, 1.0, 7.0, 0, 10.0, 2.0, 12.0, 90.0, 90.0, 90.0, 7.0,
       "the coupon comes from the second value"},
      {15, 1.0, 1.0, 0, 10.0, 2.0, 12.0, 90.0, 90.0, 90.0, 5.0, "codes above 14 are ignored"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each case, so that every rewrite starts from the same record and none
    // builds on the one before.
    Rewritten d;
    d.deal.curper = kPer;
    rewrite_one_tranche_per(&d.deal, &d.tranches[1], c.code, c.value, c.second, c.no_companions);
    const std::vector<double> rec = d.stored(1, kPer);
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], c.prin) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], c.cashflow) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], c.balance) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_NOTIONAL_BAL], c.f11) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BEGNOTIONAL_BAL], c.f15) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_COUPON], c.f89) << c.why;
  }
}

TEST(RecordWrites, NothingIsWrittenOrRewrittenOutsideTheWriteModes) {
  Rewritten d;
  // Switched off only after the constructor has stored its record, which gives the test something
  // to find unchanged.
  d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_NOWHERE;
  d.deal.curper = kPer;
  rewrite_one_tranche_per(&d.deal, &d.tranches[1], CMO_REWRITE_INTEREST, 50.0, 0.0, 0);
  wr_one_tranche_per(&d.deal, &d.tranches[1], 1.0, 1.0, 1.0, 1.0);
  d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
  // Interest would read 50 had the rewrite landed and 1 had the write.
  EXPECT_DOUBLE_EQ(d.stored(1, kPer)[DSKIOFLD_INTEREST], 2.0);
}

TEST(RecordWrites, ARewriteOutsideTheStoredPeriodsIsRefused) {
  // The store holds periods 0 to 12, so -1 and 13 are the nearest periods outside it on either
  // side.
  for (int32_t per : {-1, PostingDeal::kLastPer + 1}) {
    Rewritten d;
    d.deal.curper = per;
    TakingTrap trap(&d.deal);
    rewrite_one_tranche_per(&d.deal, &d.tranches[1], CMO_REWRITE_INTEREST, 50.0, 0.0, 0);
    // An assertion that stops the test, because the next lines index messages[0].
    ASSERT_EQ(trap.messages.size(), 1u) << per;
    EXPECT_NE(trap.messages[0].find(CMO_MSG_REWRITE_ILLEGAL_CURPER), std::string::npos) << per;
    EXPECT_NE(trap.messages[0].find(std::to_string(per)), std::string::npos) << per;
    d.deal.curper = kPer;
    // The refused rewrite must also leave the good record of period 3 alone: interest is still 2,
    // not 50.
    EXPECT_DOUBLE_EQ(d.stored(1, kPer)[DSKIOFLD_INTEREST], 2.0) << per;
  }
}

TEST(RecordWrites, AttributeBitsTellRulePeriodsAndFlows) {
  struct Case {
    int32_t period;
    double prin, interest, cashflow;
    // Bit 1 marks a payment-rule period and bit 4 a flow of at least 5e-05 in magnitude, so a rule
    // period with a flow gives 5.
    int32_t bits;
    const char *why;
  } cases[] = {
      {kPer, 0.0, 0.0, 0.0, 1, "a payment-rule period without flows"},
      {kPer, 0.0, 0.0, 5e-05, 5, "a cash flow of 5e-05 counts"},
      {kPer, 0.0, -4.9e-05, 0.0, 1, "below 5e-05 in magnitude does not"},
      {kPer, -6e-05, 0.0, 0.0, 5, "a negative principal counts by magnitude"},
      {0, 0.0, 0.0, 0.0, 0, "period 0: no rule bit"},
      {0, 1.0, 0.0, 1.0, 4, "period 0: only the flow bit"},
  };
  for (const Case &c : cases) {
    PostingDeal d(2);
    // A local record rather than the store's buffer: the call reads the flows from it and puts the
    // bits into its attribute field, with nothing stored.
    double rec[CMO_DSKIO_NFLDS] = {};
    rec[DSKIOFLD_PRINCIPAL] = c.prin;
    rec[DSKIOFLD_INTEREST] = c.interest;
    rec[DSKIOFLD_CASHFLOW] = c.cashflow;
    TakingTrap trap(&d.deal);  // the block interest-period test of a block-less tranche: none
    cm_set_dskiofld_cf_attrib(&d.deal, &d.tranches[1], rec, c.period);
    EXPECT_EQ(static_cast<int32_t>(rec[DSKIOFLD_CF_ATTRIB]), c.bits) << c.why;
  }
}

}  // namespace
