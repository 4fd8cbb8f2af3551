// The caller's bond-value collateral switch: the mode table on a deal with and without bond-value
// data, the child deals that follow it, the refusals inside a run's prepayment callback, and
// the scheduled cash flows of one pool that only that callback may ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/handle/reremic_pair.h"
#include "api/ocmo_bv_coll.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/start_sched_wals.h"
#include "deal/items/group_record.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "support/temp_dir.h"

namespace {

struct Switched {
  uint8_t on;
  uint8_t second_count;
  uint8_t switchable;
};

Switched state(cmop deal) {
  return {deal->bv.bv_coll_on, deal->bv.bv_second_count, cm_collat_run(deal).bv_per_pool};
}

// Each mode from a deal that had bond-value collateral on and was switchable, with and without
// bond-value data of its own.
TEST(UseBvColl, ModeTable) {
  const struct {
    int32_t mode;
    uint8_t has_data;
    Switched expected;
  } cases[] = {
      {-1, 1, {0, 1, 1}},  {0, 1, {0, 0, 1}},  {999, 0, {1, 1, 1}}, {1, 1, {1, 1, 1}},
      {1, 0, {0, 1, 1}},   {5, 2, {1, 1, 1}},  {2, 0, {1, 1, 1}},   {3, 0, {1, 1, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " data " + std::to_string(c.has_data));
    OpenedDeal t;
    ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
    cmop deal = t.deal();
    deal->bv.has_bvinfo = c.has_data;
    deal->bv.bv_coll_on = deal->bv.bv_second_count = 1;
    cm_collat_run(deal).bv_per_pool = 1;
    t.h->ocmo_collat_nmonths = 0;
    ocmo_use_bv_coll(t.h, c.mode);
    ASSERT_EQ(t.last_error(), "");
    const Switched s = state(deal);
    EXPECT_EQ(s.on, c.expected.on);
    EXPECT_EQ(s.second_count, c.expected.second_count);
    EXPECT_EQ(s.switchable, c.expected.switchable);
    EXPECT_EQ(t.h->ocmo_bv_coll_mode, c.expected.on) << "the handle's mode follows the deal";
    EXPECT_GT(t.h->ocmo_collat_nmonths, 0) << "the collateral is set up for the next run";
  }
}

// Inside a run's collateral phase (stage 3) the deal must have been marked switchable, the two
// marking modes are refused, and the collateral is not set up again.
TEST(UseBvColl, InsideThePrepaymentCallback) {
  const struct {
    uint8_t switchable;
    int32_t mode;
    const char *message;
  } cases[] = {
      {0, 1,
       "if ocmo_use_bv_coll() is called within user's prepay fcn,  user must call "
       "ocmo_use_bv_coll(ocmop,OCMO_USE_BV_SWITCHABLE_ON) before calling ocmo_cashflows() "},
      {1, OCMO_USE_BV_SWITCHABLE_ON,
       " ocmo_use_bv_coll() called within user's prepay fcn  could not use "
       "OCMO_USE_BV_SWITCHABLE_ON/OFF parameter "},
      {1, OCMO_USE_BV_SWITCHABLE_OFF,
       " ocmo_use_bv_coll() called within user's prepay fcn  could not use "
       "OCMO_USE_BV_SWITCHABLE_ON/OFF parameter "},
      {1, 999, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    OpenedDeal t;
    ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
    cm_collat_run(t.deal()).bv_per_pool = c.switchable;
    t.h->ocmo_run_stage = 3;
    t.h->ocmo_collat_nmonths = -7;
    ocmo_use_bv_coll(t.h, c.mode);
    EXPECT_EQ(t.last_error(), c.message);
    t.h->ocmo_run_stage = 3;
    if (!*c.message) {
      EXPECT_EQ(t.deal()->bv.bv_coll_on, 1);
      EXPECT_EQ(t.h->ocmo_collat_nmonths, -7);
    }
  }
}

// REREMD holds half of tranche A of KIDDEAL: the child takes the parent's mode unless the handle
// asks for the top deal only, and a parent whose bond-value data is of kind 2 (or that has none)
// hands its children mode 0.
TEST(UseBvColl, ChildDealsFollowTheParent) {
  const struct {
    int32_t top_only;
    uint8_t parent_data;
    uint8_t child_data;
    int32_t mode;
    uint8_t child_on;
    uint8_t child_second;
  } cases[] = {
      {0, 0, 0, 999, 1, 1}, {1, 0, 0, 999, 0, 0}, {0, 1, 1, 1, 1, 1},
      {0, 2, 1, 1, 0, 0},   {0, 0, 1, 1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " data " + std::to_string(c.parent_data));
    OpenSlots slots;
    TempDir dir{"ocmo_bv_coll_tree"};
    dir.put("kiddeal.cdi", kKidDeal);
    dir.put("reremd.cdi", kParentDeal);
    OCMOMISC s = quiet_settings();
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    OCMO *h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    cmop child = h->ocmo_cmop->coll.dealrefs.front()->dr_child;
    ASSERT_NE(child, nullptr);
    h->ocmo_cmop->bv.has_bvinfo = c.parent_data;
    child->bv.has_bvinfo = c.child_data;
    h->ocmo_cluster_toplevel_only = c.top_only;
    ocmo_use_bv_coll(h, c.mode);
    EXPECT_EQ(handle_last_error(h), "");
    EXPECT_EQ(child->bv.bv_coll_on, c.child_on);
    EXPECT_EQ(child->bv.bv_second_count, c.child_second);
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

// The scheduled cash flows of one pool: refused outside a run's prepayment callback, with no
// pool or with no flags; the yield-maintenance gate returns 1 when there is nothing to evaluate.
TEST(EvalSchedCashflows, ChecksAndGates) {
  OpenedDeal t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  pool *loan = t.deal()->run.pools;
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, nullptr, 0, 2), 0);
  EXPECT_EQ(t.last_error(), " ocmo_eval_sched_cashflows(): incorrect POOL_INFO parameter = NULL");
  t.h->ocmo_run_stage = 4;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, 2), 0);
  EXPECT_EQ(t.last_error(),
            " ocmo_eval_sched_cashflows() could be called only within timeseries user's "
            "prepayment fcn ");

  t.h->ocmo_run_stage = 3;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, 0), 0);
  EXPECT_EQ(t.last_error(), " ocmo_eval_sched_cashflows() called with bad fourth argument ");
  t.h->ocmo_run_stage = 3;
  ASSERT_EQ(loan->pi_ymp, nullptr) << "the plain deal's loans have no yield maintenance";
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_YM_FORMULA), 1);
  EXPECT_EQ(ocmo_eval_ym_formula(t.h, loan, 1), 1);
  EXPECT_EQ(ocmo_eval_ym_formula(t.h, loan, 0), 1);

  // Terms without code 128, not yet evaluated: nothing to evaluate either.
  int32_t flags[] = {0, CMO_YM_PCT, CMO_YM_LOCKOUT};
  ymp terms{};
  terms.ym_n = 2;
  terms.ym_flags = flags;
  loan->pi_ymp = &terms;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_YM_FORMULA), 1);
  // With code 128 the deal must have been opened with yield maintenance.
  flags[2] = CMO_YM_RULE78;
  t.deal()->include_prepaypenalty = 0;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_YM_FORMULA), 0);
  EXPECT_EQ(t.last_error(),
            "Deal " + t.deal()->deal_name +
                " parsed with ocmomisc_altercollat.altc_include_prepaypenalty=0 (YMP=NO). Not "
                "allowed to use ocmo_eval_sched_cashflows() with OCMO_EVAL_SCHED_YM_FORMULA "
                "within prepayment function.");
  loan->pi_ymp = nullptr;
}

