// The clustering of a deal's pools: pools of equal keys become one "WA%02d%4.4d" pool holding the
// sum of their balances and keeping its members; the examples of the key rules (the default
// gross-rate bands, remaining-term break points given from the top, a remaining-term width, a
// count of gross-rate clusters); pools that cannot be clustered follow unchanged; and the
// driver's modes on a deal with pools.
#include "collateral/clustering/cluster_pools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/clusterable_expr.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "collateral/clustering/swap_asset_order.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/stepup_schedule.h"
#include "deal/items/student_loan.h"
#include "parser/collateral/prefund_keywords.h"
#include "parser/front/expr_prepare.h"
#include "parser/features/arm_stages.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

struct ClusterDeal : PoolDeal {
  // A group-1 pool of 100000 at the gross rate (fee 0.5) and remaining term given.
  pool *add_rate(const char *name, double gross, int32_t remterm = 300) {
    const int32_t age = 360 - remterm;
    return add({name, 1, 100000.0, 1.0, gross - 0.5, 0.5, 360, remterm, age, 100.0, 100.0});
  }
  void cluster() { ASSERT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg(); }
  // The deal's pools in order, as the names of their members (each cluster's members newest
  // first, "" for a pool that is no cluster).
  std::vector<std::string> clusters() const {
    std::vector<std::string> out;
    for (const pool *p = deal->run.pools; p; p = p->pi_next) {
      std::string names;
      if (p->pi_clusterp)
        for (const pool *m = p->pi_clusterp->picl_members; m; m = m->pi_next)
          names += std::string(names.empty() ? "" : " ") + m->pi_pnum;
      out.push_back(std::string(p->pi_pnum) + ":" + names);
    }
    return out;
  }
  void SetUp() override {
    PoolDeal::SetUp();
    deal->cluster->cluster_with_details = 1;
  }
  // Frees every pool of the deal.
  void clear() {
    while (pool *p = deal->run.pools) {
      deal->run.pools = p->pi_next;
      cm_free_pip(deal, p);
    }
    last = nullptr;
  }
};

using Clusters = std::vector<std::string>;

