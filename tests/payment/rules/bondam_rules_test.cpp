// Bond amortisation rules on hand-set group values of collateral period 2: RPL netted against
// LPL, the turbo steps over three rate bands, RPL, LPL and FCP re-classified, a negative net loss
// turned into RPL over the groups under the root group, the switches that bring the rules into
// play, and the parts still missing. Group 1 (and group 2 where a case needs it) holds the
// collateral; group 1 has three bands.
#include "payment/rules/bondam_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "api/handle/engine_install.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/posting_fixture.h"
#include "collateral/groups/xrs_bands.h"
#include "deal/items/classes.h"
#include "deal/items/define_fields.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kP = 2; // the collateral period
constexpr int32_t kRpl = CMO_COLL_P_REC_PREVLOSS;
constexpr int32_t kLpl = CMO_COLL_P_LOSS_PREVLIQ;
constexpr int32_t kFcp = CMO_COLL_P_FC_PROFIT;

struct Bondam : PoolPosting {
  xrs_band bands[3] = {};
  xrs_band *table[CMO_GP_XRS_SLOTS] = {&bands[0], &bands[1], &bands[2]};

  void SetUp() override {
    cm_install_engine_services(); // the group-tree refresh's standard reset and collect
    PoolPosting::SetUp();
    for (xrs_band &b : bands)
      for (double *&v : b.xrs_v) v = cmo_alloc_vector<double>(deal, kCells);
    g1->gp_vxrs = table;
    g1->gp_nxrs = 3;
    // Groups holding collateral are ground groups, which the group-tree refresh leaves alone.
    for (group *g : {g1, g2}) g->gp_skip |= 2;
    g1->gp_flags |= CMO_GP_HOLDS_POOLS;
    deal->clock.collatper = kP;
    deal->define.rpl_method = std::make_unique<cmo_rpl_method>();
    deal->closing_sched_flag = 1;
  }
  void TearDown() override {
    for (xrs_band &b : bands)
      for (double *&v : b.xrs_v) cmo_release(deal, v);
    g1->gp_vxrs = nullptr;
    g1->gp_nxrs = 0;
    PoolPosting::TearDown();
  }
  // The state of SetUp again for the next case of a table: no band or group values, no
  // override items, a method record without methods.
  void fresh() {
    for (xrs_band &b : bands)
      for (double *v : b.xrs_v) std::fill(v, v + kCells, 0.0);
    for (group *g : {g1, g2}) {
      for (double *&v : g->GP_vp_misc) {
        cmo_release(deal, v);
        v = nullptr;
      }
      mb &b = g->run.gp_mb;
      for (double *v : {b.mb_vprincipal, b.mb_vschedprincipal, b.mb_vrecovprincipal,
                        b.mb_vlossprincipal, b.mb_vinterest, b.mb_vlossinterest})
        if (v) v[kP] = 0.0;
    }
    g2->gp_flags &= ~CMO_GP_HOLDS_POOLS;
    deal->define.rpl_method = std::make_unique<cmo_rpl_method>();
    deal->closing_sched_flag = 1;
    deal->settings.negloss_as_rpl = 0;
    deal->grp.cmo_root_group = nullptr;
  }
  cmo_rpl_method &m() { return *deal->define.rpl_method; }
  double item(group *g, int32_t code) {
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_coll_p_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb); }), 0)
        << d.msg();
    return v;
  }
  double interest(group *g, int32_t code) {
    return cm_coll_i_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb);
  }
  // An override item (RPL, FCP, LPL) of group 1 with its three band values.
  void set_override(int32_t code, double value, std::vector<double> per_band) {
    double *v = g1->GP_vp_misc[code - CMO_COLL_P_REC_PREVLOSS];
    if (!v) v = cm_coll_p_misc_alloc(deal, g1, code);
    v[kP] = value;
    for (size_t i = 0; i < per_band.size(); ++i) bands[i].xrs_v[code][kP] = per_band[i];
  }
  std::vector<double> band_values(int32_t code) {
    return {bands[0].xrs_v[code][kP], bands[1].xrs_v[code][kP], bands[2].xrs_v[code][kP]};
  }
  int phase(int32_t n) { return d.run([&] { cm_handle_bondam_rules(deal, n); }); }
};

// Netting leaves the larger of RPL and LPL less the smaller, and the bands of the side left
// less the other side's band values; equal amounts leave both 0 and the bands untouched.
TEST_F(Bondam, NettingRplAgainstLpl) {
  struct Case {
    double rpl, lpl;
    std::vector<double> rpl_bands, lpl_bands;
    double new_rpl, new_lpl;
    std::vector<double> new_rpl_bands, new_lpl_bands;
  } cases[] = {
      {100, 30, {60, 40, 0}, {10, 20, 0}, 70, 0, {50, 20, 0}, {10, 20, 0}},
      {30, 100, {10, 20, 0}, {60, 40, 0}, 0, 70, {10, 20, 0}, {50, 20, 0}},
      {50, 50, {30, 20, 0}, {20, 30, 0}, 0, 0, {30, 20, 0}, {20, 30, 0}},
  };
  for (const Case &c : cases) {
    fresh();
    SCOPED_TRACE(c.rpl);
    set_override(kRpl, c.rpl, c.rpl_bands);
    set_override(kLpl, c.lpl, c.lpl_bands);
    m().rpl_net_with_lpl = 1;
    ASSERT_EQ(phase(2), 0) << d.msg();
    EXPECT_DOUBLE_EQ(item(g1, kRpl), c.new_rpl);
    EXPECT_DOUBLE_EQ(item(g1, kLpl), c.new_lpl);
    EXPECT_EQ(band_values(kRpl), c.new_rpl_bands);
    EXPECT_EQ(band_values(kLpl), c.new_lpl_bands);
  }
}

