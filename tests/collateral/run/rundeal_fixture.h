// The fixture deal RUNDEAL opened through the public interface for the collateral-run tests:
// three fixed-rate level-pay pools (terms 360, 300 and 240) in groups 1 and 2 under group 0, one
// interest-only (PCT_PRINCIPAL 0) and one holding half of its principal. Each pool runs at a
// constant CPR set by the run's speed function; the expected cells come from the closed forms of
// a level-pay loan (the annuity on the remaining balance and term, and SMM = 1 - (1 - CPR)^(1/12)
// on the balance after scheduled principal; no scheduled principal for the interest-only pool)
// written here.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_setup.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace rundeal {

// The CPR of each pool of the run, by its count in the run (1-based).
inline double g_cpr[4] = {0.0, 6.0, 12.0, 0.0};

inline void constant_cpr(void *, mb *block, int32_t, int32_t ith, pool *, int32_t) {
  block->hd.mb_prp_rate = g_cpr[ith];
}

// Per-period cells of one pool as the deal holds it: principal and balance times its principal
// share, interest times its interest share.
struct flows {
  std::vector<double> principal, interest, balance;
};

inline flows level_pay(const pool *p, double cpr) {
  const int32_t term = p->pi_remterm;
  const double gross = (p->pi_wac + p->pi_servfee) / 1200.0, net = p->pi_wac / 1200.0;
  const double smm = 1.0 - std::pow(1.0 - cpr / 100.0, 1.0 / 12.0);
  const double ps = p->pi_pct / 100.0, is = p->pi_int_pct / 100.0;
  flows f{std::vector<double>(term + 1), std::vector<double>(term + 1), std::vector<double>(term + 1)};
  double bal = p->pi_origbal * p->pi_factor;
  f.balance[0] = bal * ps;
  // A line the deal holds none of the principal of is an interest-only pool: the run-start
  // pool information marks it so, and it does not amortise.
  const bool interest_only = p->pi_pct < 1e-10;
  for (int32_t t = 1; t <= term; ++t) {
    const double pmt = bal * gross / (1.0 - std::pow(1.0 + gross, -(term - t + 1)));
    const double sched = interest_only ? 0.0 : pmt - bal * gross;
    const double prepaid = (bal - sched) * smm;
    f.interest[t] = bal * net * is;
    f.principal[t] = (sched + prepaid) * ps;
    bal -= sched + prepaid;
    f.balance[t] = bal * ps;
  }
  return f;
}

inline double cell(const std::vector<double> &v, int32_t p) { return p < static_cast<int32_t>(v.size()) ? v[p] : 0.0; }

struct DealRun : ::testing::Test {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  cmop deal = nullptr;
  std::vector<pool *> pools;

  // The fixture deal: RUNDEAL, or a deal of its three pools with more on top.
  virtual const char *fixture_name() const { return "RUNDEAL"; }
  void SetUp() override {
    h = open_fixture(&s, fixture_name());
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    deal = h->ocmo_cmop;
    deal->run.run_prp_type = CMBS_PRP_CPR;
    for (pool *p = deal->run.pools; p; p = p->pi_next) pools.push_back(p);
    ASSERT_EQ(pools.size(), 3u);
  }
  void TearDown() override {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s); // a failed open's texts are the record's
  }
  template <class F> int run(F &&body) { return ocmo_entry(h, "OCMO_TEST", body); }
  std::string msg() { return cm_thread_get_cmoerrp(deal)->msgbuf; }
  cmo_collat_run &crun() { return cm_collat_run(deal); }
  // The set-up and the deal run; the last collateral period, or -1 on an error.
  int32_t deal_run(int32_t aggregate = 1, cmo_pool_speed_fcn fcn = &constant_cpr) {
    int32_t last = -1;
    if (run([&] {
          cmo_setup_collat_cf(deal, 1);
          last = cmo_collat_cf(deal, fcn, aggregate);
        }) != 0)
      return -1;
    return last;
  }
  const mb &gmb(int32_t g) { return deal->v_groups[g]->run.gp_mb; }
};

} // namespace rundeal