TEST_F(ClusterDeal, EqualKeysMakeOnePoolThatSumsAndKeepsItsMembers) {
  add_rate("P1", 6.0);
  add_rate("P2", 6.0)->pi_factor = 0.5;
  add({"Q1", 2, 100000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:P2 P1", "WA020001:Q1"}));
  EXPECT_DOUBLE_EQ(deal->run.pools->pi_curbal, 150000.0);
  EXPECT_DOUBLE_EQ(deal->run.pools->pi_origbal, 200000.0);
  EXPECT_DOUBLE_EQ(deal->run.pools->pi_factor, 0.75);
  EXPECT_EQ(deal->run.pools->pi_groupno, 1);
}

// sqrt(2 x 8.0) - sqrt(2 x 4.5) = 1: no bands; with 8.5 it is above 1 and the bands (2, 4.5]
// and (8, 12.5] apply; a deal that applied them once keeps them, so 4.5 and 8.0 then part.
TEST_F(ClusterDeal, TheDefaultRateBandsSplitWidelySpreadRatesForGood) {
  struct Case {
    double high;
    uint8_t bands_before;
    Clusters expected;
    uint8_t bands_after;
  } cases[] = {
      {8.0, 0, {"WA010001:HIGH LOW"}, 0},
      {8.5, 0, {"WA010001:LOW", "WA010002:HIGH"}, 1},
      {8.0, 1, {"WA010001:LOW", "WA010002:HIGH"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.high);
    clear();
    deal->clus.default_rate_bands = c.bands_before;
    add_rate("LOW", 4.5);
    add_rate("HIGH", c.high);
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    EXPECT_EQ(deal->clus.default_rate_bands, c.bands_after);
  }
}

TEST_F(ClusterDeal, RemainingTermBreakPointsAreGivenFromTheTop) {
  int32_t breaks[] = {360, 240, 180};
  deal->cluster->cluster_nremterms = 3;
  deal->cluster->cluster_vremterms = breaks;
  add_rate("R170", 6.0, 170);
  add_rate("R200", 6.0, 200);
  add_rate("R300", 6.0, 300);
  add_rate("R180", 6.0, 180);
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:R180 R170", "WA010002:R200", "WA010003:R300"}));
}

TEST_F(ClusterDeal, ARemainingTermWidthKeepsTermsWithinItTogether) {
  struct Case {
    int32_t second;
    size_t clusters;
  } cases[] = {{111, 1}, {112, 2}};
  for (const Case &c : cases) {
    int32_t width[] = {12};
    deal->cluster->cluster_nremterms = -1;
    deal->cluster->cluster_vremterms = width;
    add_rate("A", 6.0, 100);
    add_rate("B", 6.0, c.second);
    cluster();
    EXPECT_EQ(clusters().size(), c.clusters) << c.second;
    deal->cluster->cluster_vremterms = nullptr;
    clear();
  }
}

TEST_F(ClusterDeal, ACountOfGrossRateClustersSplitsAtTheWidestGap) {
  deal->cluster->cluster_ngrossrates = 2;
  add_rate("R50", 5.0);
  add_rate("R70", 7.0);
  add_rate("R51", 5.1);
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:R51 R50", "WA010002:R70"}));
}

TEST_F(ClusterDeal, PoolsThatCannotBeClusteredFollowInTheirOrder) {
  add_rate("NEG1", 6.0)->pi_noamort_mos = -1;
  add_rate("P1", 6.0);
  add_rate("NEG2", 6.0)->pi_noamort_mos = -2;
  add_rate("P2", 6.0);
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:P2 P1", "NEG1:", "NEG2:"}));
}

// The caller's cash-flow-type key replaces the pool's cash-flow type: pools of one type part by
// the callback's keys, pools of different types with one key stay together, and the callback
// sees the deal's public handle.
struct CftypeCalls {
  static inline const OCMO *handle = nullptr;
  static inline int32_t calls = 0;
  static int32_t key(OCMO *h, pool *p) {
    handle = h;
    ++calls;
    return p->pi_pnum[0] == 'A' ? 1 : 2;
  }
};

TEST_F(ClusterDeal, TheCallersCashFlowTypeKeyReplacesThePoolsType) {
  CftypeCalls::calls = 0;
  deal->cluster->cluster_user_cftype_fcn = reinterpret_cast<ocmo_callback_fcn>(&CftypeCalls::key);
  add_rate("A1", 6.0);
  add_rate("B1", 6.0);
  add_rate("A2", 6.0)->pi_cftype = 7;
  add_rate("B2", 6.0)->pi_cftype = 9;
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:A2 A1", "WA010002:B2 B1"}));
  EXPECT_EQ(CftypeCalls::calls, 4) << "once for every pool";
  EXPECT_EQ(CftypeCalls::handle, deal->ocmop);
}

// Gives the pool a servicing record that references `ref` (itself for a reference asset).
void references(cmop deal, pool *p, pool *ref) { cm_malloc_piservp(deal, p)->serv_ref_pip = ref; }

// A referenced asset that stands behind its swap asset in the clustered list moves directly in
// front of it; the rearrangement runs when a clusterable pool is a swap asset.
TEST_F(ClusterDeal, ReferencedAssetsComeBeforeTheirSwapsAfterClustering) {
  const struct {
    const char *what;
    int8_t q1_category;
    Clusters expected;
  } cases[] = {
      {"a clusterable swap asset", CMO_POOL_CAT_SWAP,
       {"WA010001:Q2", "WA010002:Q1", "R1:", "SW:", "X:"}},
      {"no clusterable swap asset", 0, {"WA010001:Q2 Q1", "SW:", "R1:", "X:"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pool *sw = add_rate("SW", 6.0);
    pool *r1 = add_rate("R1", 6.0);
    add_rate("X", 6.0)->pi_noamort_mos = -1;
    add_rate("Q1", 6.0)->pi_category = c.q1_category;
    add_rate("Q2", 6.0);
    sw->pi_noamort_mos = r1->pi_noamort_mos = -1; // both stay apart
    ASSERT_EQ(d.run([&] {
      references(deal, sw, r1);
      references(deal, r1, r1);
    }), 0) << d.msg();
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    clear();
  }
}

// The rearrangement on a list by hand: each referenced asset goes directly in front of its swap,
// one already in front stays, and a second pass finds nothing to move; a reference that is not on
// the list, or that does not reference itself, is a fatal error.
TEST_F(ClusterDeal, SwapAssetRearrangement) {
  pool *s1 = add_rate("S1", 6.0);
  add_rate("X", 6.0);
  pool *r1 = add_rate("R1", 6.0);
  pool *r0 = add_rate("R0", 6.0), *s0 = add_rate("S0", 6.0);
  pool *s2 = add_rate("S2", 6.0), *r2 = add_rate("R2", 6.0);
  ASSERT_EQ(d.run([&] {
    for (auto [p, r] : {std::pair{s1, r1}, {r1, r1}, {r0, r0}, {s0, r0}, {s2, r2}, {r2, r2}})
      references(deal, p, r);
  }), 0) << d.msg();
  const Clusters moved{"R1:", "S1:", "X:", "R0:", "S0:", "R2:", "S2:"};
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(d.run([&] { cm_cluster_rearrange_swap_asset(deal, &deal->run.pools); }), 0)
        << d.msg();
    EXPECT_EQ(clusters(), moved);
  }
  clear();

  const struct {
    const char *what;
    bool ref_on_list, ref_marked;
    const char *message;
  } errors[] = {
      {"reference not on the list", false, true,
       "Asset referenced by asset \"SW\" is not not found in clustered pip_list"},
      {"reference not marked", true, false,
       "Asset \"REF\" is referenced by another asset, but not setup as so in clustered pip_list"},
  };
  for (const auto &e : errors) {
    SCOPED_TRACE(e.what);
    add_rate("P", 6.0);
    pool *sw = add_rate("SW", 6.0);
    pool *ref = e.ref_on_list ? add_rate("REF", 6.0) : make({"REF", 1, 1.0, 1.0, 5.5, 0.5, 360,
                                                            300, 60, 100.0, 100.0});
    ASSERT_EQ(d.run([&] {
      references(deal, sw, ref);
      if (e.ref_marked) references(deal, ref, ref);
    }), 0) << d.msg();
    EXPECT_NE(d.run([&] { cm_cluster_rearrange_swap_asset(deal, &deal->run.pools); }), 0);
    EXPECT_EQ(d.msg(), e.message);
    EXPECT_EQ(clusters(), (e.ref_on_list ? Clusters{"P:", "SW:", "REF:"} : Clusters{"P:", "SW:"}))
        << "the list stays as it was";
    if (!e.ref_on_list) cm_free_pip(deal, ref);
    clear();
  }
}

// The clusters of one value of a setting.
struct SettingCase {
  const char *what;
  int32_t setting;
  Clusters expected;
};

// Gives the pool a penalty schedule of periods 0 to 6, free from period 6: every
// period of type `type` at `pct` percent, the free last period 0.
pool *with_penalty(cmop deal, pool *p, int32_t type, double pct, int32_t free_from = 6) {
  ymp *y = p->pi_ymp = cmo_alloc_record<ymp>(deal);
  y->ym_n = 6;
  y->free_from = free_from;
  y->ym_flags = cmo_alloc_vector<int32_t>(deal, 7);
  y->ym_penalties = cmo_alloc_vector<double>(deal, 7);
  for (int32_t i = 0; i < 6; ++i) {
    y->ym_flags[i] = type;
    y->ym_penalties[i] = pct;
  }
  y->ym_flags[6] = 0;
  y->ym_penalties[6] = 0.0;
  return p;
}

TEST_F(ClusterDeal, PenaltySchedulesAreKeyedAsTheSettingsSay) {
  const SettingCase cases[] = {
      // By type from the loan's age: percentages of any size share a key, yield maintenance has
      // its own, and a schedule that ran out (free from 3 at age 2) keys as none.
      {"types", 0, {"WA010001:ENDED NONE", "WA010002:PCT2 PCT1", "WA010003:YM"}},
      // The whole schedule: every schedule is its own. ENDED's periods before its end read as
      // PCT1's (the same id), and its earlier end puts it first.
      {"detail", 1,
       {"WA010001:NONE", "WA010002:ENDED", "WA010003:PCT1", "WA010004:YM", "WA010005:PCT2"}},
      // Kept apart: the loans with penalties follow unclustered.
      {"apart", 2, {"WA010001:NONE", "PCT1:", "YM:", "PCT2:", "ENDED:"}},
  };
  for (const SettingCase &c : cases) {
    SCOPED_TRACE(c.what);
    deal->cluster->cluster_prepaypenalty = c.setting;
    deal->coll.has_ym_penalty = 1;
    with_penalty(deal, add_rate("PCT1", 6.0, 358), CMO_YM_PCT, 5.0);
    with_penalty(deal, add_rate("YM", 6.0, 358), CMO_YM_YM, 0.0);
    add_rate("NONE", 6.0, 358);
    with_penalty(deal, add_rate("PCT2", 6.0, 358), CMO_YM_PCT, 9.0);
    with_penalty(deal, add_rate("ENDED", 6.0, 358), CMO_YM_PCT, 5.0, 3);
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    clear();
  }
}

// Penalty formulas on one percentage schedule: months-of-gross-interest formulas share a key
// whatever their terms (they are averaged), another YM_FORMULA keys by its text, and a lock-out
// formula parts its loans also where the schedule has run out (LOCKEND: free from 3 at age 2),
// since it keeps that schedule in force.
TEST_F(ClusterDeal, PenaltyFormulasAreKeyedByTextUnlessTheyAreAveraged) {
  deal->coll.has_ym_penalty = 1;
  const struct {
    const char *name;
    const char *ym_formula, *lockout;
    int32_t free_from;
  } loans[] = {{"G12", "LOANYM(\"MOS_GROSS_INT\",12,5.5)", "", 6},
               {"TXT", "CURMONTH>2", "", 6},
               {"LOCK", "", "CURMONTH>2", 6},
               {"G6", "LOANYM(\"MOS_GROSS_INT\",6,7.0)", "", 6},
               {"LOCKEND", "", "CURMONTH>2", 3},
               {"PLAIN", "", "", 6}};
  for (const auto &l : loans) {
    pool *p = with_penalty(deal, add_rate(l.name, 6.0, 358), CMO_YM_PCT, 5.0, l.free_from);
    ASSERT_EQ(d.run([&] {
      if (*l.ym_formula) p->pi_ymp->ym_formula = cm_pars_expr_str(deal, l.ym_formula);
      if (*l.lockout) p->pi_ymp->lockout_when = cm_pars_expr_str(deal, l.lockout);
    }), 0) << d.msg();
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:G6 G12", "WA010002:PLAIN", "WA010003:TXT",
                                  "WA010004:LOCKEND", "WA010005:LOCK"}));
  // Equal balances: 9 months at (66 + 42) / 18 = 6.0, carried as 9 and 54.
  int32_t n = 0;
  double values[CM_CLUSTERABLE_NVALUES] = {};
  ASSERT_EQ(cm_expr_is_clusterable(deal, deal->run.pools->pi_ymp->ym_formula, nullptr, &n, values),
            1);
  EXPECT_DOUBLE_EQ(values[0], 9.0);
  EXPECT_DOUBLE_EQ(values[1], 54.0);
}

TEST_F(ClusterDeal, DrawingLoansAreKeyedAsTheSettingsSay) {
  const SettingCase cases[] = {
      // Whether the loan still draws at its age 2 (draw terms 10 and 20; 1 has ended).
      {"drawing", 0, {"WA010001:ENDED NONE", "WA010002:D20 D10"}},
      // Exactly by age and end of the draw period.
      {"exact", 1, {"WA010001:ENDED NONE", "WA010002:D10", "WA010003:D20"}},
      // Kept apart: every loan with a draw period follows unclustered.
      {"apart", 2, {"WA010001:NONE", "D10:", "D20:", "ENDED:"}},
  };
  for (const SettingCase &c : cases) {
    SCOPED_TRACE(c.what);
    deal->cluster->cluster_draw = c.setting;
    deal->coll.draw_marks |= CMO_DRAW_AT_SETUP;
    const struct {
      const char *name;
      int32_t draw_term;
    } loans[] = {{"D10", 10}, {"NONE", 0}, {"D20", 20}, {"ENDED", 1}};
    for (const auto &l : loans) {
      pool *p = add_rate(l.name, 6.0, 358);
      if (l.draw_term == 0) continue;
      ASSERT_EQ(d.run([&] { cm_pars_make_loanattrp(deal, p)->la_draw_term = l.draw_term; }), 0)
          << d.msg();
    }
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    clear();
  }
}

TEST_F(ClusterDeal, ARMPoolsAreKeyedStepByStep) {
  deal->coll.cmo_coll_has_arm = 1;
  const struct {
    const char *name;
    int32_t steps;       // 0: a fixed-rate pool
    int32_t reset_freq;  // of the first step
  } loans[] = {{"F1", 0, 0}, {"A1", 1, 12}, {"A3", 1, 6},
               {"A4", 2, 12}, {"A2", 1, 12}, {"F2", 0, 0}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    pi_arm **link = &p->pi_armp;
    for (int32_t i = 0; i < l.steps; ++i) {
      pi_arm *a = cmo_alloc_record<pi_arm>(deal);
      cm_init_armp(a);
      a->piarm_index_code = 5;
      a->piarm_margin = 2.5;
      a->piarm_index_mult = 1.0;
      a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = 3;
      a->piarm_intreset_freq = a->piarm_pmtreset_freq = i == 0 ? l.reset_freq : 12;
      a->piarm_stage_start = i == 0 ? 0 : 120;
      *link = a;
      link = &a->piarm_next;
    }
  }
  cluster();
  // The index (0 for a fixed-rate pool) first, then the first step's reset period, then the
  // second step's index (-1 for a pool without one).
  EXPECT_EQ(clusters(), (Clusters{"WA010001:F2 F1", "WA010002:A3", "WA010003:A2 A1", "WA010004:A4"}));
}

// With the reset detail (as the TYPICAL settings give it) two-step ARM loans part on the first
// step's index look-back and on every step's months to the next rate reset; without it those
// loans form one cluster. Clusters come in key order: the look-back first.
TEST_F(ClusterDeal, TheResetDetailPartsARMLoansOnLookBackAndResetMonths) {
  deal->coll.cmo_coll_has_arm = 1;
  const struct {
    const char *name;
    int32_t lookback;         // of the first step
    int32_t ntill_first;      // months to the first step's next rate reset
    int32_t ntill_second;     // the same of the second step
  } loans[] = {{"BASE", 45, 3, 63}, {"SAME", 45, 3, 63}, {"LB30", 30, 3, 63},
               {"N1", 45, 4, 63},   {"N2", 45, 3, 64}};
  const struct {
    int32_t detail;
    Clusters expected;
  } cases[] = {
      {1, {"WA010001:LB30", "WA010002:SAME BASE", "WA010003:N2", "WA010004:N1"}},
      {0, {"WA010001:N2 N1 LB30 SAME BASE"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.detail);
    deal->cluster->cluster_arm_reset_detail = c.detail;
    for (const auto &l : loans) {
      pool *p = add_rate(l.name, 6.0);
      pi_arm **link = &p->pi_armp;
      for (int32_t i = 0; i < 2; ++i) {
        pi_arm *a = cmo_alloc_record<pi_arm>(deal);
        cm_init_armp(a);
        a->piarm_index_code = 5;
        a->piarm_lookback = i == 0 ? l.lookback : 0;
        a->piarm_ntill_intreset = i == 0 ? l.ntill_first : l.ntill_second;
        a->piarm_intreset_freq = a->piarm_pmtreset_freq = 12;
        a->piarm_ntill_pmtreset = 3;
        a->piarm_stage_start = i == 0 ? 0 : 60;
        *link = a;
        link = &a->piarm_next;
      }
    }
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    clear();
  }
}

// Four loans at 6.0: NONE without a pay day (it pays on the 1st), D10 paying on the 10th, D20
// on the 20th resetting its rate on the 10th, D25 at half its balance paying on the 25th and
// resetting on the 5th.
void add_paid_loans(ClusterDeal &t) {
  const struct {
    const char *name;
    int32_t payday, reset_day;
    double factor;
  } loans[] = {{"NONE", 0, 0, 1.0}, {"D10", 10, 0, 1.0}, {"D20", 20, 10, 1.0},
               {"D25", 25, 5, 0.5}};
  for (const auto &l : loans) {
    pool *p = t.add_rate(l.name, 6.0);
    p->pi_factor = l.factor;
    if (l.payday == 0) continue;
    ASSERT_EQ(t.d.run([&] {
      loanattr *la = cm_pars_make_loanattrp(t.deal, p);
      la->la_payday = l.payday;
      la->la_int_reset_day = l.reset_day;
    }), 0) << t.d.msg();
  }
}

// Loans paid after the COLLAT_DETERMINATION_DAY part from those paid by it; without a
// determination day every loan pays after it.
TEST_F(ClusterDeal, PayDaysAfterTheDeterminationDayAreKeptApart) {
  const SettingCase cases[] = {
      {"day 15", 15, {"WA010001:D10 NONE", "WA010002:D25 D20"}},
      {"no day", 0, {"WA010001:D25 D20 D10 NONE"}},
  };
  for (const SettingCase &c : cases) {
    SCOPED_TRACE(c.what);
    deal->clock.dci.dci_collat_determination_day = c.setting;
    add_paid_loans(*this);
    cluster();
    EXPECT_EQ(clusters(), c.expected);
    clear();
  }
}

// The representative averages the pay days and the lags to the interest-reset day by balance.
TEST_F(ClusterDeal, TheRepresentativeAveragesPayDaysAndResetLags) {
  deal->clock.dci.dci_collat_determination_day = 15;
  add_paid_loans(*this);
  cluster();
  const pool *early = deal->run.pools;
  ASSERT_TRUE(early && early->pi_next && early->pi_loanattrp);
  // (1 x 100000 + 10 x 100000) / 200000 = 5.5, a half rounded toward zero; no reset day.
  EXPECT_EQ(early->pi_loanattrp->la_payday, 5);
  EXPECT_EQ(early->pi_loanattrp->la_int_reset_day, 0);
  // Pay day (20 x 100000 + 25 x 50000) / 150000 = 21.67 -> 22; lags 10 and 20 average
  // (10 x 100000 + 20 x 50000) / 150000 = 13.33 -> 13, so the reset day is 22 - 13 = 9.
  const pool *late = early->pi_next;
  ASSERT_NE(late->pi_loanattrp, nullptr);
  EXPECT_EQ(late->pi_loanattrp->la_payday, 22);
  EXPECT_EQ(late->pi_loanattrp->la_int_reset_day, 9);
}

TEST_F(ClusterDeal, ConstantPaymentLoansAreKeyedByNoNegamAndSchedulesByLength) {
  const struct {
    const char *name;
    uint8_t amort_type;
    int32_t no_negam, sched_len;
  } loans[] = {{"CP1", 11, 0, 0}, {"CPN", 11, 1, 0}, {"CP2", 11, 0, 0},
               {"S12", 0, 0, 12}, {"S24", 0, 0, 24}, {"R", 0, 0, 0}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    p->pi_amort_type = l.amort_type;
    cmpiserv *s = nullptr;
    ASSERT_EQ(d.run([&] { s = cm_malloc_piservp(deal, p); }), 0) << d.msg();
    if (l.amort_type == 11) {
      s->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
      s->cmpiserv_amortp->constant_pmt = 1000.0;
      s->cmpiserv_amortp->constant_pmt_remterm = -1;
      s->cmpiserv_amortp->no_negam = l.no_negam;
    }
    if (l.sched_len) {
      s->serv_amort_sched = cmo_alloc_vector<double>(deal, l.sched_len + 1);
      s->serv_amort_sched_len = l.sched_len;
    }
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:R", "WA010002:S12", "WA010003:S24", "WA010004:CP2 CP1",
                                  "WA010005:CPN"}));
}

TEST_F(ClusterDeal, ServicingRecordsAreKeyedByWhatTheyHold) {
  deal->coll.cmo_coll_has_piserv_info = 1;
  const struct {
    const char *name;
    bool record;
    int32_t non_performing;
    uint32_t flags2;
  } loans[] = {{"S1", true, 0, 0},
               {"BARE", false, 0, 0},
               {"NP", true, 1, 0},
               {"S2", true, 0, 0},
               // A record that only the seasoning made counts as none.
               {"SEASONED", true, 0, CMO_SERV_MADE_BY_SEASONED},
               {"APART", true, 0, CMO_SERV2_CLUSTER_INDEPENDENT}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    if (!l.record) continue;
    cmpiserv *s = nullptr;
    ASSERT_EQ(d.run([&] { s = cm_malloc_piservp(deal, p); }), 0) << d.msg();
    s->cmpiserv_non_performing = l.non_performing;
    s->cmpiserv_flags2 = l.flags2;
  }
  cluster();
  EXPECT_EQ(clusters(),
            (Clusters{"WA010001:SEASONED BARE", "WA010002:S2 S1", "WA010003:NP", "APART:"}));
}

// In a deal whose lines scale their flows, a line's position and its swap currency are keys;
// a short cluster sums its members positively and its representative is short, a swapped line
// counts at its rate.
TEST_F(ClusterDeal, PositionsAndSwapCurrenciesAreKeyedInADealOfScaledLines) {
  deal->coll.cmo_coll_has_piserv_info = 1;
  deal->coll.collat_adjust = 1;
  const struct {
    const char *name;
    int8_t kind;
    int32_t currency;
    double rate;
  } loans[] = {{"O1", 0, 0, 0.0}, {"SH1", 2, 0, 0.0}, {"O2", 0, 0, 0.0},
               {"SH2", 2, 0, 0.0}, {"CUR", 0, 3, 2.0}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    cmpiserv *s = nullptr;
    ASSERT_EQ(d.run([&] { s = cm_malloc_piservp(deal, p); }), 0) << d.msg();
    s->cmpiserv_ref_kind = l.kind;
    s->cmpiserv_swap_currency = l.currency;
    s->cmpiserv_swap_rate = l.rate;
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:O2 O1", "WA010002:CUR", "WA010003:SH2 SH1"}));
  const double balances[] = {2e5, 2e5, 2e5};
  const int8_t kinds[] = {0, 0, 2};
  int32_t i = 0;
  for (const pool *p = deal->run.pools; p && i < 3; p = p->pi_next, ++i) {
    SCOPED_TRACE(p->pi_pnum);
    EXPECT_DOUBLE_EQ(p->pi_curbal, balances[i]);
    EXPECT_EQ(p->pi_cmpiservp ? p->pi_cmpiservp->cmpiserv_ref_kind : 0, kinds[i]);
  }
}

// Each formula slot that some pool fills is a key of its text: runs of blanks do not count, and
// a pool without the formula keys apart from every pool with one.
TEST_F(ClusterDeal, ServicingFormulasAreKeyedByTheirTexts) {
  deal->coll.cmo_coll_has_piserv_info = 1;
  const struct {
    const char *name;
    const char *servfee, *curpmt; // "" for none
  } loans[] = {{"F1", "0.25", ""}, {"NONE", "", ""},     {"F3", "0.5", ""},
               {"G1", "", "1 +  2"}, {"F2", "0.25", ""}, {"G2", "", "1 + 2"}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    ASSERT_EQ(d.run([&] {
      cmpiserv *s = cm_malloc_piservp(deal, p);
      if (*l.servfee) s->cmpiserv_expr_servfee = cm_pars_expr_str(deal, l.servfee);
      if (*l.curpmt) s->cmpiserv_expr_curpmt = cm_pars_expr_str(deal, l.curpmt);
    }), 0) << d.msg();
  }
  cluster();
  EXPECT_EQ(clusters(),
            (Clusters{"WA010001:NONE", "WA010002:G2 G1", "WA010003:F2 F1", "WA010004:F3"}));
}

// Reverse mortgages part from other loans, by their scheduled-payment term, by their maximum
// claim over their balance (to within 0.1: 0.5 and 0.55 stay together) and by remaining years.
TEST_F(ClusterDeal, ReverseMortgagesAreKeyedByTermClaimRatioAndYears) {
  deal->coll.cmo_coll_has_rml = 1;
  const struct {
    const char *name;
    double max_claim;
    int32_t sched_pmt_term, remterm;
  } loans[] = {{"R50", 50000.0, 120, 300}, {"NONE", 0.0, 0, 300}, {"R80", 80000.0, 120, 300},
               {"T60", 50000.0, 60, 300},  {"Y", 50000.0, 120, 250}, {"R55", 55000.0, 120, 300}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0, l.remterm);
    if (l.max_claim == 0.0) continue;
    ASSERT_EQ(d.run([&] {
      pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(deal, p, 0));
      r->pirml_type = CMO_RML_PVT;
      r->pirml_max_claim_amount = l.max_claim;
      r->pirml_sched_pmt_term = l.sched_pmt_term;
    }), 0) << d.msg();
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:NONE", "WA010002:T60", "WA010003:Y",
                                  "WA010004:R55 R50", "WA010005:R80"}));
}

