// The period loop on a fixture deal with its collateral cash put in the ground group by hand and
// the period services stood in for: the order of one period's steps, the periods paid, the
// stops, the cash each period's rules find, the information callback's phases, the run's end
// and the per-period trigger bracket.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clock/deal_clock.h"
#include "collateral/groups/coll_losses.h"
#include "deal/items/group_record.h"
#include "deal/items/triggers.h"
#include "deal/runstate/groups.h"
#include "payment/period/collat_period.h"
#include "payment/period/period_fixture.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_steps.h"
#include "support/taking_trap.h"

namespace {

// Gives the ground group a collateral cash of 1000 x the collateral period in every period.
void put_cash(cmop deal) {
  mb &m = deal->v_groups[0]->run.gp_mb;
  ASSERT_NE(m.mb_vcashflow, nullptr);
  for (int32_t p = 0; p <= deal->clock.endper - deal->clock.startper + 1; ++p)
    m.mb_vcashflow[p] = 1000.0 * p;
}

// Readies the deal for a run of `periods` periods on the stand-ins, with cash in the ground group.
void ready(const OpenedDeal &d, int32_t periods) {
  d.deal->clock.endper = d.deal->clock.startper + periods - 1;
  put_cash(d.deal);
  d.use_stand_ins();
}

// The calls of one payment month.
const std::vector<std::string> kPaymentMonth = {"flags", "pda", "int", "rules", "post"};

// The calls of a run: the status reset's block flags, then n months of one kind.
std::vector<std::string> months(int n, const std::vector<std::string> &one) {
  std::vector<std::string> all = {"flags"};
  for (int i = 0; i < n; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

} // namespace

TEST(PeriodLoop, PaysEveryPeriodInTheStepsOrder) {
  for (const char *name : {"PLAINDEAL", "SEQDEAL"}) {
    OpenedDeal d(name);
    ASSERT_NE(d.deal, nullptr) << name << ": " << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 4);
    cm_payloop(deal, 0);
    const StandInLog &log = stand_in_log();
    EXPECT_EQ(log.calls, months(4, kPaymentMonth)) << name;
    // Each period's rules find the period's collected cash (the stand-in spends it all).
    EXPECT_EQ(log.cash_seen, (std::vector<double>{1000.0, 2000.0, 3000.0, 4000.0})) << name;
    // The last period ends the run: the clock stays on it, with its collateral period.
    EXPECT_EQ(deal->curper, deal->clock.endper) << name;
    EXPECT_EQ(cm_period_run(deal).lastpay_curper, deal->clock.endper) << name;
    EXPECT_EQ(deal->clock.collatper, 4) << name;
  }
}

TEST(PeriodLoop, StopsWhereThePostingOrTheRunEnds) {
  struct Case {
    int32_t periods;  // endper - startper + 1
    int32_t stop_at;  // collateral period whose posting stops; 0 none
    int32_t paid;     // periods paid
    const char *why;
  };
  const Case cases[] = {
      {4, 0, 4, "the run's last period"},
      {4, 2, 2, "a posting stop ends the run after its period"},
      {1, 0, 1, "a one-period run"},
      {0, 0, 0, "startper above endper pays nothing"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, c.periods);
    if (c.stop_at) stand_in_log().stop_at = deal->clock.startper + c.stop_at - 1;
    cm_payloop(deal, 0);
    EXPECT_EQ(stand_in_log().calls, months(c.paid, kPaymentMonth)) << c.why;
    // The period that stops the run, the posting's or the last, leaves the clock on it; a run
    // without periods leaves it at the start.
    const int32_t expect = deal->clock.startper + std::max(c.paid - 1, 0);
    EXPECT_EQ(deal->curper, expect) << c.why;
  }
}

TEST(PeriodLoop, NonPaymentMonthsRunTheirOwnSection) {
  struct Case {
    const char *section; // the non-payment-month section; empty none
    int32_t offfreq;     // blocks paying interest off the deal's frequency
    std::vector<std::string> off_month;
    const char *why;
  };
  const Case cases[] = {
      {"", 0, {"flags", "post"}, "without the section no rule runs"},
      {"OFFMONTH", 0, {"flags", "rules:OFFMONTH", "post"}, "the section runs, then the posting"},
      {"OFFMONTH", CMO_OFFFREQ_SHORTFALLS_EARN, {"flags", "int-offfreq", "rules:OFFMONTH", "post"},
       "off-frequency blocks are paid their interest before the section"},
      {"", CMO_OFFFREQ_SHORTFALLS_EARN, {"flags", "post"},
       "without the section the month pays no interest either"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    deal->clock.dci.dci_freq = 3; // pay rules every third period from the first pay period
    deal->items.rules.payrule_section_non_paymonth = c.section;
    cm_period_run(deal).offfreq_blocks = c.offfreq;
    ready(d, 3);
    // A posting stop asked in an off month does not end the run.
    for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per)
      if (!cm_is_payrule_per(deal, per, nullptr)) stand_in_log().stop_at = per;
    cm_payloop(deal, 0);
    std::vector<std::string> want = {"flags"};
    for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per) {
      const auto &one = cm_is_payrule_per(deal, per, nullptr) ? kPaymentMonth : c.off_month;
      want.insert(want.end(), one.begin(), one.end());
    }
    EXPECT_EQ(stand_in_log().calls, want) << c.why;
    EXPECT_NE(std::count(want.begin(), want.end(), "pda"), 3) << "some month is off: " << c.why;
  }
}

