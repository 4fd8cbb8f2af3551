// OCMOADDLINFO_GET_PI_INFO against the loans of POOLATTR: the attributes read from the parsed
// loans, those read from side records set up in the test, the failures of attributes that do not
// apply, the attributes not supported yet, delegation to the handle that owns the loan, and the
// next pay month of a pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/addlinfo/pool_attributes.h"
#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/amort_info.h"
#include "deal/record/deal.h"

namespace {

// Sends attribute requests for single loans through one helper: the pool goes into the request
// record, ocmo_addl_info runs with the attribute code, and the test reads the answer from that
// same record or the error text from msg(). Tests change fields of the parsed loans directly
// between requests, which works because the answers are read from those fields at request time. A
// test that uses this fixture opens its own deal, so its changes do not reach another test. The
// next-pay-month test needs no deal and calls cm_pip_next_pay_month on a pool built on the stack.
struct PoolDeal : RequestDeal {
  PoolDeal() : RequestDeal("POOLATTR") {}
  using RequestDeal::ask;
  // Asks attribute `attribute` of the loan.
  int ask(pool *pip, int attribute) {
    // The pool travels in the record, not as an argument, so it is set anew for every request. A
    // null pool is passed on as it is, which the refusal test relies on.
    info().inpval_pip = pip;
    return ocmo_addl_info(d.h, OCMOADDLINFO_GET_PI_INFO, attribute);
  }
  int ask(const char *name, int attribute) { return ask(loan(name), attribute); }
};

constexpr int32_t kIntNa = OCMOADDLINFO_RETVAL_INT_NA;
constexpr double kDblNa = OCMOADDLINFO_RETVAL_DBL_NA;

// What an attribute gives; a result it must not set is expected at its unset value.
struct Expect {
  // The defaults make a case strict about what it leaves out: {.dbl = 0.25} also demands that the
  // int and long results stay unset, and {} demands that all three do.
  int32_t i = kIntNa;
  double dbl = kDblNa;
  int32_t lng = OCMOADDLINFO_RETVAL_LONG_NA;
};

// Also requires that no message was left, so it suits successful requests only. The pointer and
// vector results are not compared here.
void expect_results(const OCMO_ADDL_INFO &r, const Expect &e) {
  EXPECT_EQ(r.retval_int, e.i);
  EXPECT_DOUBLE_EQ(r.retval_dbl, e.dbl);
  EXPECT_EQ(r.retval_long, e.lng);
  EXPECT_EQ(r.retval_msg, nullptr);
}

// Rates and terms from the loans' lines: gross rate = net coupon + servicing fee.
TEST(PoolAttributes, ReadTheParsedLoans) {
  // One deal serves all cases, so the table also shows that an answer does not linger: L2's
  // pre-modification fee sets the double to 0.375, and the next case, L1 with {}, expects it unset
  // again.
  PoolDeal t;
  struct Case {
    const char *loan;
    int attribute;
    Expect e;
  } cases[] = {
      {"L1", GET_PI_GROSSRATE, {.dbl = 5.5 + 0.25}},
      {"L2", GET_PI_GROSSRATE, {.dbl = 6.0 + 0.5}},
      {"L1", GET_PI_SERVFEE, {.dbl = 0.25}},
      {"L3", GET_PI_SERVFEE, {.dbl = 0.375}},
      {"L2", GET_PI_SPECIAL_SERVFEE_RATE, {.dbl = 0.125}},
      {"L1", GET_PI_SPECIAL_SERVFEE_RATE, {.dbl = 0.0}},
      {"L2", GET_PI_ARM_PREMOD_WAC, {.dbl = 7.25}},
      {"L2", GET_PI_ARM_PREMOD_SERVFEE, {.dbl = 0.375}},
      {"L1", GET_PI_ARM_PREMOD_WAC, {}},
      {"L1", GET_PI_ARM_PREMOD_SERVFEE, {}},
      {"L1", GET_PI_PREMOD_GROSSRATE, {}},
      {"L1", GET_PI_ORIGTERM, {.i = 360}},
      {"L3", GET_PI_ORIGTERM, {.i = 300}},
      {"L2", GET_PI_REMTERM, {.i = 300}},
      {"L1", GET_PI_IS_PAIDDOWN, {.i = 0}},
      {"L1", GET_PI_STATED_MATURITY, {.lng = 0}},
      {"L1", GET_PI_LOANSTAT_90_180, {.i = 0}},
      {"L1", GET_PI_WALA_SEASONED, {.i = 0}},
      {"L1", GET_PI_LOSS_AMOUNT, {.dbl = 0.0}},
      {"L1", GET_PI_TBA, {.i = 0}},
      {"L1", GET_PI_MEGA_KIND, {.i = 0}},
      {"L1", GET_PI_FORBEARANCE_METHOD, {.i = 0}},
      {"L1", GET_PI_UPFRONT_FEE, {.i = 0, .dbl = 0.0}},
      {"L1", GET_PI_BENEFIT_PROGRAM, {.i = 0}},
      // Codes that are no attribute answer with nothing.
      {"L1", -1, {}},
      {"L1", 29, {}},
      {"L1", 134, {}},
      {"L1", 136, {}},
      {"L1", 262, {}},
      {"L1", 264, {}},
      {"L1", 268, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.loan) + " attribute " + std::to_string(c.attribute));
    // A failed request ends the test here, since the results compared below would mean nothing;
    // the message tells why it failed.
    ASSERT_EQ(t.ask(c.loan, c.attribute), 0) << t.msg();
    expect_results(t.info(), c.e);
    EXPECT_EQ(t.info().retval_ptr, nullptr) << "no formula text";
  }
}

