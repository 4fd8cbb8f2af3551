// ocmo_stats on a tranche of the run: the statistics block is built from the records the run
// stored, with the handle's principal and interest percentages and the position's face. The
// per-tranche results and the tranche information that follow are not built yet: a trap takes
// their reports, so that the block the call left can be read.
#include <gtest/gtest.h>

#include "api/ocmo_stats.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/utilmb_fixture.h"
#include "support/taking_trap.h"

namespace {

// The fixture's bond (tranche 1, original face 1,000,000) after a cash-flow run, with the
// handle's defaults for the forced statistics conventions.
struct RunDeal : UtilDeal {
  RunDeal() {
    handle.ocmo_run_stage = 4;
    handle.ocmo_ntranches = 3;
    handle.ocmo_stats_force_daycount_method = -2;
    handle.ocmo_stats_force_businessday_method = -2;
  }
};

TEST(OcmoStatsTranche, BlockOfThePositionFromTheStoredRecords) {
  struct Case {
    double face, pct_princ, pct_int;
    double share_p, share_i; // of the stored principal and interest
    const char *why;
  } cases[] = {
      {0.0, 100, 100, 1.0, 1.0, "no face: the whole tranche"},
      {500000.0, 100, 100, 0.5, 0.5, "face 500,000 of 1,000,000: half"},
      {0.0, 50, 20, 0.5, 0.2, "the handle's principal and interest percentages"},
  };
  for (const Case &c : cases) {
    RunDeal d;
    d.handle.ocmo_stats_pct_princ = c.pct_princ;
    d.handle.ocmo_stats_pct_int = c.pct_int;
    TakingTrap trap(&d.deal);
    ocmo_stats(&d.handle, 1, c.face, OCMOPY_CASHFLOWS, 0.0);
    EXPECT_TRUE(trap.took("cm_itranche_info is not supported yet")) << c.why;
    const mb *m = cm_thread_get_util_mbp(&d.deal);
    for (int32_t k = 1; k <= 4; ++k) {
      const double p = UtilDeal::principal(k) * c.share_p, i = UtilDeal::interest(k) * c.share_i;
      EXPECT_DOUBLE_EQ(m->mb_vprincipal[k], p) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vinterest[k], i) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vcashflow[k], p + i) << c.why << ", entry " << k;
    }
    EXPECT_EQ(m->hd.mb_last_per - m->hd.mb_first_per, 4) << c.why;
    EXPECT_EQ(d.deal.stats.stats_trno, 1) << c.why;
  }
}

} // namespace
