// The servicing, calendar and penalty keywords: where DAYCOUNT stores its conventions (the pool,
// or a later ARM stage), PAY_DAY with its checks and the generic instrument's delay, FREQ on bond
// lines, the penalty mark of the deal and the loan-data list's repetition check.
#include "parser/collateral/servicing_keywords.h"

#include <gtest/gtest.h>

#include "deal/items/loan_data.h"

#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "support/taking_trap.h"

namespace {

// DAYCOUNT on the pool: the day count, then up to two business-day conventions; a repeat on a
// new pool is reported at MODERATE and the later convention kept, on an update line silently.
TEST(ServicingKeywords, DaycountOnThePool) {
  struct Case {
    const char *text;
    int is_new;
    int32_t level;
    int8_t pi_daycount, pi_businessday;
    int dc_method;         // -1: no day-count record
    int bd1, bd2;          // -1: no record
    bool twice_reported;
  } cases[] = {
      {"DAYCOUNT ACTUAL360", 1, 10, DC_ACTUAL360, 0, DC_ACTUAL360, -1, -1, false},
      {"DAYCOUNT 30360", 1, 10, 0, 0, -1, -1, -1, false},
      {"DAYCOUNT ACTUAL365 FOLLOWING", 1, 10, DC_ACTUAL365, BD_FOLLOWING, DC_ACTUAL365,
       BD_FOLLOWING, -1, false},
      {"DAYCOUNT ACTUAL365 MFOLLOWING PRECEDING", 1, 10, DC_ACTUAL365, BD_MFOLLOWING,
       DC_ACTUAL365, BD_MFOLLOWING, BD_PRECEDING, false},
      {"DAYCOUNT ACTUAL360 DAYCOUNT ACTUAL365", 1, 10, DC_ACTUAL365, 0, DC_ACTUAL365, -1, -1,
       true},
      {"DAYCOUNT ACTUAL360 DAYCOUNT ACTUAL365", 1, 1, DC_ACTUAL365, 0, DC_ACTUAL365, -1, -1,
       false},
      {"DAYCOUNT ACTUAL360 DAYCOUNT ACTUAL365", 0, 10, DC_ACTUAL365, 0, DC_ACTUAL365, -1, -1,
       false},
      {"DAYCOUNT ACTUAL360 FOLLOWING DAYCOUNT ACTUAL365 NONE", 0, 10, DC_ACTUAL365, 0,
       DC_ACTUAL365, -1, -1, false},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, c.is_new), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(trap.took("For deal TESTDEAL loan P1 DAYCOUNT set twice "), c.twice_reported) << c.text;
    EXPECT_EQ(l.pip->pi_daycount, c.pi_daycount) << c.text;
    EXPECT_EQ(l.pip->pi_businessday, c.pi_businessday) << c.text;
    const cmpiserv *s = l.pip->pi_cmpiservp;
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO) << c.text;
    EXPECT_EQ(s->cmpiserv_daycount ? s->cmpiserv_daycount->method : -1, c.dc_method) << c.text;
    EXPECT_EQ(s->cmpiserv_businessday ? s->cmpiserv_businessday->convention : -1, c.bd1)
        << c.text;
    EXPECT_EQ(s->cmpiserv_businessday2 ? s->cmpiserv_businessday2->convention : -1, c.bd2)
        << c.text;
  }
}

// A pool with a NEXTSTAGE record and its second ARM record current.
struct StagedLine : KeywordLine {
  pi_arm *stage = nullptr;
  explicit StagedLine(const char *text) : KeywordLine(text) {
    cm_malloc_piservp(&deal, pip)->cmpiserv_flags = CMO_SERV_NEXTSTAGE;
    pip->pi_armp = cmo_alloc_record<pi_arm>(&deal);
    stage = pip->pi_armp->piarm_next = cmo_alloc_record<pi_arm>(&deal);
  }
  int daycount() {
    cm_pool_kw_line line;
    line.pip = pip;
    line.c.cur_arm = stage;
    return land([&] { cm_kw_daycount(&deal, line, CMO_PK_DAYCOUNT); });
  }
};

