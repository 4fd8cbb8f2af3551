// Group loan status on the opened fixture deal: the current record built from the ground
// group's balance, payment, net loss and delinquency vectors (the expected figures derived here
// from the same collateral queries), the one-month shift of the thirteen-slot history, and the
// run start's seeding by the historical-delinquency setting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/group_copies.h"
#include "deal/runstate/groups.h"
#include "payment/period/group_loan_status.h"
#include "payment/period/period_fixture.h"

namespace {

constexpr int32_t kCells = 400; // cells of the delinquency vectors the tests make

// The ground group with its delinquency vectors made: the delinquent-balance vector and the
// 30/60/90-day record (NULL where a case leaves a state without its vector).
struct DelinqGroup {
  cmop deal;
  group *g;
  double B = 0, P = 0, loss = 0;
  // The opened deal has run no collateral yet: the group's balance of the period is set here.
  explicit DelinqGroup(cmop d) : deal(d), g(d->v_groups[0]) {
    if (double *bal = g->run.gp_mb.mb_vbalance) bal[deal->clock.collatper] = 1.0e7;
    B = cm_coll_bal_lagmon(deal, 0, 0);
    P = cm_coll_p_misc_mb(deal, 0, 0, 0, &g->run.gp_mb) + cm_coll_i_misc_mb(deal, 1, 0, 0, &g->run.gp_mb);
    loss = cm_coll_p_misc(deal, 5, 0, 0);
  }
  // Fractions of B; a negative fraction leaves the vector out.
  void set(double d, const double (&states)[3]) {
    group_run &r = g->run;
    if (!r.GP_vdelinq) r.GP_vdelinq = cmo_alloc_vector<double>(deal, kCells);
    r.GP_vdelinq[deal->clock.run_per] = d * B;
    if (!r.GP_vdelinqmon) r.GP_vdelinqmon = cmo_alloc_vector<double *>(deal, 3);
    for (int32_t k = 0; k < 3; ++k) {
      cmo_release(deal, r.GP_vdelinqmon[k]);
      if (states[k] < 0) continue;
      r.GP_vdelinqmon[k] = cmo_alloc_vector<double>(deal, kCells);
      r.GP_vdelinqmon[k][deal->clock.run_per] = states[k] * B;
    }
  }
};

// The caller's assumptions with the historical-delinquency setting given, in place while the
// object lives.
struct CallerAssumptions {
  cmop deal;
  cfassum cfa{};
  cfassum *saved;
  CallerAssumptions(cmop d, int32_t setting) : deal(d), saved(d->run.ocmo_cfassump) {
    cfa.cfa_use_hist_delinq = setting;
    deal->run.ocmo_cfassump = &cfa;
  }
  ~CallerAssumptions() { deal->run.ocmo_cfassump = saved; }
};

struct Row {
  int32_t count;
  double balance_frac; // of B
};

void expect_row(const loanstat *ls, int32_t row, int32_t months, const Row &want, const DelinqGroup &dg,
                const char *why) {
  const cmo_loanstat_bucket &e = ls->ls_states[row];
  EXPECT_EQ(e.count, want.count) << why << " row " << row;
  EXPECT_EQ(e.months, want.count ? months : 0) << why << " row " << row;
  EXPECT_NEAR(e.balance, want.balance_frac * dg.B, 1e-6) << why << " row " << row;
  EXPECT_EQ(e.actual_balance, e.balance) << why << " row " << row;
  EXPECT_NEAR(e.amount, want.balance_frac * dg.P, 1e-6) << why << " row " << row;
}

} // namespace

