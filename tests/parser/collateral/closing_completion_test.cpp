// The closing phase of the pool completion: term checks against each other and 1200 months,
// term loans and interest-only amortisation, the servicing business-day method, business
// centres with the "NYC" default, a balloon beyond the original term, the accrual days of an
// ACCRUAL_START_DATE (against published day counts), MIN_ORIGTERM caps and the dropped ARM.
#include "parser/collateral/closing_completion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/amortisation_completion.h"
#include "parser/collateral/completion_phase_fixture.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/features/arm_stages.h"
#include "parser/features/daycount_rates.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

namespace {

struct Closing : CompletionPhase {
  explicit Closing(int32_t level = 20, uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : CompletionPhase(cm_complete_closing, level, file_kind) {}
};

// The term checks of a pool with a balance, SERIOUS. The deal age of an update file is the
// period counter less one.
TEST(ClosingCompletion, TermChecks) {
  const struct Case {
    double factor;
    int32_t remterm, origterm, wala, balloon;
    uint8_t file_kind;
    int32_t curper;
    const char *message; // nullptr: none
  } cases[] = {
      {1, 300, 360, 60, 0, CMO_PARSE_DEAL_FILE, 0, nullptr},
      {1, 370, 360, 60, 0, CMO_PARSE_DEAL_FILE, 0, "For pool L1 remaining term(370) > original term(360)"},
      {0, 370, 360, 400, 0, CMO_PARSE_DEAL_FILE, 0, nullptr},
      {1, 300, 360, 400, 0, CMO_PARSE_DEAL_FILE, 0, "For pool L1 WALA(400) > original term(360) when remterm > 1 "},
      {1, 1, 360, 400, 0, CMO_PARSE_DEAL_FILE, 0, nullptr},
      {1, 1190, 1200, 10, 0, CMO_PARSE_UPDATE_FILE, 21,
       "For pool: L1 remaining term (1190) + deal age (20) exceeds max limit:  1200"},
      {1, 1180, 1200, 20, 0, CMO_PARSE_UPDATE_FILE, 21, nullptr},
      {1, 1190, 1200, 10, 0, CMO_PARSE_DEAL_FILE, 21, nullptr},
      {1, 1, 1300, 1250, 0, CMO_PARSE_DEAL_FILE, 0, "For pool: L1 WALA (1250) exceeds max limit: 1200"},
      {1, 1, 1300, 1250, 0, CMO_PARSE_DEAL_FILE, 0, "For pool: L1 orig term (1300) exceeds max limit: 1200"},
      {1, 300, 360, 60, 60, CMO_PARSE_DEAL_FILE, 0, "In CDI file  pool: L1  has BALLOON term <= age "},
      {1, 300, 360, 60, 61, CMO_PARSE_DEAL_FILE, 0, nullptr},
  };
  for (const Case &k : cases) {
    for (int32_t level : {0, 1}) {
      Closing t(level, k.file_kind);
      t.d.deal.curper = k.curper;
      t.pip->pi_factor = k.factor;
      t.pip->pi_remterm = t.pip->pi_bv_remterm = k.remterm;
      t.pip->pi_origterm = k.origterm;
      t.pip->pi_pars_wala = k.wala;
      t.pip->pi_balloon = k.balloon;
      t.run();
      if (k.message && level >= 1)
        EXPECT_EQ(t.count(k.message), 1u) << k.message;
      else if (!k.message)
        EXPECT_TRUE(t.trap.messages.empty()) << k.remterm << ": " << t.trap.messages.front();
      else
        EXPECT_TRUE(t.trap.messages.empty()) << "not checked below SERIOUS";
    }
  }
  // The 1200-month limits of the terms do not apply to an exempt deal.
  Closing e(1, CMO_PARSE_UPDATE_FILE);
  e.d.deal.curper = 21;
  e.d.deal.coll.term_limit_exempt = 1;
  e.pip->pi_remterm = e.pip->pi_bv_remterm = 1190;
  e.pip->pi_origterm = 1200;
  e.pip->pi_pars_wala = 10;
  e.run();
  EXPECT_TRUE(e.trap.messages.empty());
}

TEST(ClosingCompletion, TermLoanAndInterestOnlyAmortisation) {
  Closing t(1);
  t.pip->pi_category = CMO_POOL_CAT_TERMLOAN;
  ASSERT_EQ(t.amort("IO_PCT 50 REGULAR"), 0) << t.d.msg();
  t.run();
  EXPECT_EQ(t.count("Term Loan (L1) must use amort NONE or amort SCHEDULE"), 1u);
  EXPECT_EQ(t.count("For deal TESTDEAL loan L1 non-zero AMORT IO_AMT/IO_PCT used but BALLOON term "
                    "missing"),
            1u);
  Closing ok(1);
  ok.pip->pi_category = CMO_POOL_CAT_TERMLOAN;
  ok.pip->pi_balloon = 120;
  ASSERT_EQ(ok.amort("IO_AMT 100 SCHEDULE;"), 0) << ok.d.msg();
  ok.run();
  EXPECT_TRUE(ok.trap.messages.empty());
}

// A fee of the pool's own (MASTER_SERV, TRUSTEE) beside one of the deal or of the pool's group,
// SERIOUS; a pool fee of 0 is none.
TEST(ClosingCompletion, FeesAtTwoLevels) {
  enum Above { kNone, kDeal, kGroup };
  const struct Case {
    bool master;
    double pool_fee;
    Above above;
    int32_t level;
    bool reported;
  } cases[] = {
      {true, 0.1, kNone, 1, false},  {true, 0.1, kDeal, 1, true},   {true, 0.1, kGroup, 1, true},
      {true, 0.0, kDeal, 1, false},  {true, 0.1, kDeal, 0, false},  {false, 0.05, kNone, 1, false},
      {false, 0.05, kDeal, 1, true}, {false, 0.05, kGroup, 1, true},
  };
  for (const Case &k : cases) {
    Closing t(k.level);
    (k.master ? t.serv()->cmpiserv_master_serv : t.serv()->cmpiserv_trustee) = k.pool_fee;
    cmo_section_fields &deal_fees = t.d.deal.sect;
    cmo_group_sections &group_fees = cm_group_at(&t.d.deal, 0)->sect;
    if (k.above == kDeal)
      (k.master ? deal_fees.cmo_has_master_serv_fee : deal_fees.cmo_has_trustee_fee) = 1;
    if (k.above == kGroup) (k.master ? group_fees.grp_master_serv : group_fees.grp_trustee).has = 1;
    t.run();
    const char *message = k.master ? "Cannot set Master Service Fee at both deal and pool level"
                                   : "Cannot set Trustee Fee at both deal and pool level";
    EXPECT_EQ(t.count(message), k.reported ? 1u : 0u) << k.master << " " << k.above;
    EXPECT_EQ(t.trap.messages.size(), k.reported ? 1u : 0u);
  }
}

// CURRENCY AT of a TBA loan needs a deal file of version 3.1f4 or later (SERIOUS); other loans
// and update files are not checked.
TEST(ClosingCompletion, CurrencyAtOfTbaLoans) {
  const std::string message = "For deal TESTDEAL TBA loan L1 CURRENCY AT supported only for CDI "
                              "with #CMOVER_3.1F4 or later in the first line ";
  const struct Case {
    uint8_t file_kind;
    const char *version;
    bool tba;
    bool reported;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, "", true, true},        {CMO_PARSE_DEAL_FILE, "3.1f3", true, true},
      {CMO_PARSE_DEAL_FILE, "3.1f4", true, false},  {CMO_PARSE_DEAL_FILE, "3.2a", true, false},
      {CMO_PARSE_DEAL_FILE, "3.1f3", false, false}, {CMO_PARSE_UPDATE_FILE, "3.1f3", true, false},
  };
  for (const Case &k : cases) {
    Closing t(1, k.file_kind);
    t.d.deal.hdr.lib_version = k.version;
    t.serv()->cmpiserv_swap_rate = 1.25;
    if (k.tba) cm_pars_make_loanattrp(&t.d.deal, t.pip)->la_tba = 1;
    t.run();
    EXPECT_EQ(t.count(message), k.reported ? 1u : 0u) << k.version << " " << k.tba;
  }
}

// A servicing business-day method of its own is reported and becomes the day-count one.
TEST(ClosingCompletion, ServicingBusinessdayMethod) {
  const struct Case {
    int8_t serv, loan;
    const char *message; // nullptr: none
  } cases[] = {
      {BD_FOLLOWING, BD_PRECEDING,
       "For deal TESTDEAL loan L1 SERV businessday method(FOLLOWING) should be NONE or the same as "
       "loan's DAYCOUNT businessday method(PRECEDING)"},
      {BD_FOLLOWING, -1,
       "For deal TESTDEAL loan L1 SERV businessday method(FOLLOWING) should be NONE or the same as "
       "loan's DAYCOUNT businessday method(OCMO_BUSINESSDAY_DEFAULT)"},
      {BD_NONE, BD_PRECEDING, nullptr},
      {-1, BD_PRECEDING, nullptr},
  };
  for (const Case &k : cases) {
    for (bool on_record : {false, true}) {
      Closing t(1);
      t.pip->pi_businessday = k.loan;
      t.pip->pi_serv_businessday = on_record ? 0 : k.serv;
      if (on_record) t.serv()->serv_businessday = k.serv;
      t.run();
      const int8_t after = on_record ? t.pip->pi_cmpiservp->serv_businessday
                                     : t.pip->pi_serv_businessday;
      if (k.message) {
        EXPECT_EQ(t.count(k.message), 1u) << on_record;
        EXPECT_EQ(after, k.loan) << on_record;
      } else {
        EXPECT_TRUE(t.trap.messages.empty()) << on_record;
        EXPECT_EQ(after, k.serv) << on_record;
      }
    }
  }
}

// The deal's default centre is "NYC" when it had none; the line's BUSINESS_CENTER, when given,
// serves the conventions instead.
TEST(ClosingCompletion, BusinessCentres) {
  for (const char *line_centre : {"", "LON"}) {
    Closing t;
    std::string keyword_word = line_centre; // what the BUSINESS_CENTER keyword keeps for the line
    if (*line_centre) t.c.business_center = keyword_word.data();
    t.serv()->cmpiserv_businessday = std::make_unique<businessday>();
    t.serv()->cmpiserv_businessday->convention = BD_MFOLLOWING;
    t.serv()->cmpiserv_businessday2 = std::make_unique<businessday>(); // NONE: no centre
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    EXPECT_EQ(t.d.deal.conv.bdcenter, *line_centre ? "" : "NYC") << line_centre;
    const bdcalendar *cal = t.pip->pi_cmpiservp->cmpiserv_businessday->calendar;
    ASSERT_NE(cal, nullptr) << line_centre;
    EXPECT_EQ(cal->count, *line_centre ? 3 : 10) << "the holidays of the test files";
    EXPECT_EQ(t.pip->pi_cmpiservp->cmpiserv_businessday2->calendar, nullptr);
  }
  // The special servicing fee's rate takes only a centre that the line names.
  for (const char *line_centre : {"", "LON"}) {
    Closing t;
    std::string keyword_word = line_centre;
    if (*line_centre) t.c.business_center = keyword_word.data();
    t.serv()->cmpiserv_special_servfee = cmo_intrate_owner(std::make_unique<intrate>().release());
    t.serv()->cmpiserv_special_servfee->businessday = std::make_unique<businessday>();
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    const bdcalendar *cal = t.serv()->cmpiserv_special_servfee->businessday->calendar;
    if (*line_centre) {
      ASSERT_NE(cal, nullptr);
      EXPECT_EQ(cal->count, 3) << "the holidays of the test file of LON";
    } else {
      EXPECT_EQ(cal, nullptr) << "not the deal's default centre";
    }
  }
}

// A loan whose conventions change by stage: each stage's business days take the same centre.
TEST(ClosingCompletion, BusinessCentresOfTheStages) {
  Closing t;
  std::string keyword_word = "LON";
  t.c.business_center = keyword_word.data();
  t.serv()->cmpiserv_flags |= CMO_SERV_DAYCOUNT_BY_STAGE;
  pi_arm *stage = nullptr;
  t.d.land([&] {
    stage = cm_malloc_pi_armp(&t.d.deal, t.pip, 1, CMO_ARM_MODE_NEXTSTAGE);
    cm_malloc_arm_piservp(&t.d.deal, stage);
  });
  ASSERT_NE(stage, nullptr) << t.d.msg();
  ASSERT_NE(stage->piarm_cmpiservp, nullptr);
  stage->piarm_cmpiservp->cmpiserv_businessday = std::make_unique<businessday>();
  stage->piarm_cmpiservp->cmpiserv_businessday->convention = BD_FOLLOWING;
  ASSERT_EQ(t.run(), 0) << t.d.msg();
  const bdcalendar *cal = stage->piarm_cmpiservp->cmpiserv_businessday->calendar;
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->count, 3) << "the holidays of the test file of LON";
}

