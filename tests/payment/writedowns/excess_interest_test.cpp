// The excess interest of the collateral groups: each group's interest less the period interest
// of the bond blocks it carries, the parent group losing its subgroups' block interest too, and
// the collateral tranche's field 26.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "collateral/groups/monthly_deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/validation/group_associations.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/collateral_tranche_records.h"
#include "payment/writedowns/excess_interest.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Checks how much of each collateral group's interest is left after bond block interest comes off.
// The fixture gives two groups interest for one period, bond() links blocks into the deal's list,
// and excess() runs the calculation and reads both groups back. The cases vary the block flags,
// the shortfalls and the size of the remainder; the last test carries the result on into a
// collateral tranche's record.
constexpr int32_t kPer = 2;

// Group 0 over group 1; group 1 earns 50 and group 0 80 in the period; bond blocks of group 1.
struct ExcessDeal : MonthlyDeal {
  group *g0 = nullptr;
  std::deque<block> blocks;

  void SetUp() override {
    MonthlyDeal::SetUp();
    g0 = add_parent(0, {1});
    deal->clock.collatper = kPer;
    deal->curper = kPer;
    interest(g, 50.0);
    interest(g0, 80.0);
    // Indexed by group number, hence the extra entry. Marking group 0 as above group 1 is what
    // lets a block of group 1 reduce both groups.
    g->g_assoc = cmo_alloc_vector<uint8_t>(deal, deal->max_groupno + 1);
    g->g_assoc[0] = CMO_ASSOC_ABOVE;
  }
  // The list is emptied before the blocks' elements are freed, so the deal keeps no pointer to
  // them. Tests also call this between cases; the groups' interest stays.
  void TearDown() override {
    deal->items.cmo_blkp_list = nullptr;
    for (block &b : blocks) cmo_free_blkp_elements(deal, &b);
  }
  void interest(group *grp, double amount) {
    double *&v = grp->run.gp_mb.mb_vinterest;
    if (!v) v = cmo_alloc_vector<double>(deal, 31);
    v[kPer] = amount;
  }
  // A deque keeps references valid as it grows, which the list links and the returned reference
  // rely on.
  block &bond(double period_int) {
    block &b = blocks.emplace_back();
    b.blk_no = static_cast<int32_t>(blocks.size());
    b.blk_groupno = 1;
    b.blk_period_int = period_int;
    b.blk_next = deal->items.cmo_blkp_list;
    deal->items.cmo_blkp_list = &b;
    deal->items.cmo_nblocks = b.blk_no;
    return b;
  }
  std::pair<double, double> excess() {
    EXPECT_EQ(d.run([&] { cm_calc_excess_interest(deal); }), 0) << d.msg();
    return {cm_group_excess_int(deal, 0), cm_group_excess_int(deal, 1)};
  }
};

TEST_F(ExcessDeal, BondBlocksInterestComesOffTheirGroupAndTheGroupsAbove) {
  struct Case {
    void (*mark)(block &);
    double g0, g1;
    const char *why;
  } cases[] = {
      {[](block &) {}, 80.0 - 30.0, 50.0 - 30.0, "a bond block of group 1"},
      {[](block &b) { b.blk_paid_down = 1; }, 80.0, 50.0, "a paid-down block"},
      {[](block &b) { b.blk_no_support_bal = 1; }, 80.0, 50.0, "NO_SUPPORT_BALANCE"},
      {[](block &b) { b.blk_outside_of_deal = 1; }, 80.0, 50.0, "OUTSIDE_OF_DEAL"},
      {[](block &b) { b.blk_flags = 1; }, 80.0, 50.0, "EXCLUDE_FROM_CREDSUPP"},
      {[](block &b) { b.blk_pseudo = 1; }, 80.0, 50.0, "a block of a pseudo tranche"},
  };
  for (const Case &c : cases) {
    // Free first, then clear, so that each case has one block, numbered 1 again.
    TearDown();
    blocks.clear();
    c.mark(bond(30.0));
    EXPECT_EQ(excess(), std::make_pair(c.g0, c.g1)) << c.why;
  }
}

TEST_F(ExcessDeal, ACreditModelNetsTheCarriedShortfallAndTheCouponCap) {
  deal->run.cmo_credit_deal = 1;
  block &b = bond(30.0);
  b.blk_cpncap_short = 4.0;
  b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 7.0;
  b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST] = 2.0;
  // The block counts as 30 - 4 + 5 = 31, which leaves 19 of the group's 50.
  EXPECT_DOUBLE_EQ(excess().second, 50.0 - (30.0 - 4.0 + (7.0 - 2.0)));
}

TEST_F(ExcessDeal, ATinyExcessIsZero) {
  // A remainder of 4e-05 on either side of zero becomes 0, while 6e-05 is kept.
  for (double left : {4e-05, 0.0, -4e-05, 6e-05}) {
    TearDown();
    blocks.clear();
    bond(50.0 - left);
    EXPECT_NEAR(excess().second, std::fabs(left) < 5e-05 ? 0.0 : left, 1e-12) << left;
  }
}

// Field 26 of a collateral tranche: the first group's excess in payment-rule periods.
TEST_F(ExcessDeal, TheCollateralTrancheOfTheFirstGroupShowsIt) {
  for (int32_t code = 0; ocmotv_name_list[code]; ++code)
    if (std::strcmp(ocmotv_name_list[code], "COLLAT_EXCESS_INT") == 0) deal->store.vect_level[code] = 2;
  block &b = bond(30.0);
  trblk link;
  link.blk = &b;
  link.blk_no = b.blk_no;
  tranche t;
  t.t_trno = 1;
  t.t_kind = CMO_TK_COLLATERAL;
  t.t_blocks = &link;
  // Calculated once, with the block still in group 1: 50 for group 0 and 20 for group 1. The cases
  // then change only what the record step reads, so group 1 shows 0 despite its 20.
  excess();
  struct Case {
    int16_t groupno;
    uint8_t off;
    double field;
  } cases[] = {{0, 0, 50.0}, {1, 0, 0.0}, {0, 1, 0.0}};
  for (const Case &c : cases) {
    b.blk_groupno = c.groupno;
    cm_period_run(deal).posting.excess_int_off = c.off;
    double cashflow = 0.0;
    EXPECT_EQ(d.run([&] { cm_collat_tranche_period(deal, &t, 0, 1, &cashflow); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(deal->store.dskio_rec[26], c.field) << c.groupno << " off " << int(c.off);
  }
  t.t_blocks = nullptr;
}

} // namespace