TEST(GroupLoanStatus, TheCurrentRecordSplitsTheGroupByItsDelinquencies) {
  struct Case {
    int32_t nloans;
    int32_t ndelinq_rates; // 0: the deal uses no delinquency vectors
    double d;
    double states[3]; // 30, 60, 90 fractions of B; negative: no vector
    Row r30, r60, r90, r180;
    int32_t current_count;
    const char *why;
  };
  const Case cases[] = {
      {40, 0, 0.5, {0.2, 0.1, 0.1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 40,
       "without delinquency vectors \"00\" holds the whole group"},
      {0, 0, 0.0, {-1, -1, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 1, "a group of no loans still counts 1"},
      {40, 1, 0.3, {0.5, 0.1, 0.1}, {12, 0.3}, {0, 0}, {0, 0}, {0, 0}, 28,
       "30 days above the delinquent fraction takes all of it"},
      {40, 1, 0.3, {0.1, 0.05, -1}, {4, 0.1}, {2, 0.05}, {0, 0}, {6, 0.15}, 28,
       "the rest of the delinquent fraction goes to 180; an absent 90-day vector is skipped"},
      {40, 1, 0.3, {-1, -1, -1}, {0, 0}, {0, 0}, {0, 0}, {12, 0.3}, 28,
       "no state vectors: all delinquency is 180 days"},
      {10, 1, 1e-7, {1e-7, 0, 0}, {1, 1e-7}, {0, 0}, {0, 0}, {0, 0}, 9,
       "a tiny fraction counts one loan"},
      {2, 1, 0.9, {0.4, 0.4, 0}, {1, 0.4}, {1, 0.4}, {0, 0}, {1, 0.1}, 1,
       "\"00\" counts at least 1 when the other states reach N"},
      {40, 1, 1.7, {2.0, 0.5, 0.5}, {40, 1.0}, {0, 0}, {0, 0}, {0, 0}, 1,
       "fractions above 1 are clamped"},
  };
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  DelinqGroup dg(deal);
  ASSERT_GT(dg.B, 0.0);
  for (const Case &c : cases) {
    dg.g->gp_nloans = c.nloans;
    deal->run.cfa_n_delinq_rates = c.ndelinq_rates;
    dg.set(c.d, c.states);
    loanstat *ls = cm_make_cur_group_loanstat(deal, dg.g);
    ASSERT_NE(ls, nullptr) << c.why;
    expect_row(ls, CMO_LSTAT_30, 1, c.r30, dg, c.why);
    expect_row(ls, CMO_LSTAT_60, 2, c.r60, dg, c.why);
    expect_row(ls, CMO_LSTAT_90, 3, c.r90, dg, c.why);
    expect_row(ls, CMO_LSTAT_180, 6, c.r180, dg, c.why);
    const double delinquent = c.r30.balance_frac + c.r60.balance_frac + c.r90.balance_frac + c.r180.balance_frac;
    const cmo_loanstat_bucket &cur = ls->ls_states[CMO_LSTAT_CURRENT];
    EXPECT_EQ(cur.count, c.current_count) << c.why;
    EXPECT_NEAR(cur.balance, (1 - delinquent) * dg.B, 1e-6) << c.why;
    EXPECT_NEAR(cur.amount, (1 - delinquent) * dg.P, 1e-6) << c.why;
    const cmo_loanstat_bucket &sold = ls->ls_states[CMO_LSTAT_SOLD_REO];
    EXPECT_EQ(sold.count, 1) << c.why;
    EXPECT_EQ(sold.balance, dg.loss) << c.why;
    EXPECT_EQ(sold.rate, 100.0F) << c.why;
    EXPECT_EQ(ls->ls_vbands, nullptr) << "a group without XRS bands has no per-state vectors: " << c.why;
    cm_free_loanstatp(deal, &ls);
  }
}

// With historical-delinquency setting 2 the whole balance of period 0 is delinquent; with no
// scheduled payment the states split 10 % of the balance as their payment.
TEST(GroupLoanStatus, PeriodZeroOfSettingTwoTreatsTheWholeBalanceAsDelinquent) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  DelinqGroup dg(deal);
  ASSERT_GT(dg.B, 0.0);
  deal->clock.run_per = 0;
  dg.g->gp_nloans = 20;
  deal->run.cfa_n_delinq_rates = 0;
  loanstat *ls = nullptr;
  {
    CallerAssumptions cfa(deal, CMO_HIST_DELINQ_VECTORS);
    ls = cm_make_cur_group_loanstat(deal, dg.g);
  }
  ASSERT_NE(ls, nullptr);
  const double payment = dg.P < 0.0005 ? 0.1 * dg.B : dg.P;
  const cmo_loanstat_bucket &late = ls->ls_states[CMO_LSTAT_180];
  EXPECT_EQ(late.count, 20);
  EXPECT_NEAR(late.balance, dg.B, 1e-6);
  EXPECT_NEAR(late.amount, payment, 1e-6);
  EXPECT_EQ(ls->ls_states[CMO_LSTAT_CURRENT].count, 1);
  EXPECT_NEAR(ls->ls_states[CMO_LSTAT_CURRENT].balance, 0.0, 1e-6);
  cm_free_loanstatp(deal, &ls);
}

// XRS bands with their own delinquency vectors: the bands' shares of the delinquent balance
// go with "180" after the 30-day state took its part; the 30-day state keeps the bands' shares
// of its own vector.
TEST(GroupLoanStatus, BandSharesFollowTheStates) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  DelinqGroup dg(deal);
  ASSERT_GT(dg.B, 0.0);
  group *g = dg.g;
  ASSERT_EQ(g->gp_vxrs, nullptr) << "the fixture has no bands of its own";
  g->gp_nloans = 10;
  deal->run.cfa_n_delinq_rates = 1;
  dg.set(0.4, {0.1, -1, -1});
  const int32_t per = deal->clock.run_per;
  g->gp_nxrs = 2;
  g->gp_vxrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  // Band 0 carries 75 % of the delinquent balance and 20 % of the 30-day balance.
  const double band_d[2] = {0.75, 0.25}, band_30[2] = {0.2, 0.8};
  for (int32_t i = 0; i < 2; ++i) {
    xrs_band *b = g->gp_vxrs[i] = cmo_alloc_record<xrs_band>(deal);
    b->xrs_vextra = cmo_alloc_vector<double>(deal, kCells);
    b->xrs_vextra[per] = band_d[i] * 0.4 * dg.B;
    b->xrs_vtriple = cmo_alloc_vector<double *>(deal, 3);
    b->xrs_vtriple[0] = cmo_alloc_vector<double>(deal, kCells);
    b->xrs_vtriple[0][per] = band_30[i] * 0.1 * dg.B;
  }
  loanstat *ls = cm_make_cur_group_loanstat(deal, g);
  ASSERT_NE(ls, nullptr);
  ASSERT_NE(ls->ls_vbands, nullptr);
  const double *v30 = ls->ls_vbands[CMO_LSTAT_30];
  const double *v180 = ls->ls_vbands[CMO_LSTAT_180];
  ASSERT_NE(v30, nullptr);
  ASSERT_NE(v180, nullptr);
  EXPECT_EQ(ls->ls_vbands[CMO_LSTAT_60], nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(v30[i], band_30[i], 1e-12) << i;
    // r = 0.3 after "30" took 0.1: (F * 0.4 - G * 0.1) / 0.3.
    EXPECT_NEAR(v180[i], (band_d[i] * 0.4 - band_30[i] * 0.1) / 0.3, 1e-12) << i;
  }
  cm_free_loanstatp(deal, &ls);
}