// Flag 8 alone: ocmot_wal_3 starts at 9999999.0 and the pool's WAL balance is set; a pool with
// loan attributes or of kind 9 or 14 keeps 9999999.0 and the call returns 0.
TEST(EvalSchedCashflows, WalOfPoolsWithoutAScheduledVector) {
  OpenedDeal t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  pool *loan = t.deal()->run.pools;
  ASSERT_NE(loan, nullptr);
  const int8_t category = loan->pi_category;
  for (int8_t kind : {CMO_POOL_CAT_CASH, CMO_POOL_CAT_REVENUE}) {
    SCOPED_TRACE(kind);
    loan->pi_category = kind;
    loan->pi_wal_balance = 0.0;
    t.h->ocmot_wal_3 = 1.0;
    t.h->ocmo_run_stage = 3;
    EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_WAL), 0);
    EXPECT_EQ(t.last_error(), "");
    EXPECT_DOUBLE_EQ(t.h->ocmot_wal_3, 9999999.0);
    EXPECT_DOUBLE_EQ(loan->pi_wal_balance, loan->pi_origbal * loan->pi_factor);
  }
  loan->pi_category = category;
}

// A level-payment loan's schedule from the standard annuity: payment P = B g / (1 - (1 + g)^-n)
// at the gross monthly rate g; each period's principal is P less the gross interest of the
// balance before it. Periods 0 to n.
struct Annuity {
  std::vector<double> balance, principal, net_interest;
  Annuity(double b, double gross, double net, int32_t n) {
    const double g = gross / 1200.0;
    const double payment = b * g / (1.0 - std::pow(1.0 + g, -n));
    balance.push_back(b);
    principal.push_back(0.0);
    net_interest.push_back(0.0);
    for (int32_t p = 1; p <= n; ++p) {
      const double before = balance.back();
      const double princ = std::min(payment - before * g, before);
      principal.push_back(princ);
      net_interest.push_back(before * net / 1200.0);
      balance.push_back(before - princ);
    }
  }
  // The average life in years of the principal paid after period `from`, each amount at its
  // months from there.
  double life_after(int32_t from) const {
    double weighted = 0.0, total = 0.0;
    for (size_t j = static_cast<size_t>(from) + 1; j < principal.size(); ++j) {
      weighted += principal[j] * static_cast<double>(j - static_cast<size_t>(from));
      total += principal[j];
    }
    return total > 0.0 ? weighted / (12.0 * total) : 0.0;
  }
};