// A field at -1e20 counts as not set. A missing fee adds nothing, so 5.5 stays 5.5, but a missing
// coupon leaves the whole result unset even though the fee of 0.25 is known.
TEST(PoolAttributes, GrossRateOfEachSetPart) {
  PoolDeal t;
  pool *l1 = t.loan("L1");
  struct Case {
    double net, fee, gross;
  } cases[] = {
      {5.5, 0.25, 5.75},
      {5.5, -1e20, 5.5},
      {-1e20, 0.25, kDblNa},
  };
  for (const Case &c : cases) {
    l1->pi_wac = c.net;
    l1->pi_servfee = c.fee;
    ASSERT_EQ(t.ask(l1, GET_PI_GROSSRATE), 0);
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.gross) << c.net << " + " << c.fee;
  }
}

// The pre-modification copy of L3 keeps its own coupon; its servicing fee is the copy's.
TEST(PoolAttributes, PremodGrossRateReadsTheUnmodifiedCopy) {
  PoolDeal t;
  pool *l3 = t.loan("L3");
  ASSERT_NE(l3->pi_cmpiservp, nullptr);
  const pool *copy = l3->pi_cmpiservp->serv_unmodified_pip;
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(copy->pi_wac, 7.5);
  ASSERT_EQ(t.ask(l3, GET_PI_PREMOD_GROSSRATE), 0);
  // Applies the same rule as the gross rate itself, an unset fee counting as 0, so the expected
  // value holds whether or not the copy carries a fee.
  const double fee = copy->pi_servfee == -1e20 ? 0.0 : copy->pi_servfee;
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 7.5 + fee);
}

TEST(PoolAttributes, ForbearanceAmountsScaleByTheFactor) {
  PoolDeal t;
  pool *l2 = t.loan("L2");
  cmpiserv *s = l2->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  // With the factor 0.5 the three amounts 1000, 600 and 400 must come back as 500, 300 and 200.
  // They all differ, so a swapped or unscaled entry shows up.
  s->serv_forb_amount = 1000.0;
  s->serv_forb_loss = 600.0;
  s->serv_forb_nonpbal = 400.0;
  s->serv_forb_factor = 0.5;
  ASSERT_EQ(t.ask(l2, GET_PI_FORBEARANCE_AMT), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 500.0);
  ASSERT_NE(t.info().retval_vdbl, nullptr);
  // The vector holds the total, the loss part and the non-balance part, in that order, and its
  // first entry repeats retval_dbl. No count comes with it, as retval_int stays unset, so a reader
  // has to know that there are three entries.
  EXPECT_EQ(std::vector<double>(t.info().retval_vdbl, t.info().retval_vdbl + 3),
            (std::vector<double>{500.0, 300.0, 200.0}));
  EXPECT_EQ(t.info().retval_int, kIntNa);

  // A loan without servicing record has none.
  pool *l1 = t.loan("L1");
  cmpiserv *own = l1->pi_cmpiservp;
  // The record is only detached, not freed; the saved pointer puts it back at the end of the test.
  // The answer must then be three zeros rather than a missing vector.
  l1->pi_cmpiservp = nullptr;
  ASSERT_EQ(t.ask(l1, GET_PI_FORBEARANCE_AMT), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 0.0);
  EXPECT_EQ(std::vector<double>(t.info().retval_vdbl, t.info().retval_vdbl + 3),
            (std::vector<double>{0.0, 0.0, 0.0}));
  l1->pi_cmpiservp = own;
}