// Through the dispatcher: the line's BUSINESS_CENTER (the last one given) reaches the
// conventions of its servicing record and of its special servicing fee rate; without one the
// servicing conventions take the deal's default centre, NYC, and the special rate keeps the
// centre its reader gave it (the deal's default too).
TEST(ClosingCompletion, BusinessCentreOfTheLine) {
  const struct Case {
    const char *text;
    int32_t holidays;        // of the loan's business-day convention
    bool special;             // the line gives a special servicing fee rate
    int32_t special_holidays; // of its business-day convention
    const char *deal_centre;
  } cases[] = {
      {"DAYCOUNT ACTUAL365 FOLLOWING BUSINESS_CENTER LON", 3, false, 0, ""},
      {"DAYCOUNT ACTUAL365 FOLLOWING BUSINESS_CENTER NYC BUSINESS_CENTER LON", 3, false, 0, ""},
      {"DAYCOUNT ACTUAL365 FOLLOWING", 10, false, 0, "NYC"},
      {"DAYCOUNT ACTUAL365 FOLLOWING SPECIAL_SERVICING_FEE_RATE BUSINESSDAY PRECEDING 0.25 "
       "BUSINESS_CENTER LON",
       3, true, 3, "NYC"},
      {"DAYCOUNT ACTUAL365 FOLLOWING SPECIAL_SERVICING_FEE_RATE BUSINESSDAY PRECEDING 0.25", 10,
       true, 10, "NYC"},
  };
  for (const Case &k : cases) {
    KeywordLine l(k.text);
    l.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
    l.complete_terms();
    ASSERT_EQ(l.run(CMO_PK_MODE_FULL), 0) << k.text << ": " << l.msg();
    const cmpiserv *s = l.pip->pi_cmpiservp;
    ASSERT_TRUE(s && s->cmpiserv_businessday) << k.text;
    ASSERT_NE(s->cmpiserv_businessday->calendar, nullptr) << k.text;
    EXPECT_EQ(s->cmpiserv_businessday->calendar->count, k.holidays) << k.text;
    EXPECT_EQ(l.deal.conv.bdcenter, k.deal_centre) << k.text;
    const intrate *special = s->cmpiserv_special_servfee.get();
    ASSERT_EQ(special && special->businessday, k.special) << k.text;
    if (!k.special) continue;
    const bdcalendar *cal = special->businessday->calendar;
    ASSERT_NE(cal, nullptr) << k.text;
    EXPECT_EQ(cal->count, k.special_holidays) << k.text;
  }
}

