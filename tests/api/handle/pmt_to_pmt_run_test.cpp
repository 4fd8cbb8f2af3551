// Fixture deals paid month by month: every month's tranche cash flows and group cells equal
// the full run's of the same period (plain, pro-rata and reserve-fund deals over two fixed-rate
// pools, a deal run from an update file's month, the loss deals whose class trees are written
// down to the collateral, and an adjustable-rate pool), without prepayments, at a prepayment
// speed, with defaults and with both, with recoveries that come after the balance is gone, with
// a principal share, with pools that owe a little, and when the run is set up again part way,
// and terminated, and with the pools' periods shifted onto collateral periods (loan periods
// moved into the next collateral period); a run thawed back to a snapshot pays the months after
// it again; the prepayment callback's arguments (pool number, pool period, calendar month), a
// pool that has paid off, a callback that raises an error, the errors and seams of the period,
// the rules' trades (and the refusal of those it cannot make yet), an adjustable-rate pool's
// margin, and the first balance of a skipped group's child-backed pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/handle/plain_runs.h"
#include "api/handle/settled_deal.h"
#include "api/ocmo_collat_cf.h"
#include "api/ocmo_pmt_freeze.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "clock/deal_clock.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/skip_group_run.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/trading/trading_state.h"
#include "util/calendar.h"

namespace {

// The assumptions of one comparison and a change of the deal's pools made before the run.
struct scenario : loss_scenario {
  void (*change)(cmop deal) = nullptr;
  long settle = 0;      // 0: the deal's own settlement
  size_t n_months = 0;  // the months the run lasts; 0: not checked
  const char *dir = nullptr; // the deal's folder under tests/data; nullptr: api/handle
};

std::string folders_of(const scenario &s) {
  if (!s.dir) return kOpenDirs;
  const std::string dir = std::string(OCMO_TEST_DATA) + "/" + s.dir;
  return dir + " " + dir;
}

// The scenario's deal opened at its settlement.
struct scenario_deal : SettledDeal {
  explicit scenario_deal(const scenario &s)
      : SettledDeal(s.deal, s.settle ? 1 : 0, s.settle, folders_of(s)) {}
  std::string last_error() const { return handle_last_error(h); }
};

// The scenario's losses, kept for the length of the run the handle points at them.
struct losses : LossAssumptions {
  void apply(OCMO *h, const scenario &s) {
    LossAssumptions::apply(h, s.cdr_pct, s.severity_pct, s.recovery_lag);
  }
};

// The deal terminates in its `n`th period from its current one, its collateral sold at the
// period's start (`at_start`) or end.
void terminate_at(cmop deal, int32_t n, uint8_t at_start) {
  deal->clock.terminate_date = addmo_yyyymmdd(deal->curdate, n - 1);
  deal->clock.terminate_per = cm_deal_terminate_date_to_curper(deal, deal->clock.terminate_date);
  deal->clock.terminate_bal_flag = at_start;
}

// The pools' periods move onto the deal's collateral periods (POOL_TO_COLL_SHIFT), the
// collateral paid on the 1st and determined on the 15th of the month before: a pool period paid
// on the 1st, after that day, falls into the next collateral period.
void shift_after_determination(cmop deal) {
  deal->run.pool_to_coll_shift = 1;
  deal->clock.dci.dci_collat_determination_day = 15;
  deal->clock.dci.dci_determ_months = 1;
  deal->clock.determ_dates.clear();
}

double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

// Each tranche's principal, interest, cash flow and balance of one period, then group 0's
// balance, principal, interest, cash flow, notional balance and margin of its collateral period.
using period_amounts = std::vector<std::vector<double>>;

std::vector<double> group_cells(cmop deal, int32_t p) {
  const mb &g = deal->v_groups[0]->run.gp_mb;
  return {g.mb_vbalance[p], g.mb_vprincipal[p], g.mb_vinterest[p], g.mb_vcashflow[p],
          g.mb_vnotional ? g.mb_vnotional[p] : 0.0, g.mb_vmargin ? g.mb_vmargin[p] : 0.0};
}

period_amounts stored_period(cmop deal, int32_t per) {
  period_amounts row;
  for (int32_t t = 0; t <= deal->items.cmo_ntranches; ++t) {
    cm_read_tranche_extended(deal, t, per, 1.0, 0);
    const double *r = deal->store.dskio_rec;
    row.push_back({r[DSKIOFLD_PRINCIPAL], r[DSKIOFLD_INTEREST], r[DSKIOFLD_CASHFLOW],
                   r[DSKIOFLD_BALANCE]});
  }
  return row;
}

// The full run's periods from its first one.
std::vector<period_amounts> full_run(const scenario &s) {
  scenario_deal d(s);
  EXPECT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  if (!d.h) return {};
  if (s.change) s.change(d.deal());
  losses l;
  l.apply(d.h, s);
  double speeds[2] = {0.0, s.smm_pct};
  ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.last_error(), "");
  std::vector<period_amounts> out;
  const int32_t first = d.deal()->clock.startper;
  for (int32_t per = first; per <= d.deal()->clock.endper; ++per) {
    out.push_back(stored_period(d.deal(), per));
    out.back().push_back(group_cells(d.deal(), per - first + 1));
  }
  return out;
}

// The months from `first` paid one call each until the run says it is complete.
std::vector<period_amounts> pay_months_from(scenario_deal &d, int first) {
  const size_t n = static_cast<size_t>(d.deal()->items.cmo_ntranches) + 1;
  std::vector<period_amounts> out;
  for (int m = first; m <= d.h->ocmo_collat_nmonths + 1; ++m) {
    std::vector<double> p(n), i(n), c(n), b(n);
    const int done = ocmo_pay_1period(d.h, m, p.data(), i.data(), c.data(), b.data());
    EXPECT_EQ(d.last_error(), "") << "month " << m;
    period_amounts row;
    for (size_t t = 0; t < n; ++t) row.push_back({p[t], i[t], c[t], b[t]});
    row.push_back(group_cells(d.deal(), m)); // month m pays collateral period m
    out.push_back(row);
    if (done) break;
  }
  return out;
}