TEST(PoolAttributes, ForbearanceMethodFallsBackOnTheDealsDefault) {
  PoolDeal t;
  pool *l2 = t.loan("L2");
  struct Case {
    // A loan value of 0 means no choice of its own, so {0, 1} gives the deal's 1. A nonzero loan
    // value wins over the deal in both directions: {2, 1} gives 2 and {1, 2} gives 1.
    uint8_t loan, deal;
    int32_t method;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {2, 1, 2}, {1, 2, 1}};
  for (const Case &c : cases) {
    l2->pi_cmpiservp->serv_forb_treatment = c.loan;
    t.d.deal()->coll.forb_default_treatment = c.deal;
    ASSERT_EQ(t.ask(l2, GET_PI_FORBEARANCE_METHOD), 0);
    EXPECT_EQ(t.info().retval_int, c.method) << int(c.loan) << "/" << int(c.deal);
  }
}

// Flags of the loan and its servicing record.
TEST(PoolAttributes, FlagAttributes) {
  PoolDeal t;
  pool *l2 = t.loan("L2");
  cmpiserv *s = l2->pi_cmpiservp;
  // The parsed bits are kept so that the steps below can add one flag at a time to them and put
  // them back afterwards.
  const uint32_t flags = s->cmpiserv_flags;

  s->cmpiserv_flags = flags | CMO_SERV_SEASONED;
  ASSERT_EQ(t.ask(l2, GET_PI_WALA_SEASONED), 0);
  EXPECT_EQ(t.info().retval_int, 1);

  // This answer depends on a field of the deal, not of the loan: the same loan gives 1 for the
  // plain form and 0 for the P form.
  t.d.deal()->coll.loanstat_forms = CMO_LSTAT_FORM_PLAIN;
  ASSERT_EQ(t.ask(l2, GET_PI_LOANSTAT_90_180), 0);
  EXPECT_EQ(t.info().retval_int, 1);
  t.d.deal()->coll.loanstat_forms = CMO_LSTAT_FORM_P;
  ASSERT_EQ(t.ask(l2, GET_PI_LOANSTAT_90_180), 0);
  EXPECT_EQ(t.info().retval_int, 0);

  // The TBA checks run only if the loan has an attribute record; without one they are passed over
  // and the test goes on.
  if (loanattr *la = l2->pi_loanattrp) {
    la->la_tba = 1;
    // Drops the seasoned bit set above, so the answer 1 comes from la_tba alone. Adding the
    // maturity-date bit then turns the 1 into 2.
    s->cmpiserv_flags = flags;
    ASSERT_EQ(t.ask(l2, GET_PI_TBA), 0);
    EXPECT_EQ(t.info().retval_int, 1);
    s->cmpiserv_flags = flags | CMO_SERV_MATURITY_DATE;
    ASSERT_EQ(t.ask(l2, GET_PI_TBA), 0);
    EXPECT_EQ(t.info().retval_int, 2) << "a TBA loan whose remaining term is a date";
    la->la_tba = 0;
  }
  s->cmpiserv_flags = flags;

  pool *l1 = t.loan("L1");
  // A factor of 0 is what makes the loan paid down; the parsed loan answered 0 to the same
  // request.
  l1->pi_factor = 0.0;
  ASSERT_EQ(t.ask(l1, GET_PI_IS_PAIDDOWN), 0);
  EXPECT_EQ(t.info().retval_int, 1);
  l1->pi_factor = 1.0;
}

