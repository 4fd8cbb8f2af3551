// A deal of loans with amortisation records opened and run through the public interface: the
// AMORTRUN fixture (two constant-payment loans, 1 million paying 6,000 over CUR_REMTERM 300 and
// 3 million paying 15,000 over 200, both 4.0 % net and 0.5 servicing) passes the clustering
// driver at open, whose weighted-average pool of the deal carries one amortisation record for
// both, and then runs.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/amort_info.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/clustering/amortrun";

struct AmortDeal : OpenedDeal {
  AmortDeal() : OpenedDeal("AMORTRUN", kDir + " " + kDir) {}
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
};

TEST(AmortRun, TheDealsAveragePoolSumsTheConstantPayments) {
  AmortDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const pool *wavg = d.deal()->clus.cmo_wavg_pip;
  ASSERT_NE(wavg, nullptr);
  ASSERT_NE(wavg->pi_cmpiservp, nullptr);
  const amort_info *a = wavg->pi_cmpiservp->cmpiserv_amortp;
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(a->constant_pmt, 21000.0);
  // (300 x 1e6 + 200 x 3e6) / 4e6 = 225.
  EXPECT_EQ(a->constant_pmt_remterm, 225);
  EXPECT_DOUBLE_EQ(wavg->pi_curbal, 4e6);
}

TEST(AmortRun, RunsWithTheLoansConstantPayments) {
  AmortDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const mb &g = d.deal()->v_groups[0]->run.gp_mb;
  // Month 1: 21,000 paid less interest at the 4.5 % gross coupon on 4 million (15,000).
  EXPECT_NEAR(g.mb_vschedprincipal[1], 6000.0, 1e-6);
  // Month 2: the same on the 3,994,000 left (14,977.50).
  EXPECT_NEAR(g.mb_vschedprincipal[2], 21000.0 - 3994000.0 * 4.5 / 1200.0, 1e-6);
  EXPECT_NEAR(g.mb_vbalance[2], 4e6 - 6000.0 - (21000.0 - 3994000.0 * 4.5 / 1200.0), 1e-6);
}

} // namespace
