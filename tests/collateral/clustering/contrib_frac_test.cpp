// Contribution types of clusters: the fraction of a member that a cluster of each type takes
// (its position, its swap rate, its band fraction, its rate above the last band), the types of
// the rate-band strips and the HMBS group, and the sums of members scaled by their fractions and
// of HMBS members at their participation balance and rate less the HMBS fee.
#include "collateral/clustering/contrib_frac.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/groups.h"
#include "parser/tranches/xrs_groups.h"

namespace {

constexpr int8_t kShort = 2;
constexpr int8_t kRefOnly = 1;

struct ContribDeal : PoolDeal {
  // Group 1 has bands at 3.0 and 4.0.
  void SetUp() override {
    PoolDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      cm_add_group_band(deal, groups[1], 3.0);
      cm_add_group_band(deal, groups[1], 4.0);
    }), 0) << d.msg();
  }
  // A group-1 member of balance `bal` at net rate `net` (fee 0.5), with its position and swap
  // rate (currency 0: none) and, when `band2` is not negative, band fractions 1 - band2, band2.
  pool *member(double bal, double net, int8_t kind = 0, int32_t currency = 0, double rate = 0.0,
               double band2 = -1.0) {
    pool *p = make({"M", 1, 1e6, bal / 1e6, net, 0.5, 360, 300, 60, 100.0, 100.0});
    if (kind != 0 || currency != 0) {
      cmpiserv *s = nullptr;
      EXPECT_EQ(d.run([&] { s = cm_malloc_piservp(deal, p); }), 0) << d.msg();
      s->cmpiserv_ref_kind = kind;
      s->cmpiserv_swap_currency = currency;
      s->cmpiserv_swap_rate = rate;
    }
    if (band2 >= 0.0) {
      p->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
      p->pi_xrs_frac[0] = 1.0 - band2;
      p->pi_xrs_frac[1] = band2;
    }
    return p;
  }
};

