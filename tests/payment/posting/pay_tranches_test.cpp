// The end-of-period posting: the records written for a hand-set period (fields 0..3 from the
// blocks by the links' shares), the tranches' active periods, the write modes, the paid-down
// query, the paid-down consistency errors and the stop on pay-down.
#include <gtest/gtest.h>

#include "expr/expr_messages.h"
#include "expr/parseval.h"

#include <cstdio>
#include <cstring>

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/posting_fixture.h"
#include "payment/posting/tranche_mapping.h"

namespace {

constexpr int32_t kPer = 3;
constexpr int32_t kDate = 20240325;

// Tranche 1 one block; tranche 2 a whole block and a block linked at a quarter of its
// principal and half its interest; tranche 3 a block and a negated link.
struct ThreeBonds : PostingDeal {
  // Blocks are numbered from 0 in the order they are added here: blocks[0] is tranche 1's only
  // block, which later tests change directly, 1 and 2 belong to tranche 2, and 3 and 4 to tranche
  // 3.
  ThreeBonds() : PostingDeal(4) {
    deal.deal_name = "POSTDEAL";
    deal.curdate = kDate;
    const char *names[] = {"R", "A", "B", "C"};
    for (int32_t i = 0; i < 4; ++i) std::strcpy(tranches[i].t_name.text, names[i]);
    paid_block(tranches[1], 100.0, 5.0, 900.0);
    paid_block(tranches[2], 40.0, 4.0, 960.0);
    paid_block(tranches[2], 80.0, 8.0, 400.0, 0.25, 0.5);
    paid_block(tranches[3], 30.0, 3.0, 70.0);
    paid_block(tranches[3], 10.0, 1.0, 20.0);
    // This marks the link added last, so it has to follow directly on tranche 3's second block; a
    // block added in between would be negated instead.
    links.back().negated = 1;
  }
};

// A link's principal share scales both principal and balance, and its interest share only the
// interest. Tranche 2 thus gets 40 + 20 = 60 principal, 4 + 4 = 8 interest and 960 + 100 = 1060
// balance. Tranche 3 gets 20, 2 and 90, because negation changes the sign of the flows but not of
// the balance.
TEST(PayTranches, WritesEachTranchesBlockSumsAsFieldsZeroToThree) {
  ThreeBonds d;
  int32_t result = -1;
  EXPECT_TRUE(d.post(&result).empty());
  EXPECT_EQ(result, CMO_POSTED);
  struct Case {
    int32_t trno;
    double prin, interest, balance;
    const char *why;
  } cases[] = {
      {0, 0.0, 0.0, 0.0, "the residual has no blocks"},
      {1, 100.0, 5.0, 900.0, "one whole block"},
      {2, 40.0 + 0.25 * 80.0, 4.0 + 0.5 * 8.0, 960.0 + 0.25 * 400.0, "a quarter and a half link"},
      {3, 30.0 - 10.0, 3.0 - 1.0, 70.0 + 20.0, "a negated link takes off its flows, not balance"},
  };
  for (const Case &c : cases) {
    const std::vector<double> rec = d.stored(c.trno, kPer);
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], c.prin) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], c.prin + c.interest) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], c.balance) << c.why;
    // Bit 1: the rules pay every period; bit 4: some flow.
    const int32_t bits = static_cast<int32_t>(rec[DSKIOFLD_CF_ATTRIB]);
    // The mask 5 picks bits 1 and 4 and ignores the others. Testing the principal alone is enough,
    // as no row has interest without principal; the residual, with no flows, shows just 1.
    EXPECT_EQ(bits & 5, c.prin != 0.0 ? 5 : 1) << c.why;
    EXPECT_DOUBLE_EQ(d.tranches[c.trno].t_bal, c.balance) << c.why;
  }
  // Whole links: the bonds' principal is the principal the blocks were paid.
  EXPECT_DOUBLE_EQ(d.stored(1, kPer)[0], d.blocks[0].blk_prin_paid);
}