// The history moves one month per period; slot 0 always holds the period's record, the
// 12-month record leaves. Each record is stamped with the period it was made in.
TEST(GroupLoanStatus, TheHistoryShiftsOneMonthPerPeriod) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  group *g = deal->v_groups[0];
  for (int32_t periods : {1, 2, 12, 13, 14, 27}) {
    for (loanstat *&ls : g->run.gp_loanstat) cm_free_loanstatp(deal, &ls);
    for (int32_t p = 1; p <= periods; ++p) {
      cm_update_group_loanstat(deal);
      ASSERT_NE(g->run.gp_loanstat[0], nullptr) << periods;
      g->run.gp_loanstat[0]->ls_states[4].number = p;
    }
    for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k) {
      const loanstat *ls = g->run.gp_loanstat[k];
      if (k >= periods) {
        EXPECT_EQ(ls, nullptr) << periods << " periods, slot " << k;
        continue;
      }
      ASSERT_NE(ls, nullptr) << periods << " periods, slot " << k;
      EXPECT_EQ(ls->ls_states[4].number, periods - k) << periods << " periods, slot " << k;
    }
  }
}

// With the closing-schedule flag the period's record is the update file's current table.
TEST(GroupLoanStatus, TheClosingScheduleCopiesTheUpdateFilesTable) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  group *g = deal->v_groups[0];
  deal->closing_sched_flag = 1;
  cm_update_group_loanstat(deal);
  EXPECT_EQ(g->run.gp_loanstat[0], nullptr) << "no table: the slot stays empty";
  g->lstat_tables[0] = cmo_alloc_vector<cmo_loanstat_bucket>(deal, CMO_LOANSTAT_NBANDS);
  g->lstat_tables[0][CMO_LSTAT_60] = {3, 2, 1500.0, 20.0, 0, 0.0F, 1500.0};
  cm_update_group_loanstat(deal);
  const loanstat *ls = g->run.gp_loanstat[0];
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(ls->ls_states[CMO_LSTAT_60].count, 3);
  EXPECT_EQ(ls->ls_states[CMO_LSTAT_60].balance, 1500.0);
  EXPECT_EQ(ls->ls_vbands, nullptr);
  EXPECT_EQ(g->run.gp_loanstat[1], nullptr) << "the empty month moved back";
}