// BALLOON beyond the original term is dropped (reported SERIOUS in the deal file), and the deal
// learns of balloons reached.
TEST(ClosingCompletion, BalloonBeyondOriginalTerm) {
  const struct Case {
    int32_t balloon;
    uint8_t file_kind;
    int32_t cdu_date;
    int32_t level;
    uint8_t linked;
    int32_t expected;
    size_t reports;
    uint8_t reached, has;
  } cases[] = {
      {400, CMO_PARSE_DEAL_FILE, 0, 1, 0, 0, 1, 1, 0},
      {400, CMO_PARSE_DEAL_FILE, 0, 0, 0, 0, 0, 1, 0},
      {400, CMO_PARSE_UPDATE_FILE, 20000101, 1, 0, 0, 0, 1, 0}, // old update: LIGHT
      {400, CMO_PARSE_UPDATE_FILE, 20000101, 20, 0, 0, 1, 1, 0},
      {400, CMO_PARSE_UPDATE_FILE, 20000101, 20, 1, 0, 0, 1, 0},
      {120, CMO_PARSE_DEAL_FILE, 0, 1, 0, 120, 0, 0, 1},
      {50, CMO_PARSE_DEAL_FILE, 0, 1, 0, 50, 0, 1, 1},
  };
  for (const Case &k : cases) {
    Closing t(k.level, k.file_kind);
    t.d.deal.clock.cdu_date = k.cdu_date;
    t.d.deal.coll.linked_deal_exempt = k.linked;
    t.d.deal.coll.balloon_age_exempt = 1;
    t.pip->pi_balloon = k.balloon;
    t.run();
    EXPECT_EQ(t.pip->pi_balloon, k.expected) << k.balloon;
    EXPECT_EQ(t.count("For pool: L1 BALLOON term > original term "), k.reports) << k.balloon;
    EXPECT_EQ(t.d.deal.coll.balloon_reached, k.reached) << k.balloon;
    EXPECT_EQ(t.d.deal.coll.has_balloon, k.has) << k.balloon;
  }
}