// The scenario's deal set up for a run paid month by month at the scenario's speed; the losses
// the handle points at live as long as the run.
struct pmt_run : scenario_deal {
  losses l;
  explicit pmt_run(const scenario &s) : scenario_deal(s) {
    if (!h) return;
    if (s.change) s.change(deal());
    l.apply(h, s);
    g_smm = s.smm_pct / 100.0;
    set_up();
  }
  void set_up() {
    ocmo_set_pmt_to_pmt_mode(h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    EXPECT_EQ(last_error(), "");
  }
};

// The months paid one call each until the run says it is complete. With `restart_after`, that
// many months are paid first and the run is then set up and paid again from month 1.
std::vector<period_amounts> month_by_month(const scenario &s, int restart_after = 0) {
  pmt_run d(s);
  if (!d.h) return {};
  if (restart_after > 0) {
    for (int m = 1; m <= restart_after; ++m) ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
    d.set_up();
  }
  return pay_months_from(d, 1);
}

// The run paid to month `thaw_at` after a freeze at the end of month `freeze_at`, thawed back
// and paid on to its end: the months from freeze_at + 1.
std::vector<period_amounts> thawed_run(const scenario &s, int freeze_at, int thaw_at) {
  pmt_run d(s);
  if (!d.h) return {};
  void *snapshot = nullptr;
  for (int m = 1; m <= thaw_at; ++m) {
    ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
    if (m == freeze_at) snapshot = ocmo_pmt_to_pmt_freeze(d.h);
  }
  EXPECT_NE(snapshot, nullptr) << d.last_error();
  ocmo_pmt_to_pmt_thaw(d.h, snapshot);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, freeze_at);
  std::vector<period_amounts> out = pay_months_from(d, freeze_at + 1);
  ocmo_pmt_to_pmt_toss(&snapshot);
  return out;
}

bool same(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1.0);
}

bool all_zero(const period_amounts &row) {
  for (const auto &t : row)
    for (double v : t)
      if (v != 0.0) return false;
  return true;
}

TEST(PmtToPmtRun, MonthsEqualTheFullRunsPeriods) {
  const scenario cases[] = {
      {"no prepayment", "PLAINRUN", 0.0, 0.0, 0.0, 0},
      {"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0},
      {"pro-rata waterfall", "PRORATARUN", 1.0, 0.0, 0.0, 0},
      {"reserve fund", "CREDITRUN", 1.0, 0.0, 0.0, 0},
      {"run from an update file's month", "POOLRUN", 1.0, 0.0, 0.0, 0, nullptr, 20240330},
      {"loss deal, no prepayment", "LOSSRUN2", 0.0, 0.0, 0.0, 0},
      {"12 CDR, 40 % severity, 6 months to recovery", "LOSSRUN2", 0.0, 12.0, 40.0, 6},
      {"1 SMM and 12 CDR", "LOSSRUN2", 1.0, 12.0, 40.0, 6},
      {"3 SMM and 5 CDR recovered at once", "LOSSRUN2", 3.0, 5.0, 30.0, 0},
      {"shortfall records every period, 2 SMM and 12 CDR", "LOSSRUN", 2.0, 12.0, 40.0, 12},
      {"the deal holds 40 % of the first pool's principal", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { deal->run.pools->pi_pct = 40.0; }},
      {"the deal holds only the first pool's interest", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { deal->run.pools->pi_pct = 0.0; }},
      {"a share of 99.9999995 % is the whole pool", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { deal->run.pools->pi_pct = 99.9999995; }},
      {"terminated in its 24th period, sold at the period's end", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { terminate_at(deal, 24, 0); }, 0, 24},
      {"terminated in its 24th period, sold at the period's start", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { terminate_at(deal, 24, 1); }, 0, 24},
      {"a 40 % share terminated in its 24th period", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) {
         deal->run.pools->pi_pct = 40.0;
         terminate_at(deal, 24, 0);
       },
       0, 24},
      {"loss deal terminated in its 30th period", "LOSSRUN2", 1.0, 12.0, 40.0, 6,
       [](cmop deal) { terminate_at(deal, 30, 0); }, 0, 30},
      {"a pool owing 2 cents pays them back in period 1", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { deal->run.pools->pi_next->pi_origbal = -0.02; }},
      {"a pool owing half a cent pays nothing", "PLAINRUN", 1.0, 0.0, 0.0, 0,
       [](cmop deal) { deal->run.pools->pi_next->pi_origbal = -0.005; }},
      // Every loan defaults in month 1 (an MDR of 1 - (1 - 1)^(1/12) = 1) and its recovery is
      // paid 6 months later, in month 7: the pool has no balance from month 1 on, but the run
      // goes on until the recovery has been paid.
      {"100 CDR, 6 months to recovery: the recoveries come after the balance is gone", "LOSSRUN2",
       0.0, 100.0, 40.0, 6, nullptr, 0, 7},
      {"adjustable-rate pool resetting monthly", "ARMRUN", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
       "collateral/armrun"},
      {"the pools' periods shifted onto collateral periods determined on their pay dates",
       "PLAINRUN", 1.0, 0.0, 0.0, 0, [](cmop deal) { deal->run.pool_to_coll_shift = 1; }},
      {"the pools' periods shifted into the next collateral period", "PLAINRUN", 1.0, 0.0, 0.0,
       0, [](cmop deal) { shift_after_determination(deal); }},
      {"shifted into the next collateral period, 12 CDR recovered 6 months later", "LOSSRUN2",
       1.0, 12.0, 40.0, 6, [](cmop deal) { shift_after_determination(deal); }},
  };
  for (const scenario &s : cases) {
    SCOPED_TRACE(s.name);
    const std::vector<period_amounts> full = full_run(s);
    const std::vector<period_amounts> months = month_by_month(s);
    if (!s.n_months) {
      ASSERT_GT(months.size(), 12u);
    }
    ASSERT_LE(months.size(), full.size());
    for (size_t m = 0; m < months.size(); ++m)
      for (size_t t = 0; t < full[m].size(); ++t)
        for (size_t k = 0; k < full[m][t].size(); ++k)
          ASSERT_TRUE(same(months[m][t][k], full[m][t][k]))
              << "month " << m + 1 << " tranche (or group after the last) " << t << " field "
              << k << ": "
              << months[m][t][k] << " against " << full[m][t][k];
    EXPECT_NE(months.front(), months.back()) << "the months pay";
    if (s.n_months) {
      EXPECT_EQ(months.size(), s.n_months) << "the run ends with its last payment";
    }
    EXPECT_EQ(month_by_month(s, 7), months) << "a second set-up starts the pools afresh";
    if (s.cdr_pct > 0.0) {
      const scenario no_defaults{s.name, s.deal, s.smm_pct, 0.0, 0.0, 0, s.change, s.settle, 0, s.dir};
      EXPECT_NE(months, month_by_month(no_defaults)) << "the defaults change the months";
    }
    for (size_t m = months.size(); m < full.size(); ++m)
      EXPECT_TRUE(all_zero(full[m])) << "the full run pays nothing after the last month " << m;
  }
}

