// Pool amounts into groups: the pool's own group, the subset groups of its list, XRS strips by
// their band share, participation weighting, the update-file amount, exclusion codes, the
// clustering's removal from unused subset groups, and the WACIO strip's share by the pool's rate.
#include "parser/tranches/group_pool_amounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collateral/conversion/collateral_services.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/tranches/xrs_groups.h"

namespace {

constexpr int32_t kPeriods = 12; // cells 11 and 12 are the accumulators

// Group 1 the pool's own group; 2 a used subset group; 3 an unused subset group; 4 a strip of
// band 2 of group 1 (bands at 5 and 6 percent); 5 a WACIO strip of group 1.
struct AmountDeal : TrancheDeal {
  pool pip{};
  pi_internal internal{};
  pi_subset_list list{};
  std::vector<int16_t> numbers;
  std::vector<int8_t> codes;
  AmountDeal() {
    deal.vect_len = kPeriods;
    add_group(0);
    group *own = add_group(1);
    cm_add_group_band(&deal, own, 5.0);
    cm_add_group_band(&deal, own, 6.0);
    add_group(2, "", CMO_GROUP_SUBSET)->gp_referenced = 1;
    add_group(3, "", CMO_GROUP_SUBSET);
    group *strip = add_group(4, "", CMO_GROUP_XRS);
    cm_add_group_band(&deal, strip, 6.0)->xrs_bandno = 2;
    group *io = add_group(5, "", CMO_GROUP_XRS_WACIO);
    cm_add_group_band(&deal, io, 6.0)->xrs_bandno = CMO_XRS_IO_BANDNO;
    deal.grp.cmo_nsubset_groups = 4;
    std::snprintf(pip.pi_pnum, sizeof pip.pi_pnum, "LOAN7");
    pip.pi_groupno = 1;
    pip.pi_internalp = &internal;
    internal.pint_subset_groups = &list;
  }
  // The pool's list: the groups with their codes.
  void member_of(std::vector<int16_t> of, std::vector<int8_t> in) {
    numbers = {0};
    numbers.insert(numbers.end(), of.begin(), of.end());
    codes = {0};
    codes.insert(codes.end(), in.begin(), in.end());
    list.sl_count = static_cast<int16_t>(of.size());
    list.sl_groupnos = numbers.data();
    list.sl_codes = codes.data();
  }
  std::pair<double, double> cells(int32_t g) {
    const double *v = deal.v_groups[g]->run.gp_mb.mb_vbalance;
    return {v[kPeriods - 1], v[kPeriods]};
  }
  int add(double first, double second) {
    return land([&] { cm_coll_groupno_updates0(&deal, &pip, first, second); });
  }
};

using Cells = std::pair<double, double>;

TEST(GroupPoolAmounts, IntoGroupAndSubsets) {
  struct Case {
    uint8_t file_kind;
    uint8_t participation;
    int8_t part_code;
    double fraction; // 0: none given
    Cells own;
    const char *why;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, 0, 0, 0, {100, 100}, "a deal file: the first amount in both cells"},
      {CMO_PARSE_UPDATE_FILE, 0, 0, 0, {40, 100}, "an update file: the second amount in cell N-1"},
      {CMO_PARSE_DEAL_FILE, 1, 0, 0.25, {25, 25}, "participation: a quarter"},
      {CMO_PARSE_DEAL_FILE, 1, 2, 0, {-100, -100}, "participation code 2 subtracts"},
      {CMO_PARSE_DEAL_FILE, 1, 1, 0.5, {0, 0}, "any other code counts nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    AmountDeal d;
    d.member_of({2, 3}, {1, 1});
    d.deal.rec_file_kind = c.file_kind;
    d.deal.grp.cmo_pool_participation = c.participation;
    d.pip.pi_part = {c.part_code, static_cast<uint8_t>(c.fraction != 0), c.fraction};
    ASSERT_EQ(d.add(100, 40), 0) << d.msg();
    EXPECT_EQ(d.cells(1), c.own);
    EXPECT_EQ(d.cells(2), c.own) << "a subset group the pool is in";
    EXPECT_EQ(d.cells(3), c.own) << "unused subset groups count too";
    EXPECT_EQ(d.list.sl_groupnos[0], 0) << "the list's state word after a pass";
  }
}

// Strip groups take the pool's share of their band; a pseudo pool and, when the settings say
// so, an unused strip take nothing; a pool left out by its code adds nothing.
TEST(GroupPoolAmounts, StripsAndCodes) {
  double fractions[CMO_GP_MAX_XRS] = {0.75, 0.25};
  struct Case {
    int8_t code;
    int32_t category;
    uint8_t referenced;
    int32_t ignore_flags;
    Cells strip;
    const char *why;
  } cases[] = {
      {1, 0, 0, 0, {25, 25}, "band 2's share of 100"},
      {0, 0, 0, 0, {0, 0}, "not a member"},
      {1, 13, 1, 0, {0, 0}, "a pseudo pool"},
      {1, 0, 0, 16, {0, 0}, "an unused strip when unused strips are ignored"},
      {1, 0, 1, 16, {25, 25}, "a used strip all the same"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    AmountDeal d;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = c.ignore_flags;
    d.deal.alteropt = &opt;
    d.member_of({4}, {c.code});
    d.pip.pi_xrs_frac = fractions;
    d.pip.pi_category = c.category;
    d.deal.v_groups[4]->gp_referenced = c.referenced;
    ASSERT_EQ(d.add(100, 100), 0) << d.msg();
    EXPECT_EQ(d.cells(4), c.strip);
    EXPECT_EQ(d.cells(1), Cells(100, 100));
    d.deal.alteropt = nullptr;
  }
}

// A WACIO strip (band rate 6) takes the part of the pool's net rate above the band's rate, over
// that rate; with USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO the rate before the loan's modification
// (its unmodified terms' coupon and servicing, less the loan's own servicing).
TEST(GroupPoolAmounts, WacioStripTakesTheRateAboveItsBand) {
  const struct {
    double wac, servfee;
    double um_wac; // the unmodified terms' coupon (servicing 0.5); 0: no unmodified terms
    uint8_t use_unmodified;
    Cells strip;
    const char *why;
  } cases[] = {
      {7.5, 0.25, 0, 0, {25, 25}, "net 7.5: a quarter above 6"},
      {6.0, 0.25, 0, 0, {0, 0}, "net at the band's rate: nothing"},
      {5.0, 0.25, 0, 0, {0, 0}, "net below the band's rate: nothing"},
      {6.0, 0.25, 8.75, 1, {50, 50}, "unmodified: 8.75 + 0.5 - 0.25 = 9, half above 6"},
      {7.5, 0.25, 8.75, 0, {25, 25}, "the unmodified terms unused without the setting"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    AmountDeal d;
    cmpiserv serv{};
    pool unmodified{};
    unmodified.pi_wac = c.um_wac;
    unmodified.pi_servfee = 0.5;
    serv.serv_unmodified_pip = c.um_wac > 0 ? &unmodified : nullptr;
    d.pip.pi_cmpiservp = &serv;
    d.pip.pi_wac = c.wac;
    d.pip.pi_servfee = c.servfee;
    d.deal.pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io = c.use_unmodified;
    d.member_of({5}, {1});
    ASSERT_EQ(d.add(100, 100), 0) << d.msg();
    EXPECT_EQ(d.cells(5), c.strip);
    EXPECT_EQ(d.cells(1), Cells(100, 100));
    d.pip.pi_cmpiservp = nullptr;
  }
}

// Clustering takes a pool out of an unused subset group once it has counted there; the next
// group moves into its place and still counts.
TEST(GroupPoolAmounts, ClusteringDropsUnusedSubsets) {
  AmountDeal d;
  OCMOMISC_ALTEROPT opt{};
  opt.alto_ignore_descriptive_info = 8;
  d.deal.alteropt = &opt;
  d.deal.grp.cmo_cluster_mode = 3;
  d.member_of({3, 2}, {1, 1});
  ASSERT_EQ(d.add(100, 100), 0) << d.msg();
  EXPECT_EQ(d.list.sl_count, 1);
  EXPECT_EQ(d.list.sl_groupnos[1], 2);
  EXPECT_EQ(d.cells(3), Cells(100, 100));
  EXPECT_EQ(d.cells(2), Cells(100, 100));
  d.deal.alteropt = nullptr;
}

// A pool without a list has its memberships worked out first: group 1 declares no subset
// groups, so it is set up with none and only its own group counts.
TEST(GroupPoolAmounts, PoolWithoutListIsSetUp) {
  AmountDeal d;
  d.pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  ASSERT_EQ(d.add(100, 100), 0) << d.msg();
  EXPECT_EQ(d.pip.pi_internalp, &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP);
  EXPECT_EQ(d.cells(1), Cells(100, 100));
  EXPECT_EQ(d.cells(2), Cells(0, 0));
}

// An exclusion formula refreshes the code while the list's state asks for it: a formula that
// holds leaves the pool out.
TEST(GroupPoolAmounts, ExclusionRefreshesTheCode) {
  AmountDeal d;
  d.deal.clock.collatper = -1;
  d.member_of({2, 3}, {1, 1});
  d.list.sl_groupnos[0] = 1; // codes to be refreshed
  ASSERT_EQ(d.land([&] { d.deal.v_groups[2]->gp_exclude_when = cm_pars_expr_str(&d.deal, "1"); }),
            0)
      << d.msg();
  ASSERT_EQ(d.add(100, 100), 0) << d.msg();
  EXPECT_EQ(d.codes[1], 0) << "excluded";
  EXPECT_EQ(d.cells(2), Cells(0, 0));
  EXPECT_EQ(d.codes[2], 1) << "no formula: the code stays";
  EXPECT_EQ(d.cells(3), Cells(100, 100));
  EXPECT_EQ(d.list.sl_groupnos[0], 0);
}

// The collateral balances of the groups: every pool's original and current balance into its
// group's two cells, carried up to group 0, which holds groups 1 and 2. Pools: 100 at factor
// 0.5 and 50 at factor 1 in group 1, 300 at factor 0.2 in group 2. Old values in the cells
// are cleared first, so a second computation gives the same.
TEST(GroupPoolAmounts, CollateralTrancheBalances) {
  struct Case {
    uint8_t file_kind;
    Cells g1, g2, g0; // (cell N - 1, cell N)
    const char *why;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, {150, 150}, {300, 300}, {450, 450},
       "a deal file: the original balances in both cells"},
      {CMO_PARSE_UPDATE_FILE, {100, 150}, {60, 300}, {160, 450},
       "an update file: the current balances in cell N - 1"},
  };
  cm_install_collateral_services();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d;
    d.deal.vect_len = kPeriods;
    d.add_group(0, "", CMO_GROUP_ORDINARY, {1, 2});
    for (int32_t g : {1, 2}) d.add_group(g)->gp_skip |= CMO_GP_GROUND_LINES; // they hold lines
    d.deal.rec_file_kind = c.file_kind;
    const struct {
      int32_t groupno;
      double origbal, factor;
    } lines[] = {{1, 100, 0.5}, {2, 300, 0.2}, {1, 50, 1.0}};
    pool **tail = &d.deal.run.pools;
    for (const auto &l : lines) {
      pool *p = cm_new_pip(&d.deal);
      p->pi_groupno = l.groupno;
      p->pi_origbal = l.origbal;
      p->pi_factor = l.factor;
      *tail = p;
      tail = &p->pi_next;
    }
    for (int32_t g = 0; g <= 2; ++g) {
      double *v = d.deal.v_groups[g]->run.gp_mb.mb_vbalance;
      v[kPeriods - 1] = v[kPeriods] = 999.0;
    }
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(d.land([&] { cm_calc_collat_tr_bals(&d.deal); }), 0) << d.msg();
      const double *v1 = d.deal.v_groups[1]->run.gp_mb.mb_vbalance;
      const double *v2 = d.deal.v_groups[2]->run.gp_mb.mb_vbalance;
      const double *v0 = d.deal.v_groups[0]->run.gp_mb.mb_vbalance;
      EXPECT_EQ(Cells(v1[kPeriods - 1], v1[kPeriods]), c.g1) << "round " << round;
      EXPECT_EQ(Cells(v2[kPeriods - 1], v2[kPeriods]), c.g2) << "round " << round;
      EXPECT_EQ(Cells(v0[kPeriods - 1], v0[kPeriods]), c.g0) << "round " << round;
    }
    while (pool *p = d.deal.run.pools) {
      d.deal.run.pools = p->pi_next;
      cm_free_pip(&d.deal, p);
    }
  }
}

} // namespace
