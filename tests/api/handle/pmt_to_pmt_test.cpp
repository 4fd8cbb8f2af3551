// The payment-by-payment set-up and the one-month payment on the plain and floating fixture
// deals: what a set-up leaves on the handle and in the index forecasts, its refusals, the
// month sequence of ocmo_pay_1period and its refusals, a month past the run's end, the
// expression call between months, the trades outside the period callback, and a full run after
// a deal was left in the mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "api/handle/float_deal.h"
#include "api/handle/plain_runs.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/support/one_period_support.h"
#include "api/utility/reremic_tree.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/group_record.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/period/one_period.h"
#include "payment/period/period_steps.h"
#include "payment/trading/trading_state.h"
#include "support/rbc_entries.h"
#include "util/calendar.h"
#include "util/error_record.h"

namespace {

const char kPrerequisite[] =
    "OCMO_PAY_1PERIOD:  prerequisite is  \nOCMO_SET_PMT_TO_PMT_MODE with non-null prepay func";

// The last error's whole message: the prerequisite message has two lines, and the fixture's
// reader keeps the first alone.
std::string whole_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "";
  std::free(info->errfile);
  return info->errmsg ? info->errmsg : "";
}

bool missing_mode_reported(OCMO *h) {
  return whole_error(h).rfind(kPrerequisite, 0) == 0;
}

double six_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.06; }

// The index callback's calls: the index number and the sub-name asked for.
std::vector<std::pair<int32_t, std::string>> g_index_calls;
double g_index_rate = 4.75;

double logging_index_fcn(OCMO *h, int32_t index, int32_t) {
  g_index_calls.emplace_back(index, h->ocmo_index_current_subname);
  return g_index_rate;
}

// The progress callback's calls as (code, period); answers g_progress_answer.
std::vector<std::pair<int32_t, int32_t>> g_progress_calls;
int32_t g_progress_answer = 0;

int32_t logging_progress(OCMO *, int32_t, int32_t code, int32_t period, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t) {
  g_progress_calls.emplace_back(code, period);
  return g_progress_answer;
}

struct PmtRun : PlainRun {
  PmtRun() {
    g_index_calls.clear();
    g_progress_calls.clear();
    g_progress_answer = 0;
  }
  void set_up(ocmo_pmt_prepay_fcn_t prepay = six_smm, int32_t storage = OCMOCFS_MEMSTORE,
              ocmo_pmt_index_fcn_t index = nullptr, const char *option = nullptr) {
    ocmo_set_pmt_to_pmt_mode(h, 0, prepay, index, storage, option);
  }
  int pay(int month, double *p = nullptr, double *i = nullptr, double *c = nullptr,
          double *b = nullptr) {
    return ocmo_pay_1period(h, month, p, i, c, b);
  }
};

TEST(PmtToPmtSetUp, LeavesMonthOneNextWithTheRunStarted) {
  PmtRun d;
  ASSERT_NE(d.h, nullptr);
  d.h->ocmo_pmt_to_pmt_last_month = 7;
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  cmop deal = d.deal();
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 0);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_cf_storagetype, OCMOCFS_MEMSTORE);
  EXPECT_GT(d.h->ocmo_collat_nmonths, 0);
  EXPECT_EQ(deal->collat_nmonths, d.h->ocmo_collat_nmonths);
  EXPECT_TRUE(deal->pmt2pmt_mode);
  EXPECT_EQ(reinterpret_cast<void *>(cm_collat_run(deal).cmo_pmt_prepay_fcn),
            reinterpret_cast<void *>(six_smm));
  // The run stands at its first period, which month 1 pays.
  EXPECT_EQ(deal->curper, deal->clock.startper);
  EXPECT_EQ(deal->pmt2pmt_month_offset + 1, deal->curper);
  // A full run is refused while the handle is in the mode.
  d.run();
  EXPECT_EQ(d.last_error(),
            "OCMO_CASHFLOWS:  Can't be called by Pmt_to_pmt mode. Call OCMO_PAY_1PERIOD instead.");
}