// TURBO_AMB gives the whole item to band 1; TURBO_NON_PO spreads band 0's share of RPL over the
// other bands in their proportions, or gives it to band 1 when band 0 held it all.
TEST_F(Bondam, TurboSteps) {
  struct Case {
    int32_t code;
    bool non_po;
    std::vector<double> before, after;
  } cases[] = {
      {kRpl, false, {30, 50, 20}, {0, 100, 0}},
      {kLpl, false, {30, 50, 20}, {0, 100, 0}},
      {kRpl, true, {25, 45, 30}, {0, 60, 40}},
      {kRpl, true, {100, 0, 0}, {0, 100, 0}},
  };
  for (const Case &c : cases) {
    fresh();
    set_override(c.code, 100, c.before);
    m().rpl_turbo_amb = !c.non_po && c.code == kRpl;
    m().lpl_turbo_amb = !c.non_po && c.code == kLpl;
    m().rpl_turbo_non_po = c.non_po;
    ASSERT_EQ(phase(2), 0) << d.msg();
    const std::vector<double> after = band_values(c.code);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(after[i], c.after[i], 1e-9) << c.code << " " << c.non_po << " " << i;
    EXPECT_DOUBLE_EQ(item(g1, c.code), 100);
  }
}

// RPL of 100 (bands 60 and 40) re-classified: its principal target rises by it, band by band;
// as a negative loss the bands' NET_LOSS falls by their RPL; as cash it is only removed; as
// interest the group's interest rises. RPL is 0 afterwards.
TEST_F(Bondam, RplReclassified) {
  struct Case {
    int32_t treat, target;
    bool interest;
  } cases[] = {
      {1, CMO_COLL_P_RECOVERED, false}, {2, CMO_COLL_P_PREPAID, false}, {3, -1, false},
      {4, CMO_COLL_P_SCHEDULED, false}, {5, -1, true},
  };
  for (const Case &c : cases) {
    fresh();
    SCOPED_TRACE(c.treat);
    set_override(kRpl, 100, {60, 40, 0});
    m().rpl_treat = c.treat;
    const double before = c.target >= 0 ? item(g1, c.target) : 0.0;
    const double int_before = interest(g1, CMO_COLL_I_TOTAL);
    ASSERT_EQ(phase(2), 0) << d.msg();
    EXPECT_EQ(item(g1, kRpl), 0);
    EXPECT_EQ(band_values(kRpl), (std::vector<double>{0, 0, 0}));
    if (c.target >= 0) {
      EXPECT_DOUBLE_EQ(item(g1, c.target) - before, 100);
      EXPECT_EQ(band_values(c.target), (std::vector<double>{60, 40, 0}));
    }
    const std::vector<double> net_loss = band_values(CMO_COLL_P_NET_LOSS);
    const std::vector<double> no_loss{0, 0, 0}, lower_loss{-60, -40, 0};
    EXPECT_EQ(net_loss, c.treat == 1 ? lower_loss : no_loss);
    EXPECT_DOUBLE_EQ(interest(g1, CMO_COLL_I_TOTAL) - int_before, c.interest ? 100 : 0);
  }
}