// A mark one past the current period means that the tranche is still open. The limit lies between
// 0.0004, which counts as paid down, and 0.0005, which does not. The last interest period follows
// the interest paid, except that a tranche of kind 2 with no flows but a balance moves it ahead
// too.
TEST(PayTranches, ATrancheWithABalanceStaysOpenIntoTheNextPeriod) {
  struct Case {
    double prin_paid, int_paid, balance;
    int32_t per, kind;
    int32_t first_prin, last_prin, last_int;
    const char *why;
  } cases[] = {
      {100.0, 5.0, 900.0, kPer, 0, kPer, kPer + 1, kPer, "principal now, open for the next"},
      {100.0, 5.0, 0.0005, kPer, 0, kPer, kPer + 1, kPer, "0.0005 counts as a balance"},
      {100.0, 5.0, 0.0004, kPer, 0, kPer, kPer, kPer, "0.0004 is paid down"},
      {100.0, 5.0, 900.0, 12, 0, 12, 12, 12, "the last period keeps nothing open"},
      {0.0, 5.0, 900.0, kPer, 0, 0, kPer + 1, kPer, "interest only: no first principal period"},
      {0.0, 0.0, 50.0, kPer, 2, 0, kPer + 1, kPer + 1, "no flows and a balance: both open"},
      {0.0, 0.0, 50.0, kPer, 0, 0, kPer + 1, 0, "kind 0 without flows keeps its interest period"},
  };
  for (const Case &c : cases) {
    // Marks carry over between postings, so each case starts from a new deal; otherwise the
    // interest-only row would inherit a first principal period.
    PostingDeal d(2);
    d.tranches[1].t_kind = static_cast<int8_t>(c.kind);
    d.paid_block(d.tranches[1], c.prin_paid, c.int_paid, c.balance);
    d.deal.curper = c.per;
    EXPECT_TRUE(d.post().empty()) << c.why;
    const cm_tranche_period_marks &m = d.marks(1);
    EXPECT_EQ(m.first_prin_per, c.first_prin) << c.why;
    EXPECT_EQ(m.last_prin_per, c.last_prin) << c.why;
    EXPECT_EQ(m.last_int_per, c.last_int) << c.why;
  }
}

TEST(PayTranches, MarksAheadOfThePeriodComeBackBeforeTheMapping) {
  PostingDeal d(2);
  // The block has no flows and no balance, so the mapping has no reason to set the marks itself.
  // With a balance it would set the last principal period to 3 again and hide whether the mark had
  // been pulled back to 2.
  d.paid_block(d.tranches[1], 0.0, 0.0, 0.0);
  d.marks(1).last_prin_per = kPer;
  d.marks(1).last_int_per = kPer;
  d.deal.curper = kPer - 1;  // a repeated posting of an earlier period
  EXPECT_TRUE(d.post().empty());
  EXPECT_EQ(d.marks(1).last_prin_per, kPer - 1);
  EXPECT_EQ(d.marks(1).last_int_per, kPer - 1);
}

// The write mode decides only which records are stored. The marks and flows kept on the tranches
// are updated in all three modes, so later periods do not depend on what was written.
TEST(PayTranches, WriteModesChooseWhoseRecordsAreWritten) {
  struct Case {
    int8_t where;
    int32_t single;
    bool t1_written, t2_written;
  } cases[] = {
      {CMO_PAY_TRANCHES_MEMORY, 0, true, true},
      {CMO_PAY_TRANCHES_SINGLE, 2, false, true},
      {CMO_PAY_TRANCHES_NOWHERE, 0, false, false},
  };
  for (const Case &c : cases) {
    ThreeBonds d;
    d.deal.store.pay_tranches_where = c.where;
    d.deal.store.single_trno = c.single;
    EXPECT_TRUE(d.post().empty()) << int(c.where);
    // Every tranche's period state is brought up to date, written or not.
    EXPECT_EQ(d.marks(1).last_prin_per, kPer + 1) << int(c.where);
    EXPECT_DOUBLE_EQ(d.tranches[1].t_prin, 100.0) << int(c.where);
    if (c.where == CMO_PAY_TRANCHES_SINGLE) {
      // The single tranche is stored in the first slot, which every number reads.
      EXPECT_DOUBLE_EQ(d.stored(2, kPer)[DSKIOFLD_PRINCIPAL], 60.0);
      // Tranche 1 cannot be checked in this mode: reading its record would return the one slot,
      // which holds tranche 2's 60.
      continue;
    }
    // Both sides are truth values: the record shows 100 exactly when tranche 1 is expected to be
    // written.
    EXPECT_EQ(d.stored(1, kPer)[DSKIOFLD_PRINCIPAL] == 100.0, c.t1_written) << int(c.where);
    EXPECT_EQ(d.stored(2, kPer)[DSKIOFLD_PRINCIPAL] == 60.0, c.t2_written) << int(c.where);
  }
}