Annuity annuity_of(const pool *p) {
  return Annuity(p->pi_origbal * p->pi_factor, p->pi_wac + p->pi_servfee, p->pi_wac,
                 p->pi_remterm);
}

// The scheduled-WAL vector of PLAINRUN's 360-month level-payment loan L1: the average life of
// its schedule's principal after each start period, and through flag 8 the entry at the deal's
// current collateral period.
TEST(EvalSchedCashflows, ScheduledWalVectorOfALevelPaymentLoan) {
  OpenedDeal t("PLAINRUN");
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  pool *loan = t.deal()->run.pools;
  ASSERT_NE(loan, nullptr);
  ASSERT_EQ(loan->pi_remterm, 360);
  const Annuity a = annuity_of(loan);
  cmo_calc_start_sched_cf_wals_vect(t.deal(), loan);
  ASSERT_EQ(t.last_error(), "");
  ASSERT_NE(loan->pi_cmpiservp, nullptr);
  const double *wals = loan->pi_cmpiservp->cmpiserv_sched_wals;
  ASSERT_NE(wals, nullptr);
  for (int32_t p : {0, 1, 12, 120, 358, 359}) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(wals[p], a.life_after(p), 1e-9);
  }
  EXPECT_EQ(wals[360], 0.0) << "nothing is paid after the last period";

  t.h->ocmo_run_stage = 3;
  t.h->ocmot_wal_3 = 0.0;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_WAL), 0);
  EXPECT_EQ(t.last_error(), "");
  EXPECT_DOUBLE_EQ(t.h->ocmot_wal_3, wals[t.deal()->clock.collatper]);
}

// What the prepayment callback below saw of the scheduled evaluation of the run's first pool.
struct SchedProbe {
  int32_t flags = 0; // the evaluation's flags; 0 asks for none
  int32_t n_periods = 0;
  bool rule78 = false; // the first pool gets rule-of-78 terms for all its periods
  int calls = 0;
  int rc = -1;
  std::string error;
  bool mode_kept = false; // the run's prepayment-penalty mode is as before the evaluation
  std::vector<double> principal, interest, balance; // periods 0 to 360 of the pool's block
  std::vector<double> ym;                           // the terms' result buffer, periods 0 to n
  uint8_t ym_shared = 0;
  bool ym_is_deals = false;
};

// Rule-of-78 terms for every period of the pool's remaining term, owned by the deal.
void give_rule78_terms(cmop deal, pool *p) {
  ymp *y = cm_pars_make_ymp(deal, p);
  y->ym_n = p->pi_remterm;
  y->ym_flags = cmo_alloc_vector<int32_t>(deal, y->ym_n + 1);
  std::fill(y->ym_flags, y->ym_flags + y->ym_n + 1, CMO_YM_RULE78);
}
SchedProbe *g_probe = nullptr;

