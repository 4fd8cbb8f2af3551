// The attributes phase of the pool completion: current LTV, net coupon, default category, the
// COMPONENT check, MINPMT loans without rate information, and the balloon classification with
// the deal's balloon-presence bits.
#include "parser/collateral/attribute_completion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "collateral/conversion/collateral_services.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/loan_values.h"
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
      {[](Attributes &a) {
         // A coupon formula that refers to the clock is kept, the coupon left unset.
         a.pip->pi_coupon_type = 1;
         a.set("(7.5 + CURMONTH * 0)");
         a.land([&] {
           a.pip->pi_wac = pars_dbl_or_piexpr(&a.deal, a.pip, nullptr, CMO_PIEXPR_WAC, 0, 0);
         });
         ASSERT_NE(a.pip->pi_cmpiservp->cmpiserv_expr_grossrate, nullptr);
         ASSERT_EQ(a.pip->pi_wac, CMO_PI_UNSET_DBL);
       },
       [](const pool &p) { EXPECT_DOUBLE_EQ(p.pi_wac, 7.25); }, "the coupon of its formula"},
      {[](Attributes &a) {
         a.pip->pi_coupon_type = 1;
         a.pip->pi_gdi_servfee = 0.25;
         cmpiserv *s = cm_malloc_piservp(&a.deal, a.pip);
         s->cmpiserv_master_serv = 0.125;
         s->cmpiserv_trustee = 0.0625;
       },
       [](const pool &p) {
         EXPECT_DOUBLE_EQ(p.pi_wac, 6.75 - 0.1875);
         EXPECT_DOUBLE_EQ(p.pi_servfee, 0.25 + 0.1875);
         EXPECT_DOUBLE_EQ(p.pi_gdi_servfee, 0.25 + 0.1875);
       },
       "the loan's MASTER_SERV and TRUSTEE fees move from the net coupon to the servicing fees"},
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
         a.set("IO_PCT 5 REGULAR");
         ASSERT_EQ(a.land([&] { cm_pars_loan_amort(&a.deal, a.pip, 1, 1); }), 0) << a.msg();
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
  cm_install_collateral_services();
  cm_set_cf_reinv_mode(&b.deal, 5);
  cm_collat_run(&b.deal).cf_reinv_ndays = 9; // CF_REINV_NDAYS 8
  ASSERT_EQ(b.run(), 0) << b.msg();
  EXPECT_EQ(b.pip->pi_reinv_days, 8); // counted by the collateral runs
  Attributes c;
  ASSERT_EQ(c.run(), 0) << c.msg();
  EXPECT_EQ(c.pip->pi_reinv_days, 0); // no reinvestment
}

// While collateral is bought, setting 5 becomes 6 when a pool's reinvestment days differ from
// the deal's first pool's; it stays otherwise, and outside buying.
TEST(AttributeCompletion, ReinvestmentSettingOfBoughtCollateral) {
  const struct Case {
    int32_t buy_start;
    int8_t mode;
    int8_t first_days, days;
    int8_t expected;
    const char *why;
  } cases[] = {
      {3, 5, 10, 12, 6, "bought pool waits otherwise"},
      {3, 5, 12, 12, 5, "bought pool waits as long"},
      {0, 5, 10, 12, 5, "no collateral being bought"},
      {3, 6, 10, 12, 6, "already by pool"},
      {3, 1, 10, 12, 1, "reinvestment off"},
  };
  for (const Case &k : cases) {
    Attributes a;
    pool *first = new_line_pool(&a.deal, "FIRST");
    first->pi_reinv_days = k.first_days;
    a.deal.run.pools = first;
    a.deal.coll.buy_collat_start = k.buy_start;
    a.deal.hdr.cmo_cf_reinv_mode = k.mode;
    a.pip->pi_reinv_days = k.days;
    ASSERT_EQ(a.run(), 0) << a.msg();
    EXPECT_EQ(a.deal.hdr.cmo_cf_reinv_mode, k.expected) << k.why;
    a.deal.run.pools = nullptr;
    cm_free_pip(&a.deal, first);
  }
}

} // namespace