TEST(PeriodLoop, LastPayrulesRunAfterThePosting) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->items.rules.payrule_section_last_payrules = "LASTRULES";
  ready(d, 1);
  cm_payloop(deal, 0);
  EXPECT_EQ(stand_in_log().calls, (std::vector<std::string>{"flags", "flags", "pda", "int", "rules", "post",
                                                            "rules:LASTRULES (no init)", "post"}));
}

namespace {

// The information callback's record of its calls, and the answer it gives at the end phase of
// one period.
struct InfoLog {
  std::vector<std::pair<int32_t, int32_t>> calls; // (period from startper, phase)
  int32_t startper = 0;
  int32_t answer_period = -1;
  int answer = 0;
};
InfoLog &info_log() {
  static InfoLog log;
  return log;
}
int info_fcn(OCMO *, int32_t, int32_t curper, int32_t, int32_t phase, int32_t) {
  InfoLog &log = info_log();
  log.calls.emplace_back(curper - log.startper, phase);
  return phase == OCMOINFO_1PER_WHEN_END && curper - log.startper == log.answer_period ? log.answer : 0;
}

} // namespace

TEST(PeriodLoop, InformationCallbackPhasesAndAnswers) {
  struct Case {
    int32_t flag;
    int32_t answer_period;
    int answer;
    std::vector<std::pair<int32_t, int32_t>> calls;
    const char *message; // nullptr: none
    const char *why;
  };
  const Case cases[] = {
      {7, -1, 0, {{0, 2}, {0, 4}, {0, 1}, {1, 2}, {1, 4}, {1, 1}}, nullptr,
       "flag 7 calls phases 2, 4, 1 in every period"},
      {1, -1, 0, {{0, 1}, {1, 1}}, nullptr, "flag 1: the end phase only"},
      {7, 0, 1, {{0, 2}, {0, 4}, {0, 1}}, nullptr, "answer 1 at the end phase stops the run"},
      {7, 0, 5, {{0, 2}, {0, 4}, {0, 1}, {1, 2}, {1, 4}, {1, 1}},
       "CM_PAY_1_PERIOD: User's ocmo_info_1period_fcn returned unknown value.",
       "answer 5 is an error"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 2);
    d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&info_fcn);
    d.h->ocmo_info_1period_flag = c.flag;
    info_log() = InfoLog{{}, deal->clock.startper, c.answer_period, c.answer};
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    EXPECT_EQ(info_log().calls, c.calls) << c.why;
    EXPECT_EQ(trap.took(c.message ? c.message : "no message"), c.message != nullptr) << c.why;
    if (!c.message) {
      EXPECT_TRUE(trap.messages.empty()) << c.why;
    }
    // The callback's date and phase are shown only while it runs.
    EXPECT_EQ(cm_period_run(deal).info_1period_phase, 0) << c.why;
  }
}