// The run start clears the history and seeds it by the historical-delinquency setting, from
// the latest update only.
TEST(GroupLoanStatus, TheRunStartSeedsTheHistoryBySetting) {
  struct Case {
    int32_t setting;
    int32_t latest_update;
    std::vector<int32_t> filled; // slots holding a record afterwards
    const char *why;
  };
  const Case cases[] = {
      {CMO_HIST_DELINQ_UPDATE_FILE, 1, {0, 5}, "setting 1 copies the update file's tables"},
      {CMO_HIST_DELINQ_VECTORS, 1, {0}, "setting 2 builds the current record only"},
      {0, 1, {}, "other settings leave the history empty"},
      {CMO_HIST_DELINQ_UPDATE_FILE, 0, {}, "from the deal file nothing is seeded"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    group *g = deal->v_groups[0];
    for (int32_t k : {0, 5}) {
      g->lstat_tables[k] = cmo_alloc_vector<cmo_loanstat_bucket>(deal, CMO_LOANSTAT_NBANDS);
      g->lstat_tables[k][CMO_LSTAT_30].count = 10 + k;
    }
    for (int32_t k : {3, 12}) g->run.gp_loanstat[k] = cmo_alloc_record<loanstat>(deal);
    {
      CallerAssumptions cfa(deal, c.setting);
      cm_init_group_loanstat(deal, c.latest_update);
    }
    std::vector<int32_t> filled;
    for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k)
      if (g->run.gp_loanstat[k]) filled.push_back(k);
    EXPECT_EQ(filled, c.filled) << c.why;
    if (c.setting == CMO_HIST_DELINQ_UPDATE_FILE && c.latest_update) {
      EXPECT_EQ(g->run.gp_loanstat[5]->ls_states[CMO_LSTAT_30].count, 15) << c.why;
      EXPECT_NE(g->run.gp_loanstat[5]->ls_states, g->lstat_tables[5]) << "a copy: " << c.why;
    }
  }
}
