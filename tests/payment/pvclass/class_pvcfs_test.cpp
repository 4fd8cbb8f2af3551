// The period driver of present-value classes on the plain fixture deal, given a class list of
// one class with a REMAIN_CF projection holding an earlier period's figures: which periods leave
// it alone, which empty it, and the refusals of the sub-runs.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/treasury_rates.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "payment/pvclass/class_pvcfs.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kRemainCf = 1;
constexpr int32_t kPer = 1;

struct PvDeal {
  OpenedDeal d{"PLAINRUN"};
  cmop deal = nullptr;
  cmo_class one;
  cmo_class *cls = nullptr;
  double cfs[4] = {5.0, 6.0, 7.0, 8.0};
  double *penalty_owned = nullptr;

  PvDeal() {
    if (!d.h) return;
    deal = d.deal();
    cls = deal->items.cmo_classp_list = &one;
    cmo_set_class_pvcf(deal, cls, kRemainCf, nullptr, 0.0);
    class_pvcf *rec = cls->class_pvcfp[kRemainCf];
    rec->pv_cfs = cmo_alloc_vector<double>(deal, 4);
    std::copy(std::begin(cfs), std::end(cfs), rec->pv_cfs);
    rec->pv_ncfs = 3;
    rec->pv_avg_life = 2.5;
    rec->pv_int_avg_life = 1.5;
    deal->clock.collatper = kPer;
    mb &m = deal->v_groups[0]->run.gp_mb;
    if (!m.mb_vprepaypenalty) m.mb_vprepaypenalty = penalty_owned = cmo_alloc_vector<double>(deal, deal->vect_len + 32);
  }
  ~PvDeal() {
    if (!deal) return;
    deal->items.cmo_classp_list = nullptr;
    cm_free_class_pvcfs(deal, &one);
    free_expr_slot(one.pv_calc_when);
    if (!penalty_owned) return;
    deal->v_groups[0]->run.gp_mb.mb_vprepaypenalty = nullptr;
    cmo_release(deal, penalty_owned);
  }
  void penalty(double v) { deal->v_groups[0]->run.gp_mb.mb_vprepaypenalty[kPer] = v; }
  const class_pvcf &rec() const { return *cls->class_pvcfp[kRemainCf]; }
  bool untouched() const { return rec().pv_ncfs == 3 && rec().pv_avg_life == 2.5 && rec().pv_cfs[0] == 5.0; }
  bool emptied() const {
    return rec().pv_ncfs == 0 && rec().pv_avg_life == 0.0 && rec().pv_int_avg_life == 0.0 &&
           rec().pv_cfs[0] == 0.0 && rec().pv_cfs[1] == 6.0;
  }
};

// A PV_CLASS record puts the deal in present-value class mode from its parse on.
TEST(ClassPvcfs, ARecordTurnsTheModeOn) {
  PvDeal p;
  ASSERT_NE(p.cls, nullptr);
  EXPECT_EQ(p.deal->run.class_pv_mode, 1);
}

// Periods that need no projection leave it alone, a period whose group 0 collects less than
// 0.0005 of prepayment penalty empties it, and one that collects that much or more asks for the
// sub-runs: refused in time-series mode with its message, and not built in payment-by-payment
// mode. The state is 1 afterwards in every case.
TEST(ClassPvcfs, PeriodsAndRefusals) {
  enum Outcome { kUntouched, kEmptied, kTimeseries, kSubRuns };
  struct Case {
    const char *name;
    uint8_t mode;
    const char *when; // the PV_CLASS_CALC_WHEN formula, or none
    double penalty;
    uint8_t first_period_run, closing, pmt2pmt;
    Outcome outcome;
    uint8_t when_state;
  } cases[] = {
      {"no present-value classes", 0, nullptr, 1.0, 0, 0, 0, kUntouched, 0},
      {"first-period run", 1, nullptr, 1.0, 1, 0, 0, kUntouched, 0},
      {"closing schedule", 1, nullptr, 1.0, 0, 1, 0, kUntouched, 0},
      {"condition 0.5 is false", 1, "0.5", 1.0, 0, 0, 0, kUntouched, 1},
      {"condition -1.5 is true", 1, "1 - 2.5", 0.0004, 0, 0, 0, kEmptied, 2},
      {"no penalty", 1, nullptr, 0.0, 0, 0, 0, kEmptied, 0},
      {"just below the floor", 1, nullptr, 0.00049, 0, 0, 0, kEmptied, 0},
      {"at the floor", 1, nullptr, 0.0005, 0, 0, 0, kTimeseries, 0},
      {"payment by payment", 1, "1", 25.0, 0, 0, 1, kSubRuns, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PvDeal p;
    ASSERT_NE(p.cls, nullptr);
    cmop deal = p.deal;
    deal->run.class_pv_mode = c.mode;
    deal->store.first_period_run = c.first_period_run;
    deal->closing_sched_flag = c.closing;
    deal->pmt2pmt_mode = c.pmt2pmt;
    if (c.when) p.cls->pv_calc_when = cm_pars_expr_str(deal, c.when);
    p.penalty(c.penalty);
    TakingTrap trap(deal);
    cm_calc_class_pvcfs(deal);
    switch (c.outcome) {
    case kUntouched: EXPECT_TRUE(p.untouched()); break;
    case kEmptied: EXPECT_TRUE(p.emptied()); break;
    case kTimeseries: EXPECT_TRUE(trap.took(CMO_MSG_PV_CLASS_TIMESERIES)); break;
    case kSubRuns:
      EXPECT_TRUE(trap.took("Present-value class projection sub-runs cm_calc_1pvcf is not supported yet"));
      break;
    }
    if (c.outcome <= kEmptied) {
      EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    } else {
      EXPECT_TRUE(p.untouched());
    }
    EXPECT_EQ(p.cls->pv_calc_when_state, c.when_state);
    EXPECT_EQ(deal->run.class_pv_mode, c.mode);
    deal->store.first_period_run = 0;
    deal->closing_sched_flag = 0;
    deal->pmt2pmt_mode = 0;
  }
}

} // namespace