// Collateral determined on the 15th of the month before its pay date: every loan period, paid
// after that day, moves into the next collateral period, in the full run as in the months paid one by one.
// Collateral period 1 pays nothing, and period m + 1 pays the principal, interest and cash flow
// that period m pays without the shift.
TEST(PmtToPmtRun, ShiftedLoanPeriodsFallIntoTheNextCollateralPeriod) {
  const scenario plain{"plain", "PLAINRUN", 1.0, 0.0, 0.0, 0};
  scenario shifted = plain;
  shifted.change = [](cmop deal) { shift_after_determination(deal); };
  const std::vector<period_amounts> want = full_run(plain);
  for (const auto &got : {full_run(shifted), month_by_month(shifted)}) {
    ASSERT_GT(got.size(), 13u);
    const size_t g = got[0].size() - 1; // the group's cells follow the tranches
    for (size_t k = 1; k <= 3; ++k) EXPECT_EQ(got[0][g][k], 0.0) << "field " << k;
    for (size_t m = 0; m + 1 < got.size() && m < 12; ++m)
      for (size_t k = 1; k <= 3; ++k)
        EXPECT_TRUE(same(got[m + 1][g][k], want[m][g][k]))
            << "period " << m + 2 << " field " << k << ": " << got[m + 1][g][k] << " against "
            << want[m][g][k];
  }
}