// Student loans part by status, by the statuses still ahead of them, by their months to
// repayment to the integer square root (12 and 15 give 3, 16 gives 4; repaying loans' months
// since repayment began to whole years: -30 and -35 give -2) and by DESCR.
TEST_F(ClusterDeal, StudentLoansAreKeyedByStatusPathAndTexts) {
  deal->coll.cmo_coll_has_stl = 1;
  const struct {
    const char *name;
    int32_t status, grace_mos, nmon_to_repay;
    const char *descr;
  } loans[] = {{"NONE", -1, 0, 0, nullptr},          {"S1", CMO_STL_SCHOOL, 0, 12, nullptr},
               {"R", CMO_STL_REPAY, 0, -30, nullptr}, {"G", CMO_STL_SCHOOL, 6, 12, nullptr},
               {"S3", CMO_STL_SCHOOL, 0, 16, nullptr}, {"D", CMO_STL_SCHOOL, 0, 12, "X"},
               {"S2", CMO_STL_SCHOOL, 0, 15, nullptr}, {"R2", CMO_STL_REPAY, 0, -35, nullptr}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0);
    if (l.status < 0) continue;
    ASSERT_EQ(d.run([&] {
      pistl *s = cm_malloc_pistlp(deal, p);
      s->pistl_status = l.status;
      s->pistl_nmon_to_status[CMO_STL_GRACE] = l.grace_mos;
      if (l.nmon_to_repay > 0) s->pistl_nmon_to_status[CMO_STL_REPAY] = l.nmon_to_repay;
      s->pistl_nmon_to_repay = l.nmon_to_repay;
      s->pistl_repay_term = 280;
      if (l.descr) {
        s->pistl_descr = cmo_alloc_vector<char>(deal, 2);
        std::strcpy(s->pistl_descr, l.descr);
      }
    }), 0) << d.msg();
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:NONE", "WA010002:S2 S1", "WA010003:D",
                                  "WA010004:S3", "WA010005:G", "WA010006:R2 R"}));
}