// Only a mega pool of a deal opened in mode 4, or of a mega-pool deal, has a mega kind; the
// servicing record's bits choose it.
TEST(PoolAttributes, MegaKind) {
  PoolDeal t;
  pool *l2 = t.loan("L2");
  cmpiserv *s = l2->pi_cmpiservp;
  const uint32_t bits = s->cmpiserv_flags2;
  struct Case {
    // The mode or the mega-pool deal flag opens the way, and pi_mega must be set as well;
    // otherwise the kind is 0 whatever the bits say. After that, bit 16 gives 2, 32 gives 3 and 64
    // gives 4. The value 48 has both 16 and 32 set and gives 2, so 16 must be tested before 32.
    // With none of these bits the kind is 99.
    uint8_t mode, mega_deal;
    int8_t mega;
    uint32_t flags2;
    bool with_serv;
    int32_t kind;
  } cases[] = {
      {4, 0, 1, 0, true, 99},   {4, 0, 1, 16, true, 2},  {4, 0, 1, 32, true, 3},
      {4, 0, 1, 64, true, 4},   {4, 0, 1, 48, true, 2},  {4, 0, 1, 16, false, 99},
      {4, 0, 0, 16, true, 0},   {1, 0, 1, 16, true, 0},  {1, 1, 1, 32, true, 3},
      {1, 1, 0, 32, true, 0},
  };
  for (const Case &c : cases) {
    t.d.deal()->open_mode = c.mode;
    t.d.deal()->clus.mega_pool_deal = c.mega_deal;
    l2->pi_mega = c.mega;
    s->cmpiserv_flags2 = c.flags2;
    // Without the record its bits cannot be read, so the kind is 99 even in the case where flags2
    // is 16.
    l2->pi_cmpiservp = c.with_serv ? s : nullptr;
    ASSERT_EQ(t.ask(l2, GET_PI_MEGA_KIND), 0);
    EXPECT_EQ(t.info().retval_int, c.kind) << int(c.mode) << " " << int(c.mega_deal) << " "
                                           << int(c.mega) << " " << c.flags2 << " "
                                           << c.with_serv;
  }
  l2->pi_cmpiservp = s;
  s->cmpiserv_flags2 = bits;
  l2->pi_mega = 0;
}

// Here retval_int is the number of entries in retval_vptr, each pointing to one pair of start
// month and amortization type. The pairs are copied out because the next request reuses the list's
// buffer.
std::vector<std::pair<int32_t, int32_t>> pairs_of(const OCMO_ADDL_INFO &r) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t k = 0; k < r.retval_int; ++k) {
    const auto *p = static_cast<const OCMO_INT_PAIR *>(r.retval_vptr[k]);
    out.emplace_back(p->first, p->second);
  }
  return out;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Without MIXED stages: the loan's type from month 1, and REGULAR after interest-only months.
TEST(PoolAttributes, AmortScheduleOfALoanWithoutStages) {
  PoolDeal t;
  pool *l1 = t.loan("L1");
  ASSERT_EQ(t.ask(l1, GET_PI_AMORT_SCHEDULE), 0);
  EXPECT_EQ(pairs_of(t.info()), (Pairs{{1, CMO_AMORT_REGULAR}}));
  // Kept to compare with the next answer: the list grows from one entry to two and must still
  // start at the same address.
  void **first_list = t.info().retval_vptr;
  l1->pi_amort_type = CMO_AMORT_NONE;
  // With 24 interest-only months the first regular month is 24 + 1 = 25. Once the count is back at
  // 0 there is no switch, and the loan's own type stands alone from month 1.
  l1->pi_noamort_mos = 24;
  ASSERT_EQ(t.ask(l1, GET_PI_AMORT_SCHEDULE), 0);
  EXPECT_EQ(pairs_of(t.info()), (Pairs{{1, CMO_AMORT_NONE}, {25, CMO_AMORT_REGULAR}}));
  EXPECT_EQ(t.info().retval_vptr, first_list) << "the list's buffer is reused";
  EXPECT_EQ(t.info().retval_vlong, nullptr) << "the records' buffer is not handed out";
  l1->pi_noamort_mos = 0;
  ASSERT_EQ(t.ask(l1, GET_PI_AMORT_SCHEDULE), 0);
  EXPECT_EQ(pairs_of(t.info()), (Pairs{{1, CMO_AMORT_NONE}}));
  l1->pi_amort_type = CMO_AMORT_REGULAR;
}

