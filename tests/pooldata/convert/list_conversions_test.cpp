// The geographic rows, balloon extensions, amounts and switch words of POOLPIPE pools in the
// connection: balances carried forward by the factors, extension kinds, losses and prepayments
// as fractions of the face, shortfalls as amounts or rates, and the inherit and balloon words.
#include "pooldata/convert/list_conversions.h"

#include <gtest/gtest.h>

#include "api/ocmo.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "pooldata/convert/raw_pool.h"
#include "pooldata/convert/rpi_to_mpl.h"

namespace {

// The state balances may be lag months older than the pool's data. They are multiplied by the
// forward factor over the factor of their own month, 1000 * 0.4 / 0.5 = 800. When that month's
// factor is 0 the division is impossible, and the state's percentage of the forward balance is
// used: 200000 * 0.4 * 10 / 100 = 8000.
TEST(PoolGeoRpiToMpl, BalancesOfAnEarlierMonthAreCarriedForward) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},       {"GEO_STATE", "CHAR", 2},
                                       {"GEO_CURBAL", "FLOAT", 12},   {"GEO_CURBAL_PCT", "FLOAT", 8},
                                       {"GEO_LOAN_COUNT", "INT", 4}};
  struct Case {
    int32_t lag;
    double month_factor, fwd_factor;
    const char *row;
    double balance;
    const char *why;
  } cases[] = {
      {0, 0.5, 0.4, "123456|CA|1000|10|3", 1000, "same month: as read"},
      {2, 0.5, 0.4, "123456|CA|1000|10|3", 800, "scaled by 0.4 / 0.5"},
      {2, 0.5, 0.0, "123456|CA|1000|10|3", 0, "no forward factor"},
      {2, 0.0, 0.4, "123456|CA|1000|10|3", 200000 * 0.4 * 10 / 100, "paid off: share of original"},
      {2, 0.0, 0.4, "123456|CA|1000||3", 1000, "paid off without a share: as read"},
  };
  for (const Case &k : cases) {
    raw_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << k.why;
    p.c->mpl_geo_lag = k.lag;
    // The factor is stored at the index of the lag, since the conversion looks up the balances'
    // own month there. For lag 0 the balance stays as read although 0.5 and 0.4 differ.
    p.c->mpl_factors[k.lag] = k.month_factor;
    p.c->mpl_fwd_factor = k.fwd_factor;
    p.c->mpl_origbal = 200000;
    EXPECT_EQ(pool_geo_rpi_to_mpl(p.c.m, p.r()), 0);
    ASSERT_NE(p.c->mpl_geop, nullptr) << k.why;
    EXPECT_DOUBLE_EQ(p.c->mpl_geop->GEO_CURBAL, k.balance) << k.why;
    EXPECT_STREQ(p.c->mpl_geop->GEO_STATE, "CA") << k.why;
    EXPECT_EQ(p.c->mpl_geop->GEO_LOAN_COUNT, 3) << k.why;
    EXPECT_EQ(p.c->mpl_geop->next, nullptr) << k.why;
  }
}

// The records become list entries in their own order. REGULAR gives kind 0 and NONE gives 2, while
// DEFAULT and an unrecognised word both give 99; a missing coupon increase counts as 0.
TEST(PoolBalloonExtRpiToMpl, ExtensionsWithTheirAmortisationKinds) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"BALLOON_EXT_MONTH", "INT", 4},
                                       {"BALLOON_EXT_COUP_INC", "FLOAT", 8},
                                       {"BALLOON_EXT_AMORT", "CHAR", 10}};
  raw_pool p(fields, {"123456|6|0.5|REGULAR", "123456|12||NONE", "123456|18|1|DEFAULT",
                      "123456|24||OTHER"});
  ASSERT_TRUE(p.read());
  pool_balloon_ext_rpi_to_mpl(p.c.m, p.r());
  pool_balloon_ext_rpi_to_mpl(p.c.m, p.r()); // again: the list is rebuilt, not doubled
  const struct {
    int32_t month, kind;
    double coup_inc;
  } expected[] = {{6, 0, 0.5}, {12, 2, 0.0}, {18, 99, 1.0}, {24, 99, 0.0}};
  // The stored count and the list are checked separately, because a rebuild has to reset both.
  ASSERT_EQ(p.c->mpl_n_balloon_ext, 4);
  const mpl_balloon_ext_entry *e = p.c->mpl_balloon_ext;
  for (const auto &x : expected) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->BALLOON_EXT_MONTH, x.month);
    EXPECT_EQ(e->amort_kind, x.kind) << x.month;
    EXPECT_DOUBLE_EQ(e->BALLOON_EXT_COUP_INC, x.coup_inc) << x.month;
    e = e->next;
  }
  // After four entries the list must end, which a count alone would not prove.
  EXPECT_EQ(e, nullptr);
}