TEST(PeriodLoop, UnbuiltPeriodServicesAreRefusedByName) {
  struct Case {
    void (*declare)(cmop deal);
    const char *message;
  };
  const Case cases[] = {
      {[](cmop deal) { deal->pmt2pmt_mode = 1; },
       "Internal error: payment-to-payment period of pool L1 without a prepayment function"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 1);
    c.declare(deal);
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

// With the engine's own services the period pays, posts and ends the one-period run.
TEST(PeriodLoop, EngineServicesPayAndPostThePeriod) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->clock.endper = deal->clock.startper;
  put_cash(deal);
  TakingTrap trap(deal);
  EXPECT_EQ(cm_pay_1_period(deal), 1);
  for (const std::string &m : trap.messages) ADD_FAILURE() << m;
}

TEST(PeriodLoop, IllegalPeriodStopsTheStep) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  d.use_stand_ins();
  for (int32_t per : {-1, 5000}) {
    d.deal->curper = per;
    TakingTrap trap(d.deal);
    EXPECT_EQ(cm_pay_1_period(d.deal), 1);
    EXPECT_TRUE(trap.took("CM_PAY_1_PERIOD: Illegal CURPER (" + std::to_string(per) + ")"));
    EXPECT_TRUE(stand_in_log().calls.empty()) << "nothing runs in an illegal period";
  }
}

TEST(PeriodLoop, RunEndConvertsTheTrancheMarkers) {
  struct Case {
    cm_tranche_period_marks in;
    int32_t first_prin, last_prin_relper, last_int_relper;
    const char *why;
  };
  auto marks = [](int32_t first, int32_t last_prin, int32_t last_int, uint16_t first_pay) {
    cm_tranche_period_marks m;
    m.first_prin_per = first;
    m.last_prin_per = last_prin;
    m.last_int_per = last_int;
    m.first_payper = first_pay;
    return m;
  };
  const Case cases[] = {
      {marks(0, 0, 0, 3), 0, 0, 0, "never paid: all 0"},
      {marks(5, 9, 9, 3), 3, 7, 7, "principal in 5..9 from first pay 3"},
      {marks(0, 0, 12, 10), 0, 0, 3, "interest only"},
      {marks(1, 1, 1, 1), 1, 1, 1, "paid in its first period"},
      {marks(14, 20, 21, 13), 2, 8, 9, "a late first pay period: a base above 0"},
  };
  for (const Case &c : cases) {
    cm_tranche_period_marks m = c.in;
    // The run's end converts the markers, and the statistics block converts them again: the
    // second call must find the same forms.
    for (int call = 1; call <= 2; ++call) {
      cmo_payfini_one_tranche(m);
      EXPECT_EQ(m.first_prin_relper, c.first_prin) << "call " << call << ": " << c.why;
      EXPECT_EQ(m.last_prin_relper, c.last_prin_relper) << "call " << call << ": " << c.why;
      EXPECT_EQ(m.last_int_relper, c.last_int_relper) << "call " << call << ": " << c.why;
      EXPECT_EQ(m.first_prin_per, c.in.first_prin_per) << "absolute markers stay: " << c.why;
      EXPECT_EQ(m.last_prin_per, c.in.last_prin_per) << "absolute markers stay: " << c.why;
      EXPECT_EQ(m.last_int_per, c.in.last_int_per) << "absolute markers stay: " << c.why;
    }
  }
}

