// The saved schedule of a re-securitised pool: where the adder puts each child period in monthly
// and quarterly pools (the schedule growing zero-filled, its counts equal), and how the closing
// step treats a tiny or a real balance left, a lost final principal, and principal that ends
// before interest. The pool is L1 of the fixture deal RUNDEAL with its terms set by each case.
#include "collateral/run/saved_child_sched.h"

#include <cmath>
#include <memory>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "api/foundation/entry_shell.h"
#include "clock/child_updates.h"
#include "clock/clock_setup.h"
#include "deal/items/blocks.h"
#include "parser/children/child_tranche_lookup.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "util/business_days.h"
#include "util/restore_on_exit.h"
#include "support/reremic_parent.h"

namespace {

using namespace rundeal;

struct SavedSchedule : DealRun {
  pool *p = nullptr;
  void SetUp() override {
    DealRun::SetUp();
    p = pools[0];
    p->pi_remterm = 10;
  }
  // The pool's servicing record, made when it has none.
  void pay_per_year(int32_t n) {
    cm_malloc_piservp(deal, p);
    p->pi_cmpiservp->cmpiserv_pmts_per_year = n;
  }
  cmo_saved_child_sched filled(const std::vector<double> &principal,
                               const std::vector<double> &interest) {
    cmo_saved_child_sched sched;
    for (size_t t = 1; t < principal.size(); ++t)
      cm_add_saved_child_sched_1per(deal, p, sched, static_cast<int32_t>(t), principal[t], interest[t]);
    return sched;
  }
};

// Child period t carries principal t and interest 10 t; the expected index of each period is
// worked out from the pool's payment months (remaining term 10).
TEST_F(SavedSchedule, EachChildPeriodLandsOnItsPoolPaymentPeriod) {
  const struct {
    int32_t per_year;
    std::vector<int32_t> periods, index;
  } cases[] = {
      {12, {1, 2, 3}, {1, 2, 3}},
      {4, {1, 2, 3, 4}, {1, 4, 4, 4}},        // shifts 0, 2, 1, 0
      {4, {5, 8, 10}, {7, 10, 10}},           // shifts 2, 2, 0
      {4, {11, 12}, {10, 10}},                // past the term: shifts -1 and -2
      {2, {1, 4, 5}, {4, 4, 10}},             // six months a payment: shifts 3, 0, 5
  };
  for (const auto &c : cases) {
    pay_per_year(c.per_year);
    cmo_saved_child_sched sched;
    std::vector<double> want_p(13, 0.0), want_i(13, 0.0);
    int32_t last = 0;
    for (size_t j = 0; j < c.periods.size(); ++j) {
      const int32_t t = c.periods[j];
      cm_add_saved_child_sched_1per(deal, p, sched, t, t, 10.0 * t);
      want_p[c.index[j]] += t;
      want_i[c.index[j]] += 10.0 * t;
      last = std::max(last, c.index[j]);
    }
    EXPECT_EQ(sched.count, last) << c.per_year;
    EXPECT_EQ(sched.count2, sched.count);
    ASSERT_GT(static_cast<int32_t>(sched.principal.size()), last);
    for (int32_t k = 1; k <= last; ++k) {
      EXPECT_EQ(sched.principal[k], want_p[k]) << c.per_year << " index " << k;
      EXPECT_EQ(sched.interest[k], want_i[k]) << c.per_year << " index " << k;
    }
  }
}

// A long schedule grows past any first room, every new entry starting at zero.
TEST_F(SavedSchedule, GrowsZeroFilled) {
  cmo_saved_child_sched sched;
  cm_add_saved_child_sched_1per(deal, p, sched, 1, 1.0, 2.0);
  cm_add_saved_child_sched_1per(deal, p, sched, 2000, 3.0, 4.0);
  EXPECT_EQ(sched.count, 2000);
  EXPECT_EQ(sched.count2, 2000);
  EXPECT_EQ(sched.principal[1], 1.0);
  EXPECT_EQ(sched.interest[1], 2.0);
  EXPECT_EQ(sched.principal[1999], 0.0);
  EXPECT_EQ(sched.interest[1000], 0.0);
  EXPECT_EQ(sched.principal[2000], 3.0);
  EXPECT_EQ(sched.interest[2000], 4.0);
}

// The closing step on a monthly pool whose child ran 3 periods.
TEST_F(SavedSchedule, ClosingTheSchedule) {
  const struct {
    const char *name;
    std::vector<double> principal, interest;
    double last_balance, last_principal;
    std::vector<double> want; // principal entries 1.. after closing
  } cases[] = {
      {"tiny balance left: added", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.0003, 20, {100, 50, 20.0003}},
      {"real balance left: nothing", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.2, 20, {100, 50, 20}},
      {"paid off, last entry short: topped up", {0, 100, 50, 0.5}, {0, 5, 5, 5}, 0.0, 2.0,
       {100, 50, 2.0}},
      {"paid off, last entry whole: kept", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.0, 20, {100, 50, 20}},
      {"nothing paid: the last principal at the last period", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, 5.0,
       {0, 0, 5.0}},
      {"principal before interest ends: a cent moved", {0, 100, 50, 0}, {0, 5, 5, 5}, 0.2, 0,
       {100, 49.99, 0.01}},
  };
  for (const auto &c : cases) {
    cmo_saved_child_sched sched = filled(c.principal, c.interest);
    EXPECT_EQ(cm_setup_saved_child_schedules(deal, p, sched, nullptr, 3, 0, c.last_balance,
                                             c.last_principal),
              3)
        << c.name << ": finish 0 only counts";
    EXPECT_EQ(cm_setup_saved_child_schedules(deal, p, sched, nullptr, 3, 1, c.last_balance,
                                             c.last_principal),
              3)
        << c.name;
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_NEAR(sched.principal[k + 1], c.want[k], 1e-12) << c.name << " index " << k + 1;
  }
}

// Whether a run saves the schedule, and whether a pool runs from it: bit value 1 of the
// assumptions saves, bit value 2 runs from a schedule that holds a period; both only in the top
// deal, and a pseudo pool saves none.
TEST_F(SavedSchedule, WhichRunsSaveAndWhichRunFromTheSchedule) {
  cfassum &a = *cm_active_cfassump(deal);
  const int32_t kept_bits = a.cfa_reremic_cfs_special;
  const uint8_t kept_category = p->pi_category;
  cm_malloc_piservp(deal, p);
  cmo_saved_child_sched &sched = p->pi_cmpiservp->serv_saved_sched;
  const struct {
    const char *why;
    int32_t bits;
    bool child_deal, pseudo;
    int32_t count;
    bool saves, runs;
  } cases[] = {
      {"no bits", 0, false, false, 3, false, false},
      {"bit 1 saves", 1, false, false, 0, true, false},
      {"bit 1 in a child deal saves nothing", 1, true, false, 0, false, false},
      {"a pseudo pool saves nothing", 1, false, true, 0, false, false},
      {"bit 2 with an empty schedule runs the child", 2, false, false, 0, false, false},
      {"bit 2 with a saved period runs from it", 2, false, false, 1, false, true},
      {"bit 2 in a child deal runs the child", 2, true, false, 3, false, false},
      {"both bits", 3, false, false, 2, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    a.cfa_reremic_cfs_special = c.bits;
    deal->parent = c.child_deal ? deal : nullptr; // any deal above it
    p->pi_category = c.pseudo ? 13 : kept_category;
    sched.count = sched.count2 = c.count;
    EXPECT_EQ(cm_saves_child_sched(deal, p), c.saves);
    EXPECT_EQ(cm_runs_saved_child_sched(deal, p), c.runs);
  }
  deal->parent = nullptr;
  p->pi_category = kept_category;
  sched.count = sched.count2 = 0;
  a.cfa_reremic_cfs_special = kept_bits;
}

// Switching a block just converted from the pool over to its saved schedule of 4 periods: kind
// 5 on the record's own vectors, no servicing rate added to the coupon and no first reset, the
// percentages whole where the pool takes a share (an interest-only pool keeps its 0 principal),
// and the age that leaves the 4 saved periods as remaining term.
TEST_F(SavedSchedule, TheBlockRunsFromTheSavedVectors) {
  const struct {
    double prin_pct, int_pct;
    double want_prin, want_int;
  } cases[] = {
      {50.0, 100.0, 100.0, 100.0},
      {0.0, 25.0, 0.0, 100.0},
  };
  cm_malloc_piservp(deal, p);
  cmo_saved_child_sched &sched = p->pi_cmpiservp->serv_saved_sched;
  for (int32_t t = 1; t <= 4; ++t) cm_add_saved_child_sched_1per(deal, p, sched, t, 100.0 * t, t);
  const double kept_pct = p->pi_pct, kept_int = p->pi_int_pct;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.prin_pct);
    p->pi_pct = c.prin_pct;
    p->pi_int_pct = c.int_pct;
    mb *block = cm_thread_get_pool_mbp(deal);
    ASSERT_NE(block, nullptr);
    cm_pi_to_mbs(deal, p, block);
    ASSERT_GT(block->hd.mb_serv_rate, 0.0) << "the pool's servicing rate was converted";
    block->hd.mb_arm_first_reset = 7;
    cm_set_mbs_to_use_saved_scheduled(deal, p, block);
    const mb_head &hd = block->hd;
    EXPECT_EQ(hd.mb_amort_type, 5);
    EXPECT_EQ(hd.mb_use_saved_sched, 1);
    EXPECT_EQ(hd.mb_saved_sched_n, 4);
    EXPECT_EQ(hd.mb_saved_sched_n2, 4);
    ASSERT_EQ(hd.mb_saved_vprincipal, sched.principal.data());
    ASSERT_EQ(hd.mb_saved_vinterest, sched.interest.data());
    EXPECT_EQ(hd.mb_saved_vprincipal[3], 300.0);
    EXPECT_EQ(hd.mb_saved_vinterest[4], 4.0);
    EXPECT_EQ(hd.mb_serv_rate, 0.0);
    EXPECT_EQ(hd.mb_arm_first_reset, 0);
    EXPECT_EQ(hd.mb_prin_pct, c.want_prin);
    EXPECT_EQ(hd.mb_int_pct, c.want_int);
    EXPECT_EQ(hd.mb_orig_term - hd.mb_age, 4);
    EXPECT_EQ(hd.mb_pay_freq, 12);
  }
  p->pi_pct = kept_pct;
  p->pi_int_pct = kept_int;
  // The next pool converted into the shared block runs on its own terms, not from this schedule.
  mb *block = cm_thread_get_pool_mbp(deal);
  cm_pi_to_mbs(deal, p, block);
  EXPECT_EQ(block->hd.mb_use_saved_sched, 0);
  EXPECT_EQ(block->hd.mb_saved_sched_n, 0);
  EXPECT_EQ(block->hd.mb_saved_sched_n2, 0);
  EXPECT_EQ(block->hd.mb_saved_vprincipal, nullptr);
  EXPECT_EQ(block->hd.mb_saved_vinterest, nullptr);
}