TEST_F(ContribDeal, TheFractionFollowsTheMembersPositionAndTheClustersType) {
  struct Case {
    const char *what;
    bool scaled_lines; // the deal has FOR_REF_ONLY, SHORT or CURRENCY lines
    int8_t kind;
    int32_t currency;
    double rate;
    int8_t category;
    double band2;
    double net;
    int32_t t;
    double expected;
  } cases[] = {
      {"an ordinary member of an ordinary cluster", false, 0, 0, 0, 0, -1, 5.0, 0, 1.0},
      {"an open type reads 0", true, 0, 0, 0, 0, -1, 5.0, -1, 1.0},
      {"a short member of a short cluster at its swap rate", true, kShort, 3, 1.25, 0, -1, 5.0,
       kShort, 1.25},
      {"the swap rate counts only in a deal of scaled lines", false, kShort, 3, 1.25, 0, -1, 5.0,
       kShort, 1.0},
      {"a reference-only member counts nothing", true, kRefOnly, 0, 0, 0, -1, 5.0, 0, 0.0},
      {"any member of a reference-only cluster", true, 0, 3, 2.0, 0, -1, 5.0, kRefOnly, 2.0},
      {"an ordinary member of a short cluster", true, 0, 0, 0, 0, -1, 5.0, kShort, -1.0},
      {"a pseudo pool counts whole", true, 0, 0, 0, 13, -1, 5.0, kShort, 1.0},
      {"the HMBS group takes members whole", true, 0, 0, 0, 0, -1, 5.0, 9, 1.0},
      {"band 2 takes the member's band-2 fraction", false, 0, 0, 0, 0, 0.75, 5.0, 11, 0.75},
      {"a member without band fractions", false, 0, 0, 0, 0, -1, 5.0, 11, 0.0},
      // The last band is at 4.0: (5.0 - 4.0) / 4.0.
      {"WACIO: the rate above the last band", false, 0, 0, 0, 0, -1, 5.0, 100, 0.25},
      {"WACIO: a rate below the last band", false, 0, 0, 0, 0, -1, 3.5, 100, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    deal->coll.collat_adjust = c.scaled_lines ? 1 : 0;
    pool *p = member(1e6, c.net, c.kind, c.currency, c.rate, c.band2);
    p->pi_category = c.category;
    double f = 0.0;
    ASSERT_EQ(d.run([&] { f = cm_calc_contrib_frac(deal, p, c.t); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(f, c.expected);
    release({p});
  }
}

TEST_F(ContribDeal, ATypeOutsideTheBandsIsNotSupported) {
  pool *p = member(1e6, 5.0);
  EXPECT_NE(d.run([&] { cm_calc_contrib_frac(deal, p, 20); }), 0);
  EXPECT_EQ(d.msg(), "Contribution type 20 of cluster members for deal TESTDEAL is not supported "
                     "yet");
  release({p});
}

TEST_F(ContribDeal, StripAndHMBSGroupsHaveTheirTypes) {
  group *g = groups[2];
  ASSERT_EQ(d.run([&] { cm_add_group_band(deal, g, 0.0); }), 0) << d.msg();
  g->gp_vxrs[0]->xrs_bandno = 3;
  char formula[] = "1";
  const struct {
    const char *what;
    int8_t kind;
    bool defined;
    int8_t expected;
  } cases[] = {
      {"band 3 strip", CMO_GROUP_XRS, true, 12},
      {"WACIO strip", CMO_GROUP_XRS_WACIO, true, 100},
      {"HMBS group", CMO_GROUP_HMBS, true, 9},
      {"HMBS group without a definition", CMO_GROUP_HMBS, false, 9},
      {"strip without a definition", CMO_GROUP_XRS, false, 0},
      {"plain subset", CMO_GROUP_SUBSET, true, 0},
      {"ordinary group", CMO_GROUP_ORDINARY, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g->gp_kind = c.kind;
    g->gp_formula = c.defined ? formula : nullptr;
    EXPECT_EQ(cm_group_contrib_type(g), c.expected);
  }
  g->gp_formula = nullptr;
}

// A deal of scaled lines sums an ordinary cluster's short members negatively and a member with
// a swap currency at its rate; a short cluster's own members count positively.
TEST_F(ContribDeal, MembersAreSummedAtTheirFractions) {
  deal->coll.collat_adjust = 1;
  struct Case {
    const char *what;
    int8_t t;
    double bal, origbal;
    int8_t rep_kind;
  } cases[] = {
      // 3e6 - 1e6 (short) + 2 x 1e6 (swap rate 2); the original balances likewise.
      {"an ordinary cluster", 0, 4e6, 4e6, 0},
      // The short member whole; the ordinary ones at -1, the swapped one at -2.
      {"a short cluster", kShort, 1e6 - 3e6 - 2e6, 1e6 - 3e6 - 2e6, kShort},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools = {member(3e6, 5.0), member(1e6, 5.0, kShort),
                                 member(1e6, 5.0, 0, 3, 2.0)};
    for (pool *p : pools) p->pi_factor = 1.0, p->pi_origbal = p->pi_curbal;
    pool *rep = cluster(pools, c.t);
    EXPECT_DOUBLE_EQ(rep->pi_curbal, c.bal);
    EXPECT_DOUBLE_EQ(rep->pi_origbal, c.origbal);
    EXPECT_DOUBLE_EQ(rep->pi_wac, 5.0);
    const int8_t kind = rep->pi_cmpiservp ? rep->pi_cmpiservp->cmpiserv_ref_kind : 0;
    EXPECT_EQ(kind, c.rep_kind);
    pools.push_back(rep);
    release(pools);
  }
}

// A band-2 strip sums each member's band-2 share; the WACIO strip the share above the last band.
TEST_F(ContribDeal, StripClustersSumTheirShares) {
  struct Case {
    const char *what;
    int8_t t;
    double bal;
  } cases[] = {
      {"band 2", 11, 0.75 * 2e6 + 0.25 * 1e6},
      // (6.0 - 4.0) / 4.0 of 2e6 and (4.4 - 4.0) / 4.0 of 1e6.
      {"WACIO", 100, 0.5 * 2e6 + 0.1 * 1e6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools = {member(2e6, 6.0, 0, 0, 0, 0.75), member(1e6, 4.4, 0, 0, 0, 0.25)};
    pool *rep = cluster(pools, c.t);
    EXPECT_NEAR(rep->pi_curbal, c.bal, 1e-6);
    pools.push_back(rep);
    release(pools);
  }
}

// An HMBS member counts at its participation balance and at its net rate less the HMBS fee,
// without servicing; its factors at that balance.
TEST_F(ContribDeal, HMBSMembersCountAtTheirParticipation) {
  ASSERT_EQ(d.run([&] {
    deal->define.definevar_staticloanval_anchor = cm_new_loanval_anchor(deal, 2, 1);
    const char *names[] = {"HMBS_SERVICING_FEE", "HMBS_PARTICIPATION_BAL"};
    definevar **tail = &deal->definevars;
    for (int32_t i = 0; i < 2; ++i) {
      definevar *v = cmo_alloc_record<definevar>(deal);
      v->kind = CMO_DEFVAR_STATIC;
      v->subkind = CMO_STATIC_LOANVAL;
      v->dv_count = i;
      v->symvar_slot = cm_addnew_symvar(deal, names[i], 0.0);
      *tail = v;
      tail = &v->next;
    }
  }), 0) << d.msg();
  const struct {
    double bal, net, fee, participation;
  } loans[] = {{1e6, 6.0, 0.25, 4e5}, {2e6, 5.0, 0.5, 6e5}};
  std::vector<pool *> pools;
  for (const auto &l : loans) {
    pool *p = member(l.bal, l.net);
    ASSERT_EQ(d.run([&] {
      cm_set_static_loanval_definevar(deal, p, 0, &l.fee);
      cm_set_static_loanval_definevar(deal, p, 1, &l.participation);
    }), 0) << d.msg();
    pools.push_back(p);
  }
  pool *rep = cluster(pools, CMO_CONTRIB_HMBS);
  EXPECT_DOUBLE_EQ(rep->pi_curbal, 1e6);
  // (5.75 x 4e5 + 4.5 x 6e5) / 1e6.
  EXPECT_DOUBLE_EQ(rep->pi_wac, 5.0);
  EXPECT_DOUBLE_EQ(rep->pi_servfee, 0.0);
  ASSERT_NE(rep->pi_cmpiservp, nullptr);
  EXPECT_EQ(rep->pi_cmpiservp->cmpiserv_ref_kind, CMO_CONTRIB_HMBS);
  EXPECT_EQ(deal->coll.collat_adjust, 1) << "a typed representative marks the deal";
  pools.push_back(rep);
  release(pools);
}

} // namespace