// After NEXTSTAGE the conventions go to the stage's own record and leave pi_daycount alone; the
// pool's record is marked for stage conventions; a vector day count cannot be staged.
TEST(ServicingKeywords, DaycountOfALaterStage) {
  StagedLine l("ACTUAL365 FOLLOWING");
  l.pip->pi_daycount = DC_ACTUAL360;
  ASSERT_EQ(l.daycount(), 0) << l.msg();
  const cmpiserv *stage = l.stage->piarm_cmpiservp;
  ASSERT_NE(stage, nullptr);
  ASSERT_NE(stage->cmpiserv_daycount, nullptr);
  EXPECT_EQ(stage->cmpiserv_daycount->method, DC_ACTUAL365);
  ASSERT_NE(stage->cmpiserv_businessday, nullptr);
  EXPECT_EQ(stage->cmpiserv_businessday->convention, BD_FOLLOWING);
  EXPECT_EQ(l.pip->pi_daycount, DC_ACTUAL360);
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_daycount, nullptr);
  EXPECT_TRUE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_STAGE_CONVENTIONS);

  StagedLine v("ACTUAL360 FOR 12 30360");
  EXPECT_NE(v.daycount(), 0);
  EXPECT_EQ(v.text(), "For deal TESTDEAL loan P1 DAYCOUNT vector could not be combined with NEXTSTAGE");

  StagedLine p("ACTUAL360");
  p.pip->pi_cmpiservp->cmpiserv_daycount = std::make_unique<daycount>();
  p.pip->pi_cmpiservp->cmpiserv_daycount->method = DC_VECTOR;
  EXPECT_NE(p.daycount(), 0) << "the pool's own day count is a vector";
  EXPECT_EQ(p.text(), "For deal TESTDEAL loan P1 DAYCOUNT vector could not be combined with NEXTSTAGE");
}

// A stage's DAYCOUNT without a day count: the pool's day count makes the stage conventions
// count; the business day goes to the stage.
TEST(ServicingKeywords, StageBusinessDayAlone) {
  StagedLine l("FOLLOWING");
  cmpiserv *own = l.pip->pi_cmpiservp;
  own->cmpiserv_daycount = std::make_unique<daycount>();
  own->cmpiserv_daycount->method = DC_ACTUAL360;
  own->cmpiserv_flags2 = CMO_SERV_MADE_BY_SEASONED;
  ASSERT_EQ(l.daycount(), 0) << l.msg();
  EXPECT_EQ(own->cmpiserv_flags, CMO_SERV_NEXTSTAGE | CMO_SERV_STAGE_CONVENTIONS | CMO_SERV_INFO);
  EXPECT_EQ(own->cmpiserv_flags2, 0u);
  ASSERT_NE(own->cmpiserv_daycount, nullptr) << "the pool keeps its own day count";
  const cmpiserv *stage = l.stage->piarm_cmpiservp;
  EXPECT_EQ(stage->cmpiserv_daycount, nullptr);
  ASSERT_NE(stage->cmpiserv_businessday, nullptr);
  EXPECT_EQ(stage->cmpiserv_businessday->convention, BD_FOLLOWING);
  EXPECT_EQ(own->cmpiserv_businessday, nullptr);
}

