// The reinvestment value a group collects from its pools' cash in a whole run: the pool's cash of
// the period times its delay days. The run set-up chooses the reinvestment state from the deal's
// own CASHFLOW REINVESTMENT record and the pools' delays; only state 6 (pools of different
// delays) fills the groups' vector.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/groups.h"
#include "support/temp_dir.h"

namespace {

// Groups 1 and 2 under group 0, one pool each; the second pool's agency line is given.
std::string two_group_deal(const char *reinvestment, const char *second_agency) {
  return std::string("! REINVPD.CDI REVISED 20240101 #CMOVER_3.4E\n"
                     "! Settlement date: 20240130\n"
                     "DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED YES\n") +
         reinvestment +
         "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n"
         "TRANCHE \"A\" SEN_SEQ\n"
         "BLOCK 5000000 AT 5 DELAY 24 NEXT 20240225\n"
         "GROUP 0\nGROUP 1\nGROUP 2\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n"
         "M L1 FNMA 00 5.5 1 3000000 0.25 0.25 360 360 GROUP 1\n"
         "M L2 " +
         second_agency +
         " 00 6.0 1 2000000 0.25 0.25 300 300 GROUP 2\n"
         "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"A\" )\n";
}

TEST(PoolRateAmounts, GroupReinvestmentValueOfARun) {
  struct Case {
    const char *why, *reinvestment, *second_agency;
    uint8_t state; // the run's reinvestment state after the set-up
  } cases[] = {
      {"own definition, pools of different delays", "CASHFLOW REINVESTMENT RATE 3\n", "GNMA", 6},
      {"own definition, pools of one delay", "CASHFLOW REINVESTMENT RATE 3\n", "FNMA", 5},
      {"own definition with a MODE", "CASHFLOW REINVESTMENT RATE 3 MODE 1\n", "GNMA", 5},
      {"no definition and no caller rates", "", "GNMA", 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir{"group_reinv_run"};
    dir.put("reinvpd.cdi", two_group_deal(c.reinvestment, c.second_agency));
    OpenedDeal d("REINVPD", dir.dir.string() + " " + dir.dir.string());
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    cmop deal = d.deal();
    EXPECT_EQ(cm_collat_run(deal).reinv_state, c.state);
    const pool *l1 = deal->run.pools;
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l1->pi_next, nullptr);
    const int32_t delays[3] = {0, l1->pi_delay_days, l1->pi_next->pi_delay_days};
    int32_t filled = 0;
    for (int32_t g = 1; g <= 2; ++g) {
      const group_run &r = deal->v_groups[g]->run;
      ASSERT_NE(r.GP_vreinv, nullptr);
      for (int32_t p = 1; p <= 12; ++p) {
        const double cash = r.gp_mb.mb_vcashflow[p];
        const double want = c.state == 6 ? cash * delays[g] : 0.0;
        EXPECT_NEAR(r.GP_vreinv[p], want, 1e-9 * cash) << "group " << g << " period " << p;
        if (r.GP_vreinv[p] > 0.0) ++filled;
      }
    }
    EXPECT_EQ(filled, c.state == 6 ? 24 : 0);
  }
}

} // namespace
