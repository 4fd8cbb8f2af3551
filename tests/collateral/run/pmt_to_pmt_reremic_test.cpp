// Re-securitised pools paid month by month: a parent whose collateral line holds a share of a
// child deal's tranche runs the child payment by payment as far as each month reaches, and takes
// the child tranche's period, scaled to its share, as the pool's. Every month's tranche records
// of the parent (and of the middle deal of a three-deal tree) are the ordinary run's of the same
// period; the forms not built yet are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_freeze.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "clock/child_updates.h"
#include "clock/deal_clock.h"
#include "collateral/groups/pool_periods.h"
#include "api/foundation/entry_shell.h"
#include "deal/items/optredeem.h"
#include "deal/runstate/loan_work.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/pmt_to_pmt_one_pool.h"
#include "collateral/run/pmt_to_pmt_reremic.h"
#include "collateral/run/reremic_collat_wp.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/kid_deal.h"
#include "support/override_asset_host.h"
#include "support/child_run_services.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

void ordinary_run(OCMO *h, double smm_pct) {
  double speeds[2] = {0.0, smm_pct};
  ocmo_cashflows(h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// Sets the handle's run up to be paid month by month at a constant SMM (in percent).
void start_months(OCMO *h, double smm_pct) {
  g_smm = smm_pct / 100.0;
  ocmo_set_pmt_to_pmt_mode(h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

void pmt_run(OCMO *h, double smm_pct) {
  start_months(h, smm_pct);
  if (!handle_last_error(h).empty()) return;
  int m = 1;
  while (m <= 400 && ocmo_pay_1period(h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
}

// Principal, interest, cash flow and balance of every tranche of the deal, period by period.
std::vector<std::vector<double>> records(cmop deal) {
  std::vector<std::vector<double>> out;
  for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per)
    for (int32_t t = 0; t <= deal->items.cmo_ntranches; ++t) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      const double *r = deal->store.dskio_rec;
      out.push_back({r[DSKIOFLD_PRINCIPAL], r[DSKIOFLD_INTEREST], r[DSKIOFLD_CASHFLOW],
                     r[DSKIOFLD_BALANCE]});
    }
  return out;
}

bool same(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1.0);
}

void expect_same_records(const std::vector<std::vector<double>> &got,
                         const std::vector<std::vector<double>> &want, int32_t ntranches) {
  ASSERT_EQ(got.size(), want.size());
  const size_t row = static_cast<size_t>(ntranches) + 1;
  for (size_t k = 0; k < got.size(); ++k)
    for (size_t f = 0; f < got[k].size(); ++f)
      EXPECT_TRUE(same(got[k][f], want[k][f]))
          << "period " << k / row << " tranche " << k % row << " field " << f << ": "
          << got[k][f] << " against " << want[k][f];
}

pool *child_pool(cmop deal) {
  pool *pip = deal->run.pools;
  while (pip && !pip->pi_cmop) pip = pip->pi_next;
  return pip;
}

TEST(PmtToPmtReremic, MonthsEqualTheOrdinaryRunsPeriods) {
  struct Case {
    const char *line;
    double smm;
    const char *why;
  } cases[] = {
      {"C KIDDEAL FNMA A 300000", 0.0, "half of the first tranche, no prepayment"},
      {"C KIDDEAL FNMA A 300000", 2.0, "half of the first tranche, which pays off early"},
      {"C KIDDEAL FNMA B 400000", 3.0, "the whole second tranche, paid after the first"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent full(c.line);
    ASSERT_NE(full.h, nullptr) << full.error();
    ordinary_run(full.h, c.smm);
    ASSERT_EQ(handle_last_error(full.h), "");
    const auto want = records(full.h->ocmo_cmop);
    ReremicParent pmt(c.line);
    ASSERT_NE(pmt.h, nullptr) << pmt.error();
    pmt_run(pmt.h, c.smm);
    ASSERT_EQ(handle_last_error(pmt.h), "");
    expect_same_records(records(pmt.h->ocmo_cmop), want, pmt.h->ocmo_cmop->items.cmo_ntranches);
    EXPECT_GT(want[1][1], 0.0) << "R earns interest in its first period";
  }
}

// A full run converted to payment by payment runs its re-securitised pools in whole-run form:
// the child's flows of the whole run are filled in the first period and read a period at a
// time. Every period's tranche records are the ordinary run's, also for a pool that holds only
// the interest (its notional balance from the child's flows) or part of the interest, and when
// the child's periods move into the parent's next collateral periods (determined on the 28th of
// the month before the pay month).
TEST(PmtToPmtReremic, AConvertedRunTakesTheWholeRunForm) {
  struct Case {
    const char *line;
    double smm;
    double pct_principal, pct_interest;
    bool shift;
    const char *why;
  } cases[] = {
      {"C KIDDEAL FNMA A 300000", 0.0, 100.0, 100.0, false, "half of the first tranche, no prepayment"},
      {"C KIDDEAL FNMA A 300000", 2.0, 100.0, 100.0, false, "half of the first tranche, which pays off early"},
      {"C KIDDEAL FNMA B 400000", 3.0, 100.0, 100.0, false, "the whole second tranche, paid after the first"},
      {"C KIDDEAL FNMA A 300000", 1.0, 40.0, 50.0, false, "part of the principal and half the interest"},
      {"C KIDDEAL FNMA A 300000", 1.0, 0.0, 100.0, false, "the interest only"},
      {"C KIDDEAL FNMA A 300000", 1.0, 100.0, 100.0, true, "periods moved onto the next collateral period"},
  };
  // The tranche records of the case's run, converted when `force` is set, shifted when `shift`.
  const auto run = [](const Case &c, int32_t force, bool shift) {
    ReremicParent p(c.line);
    EXPECT_NE(p.h, nullptr) << p.error();
    if (!p.h) return std::vector<std::vector<double>>{};
    pool *pip = child_pool(p.deal());
    pip->pi_pct = c.pct_principal;
    pip->pi_int_pct = c.pct_interest;
    if (shift) {
      p.deal()->run.pool_to_coll_shift = 1;
      p.deal()->clock.dci.dci_collat_determination_day = 20; // before the child's pay day, the 25th
      p.deal()->clock.dci.dci_determ_months = 1;
    }
    p.h->ocmo_cashflows_force_conv2pmt = force;
    ordinary_run(p.h, c.smm);
    EXPECT_EQ(handle_last_error(p.h), "");
    return records(p.deal());
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    const auto want = run(c, 0, c.shift);
    ASSERT_FALSE(want.empty());
    expect_same_records(run(c, 1, c.shift), want, 2);
    double interest = 0.0;
    for (const auto &r : want) interest += r[1];
    EXPECT_GT(interest, 1000.0) << "the deal's tranches earn interest";
    if (c.shift) {
      EXPECT_NE(want, run(c, 0, false)) << "the shift moves the flows";
    }
  }
}

// An interest-only pool of a converted run, its periods moved onto the next collateral
// periods: its group's notional balance is the ordinary run's in every collateral period, also
// the first, which no pool period falls in and which opens at the pool's notional.
TEST(PmtToPmtReremic, AShiftedInterestOnlyPoolCarriesItsNotional) {
  const auto notionals = [](int32_t force) {
    ReremicParent p("C KIDDEAL FNMA A 300000");
    EXPECT_NE(p.h, nullptr) << p.error();
    std::vector<double> out;
    if (!p.h) return out;
    pool *pip = child_pool(p.deal());
    pip->pi_pct = 0.0;
    p.deal()->run.pool_to_coll_shift = 1;
    p.deal()->clock.dci.dci_collat_determination_day = 20; // before the child's pay day, the 25th
    p.deal()->clock.dci.dci_determ_months = 1;
    p.h->ocmo_cashflows_force_conv2pmt = force;
    ordinary_run(p.h, 1.0);
    EXPECT_EQ(handle_last_error(p.h), "");
    const group *g = cm_resolve_groupno(p.deal(), pip->pi_groupno);
    EXPECT_NE(g, nullptr);
    if (!g || !g->run.gp_mb.mb_vnotional) return out;
    for (int32_t q = 0; q <= p.deal()->clock.endper; ++q) out.push_back(g->run.gp_mb.mb_vnotional[q]);
    return out;
  };
  const auto want = notionals(0);
  const auto got = notionals(1);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_GT(want[1], 0.0) << "the first collateral period holds the pool's notional";
  for (size_t q = 0; q < want.size(); ++q)
    EXPECT_TRUE(same(got[q], want[q])) << "period " << q << ": " << got[q] << " against " << want[q];
}

int g_host_calls = 0;
int32_t standard_flows_host(OCMO *, void *) {
  ++g_host_calls;
  return 0; // the control record keeps asking for the child's standard flows
}

// The host's override asset cash flows are flows of the whole run, in a run paid month by month
// as in one converted to it: the host is asked once, in the first month, and each month reads
// its cells (AssetHost's payments of 500,000: each month's principal is the ordinary run's with
// the same host). Asked
// for the child's standard flows, a converted run pays as the ordinary run without a host, and
// a run paid month by month gets the child's whole run too, the 300,000 the pool holds paid to
// R and S by its end.
TEST(PmtToPmtReremic, TheHostsOverrideAsset) {
  const auto host = [](ReremicParent &p, int32_t (*fcn)(OCMO *, void *)) {
    p.h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(fcn);
  };
  {
    const auto collected = [](ReremicParent &p) {
      const mb &g = p.deal()->v_groups[0]->run.gp_mb;
      std::vector<double> out;
      for (int32_t q = 1; q <= p.deal()->vect_len; ++q) out.push_back(g.mb_vprincipal[q]);
      return out;
    };
    ReremicParent full("C KIDDEAL FNMA A 300000");
    ASSERT_NE(full.h, nullptr) << full.error();
    host(full, &AssetHost::supply);
    ordinary_run(full.h, 1.0);
    ASSERT_EQ(handle_last_error(full.h), "");
    const auto want = collected(full);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    host(p, &AssetHost::supply);
    AssetHost::calls = 0;
    pmt_run(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    EXPECT_EQ(AssetHost::calls, 1);
    EXPECT_EQ(collected(p), want);
    EXPECT_EQ(want[1], 500000.0) << "the host's payments";
  }
  {
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    host(p, &standard_flows_host);
    g_host_calls = 0;
    pmt_run(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    EXPECT_EQ(g_host_calls, 1);
    double paid = 0.0;
    for (int32_t per = p.deal()->clock.startper; per <= p.deal()->clock.endper; ++per)
      for (int32_t t = 0; t <= 1; ++t) { // R and S
        cm_read_tranche_extended(p.deal(), t, per, 1.0, 0);
        paid += p.deal()->store.dskio_rec[DSKIOFLD_PRINCIPAL];
      }
    EXPECT_NEAR(paid, 300000.0, 1e-4);
  }
  ReremicParent full("C KIDDEAL FNMA A 300000");
  ASSERT_NE(full.h, nullptr) << full.error();
  ordinary_run(full.h, 1.0);
  ASSERT_EQ(handle_last_error(full.h), "");
  ReremicParent p("C KIDDEAL FNMA A 300000");
  ASSERT_NE(p.h, nullptr) << p.error();
  g_host_calls = 0;
  host(p, &standard_flows_host);
  p.h->ocmo_cashflows_force_conv2pmt = 1;
  ordinary_run(p.h, 1.0);
  ASSERT_EQ(handle_last_error(p.h), "");
  expect_same_records(records(p.deal()), records(full.deal()), 2);
  EXPECT_EQ(g_host_calls, 1);
}

// A snapshot keeps the share of the child tranche that the pool held at the freeze: the month
// after a thaw opens at that share, not at the one of the months paid since.
TEST(PmtToPmtReremic, AThawedPoolOpensAtTheShareHeldAtTheFreeze) {
  ReremicParent p("C KIDDEAL FNMA A 300000");
  ASSERT_NE(p.h, nullptr) << p.error();
  start_months(p.h, 1.0);
  pool *pip = child_pool(p.deal());
  for (int m = 1; m <= 3; ++m) ocmo_pay_1period(p.h, m, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(handle_last_error(p.h), "");
  const double held = cm_pmt2pmt_engine(p.deal(), pip, false).prev_frac;
  void *snapshot = ocmo_pmt_to_pmt_freeze(p.h);
  ASSERT_NE(snapshot, nullptr) << handle_last_error(p.h);
  pip->pi_factor = 0.5;
  for (int m = 4; m <= 5; ++m) ocmo_pay_1period(p.h, m, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(handle_last_error(p.h), "");
  ASSERT_NE(cm_pmt2pmt_engine(p.deal(), pip, false).prev_frac, held) << "the share changed";
  ocmo_pmt_to_pmt_thaw(p.h, snapshot);
  EXPECT_EQ(handle_last_error(p.h), "");
  EXPECT_EQ(cm_pmt2pmt_engine(p.deal(), pip, false).prev_frac, held);
  ocmo_pmt_to_pmt_toss(&snapshot);
}

// A deal that pays its collateral's principal to its two tranches in turn, over one collateral
// line.
std::string sequential_deal(const char *name, const char *first, double first_bal,
                            const char *second, double second_bal, const char *line) {
  return std::string("! ") + name + ".CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n"
         "TRANCHE \"" + first + "\" SEN_SEQ\n"
         "BLOCK " + std::to_string(first_bal) + " AT 5 DELAY 24 NEXT 20240325\n"
         "TRANCHE \"" + second + "\" SEN_SEQ\n"
         "BLOCK " + std::to_string(second_bal) + " AT 5.5\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n" + line + "\n"
         "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"" + first + "\" , \"" + second + "\" )\n";
}

// TOPTREE holds most of MIDTREE's first tranche, MIDTREE half of KIDDEAL's: each month of the
// top deal runs the middle deal, whose own re-securitised pool runs the bottom deal.
struct Tree {
  OpenSlots slots;
  TempDir dir{"pmt_reremic_tree"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  Tree() {
    dir.put("kiddeal.cdi", kid_deal::kText);
    dir.put("midtree.cdi", sequential_deal("MIDTREE", "A", 200000, "B", 100000,
                                           "C KIDDEAL FNMA A 300000"));
    dir.put("toptree.cdi", sequential_deal("TOPTREE", "R", 120000, "S", 60000,
                                           "C MIDTREE FNMA A 180000"));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "TOPTREE", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Tree() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  cmop deal(const char *name) const {
    for (cmop d = h->ocmo_cmop; d; d = d->next_in_tree)
      if (d->deal_name == name) return d;
    return nullptr;
  }
};

TEST(PmtToPmtReremic, AThreeDealTreePaysAsTheOrdinaryRun) {
  Tree full;
  ASSERT_NE(full.h, nullptr) << full.error();
  ordinary_run(full.h, 1.5);
  ASSERT_EQ(handle_last_error(full.h), "");
  Tree pmt;
  ASSERT_NE(pmt.h, nullptr) << pmt.error();
  pmt_run(pmt.h, 1.5);
  ASSERT_EQ(handle_last_error(pmt.h), "");
  for (const char *name : {"TOPTREE", "MIDTREE"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(pmt.deal(name), nullptr);
    const auto want = records(full.deal(name));
    expect_same_records(records(pmt.deal(name)), want, pmt.deal(name)->items.cmo_ntranches);
    double paid = 0.0;
    for (const auto &r : want) paid += r[0];
    EXPECT_GT(paid, 1000.0) << "the deal's tranches are paid principal";
  }
}

// Group 0's principal, interest, cash flow and balance of each month's collateral period, paid
// month by month at 1 SMM, the deal holding `pct_principal` of the pool's principal. With a
// determination day the deal moves pool periods onto collateral periods against that day,
// `months_before` the pay month.
std::vector<std::vector<double>> group_months(int32_t determination_day, int32_t months_before,
                                              double pct_principal = 100.0) {
  ReremicParent p("C KIDDEAL FNMA A 300000");
  EXPECT_NE(p.h, nullptr) << p.error();
  if (!p.h) return {};
  child_pool(p.deal())->pi_pct = pct_principal;
  if (determination_day) {
    p.deal()->run.pool_to_coll_shift = 1;
    p.deal()->clock.dci.dci_collat_determination_day = determination_day;
    p.deal()->clock.dci.dci_determ_months = months_before;
  }
  start_months(p.h, 1.0);
  EXPECT_EQ(handle_last_error(p.h), "");
  std::vector<std::vector<double>> out;
  for (int m = 1; m <= 400; ++m) {
    const int done = ocmo_pay_1period(p.h, m, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(handle_last_error(p.h), "") << "month " << m;
    const mb &g = p.deal()->v_groups[0]->run.gp_mb;
    out.push_back({g.mb_vprincipal[m], g.mb_vinterest[m], g.mb_vcashflow[m], g.mb_vbalance[m]});
    if (done || !handle_last_error(p.h).empty()) break;
  }
  return out;
}

// KIDDEAL with the combination AB of half of A's principal with all of A's interest, and all of B.
std::string combo_kid_text() {
  std::string text = kid_deal::kText;
  text.insert(text.find("GROUP 0"), "DEFINE PSEUDO_TRANCHE COMBO AB = PCT 50 100 OF A + B\n");
  return text;
}

const tranche *kid_tranche(cmop kid, const char *name) {
  const tranche *t = kid->items.cmo_trp_list;
  while (t && t->t_trno != ocmo_tranchenum(kid->ocmop, name)) t = t->t_next;
  return t;
}

// A pool holding half of the combination AB pays month by month as the ordinary run does, and a
// month's read of AB is half of its components at their shares: half of A's principal and
// balance and all of its interest, all of B's, its cash flow their sum. (The child keeps no
// coupon or notional fields here; their averaging has its own tests beside the record's code.)
TEST(PmtToPmtReremic, ACombinationChildTrancheIsItsComponentsAtTheirShares) {
  const char *line = "C KIDDEAL FNMA AB 350000";
  ReremicParent full(line, "", combo_kid_text());
  ASSERT_NE(full.h, nullptr) << full.error();
  ordinary_run(full.h, 1.0);
  ASSERT_EQ(handle_last_error(full.h), "");
  ReremicParent pmt(line, "", combo_kid_text());
  ASSERT_NE(pmt.h, nullptr) << pmt.error();
  pmt_run(pmt.h, 1.0);
  ASSERT_EQ(handle_last_error(pmt.h), "");
  const auto want = records(full.h->ocmo_cmop);
  expect_same_records(records(pmt.h->ocmo_cmop), want, pmt.h->ocmo_cmop->items.cmo_ntranches);

  cmop kid = pmt.kid();
  const tranche *a = kid_tranche(kid, "A"), *b = kid_tranche(kid, "B"), *ab = kid_tranche(kid, "AB");
  ASSERT_TRUE(a && b && ab && ab->t_combo_comps);
  auto rec = [&](const tranche *t, int32_t per) {
    cm_read_tranche_extended(kid, t->t_trno, per, 1.0, 0);
    return std::vector<double>(std::begin(kid->store.dskio_rec), std::end(kid->store.dskio_rec));
  };
  for (int32_t per : {1, 2, 12}) {
    SCOPED_TRACE(per);
    const auto ra = rec(a, per), rb = rec(b, per);
    std::vector<double> got;
    ASSERT_EQ(ocmo_entry(pmt.h, "OCMO_TEST", [&] {
                EXPECT_TRUE(cm_read_collat_child_tr(pmt.deal(), kid, ab, per, 0.5));
                got.assign(std::begin(kid->store.dskio_rec), std::end(kid->store.dskio_rec));
              }),
              0)
        << handle_last_error(pmt.h);
    EXPECT_NEAR(got[DSKIOFLD_PRINCIPAL],
                0.5 * (0.5 * ra[DSKIOFLD_PRINCIPAL] + rb[DSKIOFLD_PRINCIPAL]), 1e-6);
    EXPECT_NEAR(got[DSKIOFLD_INTEREST], 0.5 * (ra[DSKIOFLD_INTEREST] + rb[DSKIOFLD_INTEREST]),
                1e-6);
    EXPECT_NEAR(got[DSKIOFLD_CASHFLOW], got[DSKIOFLD_PRINCIPAL] + got[DSKIOFLD_INTEREST], 1e-6);
    EXPECT_NEAR(got[DSKIOFLD_BALANCE], 0.5 * (0.5 * ra[DSKIOFLD_BALANCE] + rb[DSKIOFLD_BALANCE]),
                1e-6);
  }
}

// The parent's collateral pays on the 1st, the child tranche on the 25th of the month before
// (its block's pay day). Determined on the pay date itself, nothing moves. Determined in the
// month before on a day before the 25th, each child period falls after the parent's
// determination date and so into the parent's next collateral period: month 1 then
// holds no pool period (no flows, the balance the pool starts with), and month m + 1 what month
// m holds without the shift, to the end of the child's data one month later; so also when the
// deal holds only part of the pool's principal.
TEST(PmtToPmtReremic, ShiftedChildPeriodsFallIntoTheNextCollateralPeriod) {
  const struct {
    int32_t day;
    double pct_principal;
  } cases[] = {{1, 100.0}, {20, 100.0}, {20, 40.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.day);
    SCOPED_TRACE(c.pct_principal);
    const auto plain = group_months(0, 0, c.pct_principal);
    ASSERT_GT(plain.size(), 24u);
    EXPECT_EQ(group_months(1, 0, c.pct_principal), plain) << "pay dates on the determination date stay";
    const double start = plain[0][0] + plain[0][3]; // month 1's principal and the balance left
    const auto shifted = group_months(c.day, 1, c.pct_principal);
    ASSERT_EQ(shifted.size(), plain.size() + 1);
    EXPECT_EQ(shifted[0][0], 0.0);
    EXPECT_EQ(shifted[0][1], 0.0);
    EXPECT_EQ(shifted[0][2], 0.0);
    EXPECT_TRUE(same(shifted[0][3], start)) << shifted[0][3] << " against " << start;
    for (size_t m = 1; m < shifted.size(); ++m)
      for (size_t f = 0; f < 4; ++f)
        ASSERT_TRUE(same(shifted[m][f], plain[m - 1][f]))
            << "month " << m + 1 << " field " << f << ": " << shifted[m][f] << " against "
            << plain[m - 1][f];
  }
}

// A child whose run fails (its error taken by a trap, so the call comes back) gives the pool
// nothing: the re-securitised period says it failed, which is not the end of the child's data,
// writes no cell and does not keep the pool's group running; the pool's period says so to the
// period loop, which then goes no further.
TEST(PmtToPmtReremic, AFailedChildRunIsNotThePoolsEnd) {
  constexpr double kUntouched = -7.0;
  const struct {
    const char *why;
    bool whole_pool; // through the pool's period, else the re-securitised period alone
  } cases[] = {
      {"the re-securitised period", false},
      {"the pool's period", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    start_months(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    cmop deal = p.deal();
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    group *g = cm_resolve_groupno(deal, pip->pi_groupno);
    ASSERT_NE(g, nullptr);
    MissingPayStep missing;
    TakingTrap trap(p.kid());
    mb *b = nullptr;
    if (c.whole_pool) {
      EXPECT_FALSE(cm_pmt_to_pmt_collat_cf_1pool(deal, pip, 1, 1));
      b = cm_pmt2pmt_engine(deal, pip, false).block;
      ASSERT_NE(b, nullptr);
    } else {
      b = cm_pmt2pmt_engine(deal, pip, true).block;
      ASSERT_NE(b, nullptr);
      b->mb_vbalance[1] = kUntouched;
      int32_t lo = 0, hi = 0;
      EXPECT_EQ(cm_pmt_to_pmt_pip_cf_reremic(deal, pip, p.kid(), b, b, 1, &lo, &hi),
                CM_REREMIC_FAILED);
      EXPECT_EQ(b->mb_vbalance[1], kUntouched) << "no cell was written";
    }
    EXPECT_EQ(trap.messages.size(), 1u);
    EXPECT_TRUE(trap.took(kMissingPayStepMessage));
    EXPECT_EQ(b->mb_vprincipal[1], 0.0);
    EXPECT_LT(g->gp_last_cf_per, 2) << "the group is not kept running into period 2";
  }
}

// A deal that redeems AS_TERMINATION values its pools from their work records at the
// termination: each re-securitised period fills the pool's record (the block's work record for
// the call) from the period's cells, as the collateral define-variables would; a deal without
// either leaves it alone.
TEST(PmtToPmtReremic, ATerminationRedemptionHasThePoolsWorkRecordFilled) {
  const struct {
    const char *why;
    bool as_termination;
  } cases[] = {
      {"no termination redemption", false},
      {"an optional redemption AS_TERMINATION", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    start_months(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    cmop deal = p.deal();
    if (c.as_termination) cm_add_optredeem(deal, "TERM")->as_termination = 1;
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    mb_work *w = pip->run.pi_workp;
    ASSERT_NE(w, nullptr) << "the mode gives every pool a work record";
    w->fx.w_per = 0;
    mb *b = cm_pmt2pmt_engine(deal, pip, true).block;
    mb_work *own = b->mb_workp;
    int32_t lo = 0, hi = 0, got = -2;
    ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] {
                got = cm_pmt_to_pmt_pip_cf_reremic(deal, pip, p.kid(), b, b, 1, &lo, &hi);
              }),
              0)
        << handle_last_error(p.h);
    EXPECT_EQ(got, CM_REREMIC_CELLS);
    EXPECT_EQ(pip->run.pi_workp, w) << "the pool has its record back";
    EXPECT_EQ(b->mb_workp, own) << "and the block its own";
    EXPECT_GT(b->mb_vbalance[1], 0.0);
    EXPECT_EQ(w->fx.w_per, c.as_termination ? 1 : 0);
    EXPECT_EQ(w->fx.w_balance == b->mb_vbalance[1], c.as_termination);
  }
}

// A child tranche record that tells its period and position apart: field k of period `per` is
// 1000 per + k squared, at the scale read.
double marked(int32_t per, int32_t k, double scale) { return (1000.0 * per + k * k) * scale; }

void marked_read(cmop deal, int32_t, int32_t per, double scale, int32_t) {
  for (int32_t k = 0; k < CMO_DSKIO_NFLDS; ++k) deal->store.dskio_rec[k] = marked(per, k, scale);
}

// The child-run services with the marked record in place of the stored one.
struct MarkedRecords : ChangedChildServices {
  MarkedRecords()
      : ChangedChildServices([](cm_child_run_services &s) { s.read_tranche = marked_read; }) {}
};

// Asked to read past a paid-down child tranche, a read of a period after the tranche's paid-down
// period takes the record past the child's last period; a read of the paid-down period itself,
// or of any period when the tranche has not paid down or the assumptions do not ask, takes the
// period asked for. The read succeeds either way.
TEST(PmtToPmtReremic, ReadsPastAPaidDownChildTranche) {
  ReremicParent p("C KIDDEAL FNMA A 300000");
  ASSERT_NE(p.h, nullptr) << p.error();
  start_months(p.h, 1.0);
  ASSERT_EQ(handle_last_error(p.h), "");
  cmop deal = p.deal();
  cmop kid = p.kid();
  const tranche *a = kid->items.cmo_trp_list;
  while (a && a->t_trno != ocmo_tranchenum(kid->ocmop, "A")) a = a->t_next;
  ASSERT_NE(a, nullptr);
  const int32_t past = kid->clock.endper + 1;
  const struct {
    const char *why;
    bool ask;
    int32_t paid, period, read;
  } cases[] = {
      {"paid down in 20, read for 25", true, 20, 25, past},
      {"paid down in 25, read for 25", true, 25, 25, 25},
      {"paid down in 30, read for 25", true, 30, 25, 25},
      {"not paid down", true, CMO_NOT_PAID_DOWN_PER, 25, 25},
      {"reads past not asked for", false, 20, 25, 25},
  };
  MarkedRecords records;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    cfassum &cfa = p.h->ocmo_cfassum;
    cfa.cfa_reremic_cfs_special = c.ask ? 4 : 0;
    cm_tranche_marks(kid, a).paiddown_per = c.paid;
    bool read = false;
    ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] { read = cm_read_collat_child_tr(deal, kid, a, c.period, 0.5); }), 0)
        << handle_last_error(p.h);
    EXPECT_TRUE(read);
    for (int32_t k : {0, 3, 9})
      EXPECT_DOUBLE_EQ(kid->store.dskio_rec[k], marked(c.read, k, 0.5)) << "field " << k;
  }
}

// With credit tracking a re-securitised period takes the child tranche's losses, recoveries,
// interest shortfalls and deferred interest at the share the pool holds, its principal share of
// the losses; the deferred interest it opens with is the child's of the period before at the
// share held then (here the pool's factor halves between the two periods). A collateral-kind
// tranche gives its collateral's liquidations and recoveries and no interest losses.
TEST(PmtToPmtReremic, CreditTrackingTakesTheChildTranchesLosses) {
  const struct {
    const char *why;
    double pct_principal;
    bool collateral_kind;
  } cases[] = {
      {"an ordinary tranche held whole", 100.0, false},
      {"half of its principal held", 50.0, false},
      {"a collateral-kind tranche", 100.0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    start_months(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    cmop deal = p.deal();
    cmop kid = p.kid();
    deal->losses_flag = 1;
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    ASSERT_EQ(pip->pi_factor, 1.0);
    pip->pi_pct = c.pct_principal;
    tranche *a = kid->items.cmo_trp_list;
    while (a && a->t_trno != ocmo_tranchenum(kid->ocmop, "A")) a = a->t_next;
    ASSERT_NE(a, nullptr);
    if (c.collateral_kind) a->t_kind = CMO_TK_COLLATERAL;
    mb *b = cm_pmt2pmt_engine(deal, pip, true).block;
    cmomb_alloc_realloc_lossvects(deal, b);
    MarkedRecords records;
    const double ps = c.pct_principal / 100.0;
    const double held[] = {0.0, 0.5, 0.25}; // the share of A (600,000) held in periods 1 and 2
    for (int32_t per = 1; per <= 2; ++per) {
      SCOPED_TRACE(per);
      if (per == 2) pip->pi_factor = 0.5;
      int32_t lo = 0, hi = 0, got = -2;
      ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] {
                  got = cm_pmt_to_pmt_pip_cf_reremic(deal, pip, kid, b, b, per, &lo, &hi);
                }),
                0)
          << handle_last_error(p.h);
      ASSERT_EQ(got, CM_REREMIC_CELLS);
      const int32_t cq = per - 1 + deal->clock.startper + cm_diff_curper_runtime(deal, kid);
      const double f = held[per];
      auto r = [&](int32_t k) { return marked(cq, k, f); };
      const double loss = c.collateral_kind ? r(16) : r(6) + r(33);
      EXPECT_DOUBLE_EQ(b->mb_vlossprincipal[per], loss * ps);
      EXPECT_DOUBLE_EQ(b->mb_vrecovprincipal[per], (c.collateral_kind ? r(17) : r(33)) * ps);
      EXPECT_DOUBLE_EQ(b->mb_vdefaultamt[per], loss);
      EXPECT_DOUBLE_EQ(b->mb_vlossinterest[per],
                       c.collateral_kind ? 0.0 : (r(8) - r(7)) + (r(24) - r(25)));
      EXPECT_DOUBLE_EQ(b->mb_vnsintshort[per], c.collateral_kind ? 0.0 : r(19));
      EXPECT_DOUBLE_EQ(b->mb_vdefintbal[per], r(9));
      // The first period opens with its own record; the second with the first's, at its share.
      EXPECT_DOUBLE_EQ(b->mb_vdefintbal[per - 1], per == 1 ? r(9) : marked(cq - 1, 9, held[1]));
      EXPECT_DOUBLE_EQ(b->mb_vperforming_bal[per], r(3));
    }
  }
}

// A PIK pool takes the child tranche's PIK balances and payments, a writedown pool its
// unrealized and implied writedowns, a coupon-cap pool its coupon-cap shortfall and payback when
// the deal's symbols read them; a pool flagged for none of them takes none, at the share held.
TEST(PmtToPmtReremic, FlaggedPoolsTakeTheirFlows) {
  enum : int { kPik = 1, kWritedown = 2, kCap = 4 };
  const struct {
    const char *why;
    uint32_t flags, flags2, need;
    int takes;
  } cases[] = {
      {"a plain pool", 0, 0, 0x2000, 0},
      {"a PIK pool", CMO_SERV_PAYS_IN_KIND, 0, 0, kPik},
      {"a writedown pool", CMO_OVRD_SERV_WRITEDOWN, 0, 0, kWritedown},
      {"a coupon-cap pool in a deal that reads the shortfalls", 0, CMO_OVRD_SERV2_COUPONCAP,
       0x2000, kCap},
      {"... and in one that does not", 0, CMO_OVRD_SERV2_COUPONCAP, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    start_months(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    cmop deal = p.deal();
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    cm_malloc_piservp(deal, pip);
    pip->pi_cmpiservp->cmpiserv_flags |= c.flags;
    pip->pi_cmpiservp->cmpiserv_flags2 |= c.flags2;
    deal->items.coll_need_flags |= c.need;
    mb *b = cm_pmt2pmt_engine(deal, pip, true).block;
    cmomb_alloc_realloc_lossvects(deal, b);
    MarkedRecords records;
    int32_t lo = 0, hi = 0, got = -2;
    ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] {
                got = cm_pmt_to_pmt_pip_cf_reremic(deal, pip, p.kid(), b, b, 1, &lo, &hi);
              }),
              0)
        << handle_last_error(p.h);
    ASSERT_EQ(got, CM_REREMIC_CELLS);
    const int32_t cq = deal->clock.startper + cm_diff_curper_runtime(deal, p.kid());
    auto want = [&](int kind, int32_t k) { return c.takes & kind ? marked(cq, k, 0.5) : 0.0; };
    EXPECT_DOUBLE_EQ(b->mb_vpikcurbal[1], want(kPik, 26));
    EXPECT_DOUBLE_EQ(b->mb_vpikcurpmt[1], want(kPik, 27));
    EXPECT_DOUBLE_EQ(b->mb_vpikcuramt[1], want(kPik, 28));
    EXPECT_DOUBLE_EQ(b->mb_vunrealized_writedownaccum[1], want(kWritedown, 87));
    EXPECT_DOUBLE_EQ(b->mb_vimplied_writedown[1], want(kWritedown, 88));
    EXPECT_DOUBLE_EQ(b->mb_vcouponcapshort[1], want(kCap, 24));
    EXPECT_DOUBLE_EQ(b->mb_vpaybackcpcapshort[1], want(kCap, 25));
  }
}

// The first month of a run accounts for the whole balance the pool starts with: what is gone by
// the month's end is the month's principal and loss. A factor of 0 starts the pool, and holds the
// child tranche, at the whole face; a share smaller than the start lost the rest unaccounted.
TEST(PmtToPmtReremic, TheFirstMonthAccountsForTheStartingBalance) {
  const struct {
    const char *why;
    double factor, start;
  } cases[] = {
      {"the whole face at a factor of 1", 1.0, 300000.0},
      {"half of the face at a factor of 0.5", 0.5, 150000.0},
      {"a factor of 0 counts the whole face", 0.0, 300000.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    start_months(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    cmop deal = p.deal();
    pool *pip = child_pool(deal);
    ASSERT_NE(pip, nullptr);
    pip->pi_factor = c.factor;
    ASSERT_EQ(ocmo_pay_1period(p.h, 1, nullptr, nullptr, nullptr, nullptr), 0)
        << handle_last_error(p.h);
    const mb *b = cm_pmt2pmt_engine(deal, pip, false).block;
    ASSERT_NE(b, nullptr);
    const double loss = b->mb_vlossprincipal ? b->mb_vlossprincipal[1] : 0.0;
    EXPECT_DOUBLE_EQ(cm_pool_first_balance(pip), c.start);
    EXPECT_GT(b->mb_vprincipal[1], 0.0);
    EXPECT_NEAR(c.start - b->mb_vbalance[1], b->mb_vprincipal[1] + loss, 1e-6);
  }
}

} // namespace

namespace {

// The values of REREMD's collateral define-variables over half of KIDDEAL's tranche A at 1 %
// SMM, collateral periods 1 to 39: #C_BAL (the sum of the pools' balances at each period's end)
// and #C_PREV (the sum of their balances before it, through the weight of a constant), in the
// ordinary run or month by month; with `shift` the child's periods move onto the next
// collateral periods (determined on the 28th of the month before).
std::vector<std::vector<double>> collat_values(bool months, bool shift) {
  ReremicParent p("C KIDDEAL FNMA A 300000",
                  "DEFINE COLLAT SUM #C_BAL = LOAN(\"CURBAL\")\n"
                  "DEFINE COLLAT WT_BY_PREVBAL #C_PREV = 1\n");
  EXPECT_NE(p.h, nullptr) << p.error();
  if (!p.h) return {};
  cmop deal = p.deal();
  if (shift) {
    deal->run.pool_to_coll_shift = 1;
    deal->clock.dci.dci_collat_determination_day = 20; // before the child's pay day, the 25th
    deal->clock.dci.dci_determ_months = 1;
  }
  if (months) pmt_run(p.h, 1.0);
  else ordinary_run(p.h, 1.0);
  EXPECT_EQ(handle_last_error(p.h), "");
  std::vector<std::vector<double>> out;
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT && dv->vvals)
      out.emplace_back(dv->vvals + 1, dv->vvals + 40);
  EXPECT_EQ(out.size(), 2u);
  return out;
}

} // namespace

// The collateral define-variables read a child-backed pool's work record as each pool period
// left it. Paid month by month they are those of the ordinary run. Moved onto the next
// collateral periods, collateral period q + 1 holds what period q holds without the move, and
// period 1, which no pool period reaches, the pool standing at its starting 300,000.
TEST(PmtToPmtReremic, CollateralDefineVariablesFollowTheShiftedPeriods) {
  const auto plain = collat_values(false, false);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_NEAR(plain[0][0], 294243.3422, 1e-4) << "the balance after month 1";
  EXPECT_NEAR(plain[1][0], 300000.0, 1e-6) << "the balance before month 1";
  for (size_t q = 1; q < plain[0].size(); ++q)
    EXPECT_TRUE(same(plain[1][q], plain[0][q - 1])) << "period " << q + 1 << " opens where "
                                                   << q << " closed";
  const auto shifted = collat_values(false, true);
  ASSERT_EQ(shifted.size(), 2u);
  for (size_t v = 0; v < 2; ++v) {
    SCOPED_TRACE(v == 0 ? "#C_BAL" : "#C_PREV");
    EXPECT_TRUE(same(shifted[v][0], 300000.0)) << shifted[v][0];
    for (size_t q = 1; q < shifted[v].size(); ++q)
      EXPECT_TRUE(same(shifted[v][q], plain[v][q - 1]))
          << "period " << q + 1 << ": " << shifted[v][q] << " against " << plain[v][q - 1];
  }
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "month by month, moved" : "month by month");
    const auto months = collat_values(true, shift);
    const auto &want = shift ? shifted : plain;
    ASSERT_EQ(months.size(), 2u);
    for (size_t v = 0; v < 2; ++v)
      for (size_t q = 0; q < want[v].size(); ++q)
        EXPECT_TRUE(same(months[v][q], want[v][q]))
            << "variable " << v << " period " << q + 1 << ": " << months[v][q] << " against "
            << want[v][q];
  }
}

namespace {

constexpr char kTerminated[] =
    "C KIDDEAL FNMA A 300000\n"
    "OPTREDEEM \"END\" SUBTYPE TERMINATE MANDATORY TARGET DEAL AS_TERMINATION BEFORE_PAYRULES "
    "DEAL_FRAC 0.1";

} // namespace

// REREMD over half of KIDDEAL's tranche A, terminated AS_TERMINATION once its bonds start a
// period at or below 10 % of their balance at issue, paid month by month at 2 % SMM. The
// termination sells the child-backed pool at par from its work record: the sale is the balance
// left after the month's own principal (that of the same deal without the termination), the
// group's principal of the month is its whole balance, it holds nothing after it and the run
// ends there. The deal moving pool periods onto collateral periods sells the same.
TEST(PmtToPmtReremic, ATerminationSellsTheChildBackedPool) {
  ReremicParent p(kTerminated);
  ASSERT_NE(p.h, nullptr) << p.error();
  pmt_run(p.h, 2.0);
  ASSERT_EQ(handle_last_error(p.h), "");
  cmop deal = p.deal();
  const optrp end = deal->items.records.optredeems;
  ASSERT_NE(end, nullptr);
  ASSERT_NE(end->exec_date, 0) << "the termination is exercised";
  const int32_t per = deal->clock.optredeem_per;
  const int32_t q = per - deal->clock.startper + 1;
  EXPECT_EQ(deal->store.last_stored_per, per);
  ReremicParent plain("C KIDDEAL FNMA A 300000");
  ASSERT_NE(plain.h, nullptr) << plain.error();
  pmt_run(plain.h, 2.0);
  const mb &own = plain.deal()->v_groups[0]->run.gp_mb;
  const mb &g = deal->v_groups[0]->run.gp_mb;
  ASSERT_TRUE(same(g.mb_vbalance[q - 1], own.mb_vbalance[q - 1])) << "the same month";
  EXPECT_GT(end->price_p_paid, 1000.0);
  EXPECT_TRUE(same(end->price_p_paid, own.mb_vbalance[q - 1] - own.mb_vprincipal[q]))
      << end->price_p_paid << " against " << own.mb_vbalance[q - 1] - own.mb_vprincipal[q];
  EXPECT_TRUE(same(g.mb_vprincipal[q], g.mb_vbalance[q - 1]));
  EXPECT_EQ(g.mb_vbalance[q], 0.0);
  EXPECT_EQ(g.mb_vprincipal[q + 1], 0.0);

  // Moved onto collateral periods on the same dates, the pool sells the same in the same month.
  ReremicParent shifted(kTerminated);
  ASSERT_NE(shifted.h, nullptr) << shifted.error();
  shifted.deal()->run.pool_to_coll_shift = 1;
  pmt_run(shifted.h, 2.0);
  ASSERT_EQ(handle_last_error(shifted.h), "");
  cmop sd = shifted.deal();
  const optrp send = sd->items.records.optredeems;
  ASSERT_NE(send->exec_date, 0);
  EXPECT_EQ(sd->clock.optredeem_per, per);
  EXPECT_EQ(sd->store.last_stored_per, per);
  EXPECT_TRUE(same(send->price_p_paid, end->price_p_paid))
      << send->price_p_paid << " against " << end->price_p_paid;
  const mb &sg = sd->v_groups[0]->run.gp_mb;
  EXPECT_TRUE(same(sg.mb_vprincipal[q], g.mb_vprincipal[q]));
  EXPECT_EQ(sg.mb_vbalance[q], 0.0);
  EXPECT_EQ(sg.mb_vprincipal[q + 1], 0.0);
}

// Two pool periods that fall into one collateral period count once in its collateral
// define-variables, at the later one's work-record state, and a collateral period that no pool
// period reaches carries that state: REREMD's pool, its periods 1 and 2 paid in February (the
// deal's collateral period 1), period 3 in April (period 3), ends them at 290, 280 and 270
// thousand; #C_BAL sums the pools' balances at each collateral period's end.
TEST(PmtToPmtReremic, TwoPoolPeriodsInOneCollateralPeriodCountOnce) {
  ReremicParent p("C KIDDEAL FNMA A 300000", "DEFINE COLLAT SUM #C_BAL = LOAN(\"CURBAL\")\n");
  ASSERT_NE(p.h, nullptr) << p.error();
  ordinary_run(p.h, 1.0);
  ASSERT_EQ(handle_last_error(p.h), "");
  cmop deal = p.deal();
  definevar *dv = deal->definevars;
  while (dv && dv->kind != CMO_DEFVAR_COLLAT) dv = dv->next;
  ASSERT_NE(dv, nullptr);
  ASSERT_NE(dv->vvals, nullptr);
  std::fill(dv->vvals, dv->vvals + 6, 0.0);
  pool *pip = child_pool(deal);
  deal->run.pool_to_coll_shift = 1;
  const int32_t dates[] = {20240201, 20240215, 20240228, 20240415};
  ASSERT_EQ(cm_pool_per_to_coll_per(deal, pip, 2, dates, 3), 1);
  ASSERT_EQ(cm_pool_per_to_coll_per(deal, pip, 3, dates, 3), 3);
  mb *src = nullptr;
  mb dst{};
  ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] {
              src = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
              src->mb_vbalance[0] = 300000.0;
              for (int32_t q = 1; q <= 3; ++q) {
                src->mb_vbalance[q] = 300000.0 - 10000.0 * q;
                const double opening = src->mb_vbalance[q - 1];
                cm_fill_reremic_collat_wp(deal, pip, src, nullptr, q, opening, 0, 0);
                cm_shift_poolmb_cf(deal, pip, src, &dst, q, 0, 0, dates, 3);
              }
              cm_shift_poolmb_cf(deal, pip, src, &dst, 3, 1, 0, dates, 3);
            }),
            0)
      << handle_last_error(p.h);
  const double want[] = {0.0, 280000.0, 280000.0, 270000.0, 0.0};
  for (int32_t q = 0; q < 5; ++q) EXPECT_EQ(dv->vvals[q], want[q]) << "collateral period " << q;
  cmo_mb_free(deal, &dst);
  cmo_mb_free_record(deal, &src);
}

namespace {

// Gives REREMD's pool the count of payments before the cutoff on its servicing record (none
// without a count) and the deal its cutoff date.
void count_payments_before_cutoff(ReremicParent &p, int32_t count, int32_t cutoff) {
  cmop deal = p.deal();
  pool *pip = child_pool(deal);
  if (count > 0) {
    ASSERT_EQ(ocmo_entry(p.h, "OCMO_TEST", [&] { cm_malloc_piservp(deal, pip); }), 0);
    pip->pi_cmpiservp->cmpiserv_pays_before_cutoff = count;
  }
  deal->hdr.cutoff_date = cutoff;
}

} // namespace

// A child read month by month drops the pool periods paid before the cutoff as the whole run
// does: each stands at the child's balance after the last payment before the cutoff, from
// period 0 on, so the deal never sees that principal. Every month's records are then the whole
// run's, to the end (the child's tranches take the paid-down test by balance, so that the pool
// ends in the period its child tranche pays down; the parent's tranches, 300,000 over a holding
// of 300,000, are left with the dropped principal). The first count − 1 months pay R no
// principal and its balance stays at 200,000; the next month pays it. Before, each month stood
// at the child's balance after its own payment and the next month's fall came to the deal as
// principal (5,695.15 in month 2 at a count of 3), and period 0 opened before the drops (the
// whole 11,451.80 dropped in month 1, in month 2 with shifted periods, whose pool period 0
// now stands after the drops as well).
TEST(PmtToPmtReremic, AChildReadMonthByMonthDropsThePaymentsBeforeTheCutoff) {
  struct Case {
    int32_t count; // the servicing record's payments before the cutoff
    double smm;
    const char *why;
    bool shift = false; // the child's periods move into the parent's next collateral periods
  } cases[] = {
      {0, 1.0, "no count: nothing dropped"},
      {1, 1.0, "a count of one: only period 0, which keeps its flows"},
      {3, 1.0, "two payments before the cutoff"},
      {3, 0.0, "two payments before the cutoff, no prepayment"},
      {6, 2.0, "five payments before the cutoff"},
      {3, 1.0, "two payments before the cutoff, periods moved onto the next collateral period", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent months("C KIDDEAL FNMA A 300000"), full("C KIDDEAL FNMA A 300000");
    ASSERT_NE(months.h, nullptr) << months.error();
    ASSERT_NE(full.h, nullptr) << full.error();
    for (ReremicParent *p : {&months, &full}) {
      count_payments_before_cutoff(*p, c.count, 0);
      if (c.shift) {
        p->deal()->run.pool_to_coll_shift = 1;
        p->deal()->clock.dci.dci_collat_determination_day = 20; // before the child's pay day
        p->deal()->clock.dci.dci_determ_months = 1;
      }
      for (tranche *t = p->kid()->items.cmo_trp_list; t; t = t->t_next) t->t_pd_mode = 2;
    }
    ordinary_run(full.h, c.smm);
    ASSERT_EQ(handle_last_error(full.h), "");
    pmt_run(months.h, c.smm);
    ASSERT_EQ(handle_last_error(months.h), "");
    const auto got = records(months.deal());
    expect_same_records(got, records(full.deal()), 1);
    // Rows of R: two tranche rows (R, S) a period. Shifting moves the first paying month on.
    const int32_t first = std::max(c.count, 1) + (c.shift ? 1 : 0);
    for (int32_t per = 1; per < first; ++per) {
      EXPECT_EQ(got[2 * (per - 1)][0], 0.0) << "month " << per << " pays R no principal";
      EXPECT_EQ(got[2 * (per - 1)][3], 200000.0) << "month " << per;
    }
    EXPECT_GT(got[2 * (first - 1)][0], 100.0) << "month " << first << " pays R principal";
  }
}

// Whole-run forms of a child-backed pool's drops: with shifted periods a pool that has payments
// before the cutoff (a positive count) drops a pool period paid on or before the cutoff, and a
// pool without any (count 0) drops none. AssetHost's four payments of 500,000 fall on pool
// periods 0 to 3, paid on the 25th of February to May 2024; period 0 keeps its flows in every
// form, so a cutoff of 25 March drops period 1 and one of 25 April periods 1 and 2.
TEST(PmtToPmtReremic, PeriodsPaidBeforeTheCutoffAreDropped) {
  struct Case {
    const char *why;
    int32_t count;    // the servicing record's payments before the cutoff
    int32_t cutoff;   // the deal's cutoff date
    double principal; // the converted run's principal over all periods
  } cases[] = {
      {"the host's pay dates, no cutoff", 1, 0, 2000000.0},
      {"the host's pay dates, cutoff on the second", 1, 20240325, 1500000.0},
      {"the host's pay dates, cutoff on the third", 1, 20240425, 1000000.0},
      {"the host's pay dates, cutoff before the first", 1, 20240201, 2000000.0},
      {"no payments before the cutoff, cutoff on the second", 0, 20240325, 2000000.0},
      {"no payments before the cutoff, cutoff on the third", 0, 20240425, 2000000.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent p("C KIDDEAL FNMA A 300000");
    ASSERT_NE(p.h, nullptr) << p.error();
    count_payments_before_cutoff(p, c.count, c.cutoff);
    cmop deal = p.deal();
    deal->run.pool_to_coll_shift = 1;
    p.h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&AssetHost::supply);
    p.h->ocmo_cashflows_force_conv2pmt = 1;
    ordinary_run(p.h, 1.0);
    ASSERT_EQ(handle_last_error(p.h), "");
    const mb &g = deal->v_groups[0]->run.gp_mb;
    double paid = 0.0;
    for (int32_t q = 1; q <= deal->vect_len; ++q) paid += g.mb_vprincipal[q];
    EXPECT_NEAR(paid, c.principal, 1e-6);
  }
}

namespace {

// REREMD's pool KIDDEAL in whole-run form (a full run converted to payment by payment, on the
// flows of AssetHost), paid period by period by direct calls after its first collateral period.
// With `shift` the whole-run flows' pay dates are then put so that pool periods 1 and 2 fall
// into collateral period 1 and pool period 3 into period 3 (`open_gap`): collateral period 2
// then holds no pool period.
struct GapInShiftedPeriods {
  ReremicParent p;
  cmop deal = nullptr;
  pool *pip = nullptr;
  mb *own = nullptr, *target = nullptr;

  GapInShiftedPeriods(bool shift, const std::string &head)
      : p("C KIDDEAL FNMA A 300000", head) {
    if (!p.h) return;
    start_months(p.h, 1.0);
    deal = p.deal();
    // The run converted to payment by payment takes the pool's whole-run flows.
    cm_collat_run(deal).cmo_pmt_prepay_fcn =
        reinterpret_cast<void (*)()>(&ocmo_cf_conv2pmt_prepay_fcn);
    p.h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&AssetHost::supply);
    deal->run.pool_to_coll_shift = shift ? 1 : 0;
    pip = child_pool(deal);
    own = cm_pmt2pmt_engine(deal, pip, true).block;
    target = shift ? cm_thread_get_shifted_pool_mbp(deal) : own;
  }

  // Collateral period `per` of the pool; CM_REREMIC_FAILED when the call raised an error.
  int32_t period(int32_t per) {
    int32_t lo = 0, hi = 0, got = CM_REREMIC_FAILED;
    if (ocmo_entry(p.h, "OCMO_TEST", [&] {
          got = cm_pmt_to_pmt_pip_cf_reremic(deal, pip, p.kid(), own, target, per, &lo, &hi);
        }) != 0)
      return CM_REREMIC_FAILED;
    return got;
  }

  // Puts the pool periods' pay dates so that collateral period 2 holds none; false when the
  // whole-run flows are missing.
  bool open_gap() {
    mb *f = cm_pmt2pmt_engine(deal, pip, false).full_run;
    if (!f || !f->mb_vpaydates) return false;
    const int32_t dates[] = {20240201, 20240215, 20240228, 20240415};
    std::copy(std::begin(dates), std::end(dates), f->mb_vpaydates);
    return true;
  }

  int32_t coll_period(int32_t q) const {
    const cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
    return cm_pool_per_to_coll_per(deal, pip, q, e.full_run->mb_vpaydates, e.full_run_n);
  }

  void own_swap_asset() {
    ocmo_entry(p.h, "OCMO_TEST", [&] { cm_malloc_piservp(deal, pip); });
    pip->pi_cmpiservp->serv_ref_pip = pip;
  }
};

constexpr char kCollatBalance[] = "DEFINE COLLAT SUM #C_BAL = LOAN(\"CURBAL\")\n";

} // namespace

// A pool that is its own swap asset closes its swap period only where a pool period was
// written: in a shifted collateral period that no pool period falls into, the collateral
// define-variables fill its work record without closing it (and so without reaching the
// swap-asset seam); unshifted, the period's pool period closes it, which raises the seam.
TEST(PmtToPmtReremic, AnEmptyShiftedPeriodDoesNotCloseTheSwapPeriod) {
  const struct {
    bool shift;
    const char *error; // "" when the period goes through
  } cases[] = {
      {true, ""},
      {false, "Swap-asset period end cm_swap_asset_curper_end of child-backed pool KIDDEAL is not "
              "supported yet"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shift);
    GapInShiftedPeriods g(c.shift, kCollatBalance);
    ASSERT_NE(g.p.h, nullptr) << g.p.error();
    ASSERT_EQ(g.period(1), CM_REREMIC_CELLS) << handle_last_error(g.p.h);
    if (c.shift) {
      ASSERT_TRUE(g.open_gap());
      ASSERT_EQ(g.coll_period(2), 1);
      ASSERT_EQ(g.coll_period(3), 3) << "collateral period 2 holds no pool period";
    }
    g.own_swap_asset();
    const int32_t got = g.period(2);
    EXPECT_EQ(handle_last_error(g.p.h), c.error);
    if (*c.error) continue;
    EXPECT_EQ(got, CM_REREMIC_CELLS);
    ASSERT_NE(g.target->mb_workp, nullptr);
    EXPECT_EQ(g.target->mb_workp->fx.w_per, 2) << "the define-variables' record is of the period";
  }
}

// In a shifted collateral period that no pool period falls into, the collateral
// define-variables fill the work record of the block on collateral periods, and an AS_TERMINATION
// redemption needs the pool's own record filled, which it values the pool from: with both, both
// are filled; with the redemption alone the pool's record; with neither, the pool's record is
// left alone.
TEST(PmtToPmtReremic, AnEmptyShiftedPeriodFillsTheRecordsItsReadersUse) {
  const struct {
    const char *why;
    bool definevars, as_termination;
  } cases[] = {
      {"define-variables and a termination", true, true},
      {"a termination alone", false, true},
      {"neither", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    GapInShiftedPeriods g(true, c.definevars ? kCollatBalance : "");
    ASSERT_NE(g.p.h, nullptr) << g.p.error();
    if (c.as_termination) cm_add_optredeem(g.deal, "TERM")->as_termination = 1;
    ASSERT_EQ(g.period(1), CM_REREMIC_CELLS) << handle_last_error(g.p.h);
    ASSERT_TRUE(g.open_gap());
    ASSERT_EQ(g.coll_period(3), 3);
    mb_work *pool_record = g.pip->run.pi_workp;
    ASSERT_NE(pool_record, nullptr);
    pool_record->fx.w_per = 0;
    ASSERT_EQ(g.period(2), CM_REREMIC_CELLS) << handle_last_error(g.p.h);
    EXPECT_EQ(g.pip->run.pi_workp, pool_record) << "the pool has its record back";
    EXPECT_EQ(pool_record->fx.w_per, c.as_termination ? 2 : 0);
    if (c.as_termination) {
      EXPECT_EQ(pool_record->fx.w_balance, g.target->mb_vbalance[2]) << "the period's cell";
    }
    if (c.definevars) {
      ASSERT_NE(g.target->mb_workp, nullptr);
      EXPECT_EQ(g.target->mb_workp->fx.w_per, 2);
    }
  }
}
