// The attributes phase of the pool completion: current LTV, net coupon, default category, the
// COMPONENT check, MINPMT loans without rate information, and the balloon classification with
// the deal's balloon-presence bits.
#include "parser/collateral/attribute_completion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deal/items/amort_info.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/features/amortisation_terms.h"
#include "parser/lexer/keywords.h"

namespace {

// A 360-month fixed-rate loan as the earlier completion steps leave it.
struct Attributes : KeywordLine {
  cm_pool_completion c;
  explicit Attributes(int32_t level = 0) : KeywordLine("", level) {
    pip->pi_origterm = pip->pi_remterm = 360;
    pip->pi_wala = 0;
    pip->pi_origbal = 100000.0;
    pip->pi_curbal = 75000.0;
    pip->pi_wac = 7.0;
    pip->pi_servfee = 0.25;
    pip->pi_category = 1;
    c.pipp = &pip;
  }
  int run() { return land([&] { cm_complete_pool_attributes(&deal, c); }); }
};

TEST(AttributeCompletion, Amounts) {
  struct Case {
    std::function<void(Attributes &)> prep;
    std::function<void(const pool &)> check;
    const char *why;
  } cases[] = {
      {[](Attributes &a) { a.pip->pi_ltv = 80.0f; },
       [](const pool &p) { EXPECT_FLOAT_EQ(p.pi_cur_ltv, 60.0f); }, "80 x 75000 / 100000"},
      {[](Attributes &a) {
         a.pip->pi_ltv = 80.0f;
         a.pip->pi_origbal = 0.0004;
         a.pip->pi_cur_ltv = 5.0f;
       },
       [](const pool &p) { EXPECT_FLOAT_EQ(p.pi_cur_ltv, 5.0f); }, "a balance below 0.0005"},
      {[](Attributes &a) { a.pip->pi_coupon_type = 1; },
       [](const pool &p) { EXPECT_DOUBLE_EQ(p.pi_wac, 6.75); }, "a gross coupon becomes net"},
      {[](Attributes &) {}, [](const pool &p) { EXPECT_DOUBLE_EQ(p.pi_wac, 7.0); },
       "a net coupon stays"},
      {[](Attributes &a) {
         a.pip->pi_coupon_type = 1;
         a.pip->pi_servfee = CMO_PI_UNSET_DBL;
       },
       [](const pool &p) { EXPECT_DOUBLE_EQ(p.pi_wac, 7.0); }, "an unset fee counts 0"},
  };
  for (const Case &c : cases) {
    Attributes a;
    c.prep(a);
    ASSERT_EQ(a.run(), 0) << c.why << ": " << a.msg();
    c.check(*a.pip);
  }
}

// Balloon loans: a balloon term at or past the original term of an amortising loan is none,
// unless REAL, a schedule or formula, an interest-only portion or an extension says otherwise.
TEST(AttributeCompletion, BalloonClassification) {
  struct Case {
    int32_t balloon;
    std::function<void(Attributes &)> prep;
    int8_t sched;
    uint8_t deal_bits;
    const char *why;
  } cases[] = {
      {360, [](Attributes &) {}, CMO_BALLOON_NOT_BALLOON, 2, "runs to its term"},
      {360, [](Attributes &a) { a.c.balloon_real = true; }, 3, 1, "BALLOON REAL"},
      {84, [](Attributes &) {}, 3, 1, "a seven-year balloon"},
      {360, [](Attributes &a) { a.pip->pi_amort_type = CMO_AMORT_SCHEDULE; }, 3, 1,
       "an AMORT SCHEDULE"},
      {360, [](Attributes &a) { a.pip->pi_amort_type = CMO_AMORT_FORMULA; }, 3, 1,
       "an AMORT FORMULA"},
      {360,
       [](Attributes &a) {
         a.pip->pi_amort_type = CMO_AMORT_NONE;
         a.pip->pi_noamort_mos = 0;
       },
       3, 1, "interest only for life"},
      {360,
       [](Attributes &a) {
         cm_malloc_piservp(&a.deal, a.pip);
         a.pip->pi_cmpiservp->serv_amort_info = cmo_alloc_record<cm_amort_info>(&a.deal);
         a.pip->pi_cmpiservp->serv_amort_info->io_amount = 5000.0;
       },
       3, 1, "an interest-only portion"},
      {360, [](Attributes &a) { cm_pars_make_loanattrp(&a.deal, a.pip)->la_n_balloonext = 1; }, 3,
       1, "a balloon extension"},
      {360,
       [](Attributes &a) {
         a.pip->pi_gtpm_kind = 4;
         a.pip->pi_prefund_mos = 3;
         a.pip->pi_origterm = 363;
       },
       CMO_BALLOON_NOT_BALLOON, 2, "a prefunded loan: balloon month 363"},
      {360,
       [](Attributes &a) {
         a.pip->pi_origterm = 361;
       },
       3, 1, "a balloon a month before the term"},
  };
  for (const Case &c : cases) {
    Attributes a;
    a.pip->pi_balloon = c.balloon;
    a.pip->pi_balloon_sched = 3;
    c.prep(a);
    ASSERT_EQ(a.run(), 0) << c.why << ": " << a.msg();
    EXPECT_EQ(a.pip->pi_balloon_sched, c.sched) << c.why;
    EXPECT_EQ(a.deal.coll.balloon_presence, c.deal_bits) << c.why;
  }
}

TEST(AttributeCompletion, UnsetBalloonIsNone) {
  Attributes a;
  a.pip->pi_balloon_sched = 3;
  ASSERT_EQ(a.run(), 0) << a.msg();
  EXPECT_EQ(a.pip->pi_balloon, 0);
  EXPECT_EQ(a.pip->pi_balloon_sched, 3);
  EXPECT_EQ(a.deal.coll.balloon_presence, 0);
}

// A MINPMT loan without an ARM record or a current payment runs to its original term.
TEST(AttributeCompletion, MinimumPaymentWithoutRates) {
  struct Case {
    double curpmt;
    bool arm;
    int32_t balloon;
    int8_t sched;
    int32_t noamort;
  } cases[] = {
      {CMO_PI_UNSET_DBL, false, 360, CMO_BALLOON_NOT_BALLOON, 9999},
      {500.0, false, 0, 3, 0},
      {CMO_PI_UNSET_DBL, true, 0, 3, 0},
  };
  for (const Case &c : cases) {
    Attributes a;
    a.pip->pi_amort_type = CMO_AMORT_MINPMT;
    a.pip->pi_balloon_sched = 3;
    a.pip->pi_balloon = CMO_PI_UNSET_INT;
    a.c.curpmt = c.curpmt;
    pi_arm arm{};
    if (c.arm) a.pip->pi_armp = &arm;
    ASSERT_EQ(a.run(), 0) << a.msg();
    a.pip->pi_armp = nullptr;
    EXPECT_EQ(a.pip->pi_balloon, c.balloon) << c.curpmt;
    EXPECT_EQ(a.pip->pi_balloon_sched, c.sched) << c.curpmt;
    EXPECT_EQ(a.pip->pi_noamort_mos, c.noamort) << c.curpmt;
  }
}

// A pool without category takes the deal's default.
TEST(AttributeCompletion, DefaultCategory) {
  struct Case {
    uint8_t deal_category;
    int32_t asset_key; // -1: none
    int8_t category;
    const char *message;
  } cases[] = {
      {0, -1, 0, nullptr},  // AGENCY: POOL
      {4, -1, 8, nullptr},  // SWAP
      {5, -1, 5, nullptr},  // BOND: HIYLD
      {6, -1, 7, nullptr},  // DEBENTURE: REF
      {8, -1, 1, nullptr},  // AGENCY_CREDIT: LOAN
      {CMO_CATEGORY_WL, -1, 1, nullptr}, // no asset key: WL, LOAN
      {CMO_CATEGORY_WL, 20, 5, nullptr}, // CDO: HIYLD
      {CMO_CATEGORY_WL, 1, 4, nullptr},  // CREDITCARD: TRUST
      {CMO_CATEGORY_WL, 16, 3, nullptr}, // AIRPLANE: LEASE
      {CMO_CATEGORY_WL, 99, 0, "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown assetback_type"},
      {40, -1, 0, "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown deal_category"},
  };
  for (const Case &c : cases) {
    Attributes a;
    a.pip->pi_category = 0;
    a.deal.deal_category = c.deal_category;
    if (c.asset_key >= 0) a.deal.hdr.asset_types.assign(1, c.asset_key);
    const int value = a.run();
    if (c.message) {
      EXPECT_NE(value, 0);
      EXPECT_NE(a.msg().find(c.message), std::string::npos) << a.msg();
      continue;
    }
    ASSERT_EQ(value, 0) << a.msg();
    EXPECT_EQ(a.pip->pi_category, c.category) << int(c.deal_category) << " " << c.asset_key;
  }
}

TEST(AttributeCompletion, ComponentLoans) {
  struct Case {
    int32_t asset_key;
    int32_t noamort;
    bool fatal;
  } cases[] = {
      {9, 0, false},  // COMMERCIAL deals take COMPONENT loans
      {2, -1, false}, // amortising by a deal schedule
      {2, 0, true},
  };
  for (const Case &c : cases) {
    Attributes a;
    a.pip->pi_component = 1;
    a.pip->pi_noamort_mos = c.noamort;
    a.deal.hdr.asset_types.assign(1, c.asset_key);
    const int value = a.run();
    EXPECT_EQ(value != 0, c.fatal) << a.msg();
    if (c.fatal) {
      EXPECT_NE(a.msg().find("Asset-backed COMPONENT loan must have an AMORT SCHEDULE"),
                std::string::npos);
    }
  }
}

TEST(AttributeCompletion, ReinvestmentDays) {
  Attributes a;
  a.pip->pi_reinv_days = 12;
  a.deal.hdr.cmo_cf_reinv_mode = 5;
  ASSERT_EQ(a.run(), 0) << a.msg();
  EXPECT_EQ(a.pip->pi_reinv_days, 12); // given on the line
  Attributes b;
  b.deal.hdr.cmo_cf_reinv_mode = 5;
  EXPECT_NE(b.run(), 0);
  EXPECT_NE(b.msg().find("Reinvestment days of loan P1 is not supported yet"), std::string::npos);
  Attributes c;
  ASSERT_EQ(c.run(), 0) << c.msg();
  EXPECT_EQ(c.pip->pi_reinv_days, 0); // no reinvestment
}

} // namespace