// Whole runs and monthly runs of REREMD, whose line holds half (300,000) of the child tranche A
// of KIDDEAL (support/reremic_parent.h), at a constant SMM of 2 % unless a test gives its own.
double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

void whole_run(OCMO *h) {
  double speeds[2] = {0.0, 2.0};
  ocmo_cashflows(h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

void months_run(OCMO *h, double smm = 0.02) {
  g_smm = smm;
  ocmo_set_pmt_to_pmt_mode(h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  if (!handle_last_error(h).empty()) return;
  int m = 1;
  while (m <= 400 && ocmo_pay_1period(h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
}

pool *child_pool(cmop deal) {
  pool *pip = deal->run.pools;
  while (pip && !pip->pi_cmop) pip = pip->pi_next;
  return pip;
}

struct SavedRun {
  ReremicParent parent{"C KIDDEAL FNMA A 300000"};
  pool *pip = nullptr;
  explicit SavedRun(int32_t bits) {
    if (!parent.h) return;
    cm_active_cfassump(parent.deal())->cfa_reremic_cfs_special = bits;
    pip = child_pool(parent.deal());
  }
  const cmo_saved_child_sched &sched() const { return pip->pi_cmpiservp->serv_saved_sched; }
};

// The whole run saves the child tranche's schedule as the pool's flows give it: each period's
// principal is the fall of the pool's balance, its interest the pool's interest, and the whole
// 300,000 is paid by the last saved period. The months save the same schedule, period by
// period, and nothing in the periods after the tranche paid off that they go on through.
TEST(SavedChildRun, WholeRunAndMonthsSaveTheChildTranchesSchedule) {
  SavedRun whole(CMO_RCFS_SAVE_SCHEDULED);
  ASSERT_NE(whole.parent.h, nullptr) << whole.parent.error();
  ASSERT_NE(whole.pip, nullptr);
  whole_run(whole.parent.h);
  ASSERT_EQ(handle_last_error(whole.parent.h), "");
  ASSERT_NE(whole.pip->pi_cmpiservp, nullptr);
  const cmo_saved_child_sched &w = whole.sched();
  ASSERT_GT(w.count, 1);
  EXPECT_EQ(w.count2, w.count);
  const mb &g = whole.parent.deal()->v_groups[0]->run.gp_mb;
  double paid = 0.0;
  for (int32_t q = 1; q <= w.count; ++q) {
    SCOPED_TRACE(q);
    EXPECT_NEAR(w.principal[q], g.mb_vbalance[q - 1] - g.mb_vbalance[q], 1e-6);
    EXPECT_NEAR(w.interest[q], g.mb_vinterest[q], 1e-6);
    paid += w.principal[q];
  }
  EXPECT_NEAR(paid, 300000.0, 1e-4);
  EXPECT_GT(w.interest[1], 0.0);

  SavedRun months(CMO_RCFS_SAVE_SCHEDULED);
  ASSERT_NE(months.parent.h, nullptr) << months.parent.error();
  months_run(months.parent.h);
  ASSERT_EQ(handle_last_error(months.parent.h), "");
  ASSERT_NE(months.pip->pi_cmpiservp, nullptr);
  const cmo_saved_child_sched &m = months.sched();
  // The months go on while the child runs: the periods after the tranche paid off save nothing.
  ASSERT_GE(m.count, w.count);
  EXPECT_EQ(m.count2, m.count);
  for (int32_t q = 1; q <= m.count; ++q) {
    SCOPED_TRACE(q);
    EXPECT_NEAR(m.principal[q], q <= w.count ? w.principal[q] : 0.0, 1e-6);
    EXPECT_NEAR(m.interest[q], q <= w.count ? w.interest[q] : 0.0, 1e-6);
  }
}

int32_t no_flows(OCMO *, pool *, int32_t, int32_t, double *, double *, double *, double *,
                 int32_t, int32_t) {
  return 0;
}

// A later run asked to take the pool from a saved schedule is refused beside the host's override
// pool function; a schedule with no period runs the child as before.
TEST(SavedChildRun, WhenThePoolCannotRunFromTheSavedSchedule) {
  const struct {
    const char *why;
    bool keep_schedule, months, override_fcn;
    const char *error; // message prefix; "" no error
  } cases[] = {
      {"with an override pool function", true, false, true,
       "cfa_reremic_cfs_special=OCMORCFS_USE_SAVED_SCHEDULED mode is incompatible with "
       "ocmo_override_pool_cf_fcn"},
      {"empty schedule: the child runs", false, false, false, ""},
      {"empty schedule: the child runs, months", false, true, false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    SavedRun r(CMO_RCFS_SAVE_SCHEDULED);
    ASSERT_NE(r.parent.h, nullptr) << r.parent.error();
    whole_run(r.parent.h);
    ASSERT_EQ(handle_last_error(r.parent.h), "");
    if (!c.keep_schedule) r.pip->pi_cmpiservp->serv_saved_sched = cmo_saved_child_sched{};
    cm_active_cfassump(r.parent.deal())->cfa_reremic_cfs_special = OCMORCFS_USE_SAVED_SCHEDULED;
    if (c.override_fcn)
      r.parent.h->ocmo_override_pool_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&no_flows);
    if (c.months)
      months_run(r.parent.h);
    else
      whole_run(r.parent.h);
    const std::string got = handle_last_error(r.parent.h);
    if (*c.error)
      EXPECT_EQ(got.rfind(c.error, 0), 0u) << got;
    else
      EXPECT_EQ(got, "");
    EXPECT_NE(r.pip->pi_cmop, nullptr) << "the child reference is put back";
    r.parent.h->ocmo_override_pool_cf_fcn = nullptr;
  }
}

// A pool run from a saved schedule pays the saved flows, not the child tranche's: a schedule of
// our own over 4 months (principal 120,000, 90,000, 60,000 and 30,000 of the 300,000 held,
// interest 1,250, 750, 375 and 125) is paid as it stands without prepayments. At an SMM of s the
// scheduled amounts shrink with the loan's performing fraction f, which falls by 1 - s each
// month: month p pays e(p) f and i(p) f scheduled, prepays s of the balance left after it, and
// the last month pays off what remains. Whole runs and months give the same flows.
TEST(SavedChildRun, ThePoolPaysTheSavedFlows) {
  const std::vector<double> principal = {0, 120000, 90000, 60000, 30000};
  const std::vector<double> interest = {0, 1250, 750, 375, 125};
  const struct {
    const char *why;
    bool months;
    double smm; // fraction
  } cases[] = {
      {"whole run, no prepayment", false, 0.0},
      {"months, no prepayment", true, 0.0},
      {"whole run, 2 % SMM", false, 0.02},
      {"months, 2 % SMM", true, 0.02},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    SavedRun r(OCMORCFS_USE_SAVED_SCHEDULED);
    ASSERT_NE(r.parent.h, nullptr) << r.parent.error();
    cmop deal = r.parent.deal();
    cm_malloc_piservp(deal, r.pip);
    cmo_saved_child_sched &sched = r.pip->pi_cmpiservp->serv_saved_sched;
    for (int32_t t = 1; t <= 4; ++t)
      cm_add_saved_child_sched_1per(deal, r.pip, sched, t, principal[t], interest[t]);
    if (c.months) {
      months_run(r.parent.h, c.smm);
    } else {
      double speeds[2] = {0.0, 100.0 * c.smm};
      ocmo_cashflows(r.parent.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                     nullptr);
    }
    ASSERT_EQ(handle_last_error(r.parent.h), "");
    EXPECT_NE(r.pip->pi_cmop, nullptr) << "the child reference is put back";
    const mb &g = deal->v_groups[0]->run.gp_mb;
    double balance = 300000.0, f = 1.0;
    for (int32_t p = 1; p <= 6; ++p) {
      SCOPED_TRACE(p);
      const double sched_prin = p <= 4 ? (p == 4 ? balance : principal[p] * f) : 0.0;
      const double prepaid = c.smm * (balance - sched_prin);
      EXPECT_NEAR(g.mb_vinterest[p], p <= 4 ? interest[p] * f : 0.0, 1e-6);
      EXPECT_NEAR(g.mb_vprincipal[p], sched_prin + prepaid, 1e-6);
      balance -= sched_prin + prepaid;
      EXPECT_NEAR(g.mb_vbalance[p], balance, 1e-6);
      f *= 1.0 - c.smm;
    }
  }
}

// The pool's remaining term is aligned with the payment periods of the child tranche's first
// block: paid quarterly from its first pay period f, a term that ends in the child period f or
// f + 3 stays, one ending at f + 1 (or f + 10) grows by 2, at f + 2 by 1; paid monthly, no term
// grows. The child periods are counted from the parent's first period
// on the child's clock, the block's clock set up as a run sets it up.
TEST(SavedChildRun, TheTermEndsOnAChildPaymentPeriod) {
  std::string quarterly = kid_deal::kText;
  const std::string monthly_a = "BLOCK 600000 AT 5 DELAY 24 NEXT 20240325";
  quarterly.replace(quarterly.find(monthly_a), monthly_a.size(),
                    "BLOCK 600000 AT 5 FREQ QUARTERLY DELAY 24 NEXT 20240325");
  const struct {
    bool quarterly;
    int32_t offset, growth; // the term's end child period less f, and what the term grows by
  } cases[] = {{true, 0, 0}, {true, 1, 2}, {true, 2, 1}, {true, 3, 0}, {true, 10, 2},
               {false, 1, 0}, {false, 2, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.quarterly ? "quarterly" : "monthly");
    SCOPED_TRACE(c.offset);
    ReremicParent parent("C KIDDEAL FNMA A 300000", "", c.quarterly ? quarterly : kid_deal::kText);
    ASSERT_NE(parent.h, nullptr) << parent.error();
    cmop deal = parent.deal();
    cmop kid = parent.kid();
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    const blkp b = cmo_child_trname_to_first_blkp(deal, kid, pip->pi_pooltype, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(ocmo_entry(parent.h, "OCMO_TEST", [&] { cm_setup_block_abs_clock_info(kid, b); }), 0);
    ASSERT_EQ(b->blk_cur_freq, c.quarterly ? 3 : 1);
    const int32_t first = b->b_first_pay_per;
    ASSERT_GT(first, 0) << "the child's clock is set up";
    const int32_t base = deal->clock.startper - 1 + cm_diff_curper_runtime(deal, kid);
    const int32_t term = first + c.offset - base;
    ASSERT_GT(term, 0);
    pip->pi_remterm = term;
    cm_init_saved_child_sched(deal, pip);
    EXPECT_EQ(pip->pi_remterm, term + c.growth);
  }
}

// A quarterly pool replays its saved schedule in its own payment months: the adder carries the
// child's months onto the months whose distance to the end of the pool's term is a multiple of 3,
// and the calculator must pay there, not from the first month of the run. Child months 1 to 9
// pay 30,000 of principal each (the ninth the rest) and interest 100 t; with a remaining term
// of 311 or 312 the pool pays in months 2, 5, 8 and 11 or 3, 6 and 9. Between its payments the
// pool pays nothing; in a payment month it pays the saved amounts scaled by the performing
// fraction, which falls by (1 - s)^3 a payment, prepays 1 - (1 - s)^3 of the balance left after
// them, and the last payment pays off what remains. Whole runs and months give the same flows.
TEST(SavedChildRun, AQuarterlyPoolPaysInItsPaymentMonths) {
  const struct {
    int32_t remterm;
    bool months;
    double smm; // fraction
  } cases[] = {
      {312, false, 0.0},  {312, true, 0.0},  {312, false, 0.02},
      {311, false, 0.02}, {311, true, 0.02}, {311, true, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "term " << c.remterm << (c.months ? " months" : " whole")
                                    << " smm " << c.smm);
    SavedRun r(OCMORCFS_USE_SAVED_SCHEDULED);
    ASSERT_NE(r.parent.h, nullptr) << r.parent.error();
    cmop deal = r.parent.deal();
    cm_malloc_piservp(deal, r.pip);
    r.pip->pi_cmpiservp->cmpiserv_pmts_per_year = 4;
    r.pip->pi_remterm = c.remterm;
    cmo_saved_child_sched &sched = r.pip->pi_cmpiservp->serv_saved_sched;
    for (int32_t t = 1; t <= 9; ++t)
      cm_add_saved_child_sched_1per(deal, r.pip, sched, t, t == 9 ? 60000.0 : 30000.0, 100.0 * t);
    const int32_t last = c.remterm == 312 ? 9 : 11;
    ASSERT_EQ(sched.count, last);
    if (c.months) {
      months_run(r.parent.h, c.smm);
    } else {
      double speeds[2] = {0.0, 100.0 * c.smm};
      ocmo_cashflows(r.parent.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                     nullptr);
    }
    ASSERT_EQ(handle_last_error(r.parent.h), "");
    const mb &g = deal->v_groups[0]->run.gp_mb;
    const double quarter = 1.0 - std::pow(1.0 - c.smm, 3);
    double balance = 300000.0, f = 1.0, paid_interest = 0.0;
    for (int32_t p = 1; p <= last + 3; ++p) {
      SCOPED_TRACE(p);
      const bool pays = p <= last && (last - p) % 3 == 0;
      double sched_prin = 0.0, prepaid = 0.0, interest = 0.0;
      if (pays) {
        sched_prin = p == last ? balance : sched.principal[p] * f;
        prepaid = quarter * (balance - sched_prin);
        interest = sched.interest[p] * f;
        f *= 1.0 - quarter;
      }
      EXPECT_NEAR(g.mb_vinterest[p], interest, 1e-6);
      EXPECT_NEAR(g.mb_vprincipal[p], sched_prin + prepaid, 1e-6);
      balance -= sched_prin + prepaid;
      if (p <= last) {
        EXPECT_NEAR(g.mb_vbalance[p], balance, 1e-6);
      }
      paid_interest += g.mb_vinterest[p];
    }
    if (c.smm == 0.0) {
      EXPECT_NEAR(paid_interest, 4500.0, 1e-6) << "each child month's interest once";
    }
  }
}

// The pool's asset information, made when missing, with the reference factor `ref`.
void set_reference(cmop deal, pool *pip, double ref) {
  pi_internal *own = cm_pi_private_internal(deal, pip);
  ASSERT_NE(own, nullptr);
  if (!own->pint_asset_info) own->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
  own->pint_asset_info->ai_ref_value = ref;
}

// After a re-collateralisation changed the original balances, the lost final principal is
// restored in the pool's current terms: times the pool's factor (0.5) over the reference factor
// the parse-time override recorded for the parsed child, or over the pool's own factor when no
// reference was recorded (-1e-20) or the pool's child is not the one given. The schedule's
// last entry is 0.5 of a child principal of 2.
TEST(SavedChildRun, TheLastPrincipalInThePoolsCurrentTerms) {
  const struct {
    const char *why;
    bool altered, own_child;
    double reference;
    double want; // the last entry after closing
  } cases[] = {
      {"balances not altered", false, true, 0.25, 2.0},
      {"no reference recorded: the pool's factor", true, true, -1e-20, 2.0},
      {"reference 0.25: twice the principal", true, true, 0.25, 4.0},
      {"reference 1: half the principal", true, true, 1.0, 1.0},
      {"reference below 0.0005: kept", true, true, 0.0001, 2.0},
      {"another deal than the pool's child", true, false, 0.25, 2.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    SavedRun r(0);
    ASSERT_NE(r.parent.h, nullptr) << r.parent.error();
    cmop deal = r.parent.deal();
    r.pip->pi_factor = 0.5;
    deal->coll.origbals_altered = c.altered ? 1 : 0;
    set_reference(deal, r.pip, c.reference);
    cmo_saved_child_sched sched;
    const double principal[] = {0, 100, 50, 0.5};
    for (int32_t t = 1; t <= 3; ++t)
      cm_add_saved_child_sched_1per(deal, r.pip, sched, t, principal[t], 5.0);
    cmop child = c.own_child ? r.parent.kid() : deal;
    EXPECT_EQ(cm_setup_saved_child_schedules(deal, r.pip, sched, child, 3, 1, 0.0, 2.0), 3);
    EXPECT_NEAR(sched.principal[3], c.want, 1e-12);
    EXPECT_NEAR(sched.principal[1], 100.0, 1e-12);
  }
}

// Month by month, a re-collateralised pool saves the child's amounts in its current terms: with
// r the pool's factor over the reference factor, each period's interest is r times the child's,
// and its principal is what the pool's face at its factor leaves after the principal saved so
// far, less r times the balance after the period. The first period takes up the difference
// between the face and r times the child's; every later one is r times the child's principal.
TEST(SavedChildRun, MonthsOfAReCollateralisedPoolSaveInItsTerms) {
  SavedRun plain(CMO_RCFS_SAVE_SCHEDULED);
  ASSERT_NE(plain.parent.h, nullptr) << plain.parent.error();
  months_run(plain.parent.h);
  ASSERT_EQ(handle_last_error(plain.parent.h), "");
  const cmo_saved_child_sched base = plain.sched();
  ASSERT_GT(base.count, 2);
  const struct {
    double reference, r;
  } cases[] = {{-1e-20, 1.0}, {0.5, 2.0}, {2.0, 0.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reference);
    SavedRun re(CMO_RCFS_SAVE_SCHEDULED);
    ASSERT_NE(re.parent.h, nullptr) << re.parent.error();
    cmop deal = re.parent.deal();
    deal->coll.origbals_altered = 1;
    set_reference(deal, re.pip, c.reference);
    const double factor = re.pip->pi_factor;
    const double face = factor == 0.0 ? re.pip->pi_origbal : re.pip->pi_origbal * factor;
    ASSERT_EQ(face, 300000.0);
    months_run(re.parent.h);
    ASSERT_EQ(handle_last_error(re.parent.h), "");
    const cmo_saved_child_sched &got = re.sched();
    ASSERT_EQ(got.count, base.count);
    for (int32_t q = 1; q <= base.count; ++q) {
      SCOPED_TRACE(q);
      const double want = q == 1 ? face - c.r * (face - base.principal[1]) : c.r * base.principal[q];
      EXPECT_NEAR(got.principal[q], want, 1e-6);
      EXPECT_NEAR(got.interest[q], c.r * base.interest[q], 1e-6);
    }
  }
}

// Closing the schedule with shifted pool periods gives the pool a copy of the business-day
// convention of the child tranche's first block, when the block has one set; without the shift,
// or when the block's convention is NONE, the pool keeps its own.
TEST(SavedChildRun, TheShiftedPoolTakesTheChildTranchesBusinessDays) {
  const struct {
    const char *why;
    bool shifting;
    int8_t child_rule;
    int8_t want; // the pool's convention afterwards
  } cases[] = {
      {"shifted: the child's", true, BD_FOLLOWING, BD_FOLLOWING},
      {"shifted, the child has NONE: the pool's own", true, BD_NONE, BD_PRECEDING},
      {"not shifted: the pool's own", false, BD_FOLLOWING, BD_PRECEDING},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    SavedRun r(0);
    ASSERT_NE(r.parent.h, nullptr) << r.parent.error();
    cmop deal = r.parent.deal(), kid = r.parent.kid();
    const blkp b = cmo_child_trname_to_first_blkp(deal, kid, r.pip->pi_pooltype, 0);
    ASSERT_NE(b, nullptr);
    businessday child_rule;
    child_rule.convention = c.child_rule;
    const cm_restore_on_exit<businessday *> block_rule(b->blk_cur_busday, &child_rule);
    cmpiserv *serv = cm_get_piserv(deal, r.pip);
    ASSERT_NE(serv, nullptr);
    serv->cmpiserv_businessday = std::make_unique<businessday>();
    serv->cmpiserv_businessday->convention = BD_PRECEDING;
    deal->run.pool_to_coll_shift = c.shifting ? 1 : 0;
    cmo_saved_child_sched sched;
    cm_setup_saved_child_schedules(deal, r.pip, sched, kid, 0, 0, 0.0, 0.0);
    ASSERT_NE(serv->cmpiserv_businessday, nullptr);
    EXPECT_EQ(serv->cmpiserv_businessday->convention, c.want);
    EXPECT_NE(serv->cmpiserv_businessday.get(), &child_rule) << "a copy, the pool's own";
  }
}

} // namespace