TEST(PayTranches, ThePaidDownQueryAnswersAndPostsNothing) {
  ThreeBonds d;
  d.switches().paiddown_query = 1;
  // The 7 is a marker. A real posting would replace it with the block's principal of 100, so
  // finding it unchanged shows that the query returned before the mapping.
  d.tranches[1].t_prin = 7.0;
  int32_t result = -1;
  EXPECT_TRUE(d.post(&result).empty());
  EXPECT_EQ(result, 0);  // the collateral is not paid down: cash is left
  EXPECT_DOUBLE_EQ(d.tranches[1].t_prin, 7.0);
  EXPECT_EQ(d.marks(1).last_prin_per, 0);
  for (int32_t trno = 0; trno < 4; ++trno)
    for (double v : d.stored(trno, kPer)) EXPECT_EQ(v, 0.0) << trno;
}

// The fixture's cash of 1.0 holds the collateral open, unless all of it is what a reserve fund
// drew into the account as its excess in the period.
TEST(PayTranches, CashAReserveFundReleasedDoesNotHoldTheCollateralOpen) {
  // The drawn excess counts only if it went to the cash account and no root class exists. It is
  // then taken off the cash of 1.0: drawing 0.5 leaves 0.5, which holds the collateral open, while
  // drawing 1.0 or 3.0 leaves nothing and the answer is 1.
  struct Case {
    int32_t excess_to;
    double drawn;
    bool root_class;
    int32_t paid_down;
    const char *why;
  } cases[] = {
      {CMO_CRED_CASH, 1.0, false, 1, "the whole cash is the fund's excess"},
      {CMO_CRED_CASH, 0.5, false, 0, "half of it is other cash"},
      {CMO_CRED_CASH, 3.0, false, 1, "more drawn than is left: nothing counts"},
      {CMO_CRED_EXTERNAL, 1.0, false, 0, "the excess left the deal"},
      {CMO_CRED_CASH, 1.0, true, 0, "the excess went to the root class's account"},
  };
  for (const Case &c : cases) {
    ThreeBonds d;
    d.switches().paiddown_query = 1;
    cmo_credit fund;
    fund.cr_excess_to = c.excess_to;
    fund.cr_run_work[CMO_CRW_EXCESS_DRAWN] = c.drawn;
    credp credits[] = {&fund};
    d.deal.items.credits = credits;
    d.deal.items.n_credits = 1;
    cmo_class root;
    if (c.root_class) d.deal.items.cmo_root_classp = &root;
    int32_t result = -1;
    EXPECT_TRUE(d.post(&result).empty()) << c.why;
    EXPECT_EQ(result, c.paid_down) << c.why;
    // The excess is set aside only for the answer; the query must not take it out of the deal's
    // cash.
    EXPECT_DOUBLE_EQ(d.deal.items.rules.run.cmo_deal_cash, 1.0) << "the account is left as it is";
    // The fund, the array and the root class are declared after the deal and so are destroyed
    // before it. The pointers are cleared here so that the deal's own clean-up does not meet
    // objects that are gone.
    d.deal.items.credits = nullptr;
    d.deal.items.n_credits = 0;
    d.deal.items.cmo_root_classp = nullptr;
  }
}