// A snapshot taken between two months and thawed after more months were paid takes the run
// back: the months after the frozen one pay again as in the run that was never thawed. The
// points are chosen where the pools' engines change state between freeze and thaw: PLAINRUN's
// second pool pays off in month 301, ARMRUN's coupon moves a point a month from month 1 until it
// reaches its index plus margin; LOSSRUN2's defaults of months 1 to 3 are recovered in months
// 7 to 9, which the months paid before the thaw used up. The rules' trades between freeze and
// thaw (TRADERUN's and TRADELOSSSELL's sale, TRADERECOLL's re-collateralisation, all in month 3)
// are undone with the engines they scaled, and made again; a snapshot taken after TRADEBUY's
// purchase thaws with the bought pool's engine, and one taken before it (or before
// TRADEBUYONLY's) thaws without the bought pool, which the months paid again buy anew; a restart
// of TRADERESTART's sold pool is undone with its remade engine.
TEST(PmtToPmtRun, AThawedRunPaysTheMonthsAfterTheFrozenOneAgain) {
  const struct {
    scenario s;
    int freeze_at, thaw_at;
  } cases[] = {
      {{"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0}, 12, 20},
      {{"a pool pays off between freeze and thaw", "PLAINRUN", 1.0, 0.0, 0.0, 0}, 295, 305},
      {{"defaults waiting for their recoveries at the freeze", "LOSSRUN2", 1.0, 12.0, 40.0, 6},
       3, 12},
      {{"adjustable rate resetting between freeze and thaw", "ARMRUN", 1.0, 0.0, 0.0, 0, nullptr,
        0, 0, "collateral/armrun"},
       1, 5},
      {{"a sale of half of every pool between freeze and thaw", "TRADERUN", 1.0, 0.0, 0.0, 0,
        nullptr, 0, 0, "payment/trading"},
       2, 5},
      {{"a sale with defaults awaiting liquidation", "TRADELOSSSELL", 1.0, 12.0, 40.0, 6, nullptr,
        0, 0, "payment/trading"},
       2, 6},
      {{"a re-collateralisation", "TRADERECOLL", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
        "payment/trading"},
       1, 4},
      {{"frozen after a purchase", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, "payment/trading"},
       4, 8},
      {{"a purchase between freeze and thaw", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
        "payment/trading"},
       2, 6},
      {{"a purchase alone between freeze and thaw", "TRADEBUYONLY", 2.0, 0.0, 0.0, 0, nullptr, 0,
        0, "payment/trading"},
       1, 7},
      {{"a restart between freeze and thaw", "TRADERESTART", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
        "payment/trading"},
       3, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.s.name);
    const std::vector<period_amounts> months = month_by_month(c.s);
    ASSERT_GT(months.size(), static_cast<size_t>(c.thaw_at));
    const std::vector<period_amounts> replayed = thawed_run(c.s, c.freeze_at, c.thaw_at);
    ASSERT_EQ(replayed.size(), months.size() - c.freeze_at);
    for (size_t k = 0; k < replayed.size(); ++k)
      ASSERT_EQ(replayed[k], months[c.freeze_at + k]) << "month " << c.freeze_at + k + 1;
  }
}

// A thaw across a sale puts the run's trading state back with the engines: the sale of month 3
// is undone (the pool stands at its own scale again) and, paid again, made once, not twice.
TEST(PmtToPmtRun, AThawPutsTheTradingStateBack) {
  const scenario s{"a sale", "TRADERUN", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, "payment/trading"};
  pmt_run d(s);
  ASSERT_NE(d.h, nullptr);
  const pool *l1 = d.deal()->run.pools;
  void *snapshot = nullptr;
  for (int m = 1; m <= 5; ++m) {
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    if (m == 2) snapshot = ocmo_pmt_to_pmt_freeze(d.h);
  }
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(cm_trading_pool_scale(d.deal(), l1), 0.5);
  ocmo_pmt_to_pmt_thaw(d.h, snapshot);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(cm_trading_pool_scale(d.deal(), l1), 1.0);
  for (int m = 3; m <= 5; ++m)
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
  EXPECT_EQ(cm_trading_pool_scale(d.deal(), l1), 0.5);
  ocmo_pmt_to_pmt_toss(&snapshot);
}

size_t pool_count(cmop deal) {
  size_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  return n;
}

// A snapshot taken before the rules bought a pool thaws after the purchase: the bought pool
// leaves the list with its engine, and the purchase, paid again, is made once. A snapshot taken
// before the run was set up again cannot be thawed: the pools bought before its freeze were
// dropped with the earlier run, and the thaw is refused by name with the run as it was.
TEST(PmtToPmtRun, AThawAcrossAPurchaseCutsTheBoughtPool) {
  const scenario s{"a purchase", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, "payment/trading"};
  pmt_run d(s);
  ASSERT_NE(d.h, nullptr);
  const size_t own = pool_count(d.deal());
  void *snapshot = nullptr;
  for (int m = 1; m <= 5; ++m) {
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    if (m == 2) snapshot = ocmo_pmt_to_pmt_freeze(d.h);
  }
  ASSERT_NE(snapshot, nullptr);
  ASSERT_EQ(pool_count(d.deal()), own + 1) << "the rules bought a pool";
  ocmo_pmt_to_pmt_thaw(d.h, snapshot);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(pool_count(d.deal()), own);
  for (int m = 3; m <= 5; ++m)
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
  EXPECT_EQ(pool_count(d.deal()), own + 1) << "bought again, once";
  ocmo_pmt_to_pmt_toss(&snapshot);

  pmt_run again(s);
  ASSERT_NE(again.h, nullptr);
  for (int m = 1; m <= 5; ++m) {
    ASSERT_EQ(ocmo_pay_1period(again.h, m, nullptr, nullptr, nullptr, nullptr), 0);
    if (m == 4) snapshot = ocmo_pmt_to_pmt_freeze(again.h);
  }
  ASSERT_NE(snapshot, nullptr);
  again.set_up();
  for (int m = 1; m <= 5; ++m)
    ASSERT_EQ(ocmo_pay_1period(again.h, m, nullptr, nullptr, nullptr, nullptr), 0);
  ocmo_pmt_to_pmt_thaw(again.h, snapshot);
  EXPECT_EQ(again.last_error(),
            "Thawing a snapshot of a run set up again since cmcpy_thaw is not supported yet");
  EXPECT_EQ(again.h->ocmo_pmt_to_pmt_last_month, 5);
  EXPECT_EQ(pool_count(again.deal()), own + 1);
  ocmo_pmt_to_pmt_toss(&snapshot);
}

// An adjustable-rate pool's margin vector, when its block has one, takes the engine's margin
// in every month (ARMRUN: LIBOR plus 2); the group posting reads it under per-period rates.
TEST(PmtToPmtRun, AnAdjustableRatePoolRecordsItsMargin) {
  const std::string dir = std::string(OCMO_TEST_DATA) + "/collateral/armrun";
  OpenedDeal d("ARMRUN", dir + " " + dir);
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  g_smm = 0.01;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  cmop deal = d.deal();
  pool *pip = deal->run.pools;
  ASSERT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
  mb *b = cm_pmt2pmt_engine(deal, pip, false).block;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->hd.mb_rec_coupons, 0) << "per-period rates are on";
  if (!b->mb_vmargin) b->mb_vmargin = cmo_alloc_vector<double>(deal, b->hd.mb_vectsize + CMO_VECT_TAIL);
  for (int m = 2; m <= 4; ++m) {
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    EXPECT_EQ(b->mb_vmargin[m], 2.0) << "month " << m;
  }
  cmo_release(deal, b->mb_vmargin);
}

// The index callback's rate for the cell it is asked for: 3 % plus one point a cell, so that every
// month's reset reads a cell of its own.
std::vector<int32_t> g_cells;
double rising_index(OCMO *, int32_t, int32_t cell) {
  g_cells.push_back(cell);
  return 3.0 + cell;
}

// ARMRUN's loan resets every month to its index plus 2, moving at most a point a reset between
// its life floor of 5 and cap of 12, from its net coupon of 4. The index cells are asked for one
// at a time as the months read them (cell 0 at the set-up), and reset k reads cell k, 3 + k: the
// target rate 5 + k is always a point or more above the last coupon, so the coupon rises a point
// a month from 4 (5, 6, ...) until the cap holds it at 12 from month 8 on.
TEST(PmtToPmtRun, AnAdjustableRatePoolResetsToTheIndexCallbacksRates) {
  const std::string dir = std::string(OCMO_TEST_DATA) + "/collateral/armrun";
  OpenedDeal d("ARMRUN", dir + " " + dir);
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  g_smm = 0.01;
  g_cells.clear();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, rising_index, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(g_cells, std::vector<int32_t>{0}) << "the set-up asks for the first cell only";
  const double coupons[] = {5, 6, 7, 8, 9, 10, 11, 12, 12, 12};
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE(m);
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    const mb *b = cm_pmt2pmt_engine(d.deal(), d.deal()->run.pools, false).block;
    EXPECT_DOUBLE_EQ(b->mb_vindexrate[m], 3.0 + m);
    EXPECT_DOUBLE_EQ(b->mb_vcoupon[m], coupons[m - 1]);
  }
  for (size_t k = 0; k < g_cells.size(); ++k)
    EXPECT_EQ(g_cells[k], static_cast<int32_t>(k)) << "each cell once, in order";
}

