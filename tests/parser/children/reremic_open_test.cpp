// A re-REMIC deal opened through the public interface: its collateral line names a tranche of a
// child deal, whose deal file sits beside it. The open parses the child, links the pool to the
// child's tranche and finishes the parent's parse; the tree's checks and stages run on the way.
// A run of the parent runs the child for it and takes the child tranche's flows for the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "api/foundation/entry_shell.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/reremic_collat_wp.h"
#include "deal/items/definevar.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "parser/children/deal_tree_links.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/children/underlying_collat_line.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"
#include "util/calendar.h"
#include "deal/record/deal_alloc.h"

namespace {

// The parent holds half of tranche A; its own head lines come before the collateral line, its
// rule pays the collateral principal to R, then S.
std::string parent_text(const std::string &line, const std::string &head = "") {
  return "! REREMD.CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n" +
         head + "TRANCHE \"R\" SEN_SEQ\n"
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
  QuietSettings s;
  OCMO *h = nullptr;
  Opened(const std::string &line, int32_t depth = 0, const std::string &head = "") {
    dir.put("kiddeal.cdi", kid_deal::kText);
    dir.put("reremd.cdi", parent_text(line, head));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    s.ocmomisc_alteruse.altu_pars_topdeal_only = depth;
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  cmop parent() const { return h->ocmo_cmop; }
  cmop kid() const { return parent()->coll.dealrefs.front()->dr_child; }
  // A run of the parent at 6 % CPR with its results kept in memory; true when it ran through.
  bool run() {
    h->ocmo_return_if_error = 1;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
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

// A shifting parent whose collateral (paid on the 1st, 20240201 for period 0) is determined
// later in the month needs extra collateral periods when the child pays in between: the child
// pays on the 25th (its first pay date is 20240325), so a determination on the 28th takes it
// in, one on the 24th does not.
TEST(ReremicOpen, AChildPayingBeforeTheDeterminationExtendsTheCollateralPeriods) {
  const struct {
    const char *head;
    int expected;
  } cases[] = {
      {"DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240325 COLLAT_DETERMINATION_DAY 28\n"
       "DEFINE POOL_TO_COLL_SHIFT YES\n", 1},
      {"DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240325 COLLAT_DETERMINATION_DAY 24\n"
       "DEFINE POOL_TO_COLL_SHIFT YES\n", 0},
      {"DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240325 COLLAT_DETERMINATION_DAY 28\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.head);
    Opened o("C KIDDEAL FNMA A 300000", 0, c.head);
    ASSERT_NE(o.h, nullptr) << o.error();
    EXPECT_EQ(o.h->ocmo_cmop->clock.coll_base_paydate, 20240201);
    EXPECT_EQ(o.h->ocmo_cmop->extend_coll_vects, c.expected);
  }
}

struct RefusedCase {
  const char *line;
  int32_t depth;
  const char *error;
  const char *why;
};

// Parsed alone, the deal keeps the line as a placeholder pool: the child is never parsed.
TEST(ReremicOpen, ParsedAloneTheLineIsAPlaceholder) {
  Opened o("C KIDDEAL FNMA A 300000", 1);
  ASSERT_NE(o.h, nullptr) << o.error();
  const pool *pip = o.parent()->run.pools;
  ASSERT_NE(pip, nullptr);
  EXPECT_STREQ(pip->pi_pnum, "KIDDEAL");
  EXPECT_EQ(pip->pi_cmop, nullptr);
  EXPECT_EQ(pip->pi_cmop_override, 1) << "the skip mark";
  EXPECT_EQ(o.parent()->coll.collat_skipped, 1);
  EXPECT_TRUE(o.parent()->coll.dealrefs.empty());
  EXPECT_TRUE(o.parent()->children.empty());
}

TEST(ReremicOpen, LinesThatCannotOpenYet) {
  const RefusedCase cases[] = {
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
// = 2,500.00, so the pool's interest is 1,250.00; R earns 200,000 x 5 / 1200 = 833.33. A parent
// that shifts pool periods onto collateral periods (POOL_TO_COLL_SHIFT) moves the child's periods
// through its shifted block; without a determination date between the pay dates each one keeps
// its collateral period, so the same hand check holds.
TEST(ReremicOpen, TheParentRunsOnItsShareOfTheChildTranche) {
  for (const char *head : {"", "DEFINE POOL_TO_COLL_SHIFT YES\n"}) {
    SCOPED_TRACE(head);
    Opened o("C KIDDEAL FNMA A 300000", 0, head);
    ASSERT_NE(o.h, nullptr) << o.error();
    ASSERT_EQ(o.h->ocmo_cmop->run.pool_to_coll_shift, head[0] ? 1 : 0);
    ASSERT_TRUE(o.run()) << handle_last_error(o.h);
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
}

// A parent that holds child tranche A for its interest only (IO) carries A's balance as its
// notional: the pool pays no principal, earns the coupon on the notional and posts that notional
// into its group. PCT 0 50 holds half of that interest and notional. Hand check of period 1
// under IO: the parent's face is 300,000 of A's 600,000, so the interest is 600,000 x 5 / 1200 / 2
// = 1,250.00 and the notional starts at 300,000.
TEST(ReremicOpen, AnInterestOnlyHoldingRunsOnTheChildTranchesNotional) {
  struct Case {
    const char *line;
    double share; // of A's interest and balance
  } cases[] = {{"C KIDDEAL FNMA A 300000 IO", 0.5}, {"C KIDDEAL FNMA A 300000 PCT 0 50", 0.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Opened o(c.line);
    ASSERT_NE(o.h, nullptr) << o.error();
    ASSERT_TRUE(o.run()) << handle_last_error(o.h);
    cmop deal = o.h->ocmo_cmop;
    cmop child = deal->coll.dealrefs.front()->dr_child;
    const mb &g0 = deal->v_groups[0]->run.gp_mb;
    ASSERT_NE(g0.mb_vnotional, nullptr);
    EXPECT_NEAR(g0.mb_vnotional[0], 600000.0 * c.share, 1e-6);
    const int32_t first = deal->clock.startper;
    const int32_t a = ocmo_tranchenum(child->ocmop, "A");
    double a_bal = 600000.0;
    for (int32_t per = first; per <= deal->clock.endper; ++per) {
      SCOPED_TRACE(per);
      const int32_t p = per - first + 1;
      cm_read_tranche_extended(child, a, per, 1.0, 0);
      const double a_int = child->store.dskio_rec[DSKIOFLD_INTEREST];
      a_bal -= child->store.dskio_rec[DSKIOFLD_PRINCIPAL];
      EXPECT_EQ(g0.mb_vprincipal[p], 0.0) << "no principal";
      EXPECT_NEAR(g0.mb_vinterest[p], a_int * c.share, 1e-6);
      EXPECT_NEAR(g0.mb_vnotional[p], a_bal * c.share, 1e-6);
      if (a_bal < 0.005) break;
    }
    EXPECT_NEAR(g0.mb_vinterest[1], 2500.0 * c.share, 1e-9);
  }
}

// The work record of the child-backed pool, filled from its block period by period, reads as the
// pool's share of child tranche A: the period, its pay date (the deal's first, 20240325, moved
// by the period), and the balance left after the period, which an interest-only holding carries
// as its notional. Hand check of period 1: 300,000 less half of A's first principal.
TEST(ReremicOpen, TheChildBackedWorkRecordFollowsTheChildTranche) {
  const struct {
    const char *line;
    int32_t notional;
  } cases[] = {{"C KIDDEAL FNMA A 300000", 0}, {"C KIDDEAL FNMA A 300000 IO", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    Opened o(c.line);
    ASSERT_NE(o.h, nullptr) << o.error();
    ASSERT_TRUE(o.run()) << handle_last_error(o.h);
    mb &g0 = o.parent()->v_groups[0]->run.gp_mb;
    const int32_t first = o.parent()->clock.startper;
    const int32_t a = ocmo_tranchenum(o.kid()->ocmop, "A");
    mb_work w{};
    wad area{};
    w.w_wadp = &area;
    w.fx.w_pik_mode = 7; // untouched by the fill
    double a_bal = 600000.0;
    for (int32_t per = first; per <= first + 11; ++per) {
      SCOPED_TRACE(per);
      const int32_t p = per - first + 1;
      cm_read_tranche_extended(o.kid(), a, per, 1.0, 0);
      a_bal -= o.kid()->store.dskio_rec[DSKIOFLD_PRINCIPAL];
      const int rc = ocmo_entry(o.h, "OCMO_TEST", [&] {
        cm_fill_reremic_collat_wp(o.parent(), o.parent()->run.pools, &g0, &w, p, 0.0, c.notional,
                                  0);
      });
      ASSERT_EQ(rc, 0) << handle_last_error(o.h);
      EXPECT_EQ(w.fx.w_per, p);
      EXPECT_EQ(w.fx.w_cur_date, addmo_yyyymmdd(20240325, p - 1));
      EXPECT_NEAR(w.fx.w_balance, a_bal / 2, 1e-6) << "half of A";
      EXPECT_EQ(w.fx.w_rate_frac_bal, 0.0) << "no PIK balance";
      EXPECT_EQ(area.wad_unrealized_writedown_accum, 0.0);
      EXPECT_EQ(w.fx.w_pik_mode, 7);
    }
    EXPECT_LT(a_bal, 600000.0 - 1.0) << "A amortised in the periods checked";
  }
}

// What the fill and the period close refuse: a block without its work record and a pool that is
// its own swap asset at the swap end; a run of a parent with a COLLAT define-variable runs
// through, its pool's periods shifted or not.
TEST(ReremicOpen, ChildBackedDefineVariablesStopWhereTheServicesAreMissing) {
  Opened o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.h->ocmo_cmop;
  pool *pip = deal->run.pools;
  o.h->ocmo_return_if_error = 1;
  mb bare{};
  int rc = ocmo_entry(o.h, "OCMO_TEST", [&] {
    cm_fill_reremic_collat_wp(deal, pip, &bare, nullptr, 1, 0.0, 0, 0);
  });
  EXPECT_NE(rc, 0);
  EXPECT_NE(handle_last_error(o.h).find("CMO_COLLAT_CF_1POOL: NULL wp for underlying deal"),
            std::string::npos)
      << handle_last_error(o.h);

  ASSERT_EQ(pip->pi_cmpiservp, nullptr);
  cmpiserv serv{};
  serv.serv_ref_pip = pip;
  pip->pi_cmpiservp = &serv;
  std::vector<double> balance(4, 1000.0);
  mb_work w{};
  mb block{};
  block.mb_vbalance = balance.data();
  block.mb_workp = &w;
  rc = ocmo_entry(o.h, "OCMO_TEST", [&] {
    cm_fill_reremic_collat_wp(deal, pip, &block, nullptr, 1, 1000.0, 0, 1);
  });
  pip->pi_cmpiservp = nullptr;
  cmo_release(deal, w.w_wadp);
  EXPECT_NE(rc, 0);
  EXPECT_NE(handle_last_error(o.h).find("Swap-asset period end cm_swap_asset_curper_end of "
                                        "child-backed pool KIDDEAL is not supported yet"),
            std::string::npos)
      << handle_last_error(o.h);

  // Each child period closes as a loan period of the pool, also when the deal moves the pool's
  // periods onto collateral periods.
  for (const char *head : {"", "DEFINE POOL_TO_COLL_SHIFT YES\n"}) {
    SCOPED_TRACE(head);
    Opened r("C KIDDEAL FNMA A 300000", 0, head);
    ASSERT_NE(r.h, nullptr) << r.error();
    cmop parent = r.h->ocmo_cmop;
    std::vector<double> vals(parent->vect_len + CMO_VECT_TAIL + 40), weights(vals.size());
    definevar dv{};
    dv.kind = CMO_DEFVAR_COLLAT;
    dv.subkind = CMO_COLLAT_SUM;
    dv.vvals = vals.data();
    dv.vweights = weights.data();
    parent->definevars = &dv;
    const bool ran = r.run();
    parent->definevars = nullptr;
    EXPECT_TRUE(ran) << handle_last_error(r.h);
    EXPECT_EQ(handle_last_error(r.h), "");
  }
}

} // namespace
