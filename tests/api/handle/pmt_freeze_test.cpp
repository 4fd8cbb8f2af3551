// The public snapshots of a payment-by-payment run, used between two periods of a run of
// LOSSRULES (a reserve fund and a class tree): freeze, pay on, thaw back (twice), and the
// periods after the frozen one pay as in an uninterrupted run; a refreeze moves the saved point;
// a deal grown since its freeze gets a snapshot sized anew; the argument checks, the refusals of
// an outsourced handle and of a whole-loan CDO (CCPCALL), and the toss. Real payment-by-payment
// runs of PLAINRUN and LOSSRUN2, thawed after paying far past the frozen month, pay the later
// months as without the thaw, and the prepayment function hears the same calendar months.
#include "api/ocmo_pmt_freeze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/handle/plain_runs.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/snapshots.h"
#include "parser/lexer/keywords.h"
#include "support/stored_records.h"

namespace {

std::string dirs(const char *folder) {
  const std::string d = std::string(OCMO_TEST_DATA) + "/" + folder;
  return d + " " + d;
}

struct Fixture : OpenedDeal {
  explicit Fixture(const char *name = "LOSSRULES", const char *folder = "payment/actions")
      : OpenedDeal(name, dirs(folder)) {}
  std::vector<double> records_from(int32_t first) { return stored_records_from(deal(), first); }
};

// Runs the public call with the handle in payment-by-payment mode for its length only, as a
// caller between two months sees it.
template <class F> void in_pmt_mode(OCMO *h, F &&call) {
  const int32_t mode = h->ocmo_pmt_to_pmt_mode;
  h->ocmo_pmt_to_pmt_mode = 1;
  call();
  h->ocmo_pmt_to_pmt_mode = mode;
}

// The snapshot is frozen at the end of period 2 and refrozen at the end of period 3 (the month
// counter then 3); thawed twice at the end of period 5, the run goes back to the end of period 3
// each time, the handle's last month is 3 again, and every period after 3 pays as without them.
TEST(PmtFreeze, ThawedBetweenPeriodsTheRunPaysOnAsUninterrupted) {
  Fixture plain;
  ASSERT_NE(plain.h, nullptr) << plain.settings.ocmomisc_err_msg1;
  run_watching_periods(plain, 6.0, [](cmop, int32_t) {});
  ASSERT_EQ(plain.h->ocmo_run_stage, 4) << plain.last_error();
  const std::vector<double> want = plain.records_from(plain.deal()->clock.startper + 3);

  Fixture d;
  void *snap = nullptr;
  int thaws = 0;
  int32_t frozen_curper = 0;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    deal->pmt2pmt_month = period;
    if (period == 2) {
      in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
      EXPECT_NE(snap, nullptr) << d.last_error();
    }
    if (period == 3) {
      in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); });
      frozen_curper = deal->curper;
    }
    if (period == 5 && thaws < 2) {
      in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); });
      ++thaws;
      EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 3);
      EXPECT_EQ(deal->curper, frozen_curper);
    }
  });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(thaws, 2);
  EXPECT_EQ(d.deal()->pmt2pmt_frozen, 1);
  const std::vector<double> got = d.records_from(d.deal()->clock.startper + 3);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k)
    ASSERT_NEAR(got[k], want[k], 1e-6) << "tranche record " << k / CMO_DSKIO_NFLDS << ", field "
                                       << k % CMO_DSKIO_NFLDS;
  ocmo_pmt_to_pmt_toss(&snap);
  EXPECT_EQ(snap, nullptr);
}

// A symbol variable added after the freeze marks the deal grown: the refreeze sizes the snapshot
// for it (the same head), and a thaw puts its value back.
TEST(PmtFreeze, ARefreezeOfAGrownDealSizesTheSnapshotAnew) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmop deal = d.deal();
  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  EXPECT_EQ(deal->pmt2pmt_grown_since_freeze, 0);
  const int32_t before = static_cast<cmcpy_mod *>(snap)->shape.n_symvars;
  const int32_t slot = cm_addnew_symvar(deal, "SNAPVAR", 1.5);
  EXPECT_EQ(deal->pmt2pmt_grown_since_freeze, 1);
  in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); });
  EXPECT_EQ(static_cast<cmcpy_mod *>(snap)->shape.n_symvars, before + 1) << d.last_error();
  cm_symvar_entry(deal, slot)->sv_value = 7.0;
  in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); });
  EXPECT_EQ(cm_symvar_entry(deal, slot)->sv_value, 1.5) << d.last_error();
  ocmo_pmt_to_pmt_toss(&snap);
}

