// The CCP holdback of a call of the whole deal (request 227) on CCPCALL (called in January 2025
// at the collateral balance, proceeds to the tranches): which redemptions can carry it, and the
// principal price paid less the unrecovered part of the holdback when the recovery is due in
// the call's own period; the replay of the call's period when it is due later, and its steps.
#include "payment/holdbacks/ccp_holdback.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/optredeem.h"
#include "payment/interest/tranche_store.h"
#include "payment/holdbacks/ccp_holdback_replay.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"

namespace {

TEST(CcpHoldback, RedemptionsThatCanCarryIt) {
  struct Case {
    int32_t target_type, first_target, as_termination, distr_p, ok;
    const char *why;
  } cases[] = {
      {CMO_OPTR_TARGET_DEAL, 0, 0, CMO_OPTR_DISTR_PROCEEDS, 1, "the whole deal's proceeds"},
      {CMO_OPTR_TARGET_GROUP, 0, 0, CMO_OPTR_DISTR_WATERFALL, 1, "group 0 is the whole deal"},
      {CMO_OPTR_TARGET_DEAL, 0, 0, CMO_OPTR_DISTR_RULES, 1, "by the rules"},
      {CMO_OPTR_TARGET_DEAL, 0, 0, CMO_OPTR_DISTR_PAR, 0, "paid at par"},
      {CMO_OPTR_TARGET_DEAL, 0, 1, CMO_OPTR_DISTR_PROCEEDS, 0, "a termination"},
      {CMO_OPTR_TARGET_GROUP, 1, 0, CMO_OPTR_DISTR_PROCEEDS, 0, "a group of its own"},
      {CMO_OPTR_TARGET_TRANCHE, 1, 0, CMO_OPTR_DISTR_PROCEEDS, 0, "a tranche"},
  };
  for (const Case &c : cases) {
    cmo_optredeem o;
    o.target_type = c.target_type;
    o.targets[0] = c.first_target;
    o.as_termination = c.as_termination;
    o.distr_p = c.distr_p;
    EXPECT_EQ(cm_optredeem_ok_for_ccphb(nullptr, &o), c.ok) << c.why;
  }
}

struct CcpCall : OpenedDeal {
  CcpCall()
      : OpenedDeal("CCPCALL", std::string(OCMO_TEST_DATA) + "/payment/holdbacks " +
                                  std::string(OCMO_TEST_DATA) + "/payment/holdbacks") {}
  OCMO_ADDL_INFO &info() { return *cm_addlinfo_record_of(h); }
  // Request 227 with the record; the request's return.
  int set(ocmoccphb *rec) {
    OCMO_ADDL_INFO &i = info();
    i.inpval_int = i.inpval_date = 0;
    i.inpval_dbl = 0.0;
    i.inpval_str = nullptr;
    i.inpval_ptr = rec;
    return ocmo_addl_info(h, OCMOADDLINFO_SET_CCP_HOLDBACK, 0);
  }
  // Runs the deal with its optional redemptions exercised.
  void run() {
    h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 2;
    run_watching_periods(*this, 6.0, [](cmop, int32_t) {});
  }
  // The call's principal price as paid, after a whole run.
  double called_price() {
    run();
    EXPECT_EQ(h->ocmo_run_stage, 4) << last_error();
    const optrp call = cm_optrno_to_optrp(deal(), 1);
    EXPECT_EQ(call->exec_date / 100, 202501) << "the call is exercised";
    return call->price_p_paid;
  }
};

// With the recovery due at once, the price is reduced by H - Rc: 10% of P held, half recovered,
// 5% lost; an amount above P holds back all of it. Removal gives the full price back.
TEST(CcpHoldback, TheRecoveryDueAtOnceReducesThePrice) {
  CcpCall d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const double P = d.called_price();
  ASSERT_GT(P, 1e6);
  struct Case {
    ocmoccphb rec;
    double paid;
    const char *why;
  } cases[] = {
      {{1, 0.1, 0.5, 0}, 0.95 * P, "a fraction, half recovered"},
      {{1, 0.1, 1.0, -2}, P, "all recovered; a negative delay counts as 0"},
      {{2, 2 * P, 0.0, 0}, 0.0, "an amount above the price holds back all of it"},
      {{2, 1000.0, 1.5, 0}, P, "a recovery above the holdback is the holdback"},
      {{3, 0.5, 0.0, 0}, P, "another kind holds back nothing"},
  };
  for (Case &c : cases) {
    ASSERT_EQ(d.set(&c.rec), 0) << d.last_error();
    EXPECT_EQ(d.info().retval_int, 1) << "the call can carry it";
    EXPECT_NEAR(d.called_price(), c.paid, 1e-6) << c.why;
  }
  ASSERT_EQ(d.set(nullptr), 0);
  EXPECT_FALSE(d.deal()->cmo_ccphb);
  EXPECT_DOUBLE_EQ(d.called_price(), P);
}

// A tranche's stored record of a period: principal, interest, cash flow, balance.
struct Flows {
  double principal, interest, cashflow, balance;
};

Flows flows_of(cmop deal, int32_t trno, int32_t period) {
  cm_read_tranche_extended(deal, trno, period, 1.0, 0);
  const double *r = deal->store.dskio_rec;
  return {r[0], r[1], r[2], r[3]};
}

// Both tranches' records of a period, A then B.
struct Period {
  Flows a, b;
  double principal() const { return a.principal + b.principal; }
};

Period period_of(cmop deal, int32_t period) { return {flows_of(deal, 1, period), flows_of(deal, 2, period)}; }

// A recovery due three periods after the call's period T arms the holdback (H = 10% of P, half
// of it recovered). The period is paid again from its frozen start with the whole of H kept
// back: the tranches' records of T are those of a call paid at once at P - H. R = T + 3 gets
// the recovered Rc = 5% of P with the first pass's balances (those of a call paid at once at
// P - H + Rc), and the run ends there; the periods between pay nothing. The next run starts
// idle and, without the holdback, pays the plain call.
TEST(CcpHoldback, TheReplayKeepsBackTheHoldbackAndTheReleasePeriodGetsTheRecovery) {
  CcpCall d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const double P = d.called_price();
  cmop deal = d.deal();
  const int32_t T = deal->curper, R = T + 3;
  auto paid_at_once = [&](ocmoccphb rec) {
    EXPECT_EQ(d.set(&rec), 0) << d.last_error();
    d.called_price();
    return period_of(deal, T);
  };
  const Period less_h = paid_at_once({1, 0.1, 0.0, 0});
  const Period first_pass = paid_at_once({1, 0.1, 0.5, 0});
  ocmoccphb rec{1, 0.1, 0.5, 3};
  ASSERT_EQ(d.set(&rec), 0) << d.last_error();
  d.run();
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(deal->curper, R) << "the run ends in the release period";
  EXPECT_NEAR(cm_optrno_to_optrp(deal, 1)->price_p_paid, 0.9 * P, 1e-6) << "the replay pays P - H";
  const Period replay = period_of(deal, T), release = period_of(deal, R);
  for (const auto &[got, want, name] : {std::tuple{replay.a, less_h.a, "A"},
                                        std::tuple{replay.b, less_h.b, "B"}}) {
    EXPECT_NEAR(got.principal, want.principal, 1e-6) << name;
    EXPECT_NEAR(got.interest, want.interest, 1e-6) << name;
    EXPECT_NEAR(got.cashflow, want.cashflow, 1e-6) << name;
    EXPECT_NEAR(got.balance, want.balance, 1e-6) << name;
  }
  EXPECT_NEAR(release.principal(), 0.05 * P, 1e-4);
  EXPECT_NEAR(replay.principal() + release.principal(), first_pass.principal(), 1e-4);
  EXPECT_NEAR(release.a.balance, first_pass.a.balance, 1e-6);
  EXPECT_NEAR(release.b.balance, first_pass.b.balance, 1e-6);
  EXPECT_NEAR(release.a.interest + release.b.interest, 0.0, 1e-9);
  for (int32_t p = T + 1; p < R; ++p)
    EXPECT_NEAR(period_of(deal, p).principal(), 0.0, 1e-9) << p;
  EXPECT_EQ(deal->cmo_ccphb->ccphb_state, CM_CCPHB_IDLE);
  ASSERT_EQ(d.set(nullptr), 0);
  EXPECT_DOUBLE_EQ(d.called_price(), P);
}

// The release period from two passes of the call's period T: the replay's records at T, the
// first pass's parked at R. Here the first pass is the plain call's record with 1000 more
// principal and cash flow and a balance 1000 lower; R gets the 1000 with the first pass's
// balance, the periods between nothing with the replay's balance, and the clock moves to R.
TEST(CcpHoldback, TheReleasePeriodIsTheDifferenceOfTheTwoPasses) {
  CcpCall d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  d.called_price();
  cmop deal = d.deal();
  const int32_t T = deal->curper, R = T + 3;
  ASSERT_EQ(T, deal->clock.optredeem_per) << "the run ends in the call's period";
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_read_tranche_extended(deal, t->t_trno, T, 1.0, 0);
    double *rec = deal->store.dskio_rec;
    rec[0] += 1000.0;
    rec[2] += 1000.0;
    rec[3] -= 1000.0;
    cm_write_tranche(deal, t->t_trno, R);
  }
  const Period replay = period_of(deal, T);
  cmoccphbp r;
  r.ccphb_release_per = R;
  cm_ccphb_calc_recov_cfs(deal, r);
  EXPECT_EQ(deal->curper, R);
  EXPECT_EQ(deal->clock.collatper, R - deal->clock.startper + 1);
  const Period release = period_of(deal, R);
  for (const auto &[got, was, name] : {std::tuple{release.a, replay.a, "A"},
                                       std::tuple{release.b, replay.b, "B"}}) {
    EXPECT_NEAR(got.principal, 1000.0, 1e-9) << name;
    EXPECT_NEAR(got.cashflow, 1000.0, 1e-9) << name;
    EXPECT_NEAR(got.interest, 0.0, 1e-9) << name;
    EXPECT_NEAR(got.balance, was.balance - 1000.0, 1e-9) << name << ": the first pass's";
  }
  for (int32_t p = T + 1; p < R; ++p) {
    const Period between = period_of(deal, p);
    EXPECT_EQ(between.a.principal + between.a.interest + between.a.cashflow, 0.0) << p;
    EXPECT_EQ(between.b.principal + between.b.interest + between.b.cashflow, 0.0) << p;
    EXPECT_DOUBLE_EQ(between.a.balance, replay.a.balance) << p;
    EXPECT_DOUBLE_EQ(between.b.balance, replay.b.balance) << p;
  }
}

// The group entries of the collateral period come back as saved, whatever the pass changed.
TEST(CcpHoldback, TheGroupEntriesComeBackAsSaved) {
  CcpCall d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  d.called_price();
  cmop deal = d.deal();
  mb &m = cm_group_at(deal, 0)->run.gp_mb;
  const int32_t p = deal->curper - deal->clock.startper + 1;
  double *vectors[] = {m.mb_vinterest, m.mb_vprincipal, m.mb_vcashflow, m.mb_vbalance};
  std::vector<double> before;
  for (double *v : vectors) {
    ASSERT_NE(v, nullptr);
    before.push_back(v[p]);
  }
  cmoccphbp r;
  cm_ccphb_save_restore_group_cfs(deal, r, 0);
  for (double *v : vectors) v[p] = -1.0;
  cm_ccphb_save_restore_group_cfs(deal, r, 1);
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(vectors[k][p], before[k]) << k;
}

} // namespace
