// SUBJECT schedule clauses: what AMORT_SCHED, BALANCE_SCHED and FACTOR_SCHED give of the rule's
// total and the shortfalls they carry, concurrent schedules after THEN, PRINCPMT, schedules
// under PROPORTION with the dummy schedule 0, the collar bookkeeping of watched schedules, and
// the errors.
#include "payment/rules/subject_schedules.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/runstate/period_run_fields.h"
#include "payment/rules/subject_fixture.h"

namespace {

constexpr int32_t kToday = 20250101;

// Tranche A (blocks 1 and 2, original balances 700 and 300), B (block 3); schedules 1 and 2 need
// `need1` and `need2` today; the first rule has 1000 to pay.
struct SchedDeal : SubjectRuleDeal {
  explicit SchedDeal(const std::string &subject, double need1 = 500, double need2 = 200) {
    for (int32_t no : {1, 2}) {
      schedp s = add_sched(no, no == 1 ? "S1" : "S2");
      s->s_dates = {20240101, 20251231};
      s->s_values = {0.0, no == 1 ? need1 : need2};
    }
    parse(subject);
    deal.curdate = kToday;
    blk(1)->blk_origbal = 700;
    blk(2)->blk_origbal = 300;
    blk(3)->blk_origbal = 1000;
  }
  cmo_sched &sched(int32_t no) { return scheds[static_cast<size_t>(no - 1)]; }
};

// What a schedule gives and carries: it gives what it needs when that is available, else what
// is available and carries the rest (added to a carried shortfall before its SHORTFALL date,
// replacing it from then on; none with SHORTFALL OFF); AMORT_SCHED adds a shortfall carried in
// once its date has come.
TEST(SubjectSchedules, WhatASchedulesGivesAndCarries) {
  struct Case {
    const char *subject;
    double available, carried;
    int32_t short_mode, short_end;
    double bal1, prin_paid;
    double total, shortfall;
    const char *reason;
  } cases[] = {
      {"AMORT_SCHED(1, BLK 1)", 1000, 0, 0, 0, 0, 0, 500, 0, "needs 500 of 1000"},
      {"AMORT_SCHED(1, BLK 1)", 300, 0, 0, 0, 0, 0, 300, 200, "300 of 500: 200 short"},
      {"AMORT_SCHED(1, BLK 1)", 300, 0, 2, 0, 0, 0, 300, 0, "SHORTFALL OFF carries none"},
      {"AMORT_SCHED(1, BLK 1)", 300, 50, 0, 20260101, 0, 0, 300, 250,
       "before its date the shortfall is added to the carried one"},
      {"AMORT_SCHED(1, BLK 1)", 1000, 100, 0, 0, 0, 0, 600, 0, "a carried 100 is needed too"},
      {"PRINCPMT AMORT_SCHED(1, BLK 1)", 1000, 0, 0, 0, 0, 120, 380, 0,
       "principal already paid counts"},
      {"BALANCE_SCHED(1, BLK 1)", 1000, 0, 0, 0, 650, 0, 150, 0, "650 down to 500"},
      {"BALANCE_SCHED(1, BLK 1)", 1000, 0, 0, 0, 400, 0, 0, 0, "already below: nothing"},
      {"FACTOR_SCHED(1, BLK 1)", 1000, 0, 0, 0, 650, 0, 300, 0, "650 down to 50 % of 700"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    SchedDeal d(std::string("SUBJECT: ") + c.subject, c.subject[0] == 'F' ? 50 : 500);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.run().cmo_from_amt = c.available;
    d.sched(1).sch_shortfall = c.carried;
    d.sched(1).s_shortfall = c.short_mode;
    d.sched(1).s_shortfall_end = c.short_end;
    d.blk(1)->blk_curbal = c.bal1;
    d.blk(1)->blk_prin_paid = c.prin_paid;
    ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
    EXPECT_NEAR(d.run().cmo_from_amt, c.total, 1e-9);
    EXPECT_NEAR(d.sched(1).sch_shortfall, c.shortfall, 1e-9);
    EXPECT_EQ(d.run().sched_limited, 1);
  }
}

// A factor schedule: the blocks' balance above orig x factor.
TEST(SubjectSchedules, FactorSchedule) {
  SchedDeal d("SUBJECT: FACTOR_SCHED(1, BLK 1, BLK 2)", 50);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.blk(1)->blk_curbal = 600;
  d.blk(2)->blk_curbal = 300;
  ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_NEAR(d.run().cmo_from_amt, 400, 1e-9) << "900 down to half of 1000";
}

// Schedules after THEN share what the first leaves.
TEST(SubjectSchedules, ConcurrentSchedulesShareTheRest) {
  SchedDeal d("SUBJECT: AMORT_SCHED(1, BLK 1, THEN, 2, BLK 2)", 500, 200);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.run().cmo_from_amt = 600;
  ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_NEAR(d.run().cmo_from_amt, 600, 1e-9);
  EXPECT_NEAR(d.sched(1).sch_shortfall, 0, 1e-9);
  EXPECT_NEAR(d.sched(2).sch_shortfall, 100, 1e-9) << "100 left of the 600 for the second";
}

// Under PROPORTION the first section's schedule fixes the money per unit of ratio; the dummy
// schedule 0 of a later section takes its ratio's share of it.
TEST(SubjectSchedules, DummyScheduleTakesItsProportionalShare) {
  SchedDeal d("SUBJECT: PROPORTION(60.0; 40.0)\nSUBJECT: AMORT_SCHED(1, BLK 1; 0, BLK 3)", 300);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  const cmo_rule_fields &rf = d.deal.items.rules;
  EXPECT_NEAR(rf.seg_work1[0], 300, 1e-9) << "the schedule's 300 of the section's 600";
  EXPECT_NEAR(rf.seg_work1[1], 200, 1e-9) << "300 / 0.6 x 0.4";
  EXPECT_NEAR(d.run().cmo_from_amt, 500, 1e-9);
}

// A watched schedule that cannot be met marks the collar trial missed; one that is met by the
// clause that missed it clears the mark again.
TEST(SubjectSchedules, WatchedSchedulesReportAMiss) {
  SchedDeal d("SUBJECT: AMORT_SCHED(1, BLK 1)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  cmo_collar_fields &c = cm_period_run(&d.deal).collar;
  c.collar_nblocks = 1;
  c.collar_trno = 1;
  c.sch_collar_mark = {0, 1};
  d.blk(1)->blk_curbal = 700;
  d.run().cmo_from_amt = 300;
  ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_EQ(c.sched_missed, 1);
  EXPECT_EQ(c.collar_missed_sched, 1);
  d.run().cmo_from_amt = 1000;
  d.sched(1).sch_shortfall = 0;
  ASSERT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_EQ(c.sched_missed, 0);
  EXPECT_EQ(c.collar_missed_sched, 0);
  c.sch_collar_mark.clear();
  c.collar_nblocks = 0;
}

TEST(SubjectSchedules, Errors) {
  struct Case {
    const char *subject;
    const char *message;
  } cases[] = {
      {"SUBJECT: AMORT_SCHED(0, BLK 1)", "SUBJTO SCHED 0 prerequisite=    subject to: PROPORTION"},
      {"SUBJECT: PROPORTION(60.0; 40.0)\nSUBJECT: AMORT_SCHED(1, BLK 1)",
       "xxx_SCHED: # of proportions conflict"},
      {"SUBJECT: PROPORTION(100.0)\nSUBJECT: AMORT_SCHED(1, BLK 1, THEN, 0, BLK 2)",
       "SUBJTO SCHED 0 not allowed in a sect of concurrent"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subject);
    SchedDeal d(c.subject);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    EXPECT_EQ(d.subject(), -1);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

} // namespace