TEST(PmtFreeze, TheArgumentChecks) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmop deal = d.deal();
  // handle_last_error reads the message up to its first line's end.
  const std::string freeze_msg = "OCMO_PMT_TO_PMT_FREEZE:  prerequisite is  ";
  const std::string thaw_msg = "OCMO_PMT_THAW:  prerequisite is  ";
  const std::string refreeze_msg = "OCMO_PMT_REFREEZE:  prereq is OCMO_SET_PMT_TO_PMT_FREEZE";

  EXPECT_EQ(ocmo_pmt_to_pmt_freeze(d.h), nullptr) << "mode not set";
  EXPECT_EQ(d.last_error(), freeze_msg);
  EXPECT_EQ(deal->pmt2pmt_frozen, 0) << "a failed freeze leaves the flag";

  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  struct Case {
    bool mode;
    void *snapshot;
    const char *why;
  } cases[] = {{false, snap, "mode not set"}, {true, nullptr, "no snapshot"}};
  for (const Case &c : cases) {
    d.h->ocmo_pmt_to_pmt_mode = c.mode ? 1 : 0;
    d.h->ocmo_pmt_to_pmt_last_month = 42;
    ocmo_pmt_to_pmt_thaw(d.h, c.snapshot);
    EXPECT_EQ(d.last_error(), thaw_msg) << c.why;
    EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 42) << c.why;
    ocmo_pmt_to_pmt_refreeze(d.h, c.snapshot);
    EXPECT_EQ(d.last_error(), refreeze_msg) << c.why;
  }
  d.h->ocmo_pmt_to_pmt_mode = 0;
  ocmo_pmt_to_pmt_toss(&snap);
  EXPECT_EQ(snap, nullptr);
  ocmo_pmt_to_pmt_toss(&snap);
  ocmo_pmt_to_pmt_toss(nullptr);
}

// An outsourced handle is refused by all three: nothing is frozen or thawed.
TEST(PmtFreeze, RefusedOnAnOutsourcedHandle) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  OUTSRC_FCNS table{};
  d.h->ocmo_outsrc = 1;
  d.h->ocmo_outsrc_fcns = &table;
  d.h->ocmo_pmt_to_pmt_last_month = 42;
  void *none = &none;
  struct Case {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"ocmo_pmt_to_pmt_freeze", [&] { none = ocmo_pmt_to_pmt_freeze(d.h); }},
      {"ocmo_pmt_to_pmt_refreeze", [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); }},
      {"ocmo_pmt_to_pmt_thaw", [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); }},
  };
  for (const Case &c : cases) {
    in_pmt_mode(d.h, c.call);
    EXPECT_EQ(d.last_error(), std::string("OUTSRC_FCNS: this Orvex function (") + c.name +
                                  ") is presently not outsourced");
  }
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 42) << "no thaw";
  d.h->ocmo_outsrc = 0;
  d.h->ocmo_outsrc_fcns = nullptr;
  ocmo_pmt_to_pmt_toss(&snap);
}

// CCPCALL is a whole-loan deal whose primary asset type is CDO.
TEST(PmtFreeze, AWholeLoanCdoIsRefused) {
  Fixture d("CCPCALL", "payment/holdbacks");
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ASSERT_EQ(d.deal()->deal_category, CMO_CATEGORY_WL);
  void *cdo = &cdo;
  in_pmt_mode(d.h, [&] { cdo = ocmo_pmt_to_pmt_freeze(d.h); });
  EXPECT_EQ(cdo, nullptr);
  EXPECT_EQ(d.last_error(), "OCMO_PMT_TO_PMT_FREEZE:  cannot be used for CDOs");
  EXPECT_EQ(d.deal()->pmt2pmt_frozen, 0);
}

double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