TEST(PoolAttributes, AttributesThatDoNotApplyFail) {
  PoolDeal t;
  struct Case {
    const char *loan;
    int attribute;
    int32_t inpval_int;
    const char *message;
  } cases[] = {
      {"L1", GET_PI_ASSETBACK_TYPE, 0,
       "OCMOADDLINFO_GET_PI_INFO: GET_PI_ASSETBACK_TYPE could be called only for re-remic "
       "POOL_INFO with REREMIC_CATEGORY=OCMODEALCAT_WHOLE_LOAN"},
      {"L1", GET_PI_REREMIC_CATEGORY, 0,
       "OCMOADDLINFO_GET_PI_INFO: GET_PI_REREMIC_CATEGORY could be called only for re-remic "
       "POOL_INFO "},
      {"L1", GET_PI_STL_NMON_TO_STATUS, 0,
       "OCMOADDLINFO_GET_PI_INFO: GET_PI_STL_NMON_TO_STATUS can only be called on student loan "
       "asset"},
      {"L1", GET_PI_WB_INFO_LEASE, 0,
       "OCMOADDLINFO_GET_PI_INFO: GET_PI_WB_INFO_LEASE can only be used on WB asset"},
      {"L1", GET_PI_WB_INFO, 3, "inpval_int must be 0"},
      {"L1", GET_PI_WB_INFO_LEASE, 3, "inpval_int must be 0"},
      {"L1", GET_PI_CURRENCY, 0, "OCMOADDLINFO_GET_PI_INFO GET_PI_CURRENCY is not supported yet"},
      {"L1", GET_PI_CUSIP, 0, "OCMOADDLINFO_GET_PI_INFO GET_PI_CUSIP is not supported yet"},
      {"L1", GET_PI_BBGID, 0, "OCMOADDLINFO_GET_PI_INFO GET_PI_BBGID is not supported yet"},
      {"L1", GET_PI_ACCRUEDINT, 0,
       "OCMOADDLINFO_GET_PI_INFO,GET_PI_ACCRUEDINT can only be called within a pool_cf callback "
       "function used by ocmo_get_collat_cf()"},
      {"L1", GET_PI_NEXT_PAYDATE, 0,
       "OCMO_DATE_CONVERT: conversion 10 (OCMODATE_MONTHS_TO_MATURITY) is not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attribute);
    // ask() writes only the pool, so inpval_int must be set before it and cleared after it; a
    // leftover 3 would make the later GET_PI_WB_INFO request fail.
    t.info().inpval_int = c.inpval_int;
    EXPECT_EQ(t.ask(c.loan, c.attribute), 1);
    // Only the first line of the message is compared. If there is no newline, find returns npos
    // and substr keeps the whole text.
    EXPECT_EQ(t.msg().substr(0, t.msg().find('\n')), c.message);
    t.info().inpval_int = 0;
    // The next request works.
    ASSERT_EQ(t.ask(c.loan, GET_PI_ORIGTERM), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, 360);
  }
  // Without whole-business record the income list is empty.
  ASSERT_EQ(t.ask("L1", GET_PI_WB_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(t.ask("L1", GET_PI_ARM), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr) << "no ARM steps";
}

TEST(PoolAttributes, MissingPoolIsRefused) {
  PoolDeal t;
  // The cast picks the pool overload; a bare nullptr would fit the loan-name overload equally well
  // and not compile.
  EXPECT_EQ(t.ask(static_cast<pool *>(nullptr), GET_PI_GROSSRATE), 1);
  EXPECT_EQ(t.msg(), " requires ocmo_addl_infop->inpval_pip != NULL (155)");
}

// A loan of another handle is answered there: results and messages live in that deal.
TEST(PoolAttributes, ALoanOfAnotherHandleIsAnsweredThere) {
  PoolDeal asking;
  PoolDeal owning;
  pool *theirs = owning.loan("L2");
  ASSERT_EQ(theirs->pi_ocmop, owning.d.h);
  // Both deals are read from the same source and have an L2 at 6.0, so changing the owner's coupon
  // shows which loan was read: 4.5 from the owner, 6.5 from the asking deal.
  theirs->pi_wac = 4.0;
  ASSERT_EQ(asking.ask(theirs, GET_PI_GROSSRATE), 0);
  EXPECT_DOUBLE_EQ(asking.info().retval_dbl, 4.0 + 0.5);

  EXPECT_EQ(asking.ask(theirs, GET_PI_STL_NMON_TO_STATUS), 1);
  // Compares addresses, not text: the asking record points into the owner's message buffer, so the
  // message has to be read while the owning deal is still open. The forbearance vector below is
  // lent out in the same way.
  EXPECT_EQ(asking.info().retval_msg, owning.d.deal()->retval_buffs.msg);
  EXPECT_EQ(owning.info().retval_msg, nullptr) << "the owner's record is cleared";

  ASSERT_EQ(asking.ask(theirs, GET_PI_FORBEARANCE_AMT), 0);
  EXPECT_EQ(static_cast<void *>(asking.info().retval_vdbl),
            owning.d.deal()->retval_buffs.slots[CMO_RETVAL_VDBL].buf);
}

// The pool period of the next payment.
TEST(PoolAttributes, NextPayMonth) {
  struct Case {
    bool with_serv;
    // The payment interval is 12 / per_year months, and the result is remterm modulo that
    // interval, or a whole interval when nothing is left over: 125 mod 6 = 5, but 120 mod 3 = 0
    // gives 3. A prefund period is taken off the term first and added to the result: 2 + (120 - 2)
    // mod 3 = 3. A given nextpay replaces the calculation, so 2 is returned where 120 would give
    // 3.
    int32_t per_year, prefund, nextpay, remterm, month;
  } cases[] = {
      {false, 0, 0, 0, 118, 1},
      {true, 12, 0, 0, 118, 1},
      {true, 4, 0, 0, 118, 1}, // 118 mod 3
      {true, 4, 0, 0, 120, 3}, // a whole quarter to go
      {true, 4, 0, 2, 120, 2}, // the given months to the next payment
      {true, 4, 2, 0, 120, 3}, // 2 + 118 mod 3
      {true, 4, 3, 0, 120, 6}, // 3 + 117 mod 3 is the prefund end: a quarter later
      {true, 0, 0, 0, 120, 1}, // no frequency: monthly
      {true, 2, 0, 0, 125, 5}, // semi-annual
  };
  for (const Case &c : cases) {
    // Both records start zeroed, so the month can depend only on the fields set below.
    cmpiserv s{};
    s.cmpiserv_pmts_per_year = c.per_year;
    s.cmpiserv_prefund_nmos = c.prefund;
    s.cmpiserv_nextpay_mos = c.nextpay;
    pool p{};
    p.pi_remterm = c.remterm;
    p.pi_cmpiservp = c.with_serv ? &s : nullptr;
    EXPECT_EQ(cm_pip_next_pay_month(&p), c.month)
        << c.per_year << " " << c.prefund << " " << c.nextpay << " " << c.remterm;
  }
}

TEST(PoolAttributes, NoPaymentDateForAPaidDownPool) {
  PoolDeal t;
  pool *l1 = t.loan("L1");
  // With a factor of 1 this request fails in the date conversion, as the failure table expects. A
  // paid-down pool must get its answer before that step, and the answer is date 0, not the unset
  // value.
  l1->pi_factor = 0.0;
  ASSERT_EQ(t.ask(l1, GET_PI_NEXT_PAYDATE), 0);
  EXPECT_EQ(t.info().retval_long, 0);
  l1->pi_factor = 1.0;
}

} // namespace
