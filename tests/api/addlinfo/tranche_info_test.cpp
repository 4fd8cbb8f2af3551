// The tranche information requests against the tranches of TRINFO: the tranche number rule,
// the reported values of its identifier records, identifier lists, dates, amounts and rates,
// the deal-wide update facts, and the requests not supported yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "clock/tranche_dates.h"
#include "deal/record/deal.h"

namespace {

// Exercises tranche information requests on a loaded deal, from valid and refused tranche numbers
// to requests answered with a "not supported yet" message. Each test builds its own deal, writes
// the request's inputs into the shared info block, calls ask with a code and usually a tranche
// number, and then reads the return code, the result fields or the message. Because ask works on
// the live deal, several tests first change tranche, clock or collateral fields directly to reach
// a case the loaded deal does not have.
constexpr double kNotReported = 8888888.0;
// The two NA values mark a result field that the request did not fill, so a test can tell "no
// answer here" from a real 0.
constexpr int32_t kIntNa = OCMOADDLINFO_RETVAL_INT_NA;
constexpr double kDblNa = OCMOADDLINFO_RETVAL_DBL_NA;

struct TrancheDeal : RequestDeal {
  TrancheDeal() : RequestDeal("TRINFO") {}
  // Takes the same number the requests take, with 0 for the residual, and does no range check of
  // its own. It returns the deal's own tranche, not a copy, so a write through it is visible to
  // the next ask.
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
};

TEST(TrancheInfo, TrancheNumbersFromTheResidualToTheLast) {
  TrancheDeal t;
  const int32_t last = t.d.deal()->items.cmo_ntranches;
  // Pins the count, so the accepted numbers run from 0 to 3 and last + 1 below is 4, the first
  // number past the end.
  ASSERT_EQ(last, 3);
  for (int no : {0, 1, last}) EXPECT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_INTPMT, no), 0) << no;
  for (int no : {-1, last + 1, 9999}) {
    EXPECT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_INTPMT, no), 1) << no;
    EXPECT_EQ(t.msg(), "Invalid trnum passed - " + std::to_string(no));
  }
}

// A's identifier record reports five values and no payment date.
TEST(TrancheInfo, ReportedValues) {
  TrancheDeal t;
  // The index in this vector is the slot number passed in inpval_int. Slots 0 and 1 must agree
  // with the separate interest and principal requests, and slot 5 is the payment date, which holds
  // the not-reported value until the test sets one.
  const std::vector<double> a = {20833.33, 150000.0, 12.5, 7.25, 3.0, kNotReported};
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_INTPMT, 1), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, a[0]);
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_PRINPMT, 1), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, a[1]);
  for (int slot = 0; slot < 6; ++slot) {
    t.info().inpval_int = slot;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_VALUES, 1), 0) << slot;
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, a[static_cast<size_t>(slot)]) << slot;
    // A single slot answers only in retval_dbl, so the integer result must stay at its NA value.
    EXPECT_EQ(t.info().retval_int, kIntNa);
  }
  // The value 6 is not a slot but asks for all six at once: the count comes back in retval_int,
  // the values in retval_vdbl, and retval_dbl stays NA.
  t.info().inpval_int = 6;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_VALUES, 1), 0);
  EXPECT_EQ(t.info().retval_int, 6);
  EXPECT_EQ(std::vector<double>(t.info().retval_vdbl, t.info().retval_vdbl + 6), a);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, kDblNa);

  // A reported payment date is given as it is.
  t.tr(1).t_pmt_date = 20240226.0;
  t.info().inpval_int = 5;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_VALUES, 1), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 20240226.0);

  // The accepted range is 0 to 6, so -1 and 7 are the nearest values outside it.
  for (int slot : {-1, 7}) {
    t.info().inpval_int = slot;
    EXPECT_EQ(t.ask(OCMOADDLINFO_TR_REPORTED_VALUES, 1), 1) << slot;
    EXPECT_EQ(t.msg(), "bad inpval_int value");
  }
  t.info().inpval_int = 0;
}