// A loan whose day count varies by stage takes copies of the conventions of the stage in force
// at its age (none when that stage has no servicing record), and its method codes follow them;
// without the flag its own stay.
TEST(AttributeCompletion, StageConventions) {
  const struct Case {
    bool by_stage;
    int32_t age;
    int8_t daycount, businessday; // expected codes
    bool copied;                  // the pool's record holds the stage's conventions
    const char *why;
  } cases[] = {
      {true, 6, DC_ACTUALACTUAL, BD_PRECEDING, false, "the loan's own stage"},
      {true, 24, DC_ACTUAL360, BD_FOLLOWING, true, "the second stage started at 12"},
      {true, 40, 0, 0, false, "the third stage (36) has no record of its own"},
      {false, 24, -1, -1, false, "conventions not by stage"},
  };
  for (const Case &k : cases) {
    Attributes a;
    a.pip->pi_wala = k.age;
    a.pip->pi_daycount = a.pip->pi_businessday = -1;
    cmpiserv *own = cm_get_piserv(&a.deal, a.pip);
    if (k.by_stage) own->cmpiserv_flags |= CMO_SERV_STAGE_CONVENTIONS;
    own->cmpiserv_daycount = std::make_unique<daycount>();
    own->cmpiserv_daycount->method = DC_ACTUALACTUAL;
    own->cmpiserv_businessday = std::make_unique<businessday>();
    own->cmpiserv_businessday->convention = BD_PRECEDING;
    const int32_t starts[] = {0, 12, 36};
    pi_arm **slot = &a.pip->pi_armp;
    for (int32_t start : starts) {
      *slot = cmo_alloc_record<pi_arm>(&a.deal);
      (*slot)->piarm_stage_start = start;
      slot = &(*slot)->piarm_next;
    }
    pi_arm *second = a.pip->pi_armp->piarm_next;
    second->piarm_cmpiservp = cmo_alloc_record<cmpiserv>(&a.deal);
    cmpiserv *stage = second->piarm_cmpiservp;
    stage->cmpiserv_daycount = std::make_unique<daycount>();
    stage->cmpiserv_daycount->method = DC_ACTUAL360;
    stage->cmpiserv_businessday = std::make_unique<businessday>();
    stage->cmpiserv_businessday->convention = BD_FOLLOWING;
    ASSERT_EQ(a.run(), 0) << a.msg();
    EXPECT_EQ(a.pip->pi_daycount, k.daycount) << k.why;
    EXPECT_EQ(a.pip->pi_businessday, k.businessday) << k.why;
    if (k.copied) {
      ASSERT_NE(own->cmpiserv_daycount, nullptr) << k.why;
      EXPECT_EQ(own->cmpiserv_daycount->method, DC_ACTUAL360) << k.why;
      EXPECT_NE(own->cmpiserv_daycount.get(), stage->cmpiserv_daycount.get()) << "a copy";
      ASSERT_NE(stage->cmpiserv_businessday, nullptr) << "the stage keeps its own";
      EXPECT_EQ(own->cmpiserv_businessday2, nullptr) << "the stage has no second convention";
    }
  }
}

// NEXT_PAYDATE and FIRST_PAYDATE of a line take effect in the completion: a quarterly 360-month
// loan next pays in 3 months (360 is a multiple of 3); paying in 2 shifts its terms by 2, and a
// NEXT_PAYDATE first gives a loan without balloon month its full term as a balloon that is no
// real balloon. Without the completion the terms stay.
TEST(AttributeCompletion, NextPaydateOfTheLine) {
  const struct Case {
    const char *text;
    int32_t mode;
    int32_t remterm, origterm, balloon;
    const char *why;
  } cases[] = {
      {"FREQ Q NEXT_PAYDATE 2", CMO_PK_MODE_FULL, 362, 362, 360, "shifted by 3 - 1"},
      // NO_CHECK: a 362-month loan without balloon has no cash-flow type of its own.
      {"FREQ Q FIRST_PAYDATE 2 NO_CHECK", CMO_PK_MODE_FULL, 362, 362, 0,
       "no balloon from FIRST_PAYDATE"},
      {"FREQ Q NEXT_PAYDATE 3", CMO_PK_MODE_FULL, 360, 360, 360, "already the next payment"},
      {"FREQ Q NEXT_PAYDATE 2", CMO_PK_MODE_PLAIN, 360, 360, CMO_PI_UNSET_INT, "no completion"},
  };
  for (const Case &k : cases) {
    KeywordLine l(k.text);
    l.complete_terms();
    ASSERT_EQ(l.run(k.mode), 0) << k.text << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_remterm, k.remterm) << k.why;
    EXPECT_EQ(l.pip->pi_origterm, k.origterm) << k.why;
    EXPECT_EQ(l.pip->pi_balloon, k.balloon) << k.why;
    if (k.balloon > 0) {
      EXPECT_EQ(l.pip->pi_balloon_sched, CMO_BALLOON_NOT_BALLOON) << k.why;
    }
  }
}