TEST(PeriodLoop, CompletedRunPutsBackASavedTerminateDate) {
  for (int32_t saved : {0, 20300115 + 1}) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    const int32_t before = deal->clock.terminate_date;
    cm_period_run(deal).optr_saved_terminate = saved;
    cm_period_run(deal).lastpay_curper = 77;
    cm_complete_cfrun(deal);
    EXPECT_EQ(deal->clock.terminate_date, saved ? saved - 1 : before);
    EXPECT_EQ(cm_period_run(deal).optr_saved_terminate, 0);
    EXPECT_EQ(cm_period_run(deal).lastpay_curper, deal->clock.startper - 1);
  }
}

TEST(PeriodLoop, TriggerBracketThrowsTheTrialValuesAway) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  cmo_trigger *t1 = cm_add_trigger(deal, "T1");
  cmo_trigger *t2 = cm_add_trigger(deal, "T2");
  t1->trig_testval = 1.5;
  t2->trig_trigval = 2.5;
  t2->trig_effective = 0;
  t1->trig_last_per = t2->trig_last_per = 7;
  trig_save_curval_list *saved = cm_alloc_trig_save_curval_listp(deal);
  cm_reset_triggers_curper(deal, 1, saved);
  EXPECT_EQ(saved->capacity, deal->items.n_triggers + 2);
  EXPECT_EQ(t1->trig_last_per, 7) << "saving marks nothing";
  // The trial evaluation changes every value; the restore puts them back and asks for a new
  // evaluation.
  t1->trig_testval = t2->trig_trigval = 99.0;
  t2->trig_effective = 1;
  cm_reset_triggers_curper(deal, 2, saved);
  EXPECT_EQ(t1->trig_testval, 1.5);
  EXPECT_EQ(t2->trig_trigval, 2.5);
  EXPECT_EQ(t2->trig_effective, 0);
  EXPECT_EQ(t1->trig_last_per, -1);
  EXPECT_EQ(t2->trig_last_per, -1);
  // The record goes back to the free list and is the next one taken.
  trig_save_curval_list *given = saved;
  cm_free_trig_save_curval_listp(deal, &saved);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(cm_alloc_trig_save_curval_listp(deal), given);
  EXPECT_NE(cm_alloc_trig_save_curval_listp(deal), given) << "an empty free list makes a new one";
  cm_free_trig_save_curval_listp(deal, nullptr);
  // Without a record, mode 2 only marks.
  t1->trig_testval = 5.0;
  t1->trig_last_per = 3;
  cm_reset_triggers_curper(deal, 2, nullptr);
  EXPECT_EQ(t1->trig_testval, 5.0);
  EXPECT_EQ(t1->trig_last_per, -1);
}

TEST(PeriodLoop, CollateralPeriodOfTheCurrentPeriod) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  group *g0 = deal->v_groups[0];
  std::vector<double> cash(10, 7.0);
  group::cash_coll record;
  record.v = cash.data();
  g0->gp_cash_pip = &record;
  for (int32_t offset : {0, 1, 4}) {
    deal->curper = deal->clock.startper + offset;
    EXPECT_EQ(get_collatper(deal), offset + 1);
    EXPECT_EQ(deal->clock.collatper, offset + 1);
    EXPECT_EQ(cash[offset + 1], 0.0) << "the cash record's cell of the period is cleared";
  }
  EXPECT_EQ(cash[0], 7.0);
  EXPECT_EQ(cash[3], 7.0);
  g0->gp_cash_pip = nullptr;
}

