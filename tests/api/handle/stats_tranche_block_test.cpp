// ocmo_stats on a tranche of the run: the statistics block is built from the records the run
// stored, with the handle's principal and interest percentages and the position's face. The
// per-tranche results and the tranche information that follow are not built yet: a trap takes
// their reports, so that the block the call left can be read.
#include <gtest/gtest.h>

#include <cstring>

#include "api/ocmo_stats.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/taking_trap.h"

namespace {

// Tranche 1 of original face 1,000,000 (a stored balance of 1,000) pays 250 of principal and
// 10 of interest in each of periods 1 to 4.
struct RunDeal : StoreDeal {
  double orig_face[2] = {0.0, 1000000.0};
  RunDeal() : StoreDeal("RR") {
    want_all();
    deal.clock.startper = 1;
    deal.clock.endper = 12;
    deal.vect_len = 30;
    deal.util_mbp = cmomb_alloc_realloc(&deal, nullptr, CMO_MB_UTIL, 0);
    build(2, 12);
    tranches[1].t_entitled_per = 1;
    tranches[1].t_origbal = 1000.0;
    tranches[1].t_py_basis_kind = 1;
    for (int32_t p = 0; p <= 4; ++p) {
      double *rec = deal.store.dskio_rec;
      std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
      rec[DSKIOFLD_PRINCIPAL] = p ? 250.0 : 0.0;
      rec[DSKIOFLD_INTEREST] = p ? 10.0 : 0.0;
      rec[DSKIOFLD_BALANCE] = 1000.0 - 250.0 * p;
      cm_write_tranche(&deal, 1, p);
    }
    cm_tranche_period_marks &m = cm_tranche_marks(&deal, &tranches[1]);
    m.first_payper = 1;
    m.last_prin_per = m.last_int_per = 4;
    handle.ocmo_run_stage = 4; // after a cash-flow run
    handle.ocmo_ntranches = 1;
    handle.ocmo_max_trancheno = 1;
    handle.ocmo_tr_orig_face = orig_face;
    handle.ocmo_stats_pct_princ = 100.0;
    handle.ocmo_stats_pct_int = 100.0;
    handle.ocmo_stats_force_daycount_method = -2;
    handle.ocmo_stats_force_businessday_method = -2;
  }
  ~RunDeal() {
    handle.ocmo_tr_orig_face = nullptr;
    cmo_mb_free_record(&deal, &deal.util_mbp);
  }
};

TEST(OcmoStatsTranche, BlockOfThePositionFromTheStoredRecords) {
  struct Case {
    double face, pct_princ, pct_int;
    double prin, intr; // expected entry 1
    const char *why;
  } cases[] = {
      {0.0, 100, 100, 250.0, 10.0, "no face: the whole tranche"},
      {500000.0, 100, 100, 125.0, 5.0, "face 500,000 of 1,000,000: half"},
      {0.0, 50, 20, 125.0, 2.0, "the handle's principal and interest percentages"},
  };
  for (const Case &c : cases) {
    RunDeal d;
    d.handle.ocmo_stats_pct_princ = c.pct_princ;
    d.handle.ocmo_stats_pct_int = c.pct_int;
    TakingTrap trap(&d.deal);
    ocmo_stats(&d.handle, 1, c.face, OCMOPY_CASHFLOWS, 0.0);
    EXPECT_TRUE(trap.took("cm_itranche_info is not supported yet")) << c.why;
    const mb *m = cm_thread_get_util_mbp(&d.deal);
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[1], c.prin) << c.why;
    EXPECT_DOUBLE_EQ(m->mb_vinterest[1], c.intr) << c.why;
    EXPECT_DOUBLE_EQ(m->mb_vcashflow[1], c.prin + c.intr) << c.why;
    EXPECT_EQ(m->hd.mb_last_per - m->hd.mb_first_per, 4) << c.why;
    EXPECT_EQ(d.deal.stats.stats_trno, 1) << c.why;
  }
}

} // namespace