void sched_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t, int32_t, double *) {
  SchedProbe &s = *g_probe;
  if (s.calls++ > 0 || s.flags == 0) return;
  pool *p = static_cast<pool *>(pool_record);
  const cfassum *cfa = cm_active_cfassump(h->ocmo_cmop);
  const int32_t mode = cfa->cfa_include_prepaypenalty;
  s.rc = ocmo_eval_sched_cashflows(h, p, s.n_periods, s.flags);
  s.error = handle_last_error(h);
  s.mode_kept = cfa->cfa_include_prepaypenalty == mode;
  if (const ymp *y = p->pi_ymp) {
    s.ym_shared = y->ym_vym_shared;
    s.ym_is_deals = y->ym_vym == cm_collat_run(h->ocmo_cmop).ym_shared_vym.data();
    if (y->ym_vym) s.ym.assign(y->ym_vym, y->ym_vym + y->ym_n + 1);
  }
  const mb *b = cm_thread_get_pool_mbp(h->ocmo_cmop);
  for (int32_t k = 0; k <= 360; ++k) {
    s.principal.push_back(b->mb_vprincipal[k]);
    s.interest.push_back(b->mb_vinterest[k]);
    s.balance.push_back(b->mb_vbalance[k]);
  }
}

// The group flows of a PLAINRUN run at 20 CPR whose callback makes the probe's evaluation.
std::vector<double> run_with_probe(SchedProbe &probe) {
  OpenedDeal t("PLAINRUN");
  EXPECT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  if (!t.h) return {};
  if (probe.rule78) {
    give_rule78_terms(t.deal(), t.deal()->run.pools);
    t.deal()->include_prepaypenalty = 8;
  }
  g_probe = &probe;
  double speeds[] = {0.0, 20.0};
  ocmo_cashflows(t.h, 0, OCMOSPDT_CPR, 1, speeds, sched_prepay_fcn, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
  g_probe = nullptr;
  EXPECT_EQ(t.h->ocmo_run_stage, 4) << t.last_error();
  std::vector<double> flows;
  const mb &g = t.deal()->v_groups[0]->run.gp_mb;
  for (int32_t p = 0; p <= 360; ++p)
    for (const double *v : {g.mb_vprincipal, g.mb_vinterest, g.mb_vbalance}) flows.push_back(v[p]);
  return flows;
}

// Asked from the prepayment callback of a run at 20 CPR, the first pool's scheduled flows are
// the level-payment annuity of its terms; the run then projects the pool at its speed exactly
// as a run without the evaluation does (flag 4 alone evaluates without yield maintenance).
TEST(EvalSchedCashflows, LevelPaymentScheduleInsideARun) {
  SchedProbe none;
  const std::vector<double> plain = run_with_probe(none);
  SchedProbe probe;
  probe.flags = OCMO_EVAL_SCHED_SHARED_YM;
  const std::vector<double> evaluated = run_with_probe(probe);
  ASSERT_EQ(probe.rc, 0) << probe.error;
  EXPECT_EQ(probe.error, "");
  EXPECT_EQ(evaluated, plain) << "the evaluation leaves the run's projection as it was";

  OpenedDeal t("PLAINRUN");
  ASSERT_NE(t.h, nullptr);
  const Annuity a = annuity_of(t.deal()->run.pools);
  ASSERT_EQ(probe.balance.size(), a.balance.size());
  for (size_t p = 0; p < a.balance.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(probe.balance[p], a.balance[p], 1e-6);
    EXPECT_NEAR(probe.principal[p], a.principal[p], 1e-6);
    EXPECT_NEAR(probe.interest[p], a.net_interest[p], 1e-6);
  }
}

// The rule-of-78 penalty per unit of prepaid principal at period k of a level-payment loan of
// n months with k' = n - k months left: (P(k') k' - 1) - f (P(k') n - P(k') / P(n)), where P(m)
// is the level payment per unit over m months and f = k'(k' + 1) / (n(n + 1)) is the
// sum-of-the-digits fraction of the finance charge still unearned.
double rule78_per_unit(double gross, int32_t n, int32_t k) {
  const double g = gross / 1200.0;
  auto payment = [g](int32_t m) { return g / (1.0 - std::pow(1.0 + g, -m)); };
  const int32_t left = n - k;
  if (left < 1) return 0.0;
  const double f = static_cast<double>(left) * (left + 1) / (static_cast<double>(n) * (n + 1));
  return (payment(left) * left - 1.0) - f * (payment(left) * n - payment(left) / payment(n));
}

// With yield maintenance (flag 2) the evaluation records the penalty per unit of prepaid
// principal of each period into the terms' own buffer, with flag 4 as well into the deal's
// shared one, which the terms then point at. The deal's prepayment-penalty mode, switched to
// yield maintenance for the evaluation, is as before afterwards, and the run projects the pool as
// without the evaluation.
TEST(EvalSchedCashflows, YieldMaintenanceOfRuleOf78Terms) {
  SchedProbe none;
  none.rule78 = true;
  const std::vector<double> plain = run_with_probe(none);
  OpenedDeal t("PLAINRUN");
  ASSERT_NE(t.h, nullptr);
  const pool *loan = t.deal()->run.pools;
  const double gross = loan->pi_wac + loan->pi_servfee;
  for (int32_t flags : {OCMO_EVAL_SCHED_YM_FORMULA,
                        OCMO_EVAL_SCHED_YM_FORMULA | OCMO_EVAL_SCHED_SHARED_YM}) {
    SCOPED_TRACE(flags);
    SchedProbe probe;
    probe.rule78 = true;
    probe.flags = flags;
    EXPECT_EQ(run_with_probe(probe), plain);
    ASSERT_EQ(probe.rc, 0) << probe.error;
    EXPECT_TRUE(probe.mode_kept);
    const bool shared = flags & OCMO_EVAL_SCHED_SHARED_YM;
    EXPECT_EQ(probe.ym_shared, shared ? 1 : 0);
    EXPECT_EQ(probe.ym_is_deals, shared);
    ASSERT_EQ(probe.ym.size(), 361u);
    for (int32_t k : {1, 2, 12, 180, 359}) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(probe.ym[k], rule78_per_unit(gross, loan->pi_origterm, k), 1e-12);
    }
  }
}