// A credit-model deal whose collateral is gone: tranche 1's block (balance 900 after 100 of
// principal this period) is first paid what the reserve fund covering its maturity balance
// holds, and only the rest is written off. A fund of 0 releases nothing, one larger than the
// balance pays only the balance.
TEST(PayTranches, ACreditDealPaysACoveredMaturityBalanceBeforeTheWriteOff) {
  // The payment is the smaller of fund and balance: 300 of 900 makes the period's principal 100 +
  // 300 = 400 and leaves 600 to write off, while 2000 pays 900 and leaves nothing. The tranche
  // ends at balance 0 in every row, and only the split between payment and write-off changes.
  struct Case {
    double fund, paid;
    bool covered;
    const char *why;
  } cases[] = {
      {300.0, 300.0, true, "the fund pays what it holds"},
      {2000.0, 900.0, true, "no more than the balance"},
      {0.0, 0.0, true, "an empty fund releases nothing"},
      {300.0, 0.0, false, "the block is not covered"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    PostingDeal d(2);
    block &b = d.paid_block(d.tranches[1], 100.0, 1.0, 900.0);
    d.build(2, PostingDeal::kLastPer);
    d.deal.run.cmo_credit_deal = 1;
    // The fixture starts with cash of 1.0, which would hold the collateral open; the write-off
    // needs it to be gone.
    d.deal.items.rules.run.cmo_deal_cash = 0.0; // the collateral is paid down
    // Cover takes both sides: the mark on the block and a fund that covers maturity and lists the
    // block. The last row leaves out only this mark, and the fund's 300 then stays unused.
    if (c.covered) b.blk_maturity_cover = CMO_MATURITY_COVERED;
    cmo_credit fund;
    fund.cr_kind = CMO_CRED_RESERVE_FUND;
    fund.cr_covers_maturity = 1;
    // The fund names what it stands behind in two parallel arrays of types and numbers, both
    // cr_n_on long; here they hold a single entry, this block.
    uint8_t on_type = CMO_ON_BLOCK;
    int32_t on_number = b.blk_no;
    fund.cr_n_on = 1;
    fund.cr_on_types = &on_type;
    fund.cr_on_numbers = &on_number;
    fund.cr_starting_balance = c.fund;
    // Balances and payouts are indexed like the credits array, so entry 0 of each belongs to this
    // fund.
    double balances[] = {c.fund}, payouts[] = {0.0};
    credp credits[] = {&fund};
    d.deal.items.credits = credits;
    d.deal.items.n_credits = 1;
    d.deal.items.credit.cmo_vcred_balances = balances;
    d.deal.items.credit.cmo_vcred_payouts = payouts;
    EXPECT_EQ(d.post(), std::vector<std::string>{});
    const std::vector<double> r = d.stored(1, kPer);
    EXPECT_NEAR(r[DSKIOFLD_PRINCIPAL], 100.0 + c.paid, 1e-9);
    // What the fund did not pay is the block's writedown of the period, so payment and writedown
    // always add up to 900 here.
    EXPECT_NEAR(b.blk_wd_period, 900.0 - c.paid, 1e-9);
    EXPECT_EQ(r[DSKIOFLD_BALANCE], 0.0);
    EXPECT_NEAR(payouts[0], c.paid, 1e-9);
    // All of these point at variables local to this pass of the loop, which go away before the
    // deal does, so both the fund and the deal have to drop them first.
    fund.cr_on_types = nullptr;
    fund.cr_on_numbers = nullptr;
    d.deal.items.credits = nullptr;
    d.deal.items.n_credits = 0;
    d.deal.items.credit.cmo_vcred_balances = nullptr;
    d.deal.items.credit.cmo_vcred_payouts = nullptr;
  }
}

// Fills in a message whose format is known only at run time, so the compiler cannot check the
// arguments. The format must take the deal name, the tranche name, two doubles and a long, in this
// order.
std::string formatted(const char *fmt, const char *tranche, double a, double b, long date) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, "POSTDEAL", tranche, a, b, date);
  return text;
}

TEST(PayTranches, APaidDownTrancheThatHoldsABalanceAgainIsReported) {
  char expected[300];
  // The numbers are the period in which the tranche was paid down and the current one. The first
  // can be fixed at 1 because each row that expects a report has paid_per 1.
  std::snprintf(expected, sizeof expected, CMO_MSG_PAIDDOWN_NOT_PAIDDOWN, "POSTDEAL", "A", 1, kPer);
  struct Case {
    // The shift raises the level at which the check speaks: moderate is enough with shift 0 but
    // silent with shift 1, where extended is needed.
    int32_t level, shift, paid_per;
    bool reported;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, 0, 1, true},
      {CMO_ERRCHK_MODERATE - 1, 0, 1, false},
      {CMO_ERRCHK_MODERATE, 1, 1, false},
      {CMO_ERRCHK_EXTENDED, 1, 1, true},
      {CMO_ERRCHK_MODERATE, 0, kPer, false},  // paid down by an earlier posting of this period
  };
  for (const Case &c : cases) {
    ThreeBonds d;
    // The mark claims an earlier pay-down while the block still holds 900, which is the
    // contradiction to be reported. A mark of the current period is accepted, so posting the same
    // period twice raises nothing.
    d.marks(1).paiddown_per = c.paid_per;
    d.switches().err_level_shift = c.shift;
    const std::vector<std::string> got = d.post(nullptr, c.level);
    EXPECT_EQ(got, c.reported ? std::vector<std::string>{expected} : std::vector<std::string>{})
        << c.level << " " << c.shift << " " << c.paid_per;
    // Its period record is written all the same.
    EXPECT_DOUBLE_EQ(d.stored(1, kPer)[DSKIOFLD_BALANCE], 900.0);
  }
}