TEST(PmtToPmtSetUp, NullCallbackSwitchesTheModeOff) {
  PmtRun d;
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  // The storage type is not looked at when the mode goes off.
  d.set_up(nullptr, -3);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 0);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_index_fcn, nullptr);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_cf_storagetype, OCMOCFS_MEMSTORE);
  EXPECT_FALSE(d.deal()->pmt2pmt_mode);
  EXPECT_EQ(d.pay(1), 1);
  EXPECT_TRUE(missing_mode_reported(d.h)) << whole_error(d.h);
}

TEST(PmtToPmtSetUp, Refusals) {
  struct Case {
    const char *name;
    int32_t storage;
    const char *message;
  };
  const Case cases[] = {
      {"storage type", -3,
       "OCMO_SET_PMT_TO_PMT_MODE: cashflow_storagetype argument must be OCMOCFS_MEMSTORE or "
       "tranche#"},
      {"tranche number", 99, "Bad tranche# 99 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PmtRun d;
    d.set_up(six_smm, c.storage);
    EXPECT_EQ(d.last_error(), c.message);
  }
}

// A negative check level suppresses the storage-type check: the run is set up with the code.
TEST(PmtToPmtSetUp, SuppressedChecksAcceptAnyStorageType) {
  PmtRun d;
  cm_thread_get_cmoerrp(d.deal())->errchk_level = -1;
  d.set_up(six_smm, -3);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_cf_storagetype, -3);
}

// FLOATRUN's coupon reads LIBOR_1MO's reset-delay sub-series: the set-up asks the index callback
// once for it, with the handle naming the sub-series, and the rate becomes the first cell of the
// forecast; a rate below the index's floor is raised to it.
TEST(PmtToPmtSetUp, PrimesEveryIndexWithTheCallbacksRate) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  g_index_calls.clear();
  g_index_rate = 4.75;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, six_smm, logging_index_fcn, OCMOCFS_MEMSTORE, "any text");
  ASSERT_EQ(d.last_error(), "");
  const int32_t libor = d.libor();
  ASSERT_EQ(g_index_calls.size(), 1u);
  EXPECT_EQ(g_index_calls[0].first, libor);
  EXPECT_EQ(g_index_calls[0].second, "RDELAY");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_index_fcn, reinterpret_cast<ocmo_callback_fcn>(logging_index_fcn));
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1);
  const cmo_index_vector *v = d.deal()->vindex_info[libor]->fc.ix_vect;
  ASSERT_NE(v, nullptr);
  ASSERT_GT(v->iv_count, 0);
  EXPECT_EQ(v->iv_values[0], 4.75);

  g_index_rate = -2.0;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, six_smm, logging_index_fcn, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  v = d.deal()->vindex_info[libor]->fc.ix_vect;
  EXPECT_EQ(v->iv_values[0], 0.0) << "LIBOR_1MO's floor";
}

// Without an index callback the library's own one answers with the index's current value:
// FLOATRUN's INITIAL INDEX before the run.
TEST(PmtToPmtSetUp, OwnIndexCallbackTakesTheCurrentValue) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, six_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_index_fcn,
            reinterpret_cast<ocmo_callback_fcn>(fake_pmt_to_pmt_index_fcn));
  EXPECT_EQ(d.h->ocmo_index_fcastp->inf_default_flag, 1);
  const cmo_index_vector *v = d.deal()->vindex_info[d.libor()]->fc.ix_vect;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iv_values[0], 5.25);
  EXPECT_EQ(v->iv_proxy_ok, 1) << "the callback's flag word reaches the forecast";
}

