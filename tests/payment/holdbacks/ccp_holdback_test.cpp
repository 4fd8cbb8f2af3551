// The CCP holdback of a call of the whole deal (request 227) on CCPCALL (called in January 2025
// at the collateral balance, proceeds to the tranches): which redemptions can carry it, and the
// principal price paid less the unrecovered part of the holdback when the recovery is due in
// the call's own period.
#include "payment/holdbacks/ccp_holdback.h"

#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/optredeem.h"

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

TEST(CcpHoldback, ARecoveryInALaterPeriodIsNotBuilt) {
  CcpCall d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ocmoccphb rec{1, 0.1, 0.5, 3};
  ASSERT_EQ(d.set(&rec), 0) << d.last_error();
  d.run();
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_NE(d.last_error().find("The recovery of a CCP holdback in a later period "
                                "cm_ccphb_calc_recov_cfs is not supported yet"),
            std::string::npos)
      << d.last_error();
}

} // namespace