// Stage K over a pool of face 100,000 whose factor fell from 0.9 to 0.8 (10,000 paid).
TEST(RawPoolToMasterList, AmountsBecomeFractionsOfTheFace) {
  // Amounts are divided by the face: the loss of 500 becomes 0.005. The prepayment, when not
  // given, is the paid principal less the scheduled part, 10000 - 4000 = 6000 or 0.06, and 0.055
  // when the loss is taken off too. Without a scheduled amount it is 0, not the whole 10000. A
  // remainder of 0.005 dollars is under a cent and counts as 0.
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8},          {"ORIGBAL", "FLOAT", 12},       {"FACTOR", "FLOAT", 8},
      {"CURNET", "FLOAT", 8},          {"NETLOSS", "FLOAT", 12},       {"SCHEDAMT", "FLOAT", 12},
      {"PREPAMT", "FLOAT", 12},        {"ADJUST_PREPAY_WITH_LOSS", "INT", 4},
      {"LOSS_IS_CARRYOVER", "INT", 4}, {"INTSHORT", "FLOAT", 8},       {"INTPMT", "FLOAT", 12},
      {"CFSHORT", "FLOAT", 8},         {"FC_PROFIT", "FLOAT", 8}};
  struct Case {
    const char *row;
    double netloss, prepamt, intshort_rate, intshort;
    const char *why;
  } cases[] = {
      {"123456|100000|0.8|6|500|4000|||0|||12|3", 0.005, 0.06, 0, 0,
       "prepaid = paid less scheduled"},
      {"123456|100000|0.8|6|500|4000||1|0|||12|3", 0.005, 0.055, 0, 0,
       "the prepayment lowered by the loss"},
      {"123456|100000|0.8|6|500|4000|2500||0|||12|3", 0.005, 0.025, 0, 0,
       "a given prepayment wins"},
      {"123456|100000|0.8|6|500|9999.995|||0|||12|3", 0.005, 0.0, 0, 0,
       "within a cent of the paid principal"},
      {"123456|100000|0.8|6|500||||3|||12|3", 0.005 - 0.001, 0.0, 0, 0,
       "carried loss taken off"},
      {"123456|100000|0.8|6|||||0|50||12|3", 0, 0, 50 / (100000 * 0.06 / 12), 0,
       "a shortfall as a rate of the month's interest"},
      {"123456|100000|0.8|6|||||0|50|400|12|3", 0, 0, 0, 50, "the interest given: an amount"},
  };
  for (const Case &k : cases) {
    raw_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << k.why;
    // The previous factor supplies the paid principal. The carried loss is set for each case but
    // lowers the result only where LOSS_IS_CARRYOVER is 3; with 0 the loss stays at 0.005.
    p.c->mpl_prev_factor = 0.9;
    p.c->mpl_loss_carried = 0.001;
    p.c->mpl_intpmt = -1e29; // no interest payment known, as a request's clean leaves it
    ASSERT_EQ(pool_rpi_to_mpl_maybe_ovr(p.c.m, p.r(), 0), 0) << k.why << p.c.msg();
    // A tolerance is needed because 0.9 - 0.8 is not exact in binary floating point.
    EXPECT_NEAR(p.c->mpl_netloss, k.netloss, 1e-12) << k.why;
    EXPECT_NEAR(p.c->mpl_prepamt, k.prepamt, 1e-12) << k.why;
    // Without an interest payment the shortfall of 50 is divided by a month's interest on the
    // face, 100000 * 0.06 / 12 = 500, giving 0.1. With one it stays an amount, so just one of the
    // two fields is filled.
    EXPECT_NEAR(p.c->mpl_intshort_rate, k.intshort_rate, 1e-12) << k.why;
    EXPECT_DOUBLE_EQ(p.c->mpl_intshort, k.intshort) << k.why;
    // The cash flow shortfall and the foreclosure profit are stored as read and not divided by the
    // face.
    EXPECT_DOUBLE_EQ(p.c->mpl_cfshort, 12) << k.why;
    EXPECT_DOUBLE_EQ(p.c->mpl_fc_profit, 3) << k.why;
  }
}

// One word can set both inherit switches: TERM_ATTR_INFO turns them on and FORCE_OFF sets them to
// 2. An unrecognised word changes nothing and raises no error.
TEST(RawPoolToMasterList, InheritAndBalloonScheduleWords) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"INHERIT_CDH_INFO", "CHAR", 20},
                                       {"BALLOONSCHED", "CHAR", 20}};
  struct Case {
    const char *row;
    int32_t term_before, term, attr, sched;
  } cases[] = {
      {"123456|ATTR_INFO|ALL", 0, 0, 1, 4},
      {"123456|TERM_ATTR_INFO|ZERO", 2, 2, 1, 3}, // a forced-off switch stays off
      {"123456|FORCE_OFF|REMAIN", 0, 2, 2, 1},
      {"123456|OTHER|OTHER", 0, 0, 0, -1},
  };
  for (const Case &k : cases) {
    raw_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << k.row;
    // A switch at 2 has been forced off and outranks a later request to turn it on, so the second
    // case keeps 2 for the terms while the attributes become 1.
    p.c->mpl_inherit_term_info = k.term_before;
    p.c->mpl_balloonsched = -1; // not given, as a request's clean leaves it
    ASSERT_EQ(pool_rpi_to_mpl_maybe_ovr(p.c.m, p.r(), 0), 0) << k.row << p.c.msg();
    EXPECT_EQ(p.c->mpl_inherit_term_info, k.term) << k.row;
    EXPECT_EQ(p.c->mpl_inherit_attr_info, k.attr) << k.row;
    EXPECT_EQ(p.c->mpl_balloonsched, k.sched) << k.row;
  }
}

} // namespace