// A child-backed pool of a skipped group starts from its face times its factor by the child
// rule, although the skipped group's run drops the child reference: a factor of a hundredth or
// less counts as 0.010000000000001, the explicit-zero mark 1e-21 as 0. (The deal stands in for
// the child deal, which the skipped run never reads.)
TEST(PmtToPmtRun, SkippedChildBackedPoolStartsByTheChildRule) {
  const struct {
    double factor, share;
  } cases[] = {{0.5, 0.5}, {0.005, 0.010000000000001}, {1e-21, 0.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.factor);
    PlainRun d;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.last_error(), "");
    cmop deal = d.deal();
    pool *pip = deal->run.pools;
    deal->v_groups[0]->gp_skip_calc_cfs = CMO_GROUP_SKIPPED;
    pip->pi_cmop = deal;
    pip->pi_factor = c.factor;
    ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr);
    const mb *b = cm_pmt2pmt_engine(deal, pip, false).block;
    pip->pi_cmop = nullptr;
    ASSERT_NE(b, nullptr) << d.last_error();
    EXPECT_DOUBLE_EQ(b->mb_vbalance[0], pip->pi_origbal * c.share) << d.last_error();
  }
}

// The callback's calls as (pool number, pool period, calendar month).
std::vector<std::tuple<int32_t, int32_t, int32_t>> g_calls;
double logging_smm(OCMO *, void *, int32_t pool_no, int32_t period, int32_t month, int32_t) {
  g_calls.emplace_back(pool_no, period, month);
  return 0.01;
}

// Each month asks every pool once, by its number in the list, for the month's pool period; the
// calendar month starts one after the month of the collateral base date and wraps after 12.
TEST(PmtToPmtRun, TheCallbackHearsEachPoolsPeriodAndCalendarMonth) {
  PlainRun d;
  g_calls.clear();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, logging_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  const int32_t base = d.deal()->clock.coll_base_paydate / 100 % 100;
  for (int m = 1; m <= 14; ++m) ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(g_calls.size(), 28u);
  for (int32_t m = 1; m <= 14; ++m) {
    SCOPED_TRACE(m);
    const int32_t month = (base + m - 1) % 12 + 1;
    EXPECT_EQ(g_calls[2 * (m - 1)], std::make_tuple(1, m, month));
    EXPECT_EQ(g_calls[2 * (m - 1) + 1], std::make_tuple(2, m, month));
  }
}

