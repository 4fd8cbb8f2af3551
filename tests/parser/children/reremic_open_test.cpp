// A re-REMIC deal opened through the public interface: its collateral line names a tranche of a
// child deal, whose deal file sits beside it. The open parses the child, links the pool to the
// child's tranche and finishes the parent's parse; the tree's checks and stages run on the way.
// A run of the parent runs the child for it and takes the child tranche's flows for the pool.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "api/foundation/entry_shell.h"
#include "collateral/run/child_runs.h"
#include "deal/items/dealrefs.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "parser/children/deal_tree_links.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/children/underlying_collat_line.h"
#include "support/temp_dir.h"

namespace {

const char kChild[] = R"(! KIDDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 600000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 400000 AT 5.5
GROUP 0
GROUP 1
COLLATERAL
GNMA 20240101 1 0
M F1 FNMA 00 5 1 600000 0.25 0.25 360 358 GROUP 1
M F2 FNMA 00 6 1 400000 0.25 0.25 240 236 GROUP 1
PAYMENT_RULES
---- PRINCIPAL
PAY: SEQUENTIAL ( "A" , "B" )
)";

// The parent holds half of tranche A; its own head lines come before the collateral line, its
// rule pays the collateral principal to R, then S.
std::string parent_text(const std::string &line) {
  return "! REREMD.CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n"
         "TRANCHE \"R\" SEN_SEQ\n"
         "BLOCK 200000 AT 5 DELAY 24 NEXT 20240325\n"
         "TRANCHE \"S\" SEN_SEQ\n"
         "BLOCK 100000 AT 5\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n" +
         line + "\nPAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"R\" , \"S\" )\n";
}

struct Opened {
  OpenSlots slots;
  TempDir dir{"reremic_open"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  Opened(const std::string &line, int32_t depth = 0) {
    dir.put("kiddeal.cdi", kChild);
    dir.put("reremd.cdi", parent_text(line));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    s.ocmomisc_alteruse.altu_pars_topdeal_only = depth;
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

TEST(ReremicOpen, ParentWithAChildTrancheOpensEndToEnd) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.h->ocmo_cmop;
  ASSERT_EQ(deal->coll.dealrefs.size(), 1u);
  const cmo_dealref &ref = *deal->coll.dealrefs.front();
  EXPECT_EQ(ref.dr_name, "KIDDEAL");
  ASSERT_EQ(ref.dr_tranches.size(), 1u);
  EXPECT_EQ(ref.dr_tranches.front(), "A");
  cmop child = ref.dr_child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, deal);
  const pool *pip = deal->run.pools;
  EXPECT_EQ(pip->pi_cmop, child) << "the pool is linked to its child";
  EXPECT_DOUBLE_EQ(pip->pi_factor, 1.0) << "A is not paid down yet";
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 300000.0) << "half of A";
  EXPECT_NEAR(pip->pi_wac, 5.4, 1e-12) << "the child's collateral coupon";
  ASSERT_NE(pip->pi_loanattrp, nullptr);
  EXPECT_EQ(pip->pi_loanattrp->la_payday, 25);
  EXPECT_EQ(deal->sub_level, 0) << "the top deal";
  EXPECT_EQ(child->sub_level, 1);
}

struct RefusedCase {
  const char *line;
  int32_t depth;
  const char *error;
  const char *why;
};

TEST(ReremicOpen, LinesThatCannotOpenYet) {
  const RefusedCase cases[] = {
      {"C KIDDEAL FNMA A 300000", 1,
       "Placeholder pool of collateral line KIDDEAL is not supported yet",
       "parsed alone, the line is a placeholder"},
      {"C KIDDEAL FNMA A 600010.01", 0,
       "Attempt to use face of tranche backing CMO(600010.01) greater than its orig "
       "bal(600000.00) for KIDDEAL,A",
       "a face above the tranche"},
      {"C KIDDEAL FNMA Z 300000", 0, "For deal KIDDEAL tranche Z is used to back a parent",
       "a tranche the child lacks"},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.why);
    Opened o(c.line, c.depth);
    EXPECT_EQ(o.h, nullptr);
    EXPECT_NE(o.error().find(c.error), std::string::npos) << o.error();
  }
}