// A credit-tracking deal's group takes each collateral period's losses into its running totals
// as the periods go by; an accumulated-loss override of a period fixes the loss total as it
// stood at that period's end, and the next period adds its own net loss on top.
TEST(PeriodLoop, CreditDealGroupsAccumulateLossesPeriodByPeriod) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->run.cmo_credit_deal = 1; // an asset-backed deal's category: the parser does not mark it yet
  group *g = deal->v_groups[1];
  ASSERT_NE(g, nullptr);
  mb &b = g->run.gp_mb;
  ASSERT_NE(b.mb_vlossprincipal, nullptr);
  ASSERT_NE(b.mb_vrecovprincipal, nullptr);
  ASSERT_NE(b.mb_vdefaultamt, nullptr);
  g->gp_loss_accum = g->gp_liquidate_accum = g->gp_default_accum = 0.0;
  deal->clock.collatper = 3;
  cm_set_coll_loss_accum(deal, 1, 500.0);
  struct Case {
    double loss, recovered, defaulted;          // the group's cells of the period
    double loss_accum, liquidated, default_accum; // the totals after the period
    const char *why;
  } cases[] = {
      {100.0, 30.0, 50.0, 70.0, 100.0, 50.0, "period 1: the net loss, the loss, the defaults"},
      {0.0, 20.0, 0.0, 50.0, 100.0, 50.0, "period 2: a recovery alone lowers the loss total"},
      {10.0, 0.0, 5.0, 60.0, 110.0, 55.0, "period 3: the override of period 3 is not read yet"},
      {40.0, 10.0, 0.0, 530.0, 150.0, 55.0, "period 4: the override of period 3 plus the net loss"},
  };
  int32_t p = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ++p;
    b.mb_vlossprincipal[p] = c.loss;
    b.mb_vrecovprincipal[p] = c.recovered;
    b.mb_vdefaultamt[p] = c.defaulted;
    deal->curper = deal->clock.startper + p - 1;
    ASSERT_EQ(get_collatper(deal), p);
    EXPECT_DOUBLE_EQ(g->gp_loss_accum, c.loss_accum);
    EXPECT_DOUBLE_EQ(g->gp_liquidate_accum, c.liquidated);
    EXPECT_DOUBLE_EQ(g->gp_default_accum, c.default_accum);
  }
}

namespace {

int progress_calls = 0;
int progress_fcn(OCMO *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                 int32_t) {
  ++progress_calls;
  return 1;
}

} // namespace

TEST(PeriodLoop, PaymentsReportNoProgressWithoutPresentValueClasses) {
  // The payments report to the progress callback only in a deal with present-value classes and
  // a prepayment-penalty switch of at least 4: here the switch is 4 and the deal has none, so
  // the callback, which would stop the run, is never asked.
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  ready(d, 3);
  d.deal->include_prepaypenalty = CMO_PROGRESS_MIN_PREPAYPENALTY;
  d.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&progress_fcn);
  progress_calls = 0;
  cm_payloop(d.deal, 0);
  EXPECT_EQ(progress_calls, 0);
  EXPECT_EQ(stand_in_log().cash_seen.size(), 3u) << "all three periods are paid";
}

TEST(PeriodLoop, RunsThatPayNoRules) {
  struct Case {
    void (*set)(cmop deal);
    std::vector<std::string> calls;
    const char *why;
  };
  const Case cases[] = {
      {[](cmop deal) { cm_period_run(deal).onlycollat = 1; },
       {"flags", "flags", "post", "flags", "post", "flags", "post"},
       "collateral only: every period is posted without interest or rules, to the run's end"},
      {[](cmop deal) { deal->clock.paiddown_cdu_date = deal->clock.latest_cdu_date = 20240101; },
       {"flags", "flags"},
       "update data at the paid-down update date: the first period ends the run unpaid"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    ready(d, 3);
    c.set(d.deal);
    cm_payloop(d.deal, 0);
    EXPECT_EQ(stand_in_log().calls, c.calls) << c.why;
    EXPECT_TRUE(stand_in_log().cash_seen.empty()) << c.why;
  }
}

// The trial stage pass at period start and the second pass after the redemptions run inside the
// period without changing its course: the steps and the collateral period of a run with both
// are those of a run without.
TEST(PeriodLoop, StagePassesLeaveThePeriodAsItWas) {
  for (const uint8_t passes : {0, 1}) {
    SCOPED_TRACE(int(passes));
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 3);
    deal->blocks.cmo_has_intpay_when = 1;
    cmo_period_run &pr = cm_period_run(deal);
    pr.stage_prepass = pr.stage_repass = passes;
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
    EXPECT_EQ(stand_in_log().calls, months(3, kPaymentMonth));
    EXPECT_EQ(deal->clock.collatper, 3);
  }
}