// A pool is asked for its periods up to the one after its pay-off, in which the engine finds
// that it has ended, and never after: PLAINRUN's second pool has 300 months to run, its first
// 360, which is also the run's last month.
TEST(PmtToPmtRun, APaidOffPoolIsNotRunAgain) {
  PlainRun d;
  g_calls.clear();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, logging_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  int m = 1;
  while (m <= 400 && ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
  ASSERT_EQ(d.last_error(), "");
  int32_t last[3] = {0, 0, 0};
  for (const auto &[pool_no, period, month] : g_calls) last[pool_no] = std::max(last[pool_no], period);
  EXPECT_EQ(last[1], 360);
  EXPECT_EQ(last[2], 301);
}

double refusing_smm(OCMO *h, void *, int32_t, int32_t period, int32_t, int32_t) {
  if (period == 3) {
    static char text[] = "no speed for period 3";
    ERRINFO info{};
    info.errmsg = text;
    ocmo_raise_errdie(h, &info);
  }
  return 0.01;
}

// An error the callback raises stops the month with the callback's message.
TEST(PmtToPmtRun, AnErrorOfTheCallbackStopsTheMonth) {
  PlainRun d;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, refusing_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ocmo_pay_1period(d.h, 2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ocmo_pay_1period(d.h, 3, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(d.last_error(), "no speed for period 3");
}

// The errors and seams of the period, each raised as the month's error: a pool naming a group
// that does not exist, and the sources that later services provide.
TEST(PmtToPmtRun, ErrorsOfThePeriod) {
  struct refusal {
    const char *name;
    void (*change)(cmop deal);
    const char *message;
  };
  const refusal cases[] = {
      {"unknown group", [](cmop deal) { deal->run.pools->pi_groupno = 7; }, "can't find GROUP# 7 "},
      {"cash collateral", [](cmop deal) { deal->run.pools->pi_category = CMO_POOL_CAT_CASH; },
       "Cash collateral of a payment-by-payment period cm_cash_calcflow_one_per of pool L1 is "
       "not supported yet"},
      {"component pool", [](cmop deal) { deal->run.pools->pi_component = 1; },
       "Component pool cm_mb_calc_components_intrate of pool L1 is not supported yet"},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.last_error(), "");
    c.change(d.deal());
    EXPECT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(d.last_error(), c.message);
  }
}

// What the host's pool callback was handed, by pool name and period: the period's principal,
// interest, cash flow, balance and notional balance (0 without one). A whole run hands period
// 0 with every period in the vectors.
using handed_cells = std::map<std::pair<std::string, int32_t>, std::vector<double>>;
handed_cells g_handed;

void keep_pool_cf(OCMO *h, pool *pip, int32_t, double *pr, double *in, double *cf, double *bal,
                  int32_t period, int32_t, int32_t) {
  const std::string name = pip->pi_pnum;
  const int32_t from = period == 0 ? 1 : period, to = period == 0 ? h->ocmo_poolcf_nper : period;
  const double *notional = h->ocmo_poolcf_vnotional_bal;
  for (int32_t q = from; q <= to; ++q)
    g_handed[{name, q}] = {pr[q], in[q], cf[q], bal[q], notional ? notional[q] : 0.0};
}

// The cells the host's pool callback was handed in the months of the scenario paid one by one
// with the handle's `mode`, until the run is complete or `n_months` were paid; also the months
// paid.
handed_cells handed_month_by_month(const scenario &s, int32_t mode, int n_months, int *paid) {
  g_handed.clear();
  pmt_run d(s);
  ocmo_get_collat_cf(d.h, keep_pool_cf, nullptr);
  d.h->ocmo_get_collat_cf_mode = mode;
  *paid = 0;
  for (int m = 1; m <= n_months; ++m) {
    const int done = ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d.last_error(), "") << "month " << m;
    *paid = m;
    if (done) break;
  }
  return g_handed;
}

// The host's pool callback takes every pool period of each month from the pool's engine, the
// same cash flows as the full run hands it at once (and hands again, rescaled, after a trade):
// without and with defaults, after a sale of half of every pool, and for a bought loan from the
// month after its purchase. A host that asks for the pools' transactions is also handed each
// trade in the month it falls in (the trade's cash, the pool's balance after it), as in the full
// run: a sale with defaults awaiting liquidation, a purchase, a re-collateralisation; and the
// redemption at the deal's termination, as a period of its own that shows the sale (at the
// period's end or start, of a share, with defaults, of shifted pool periods), which a host that
// does not ask for transactions is not handed. An interest-only share's shifted pool periods are
// handed too.
TEST(PmtToPmtRun, ThePoolCallbackTakesEachMonthsPoolPeriods) {
  const char *dir = "payment/trading";
  const struct {
    scenario s;
    int32_t mode; // the handle's ocmo_get_collat_cf_mode
  } cases[] = {
      {{"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0}, 0},
      {{"1 SMM and 12 CDR", "LOSSRUN2", 1.0, 12.0, 40.0, 6}, 0},
      {{"a sale of half of every pool", "TRADERUN", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir}, 0},
      {{"a sale, then a new loan bought", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir}, 0},
      {{"transactions of a sale", "TRADELOSSSELL", 1.0, 12.0, 40.0, 6, nullptr, 0, 0, dir}, 2},
      {{"transactions of a purchase", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir}, 2},
      {{"transactions of a re-collateralisation", "TRADERECOLL", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
        dir},
       2},
      {{"a redemption at the period's end", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) { terminate_at(deal, 24, 0); }},
       2},
      {{"a redemption at the period's start", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) { terminate_at(deal, 24, 1); }},
       2},
      {{"a redemption of a 40 % share", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) {
          deal->run.pools->pi_pct = 40.0;
          terminate_at(deal, 24, 0);
        }},
       2},
      {{"a redemption with defaults awaiting liquidation", "LOSSRUN2", 1.0, 12.0, 40.0, 6,
        [](cmop deal) { terminate_at(deal, 30, 0); }},
       2},
      {{"a redemption, no transactions asked for", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) { terminate_at(deal, 24, 0); }},
       0},
      {{"a redemption of shifted pool periods", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) {
          shift_after_determination(deal);
          terminate_at(deal, 24, 0);
        }},
       2},
      {{"a redemption of a 40 % share of shifted pool periods", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) {
          deal->run.pools->pi_pct = 40.0;
          shift_after_determination(deal);
          terminate_at(deal, 24, 0);
        }},
       2},
      {{"an interest-only share of shifted pool periods", "PLAINRUN", 1.0, 0.0, 0.0, 0,
        [](cmop deal) {
          deal->run.pools->pi_pct = 0.0;
          shift_after_determination(deal);
        }},
       0},
  };
  for (const auto &c : cases) {
    const scenario &s = c.s;
    SCOPED_TRACE(s.name);
    g_handed.clear();
    {
      scenario_deal full(s);
      ASSERT_NE(full.h, nullptr) << full.settings.ocmomisc_err_msg1;
      if (s.change) s.change(full.deal());
      losses l;
      l.apply(full.h, s);
      ocmo_get_collat_cf(full.h, keep_pool_cf, nullptr);
      full.h->ocmo_get_collat_cf_mode = c.mode;
      double speeds[2] = {0.0, s.smm_pct};
      ocmo_cashflows(full.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                     nullptr);
      ASSERT_EQ(full.last_error(), "");
    }
    const auto want = g_handed;
    constexpr int kMonths = 40;
    int paid = 0;
    const handed_cells got_cells = handed_month_by_month(s, c.mode, kMonths, &paid);
    ASSERT_GE(paid, 24);
    ASSERT_GE(got_cells.size(), 2u * (paid - 1)) << "every month of both pools (shifted: from the second)";
    // The notional balance is compared where the months' own blocks carry it (below).
    for (const auto &[key, got] : got_cells) {
      const auto it = want.find(key);
      ASSERT_NE(it, want.end()) << key.first << " period " << key.second;
      for (size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(same(got[k], it->second[k]))
            << key.first << " period " << key.second << " field " << k << ": " << got[k]
            << " against " << it->second[k];
    }
  }
}

// An interest-only share's pool periods carry its notional balance, the whole balance at the
// interest share, when the host is handed them: with the pool periods shifted onto collateral
// periods, the own block's periods show the same notional as the unshifted run's; the pool the
// deal holds whole shows none.
TEST(PmtToPmtRun, AnInterestOnlySharesShiftedPeriodsCarryTheirNotional) {
  scenario plain{"interest only", "PLAINRUN", 1.0, 0.0, 0.0, 0, [](cmop deal) {
                   deal->run.pools->pi_pct = 0.0;
                   deal->run.pools->pi_int_pct = 50.0;
                 }};
  scenario shifted = plain;
  shifted.change = [](cmop deal) {
    deal->run.pools->pi_pct = 0.0;
    deal->run.pools->pi_int_pct = 50.0;
    shift_after_determination(deal);
  };
  int paid = 0;
  const handed_cells want = handed_month_by_month(plain, 0, 30, &paid);
  const handed_cells got = handed_month_by_month(shifted, 0, 30, &paid);
  ASSERT_EQ(paid, 30);
  size_t io_periods = 0;
  for (const auto &[key, cells] : got) {
    const auto it = want.find(key);
    if (it == want.end()) continue; // the shifted run is a pool period ahead
    SCOPED_TRACE(key.first + " period " + std::to_string(key.second));
    EXPECT_TRUE(same(cells[4], it->second[4])) << cells[4] << " against " << it->second[4];
    if (cells[4] != 0.0) ++io_periods;
    EXPECT_EQ(cells[3] == 0.0, cells[4] != 0.0) << "only the interest-only pool has a notional";
  }
  EXPECT_GE(io_periods, 28u);
}

