// The loan servicing record: its two allocators and their defaults, the stage in force, and the
// servicing keywords (VAR_SCHEDCF, MASTER_SERV, TRUSTEE, ACCRUAL_LAG, INIT_SURV_FACTOR, FREQ,
// LOANVAL) read into the loan's record or into a later ARM stage's.
#include "parser/features/loan_servicing.h"

#include <gtest/gtest.h>

#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(LoanServicing, AllocatorsGiveTheirDefaultsOnce) {
  KeywordLine l("");
  l.deal.coll.piserv_default_words[0] = 7;
  l.deal.coll.piserv_default_words[2] = 9;
  cmpiserv *s = cm_malloc_piservp(&l.deal, l.pip);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(l.pip->pi_cmpiservp, s);
  EXPECT_EQ(s->cmpiserv_pmts_per_year, 12);
  EXPECT_EQ(s->cmpiserv_init_surv_factor, 1.0);
  EXPECT_EQ(s->cmpiserv_deal_words[0], 7u);
  EXPECT_EQ(s->cmpiserv_deal_words[2], 9u);
  EXPECT_EQ(l.deal.coll.cmo_coll_has_piserv_info, 1);
  EXPECT_EQ(cm_malloc_piservp(&l.deal, l.pip), nullptr) << "a pool keeps its record";
  EXPECT_EQ(l.pip->pi_cmpiservp, s);

  // A stage record: the same defaults, not the deal's words; a second call changes nothing.
  l.pip->pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
  pi_arm *arm = l.pip->pi_armp;
  l.deal.coll.cmo_coll_has_piserv_info = 0;
  cm_malloc_arm_piservp(&l.deal, arm);
  ASSERT_NE(arm->piarm_cmpiservp, nullptr);
  cmpiserv *stage = arm->piarm_cmpiservp;
  EXPECT_EQ(stage->cmpiserv_pmts_per_year, 12);
  EXPECT_EQ(stage->cmpiserv_init_surv_factor, 1.0);
  EXPECT_EQ(stage->cmpiserv_deal_words[0], 0u);
  EXPECT_EQ(l.deal.coll.cmo_coll_has_piserv_info, 1);
  cm_malloc_arm_piservp(&l.deal, arm);
  EXPECT_EQ(arm->piarm_cmpiservp, stage);
}

// The record in force at a month: the last stage with a record of its own whose start is not
// after the month, else the loan's own.
TEST(LoanServicing, StageInForce) {
  KeywordLine l("");
  cmpiserv *own = cm_malloc_piservp(&l.deal, l.pip);
  pi_arm *first = l.pip->pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
  pi_arm *second = first->piarm_next = cmo_alloc_record<pi_arm>(&l.deal);
  pi_arm *third = second->piarm_next = cmo_alloc_record<pi_arm>(&l.deal);
  second->piarm_stage_start = 24;
  third->piarm_stage_start = 60;
  cm_malloc_arm_piservp(&l.deal, second);
  cm_malloc_arm_piservp(&l.deal, third);
  struct Case {
    int32_t month;
    const cmpiserv *want;
  } cases[] = {{0, own}, {23, own}, {24, second->piarm_cmpiservp}, {59, second->piarm_cmpiservp},
               {60, third->piarm_cmpiservp}, {400, third->piarm_cmpiservp}};
  for (const Case &c : cases)
    EXPECT_EQ(cmo_current_pi_stage_cmpiservp(&l.deal, l.pip, c.month), c.want) << c.month;
}

// The value keywords: where each value goes and which marks it sets. VAR_SCHEDCF alone does not
// mark the record as holding servicing information.
TEST(LoanServicing, ValueKeywords) {
  KeywordLine l("VAR_SCHEDCF");
  ASSERT_EQ(l.run(), 0) << l.msg();
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_flags, CMO_SERV_VAR_SCHEDCF);

  KeywordLine v("TRUSTEE 0.01 ACCRUAL_LAG 5 INIT_SURV_FACTOR 0.97 MASTER_SERV 0.02");
  ASSERT_EQ(v.run(), 0) << v.msg();
  const cmpiserv *s = v.pip->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cmpiserv_flags, CMO_SERV_INFO);
  EXPECT_DOUBLE_EQ(s->cmpiserv_trustee, 0.01);
  EXPECT_EQ(s->cmpiserv_accrual_lag, 5);
  EXPECT_DOUBLE_EQ(s->cmpiserv_init_surv_factor, 0.97);
  EXPECT_DOUBLE_EQ(s->cmpiserv_master_serv, 0.02);
}

// A writer clears the mark of a record that a SEASONED WALA made.
TEST(LoanServicing, WritersClearTheSeasonedMark) {
  KeywordLine l("TRUSTEE 0.01");
  cm_malloc_piservp(&l.deal, l.pip)->cmpiserv_flags2 = CMO_SERV_MADE_BY_SEASONED | 0x200;
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_flags2, 0x200u);
}