TEST(TrancheInfo, IdentifierListsAndTexts) {
  TrancheDeal t;
  struct Case {
    int code;
    int tranche;
    std::vector<std::string> list;
  } cases[] = {
      {OCMOADDLINFO_TR_ALT_CUSIPS, 1, {"037833100"}},
      {OCMOADDLINFO_TR_ISINS, 1, {"US0378331005"}},
      {OCMOADDLINFO_TR_CINS, 1, {}},
      {OCMOADDLINFO_TR_ALT_CUSIPS, 2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(t.ask(c.code, c.tranche), 0) << t.msg();
    ASSERT_EQ(t.info().retval_int, static_cast<int32_t>(c.list.size()));
    // An empty list gives null for both pointers, so the loop must move on before it reads the
    // first entry.
    if (c.list.empty()) {
      EXPECT_EQ(t.info().retval_vstr, nullptr);
      EXPECT_EQ(t.info().retval_ptr, nullptr);
      continue;
    }
    EXPECT_EQ(std::string(t.info().retval_vstr[0]), c.list[0]);
    EXPECT_STREQ(t.info().retval_ptr, c.list[0].c_str());
    // Compares addresses, not text: the two strings are equal but must be stored separately.
    EXPECT_NE(t.info().retval_ptr, t.info().retval_vstr[0]) << "the first entry is a copy";
  }
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COMMENT, 2), 0);
  EXPECT_STREQ(t.info().retval_ptr, "Second sequential class");
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COMMENT, 1), 0);
  EXPECT_EQ(t.info().retval_ptr, nullptr);
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_RATING_WATCH, 1), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CURRENCY, 1), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  EXPECT_EQ(t.info().retval_int, kIntNa);
}

// B gives its own legal maturity; A and C fall back on the deal's terminate date, then on the
// date of their identifier record; a pseudo tranche has none.
TEST(TrancheInfo, LegalMaturityAndItsOrigin) {
  TrancheDeal t;
  cmo_clock &clock = t.d.deal()->clock;
  // The origin is 0 for the tranche's own date, 1 for a fallback and -1 for none. Tranche 2 keeps
  // 20540125 even with a terminate date of 20500101. Tranche 1 gives 20500101 when that is set and
  // 20240101 when it is 0, both with origin 1. Tranche 3 has no record date, so without a
  // terminate date it gets -1 and 0.
  struct Case {
    int tranche;
    int32_t terminate;
    int8_t kind;
    int32_t origin;
    int32_t date;
  } cases[] = {
      {2, 0, CMO_TK_ORDINARY, 0, 20540125},        {2, 20500101, CMO_TK_ORDINARY, 0, 20540125},
      {1, 20500101, CMO_TK_ORDINARY, 1, 20500101}, {1, 0, CMO_TK_ORDINARY, 1, 20240101},
      {3, 0, CMO_TK_ORDINARY, -1, 0},              {3, 20500101, CMO_TK_EXCHANGE, 1, 20500101},
      {1, 20500101, CMO_TK_COLLATERAL, -1, 0},     {1, 20500101, CMO_TK_CLASS, -1, 0},
  };
  const int32_t saved = clock.terminate_date;
  for (const Case &c : cases) {
    clock.terminate_date = c.terminate;
    // The cases share one deal, so the kind is saved and put back each round; otherwise a
    // collateral or class kind would carry over to a later case on the same tranche.
    const int8_t kind = t.tr(c.tranche).t_kind;
    t.tr(c.tranche).t_kind = c.kind;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_LEGAL_MATURITY, c.tranche), 0);
    EXPECT_EQ(t.info().retval_int, c.origin) << c.tranche << " " << c.terminate;
    EXPECT_EQ(t.info().retval_long, c.date) << c.tranche << " " << c.terminate;
    t.tr(c.tranche).t_kind = kind;
  }
  clock.terminate_date = saved;
}