// PAY_DAY on a generic instrument: the day (modulo 30 above 31, 1 for 0) and a delay of day - 1
// from the day as written; a day whose delay the byte cannot hold is refused.
TEST(ServicingKeywords, PayDayOfAGenericInstrument) {
  struct Case {
    const char *text;
    int32_t payday;
    int delay;
    const char *message;
  } cases[] = {
      {"PAY_DAY 45", 15, 44, nullptr},
      {"PAY_DAY 60", 1, 59, nullptr},
      {"PAY_DAY 25 CASH_DAY 3", 25, 24, "Not a valid keyword: \"CASH_DAY\""},
      {"PAY_DAY 300", 1, 0, "For deal TESTDEAL loan P1 PAY_DAY 300 gives a payment delay outside 0 to 255 days"},
      {"PAY_DAY 0", 1, 0, "For deal TESTDEAL loan P1 PAY_DAY 0 gives a payment delay outside 0 to 255 days"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.deal.hdr.generic_instr_desc = "GI";
    TakingTrap trap(&l.deal);
    l.run();
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text;
    ASSERT_NE(l.pip->pi_loanattrp, nullptr) << c.text;
    EXPECT_EQ(l.pip->pi_loanattrp->la_payday, c.payday) << c.text;
    EXPECT_EQ(l.pip->pi_delay_days, c.delay) << c.text;
  }
}

// PAY_DAY checks on ordinary lines: the missing determination day (EXTENDED), a different second
// pay day (SERIOUS), a pay day after a date conversion on the wrong side of the determination
// day (SERIOUS); the cash day and interest reset day.
TEST(ServicingKeywords, PayDayChecks) {
  struct Case {
    const char *text;
    int32_t level;
    int32_t determ;      // COLLAT_DETERMINATION_DAY; 0: not given
    uint8_t date_marks;  // the line's date-conversion marks
    const char *message; // nullptr: none
    int32_t payday, cash_day, reset_day;
  } cases[] = {
      {"PAY_DAY 15", 12, 0, 0,
       "For deal TESTDEAL without explicit COLLAT_DETERMINATION_DAY loan P1 has PAY_DAY 15  ", 15, 0, 0},
      {"PAY_DAY 15", 10, 0, 0, nullptr, 15, 0, 0},
      {"PAY_DAY 1", 12, 0, 0, nullptr, 1, 0, 0},
      {"PAY_DAY 15", 12, 10, 0, nullptr, 15, 0, 0},
      {"PAY_DAY 15 PAY_DAY 16", 1, 10, 0, "For deal TESTDEAL loan P1 PAY_DAY set twice ", 16, 0, 0},
      {"PAY_DAY 15 PAY_DAY 15", 1, 10, 0, nullptr, 15, 0, 0},
      {"PAY_DAY 15", 1, 10, CMO_LINE_LOAN_DATE_CONVERTED,
       "For deal TESTDEAL loan P1 PAY_DAY set too late. For proper date conversion when PAY_DAY(15) > "
       "COLLAT_DETERMINATION_DAY(10) --> PAY_DAY 15 should be set before first date format (or "
       "before REMTERM:WALA field)",
       15, 0, 0},
      {"PAY_DAY 5", 1, 10, CMO_LINE_LOAN_DATE_CONVERTED, nullptr, 5, 0, 0},
      {"PAY_DAY 15", 0, 10, CMO_LINE_LOAN_DATE_CONVERTED, nullptr, 15, 0, 0},
      {"PAY_DAY 25 CASH_DAY 3 INT_RESET_DAY 10", 1, 25, 0, nullptr, 25, 3, 10},
      {"PAY_DAY 25 INT_RESET_DAY -4", 1, 25, 0, nullptr, 25, 0, 0},
      {"PAY_DAY 25 INT_RESET_DAY 10", 1, 25, CMO_LINE_ARM_DATE_CONVERTED,
       "For deal TESTDEAL loan P1 INT_RESET_DAY must be used before ARM reset date syntax", 25, 0, 10},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    l.deal.rec_fname = l.fname.data(); // a file is being read
    l.deal.clock.dci.dci_collat_determination_day = c.determ;
    l.deal.clock.dci.dci_collat_determination_day_given = c.determ > 0;
    l.deal.coll.line_date_marks = c.date_marks;
    cm_malloc_piservp(&l.deal, l.pip);
    TakingTrap trap(&l.deal, true);
    l.run();
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text;
    const loanattr *la = l.pip->pi_loanattrp;
    ASSERT_NE(la, nullptr) << c.text;
    EXPECT_EQ(la->la_payday, c.payday) << c.text;
    EXPECT_EQ(la->la_cash_day, c.cash_day) << c.text;
    EXPECT_EQ(la->la_int_reset_day, c.reset_day) << c.text;
  }
}

// An unchanged interest reset day passes even after an ARM reset date.
TEST(ServicingKeywords, SameResetDayAfterAnArmDate) {
  KeywordLine l("PAY_DAY 25 INT_RESET_DAY 10");
  cm_pars_make_loanattrp(&l.deal, l.pip)->la_int_reset_day = 10;
  l.deal.coll.line_date_marks = CMO_LINE_ARM_DATE_CONVERTED;
  EXPECT_EQ(l.run(), 0) << l.msg();
}

TEST(ServicingKeywords, FrequencyOfABondLine) {
  KeywordLine l("FREQ Q");
  l.pip->pi_bondp = cmo_alloc_record<pi_bond>(&l.deal);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_bondp->bd_coupons_per_year, 4);
  EXPECT_EQ(l.pip->pi_cmpiservp, nullptr) << "the frequency is the bond block's";

  KeywordLine w("FREQ QQ");
  w.pip->pi_bondp = cmo_alloc_record<pi_bond>(&w.deal);
  EXPECT_NE(w.run(), 0);
  EXPECT_NE(w.msg().find("Not a valid keyword"), std::string::npos) << w.msg();
}

