// The deal-clock codes of ocmo_date_convert on a monthly deal paying on the 25th with collateral
// paying on the 1st, payment rules every third period and determination on the 15th.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_dates.h"
#include "clock/deal_clock.h"
#include "clock/clock_fixture.h"

namespace {

// Drives ocmo_date_convert as a caller would, through the handle with a numeric code and one
// value, and checks both the number returned and the message left behind. The fixture's base
// constructor sets up the deal clock first; its own body then adds a determination day and a block
// that pays on a different day from the deal. A failed conversion returns 0 and explains itself
// only through the message, so the error tests look at both.
struct ConvertDeal : ClockDeal {
  block first;
  ConvertDeal() : ClockDeal(20050125, 1, 3) {
    // Written after the clock has been set up, which is enough because the determination day is
    // read when a date is converted.
    deal.clock.dci.dci_collat_determination_day = 15;
    // The block pays on the 28th and the deal on the 25th, so an accrual start shows which of the
    // two pay days was used.
    first.blk_base_stage.stage_nextpay = 20050128;
    first.blk_dated_date = 20050101;
    cm_setup_block_abs_clock_info(&deal, &first);
    deal.items.cmo_blkp_list = &first;
  }
  // Both pointers are null, so no tranche is named and an accrual start is taken from the deal's
  // first block.
  int32_t convert(int32_t code, int32_t v) {
    return ocmo_date_convert(&handle, code, v, nullptr, nullptr);
  }
};

TEST(DateConvertClock, ClockCodes) {
  ConvertDeal t;
  struct Case {
    int32_t code, v, expected;
    const char *reason;
  };
  // Rules run in periods 1, 4, 7 and so on, so the next rule date after 10 February is period 4's,
  // 25 April. A loan paying on 28 February has missed that month's deal payment and goes out on 25
  // March, hence the March update. For accrual starts, 25 March stays in the March period although
  // the block pays on the 28th, while 1 April is taken as a late March payment; both accrue from
  // 28 February.
  const Case cases[] = {
      {OCMODATE_NEXT_DEALPAYDATE, 20050210, 20050225, "next deal pay date"},
      {OCMODATE_NEXT_DEALPAYDATE, 20041210, 20050125, "not before the first pay date"},
      {OCMODATE_DEALPAYDATE_TO_CDUDATE, 20050325, 20050301, "update month"},
      {OCMODATE_CDUDATE_TO_DEALPAYDATE, 20050301, 20050325, "its deal pay date"},
      {OCMODATE_COLLPAYDATE_TO_CDUDATE, 20050301, 20050301, "collateral on the 1st"},
      {OCMODATE_CDUDATE_TO_COLLPAYDATE, 20050301, 20050301, "and back"},
      {OCMODATE_LOANPAYDATE_TO_CDUDATE, 20050310, 20050301, "a loan paying before the 25th"},
      {OCMODATE_LOANPAYDATE_TO_CDUDATE, 20050228, 20050301, "a loan paying after the 25th"},
      {OCMODATE_DEALPAYDATE_TO_CURPER, 20050325, 3, "period"},
      {OCMODATE_CURPER_TO_DEALPAYDATE, 3, 20050325, "pay date of the period"},
      {OCMODATE_CDUDATE_TO_CURPER, 20050301, 3, "period of an update month"},
      {OCMODATE_DEALPAYDATE_TO_DETERMDATE, 20050325, 20050315, "determination date"},
      {OCMODATE_COLLPAYDATE_TO_DETERMDATE, 20050301, 20050315, "from the collateral pay date"},
      {OCMODATE_NEXT_PAYRULE_DEALPAYDATE, 20050210, 20050425, "periods 2 and 3 run no rules"},
      {OCMODATE_NEXT_PAYRULE_DEALPAYDATE, 20041210, 20050125, "the first pay date qualifies"},
      {OCMODATE_IS_PAYRULE_CURPER, 4, 1, "pay-rule period"},
      {OCMODATE_IS_PAYRULE_CURPER, 3, 0, "not a pay-rule period"},
      {OCMODATE_DEALPAYDATE_TO_ACCRUAL_START, 20050328, 20050228, "the block's own pay date"},
      {OCMODATE_DEALPAYDATE_TO_ACCRUAL_START, 20050325, 20050228, "before the block's day"},
      {OCMODATE_DEALPAYDATE_TO_ACCRUAL_START, 20050401, 20050228,
       "day 1 against pay day 28: the March period"},
      {OCMODATE_DEALPAYDATE_TO_ACCRUAL_START, 20050128, 20050101, "first period: dated date"},
  };
  for (const Case &c : cases) EXPECT_EQ(t.convert(c.code, c.v), c.expected) << c.reason;
  // Zero is also a proper answer, as for period 3 in the pay-rule question, so only an empty
  // message shows that no conversion failed.
  EXPECT_EQ(t.msg(), "") << "no error on the way";
}

TEST(DateConvertClock, AccrualStartOfAMissingTranche) {
  ConvertDeal t;
  // The last argument is an untyped pointer; for this code it leads to a tranche number.
  int32_t tranche_no = 1;
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_DEALPAYDATE_TO_ACCRUAL_START, 20050325,
                              nullptr, &tranche_no),
            0);
  EXPECT_EQ(t.msg(), "Bad tranche# 1 ") << "the deal has no tranche 1";
}

