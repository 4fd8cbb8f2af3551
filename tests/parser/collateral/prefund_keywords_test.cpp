// Prefund, draw and TBA keywords: the draw term and maximum draw with the deal's draw marks, the
// TBA states with their checks, and the deal's term maxima a TBA loan raises.
#include "parser/collateral/prefund_keywords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "api/handle/opened_deal.h"
#include "clock/clock_setup.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/driver/deal_clock_stage.h"
#include "support/taking_trap.h"

namespace {

TEST(PrefundKeywords, DrawTermAndMaximumDraw) {
  struct Case {
    const char *text;
    int32_t bv_wala;
    double origbal;
    int32_t draw_term;
    double max_draw;
    uint8_t marks;
  } cases[] = {
      {"DRAW_TERM 24", 12, 0, 24, 1e20, CMO_DRAW_AT_SETUP},
      {"DRAW_TERM 24", 30, 0, 24, 1e20, 0},
      {"DRAW_TERM 24 MAX_DRAW 5000", 30, 0, 24, 5000, 0},
      {"MAX_DRAW 5000 DRAW_TERM 24", 30, 0, 24, 5000, 0},
      {"MAX_DRAW PCT 10", 0, 200000, 0, 20000, 0},
      {"MAX_DRAW PCT 10", 0, CMO_PI_UNSET_DBL, 0, 0, 0},
      {"MAX_DRAW 7", 0, 0, 0, 7, 0},
      {"CUR_DRAW PCT 5", 0, 0, 0, -1e-20, 0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.pip->pi_bv_wala = c.bv_wala;
    l.pip->pi_origbal = c.origbal;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.rest(), "") << c.text;
    const loanattr *la = l.pip->pi_loanattrp;
    if (std::string(c.text).rfind("CUR_DRAW", 0) == 0) {
      EXPECT_EQ(la, nullptr) << c.text << ": read and dropped";
      continue;
    }
    ASSERT_NE(la, nullptr) << c.text;
    EXPECT_EQ(la->la_draw_term, c.draw_term) << c.text;
    EXPECT_DOUBLE_EQ(la->la_max_draw, c.max_draw) << c.text;
    EXPECT_EQ(l.deal.coll.draw_marks, c.marks) << c.text;
  }
}

TEST(PrefundKeywords, NonRevolvingDraw) {
  KeywordLine l("MAX_DRAW NON_REVOLVING PCT 50");
  l.pip->pi_origbal = 1000.0;
  ASSERT_EQ(l.run(), 0) << l.msg();
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_flags2, CMO_SERV2_NON_REVOLVING);
  EXPECT_DOUBLE_EQ(l.pip->pi_loanattrp->la_max_draw, 500.0);
}

// A maximum draw given by a formula: the loan keeps it as its draw formula (kept formulas mark
// the deal) and its value now is the maximum; a constant formula is only its value. A formula of
// a percentage is kept as the second draw kind, which the run scales by the original balance,
// and its value now is that percentage of the original balance.
TEST(PrefundKeywords, MaximumDrawFormula) {
  struct Case {
    const char *text;
    bool kept;
    bool pct_kind;
    uint8_t marks;
    double least_max_draw;
  } cases[] = {
      {"MAX_DRAW (CURMONTH+5000)", true, false, CMO_DRAW_FORMULA, 5000},
      {"MAX_DRAW NON_REVOLVING (CURMONTH+5000)", true, false, CMO_DRAW_FORMULA, 5000},
      {"MAX_DRAW (5000)", false, false, 0, 5000},
      {"MAX_DRAW PCT (CURMONTH+10)", true, true, CMO_DRAW_FORMULA, 20000},
      {"MAX_DRAW NON_REVOLVING PCT (CURMONTH+10)", true, true, CMO_DRAW_FORMULA, 20000},
      {"MAX_DRAW PCT (10)", false, false, 0, 20000},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    std::snprintf(l.pip->pi_pnum, sizeof l.pip->pi_pnum, "P1");
    l.pip->pi_origbal = 200000;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.rest(), "") << c.text;
    const cmpiserv *s = l.pip->pi_cmpiservp;
    const bool kept = s && s->cmpiserv_expr_draw;
    EXPECT_EQ(kept, c.kept) << c.text;
    if (kept) {
      EXPECT_EQ((s->cmpiserv_flags & CMO_SERV_DRAW_PCT_ORIGBAL) != 0, c.pct_kind) << c.text;
    }
    EXPECT_GE(l.pip->pi_loanattrp->la_max_draw, c.least_max_draw) << c.text;
    EXPECT_EQ(l.deal.coll.draw_marks, c.marks) << c.text;
  }
}

