// The walk of a loan's subset groups: the membership codes each convention counts, the strip
// shares, and the once-a-period evaluation of exclusion formulas.
#include "collateral/groups/subset_shares.h"

#include <gtest/gtest.h>

#include <map>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/xrs_groups.h"

namespace {

// The loan (group 0) listed in subset groups 2, 3, 4 and 5 with codes 1, 2, 3 and 0.
struct WalkDeal : LoanDeal {
  WalkDeal() {
    loan.pl.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
    const int8_t codes[] = {1, 2, 3, 0};
    for (int32_t no = 2; no <= 5; ++no)
      cm_add_pip_to_subset_group(&deal, &loan.pl, add_group(no, "", CMO_GROUP_SUBSET),
                                 codes[no - 2]);
    deal.grp.cmo_nsubset_groups = 4;
  }
  ~WalkDeal() { cm_release_temporary_subset_list(&deal, &loan.pl); }
  std::map<int32_t, double> walk(int32_t per, cmo_subset_convention conv,
                                 const mb *block = nullptr) {
    std::map<int32_t, double> got;
    EXPECT_EQ(land([&] {
                cm_walk_loan_subset_shares(&deal, &loan.pl, block, per, conv,
                                           [&](group &s, double f) { got[s.gp_no] = f; });
              }),
              0)
        << msg();
    return got;
  }
  pi_subset_list &list() { return *cm_pip_subset_list(&loan.pl); }
};

TEST(SubsetShares, Conventions) {
  using Shares = std::map<int32_t, double>;
  struct Case {
    int32_t per;
    cmo_subset_convention conv;
    Shares shares;
    const char *why;
  } cases[] = {
      {3, cmo_subset_convention::period_start, {{2, 1}, {3, 1}}, "in at the start: 1 and 2"},
      {3, cmo_subset_convention::period_end, {{2, 1}, {4, 1}}, "in at the end: 1 and 3"},
      {3, cmo_subset_convention::any_member, {{2, 1}, {3, 1}, {4, 1}}, "every code but 0"},
      {-1, cmo_subset_convention::period_start, {{2, 1}, {3, 1}, {4, 1}, {5, 1}},
       "before the first period every listed group counts"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    WalkDeal d;
    EXPECT_EQ(d.walk(c.per, c.conv), c.shares);
    EXPECT_EQ(d.list().sl_groupnos[0], c.per >= 0 ? c.per : CMO_SUBSET_LIST_CHANGED)
        << "the period stamped";
  }
}

// A band strip takes the loan's fraction of its band, the block's fractions before the pool's.
TEST(SubsetShares, BandStripShare) {
  WalkDeal d;
  group *strip = d.add_group(6, "", CMO_GROUP_XRS);
  cm_add_group_band(&d.deal, strip, 6.0)->xrs_bandno = 2;
  cm_add_pip_to_subset_group(&d.deal, &d.loan.pl, strip, 1);
  double pool_frac[CMO_PI_XRS_SLOTS] = {0.75, 0.25};
  double block_frac[CMO_PI_XRS_SLOTS] = {0.4, 0.6};
  EXPECT_EQ(d.walk(3, cmo_subset_convention::period_end).count(6), 0u) << "no fractions";
  d.loan.pl.pi_xrs_frac = pool_frac;
  EXPECT_EQ(d.walk(3, cmo_subset_convention::period_end)[6], 0.25);
  d.loan.block.mb_xrs_frac = block_frac;
  EXPECT_EQ(d.walk(3, cmo_subset_convention::period_end, &d.loan.block)[6], 0.6);
  d.loan.block.mb_xrs_frac = nullptr;
  d.loan.pl.pi_xrs_frac = nullptr;
}

// An exclusion formula is evaluated once a period: the second walk of the period reuses the
// stored code, the next period evaluates again.
TEST(SubsetShares, ExclusionOncePerPeriod) {
  WalkDeal d;
  d.deal.run.pools = &d.loan.pl;
  group &g2 = d.grp(2);
  g2.gp_exclude_when = cm_pars_expr_str(&d.deal, "1");
  d.list().sl_groupnos[0] = 2;
  EXPECT_EQ(d.walk(3, cmo_subset_convention::period_start).count(2), 1u)
      << "newly excluded (code 2) still counts at the period's start";
  EXPECT_EQ(d.list().sl_codes[1], 2);
  d.list().sl_codes[1] = 1; // a second walk of the same period must not evaluate again
  EXPECT_EQ(d.walk(3, cmo_subset_convention::period_end).count(2), 1u);
  EXPECT_EQ(d.list().sl_codes[1], 1);
  d.list().sl_codes[1] = 2; // the next period passes the stored code as the one before
  EXPECT_EQ(d.walk(4, cmo_subset_convention::period_start).count(2), 0u) << "excluded in both";
  EXPECT_EQ(d.list().sl_codes[1], 0);
  d.deal.run.pools = nullptr;
}

} // namespace