// Day counts of the accruals, by the published conventions:
// - actual days: 1 November 2003 to 1 May 2004 is 182 days (the example period of ISDA's
//   "EMU and Market Conventions: Recent Developments", 1998, section on Actual/Actual);
// - 30/360: 360 x (Y2 - Y1) + 30 x (M2 - M1) + (D2 - D1), 2006 ISDA Definitions, section
//   4.16(f), computed here from the formula.
int32_t thirty_360(int32_t y1, int32_t m1, int32_t d1, int32_t y2, int32_t m2, int32_t d2) {
  return 360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1);
}

// ACCRUAL_START_DATE: the periods before the first pay date on or after the start get 1e-20,
// that period the days from the start by the loan's day count; the start moves back to the
// next pay date when it lies after it; a next pay date beyond 13 periods is reported.
TEST(ClosingCompletion, AccrualStartDate) {
  const double none = 1e-20;
  const struct Case {
    int32_t base;       // collateral pay date of period 0
    int32_t interval;   // payment interval in months
    int32_t next_month; // servicing record's next payment month; 0 none
    int32_t start;
    int8_t method;      // day count of the servicing record; -1 none (30/360)
    double expected[4]; // entries 1 to 3 (index 0 unused)
    const char *message;
    const char *why;
  } cases[] = {
      {20040401, 1, 0, 20031101, DC_ACTUAL360, {0, 182, 0, 0}, nullptr, "182 actual days"},
      {20040401, 1, 0, 20031101, -1, {0, double(thirty_360(2003, 11, 1, 2004, 5, 1)), 0, 0},
       nullptr, "180 days 30/360"},
      {20040401, 1, 0, 20031101, DC_30360, {0, 180, 0, 0}, nullptr, "180 days 30/360"},
      {20240101, 1, 0, 20240201, DC_ACTUAL360, {0, none, 0, 0}, nullptr, "start on the pay date"},
      {20240101, 3, 0, 20240315, DC_ACTUAL360, {0, none, none, 17}, nullptr, "quarterly: month 3"},
      {20240101, 3, 0, 20240315, -1, {0, none, none, double(thirty_360(2024, 3, 15, 2024, 4, 1))},
       nullptr, "quarterly, 30/360"},
      {20240101, 3, 0, 20240501, DC_ACTUAL360, {0, none, none, none},
       "For pool: L1 ACCRUAL_START_DATE 20240501 > (calculated) NEXT_PAYDATE 20240401",
       "start after the next pay date"},
      {20240101, 1, 2, 20240115, DC_ACTUAL365, {0, 17, 0, 0}, nullptr, "next month 2: month 1"},
  };
  for (const Case &k : cases) {
    Closing t(1);
    t.d.deal.clock.coll_base_paydate = k.base;
    t.pip->pi_remterm = 120;
    t.pip->pi_accrual_start_date = k.start;
    loanattr *a = cm_pars_make_loanattrp(&t.d.deal, t.pip);
    a->la_accrual_days[0] = CMO_ACCRUAL_DAYS_FROM_START_DATE;
    cmpiserv *s = t.serv();
    s->cmpiserv_freqmos = k.interval;
    s->cmpiserv_nextpay_mos = k.next_month;
    if (k.method >= 0) {
      s->cmpiserv_daycount = std::make_unique<daycount>();
      s->cmpiserv_daycount->method = static_cast<uint8_t>(k.method);
    }
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(a->la_accrual_days[i], k.expected[i]) << k.why << " " << i;
    if (k.message)
      EXPECT_EQ(t.count(k.message), 1u) << k.why;
    else
      EXPECT_TRUE(t.trap.messages.empty()) << k.why;
  }
  // A next payment 14 months away is too far: 13 periods without accrual, then the report.
  Closing far(1);
  far.d.deal.clock.coll_base_paydate = 20240101;
  far.pip->pi_accrual_start_date = 20250215;
  loanattr *a = cm_pars_make_loanattrp(&far.d.deal, far.pip);
  a->la_accrual_days[0] = CMO_ACCRUAL_DAYS_FROM_START_DATE;
  far.serv()->cmpiserv_nextpay_mos = 14;
  far.run();
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(a->la_accrual_days[i], none) << i;
  EXPECT_EQ(far.count("For pool: L1 ACCRUAL_START_DATE 20250215 not supported when (calculated) "
                      "NEXT_PAYDATE 20250301 is too far"),
            1u);
  // The month cache of the collateral pay dates is filled on the way.
  Closing cached(1);
  cached.d.deal.clock.coll_base_paydate = 20240101;
  cached.d.deal.clock.coll_paydates.assign(4, 0);
  cached.pip->pi_accrual_start_date = 20240110;
  cm_pars_make_loanattrp(&cached.d.deal, cached.pip)->la_accrual_days[0] =
      CMO_ACCRUAL_DAYS_FROM_START_DATE;
  cached.run();
  EXPECT_EQ(cached.d.deal.clock.coll_paydates[1], 20240201);
}