// Loans paying less often than monthly part by their payments per year, then by the month of
// their next payment: the remaining term over the interval (300 = 3 x 100 pays in 3 months),
// or the NEXT_PAYDATE months when given. A monthly deal interval divides by gcd(3, 1) = 1.
TEST_F(ClusterDeal, LoansPayingLessOftenThanMonthlyAreKeyedByTheirPaymentPhase) {
  deal->coll.cmo_coll_has_piserv_info = 1;
  const struct {
    const char *name;
    int32_t pmts_per_year, remterm, nextpay;
  } loans[] = {{"M", 12, 300, 0},  {"Q3", 4, 300, 0},  {"Q2", 4, 299, 0},
               {"Q1", 4, 298, 0}, {"QN2", 4, 300, 2}, {"S", 2, 300, 0}};
  for (const auto &l : loans) {
    pool *p = add_rate(l.name, 6.0, l.remterm);
    ASSERT_EQ(d.run([&] {
      cmpiserv *s = cm_malloc_piservp(deal, p);
      s->cmpiserv_pmts_per_year = l.pmts_per_year;
      s->cmpiserv_nextpay_mos = l.nextpay;
    }), 0) << d.msg();
  }
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:S", "WA010002:Q1", "WA010003:QN2 Q2", "WA010004:Q3",
                                  "WA010005:M"}));
}

