// The caller's collateral cash-flow callbacks through the public interface: ocmo_get_collat_cf
// on PLAINRUN (pools L1, 6,000,000 over 360 months, and L2, 4,000,000 over 300) and on the
// whole-loan deal WLSTLRUN (the student loan R1 and the plain loan P1), whole runs at 6 CPR, the
// handle's loan cash-flow view, and the drivers called from the caller's own code between runs.
#include "api/ocmo_collat_cf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "api/addlinfo/pool_attributes.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "api/support/loancf_view.h"
#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/groups.h"

namespace {

// What the host's pool callback saw at one call.
struct Seen {
  std::string pool;
  int32_t value, period, nper, stage;
  double first_balance, last_balance, principal_sum;
  bool in_pool_cf;      // the pool's deal marked as inside the pool callback
  bool notional, wd;    // hand-over vectors shown
  // The loan cash-flow view: which groups the handle shows for the pool.
  bool extra, rml, stl, addl_first, addl_rest;
  std::vector<std::vector<double>> stl_values; // the student-loan vectors, periods 0 .. nper
  std::string accruedint_msg; // what GET_PI_ACCRUEDINT of the pool answered inside the callback
  double accruedint = 0.0;    // and its value
};

bool any(double *const *v, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    if (v[k]) return true;
  return false;
}

// GET_PI_ACCRUEDINT of the pool, asked as a host asks it; its message (without the clock's
// "at time" note of a message raised during a run).
std::string ask_accrued_interest(OCMO *h, pool *pip) {
  h->ocmo_addl_infop->inpval_pip = pip;
  ocmo_addl_info(h, OCMOADDLINFO_GET_PI_INFO, GET_PI_ACCRUEDINT);
  const char *m = h->ocmo_addl_infop->retval_msg;
  const std::string text = m ? m : "";
  return text.substr(0, std::min(text.find('\n'), text.find(", (at time ")));
}

std::vector<Seen> &seen() {
  static std::vector<Seen> calls;
  return calls;
}

void host_pool_cf(OCMO *h, pool *pip, int32_t value, double *principal, double *, double *,
                  double *balance, int32_t period, int32_t, int32_t) {
  Seen s{pip->pi_pnum, value, period, h->ocmo_poolcf_nper, h->ocmo_poolcf_stage, balance[0],
         balance[h->ocmo_poolcf_nper], 0.0,
         cm_collat_run(h->ocmo_cmop).ovrd.in_pool_cf == 1, h->ocmo_poolcf_vnotional_bal != nullptr,
         h->ocmo_poolcf_vunreal_wdaccum != nullptr, h->ocmo_poolcf_vloancf_extra != nullptr,
         any(h->ocmo_poolcf_vrml, 8), any(h->ocmo_poolcf_vstl, 9),
         h->ocmo_poolcf_vaddl[0] != nullptr, any(h->ocmo_poolcf_vaddl + 1, 5), {}, {}};
  for (int32_t p = 1; p <= h->ocmo_poolcf_nper; ++p) s.principal_sum += principal[p];
  for (double *v : h->ocmo_poolcf_vstl)
    if (v) s.stl_values.emplace_back(v, v + h->ocmo_poolcf_nper + 1);
  s.accruedint_msg = ask_accrued_interest(h, pip);
  s.accruedint = h->ocmo_addl_infop->retval_dbl;
  seen().push_back(s);
}

// What the host's collateral callback saw at one call: with it, the balance its period opened
// with, the period's principal and the balance it closed with (period 1's for the whole run).
struct SeenColl {
  pool *wavg;
  int32_t value, period;
  double first_balance, principal_sum;
  bool in_pool_cf;
  double opening, principal, closing;
};

std::vector<SeenColl> &seen_coll() {
  static std::vector<SeenColl> calls;
  return calls;
}

int32_t host_coll_cf(OCMO *h, pool *wavg, int32_t value, double *principal, double *, double *,
                     double *balance, int32_t period, int32_t, int32_t) {
  const int32_t own = period > 0 ? period : 1;
  SeenColl s{wavg, value, period, balance[0], 0.0, cm_collat_run(h->ocmo_cmop).ovrd.in_pool_cf == 1,
             balance[own - 1], principal[own], balance[own]};
  for (int32_t p = 1; p <= h->ocmo_cmop->vect_len; ++p) s.principal_sum += principal[p];
  seen_coll().push_back(s);
  return 0;
}

const char kHostError[] = "host: no collateral today";

int32_t host_coll_cf_failing(OCMO *h, pool *, int32_t, double *, double *, double *, double *,
                             int32_t, int32_t, int32_t) {
  ERRINFO info{};
  info.errmsg = const_cast<char *>(kHostError);
  ocmo_raise_errdie(h, &info);
  return 0;
}

void run(OpenedDeal &d) {
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// Installed, the pool callback sees each pool once per whole run, after the pool was run: period
// 0 with the whole vectors, the pool's position, the period count and stage 1 (4 added: the
// handle asks for transactions too), while the deal marks the pool callback as running. The
// vectors are the pool's: its principal adds up to what its balance lost. Removed, it sees none.
TEST(CollatCfEntry, ThePoolCallbackSeesEachPoolOfAWholeRunUntilRemoved) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  struct Case {
    int32_t mode; // ocmo_get_collat_cf_mode
    int32_t stage;
  } cases[] = {{0, 1}, {2, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    seen().clear();
    d.h->ocmo_get_collat_cf_mode = c.mode;
    ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
    ASSERT_EQ(d.last_error(), "");
    run(d);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    ASSERT_EQ(seen().size(), 2u);
    const double start[] = {6'000'000.0, 4'000'000.0};
    const double coupon[] = {6.5, 6.0};
    for (size_t i = 0; i < 2; ++i) {
      const Seen &s = seen()[i];
      SCOPED_TRACE(s.pool);
      EXPECT_EQ(s.pool, i == 0 ? "L1" : "L2");
      EXPECT_EQ(s.value, static_cast<int32_t>(i + 1)) << "its position in the pool list";
      EXPECT_EQ(s.period, 0) << "a whole run hands the whole vectors once";
      EXPECT_GT(s.nper, 12);
      EXPECT_EQ(s.stage, c.stage);
      EXPECT_NEAR(s.first_balance, start[i], 1e-6);
      EXPECT_NEAR(s.principal_sum, s.first_balance - s.last_balance, 1e-4);
      EXPECT_TRUE(s.in_pool_cf);
      EXPECT_FALSE(s.notional) << "a pool without a notional balance";
      EXPECT_FALSE(s.wd) << "a pool without writedowns";
      EXPECT_FALSE(s.extra || s.rml || s.stl) << "no swap, reverse mortgage or student loan";
      EXPECT_TRUE(s.addl_first) << "the first further loan vector is always shown";
      EXPECT_FALSE(s.addl_rest) << "a deal without loan data";
      // Settled 30 January 2024, period 1 paying on 1 February: one 30/360 day before the pay
      // date, so 29 of the month's 30 days of interest (at the lines' 6.5 and 6.0) are accrued.
      EXPECT_EQ(s.accruedint_msg, "") << "answered inside the pool callback";
      EXPECT_NEAR(s.accruedint, start[i] * coupon[i] / 1200.0 * 29.0 / 30.0, 1e-6);
    }
    EXPECT_EQ(cm_collat_run(d.deal()).ovrd.in_pool_cf, 0) << "only while the callback runs";
  }
  seen().clear();
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(cm_collat_run(d.deal()).ovrd.ipool_cf_fcn, nullptr);
  EXPECT_EQ(cm_collat_run(d.deal()).ovrd.loancf, nullptr) << "the per-loan vectors are freed";
  EXPECT_EQ(d.h->ocmo_poolcf_vaddl[0], nullptr) << "and the view shows none";
  EXPECT_EQ(ask_accrued_interest(d.h, d.deal()->run.pools), OCMO_MSG_ACCRUEDINT_OUTSIDE_POOL_CF)
      << "refused outside the pool callback";
}

// The loan cash-flow view of a whole-loan deal: the student loan shows its nine student-loan
// vectors, and they are the loan's own flows, which group 0 (holding no other student loan)
// adds up; the plain loan beside it shows none of them.
TEST(CollatCfEntry, TheHostReadsTheStudentLoansOwnVectors) {
  OpenedDeal d("WLSTLRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  seen().clear();
  ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
  ASSERT_EQ(d.last_error(), "");
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_EQ(seen().size(), 2u);
  const Seen &stl = seen()[0];
  const Seen &plain = seen()[1];
  ASSERT_EQ(stl.pool, "R1");
  EXPECT_TRUE(stl.stl);
  EXPECT_FALSE(stl.rml || stl.extra);
  EXPECT_EQ(plain.pool, "P1");
  EXPECT_FALSE(plain.stl) << "a plain loan shows no student-loan vectors";
  ASSERT_EQ(stl.stl_values.size(), 9u);
  const group_run &g0 = d.deal()->v_groups[0]->run;
  bool some_flow = false;
  for (int32_t k = 0; k < 9; ++k) {
    if (!g0.GP_vstl[k]) continue;
    SCOPED_TRACE(k);
    for (int32_t p = 1; p <= stl.nper; ++p) {
      EXPECT_NEAR(stl.stl_values[k][p], g0.GP_vstl[k][p], 1e-9) << "period " << p;
      some_flow = some_flow || stl.stl_values[k][p] != 0.0;
    }
  }
  EXPECT_TRUE(some_flow) << "the loan's vectors carry its flows";
  EXPECT_NEAR(stl.stl_values[7][1], g0.GP_vstl[7][1], 1e-9);
  EXPECT_GT(stl.stl_values[7][1], 0.0) << "the loan's units";
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

// What a host's pool callback reads of a loan's flows: the pool's interest and balance, and the
// loan's miscellaneous-interest adjustment and delinquent amounts as the handle's view shows
// them (empty when the view shows no vector).
struct SeenAdj {
  std::string pool;
  int32_t nper;
  std::vector<double> interest, balance, miscint, delinquent;
};

std::vector<SeenAdj> &seen_adj() {
  static std::vector<SeenAdj> calls;
  return calls;
}

void host_pool_cf_adj(OCMO *h, pool *pip, int32_t, double *, double *interest, double *,
                      double *balance, int32_t, int32_t, int32_t) {
  const int32_t n = h->ocmo_poolcf_nper;
  auto periods = [n](const double *v) {
    return v ? std::vector<double>(v, v + n + 1) : std::vector<double>{};
  };
  seen_adj().push_back({pip->pi_pnum, n, periods(interest), periods(balance),
                        periods(h->ocmo_poolcf_vcfadj[OCMOCFADJ_ADDL_MISCINT]),
                        periods(h->ocmo_poolcf_vaddl[0])});
}

std::vector<SeenAdj> run_adj(OpenedDeal &d) {
  seen_adj().clear();
  run(d);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  return seen_adj();
}

// A plain loan's cash-flow adjustment reaches the host per loan through the handle's view: with 5% of the period's
// interest added as miscellaneous interest, each loan's adjustment vector holds, period by
// period, what its pool's interest gained over the same run without the adjustment. Each pool
// shows its own amounts, not the sum of the pools run before it; once the adjustment is gone,
// the next run leaves none of the old amounts behind.
TEST(CollatCfEntry, TheHostReadsAPlainLoansAdjustmentVectors) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_get_collat_cf(d.h, &host_pool_cf_adj, nullptr);
  ASSERT_EQ(d.last_error(), "");
  const std::vector<SeenAdj> plain = run_adj(d);
  double frac[2] = {0.05, 0.05};
  d.h->ocmo_cfassum.cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT] = {1, frac, 4};
  const std::vector<SeenAdj> adjusted = run_adj(d);
  d.h->ocmo_cfassum.cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT] = {0, nullptr, 0};
  const std::vector<SeenAdj> again = run_adj(d);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(adjusted.size(), 2u);
  ASSERT_EQ(again.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const SeenAdj &a = adjusted[i];
    SCOPED_TRACE(a.pool);
    ASSERT_EQ(a.nper, plain[i].nper);
    ASSERT_EQ(a.miscint.size(), static_cast<size_t>(a.nper + 1)) << "the view shows the vector";
    ASSERT_EQ(again[i].miscint.size(), a.miscint.size());
    double total = 0;
    for (int32_t p = 1; p <= a.nper; ++p) {
      EXPECT_NEAR(a.miscint[p], a.interest[p] - plain[i].interest[p], 1e-6) << "period " << p;
      EXPECT_EQ(again[i].miscint[p], 0.0) << "period " << p;
      total += a.miscint[p];
    }
    EXPECT_GT(total, 0.0) << "the adjustment carries the loan's amounts";
  }
  EXPECT_NE(adjusted[0].miscint[1], adjusted[1].miscint[1]) << "each loan's own amounts";
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

// In a whole-loan deal run with a delinquency rate of 5 percent, the plain loan's delinquency
// vector holds, period by period, 5 percent of the balance it closed the period with (the loan
// defaults nothing, so it carries no balance outside its principal), and its group's delinquent
// amounts hold at least the loan's. The next run, without the rate, writes no delinquent
// amounts: every loan's vector shows none of the first run's.
TEST(CollatCfEntry, TheHostReadsAWholeLoansDelinquentAmounts) {
  OpenedDeal d("WLSTLRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_get_collat_cf(d.h, &host_pool_cf_adj, nullptr);
  ASSERT_EQ(d.last_error(), "");
  double rates[2] = {0.0, 5.0};
  d.h->ocmo_cfassum.cfa_n_delinq_rates = 1;
  d.h->ocmo_cfassum.cfa_vdelinq_rates = rates;
  const std::vector<SeenAdj> seen = run_adj(d);
  d.h->ocmo_cfassum.cfa_n_delinq_rates = 0;
  d.h->ocmo_cfassum.cfa_vdelinq_rates = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  const SeenAdj &plain = seen[1];
  ASSERT_EQ(plain.pool, "P1");
  ASSERT_EQ(plain.delinquent.size(), plain.balance.size()) << "the view shows the vector";
  const double *group = d.deal()->v_groups[0]->run.GP_vdelinq;
  ASSERT_NE(group, nullptr);
  bool some = false;
  for (int32_t p = 1; p <= plain.nper; ++p) {
    EXPECT_NEAR(plain.delinquent[p], 0.05 * plain.balance[p], 1e-6) << "period " << p;
    EXPECT_GE(group[p] + 1e-6, plain.delinquent[p]) << "period " << p;
    some = some || plain.delinquent[p] > 0;
  }
  EXPECT_TRUE(some) << "the loan is delinquent while it is outstanding";
  const std::vector<SeenAdj> again = run_adj(d);
  ASSERT_EQ(again.size(), 2u);
  for (const SeenAdj &a : again) {
    SCOPED_TRACE(a.pool);
    ASSERT_EQ(a.delinquent.size(), a.balance.size()) << "the view shows the vector";
    for (int32_t p = 0; p <= a.nper; ++p) EXPECT_EQ(a.delinquent[p], 0.0) << "period " << p;
  }
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

// The view's loss pointers show the pool block's five loss vectors in a whole-loan deal, and its
// ten additional vectors (as the block has them) only when the caller asks for the loss details;
// in any other deal, or without a pool callback, none. A pool of another deal shows the five by
// its own deal's kind, while the details stay as the top deal's wiring set them.
TEST(CollatCfEntry, TheViewShowsTheLossVectorsOfAWholeLoanDeal) {
  // The block outlives the deals that show it.
  std::array<double, 15> cells{};
  mb block{};
  OpenedDeal d("PLAINRUN");
  OpenedDeal other("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ASSERT_NE(other.h, nullptr);
  cmop deal = d.deal();
  double **loss[5] = {&block.mb_vlossinterest, &block.mb_vnsintshort, &block.mb_vintrecov,
                      &block.mb_vlossprincipal, &block.mb_vrecovprincipal};
  for (int32_t k = 0; k < 5; ++k) *loss[k] = &cells[k];
  for (int32_t k = 0; k < 10; ++k) block.mb_vaddl[k] = k == 4 ? nullptr : &cells[5 + k];
  ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
  ASSERT_EQ(d.last_error(), "");

  struct Case {
    const char *what;
    uint8_t whole_loan, other_whole_loan;
    int32_t want_detail;
    bool own_pool, loss_shown, detail_shown;
  } cases[] = {
      {"not a whole-loan deal", 0, 0, 1, true, false, false},
      {"whole-loan deal", 1, 0, 0, true, true, false},
      {"whole-loan deal, details asked", 1, 0, 1, true, true, true},
      {"a whole-loan deal's pool in another deal", 0, 1, 1, false, true, false},
      {"another deal's pool in a whole-loan deal", 1, 0, 1, false, false, true},
      {"another deal's pool in a whole-loan deal, no details", 1, 0, 0, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    deal->items.cmo_whole_loan = c.whole_loan;
    other.deal()->items.cmo_whole_loan = c.other_whole_loan;
    d.h->ocmo_poolcf_want_loss_detail = c.want_detail;
    pool p{};
    p.pi_ocmop = c.own_pool ? d.h : other.h;
    cmo_prepare_pool_cf(d.h, &block, &p, 0);
    EXPECT_EQ(d.h->ocmo_poolcf_loss_view, c.loss_shown ? 1 : 0);
    for (int32_t k = 0; k < 5; ++k)
      EXPECT_EQ(d.h->ocmo_poolcf_vloss[k], c.loss_shown ? *loss[k] : nullptr) << k;
    for (int32_t k = 0; k < 10; ++k)
      EXPECT_EQ(d.h->ocmo_poolcf_vloss_detail[k], c.detail_shown ? block.mb_vaddl[k] : nullptr)
          << k;
  }
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  deal->items.cmo_whole_loan = 1;
  cmo_prepare_pool_cf(d.h, &block, deal->run.pools, 0);
  EXPECT_EQ(d.h->ocmo_poolcf_vloss[0], nullptr) << "no pool callback: no view";
  EXPECT_EQ(d.h->ocmo_poolcf_vcfadj[0], nullptr);
  deal->items.cmo_whole_loan = 0;
  d.h->ocmo_poolcf_want_loss_detail = 0;
}

// The collateral callback sees the whole collateral once per whole run: group 0's vectors
// (balance 10,000,000 at period 0, its principal adding up to it over the run) with the deal's
// weighted-average pool, value 0 and period 0, outside any pool callback. Installed alone, it
// leaves no pool callback and no per-loan vectors.
TEST(CollatCfEntry, TheCollateralCallbackSeesTheWholeCollateral) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  struct Case {
    bool with_pool_cf;
    size_t pool_calls;
  } cases[] = {{true, 2}, {false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.with_pool_cf);
    seen().clear();
    seen_coll().clear();
    ocmo_get_collat_cf(d.h, c.with_pool_cf ? &host_pool_cf : nullptr, &host_coll_cf);
    ASSERT_EQ(d.last_error(), "");
    EXPECT_EQ(cm_collat_run(d.deal()).ovrd.loancf != nullptr, c.with_pool_cf);
    run(d);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    EXPECT_EQ(seen().size(), c.pool_calls);
    ASSERT_EQ(seen_coll().size(), 1u);
    const SeenColl &s = seen_coll()[0];
    EXPECT_EQ(s.wavg, d.deal()->clus.cmo_wavg_pip);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(s.period, 0);
    EXPECT_NEAR(s.first_balance, 10'000'000.0, 1e-6);
    EXPECT_NEAR(s.principal_sum, 10'000'000.0, 1e-3) << "the collateral pays down in the run";
    EXPECT_FALSE(s.in_pool_cf);
  }
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  seen_coll().clear();
  run(d);
  EXPECT_TRUE(seen_coll().empty());
}

// An error the collateral callback raises ends the run with the host's message.
TEST(CollatCfEntry, AnErrorOfTheCollateralCallbackEndsTheRun) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_get_collat_cf(d.h, nullptr, &host_coll_cf_failing);
  run(d);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_NE(d.last_error().find(kHostError), std::string::npos) << d.last_error();
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

// The view of each pool keeps the groups that pool uses, from vectors kept for the family: a
// credit-default swap the extra loan vector, a reverse mortgage its group, a student loan its
// group, and a deal with loan data the further loan vectors after the first (always shown).
TEST(CollatCfEntry, TheViewShowsTheGroupsEachPoolUses) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  // A family that uses every group: a swap, a reverse mortgage and student loans.
  pool &first = *deal->run.pools;
  int dummy = 0;
  pirml *const some_rml = reinterpret_cast<pirml *>(&dummy);
  cmpiserv family_serv{};
  family_serv.cmpiserv_pirmlp = some_rml;
  cmpiserv *const kept_serv = first.pi_cmpiservp;
  const int32_t kept_agency = first.pi_agency;
  first.pi_cmpiservp = &family_serv;
  first.pi_agency = 91;
  deal->has_student_loans = 1;
  ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
  first.pi_cmpiservp = kept_serv;
  first.pi_agency = kept_agency;
  deal->has_student_loans = 0;
  ASSERT_EQ(d.last_error(), "");

  struct Case {
    const char *what;
    int32_t agency;
    bool rml, stl;
    int32_t loandata_names;
    bool extra_shown, rml_shown, stl_shown, addl_rest_shown;
  } cases[] = {
      {"plain loan", 0, false, false, 0, false, false, false, false},
      {"credit-default swap", 91, false, false, 0, true, false, false, false},
      {"credit-default swap index", 93, false, false, 0, true, false, false, false},
      {"reverse mortgage", 0, true, false, 0, false, true, false, false},
      {"student loan", 0, false, true, 0, false, false, true, false},
      {"deal with loan data", 0, false, false, 2, false, false, false, true},
  };
  int stl_dummy = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cmpiserv serv{};
    if (c.rml) serv.cmpiserv_pirmlp = some_rml;
    if (c.stl) serv.cmpiserv_pistlp = reinterpret_cast<pistl *>(&stl_dummy);
    pool p{};
    p.pi_ocmop = d.h;
    p.pi_agency = c.agency;
    p.pi_cmpiservp = &serv;
    const int32_t kept_names = deal->loandata.n;
    deal->loandata.n = c.loandata_names;
    cmo_prepare_pool_cf(d.h, deal->pool_mbp, &p, 0);
    deal->loandata.n = kept_names;
    EXPECT_EQ(d.h->ocmo_poolcf_vloancf_extra != nullptr, c.extra_shown);
    EXPECT_EQ(any(d.h->ocmo_poolcf_vrml, 8), c.rml_shown);
    EXPECT_EQ(any(d.h->ocmo_poolcf_vstl, 9), c.stl_shown);
    EXPECT_NE(d.h->ocmo_poolcf_vaddl[0], nullptr);
    EXPECT_EQ(any(d.h->ocmo_poolcf_vaddl + 1, 5), c.addl_rest_shown);
    for (double *v : d.h->ocmo_poolcf_vcfadj) EXPECT_NE(v, nullptr) << "every pool's adjustments";
  }
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  cmo_prepare_pool_cf(d.h, deal->pool_mbp, deal->run.pools, 0);
  EXPECT_EQ(d.h->ocmo_poolcf_vaddl[0], nullptr) << "no pool callback: no view";
}

// What the host saw of a worker copy's pool.
struct SeenCopyPool {
  OCMO *pool_handle;
  bool copy_inside, parent_inside;
};
SeenCopyPool g_copy_pool{};
cmop g_copy = nullptr;

void host_reads_copy_pool(OCMO *h, pool *pip, int32_t, double *, double *, double *, double *,
                          int32_t, int32_t, int32_t) {
  g_copy_pool = {pip->pi_ocmop, cm_collat_run(g_copy).ovrd.in_pool_cf == 1,
                 cm_collat_run(h->ocmo_cmop).ovrd.in_pool_cf == 1};
}

// A pool of a worker's copy of the deal reaches the host with the handle of the deal the copy
// was made from, and both deals count as inside the pool callback (so that the host may ask
// about the pool); afterwards the pool carries the copy's handle again and neither flag is set.
TEST(CollatCfEntry, AWorkerCopysPoolShowsTheDealItWasCopiedFrom) {
  OpenedDeal d("PLAINRUN");
  OpenedDeal copy("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ASSERT_NE(copy.h, nullptr);
  g_copy = copy.deal();
  copy.deal()->th.worker_parent = d.deal();
  ocmo_get_collat_cf(d.h, &host_reads_copy_pool, nullptr);
  pool *pip = copy.deal()->run.pools;
  ASSERT_EQ(pip->pi_ocmop, copy.h);
  d.h->ocmo_run_stage = 3; // as while a run pays
  double v[4] = {};
  ocmo_pool_cf_driver(d.h, pip, 1, v, v, v, v, 0);
  d.h->ocmo_run_stage = 0;
  copy.deal()->th.worker_parent = nullptr;
  EXPECT_EQ(g_copy_pool.pool_handle, d.h);
  EXPECT_TRUE(g_copy_pool.copy_inside);
  EXPECT_TRUE(g_copy_pool.parent_inside);
  EXPECT_EQ(pip->pi_ocmop, copy.h);
  EXPECT_EQ(cm_collat_run(copy.deal()).ovrd.in_pool_cf, 0);
  EXPECT_EQ(cm_collat_run(d.deal()).ovrd.in_pool_cf, 0);
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

// Installs the collateral callback alone and sets the deal up to be paid month by month with no
// prepayment.
void pay_by_months(OpenedDeal &d, decltype(&host_coll_cf) callback) {
  ocmo_get_collat_cf(d.h, nullptr, callback);
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.last_error(), "");
}

// A month paid by itself hands the whole collateral to the collateral callback once, after the
// month's collateral stands: its own collateral period, value 0, the weighted-average pool,
// group 0's vectors with the month's principal taken off the balance it opened with (10,000,000
// at month 1), outside any pool callback. Removed, the callback sees no later month.
TEST(CollatCfEntry, EachPaymentByPaymentMonthHandsItsCollateralToTheCallback) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  pay_by_months(d, &host_coll_cf);
  seen_coll().clear();
  constexpr int32_t kMonths = 3;
  for (int32_t m = 1; m <= kMonths; ++m) {
    ASSERT_EQ(ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    ASSERT_EQ(seen_coll().size(), static_cast<size_t>(m)) << "one call each month";
  }
  double opening = 10'000'000.0;
  for (int32_t k = 0; k < kMonths; ++k) {
    SCOPED_TRACE(k + 1);
    const SeenColl &s = seen_coll()[static_cast<size_t>(k)];
    EXPECT_EQ(s.period, k + 1);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(s.wavg, d.deal()->clus.cmo_wavg_pip);
    EXPECT_FALSE(s.in_pool_cf);
    EXPECT_NEAR(s.opening, opening, 1e-6) << "the month opens where the month before closed";
    EXPECT_GT(s.principal, 0.0) << "the month's collateral is in place when the callback sees it";
    EXPECT_NEAR(s.closing, s.opening - s.principal, 1e-6);
    opening = s.closing;
  }
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  ASSERT_EQ(ocmo_pay_1period(d.h, kMonths + 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(seen_coll().size(), static_cast<size_t>(kMonths));
  ocmo_set_pmt_to_pmt_mode(d.h, 0, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// An error the collateral callback raises in a month paid by itself fails that month with the
// host's message.
TEST(CollatCfEntry, AnErrorOfTheCollateralCallbackFailsTheMonth) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  pay_by_months(d, &host_coll_cf_failing);
  EXPECT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(d.last_error().find(kHostError), std::string::npos) << d.last_error();
  ocmo_set_pmt_to_pmt_mode(d.h, 0, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

// Called by the caller between runs, the pool driver calls nothing and records its error for the
// caller to read; the collateral driver stops at once.
TEST(CollatCfEntry, DriversOutsideARun) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_get_collat_cf(d.h, &host_pool_cf, &host_coll_cf);
  seen().clear();
  seen_coll().clear();
  double v[4] = {};
  ocmo_pool_cf_driver(d.h, d.deal()->run.pools, 1, v, v, v, v, 0);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(d.last_error(), "OCMO_POOL_CF_DRIVER: call must be within OCMO_CASHFLOWS");
  // No entry point is in progress to take the error: the library stops (its message goes to
  // the standard output).
  EXPECT_EXIT(ocmo_coll_cf_driver(d.h, nullptr, 0, v, v, v, v, 0), [](int) { return true; }, "");
  EXPECT_TRUE(seen_coll().empty());
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

} // namespace