// MIN_ORIGTERM 360 on a loan of 300 months with a balloon of 120 ends at 120, MODERATE.
TEST(ClosingCompletion, MinimumOriginalTerm) {
  for (int32_t level : {1, 10}) {
    Closing t(level);
    t.pip->pi_origterm = 300;
    t.pip->pi_remterm = t.pip->pi_bv_remterm = 240;
    t.pip->pi_balloon = 120;
    t.serv()->serv_min_origterm = 360;
    t.run();
    EXPECT_EQ(t.pip->pi_cmpiservp->serv_min_origterm, 120) << level;
    const size_t reports = level >= 10 ? 1u : 0u;
    EXPECT_EQ(t.count("For pool: L1 MIN_ORIGTERM 360 > ORIGTERM 300"), reports);
    EXPECT_EQ(t.count("For pool: L1 MIN_ORIGTERM 300 > BALLOON 120"), reports);
  }
}

// An update line that drops the ARM of the deal file is fatal; a new line or a line with its
// ARM passes.
TEST(ClosingCompletion, ArmDroppedByUpdateLine) {
  const std::string dropped = "Loan L1 is ARM (or STEPUP) in CDI, but not in CDU Using CDU loans "
                              "to update the real loans in CDI";
  for (int is_new : {0, 1}) {
    for (bool arm_on_line : {false, true}) {
      Closing t;
      pi_arm arm{};
      t.pip->pi_armp = &arm;
      t.c.is_new = is_new;
      t.c.cur_arm = arm_on_line ? &arm : nullptr;
      t.run();
      t.pip->pi_armp = nullptr;
      EXPECT_EQ(t.count(dropped), is_new == 0 && !arm_on_line ? 1u : 0u) << is_new << arm_on_line;
    }
  }
}

} // namespace