TEST(TrancheInfo, AmountsAndRates) {
  TrancheDeal t;
  // An ordinary tranche gives its rate field; a collateral tranche's rate is not built yet.
  t.tr(2).t_coupon = 5.25;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_RATE, 2), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 5.25);
  t.tr(2).t_kind = CMO_TK_COLLATERAL;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_RATE, 2), 1);
  EXPECT_EQ(t.msg(),
            "Tranche request OCMOADDLINFO_TR_RATE of a collateral tranche is not supported yet");
  // The refusal depends on the kind alone, so the tranche is made ordinary again once it has been
  // checked.
  t.tr(2).t_kind = CMO_TK_ORDINARY;

  struct Case {
    int code;
    // A pointer to member lets one loop write a different field per case. Zero comes back as NA
    // for both amounts, as does the negative basis, while positive values are returned unchanged.
    double tranche::*field;
    double value, expected;
  } cases[] = {
      {OCMOADDLINFO_TR_CAB_BASIS, &tranche::t_cab_basis, 0.0, kDblNa},
      {OCMOADDLINFO_TR_CAB_BASIS, &tranche::t_cab_basis, -1.0, kDblNa},
      {OCMOADDLINFO_TR_CAB_BASIS, &tranche::t_cab_basis, 250000.0, 250000.0},
      {OCMOADDLINFO_TR_STATED_AMOUNT, &tranche::t_rep_balance, 0.0, kDblNa},
      {OCMOADDLINFO_TR_STATED_AMOUNT, &tranche::t_rep_balance, 4750000.0, 4750000.0},
  };
  for (const Case &c : cases) {
    t.tr(1).*c.field = c.value;
    ASSERT_EQ(t.ask(c.code, 1), 0);
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.code << " " << c.value;
  }
}

TEST(TrancheInfo, CouponDateIsTheTranchesPayDateOfThePeriod) {
  TrancheDeal t;
  for (int32_t period : {1, 2, 12}) {
    t.info().inpval_int = period;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON_DATE, 1), 0);
    // The expected date comes from the clock's own function for the same tranche and period, so
    // this checks that the request passes both on correctly.
    EXPECT_EQ(t.info().retval_long, cm_tr_coupdate(t.d.deal(), 1, period, 1)) << period;
  }
  t.info().inpval_int = 1;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON_DATE, 1), 0);
  // A fixed check that does not rely on the clock function: integer division by 100 drops the day,
  // so 20240226 would become 202402.
  EXPECT_EQ(t.info().retval_long / 100, 202402) << "the first pay month";
  t.info().inpval_int = 0;
}

TEST(TrancheInfo, DealWideUpdateFacts) {
  TrancheDeal t;
  cmop deal = t.d.deal();
  // For each code the row that changes nothing comes first, because the deal is shared and no
  // setting is undone; in the reverse order the expected 0 would fail.
  struct Case {
    int code;
    void (*set)(cmop);
    int32_t expected;
  } cases[] = {
      {OCMOADDLINFO_PARTIAL_CDU, [](cmop) {}, 0},
      {OCMOADDLINFO_PARTIAL_CDU, [](cmop x) { x->clock.latest_cdu_partial = 1; }, 1},
      {OCMOADDLINFO_GNMA_TAPE, [](cmop) {}, 0},
      {OCMOADDLINFO_GNMA_TAPE, [](cmop x) { x->coll.gnma_tape_id = 'B'; }, 'B'},
      {OCMOADDLINFO_HOMOGENEITY_SKIP, [](cmop) {}, 0},
      {OCMOADDLINFO_HOMOGENEITY_SKIP, [](cmop x) { x->clus.skip_homogeneity_check = 1; }, 1},
  };
  for (const Case &c : cases) {
    c.set(deal);
    // The deal has only three tranches, so 77 would be refused by a request that checks the
    // tranche number.
    ASSERT_EQ(t.ask(c.code, 77), 0) << c.code << ": the number is not read";
    EXPECT_EQ(t.info().retval_int, c.expected) << c.code;
  }
}