TEST_F(ClusterDeal, PoolFeaturesWithoutKeysStopTheClustering) {
  struct Case {
    const char *what;
    void (*fill)(cmop, pool *);
  };
  const Case cases[] = {
      {"cm_cluster_pools of pools with a cash day",
       [](cmop owner, pool *p) { cm_pars_make_loanattrp(owner, p)->la_cash_day = 3; }},
      {"cm_cluster_pools of pools with deferred interest",
       [](cmop owner, pool *p) {
         cm_malloc_piservp(owner, p)->cmpiserv_deferintp =
             cmo_alloc_record<cmpiserv_deferint>(owner);
       }},
      {"REPAY_STEPUP of student-loan cluster members",
       [](cmop owner, pool *p) {
         cm_malloc_pistlp(owner, p)->pistl_repay_stepupp = cmo_alloc_record<pi_stepup_info>(owner);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *p = add_rate("P1", 6.0);
    add_rate("P2", 6.0);
    ASSERT_EQ(d.run([&] { c.fill(deal, p); }), 0) << d.msg();
    EXPECT_NE(d.run([&] { cm_cluster_pools(deal); }), 0);
    EXPECT_EQ(d.msg(), std::string(c.what) + " for deal TESTDEAL is not supported yet");
    clear();
  }
}

// What the cluster user callback saw: the pools and weights, and the data words released.
struct UserCalls {
  std::vector<std::string> pools;
  std::vector<double> weights;
  int32_t released = 0;
};
UserCalls *user_calls = nullptr;

TEST_F(ClusterDeal, TheClusterUserCallbackSeesEveryMemberAndItsDataGoesWithTheCluster) {
  UserCalls calls;
  user_calls = &calls;
  deal->cluster->cluster_user_fcn = reinterpret_cast<ocmo_callback_fcn>(
      +[](OCMO *, pool *p, int32_t, double w, void **data) {
        user_calls->pools.push_back(p->pi_pnum);
        user_calls->weights.push_back(w);
        *data = user_calls;
      });
  deal->cluster->cluster_user_free_fcn = reinterpret_cast<ocmo_callback_fcn>(
      +[](void *data, int32_t) { ++static_cast<UserCalls *>(data)->released; });
  add_rate("P1", 6.0);
  add_rate("P2", 6.0)->pi_factor = 0.5;
  cluster();
  EXPECT_EQ(calls.pools, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(calls.weights, (std::vector<double>{100000.0, 50000.0}));
  ASSERT_NE(deal->run.pools->pi_clusterp, nullptr);
  EXPECT_EQ(deal->run.pools->pi_clusterp->picl_user_data, &calls);
  EXPECT_EQ(calls.released, 0);
  clear();
  EXPECT_EQ(calls.released, 1) << "released once, with the representative";
  user_calls = nullptr;
}

// A loan split into promissory notes follows unclustered, whether a note backs a tranche (N1) or
// not (N0): a representative would not carry the notes that groups and tranches name.
TEST_F(ClusterDeal, LoansSplitIntoNotesStayWhole) {
  add_rate("P1", 6.0);
  for (const auto &[name, trno] : {std::pair{"N0", 0}, std::pair{"N1", 1}}) {
    pool *p = add_rate(name, 6.0);
    ASSERT_EQ(d.run([&, trno = trno] {
      cmo_pnote *n = cmo_alloc_record<cmo_pnote>(deal);
      n->loan = p;
      n->trno = trno;
      cm_pars_make_loanattrp(deal, p)->la_pnote_list = n;
    }), 0) << d.msg();
  }
  add_rate("P2", 6.0);
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"WA010001:P2 P1", "N0:", "N1:"}));
}

