// The conventions in force for a loan: the servicing record's own, or for a staged loan those of
// the stage in force at the loan's age (from the work record's period, or the loan's WALA).
#include "parser/features/loan_conventions.h"

#include <gtest/gtest.h>

#include <memory>

#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"
#include "parser/collateral/keyword_line_fixture.h"

namespace {

std::unique_ptr<daycount> method(uint8_t m) {
  auto dc = std::make_unique<daycount>();
  dc->method = m;
  return dc;
}

std::unique_ptr<businessday> convention(int8_t c) {
  auto bd = std::make_unique<businessday>();
  bd->convention = c;
  return bd;
}

// A loan with ACTUAL360 / FOLLOWING / PRECEDING on its own record and two later stages: from
// month 24 ACTUAL365 / MFOLLOWING with no second convention, from month 60 a record that gives
// no conventions at all.
struct StagedLoan : KeywordLine {
  cmpiserv *own = nullptr;
  pi_arm *second = nullptr, *third = nullptr;
  StagedLoan() : KeywordLine("") {
    own = cm_malloc_piservp(&deal, pip);
    own->cmpiserv_daycount = method(DC_ACTUAL360);
    own->cmpiserv_businessday = convention(BD_FOLLOWING);
    own->cmpiserv_businessday2 = convention(BD_PRECEDING);
    pip->pi_armp = cmo_alloc_record<pi_arm>(&deal);
    second = pip->pi_armp->piarm_next = cmo_alloc_record<pi_arm>(&deal);
    third = second->piarm_next = cmo_alloc_record<pi_arm>(&deal);
    second->piarm_stage_start = 24;
    third->piarm_stage_start = 60;
    cm_malloc_arm_piservp(&deal, second);
    cm_malloc_arm_piservp(&deal, third);
    second->piarm_cmpiservp->cmpiserv_daycount = method(DC_ACTUAL365);
    second->piarm_cmpiservp->cmpiserv_businessday = convention(BD_MFOLLOWING);
  }
  // The three conventions at the loan's WALA, each as its code (-1: no record).
  struct Seen {
    int dc, bd1, bd2;
  };
  Seen at(const mb_work *work) {
    const daycount *dc = cm_pi_daycountp(&deal, pip, work);
    const businessday *b1 = cm_pi_businessdayp(&deal, pip, work, 0);
    const businessday *b2 = cm_pi_businessdayp(&deal, pip, work, 1);
    return {dc ? dc->method : -1, b1 ? b1->convention : -1, b2 ? b2->convention : -1};
  }
};

TEST(LoanConventions, WithoutServicingRecord) {
  KeywordLine l("");
  EXPECT_EQ(cm_pi_daycountp(&l.deal, l.pip, nullptr), nullptr);
  EXPECT_EQ(cm_pi_businessdayp(&l.deal, l.pip, nullptr, 0), nullptr);
  EXPECT_EQ(cm_pi_businessdayp(&l.deal, l.pip, nullptr, 1), nullptr);
}

// By the loan's WALA: a loan whose record is not marked for stage conventions keeps its own at
// every age; a staged one takes the stage in force, whose missing conventions stay missing.
TEST(LoanConventions, StageInForceByAge) {
  struct Case {
    bool staged;
    int32_t wala;
    int dc, bd1, bd2;
    const char *why;
  } cases[] = {
      {false, 0, DC_ACTUAL360, BD_FOLLOWING, BD_PRECEDING, "not staged"},
      {false, 30, DC_ACTUAL360, BD_FOLLOWING, BD_PRECEDING, "not staged: stages are not read"},
      {true, 0, DC_ACTUAL360, BD_FOLLOWING, BD_PRECEDING, "before the first later stage"},
      {true, 23, DC_ACTUAL360, BD_FOLLOWING, BD_PRECEDING, "the month before it"},
      {true, 24, DC_ACTUAL365, BD_MFOLLOWING, -1, "its first month"},
      {true, 59, DC_ACTUAL365, BD_MFOLLOWING, -1, "its last month"},
      {true, 60, -1, -1, -1, "a stage that gives no conventions"},
      {true, 900, -1, -1, -1, "far past the last stage"},
  };
  for (const Case &c : cases) {
    StagedLoan l;
    if (c.staged) l.own->cmpiserv_flags |= CMO_SERV_STAGE_CONVENTIONS;
    l.pip->pi_wala = c.wala;
    const StagedLoan::Seen s = l.at(nullptr);
    EXPECT_EQ(s.dc, c.dc) << c.why;
    EXPECT_EQ(s.bd1, c.bd1) << c.why;
    EXPECT_EQ(s.bd2, c.bd2) << c.why;
  }
}

// With a work record the age is its period plus its starting age less its age offset; the pool's
// WALA is not read.
TEST(LoanConventions, AgeFromTheWorkRecord) {
  struct Case {
    int16_t per, age, offset;
    int dc;
  } cases[] = {
      {10, 20, 6, DC_ACTUAL365}, // age 24
      {10, 20, 7, DC_ACTUAL360}, // age 23
      {40, 20, 0, -1},           // age 60
      {0, 0, 0, DC_ACTUAL360},   // set-up, age 0
  };
  for (const Case &c : cases) {
    StagedLoan l;
    l.own->cmpiserv_flags |= CMO_SERV_STAGE_CONVENTIONS;
    l.pip->pi_wala = 30; // would give the second stage
    mb_work work{};
    work.fx.w_per = c.per;
    work.fx.w_age = c.age;
    work.fx.w_age_offset = c.offset;
    EXPECT_EQ(cm_pi_convention_month(l.pip, &work), c.per + c.age - c.offset);
    EXPECT_EQ(l.at(&work).dc, c.dc) << c.per << " " << c.age << " " << c.offset;
  }
}

} // namespace