// A top deal that runs on a private copy of the assumptions runs the wrapper, which calls the
// caller's callback it keeps (0.0 without one).
TEST(PmtToPmtSetUp, PrivateAssumptionCopyWrapsTheCallback) {
  PmtRun d;
  cmop deal = d.deal();
  deal->run.deal_determined_assumptions = 1;
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(cm_collat_run(deal).cmo_pmt_prepay_fcn,
            reinterpret_cast<void (*)()>(ocmo_wrap_pmt2pmt_prepay_fcn));
  EXPECT_EQ(deal->pmt2pmt_saved_prepay_fcn, reinterpret_cast<void (*)()>(six_smm));
  EXPECT_EQ(ocmo_wrap_pmt2pmt_prepay_fcn(d.h, nullptr, 1, 1, 1, 0), 0.06);
  deal->pmt2pmt_saved_prepay_fcn = nullptr;
  EXPECT_EQ(ocmo_wrap_pmt2pmt_prepay_fcn(d.h, nullptr, 1, 1, 1, 0), 0.0);
}

// With an index callback, month 1 of FLOATRUN looks LIBOR_1MO's reset-delay sub-series up at
// the month's index date; the look-up goes through and the month is paid.
TEST(PmtToPmtPay, MonthLooksItsIndexesUp) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, six_smm, logging_index_fcn, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  cmop deal = d.deal();
  const int32_t expected = addmo_yyyymmdd(deal->curdate, -deal->clock.dci.dci_idx_deal_offset);
  EXPECT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(handle_last_error(d.h), "");
  EXPECT_EQ(deal->clock.idx_need_date, expected);
}

TEST(PmtToPmtSetUp, KeepIndexOptionAsksNoIndex) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  g_index_calls.clear();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, six_smm, logging_index_fcn, OCMOCFS_MEMSTORE,
                           OCMO_PMT_KEEP_INDEX_OPTION);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_TRUE(g_index_calls.empty());
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_index_fcn, nullptr);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1);
}

// The progress callback hears the run start (code 5); a non-zero answer leaves the mode on and
// the call without an error, but the run not started.
TEST(PmtToPmtSetUp, ProgressCallbackMayStopTheStart) {
  PmtRun d;
  d.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(logging_progress);
  g_progress_answer = 1;
  d.deal()->pmt2pmt_month_offset = -77;
  d.set_up();
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(g_progress_calls, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}}));
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1);
  EXPECT_EQ(d.deal()->pmt2pmt_month_offset, -77) << "the run was started";
}