// A run of PLAINRUN or LOSSRUN2 paid month by month through the public calls, at a constant SMM
// and the scenario's losses, kept open so that months can be frozen, paid and thawed.
struct paid_run {
  OpenedDeal d;
  LossAssumptions losses;
  explicit paid_run(const loss_scenario &s) : d(s.deal) {
    if (!d.h) return;
    losses.apply(d.h, s.cdr_pct, s.severity_pct, s.recovery_lag);
    g_smm = s.smm_pct / 100.0;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  // Each tranche's principal, interest, cash flow and balance of month `m`, then group 0's
  // balance, principal, interest and cash flow of its collateral period; empty once the run was
  // complete before the month.
  std::vector<double> pay(int32_t m) {
    const size_t n = static_cast<size_t>(d.deal()->items.cmo_ntranches) + 1;
    std::vector<double> p(n), i(n), c(n), b(n);
    if (done) return {};
    done = ocmo_pay_1period(d.h, m, p.data(), i.data(), c.data(), b.data()) != 0;
    std::vector<double> row;
    for (size_t t = 0; t < n; ++t) row.insert(row.end(), {p[t], i[t], c[t], b[t]});
    const mb &g = d.deal()->v_groups[0]->run.gp_mb;
    row.insert(row.end(), {g.mb_vbalance[m], g.mb_vprincipal[m], g.mb_vinterest[m], g.mb_vcashflow[m]});
    return row;
  }
  // The months from `first` on, up to `last` or the end of the run.
  std::vector<std::vector<double>> pay_months(int32_t first, int32_t last = 1000) {
    std::vector<std::vector<double>> rows;
    for (int32_t m = first; m <= last && !done; ++m) rows.push_back(pay(m));
    return rows;
  }
  bool done = false;
};

// The months after a frozen month, paid again after a thaw, equal those of the uninterrupted
// run, although the run had gone on far past the frozen month: the pools' current balances and
// loan engines (their blocks, with the recoveries of earlier defaults already posted into later
// cells, and the periods at which their loans ended) come back with the snapshot. A refreeze moves the saved point on
// with the engines of its own month.
TEST(PmtFreeze, AThawedRunPaysTheLaterMonthsAsTheUninterruptedRun) {
  const struct Case {
    loss_scenario s;
    int32_t freeze_after;   // the month after which the snapshot is taken
    int32_t refreeze_after; // 0: no refreeze
    int32_t paid_to;        // the month paid before the thaw; 1000: the end of the run
  } cases[] = {
      {{"1 SMM, paid to the end", "PLAINRUN", 1.0, 0.0, 0.0, 0}, 12, 0, 1000},
      {{"12 CDR, 40 % severity, recovered after 6 months", "LOSSRUN2", 0.0, 12.0, 40.0, 6}, 12, 0, 30},
      {{"1 SMM and 12 CDR, paid to the end", "LOSSRUN2", 1.0, 12.0, 40.0, 6}, 12, 0, 1000},
      {{"refrozen six months on", "LOSSRUN2", 1.0, 12.0, 40.0, 6}, 6, 12, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.s.name);
    paid_run plain(c.s);
    ASSERT_NE(plain.d.h, nullptr) << plain.d.settings.ocmomisc_err_msg1;
    plain.pay_months(1, c.freeze_after);
    const auto want = plain.pay_months(c.freeze_after + 1);
    ASSERT_EQ(plain.d.last_error(), "");
    ASSERT_GT(want.size(), 20u);

    paid_run r(c.s);
    r.pay_months(1, c.freeze_after);
    void *snap = ocmo_pmt_to_pmt_freeze(r.d.h);
    ASSERT_NE(snap, nullptr) << r.d.last_error();
    int32_t saved = c.freeze_after;
    if (c.refreeze_after) {
      r.pay_months(c.freeze_after + 1, c.refreeze_after);
      ocmo_pmt_to_pmt_refreeze(r.d.h, snap);
      saved = c.refreeze_after;
    }
    std::vector<double> balances;
    for (const pool *p = r.d.deal()->run.pools; p; p = p->pi_next) balances.push_back(p->pi_curbal);
    r.pay_months(saved + 1, c.paid_to);
    ocmo_pmt_to_pmt_thaw(r.d.h, snap);
    ASSERT_EQ(r.d.h->ocmo_pmt_to_pmt_last_month, saved) << r.d.last_error();
    size_t k = 0;
    for (const pool *p = r.d.deal()->run.pools; p; p = p->pi_next, ++k)
      EXPECT_EQ(p->pi_curbal, balances.at(k)) << "the current balance of pool " << k + 1;
    r.done = false;
    const auto got = r.pay_months(saved + 1);
    ASSERT_EQ(r.d.last_error(), "");
    const size_t skip = static_cast<size_t>(saved - c.freeze_after);
    ASSERT_EQ(got.size() + skip, want.size());
    for (size_t m = 0; m < got.size(); ++m)
      for (size_t a = 0; a < got[m].size(); ++a)
        ASSERT_NEAR(got[m][a], want[m + skip][a], 1e-6 * std::max(1.0, std::fabs(want[m + skip][a])))
            << "month " << saved + 1 + static_cast<int32_t>(m) << " amount " << a;
    ocmo_pmt_to_pmt_toss(&snap);
  }
}

std::vector<int32_t> g_months;
double month_logging_smm(OCMO *, void *, int32_t pool_no, int32_t, int32_t month, int32_t) {
  if (pool_no == 1) g_months.push_back(month);
  return 0.01;
}

// The calendar month the prepayment function hears comes back with the snapshot: after a freeze
// at month 12, months 13 to 20 and a thaw, months 13 and 14 are the calendar months 12 and 13
// months after the collateral base date's, as in the uninterrupted run.
TEST(PmtFreeze, AThawedRunHearsTheFrozenCalendarMonth) {
  PlainRun d;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, month_logging_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
  const int32_t base = d.deal()->clock.coll_base_paydate / 100 % 100;
  for (int32_t m = 1; m <= 12; ++m) ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
  void *snap = ocmo_pmt_to_pmt_freeze(d.h);
  ASSERT_NE(snap, nullptr) << d.last_error();
  for (int32_t m = 13; m <= 20; ++m) ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
  ocmo_pmt_to_pmt_thaw(d.h, snap);
  g_months.clear();
  for (int32_t m = 13; m <= 14; ++m) ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_EQ(g_months, (std::vector<int32_t>{(base + 12) % 12 + 1, (base + 13) % 12 + 1}));
  ocmo_pmt_to_pmt_toss(&snap);
}

} // namespace