TEST(PayTranches, ATrancheTheUpdateFileReportedPaidDownMustHaveNoBalance) {
  char expected[300];
  std::snprintf(expected, sizeof expected, CMO_MSG_PAIDDOWN_IN_CDU_HAS_BAL, "POSTDEAL", "A", 900.0,
                static_cast<long>(kDate));
  struct Case {
    // Mode 3 silences the check even at a balance of 900, and a balance of 0.0004 counts as none,
    // so only the first row is reported.
    uint8_t pd_mode;
    double balance;
    bool reported;
  } cases[] = {{0, 900.0, true}, {3, 900.0, false}, {0, 0.0004, false}};
  for (const Case &c : cases) {
    ThreeBonds d;
    d.tranches[1].t_paiddown_in_cdu = 1;
    d.tranches[1].t_pd_mode = c.pd_mode;
    // The balance is changed on the block and not on the tranche, because the posting maps the
    // tranche's balance from its blocks and would overwrite a value set there.
    d.blocks[0].blk_curbal = c.balance;
    const std::vector<std::string> got = d.post();
    EXPECT_EQ(got, c.reported ? std::vector<std::string>{expected} : std::vector<std::string>{})
        << int(c.pd_mode) << " " << c.balance;
  }
}

TEST(PayTranches, ATrancheThatStartedPaidDownMustNotBePaid) {
  // Both messages share their beginning; the ending depends on whether the tranche has a
  // PAID_DOWN_WHEN formula.
  const std::string need = std::string(CMO_MSG_PAYING_AFTER_PAIDDOWN) + CMO_MSG_NEED_PAID_DOWN_WHEN;
  const std::string has = std::string(CMO_MSG_PAYING_AFTER_PAIDDOWN) + CMO_MSG_HAS_PAID_DOWN_WHEN;
  char formula_mark = 0;
  struct Case {
    // Either of two things is reported: a real balance, or interest above 100 with a coupon below
    // 50. The row with coupon 50 holds the same 0.4 and 101 and stays silent, which also shows
    // that a balance of 0.4 alone is not enough.
    double balance, int_paid, coupon, start;
    int32_t collatper, kind;
    bool formula;
    std::string expected;
    const char *why;
  } cases[] = {
      {900.0, 5.0, 5.0, 0.0, 3, 0, false, formatted(need.c_str(), "A", 900.0, 5.0, kDate),
       "a balance after starting with none"},
      {900.0, 5.0, 5.0, 0.0, 3, 0, true, formatted(has.c_str(), "A", 900.0, 5.0, kDate),
       "with PAID_DOWN_WHEN the rules are to blame"},
      {0.4, 101.0, 5.0, 0.0, 3, 0, false, formatted(need.c_str(), "A", 0.4, 101.0, kDate),
       "interest above 100 at a coupon below 50"},
      {0.4, 101.0, 50.0, 0.0, 3, 0, false, "", "a coupon of 50 may pay that interest"},
      {900.0, 5.0, 5.0, 0.0, 1, 0, false, "", "the first collateral period is not checked"},
      {900.0, 5.0, 5.0, 0.0, 3, 9, false, "", "only tranches of kind 0"},
      {900.0, 5.0, 5.0, 0.0005, 3, 0, false, "", "it held a balance at the start"},
  };
  for (const Case &c : cases) {
    ThreeBonds d;
    tranche &a = d.tranches[1];
    a.t_pd_mode = 2;
    a.t_kind = static_cast<int8_t>(c.kind);
    a.t_coupon = c.coupon;
    // Only the presence of a formula matters to this check, so any address that is not null will
    // do. It is no real expression and must not be evaluated or freed.
    if (c.formula) a.t_paid_down_when = reinterpret_cast<exprp>(&formula_mark);
    d.blocks[0].blk_curbal = c.balance;
    d.blocks[0].blk_int_paid = c.int_paid;
    // The block's latest balance stands for what the tranche held at the start. Zero means that it
    // started paid down, while 0.0005 already counts as a balance and turns the check off.
    d.blocks[0].blk_latest_bal = c.start;
    d.deal.clock.collatper = c.collatper;
    const std::vector<std::string> got = d.post();
    EXPECT_EQ(got, c.expected.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{c.expected})
        << c.why;
  }
}