// A child deal's reduced handle is refused unless the library runs the child: as collateral of
// its parent for the set-up, as its own child run for the payment.
TEST(PmtToPmtSetUp, ReducedHandlesOfChildDeals) {
  PmtRun parent;
  PmtRun d;
  cmo_collat_run &run = cm_collat_run(d.deal());
  d.h->ocmo_parent_ocmop = parent.h;
  d.set_up();
  EXPECT_EQ(d.last_error(),
            "OCMO_SET_PMT_TO_PMT: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 0);
  EXPECT_EQ(d.pay(1), 1);
  EXPECT_EQ(d.last_error(),
            "OCMO_PAY_ONE_PERIOD: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.");
  run.running_for_parent = 1;
  d.set_up(nullptr);
  EXPECT_EQ(d.last_error(), "");
  run.internal_child_run = 1;
  EXPECT_EQ(d.pay(1), 1);
  EXPECT_TRUE(missing_mode_reported(d.h)) << whole_error(d.h);
  d.h->ocmo_parent_ocmop = nullptr;
}

// The set-up of a top deal with child deals (the re-REMIC tree of TOPDEAL, MIDDEAL and BOTDEAL)
// readies every child for the run: each keeps its tranches' records up to its store's last
// period and has no period run yet, so that the parent's first need brings it to its top deal.
TEST(PmtToPmtSetUp, ChildDealsAreReadiedForTheRun) {
  ReremicTree tree;
  ASSERT_NE(tree.h, nullptr) << tree.error();
  for (const char *name : {"MIDDEAL", "BOTDEAL"}) {
    cmo_collat_run &run = cm_collat_run(tree.deal(name));
    run.cmo_cf_run_per = 9999; // left by an earlier whole run
    run.child_run_prepared = 1;
  }
  ocmo_set_pmt_to_pmt_mode(tree.h, 0, six_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(handle_last_error(tree.h), "");
  for (const char *name : {"MIDDEAL", "BOTDEAL"}) {
    SCOPED_TRACE(name);
    cmop d = tree.deal(name);
    const cmo_collat_run &run = cm_collat_run(d);
    EXPECT_EQ(run.cmo_cf_run_per, 0);
    EXPECT_EQ(run.child_run_prepared, 0);
    EXPECT_NE(run.cmo_pmt_prepay_fcn, nullptr);
    EXPECT_GT(d->clock.endper, d->clock.startper);
    EXPECT_EQ(d->clock.endper, d->store.store_lastper);
  }
}

// The end of the waterfall puts the period loop on the collateral alone unless the run keeps
// paying; the next set-up takes that state away again, so that a later run pays its rules.
TEST(PmtToPmtSetUp, ClearsTheRunFlagsOfTheRunBefore) {
  struct Case {
    const char *name;
    uint8_t flags_before;
    uint8_t flags_after;
    uint8_t onlycollat;
  };
  const Case cases[] = {
      {"waterfall ended", 0, CMO_PMT2PMT_WATERFALL_ENDED | CMO_PMT2PMT_COLLAT_ONLY, 1},
      {"keeps paying", CMO_PMT2PMT_KEEP_PAYING,
       CMO_PMT2PMT_KEEP_PAYING | CMO_PMT2PMT_WATERFALL_ENDED, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PmtRun d;
    cmop deal = d.deal();
    deal->pmt2pmt_run_flags = c.flags_before;
    cm_end_pmt2pmt_waterfall(deal);
    EXPECT_EQ(deal->pmt2pmt_run_flags, c.flags_after);
    EXPECT_EQ(cm_period_run(deal).onlycollat, c.onlycollat);
    d.set_up(nullptr);
    EXPECT_EQ(deal->pmt2pmt_run_flags, 0);
    EXPECT_EQ(cm_period_run(deal).onlycollat, 0);
  }
}

TEST(PmtToPmtPay, MonthsOutOfSequenceAreRefused) {
  PmtRun d;
  d.set_up();
  EXPECT_EQ(d.pay(2), 1);
  EXPECT_EQ(d.last_error(), "OCMO_PAY_1PERIOD:  expecting month 1 but ith_month arg is 2");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 0);
}

TEST(PmtToPmtPay, BeforeAnySetUpTheModeIsMissing) {
  PmtRun d;
  EXPECT_EQ(d.pay(1), 1);
  EXPECT_TRUE(missing_mode_reported(d.h)) << whole_error(d.h);
}

// Month 1 is paid (the run stage of a paid month) and becomes the last month, so that month 1
// again is out of sequence.
TEST(PmtToPmtPay, MonthOneIsPaidOnce) {
  PmtRun d;
  d.set_up();
  EXPECT_EQ(d.pay(1), 0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 1);
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(d.pay(1), 1);
  EXPECT_EQ(d.last_error(), "OCMO_PAY_1PERIOD:  expecting month 2 but ith_month arg is 1");
}

// With the deal's errors suppressed the month is not checked: month 3 is paid as asked.
TEST(PmtToPmtPay, SuppressedChecksPayTheMonthAsked) {
  PmtRun d;
  d.set_up();
  cm_thread_get_cmoerrp(d.deal())->errchk_level = -1;
  EXPECT_EQ(d.pay(3), 0);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 3);
  EXPECT_EQ(d.last_error(), "");
}

// A month past the collateral's months pays nothing: every selected tranche's entry reads 0,
// the progress callback hears the month (code 3) and the call returns 1.
TEST(PmtToPmtPay, MonthPastTheEndWritesZeros) {
  PmtRun d;
  d.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(logging_progress);
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  g_progress_calls.clear();
  const int last = d.h->ocmo_collat_nmonths;
  d.h->ocmo_pmt_to_pmt_last_month = last;
  const size_t n = static_cast<size_t>(d.deal()->items.cmo_ntranches) + 1;
  std::vector<double> p(n + 1, 9.0), i(n + 1, 9.0), c(n + 1, 9.0), b(n + 1, 9.0);
  EXPECT_EQ(d.pay(last + 1, p.data(), i.data(), c.data(), b.data()), 1);
  EXPECT_EQ(d.last_error(), "");
  for (size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p[k], 0.0);
    EXPECT_EQ(i[k], 0.0);
    EXPECT_EQ(c[k], 0.0);
    EXPECT_EQ(b[k], 0.0);
  }
  EXPECT_EQ(p[n], 9.0) << "one entry per tranche";
  EXPECT_EQ(g_progress_calls, (std::vector<std::pair<int32_t, int32_t>>{{3, last + 1}}));
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, last + 1);
}