// The rules' trades in a run paid month by month scale the traded pools' engines where they
// stand, and a bought pool's engine starts at its purchase: every month equals the full run's
// period, which posts the traded pools' projections. A sale of half of every pool, a sale
// with defaults awaiting liquidation, a purchase of a new loan after a sale, a purchase alone,
// a re-collateralisation, a negative one, a whole sale, shifted pool periods with a sale
// and a purchase, and restarts of paid-down pools, whose engines are made again from their terms
// and stand aged at the restart: on the original balance, on the previous balances, followed by
// a sale of half the restarted pool, under losses, and on shifted pool periods.
TEST(PmtToPmtRun, TradedMonthsEqualTheFullRunsPeriods) {
  const char *dir = "payment/trading";
  const scenario cases[] = {
      {"a sale of half of every pool", "TRADERUN", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a sale with defaults awaiting liquidation", "TRADELOSSSELL", 1.0, 12.0, 40.0, 6, nullptr,
       0, 0, dir},
      {"a sale, then a new loan bought", "TRADEBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a new loan bought", "TRADEBUYONLY", 2.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a re-collateralisation", "TRADERECOLL", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a negative re-collateralisation", "TRADENEG", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"shifted pool periods, a sale", "TRADESHIFTRUN", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"shifted pool periods, a purchase", "TRADESHIFTBUY", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a restart on the original balance", "TRADERESTART", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      // The sale pays the tranches off: the waterfall ends in the month after the restart.
      {"a restart on the previous balances", "TRADERESTARTPREV", 1.0, 0.0, 0.0, 0, nullptr, 0, 5,
       dir},
      {"a restart, then a sale", "TRADERESTARTSALE", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a restart with losses", "TRADERESTARTLOSS", 1.0, 12.0, 40.0, 6, nullptr, 0, 0, dir},
      {"shifted pool periods, a restart", "TRADESHIFTRESTART", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
       dir},
  };
  for (const scenario &s : cases) {
    SCOPED_TRACE(s.name);
    const std::vector<period_amounts> full = full_run(s);
    const std::vector<period_amounts> months = month_by_month(s);
    if (s.n_months)
      ASSERT_EQ(months.size(), s.n_months);
    else
      ASSERT_GT(months.size(), 12u);
    ASSERT_LE(months.size(), full.size());
    for (size_t m = 0; m < months.size(); ++m)
      for (size_t t = 0; t < full[m].size(); ++t)
        for (size_t k = 0; k < full[m][t].size(); ++k)
          ASSERT_TRUE(same(months[m][t][k], full[m][t][k]))
              << "month " << m + 1 << " tranche (or group after the last) " << t << " field "
              << k << ": " << months[m][t][k] << " against " << full[m][t][k];
    EXPECT_EQ(month_by_month(s, 7), months) << "a second set-up runs the trades again";
  }
}

// The values (and weights, when the variable has them) of the deal's COLLAT define-variables
// in collateral periods 1 .. n, variable by variable.
std::vector<std::vector<double>> collat_variables(cmop deal, int32_t n) {
  std::vector<std::vector<double>> out;
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind != CMO_DEFVAR_COLLAT) continue;
    out.emplace_back(dv->vvals + 1, dv->vvals + n + 1);
    if (dv->vweights) out.emplace_back(dv->vweights + 1, dv->vweights + n + 1);
  }
  return out;
}