// A mark of 1 is a watched tranche, 2 one that has just paid down, and 0 one that is not watched.
// With several watched tranches all must be at 2, and the marks then return to 1 whether or not
// the stop holds. With one watched tranche, or in single mode, the marked argument alone decides
// and the marks stay.
TEST(PayTranches, TheStopHoldsWhenEveryWatchedTrancheHasPaidDown) {
  struct Case {
    int16_t count;
    int8_t where;
    uint8_t marks[3];
    bool marked, holds;
    uint8_t after[3];
    const char *why;
  } cases[] = {
      {2, CMO_PAY_TRANCHES_MEMORY, {0, 2, 2}, true, true, {0, 1, 1}, "both watched paid down"},
      {2, CMO_PAY_TRANCHES_MEMORY, {0, 2, 1}, true, false, {0, 1, 1}, "one still open"},
      {2, CMO_PAY_TRANCHES_MEMORY, {0, 1, 1}, false, false, {0, 1, 1}, "none marked"},
      {1, CMO_PAY_TRANCHES_MEMORY, {0, 2, 1}, true, true, {0, 2, 1}, "one watched tranche"},
      {2, CMO_PAY_TRANCHES_SINGLE, {0, 2, 1}, true, true, {0, 2, 1}, "the single tranche"},
  };
  for (const Case &c : cases) {
    PostingDeal d(3);
    d.switches().stop_tranche_count = c.count;
    d.deal.store.pay_tranches_where = c.where;
    for (int32_t i = 0; i < 3; ++i) d.tranches[i].t_stop_mark = c.marks[i];
    // The marks are handed over directly and no posting runs, so the rows can combine counts,
    // modes and marks freely.
    EXPECT_EQ(cm_posting_stop_holds(&d.deal, c.marked), c.holds) << c.why;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(d.tranches[i].t_stop_mark, c.after[i]) << c.why;
  }
}

TEST(PayTranches, NoStopWhileEveryTrancheHoldsItsBalance) {
  ThreeBonds d;
  d.switches().stop_tranche_count = 2;
  // Tranches 1 and 2 are watched but still hold 900 and 1060, so the result is the ordinary one
  // and neither mark moves to 2.
  d.tranches[1].t_stop_mark = d.tranches[2].t_stop_mark = 1;
  int32_t result = -1;
  EXPECT_TRUE(d.post(&result).empty());
  EXPECT_EQ(result, CMO_POSTED);
  EXPECT_EQ(d.tranches[1].t_stop_mark, 1);
  EXPECT_EQ(d.tranches[2].t_stop_mark, 1);
}

TEST(PayTranches, ALinkToAMissingBlockIsReportedAndTheOtherLinksStillCount) {
  PostingDeal d(2);
  d.paid_block(d.tranches[1], 10.0, 1.0, 90.0);
  trblk &bad = d.links.emplace_back();
  bad.blk_no = 99;
  // The bad link is hung behind the good one. The deal has a single block, so number 99 finds
  // nothing, and the sums of 10 and 90 must come from the first link alone.
  d.links[0].next = &bad;
  const std::vector<std::string> got = d.post();
  // This has to stop the test, because the next line reads the first message and there would be
  // none.
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got[0].find("(99)"), std::string::npos) << got[0];
  const std::vector<double> rec = d.stored(1, kPer);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], 10.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], 90.0);
}

TEST(PayTranches, WhatThePostingCannotServeYetIsRefusedByName) {
  char formula_mark = 0;
  struct Case {
    void (*set)(PostingDeal &d, char *mark);
    const char *message;
  } cases[] = {
      {[](PostingDeal &d, char *) {
         // The refusal needs both a credit deal and a request for INTWRITEDOWN; the code is looked
         // up by name, so the test does not depend on its place in the list.
         d.deal.run.cmo_credit_deal = 1;
         for (int32_t code = 0; ocmotv_name_list[code]; ++code)
           if (std::string(ocmotv_name_list[code]) == "INTWRITEDOWN") d.want({code});
       },
       "Interest writedown and lost interest shortfall of a block pay_tranches is not supported "
       "yet"},
      {[](PostingDeal &d, char *) {
         d.tranches[1].t_notional_type = 2;
         d.blocks[0].blk_notional = 5;
       },
       "Rewrites of a notional tranche's unpaid periods rewrite_one_tranche_per is not supported "
       "yet"},
  };
  for (const Case &c : cases) {
    PostingDeal d(2);
    d.paid_block(d.tranches[1], 10.0, 1.0, 90.0);
    // The case's settings go in before the build, so that the fields it asks for are known when
    // the deal's record is laid out.
    c.set(d, &formula_mark);
    d.build(2, PostingDeal::kLastPer);
    const std::vector<std::string> got = d.post();
    ASSERT_FALSE(got.empty()) << c.message;
    // Only a part of the message is compared, so text around the named feature may differ.
    EXPECT_NE(got[0].find(c.message), std::string::npos) << got[0];
  }
}

