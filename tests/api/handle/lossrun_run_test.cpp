// The loss fixture deal run end to end through the public interface at 6 CPR: an asset-backed
// deal whose class tree puts the senior A above SUB (B, then the junior C) under ROOT, whose one
// rule pays only half the collateral principal to A. The other half is lost to the bonds: after
// the rules each period the tree is written down to the collateral balance, the most junior
// class first, so C is written off before B and B before A. The expected amounts are worked out
// here from the collateral and the records themselves: A's principal is half the collateral's,
// each tranche earns its previous balance times its coupon over 1200, the bonds' balance is the
// collateral's after every period, and the class pseudo tranche SUB reports B and C together.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

constexpr double kTol = 1e-6;

struct Tranche {
  double coupon, balance;
};

std::vector<double> record(cmop deal, int32_t t, int32_t per) {
  cm_read_tranche_extended(deal, t, per, 1.0, 0);
  const double *r = deal->store.dskio_rec;
  return std::vector<double>(r, r + DSKIOFLD_INTSHORTACCUM + 1);
}

TEST(LossRun, TheTreeIsWrittenDownToTheCollateralJuniorFirst) {
  OpenedDeal d("LOSSRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  EXPECT_EQ(deal->intshort_mode, 1) << "INTEREST_SHORTFALL asks for the handling every period";
  for (int32_t k = 0; k < CMO_GP_NINTSHORT; ++k)
    EXPECT_EQ(deal->v_groups[0]->run.gp_intshort[k] != nullptr, k < 3) << "a record per kind given";
  const trp sub = cmo_trancheno_p(deal, 4);
  ASSERT_NE(sub, nullptr);
  ASSERT_STREQ(cm_longname(&sub->t_name), "SUB");
  ASSERT_NE(sub->t_class_no, 0) << "the class's pseudo tranche";
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  ASSERT_NE(scen, nullptr);
  const std::vector<double> &surplus = scen->scen_surplus;
  const mb &m = deal->v_groups[0]->run.gp_mb;
  Tranche tr[4] = {{0, 0}, {7.0, 6'000'000}, {8.0, 2'500'000}, {9.0, 1'500'000}};
  bool c_gone = false, b_gone = false;
  const int32_t first = deal->clock.startper;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const int32_t p = per - first + 1; // the collateral period
    std::vector<double> rec[4];
    double bonds = 0.0, principal = 0.0, interest = 0.0;
    for (int32_t t = 1; t <= 3; ++t) {
      rec[t] = record(deal, t, per);
      EXPECT_NEAR(rec[t][DSKIOFLD_INTEREST], tr[t].balance * tr[t].coupon / 1200.0, kTol) << t;
      bonds += rec[t][DSKIOFLD_BALANCE];
      principal += rec[t][DSKIOFLD_PRINCIPAL];
      interest += rec[t][DSKIOFLD_INTEREST];
    }
    const double paid_a = std::min(0.5 * m.mb_vprincipal[p], tr[1].balance);
    EXPECT_NEAR(rec[1][DSKIOFLD_PRINCIPAL], paid_a, kTol) << "half the collateral principal";
    EXPECT_EQ(rec[2][DSKIOFLD_PRINCIPAL] + rec[3][DSKIOFLD_PRINCIPAL], 0.0);
    EXPECT_NEAR(bonds, m.mb_vbalance[p], 1e-4) << "written down to the collateral balance";
    // Junior first: B keeps its balance while C still has one after the period, A while B has.
    if (rec[3][DSKIOFLD_BALANCE] >= 0.005) {
      EXPECT_NEAR(rec[2][DSKIOFLD_BALANCE], tr[2].balance, kTol) << "B waits for C";
    }
    if (rec[2][DSKIOFLD_BALANCE] >= 0.005) {
      EXPECT_NEAR(rec[1][DSKIOFLD_BALANCE], tr[1].balance - paid_a, kTol) << "A waits for B";
    }
    // What the bonds did not take goes to the residual.
    EXPECT_NEAR(m.mb_vprincipal[p] + m.mb_vinterest[p], principal + interest + surplus[per], 1e-4);
    const std::vector<double> s = record(deal, 4, per);
    EXPECT_NEAR(s[DSKIOFLD_BALANCE], rec[2][DSKIOFLD_BALANCE] + rec[3][DSKIOFLD_BALANCE], kTol);
    EXPECT_NEAR(s[DSKIOFLD_INTEREST], rec[2][DSKIOFLD_INTEREST] + rec[3][DSKIOFLD_INTEREST], kTol);
    for (int32_t t = 1; t <= 3; ++t) tr[t].balance = rec[t][DSKIOFLD_BALANCE];
    c_gone = tr[3].balance < 0.005;
    b_gone = tr[2].balance < 0.005;
  }
  EXPECT_TRUE(c_gone && b_gone) << "both subordinate tranches were written off";
  for (int32_t t = 1; t <= 3; ++t) EXPECT_LT(tr[t].balance, 0.005) << t;
}

} // namespace