// MASTER_SERV without conventions: an ordinary section copies the servicing fee's day count and
// the pool's business-day code; the pass over pools already present leaves both; conventions
// written on the keyword win.
TEST(LoanServicing, MasterServConventions) {
  struct Case {
    const char *text;
    int is_new;
    bool copied_daycount;
    uint8_t method; // of the master fee's day count, when there is one
    char bdconv;
  } cases[] = {
      {"MASTER_SERV 0.02", 1, true, DC_ACTUAL365, BD_MFOLLOWING},
      {"MASTER_SERV 0.02", 0, false, 0, 0},
      {"MASTER_SERV ACTUAL360 PRECEDING 0.02", 1, true, DC_ACTUAL360, BD_PRECEDING},
      {"MASTER_SERV ACTUAL360 NONE 0.02", 0, true, DC_ACTUAL360, BD_NONE},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    cmpiserv *s = cm_malloc_piservp(&l.deal, l.pip);
    s->cmpiserv_daycount_servfee = std::make_unique<daycount>();
    s->cmpiserv_daycount_servfee->method = DC_ACTUAL365;
    l.pip->pi_businessday = BD_MFOLLOWING;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, c.is_new), 0) << c.text << ": " << l.msg();
    EXPECT_DOUBLE_EQ(s->cmpiserv_master_serv, 0.02) << c.text;
    ASSERT_EQ(s->cmpiserv_daycount_mast != nullptr, c.copied_daycount) << c.text;
    if (c.copied_daycount) {
      EXPECT_EQ(s->cmpiserv_daycount_mast->method, c.method) << c.text;
      EXPECT_NE(s->cmpiserv_daycount_mast.get(), s->cmpiserv_daycount_servfee.get()) << c.text;
    }
    EXPECT_EQ(s->cmpiserv_mast_bdconv, c.bdconv) << c.text;
  }
}

// FREQ: monthly on a loan without a record makes none; another frequency makes one with its
// payments per year and months between payments; a different second frequency is fatal.
TEST(LoanServicing, Frequency) {
  struct Case {
    const char *text;
    bool record;
    int32_t per_year;
    uint8_t months;
    uint8_t deal_max; // the deal's largest interval afterwards
    const char *message; // nullptr: none
  } cases[] = {
      {"FREQ M", false, 0, 0, 0, nullptr},
      {"FREQ MONTHLY", false, 0, 0, 0, nullptr},
      {"FREQ Q", true, 4, 3, 3, nullptr},
      {"FREQ SEMIANNUAL", true, 2, 6, 6, nullptr},
      {"FREQ A", true, 1, 12, 12, nullptr},
      {"FREQ B", true, 6, 2, 2, nullptr},
      {"FREQ Q FREQ Q", true, 4, 3, 3, nullptr},
      {"FREQ Q FREQ M", true, 12, 1, 3, "FREQ set twice or too late"},
      {"FREQ Q FREQ S", true, 2, 6, 6, "FREQ set twice or too late"},
      {"FREQ W", false, 0, 0, 0, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    TakingTrap trap(&l.deal);
    l.run();
    EXPECT_EQ(c.message != nullptr && trap.took(c.message), c.message != nullptr) << c.text;
    EXPECT_EQ(l.deal.coll.max_freq_months, c.deal_max) << c.text;
    const cmpiserv *s = l.pip->pi_cmpiservp;
    ASSERT_EQ(s != nullptr, c.record) << c.text;
    if (!s) continue;
    EXPECT_EQ(s->cmpiserv_pmts_per_year, c.per_year) << c.text;
    EXPECT_EQ(s->cmpiserv_freqmos, c.months) << c.text;
    EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO) << c.text;
  }
}

// After NEXTSTAGE, FREQ goes to the current stage's own record and checks no repetition there;
// before it (the first ARM record current, or a loan without NEXTSTAGE) to the loan's own.
TEST(LoanServicing, FrequencyOfALaterStage) {
  KeywordLine l("Q S");
  cmpiserv *own = cm_malloc_piservp(&l.deal, l.pip);
  own->cmpiserv_flags = CMO_SERV_NEXTSTAGE;
  own->cmpiserv_freqmos = 1;
  pi_arm *first = l.pip->pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
  pi_arm *stage = first->piarm_next = cmo_alloc_record<pi_arm>(&l.deal);
  ASSERT_EQ(l.land([&] {
    pars_piserv(&l.deal, l.pip, stage, 1, CMO_PK_FREQ);
    pars_piserv(&l.deal, l.pip, stage, 1, CMO_PK_FREQ);
  }), 0) << l.msg();
  ASSERT_NE(stage->piarm_cmpiservp, nullptr);
  EXPECT_EQ(stage->piarm_cmpiservp->cmpiserv_pmts_per_year, 2);
  EXPECT_EQ(stage->piarm_cmpiservp->cmpiserv_freqmos, 6);
  EXPECT_EQ(own->cmpiserv_pmts_per_year, 12);
  EXPECT_EQ(l.deal.coll.max_freq_months, 6);

  l.set("Q");
  EXPECT_NE(l.land([&] { pars_piserv(&l.deal, l.pip, first, 1, CMO_PK_FREQ); }), 0)
      << "the first ARM record is the loan's own stage";
  EXPECT_NE(l.msg().find("FREQ set twice or too late"), std::string::npos) << l.msg();
}

TEST(LoanServicing, LoanvalAndBadCodes) {
  KeywordLine l("LOANVAL #NOSUCH = 5");
  EXPECT_NE(l.run(), 0);
  EXPECT_EQ(l.text(), "\"#NOSUCH\" is not defined");

  KeywordLine b("1");
  EXPECT_NE(b.land([&] { pars_piserv(&b.deal, b.pip, nullptr, 1, CMO_PK_WAC); }), 0);
  EXPECT_EQ(b.text(), "For deal TESTDEAL loan P1  Bad PISERV keyword.");
}

} // namespace