// TBA BOUGHT ends the keyword; TBA alone keeps state 1 in reinvestment collateral and becomes 2
// (reported at MODERATE) in an ordinary section; the identifier limit and the class-forecast
// refusal apply to unbought loans only.
TEST(PrefundKeywords, TbaStates) {
  struct Case {
    const char *text;
    const char *pnum;
    bool reinv;
    bool class_forecast;
    int32_t level;
    uint8_t state;
    const char *message; // nullptr: none
  } cases[] = {
      {"TBA BOUGHT", "A_TWENTY_CHAR_LOANID", false, true, 10, 2, nullptr},
      {"TBA", "L1", true, false, 10, 1, nullptr},
      {"TBA", "L1", false, false, 10, 2,
       "TBA loan (L1) in normal collateral section must be labeled: TBA BOUGHT"},
      {"TBA", "L1", false, false, 1, 2, nullptr},
      {"TBA", "FIFTEEN_CHARS_X", true, false, 10, 1,
       "For TBA loan: FIFTEEN_CHARS_X loan_ID should not exceed 14 characters"},
      {"TBA", "FOURTEEN_CHARS", true, false, 10, 1, nullptr},
      {"TBA", "L1", true, true, 10, 1,
       "Deal TESTDEAL with CLASS_FORECAST()/PV_CLASS() can't have TBA loans"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    std::snprintf(l.pip->pi_pnum, sizeof l.pip->pi_pnum, "%s", c.pnum);
    l.deal.coll.reading_reinv = c.reinv;
    l.deal.coll.uses_class_forecast = c.class_forecast;
    l.deal.clock.curper_anchor_date = 20240125; // the deal's periods, for the term maxima
    TakingTrap trap(&l.deal, true);
    l.run();
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text << " " << c.pnum;
    ASSERT_NE(l.pip->pi_loanattrp, nullptr) << c.text;
    EXPECT_EQ(l.pip->pi_loanattrp->la_tba, c.state) << c.text << " " << c.pnum;
  }
}

// The deal maxima a TBA loan raises by the reinvestment period p; unset terms used become 0.
TEST(PrefundKeywords, TbaTermMaxima) {
  struct Case {
    int32_t remterm, bv_remterm, balloon, wala, bv_wala;
    int32_t max_remterm, max_balloon, max_to_balloon; // less p
    int32_t bv_wala_after;
  } cases[] = {
      {CMO_PI_UNSET_INT, CMO_PI_UNSET_INT, CMO_PI_UNSET_INT, 30, CMO_PI_UNSET_INT, 0, 0, 0,
       CMO_PI_UNSET_INT},
      {300, 310, 120, 30, CMO_PI_UNSET_INT, 310, 120, 120, 0},
      {300, 310, 120, 30, 40, 310, 120, 90, 40},
      {300, 310, 20, 30, 40, 310, 20, 1, 40},
  };
  for (const Case &c : cases) {
    KeywordLine l("TBA");
    l.deal.coll.reading_reinv = 1;
    // Reinvestment ends two years after the anchor month: period 25.
    l.deal.clock.curper_anchor_date = 20240125;
    l.deal.clock.reinv_end_date = 20260125;
    const int32_t p = 25;
    l.pip->pi_remterm = c.remterm;
    l.pip->pi_bv_remterm = c.bv_remterm;
    l.pip->pi_balloon = c.balloon;
    l.pip->pi_wala = c.wala;
    l.pip->pi_bv_wala = c.bv_wala;
    ASSERT_EQ(l.run(), 0) << l.msg();
    const cmo_collat_fields &f = l.deal.coll;
    EXPECT_EQ(f.max_remterm, c.max_remterm + p) << c.remterm;
    EXPECT_EQ(f.max_reinv_remterm, c.max_remterm + p) << c.remterm;
    EXPECT_EQ(f.max_balloon, c.balloon > 0 ? c.max_balloon + p : 0) << c.balloon;
    EXPECT_EQ(f.max_mos_to_balloon, c.balloon > 0 ? c.max_to_balloon + p : 0) << c.balloon;
    EXPECT_EQ(l.pip->pi_bv_wala, c.bv_wala_after) << c.bv_wala;
    if (c.remterm == CMO_PI_UNSET_INT) {
      EXPECT_EQ(l.pip->pi_remterm, 0);
      EXPECT_EQ(l.pip->pi_bv_remterm, 0);
      EXPECT_EQ(l.pip->pi_balloon, 0);
    }
  }
}

// A TBA loan read before the deal's clock is set up sets it up itself only when the deal has a
// first pay date by then; otherwise the period conversion reports the unknown anchor and the
// clock stays as it was, so that the set-up after the header still runs once DEAL_CLOCK_INFO
// gives the first pay date (here 20240225, FREQ 3).
TEST(PrefundKeywords, TbaLoanSetsTheClockUpOnlyWithAFirstPayDate) {
  struct Case {
    int32_t first_paydate, reinv_end_date;
    bool set_up_by_loan;
    const char *why;
  } cases[] = {
      {0, 0, false, "neither date yet"},
      {0, 20260225, false, "a reinvestment end date but no first pay date yet"},
      {20240225, 0, true, "a first pay date, the end date to come by an amendment"},
      {20240225, 20260225, true, "both"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    KeywordLine l("TBA");
    l.deal.coll.reading_reinv = 1;
    l.deal.clock.first_paydate = c.first_paydate;
    l.deal.clock.reinv_end_date = c.reinv_end_date;
    l.pip->pi_remterm = l.pip->pi_bv_remterm = 360;
    {
      TakingTrap trap(&l.deal, true);
      l.run();
      EXPECT_EQ(trap.took("cmo_curper_anchor_date unknown yet"), !c.set_up_by_loan);
    }
    cmo_clock &k = l.deal.clock;
    EXPECT_EQ(k.abs_clock_set != 0, c.set_up_by_loan);
    EXPECT_EQ(k.curper_anchor_date, c.set_up_by_loan ? 20240225 : 0);
    if (c.set_up_by_loan) {
      if (c.reinv_end_date > 0) {
        EXPECT_EQ(l.deal.coll.max_reinv_remterm, 360 + 25) << "reinvestment ends in period 25";
      }
      continue;
    }
    k.clock_first_paydate = 20240225;
    k.dci.dci_freq = 3;
    cm_drive_deal_clock_after_header(&l.deal);
    EXPECT_EQ(k.abs_clock_set, 1);
    EXPECT_EQ(k.clock_payrule_freq, 3) << "the frequencies of the whole header";
    EXPECT_EQ(k.curper_anchor_date, 20240225);
    EXPECT_EQ(k.first_pay_per, 1);
  }
}

// The message of a deal that did not open.
std::string opening_error(const OpenedDeal &d) {
  const char *msg = d.settings.ocmomisc_err_msg1;
  return msg ? msg : "";
}

// A TBA reinvestment loan of a deal whose DEFINE line comes before its DEAL_CLOCK_INFO: the DEFINE
// line makes the deal's vectors before the clock line is read, so the clock is not set up with
// them. The loan still finds the period of the reinvestment end date and raises the same maxima
// as in the deal written the other way round.
TEST(PrefundKeywords, TbaLoanOfADealWithItsClockLineAfterDefine) {
  const std::string payment = std::string(OCMO_TEST_DATA) + "/payment/period";
  const std::string collateral = std::string(OCMO_TEST_DATA) + "/parser/collateral";
  OpenedDeal clock_first("HOLDQTR", payment + " " + payment);
  OpenedDeal define_first("DEFQTR", collateral + " " + collateral);
  ASSERT_NE(clock_first.h, nullptr) << opening_error(clock_first);
  ASSERT_NE(define_first.h, nullptr) << opening_error(define_first);
  const cmop a = clock_first.deal(), b = define_first.deal();
  EXPECT_EQ(b->clock.curper_anchor_date, 20240225);
  EXPECT_EQ(b->clock.curper_anchor_date, a->clock.curper_anchor_date);
  EXPECT_EQ(b->coll.max_reinv_remterm, a->coll.max_reinv_remterm);
  EXPECT_EQ(b->coll.max_remterm, a->coll.max_remterm);
  EXPECT_EQ(b->coll.max_balloon, a->coll.max_balloon);
  EXPECT_EQ(b->clock.clock_payrule_freq, 3);
  EXPECT_EQ(b->clock.clock_payrule_freq, a->clock.clock_payrule_freq);
  EXPECT_EQ(b->clock.first_pay_per, a->clock.first_pay_per);
}

} // namespace