// The deal's penalty mark: raised unless the loan's penalties ended by its age, or the settings
// count no penalty.
TEST(ServicingKeywords, PrepaymentPenaltyMark) {
  struct Case {
    const char *text;
    int32_t wala;
    int32_t include;
    uint8_t mark;
  } cases[] = {
      {"YM_FLAG LOCKOUT FOR 36 0", 40, 0, 0},
      {"YM_FLAG LOCKOUT FOR 36 0", 30, 0, 1},
      {"YM_FLAG LOCKOUT FOR 36 0", 30, 2, 0},
      {"YM_FLAG LOCKOUT", 40, 0, 1},
      {"YM_FORMULA 1", 40, 0, 1},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.pip->pi_wala = c.wala;
    l.deal.include_prepaypenalty = c.include;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.deal.coll.has_prepay_penalties, c.mark) << c.text;
  }
}

TEST(ServicingKeywords, LoanDataLists) {
  KeywordLine l("COMMERCIAL_OP X 1 ; ASSET_INFO Y 2", 12);
  TakingTrap trap(&l.deal, true);
  l.run();
  EXPECT_TRUE(trap.took("For deal TESTDEAL loan P1 duplicated COMMERCIAL_OP list"));
  const cmo_loandata_item *y = cmo_find_pi_loandatap(&l.deal, l.pip, -1, "Y");
  ASSERT_NE(y, nullptr) << "the second list is read after the check";
  EXPECT_EQ(y->ld.ld_value, 2.0);
  EXPECT_NE(cmo_find_pi_loandatap(&l.deal, l.pip, -1, "X"), nullptr);

  KeywordLine once("COMMERCIAL_OP X 1", 12);
  TakingTrap taken(&once.deal, true);
  once.run();
  EXPECT_FALSE(taken.took("duplicated COMMERCIAL_OP list"));
}

} // namespace

namespace {

// The example of the deal-language guide.
TEST(ServicingKeywords, DocumentedExample) {
  KeywordLine l("FREQ Q DAYCOUNT ACTUAL360 FOLLOWING TRUSTEE 0.01 YM_FLAG 3 FOR 12 0; "
                "CASH_SUBACCOUNT_FRAC (PRINCIPAL 0.4) TBA BOUGHT");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const cmpiserv *s = l.pip->pi_cmpiservp;
  EXPECT_EQ(s->cmpiserv_pmts_per_year, 4);
  EXPECT_EQ(s->cmpiserv_freqmos, 3);
  EXPECT_EQ(l.pip->pi_daycount, DC_ACTUAL360);
  EXPECT_EQ(l.pip->pi_businessday, BD_FOLLOWING);
  EXPECT_DOUBLE_EQ(s->cmpiserv_trustee, 0.01);
  EXPECT_EQ(l.pip->pi_ymp->ym_n, 13);
  EXPECT_DOUBLE_EQ(l.pip->pi_ymp->ym_penalties[12], 3.0);
  EXPECT_EQ(l.pip->pi_ymp->ym_flags[13], CMO_YM_NONE);
  EXPECT_DOUBLE_EQ(s->cmpiserv_cash_subaccount_frac[1], 0.4);
  EXPECT_EQ(l.pip->pi_loanattrp->la_tba, 2);
}

} // namespace