// LPL of 50 (bands 20 and 30) taken off RECOVERED (the bands' NET_LOSS rising by their LPL) or
// off PREPAID; with the additional loss it also becomes the additional delinquency net loss.
// The group's NET_LOSS follows from both. FCP of 40 joins the interest and leaves the loss
// interest.
TEST_F(Bondam, LplAndFcpReclassified) {
  struct Case {
    int32_t treat, off;
    double addl, net_loss;
  } cases[] = {
      {1, CMO_COLL_P_RECOVERED, 0, 50}, // NET_LOSS is the loss less the recovery
      {2, CMO_COLL_P_PREPAID, 0, 0},
      {3, CMO_COLL_P_PREPAID, 50, 50},
  };
  for (const Case &c : cases) {
    fresh();
    SCOPED_TRACE(c.treat);
    set_override(kLpl, 50, {20, 30, 0});
    m().lpl_treat = c.treat;
    const double off_before = item(g1, c.off), loss_before = item(g1, CMO_COLL_P_NET_LOSS);
    ASSERT_EQ(phase(2), 0) << d.msg();
    EXPECT_EQ(item(g1, kLpl), 0);
    EXPECT_DOUBLE_EQ(item(g1, c.off) - off_before, -50);
    EXPECT_EQ(band_values(c.off), (std::vector<double>{-20, -30, 0}));
    EXPECT_DOUBLE_EQ(item(g1, CMO_COLL_P_NET_LOSS_ADD), c.addl);
    EXPECT_DOUBLE_EQ(item(g1, CMO_COLL_P_NET_LOSS) - loss_before, c.net_loss);
    const bool loss_bands = c.treat != 2;
    EXPECT_EQ(band_values(CMO_COLL_P_NET_LOSS),
              loss_bands ? (std::vector<double>{20, 30, 0}) : (std::vector<double>{0, 0, 0}));
  }
  fresh();
  set_override(kFcp, 40, {40, 0, 0});
  m().fcp_treat_as_misc_interest = 1;
  const double total = interest(g1, CMO_COLL_I_TOTAL), lossint = interest(g1, CMO_COLL_I_LOSSINT);
  ASSERT_EQ(phase(2), 0) << d.msg();
  EXPECT_EQ(item(g1, kFcp), 0);
  EXPECT_EQ(band_values(kFcp), (std::vector<double>{0, 0, 0}));
  EXPECT_DOUBLE_EQ(interest(g1, CMO_COLL_I_TOTAL) - total, 40);
  EXPECT_DOUBLE_EQ(interest(g1, CMO_COLL_I_LOSSINT) - lossint, -40);
}

// TREAT_NEGLOSS_AS_RPL with groups 1 and 2 under root group 0: NET_LOSS -30 and +10 nets to 20,
// r = 2/3, and group 1 gets RPL 20 with RECOVERED 20 lower; -10 against +10 changes nothing.
TEST_F(Bondam, NegativeNetLossAsRpl) {
  struct Case {
    double recovered1, loss2, rpl1;
  } cases[] = {{30, 10, 20}, {10, 10, 0}};
  for (const Case &c : cases) {
    fresh();
    SCOPED_TRACE(c.recovered1);
    group *g0 = nullptr;
    ASSERT_EQ(d.run([&] { g0 = cm_setup_group(deal, 0); }), 0) << d.msg();
    int16_t subs[] = {1, 2};
    g0->gp_nsubgroups = 2;
    g0->gp_vsubgroups = subs;
    deal->grp.cmo_root_group = g0;
    g2->gp_flags |= CMO_GP_HOLDS_POOLS;
    g1->run.gp_mb.mb_vrecovprincipal[kP] = c.recovered1;
    g1->run.gp_mb.mb_vprincipal[kP] = c.recovered1;
    g2->run.gp_mb.mb_vlossprincipal[kP] = c.loss2;
    deal->closing_sched_flag = 0;
    deal->settings.negloss_as_rpl = 1;
    ASSERT_EQ(item(g1, CMO_COLL_P_NET_LOSS), -c.recovered1);
    const double recovered = item(g1, CMO_COLL_P_RECOVERED);
    ASSERT_EQ(phase(2), 0) << d.msg();
    EXPECT_NEAR(item(g1, kRpl), c.rpl1, 1e-9);
    EXPECT_NEAR(item(g1, CMO_COLL_P_RECOVERED), recovered - c.rpl1, 1e-9);
    EXPECT_EQ(item(g2, kRpl), 0);
    g0->gp_vsubgroups = nullptr;
    g0->gp_nsubgroups = 0;
  }
}

// The rules run only with a method record and one of their switches; the parts not built yet
// stop with their names.
TEST_F(Bondam, SwitchesAndMissingParts) {
  set_override(kRpl, 100, {60, 40, 0});
  m().rpl_treat = 3;
  deal->closing_sched_flag = 0;
  ASSERT_EQ(phase(2), 0) << d.msg();
  EXPECT_EQ(item(g1, kRpl), 100) << "no switch";
  deal->coll.forb_recovery_rpl = 1;
  ASSERT_EQ(phase(1), 0) << d.msg();
  EXPECT_EQ(item(g1, kRpl), 100) << "phase 1 keeps the period's values";
  ASSERT_EQ(phase(2), 0) << d.msg();
  EXPECT_EQ(item(g1, kRpl), 0);

  set_override(kRpl, 100, {60, 40, 0});
  m().rpl_always_reduce_loss_accum = 1;
  EXPECT_NE(phase(2), 0);
  EXPECT_NE(d.msg().find("grp_delinq_loss_accm is not supported yet"), std::string::npos)
      << d.msg();
  m().rpl_always_reduce_loss_accum = 0;

  cmo_class root;
  deal->items.cmo_root_classp = &root;
  m().rpl_writeup = 1;
  set_override(kRpl, 0, {0, 0, 0});
  EXPECT_EQ(phase(3), 0) << "no RPL in the period: nothing to write up, " << d.msg();
  deal->items.cmo_root_classp = nullptr;
  EXPECT_EQ(phase(3), 0) << "without a root class there is nothing to write up";
}

} // namespace