TEST_F(ClusterDeal, WithoutClusterablePoolsTheListStays) {
  add_rate("NEG1", 6.0)->pi_noamort_mos = -1;
  add_rate("NEG2", 6.0)->pi_amort_type = 13;
  cluster();
  EXPECT_EQ(clusters(), (Clusters{"NEG1:", "NEG2:"}));
}

TEST_F(ClusterDeal, WithoutDetailsTheMembersAreReleased) {
  deal->cluster->cluster_with_details = 0;
  add_rate("P1", 6.0);
  add_rate("P2", 6.0);
  cluster();
  ASSERT_NE(deal->run.pools, nullptr);
  EXPECT_EQ(deal->run.pools->pi_clusterp, nullptr);
  EXPECT_DOUBLE_EQ(deal->run.pools->pi_curbal, 200000.0);
}

// A negative factor can lift the averaged term above every pool's: (300 x 100000 + 100 x -50000)
// / 50000 = 500 is capped at the deal's longest 360, and the clustering warns at level 1.
TEST_F(ClusterDeal, AveragedTermsAboveEveryPoolsAreCappedWithAWarning) {
  add_rate("POS", 6.0, 300);
  add_rate("NEG", 6.0, 100)->pi_factor = -0.5;
  for (int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    cluster();
    ASSERT_NE(deal->run.pools, nullptr);
    EXPECT_EQ(deal->run.pools->pi_remterm, 360);
    EXPECT_EQ(trap.took("Weighted average remterm (500) or origterm (360) exceeds maximum of any "
                        "pool (360).  Probable cause is negative loan factor."),
              level == 1);
    // The representative's members make the next deal's pools.
    pool *members = deal->run.pools->pi_clusterp->picl_members;
    deal->run.pools->pi_clusterp->picl_members = nullptr;
    clear();
    deal->run.pools = members->pi_next; // POS
    deal->run.pools->pi_next = members;  // NEG
    members->pi_next = nullptr;
  }
}