// An error inside the evaluation's run (here terms whose schedule is empty but whose codes are
// set) leaves the assumptions' activity, the deal's prepayment-penalty mode, the side-run and
// evaluation marks and the pool block's settings as they were.
TEST(EvalSchedCashflows, ErrorInsideTheRunPutsEverythingBack) {
  OpenedDeal t("PLAINRUN");
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop deal = t.deal();
  pool *loan = deal->run.pools;
  cfassum &a = *cm_active_cfassump(deal);
  a.cfa_n_delinq_rates = 3;
  a.cfa_int_reduce_nrate = 2;
  a.cfa_include_prepaypenalty = 0;
  ymp *y = cm_pars_make_ymp(deal, loan);
  y->ym_flags = cmo_alloc_vector<int32_t>(deal, 1);
  y->ym_flags[0] = CMO_YM_RULE78;
  y->ym_evaluated = 1;
  deal->include_prepaypenalty = 8;
  mb *block = cm_thread_get_pool_mbp(deal);
  ASSERT_NE(block, nullptr);
  block->hd.mb_prp_type = CMBS_PRP_CPR;
  t.h->ocmo_run_stage = 3;
  EXPECT_EQ(ocmo_eval_sched_cashflows(t.h, loan, 0, OCMO_EVAL_SCHED_YM_FORMULA), 0);
  EXPECT_EQ(t.last_error().rfind("CM_PI_TO_MBS_YM: internal error", 0), 0u) << t.last_error();
  EXPECT_EQ(a.cfa_n_delinq_rates, 3);
  EXPECT_EQ(a.cfa_int_reduce_nrate, 2);
  EXPECT_EQ(a.cfa_include_prepaypenalty, 0);
  EXPECT_EQ(cm_collat_run(deal).side_run, 0);
  EXPECT_EQ(deal->sched_eval_running, 0);
  EXPECT_EQ(block->hd.mb_prp_type, CMBS_PRP_CPR);
  EXPECT_EQ(block->hd.mb_ppen_record_only, 0);
}

} // namespace