// The time-series run of the child for its parent (as a SAMEAS rule asks for it): the child runs
// with the top deal's speeds over its whole horizon and keeps its tranches' records; its whole
// series is then available.
TEST(ReremicOpen, TheTimeSeriesChildRunLeavesTheChildsRecords) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  o.h->ocmo_return_if_error = 1;
  double speeds[2] = {0.0, 6.0};
  cfassum &a = o.h->ocmo_cfassum;
  a.cfa_speed_type = OCMOSPDT_CPR;
  a.cfa_n_speeds = 1;
  a.cfa_vspeeds = speeds;
  cmop deal = o.h->ocmo_cmop;
  cmop child = deal->coll.dealrefs.front()->dr_child;
  for (const char *name : {"A", "*"}) {
    SCOPED_TRACE(name);
    const int rc = ocmo_entry(o.h, "OCMO_TEST", [&] { cm_run_timeseries_child_cf(deal, child, name); });
    ASSERT_EQ(rc, 0) << handle_last_error(o.h);
    const cmo_collat_run &run = cm_collat_run(child);
    EXPECT_EQ(run.cmo_cf_run_per, CMO_CHILD_CF_ALL_RUN);
    EXPECT_EQ(run.ts_child_run_done, 1);
    EXPECT_EQ(run.ts_child_run_in_progress, 0);
    EXPECT_EQ(run.internal_child_run, 0) << "the mark goes with the run";
    cm_read_tranche_extended(child, ocmo_tranchenum(child->ocmop, "A"), child->clock.startper, 1.0, 0);
    EXPECT_NEAR(child->store.dskio_rec[DSKIOFLD_INTEREST], 2500.0, 1e-9) << "600,000 x 5 / 1200";
    cm_read_tranche_extended(child, ocmo_tranchenum(child->ocmop, "B"), child->clock.startper, 1.0, 0);
    EXPECT_NEAR(child->store.dskio_rec[DSKIOFLD_INTEREST], 400000.0 * 5.5 / 1200.0, 1e-9);
  }
}

// The parent runs on its share of the child tranche: the child is run for it with the parent's
// speeds, and in every period the parent's pool pays half of what child tranche A pays (the
// parent holds 300,000 of its 600,000); the parent's own tranches then take that principal in
// order and earn their coupons on it. Hand check of the first period: A earns 600,000 x 5 / 1200
// = 2,500.00, so the pool's interest is 1,250.00; R earns 200,000 x 5 / 1200 = 833.33.
TEST(ReremicOpen, TheParentRunsOnItsShareOfTheChildTranche) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  o.h->ocmo_return_if_error = 1;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(o.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(o.h->ocmo_run_stage, 4) << handle_last_error(o.h);
  cmop deal = o.h->ocmo_cmop;
  cmop child = deal->coll.dealrefs.front()->dr_child;
  const group *g0 = deal->v_groups[0];
  const int32_t first = deal->clock.startper;
  const int32_t a = ocmo_tranchenum(child->ocmop, "A");
  const int32_t r = ocmo_tranchenum(o.h, "R"), s = ocmo_tranchenum(o.h, "S");
  double r_bal = 200000.0, s_bal = 100000.0, a_bal = 600000.0;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const int32_t p = per - first + 1;
    cm_read_tranche_extended(child, a, per, 1.0, 0);
    const double a_prin = child->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    const double a_int = child->store.dskio_rec[DSKIOFLD_INTEREST];
    EXPECT_NEAR(a_int, a_bal * 5.0 / 1200.0, 1e-6) << "child tranche A";
    a_bal -= a_prin;
    EXPECT_NEAR(g0->run.gp_mb.mb_vprincipal[p], a_prin / 2, 1e-6);
    EXPECT_NEAR(g0->run.gp_mb.mb_vinterest[p], a_int / 2, 1e-6);
    cm_read_tranche_extended(deal, r, per, 1.0, 0);
    const double r_prin = deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    const double r_int = deal->store.dskio_rec[DSKIOFLD_INTEREST];
    EXPECT_NEAR(r_int, r_bal * 5.0 / 1200.0, 1e-6) << "R";
    cm_read_tranche_extended(deal, s, per, 1.0, 0);
    const double s_prin = deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_INTEREST], s_bal * 5.0 / 1200.0, 1e-6) << "S";
    if (r_bal - r_prin >= 0.005) {
      EXPECT_EQ(s_prin, 0.0) << "S waits for R";
    }
    EXPECT_NEAR(r_prin + s_prin, a_prin / 2, 1e-6);
    r_bal -= r_prin;
    s_bal -= s_prin;
    if (per == first) {
      EXPECT_NEAR(g0->run.gp_mb.mb_vinterest[p], 1250.0, 1e-9);
      EXPECT_NEAR(r_int, 833.33, 0.005);
    }
  }
  EXPECT_EQ(child->run.run_prp_type, deal->run.run_prp_type) << "the tree's speeds";
  EXPECT_LT(a_bal, 0.005) << "A is paid off";
  EXPECT_LT(r_bal + s_bal, 0.005) << "so are R and S";
}

} // namespace