// The driver's modes on a deal with pools at 6.0 and 6.1 of different terms: mode 2 with counts
// of 2 remaining terms splits by term, mode 3 forgets the counts and merges equal exact keys
// only, modes -1 and 0 leave the pools alone.
TEST_F(ClusterDeal, TheDriversModesClusterAsTheirSettingsSay) {
  struct Case {
    int32_t mode;
    size_t pools;
    uint8_t recorded;
  } cases[] = {{-1, 3, 0}, {0, 3, 0}, {2, 2, 2}, {3, 1, 3}, {7, 1, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    clear();
    deal->grp.cmo_cluster_mode = 0;
    deal->cluster->cluster_nremterms = 2;
    add_rate("A", 6.0, 300);
    add_rate("B", 6.0, 310);
    add_rate("C", 6.0, 100);
    TakingTrap trap(deal); // the period-0 posting is not joined yet
    ASSERT_EQ(d.run([&] { cm_cluster_collat(deal, c.mode, 1); }), 0) << d.msg();
    EXPECT_EQ(clusters().size(), c.pools);
    EXPECT_EQ(deal->grp.cmo_cluster_mode, c.recorded);
    EXPECT_EQ(deal->clus.n_pools, static_cast<int32_t>(c.pools)) << "the start terms count them";
  }
}

} // namespace