namespace {

// CURSERV_INCL_MASTER says that the servicing rate contains a fee which must come off. The same
// row is converted without and with a deal handle, since the fee is sought only through the deal.
TEST(RawPoolToMasterList, ServicingIncludingFeesNeedsTheDealsFeeRecords) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"CURWAC", "FLOAT", 8},
                                       {"CURSERV", "FLOAT", 8},
                                       {"CURSERV_INCL_MASTER", "INT", 4}};
  raw_pool alone(fields, {"123456|6.5|0.5|1"});
  ASSERT_TRUE(alone.read());
  ASSERT_EQ(pool_rpi_to_mpl_maybe_ovr(alone.c.m, alone.r(), 0), 0) << alone.c.msg();
  EXPECT_DOUBLE_EQ(alone.c->mpl_curserv, 0.5) << "without a deal the fee is 0";

  raw_pool dealt(fields, {"123456|6.5|0.5|1"});
  ASSERT_TRUE(dealt.read());
  OCMO handle{};
  // A non-null handle is enough to take the deal path; its contents are all zero.
  dealt.c->mpl_ocmop = &handle;
  try {
    pool_rpi_to_mpl_maybe_ovr(dealt.c.m, dealt.r(), 0);
    // Reached only if the conversion returns normally, which would mean a rate still containing
    // the fee was accepted silently. An exception of another type is not caught here and fails the
    // test as well.
    ADD_FAILURE() << "the servicing rate kept the master servicer's fee";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(),
                 "Lowering a POOLPIPE servicing rate by the deal's fee records is not supported yet");
  }
}

} // namespace

namespace {

TEST(PoolAnnualRpiToMpl, TheYearsFactorsFromTheAsofMonthBack) {
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8},           {"FACTOR_ANNUAL_1", "FLOAT", 12},
      {"FACTOR_ANNUAL_2", "FLOAT", 12}, {"FACTOR_ANNUAL_3", "FLOAT", 12},
      {"CURWAC_ANNUAL_3", "FLOAT", 8},  {"CURWAM_ANNUAL_3", "INT", 4},
      {"CURWAC_ANNUAL_2", "FLOAT", 8},  {"CURWAC", "FLOAT", 8}};
  struct Case {
    int32_t kind;
    const char *row;
    std::vector<double> factors;
    double curwac;
    int32_t curwam_iss;
    const char *why;
  } cases[] = {
      {4, "123456|0.9|3.5|1e-8|6.5|300|6.6|", {1e-20, 1.0, 0.9}, 6.5, 300 + 26,
       "March back to January; the record's gaps from March"},
      {4, "123456|0.9||0.8|6.5|300|6.6|6.0", {0.8}, 6.0, 300 + 26,
       "February missing stops the walk; a given CURWAC stays"},
      {31, "123456|0.9|0.85|0.8|6.5|300|6.6|", {}, -1e29, -32761,
       "kind 31 starts at December, which is missing"},
      {5, "123456|0.9|0.85|0.8|6.5|300|6.6|", {}, -1e29, -32761, "other kinds read nothing"},
  };
  for (const Case &k : cases) {
    raw_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << k.why;
    p.c->mpl_request_kind = k.kind;
    p.c->mpl_want_hist = 1;
    // An age of 26 months turns the remaining term of March into the term at issue, 300 + 26 =
    // 326.
    p.c->mpl_issue_month = p.c->mpl_asof_month - 26;
    // A value that no factor can have, so that an untouched entry can be told from a written one
    // in the cases that read nothing.
    p.c->mpl_factors[0] = -1;
    pool_annual_rpi_to_mpl(p.c.m, p.r());
    for (size_t i = 0; i < k.factors.size(); ++i)
      EXPECT_DOUBLE_EQ(p.c->mpl_factors[i], k.factors[i]) << k.why << " entry " << i;
    if (k.factors.empty()) {
      EXPECT_EQ(p.c->mpl_factors[0], -1) << k.why;
    }
    // The gaps are filled in the reader's record, not on the connection, so these checks look at
    // r(). Where the walk never starts, both fields keep their not-given values.
    EXPECT_DOUBLE_EQ(p.r()->curwac, k.curwac) << k.why;
    EXPECT_EQ(p.r()->curwam_iss, k.curwam_iss) << k.why;
  }
}

} // namespace