// A trade in a run paid month by month leaves the COLLAT define-variables to the traded pools'
// engines, which add the pools in as each month runs: a sum and a weighted value equal the full
// run's through a sale of half of every pool, a purchase of a new loan and a whole sale on
// shifted periods; and a minimum, which no share of one pool can carry through a full run's
// trade, is the least of the pools' balances after the sale as before it.
TEST(PmtToPmtRun, TradedMonthsCarryTheCollateralDefineVariables) {
  constexpr int32_t kMonths = 24;
  const char *dir = "payment/trading";
  const scenario cases[] = {
      {"a sale of half of every pool", "TRADEVARS", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a new loan bought", "TRADEBUYVARS", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir},
      {"a whole sale on shifted periods", "TRADESHIFTSALEVARS", 1.0, 0.0, 0.0, 0, nullptr, 0, 0,
       dir},
  };
  for (const scenario &s : cases) {
    SCOPED_TRACE(s.name);
    scenario_deal full(s);
    ASSERT_NE(full.h, nullptr) << full.settings.ocmomisc_err_msg1;
    double speeds[2] = {0.0, s.smm_pct};
    ocmo_cashflows(full.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(full.last_error(), "");
    const auto want = collat_variables(full.deal(), kMonths);
    pmt_run d(s);
    for (int m = 1; m <= kMonths; ++m)
      ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    const auto got = collat_variables(d.deal(), kMonths);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GE(got.size(), 3u) << "a sum and a weighted value with its weights";
    for (size_t v = 0; v < got.size(); ++v)
      for (int32_t p = 0; p < kMonths; ++p)
        EXPECT_NEAR(got[v][p], want[v][p], 1e-6 * std::max(1.0, std::fabs(want[v][p])))
            << "variable " << v << " period " << p + 1;
  }

  constexpr int kSaleMonth = 3;
  const scenario min{"a minimum", "TRADEMINVARS", 1.0, 0.0, 0.0, 0, nullptr, 0, 0, dir};
  pmt_run d(min);
  const pool *l1 = d.deal()->run.pools;
  const pool *l2 = l1->pi_next;
  for (int m = 1; m <= kMonths; ++m) {
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    // The month of the sale keeps the variables the pools gave before the rules sold half of
    // them; the pools' cells of that month stand at the sold balances.
    const double k = m == kSaleMonth ? 2.0 : 1.0;
    const double b1 = k * cm_pmt2pmt_engine(d.deal(), l1, false).block->mb_vbalance[m];
    const double b2 = k * cm_pmt2pmt_engine(d.deal(), l2, false).block->mb_vbalance[m];
    const auto vars = collat_variables(d.deal(), m);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_NEAR(vars[1][m - 1], std::min(b1, b2), 1e-6 * b2) << "month " << m;
    EXPECT_NEAR(vars[0][m - 1], b1 + b2, 1e-6 * (b1 + b2)) << "month " << m;
  }
}

// The first pool's own cells of collateral periods 0 .. n after a run of n months: its balance,
// performing balance and principal lost; and the performing balance of all pools at period p.
struct pool_cells {
  std::vector<double> balance, performing, loss;
  double all_performing = 0.0;
};

pool_cells first_pool_cells(const scenario &s, int n, int p) {
  pool_cells c;
  pmt_run d(s);
  EXPECT_NE(d.h, nullptr);
  if (!d.h) return c;
  for (int m = 1; m <= n; ++m)
    EXPECT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
  for (const pool *q = d.deal()->run.pools; q; q = q->pi_next) {
    const mb *b = cm_pmt2pmt_engine(d.deal(), q, false).block;
    EXPECT_NE(b, nullptr);
    if (!b || !b->mb_vperforming_bal || !b->mb_vlossprincipal) return c;
    c.all_performing += b->mb_vperforming_bal[p];
    if (q != d.deal()->run.pools) continue;
    c.balance.assign(b->mb_vbalance, b->mb_vbalance + n + 1);
    c.performing.assign(b->mb_vperforming_bal, b->mb_vperforming_bal + n + 1);
    c.loss.assign(b->mb_vlossprincipal, b->mb_vlossprincipal + n + 1);
  }
  return c;
}

// Buying more of a loan that has defaults awaiting liquidation, or re-collateralising a group
// of such loans, grows the performing loans only: in month 3, at 12 % CDR, 40 % severity and
// recoveries six months after default, TRADELOSSBUY buys 1,000,000 more of L1 and
// TRADELOSSRECOLL puts 1,000,000 into the group of L1 and L2. From the trade on, L1's performing
// balance is k times TRADELOSS's (k: the performing balance the trade grows, after over before);
// its whole balance grows by its share of the 1,000,000, not by k; the losses of the loans that
// defaulted by month 3, liquidated in months 4 to 9, stay as they were, and only the later ones,
// of loans that defaulted after the trade, grow by k.
TEST(PmtToPmtRun, TradesIntoADefaultPipelineGrowThePerformingLoansOnly) {
  constexpr int p = 3, kLag = 6, kMonths = 24;
  constexpr double kAdded = 1000000.0;
  const char *dir = "payment/trading";
  const pool_cells base = first_pool_cells(
      {"no trade", "TRADELOSS", 1.0, 12.0, 40.0, kLag, nullptr, 0, 0, dir}, kMonths, p);
  ASSERT_EQ(base.loss.size(), static_cast<size_t>(kMonths + 1));
  ASSERT_GT(base.balance[p] - base.performing[p], 1000.0) << "defaults await liquidation";
  ASSERT_GT(base.loss[p + kLag + 1], 0.0) << "losses after the trade are tested";
  const struct {
    const char *deal;
    bool whole_group; // the trade grows every pool of the group, else L1 alone
  } cases[] = {{"TRADELOSSBUY", false}, {"TRADELOSSRECOLL", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deal);
    const pool_cells traded = first_pool_cells(
        {c.deal, c.deal, 1.0, 12.0, 40.0, kLag, nullptr, 0, 0, dir}, kMonths, p);
    ASSERT_EQ(traded.loss.size(), base.loss.size());
    const double grown = c.whole_group ? base.all_performing : base.performing[p];
    const double k = (grown + kAdded) / grown;
    EXPECT_NEAR(traded.balance[p], base.balance[p] + base.performing[p] * (k - 1.0), 1e-6);
    for (int q = 1; q <= kMonths; ++q) {
      SCOPED_TRACE(q);
      const double perf = q < p ? 1.0 : k;
      EXPECT_NEAR(traded.performing[q], base.performing[q] * perf, 1e-6 * base.performing[q]);
      const double loss = q <= p + kLag ? 1.0 : k;
      EXPECT_NEAR(traded.loss[q], base.loss[q] * loss, 1e-6 * std::max(1.0, base.loss[q]));
    }
  }
}

// The trades that a run paid month by month cannot make are refused in the month they fall in,
// as in a full run: buying a loan that its own terms ran off before the purchase, and
// restarting a paid-down adjustable-rate pool, by name.
TEST(PmtToPmtRun, TradesItCannotMakeAreRefused) {
  const std::string dir = std::string(OCMO_TEST_DATA) + "/payment/trading";
  const struct {
    const char *deal;
    int month;
    const char *message;
  } cases[] = {
      // The handle keeps the message's first line.
      {"TRADEMATURED", 3, "BUY_COLLAT(\"T1\"): loan \"T1\" already paid down;"},
      {"TRADEARMRESTART", 4,
       "Restarting a paid-down adjustable-rate or non-monthly pool A1 is not supported yet"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deal);
    OpenedDeal d(c.deal, dir + " " + dir);
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    g_smm = 0.01;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.last_error(), "");
    int m = 1;
    while (m <= 12 && ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d.last_error(), c.message);
  }
}

} // namespace