// The distribution mark of the history entry of the deal's current update.
TEST(TrancheInfo, DistributionOfTheCurrentUpdate) {
  TrancheDeal t;
  tranche &a = t.tr(1);
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CDU_DIST_REPORTED, 1), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  cmo_clock &clock = t.d.deal()->clock;
  // Without a history array the write below would go through a null pointer, and without a latest
  // update there is no date to make current, so the test stops here.
  if (!a.t_hist_dist || clock.latest_cdu_date == 0) GTEST_SKIP() << "no update history";
  // The index is the number of history dates, one past the last of them: with two dates, the
  // latest update's mark is in entry 2.
  const auto entry = static_cast<size_t>(clock.hist_cdu_dates.size());
  a.t_hist_dist[entry] = 1;
  // The request looks up the deal's current update, so the current date must equal the latest one
  // for the mark just written to be found.
  clock.cur_cdu_date = clock.latest_cdu_date;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CDU_DIST_REPORTED, 1), 0);
  EXPECT_EQ(t.info().retval_int, 1);
}

// Outside a taxable run the tax settings change nothing.
TEST(TrancheInfo, TaxSettingsOutsideATaxableRun) {
  TrancheDeal t;
  for (int code : {OCMOADDLINFO_SET_TR_TAX_ISSUE_PRICE100, OCMOADDLINFO_SET_TR_TAX_ISSUE_YIELD}) {
    t.info().inpval_dbl = 99.5;
    // Both codes must return 0 and leave no message, so a caller need not know whether a taxable
    // run is active.
    EXPECT_EQ(t.ask(code, 1), 0) << code;
    EXPECT_EQ(t.info().retval_msg, nullptr);
  }
  t.info().inpval_dbl = 0.0;
}

TEST(TrancheInfo, RequestsNotSupportedYet) {
  TrancheDeal t;
  struct Case {
    int code;
    const char *message;
  } cases[] = {
      {OCMOADDLINFO_TR_RATING_MD,
       "Tranche request Ratings by the deal's rating-agency list is not supported yet"},
      {OCMOADDLINFO_TR_CUR_RATINGS,
       "Tranche request Ratings by the deal's rating-agency list is not supported yet"},
      {OCMOADDLINFO_TR_REPORTED_VALUES2,
       "Tranche request OCMOADDLINFO_TR_REPORTED_VALUES2 is not supported yet"},
      {OCMOADDLINFO_TR_PY_FACTOR_LATEST_CDU,
       "Tranche request OCMOADDLINFO_TR_PY_FACTOR_LATEST_CDU is not supported yet"},
      {OCMOADDLINFO_SURPLUS_AMOUNT,
       "Tranche request OCMOADDLINFO_SURPLUS_AMOUNT is not supported yet"},
      {OCMOADDLINFO_PREVIOUS_MANAGERS,
       "Tranche request OCMOADDLINFO_PREVIOUS_MANAGERS is not supported yet"},
  };
  // Each refusal returns 1 with its exact text, and the two rating codes share one message. The
  // rate request that follows shows that a failure does not carry over into the next ask.
  for (const Case &c : cases) {
    EXPECT_EQ(t.ask(c.code, 1), 1) << c.code;
    EXPECT_EQ(t.msg(), c.message);
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_RATE, 1), 0) << "the next request works";
  }
  // The pool currency keeps the pool request's failure but succeeds itself.
  t.info().inpval_pip = t.d.deal()->run.pools;
  // The return code is 0 although a message is left behind, so here the code alone does not show
  // that the currency was not delivered.
  EXPECT_EQ(t.ask(OCMOADDLINFO_PI_CURRENCY), 0);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_GET_PI_INFO GET_PI_CURRENCY is not supported yet");
  t.info().inpval_pip = nullptr;
}

} // namespace