// A tranche with a PY_BASIS formula takes the formula's value of the period as its basis, in
// place of what it held before, and its record's PY_BASIS_BAL shows it.
TEST(PayTranches, APriceYieldFormulaGivesThePeriodsBasis) {
  PostingDeal d(2);
  d.paid_block(d.tranches[1], 10.0, 1.0, 90.0);
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  const char *text = "2*45+10";
  // The text is parsed into a real expression because the posting has to evaluate it: 2 x 45 + 10
  // = 100. A failed parse returns null, and the assertion below then stops the test with the
  // parser's message.
  d.tranches[1].t_py_formula =
      pars_expr_full(text, nullptr, nullptr, msg, &pos, text, nullptr, nullptr);
  ASSERT_NE(d.tranches[1].t_py_formula, nullptr) << msg;
  d.tranches[1].t_py_basis = 7.0; // the basis an update file gave
  d.want({45}); // PY_BASIS_BAL
  // The request for the field and this flag both come before the build, so that the record has a
  // place for the basis.
  d.deal.store.has_py_basis = 1;
  d.build(2, PostingDeal::kLastPer);
  EXPECT_TRUE(d.post().empty());
  EXPECT_DOUBLE_EQ(d.tranches[1].t_py_basis, 100.0);
  EXPECT_DOUBLE_EQ(d.stored(1, kPer)[DSKIOFLD_PY_BASIS_BAL], 100.0);
  // The test owns the parsed formula and frees it after the last use; the pointer is cleared so
  // that the tranche does not keep a freed expression.
  free_expr_unlink(d.tranches[1].t_py_formula);
  d.tranches[1].t_py_formula = nullptr;
}

// A notional tranche: its notional blocks take their notional balances (here NOTIONAL WITH
// BLOCK 1, prorated: 500 x 900 / 1000), and a wholly notional tranche shows their sum by share.
TEST(PayTranches, NotionalTranchesCarryTheirBlocksNotionalBalances) {
  struct Case {
    int8_t type;
    double share, balance;
    const char *why;
  } cases[] = {
      {2, 1.0, 450.0, "every block notional: the notional balances' sum"},
      {2, 0.5, 225.0, "by the principal share"},
      {1, 1.0, 0.0, "some blocks notional: the tranche's balance stays as mapped"},
  };
  for (const Case &c : cases) {
    PostingDeal d(3);
    d.paid_block(d.tranches[1], 100.0, 1.0, 900.0);
    // The share is passed as the link's principal share, which also scales the balance. The block
    // starts with balance 0, so any amount seen later comes from its notional reference.
    block &io = d.paid_block(d.tranches[2], 0.0, 1.0, 0.0, c.share);
    io.blk_origbal = 500.0;
    io.blk_notional = 3;
    // The list refers to block 1, tranche 1's block with balance 900, and ends with -1, which
    // names no block.
    int32_t refs[] = {1, -1};
    io.blk_notional_list = refs;
    io.blk_notional_group = -1;
    d.tranches[2].t_notional_type = c.type;
    EXPECT_EQ(d.post(), std::vector<std::string>{}) << c.why;
    // The block takes its full 450 whatever the link's share; the share applies only when the
    // tranche adds up its blocks, giving 450 x 0.5 = 225. With type 1 that sum is not taken, and
    // the tranche keeps the 0 mapped earlier.
    EXPECT_DOUBLE_EQ(io.blk_curbal, 450.0) << c.why;
    EXPECT_DOUBLE_EQ(d.tranches[2].t_bal, c.balance) << c.why;
    // The list is an array local to this pass and is gone before the deal is destroyed, so the
    // block must not keep pointing at it.
    io.blk_notional_list = nullptr;
  }
}

}  // namespace
