// The loss fixture deal run end to end through the public interface at 6 CPR: an asset-backed
// deal whose class tree puts the senior A above SUB (B, then the junior C) under ROOT. The
// collateral principal is allocated to ROOT, which then holds the collection account left after
// the bonds' interest; the one rule pays only half of it to A. The rest is lost to the bonds: after
// the rules each period the tree is written down to the collateral balance, the most junior
// class first, so C is written off before B and B before A. The expected amounts are worked out
// here from the collateral and the records themselves: A's principal is half the root's cash,
// each tranche earns its previous balance times its coupon over 1200, the bonds' balance is the
// collateral's after every period, and the class pseudo tranche SUB reports B and C together.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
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
    // The collection account reaches the root class after the bonds drew their interest.
    const double root_cash = m.mb_vprincipal[p] + m.mb_vinterest[p] - interest;
    const double paid_a = std::min(0.5 * root_cash, tr[1].balance);
    EXPECT_NEAR(rec[1][DSKIOFLD_PRINCIPAL], paid_a, 1e-6) << "half the root class's cash";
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

// The loss fixture's tree with its ground classes left to their defaults (LOSSRUN2), run with a
// default rate in the run's assumptions: the pools default, the losses reach the group, and the
// tree writes the bonds down to the collateral balance, C first, then B.
namespace {

// The monthly default rate (MDR) of a 12 % CDR by the standard formula MDR = 1 - (1 - CDR)^(1/12)
// (SIFMA Uniform Practices, chapter SF, Standard Formulas: default rates).
constexpr double kMdrOf12Cdr = 0.010596241035318976;
constexpr int32_t kClassFromKeyword = 6; // FROM CLASS

classp class_named(cmop deal, const char *name) {
  for (int32_t i = 1; i <= deal->items.cmo_nclasses; ++i)
    if (std::string(cm_longname(&deal->items.cmo_vclasses[i]->class_name)) == name)
      return deal->items.cmo_vclasses[i];
  return nullptr;
}

const payrule *block_of_section(cmop deal, const char *section) {
  for (const payrule *b = deal->items.rules.main->ps_blocks; b; b = b->pb_next)
    if (b->pb_section && std::string(b->pb_section) == section) return b;
  return nullptr;
}

} // namespace

TEST(LossRun2, GroundClassesTakeTheirDefaultsAndARuleWithoutFromTakesItsClass) {
  OpenedDeal d("LOSSRUN2");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  for (const char *name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    const classp c = class_named(deal, name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->class_writedown_bal, CMO_WDBAL_PRORATA);
    EXPECT_EQ(c->class_writedown_prorata_basis, 1) << "CURBAL";
  }
  EXPECT_EQ(class_named(deal, "SUB")->class_writedown_prorata_basis, 1) << "from ROOT";
  const payrule *b = block_of_section(deal, "WITHOUT_FROM");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->pb_from, nullptr) << "the class that pays the rule is its source";
  EXPECT_EQ(b->pb_from->pr_subtype, kClassFromKeyword);
  ASSERT_GE(b->pb_from->pr_nsegs, 1);
  ASSERT_NE(b->pb_from->pr_segs[0], nullptr);
  EXPECT_STREQ(cm_longname(&b->pb_from->pr_segs[0]->pra_trname), "B");
}