// A set-up for one tranche: the month past the end writes that tranche's entry alone.
TEST(PmtToPmtPay, SingleTrancheRunWritesOneEntry) {
  PmtRun d;
  d.set_up(six_smm, 1);
  ASSERT_EQ(d.last_error(), "");
  const int last = d.h->ocmo_collat_nmonths;
  d.h->ocmo_pmt_to_pmt_last_month = last;
  double p[2] = {9.0, 9.0}, i[2] = {9.0, 9.0}, c[2] = {9.0, 9.0}, b[2] = {9.0, 9.0};
  EXPECT_EQ(d.pay(last + 1, p, i, c, b), 1);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(p[1], 9.0);
}

TEST(PmtToPmtInfo, EvaluatesBetweenMonths) {
  PmtRun d;
  d.set_up();
  EXPECT_EQ(ocmo_pay_1period_info(d.h, "2*3+1"), 7.0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(ocmo_pay_1period_info(d.h, nullptr), 0.0);
  EXPECT_EQ(d.last_error(), "Incorrect second parameter (NULL) passed to ocmo_pay_1period_info()");
}

// An evaluation that fails closes its level of the sticky define-variables as one that succeeds
// does: the stack of a STICKY variable comes back as it was.
TEST(PmtToPmtInfo, AFailedEvaluationClosesItsStickyLevel) {
  PmtRun d;
  d.set_up();
  cmop deal = d.deal();
  definevar dv{};
  dv.kind = CMO_DEFVAR_DYNAMIC;
  dv.subkind = CMO_DYNAMIC_STICKY;
  cm_set_dynamic_sticky_value(deal, &dv, 2.5, 1, nullptr);
  dv.next = deal->definevars;
  deal->definevars = &dv;
  for (const char *expr : {"2*3+1", "2*(3"}) {
    ocmo_pay_1period_info(d.h, expr);
    ASSERT_NE(dv.dv_sticky, nullptr);
    EXPECT_EQ(dv.dv_sticky->level, 0) << expr;
    EXPECT_EQ(dv.dv_sticky->next, nullptr) << expr;
  }
  EXPECT_NE(d.last_error(), "") << "the second expression does not parse";
  deal->definevars = dv.next;
  cm_free_definevar_sticky(deal, &dv);
}

TEST(PmtToPmtTrades, OutsideThePeriodCallbackAreRefused) {
  PmtRun d;
  d.set_up();
  ocmo_buy_collat(d.h, nullptr, 0, 0, 0.0);
  EXPECT_EQ(d.last_error(), "OCMO_BUY_COLLAT could be called only within ocmo_info_1period_fcn() ");
  ocmo_sell_collat(d.h, nullptr, 0, 100.0, 0.0);
  EXPECT_EQ(d.last_error(),
            "OCMO_SELL_COLLAT could be called only within ocmo_info_1period_fcn() ");
}

// Inside the period callback (its date is the deal's current date) a purchase is checked in
// order: the end date, the funding group, the funding type, a list that only holds cash. A sale
// is checked for its kind.
TEST(PmtToPmtTrades, ChecksInsideThePeriodCallback) {
  PmtRun d;
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  cmop deal = d.deal();
  cm_period_run(deal).info_1period_date = deal->curdate;
  RBC_INFO hold{nullptr, nullptr, RBC_HOLD, 0.0, 0, nullptr};
  struct Case {
    const char *name;
    long end_date;
    RBC_INFO *list;
    int type;
    int group;
    double amount;
    const char *message;
  };
  const Case cases[] = {
      {"after the end date", 0, nullptr, 0, 0, 1.0,
       "OCMO_BUY_COLLAT should not be called after ocmo_buy_collat_end_date 0"},
      {"funding type", 99991231, nullptr, 4, 0, 1.0, "OCMO_BUY_COLLAT incorrect fund_from_type 4"},
      {"all held", 99991231, &hold, 3, 0, 5.0,
       "OCMO_BUY_COLLAT with all RBC_HOLD: buy_collat_amt (5.000000) should be 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    d.h->ocmo_buy_collat_end_date = static_cast<int32_t>(c.end_date);
    ocmo_buy_collat(d.h, c.list, c.type, c.group, c.amount);
    EXPECT_EQ(d.last_error(), c.message);
  }
  ocmo_sell_collat(d.h, nullptr, 2, 100.0, 0.0);
  EXPECT_EQ(d.last_error(),
            "OCMO_SELL_COLLAT supports only SELLTO_COLL and SELLTO_COLL_PRINC_AMT sell_collat_type ");
}

// A purchase from the period callback takes its amount out of the fund-from type's principal of
// the funding group into the group's set-aside cash, counts it as collateral bought, and, once
// the period's cash is collected (phases 4 and 1), out of the deal's cash too. With no list
// nothing is bought: the amount stays set aside.
TEST(PmtToPmtTrades, PurchaseSetsTheAmountAsideFromItsFundingCategory) {
  struct Case {
    const char *name;
    int phase;
    int type;
    bool from_deal_cash;
    bool scheduled; // the scheduled principal falls with the total
    bool recovered; // the recovered principal falls with the total
  };
  const Case cases[] = {
      {"before the rules, total principal", OCMOINFO_1PER_WHEN_BEFORE_RULES, 0, false, false, false},
      {"collected, scheduled", OCMOINFO_1PER_WHEN_COLLECTED, 1, true, true, false},
      {"at the end, prepaid", OCMOINFO_1PER_WHEN_END, 2, true, false, false},
      {"at the end, recovered", OCMOINFO_1PER_WHEN_END, 3, true, false, true},
  };
  const double amount = 1'000.0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PmtRun d;
    d.set_up();
    ASSERT_EQ(d.pay(1), 0);
    ASSERT_EQ(d.last_error(), "");
    cmop deal = d.deal();
    const int32_t p = deal->clock.collatper;
    const mb &m = deal->v_groups[0]->run.gp_mb;
    const double principal = m.mb_vprincipal[p], cashflow = m.mb_vcashflow[p];
    const double scheduled = m.mb_vschedprincipal[p], recovered = m.mb_vrecovprincipal[p];
    const double balance = m.mb_vbalance[p];
    deal->items.rules.run.cmo_deal_cash = 5'000.0;
    cm_period_run(deal).info_1period_date = deal->curdate;
    cm_period_run(deal).info_1period_phase = c.phase;
    d.h->ocmo_buy_collat_end_date = 99991231;
    ocmo_buy_collat(d.h, nullptr, c.type, 0, amount);
    EXPECT_EQ(d.last_error(), "");
    EXPECT_DOUBLE_EQ(m.mb_vprincipal[p], principal - amount);
    EXPECT_DOUBLE_EQ(m.mb_vcashflow[p], cashflow - amount);
    EXPECT_DOUBLE_EQ(m.mb_vschedprincipal[p], scheduled - (c.scheduled ? amount : 0.0));
    EXPECT_DOUBLE_EQ(m.mb_vrecovprincipal[p], recovered - (c.recovered ? amount : 0.0));
    EXPECT_EQ(m.mb_vbalance[p], balance);
    EXPECT_DOUBLE_EQ(cm_trading_group(deal, 0).grp_setaside, amount);
    EXPECT_DOUBLE_EQ(deal->items.rules.classes.coll_buy_cash, amount);
    EXPECT_DOUBLE_EQ(deal->items.rules.run.cmo_deal_cash, c.from_deal_cash ? 4'000.0 : 5'000.0);
  }
}

// Inside the callback the lists reach the trades themselves: a sale of 10 % of a pool of the
// collateral, a purchase of 1 of it and a sale for a principal amount scale the pool's engine
// where it stands, and the next month pays the pool at the scaled balance: the untraded
// month's times the same factor.
TEST(PmtToPmtTrades, ListsReachTheTradesOfThePools) {
  PmtRun untraded;
  untraded.set_up();
  ASSERT_EQ(untraded.pay(1), 0);
  ASSERT_EQ(untraded.pay(2), 0);
  const double untraded_month2 = untraded.deal()->run.pools->pi_curbal;

  PmtRun d;
  d.set_up();
  ASSERT_EQ(d.pay(1), 0);
  cmop deal = d.deal();
  cm_period_run(deal).info_1period_date = deal->curdate;
  d.h->ocmo_buy_collat_end_date = 99991231;
  pool *pip = deal->run.pools;
  const double before = pip->pi_curbal;
  ocmo_sell_collat(d.h, rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 0.0), SELLTO_COLL, 100.0, 10.0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 0.9 * before);
  ocmo_buy_collat(d.h, rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 1.0), 0, 0, 500.0);
  EXPECT_EQ(d.last_error(), "");
  const double bought = 0.9 * before + 1.0;
  EXPECT_DOUBLE_EQ(pip->pi_curbal, bought);
  // A sale of 20 % for a principal amount of 1,000 (the amount in the price argument): the
  // pool's cash flows reach the month, so the group's principal takes the amount in, and its
  // gain is the balance change less that cash.
  const int32_t p = deal->clock.collatper;
  const double principal = deal->v_groups[0]->run.gp_mb.mb_vprincipal[p];
  const double gain = cm_trading_group(deal, 0).grp_gain_v[p];
  ocmo_sell_collat(d.h, rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 0.0), SELLTO_COLL_PRINC_AMT,
                   1'000.0, 20.0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 0.8 * bought);
  EXPECT_NEAR(deal->v_groups[0]->run.gp_mb.mb_vprincipal[p] - principal, 1'000.0, 1e-6);
  EXPECT_NEAR(cm_trading_group(deal, 0).grp_gain_v[p] - gain, -0.2 * bought + 1'000.0, 1e-6);
  ASSERT_EQ(d.pay(2), 0);
  EXPECT_DOUBLE_EQ(pip->pi_curbal, untraded_month2 * 0.8 * bought / before);
}

// A deal that an earlier request left in the mode (the handle's mode word already cleared) is
// taken out of it by the next full run, which then gives the records of a run that never saw
// the mode.
TEST(PmtToPmtCashflows, FullRunLeavesTheModeFirst) {
  PlainRun fresh;
  fresh.run();
  ASSERT_EQ(fresh.last_error(), "");
  const std::vector<double> expected = stored_records(fresh.deal());

  PmtRun d;
  d.set_up();
  ASSERT_EQ(d.last_error(), "");
  d.h->ocmo_pmt_to_pmt_mode = 0;
  d.run();
  ASSERT_EQ(d.last_error(), "");
  EXPECT_FALSE(d.deal()->pmt2pmt_mode);
  EXPECT_EQ(cm_collat_run(d.deal()).cmo_pmt_prepay_fcn, nullptr);
  const std::vector<double> got = stored_records(d.deal());
  EXPECT_GT(largest_balance(got), 0.0);
  EXPECT_TRUE(same_bits(got, expected));
}

} // namespace