// The pool conversions are not built: with the clock set up, each says so by
// its code and name rather than blaming the clock.
TEST(DateConvertClock, CodesNotBuiltSaySo) {
  ConvertDeal t;
  struct Case {
    int32_t code;
    const char *name;
  } cases[] = {
      {10, "OCMODATE_MONTHS_TO_MATURITY"},      {11, "OCMODATE_MATURITY_TO_MONTHS"},
      {12, "OCMODATE_MONTHS_TO_BACKDATE"},      {13, "OCMODATE_BACKDATE_TO_MONTHS"},
      {14, "OCMODATE_MONTHS_TO_ORIG_MATURITY"}, {15, "OCMODATE_ORIG_MATURITY_TO_MONTHS"},
      {16, "OCMODATE_MONTHS_TO_ISSUE"},         {17, "OCMODATE_ISSUE_TO_MONTHS"},
      {18, "OCMODATE_MONTHS_TO_DEAL_ISSUE"},    {19, "OCMODATE_DEAL_ISSUE_TO_MONTHS"},
      {20, "OCMODATE_MONTHS_TO_PMT_RESET"},     {21, "OCMODATE_PMT_RESET_TO_MONTHS"},
      {22, "OCMODATE_MONTHS_TO_INT_RESET"},     {23, "OCMODATE_INT_RESET_TO_MONTHS"},
      {26, "OCMODATE_CDUDATE_TO_LOANPAYDATE"},  {31, "OCMODATE_CDUDATE_TO_BD_ADJ_POOLPAYDATE"},
  };
  // Text this time, where the accrual start passes a number: what the last argument points to
  // depends on the code.
  char pool_or_tranche[16] = "A1";
  for (const Case &c : cases) {
    // All codes share one handle and the whole text is compared, so each failure must replace the
    // message before it and not add to it.
    EXPECT_EQ(ocmo_date_convert(&t.handle, c.code, 20050301, nullptr, pool_or_tranche), 0)
        << c.name;
    EXPECT_EQ(t.msg(), "OCMO_DATE_CONVERT: conversion " + std::to_string(c.code) + " (" +
                           c.name + ") is not supported yet");
  }
}

TEST(DateConvertClock, UnknownAnchor) {
  // Built without a date, so no set-up has run. The message names the clock function that found
  // the anchor missing, not the conversion that was called.
  ClockDeal t;
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_CURPER_TO_DEALPAYDATE, 3, nullptr, nullptr), 0);
  EXPECT_EQ(t.msg(), "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet");
}

} // namespace