TEST(LossRun2, ADefaultRateLosesCollateralThatTheTreeWritesDownJuniorFirst) {
  OpenedDeal d("LOSSRUN2");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  LossAssumptions loss;
  loss.apply(d.h, true);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  EXPECT_EQ(deal->run.run_def_type, kLossTypeCdr);
  const std::vector<double> &surplus = cm_cur_scen_dskiop(deal)->scen_surplus;
  const mb &m = deal->v_groups[0]->run.gp_mb;
  Tranche tr[4] = {{0, 0}, {7.0, 6'000'000}, {8.0, 2'500'000}, {9.0, 1'500'000}};
  double lost = 0.0, written_down = 0.0;
  const int32_t first = deal->clock.startper;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const int32_t p = per - first + 1;
    // The collateral balance falls by more than the principal collected once the first
    // defaults liquidate, a recovery lag after they default.
    const double collateral_loss = m.mb_vbalance[p - 1] - m.mb_vbalance[p] - m.mb_vprincipal[p];
    EXPECT_NEAR(collateral_loss, m.mb_vlossprincipal[p] - m.mb_vrecovprincipal[p], 1e-4)
        << "the liquidated principal less its recovery";
    if (p <= loss.recovery_months) {
      EXPECT_EQ(m.mb_vlossprincipal[p], 0.0) << "nothing liquidates within the lag";
      EXPECT_NEAR(collateral_loss, 0.0, 1e-6);
    }
    lost += collateral_loss;
    std::vector<double> rec[4];
    double bonds_before = 0.0, bonds = 0.0, principal = 0.0, interest = 0.0;
    for (int32_t t = 1; t <= 3; ++t) {
      rec[t] = record(deal, t, per);
      EXPECT_NEAR(rec[t][DSKIOFLD_INTEREST], tr[t].balance * tr[t].coupon / 1200.0, kTol) << t;
      bonds_before += tr[t].balance;
      bonds += rec[t][DSKIOFLD_BALANCE];
      principal += rec[t][DSKIOFLD_PRINCIPAL];
      interest += rec[t][DSKIOFLD_INTEREST];
    }
    EXPECT_NEAR(principal + interest + surplus[per], m.mb_vprincipal[p] + m.mb_vinterest[p], 1e-4)
        << "the collateral's cash is paid out";
    EXPECT_NEAR(bonds, m.mb_vbalance[p], 1e-4) << "written down to the collateral balance";
    // What the bonds lose beyond their principal is the period's writedown: C's while C has
    // a balance to take it, and B keeps its balance less its principal meanwhile.
    const double writedown = bonds_before - principal - bonds;
    EXPECT_GE(writedown, -1e-6);
    written_down += writedown;
    const double c_left = tr[3].balance - rec[3][DSKIOFLD_PRINCIPAL];
    if (c_left >= writedown + 0.005) {
      EXPECT_NEAR(rec[3][DSKIOFLD_BALANCE], c_left - writedown, 1e-4);
      EXPECT_NEAR(rec[2][DSKIOFLD_BALANCE], tr[2].balance - rec[2][DSKIOFLD_PRINCIPAL], 1e-4);
    }
    for (int32_t t = 1; t <= 3; ++t) tr[t].balance = rec[t][DSKIOFLD_BALANCE];
  }
  // The first period's defaults liquidate a lag later: the monthly default rate of the 12 CDR
  // on the starting balance, of which the severity's 40 % is lost.
  const int32_t liquidated = 1 + loss.recovery_months;
  EXPECT_NEAR(m.mb_vlossprincipal[liquidated], kMdrOf12Cdr * m.mb_vbalance[0], 1e-4);
  EXPECT_NEAR(m.mb_vrecovprincipal[liquidated], 0.6 * m.mb_vlossprincipal[liquidated], 1e-4);
  EXPECT_GT(lost, 100'000.0) << "the pools defaulted";
  // The bonds are written down by the losses and by the principal that paid their interest
  // while the defaulted loans' interest was missing.
  EXPECT_GE(written_down, lost - 1e-3) << "every loss written down";
}

TEST(LossRun2, WithoutALossTypeThePoolsDoNotDefault) {
  OpenedDeal d("LOSSRUN2");
  ASSERT_NE(d.h, nullptr);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  EXPECT_EQ(deal->run.run_def_type, 0);
  const mb &m = deal->v_groups[0]->run.gp_mb;
  for (int32_t p = 1; p <= deal->clock.endper - deal->clock.startper + 1; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(m.mb_vbalance[p - 1] - m.mb_vbalance[p], m.mb_vprincipal[p], 1e-6);
    EXPECT_EQ(m.mb_vlossprincipal[p], 0.0);
  }
}

TEST(LossRun2, ALossTypeWithoutItsVectorsIsRefused) {
  OpenedDeal d("LOSSRUN2");
  ASSERT_NE(d.h, nullptr);
  LossAssumptions loss;
  loss.apply(d.h, false);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_NE(d.last_error().find("cfa_loss_vseverity  vector should be allocated"),
            std::string::npos)
      << d.last_error();
}
