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

// A WACIO strip takes the part of the loan's net rate above the band's rate, over that rate.
TEST(SubsetShares, WacioStripShare) {
  const struct {
    double wac;
    double share;
  } cases[] = {{9.0, 0.5}, {6.0, 0.0}, {4.5, 0.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wac);
    WalkDeal d;
    group *io = d.add_group(6, "", CMO_GROUP_XRS_WACIO);
    cm_add_group_band(&d.deal, io, 6.0)->xrs_bandno = CMO_XRS_IO_BANDNO;
    cm_add_pip_to_subset_group(&d.deal, &d.loan.pl, io, 1);
    d.loan.pl.pi_wac = c.wac;
    d.loan.pl.pi_servfee = 0.25;
    EXPECT_EQ(d.walk(3, cmo_subset_convention::period_end)[6], c.share);
  }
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

// A subset group tied to pass-through notes: whatever the loan's code, it takes the loan's whole
// amount unless one of the loan's notes is named by the group (the note stands there instead) or
// the loan is itself a note pool.
TEST(SubsetShares, NoteGroupShares) {
  WalkDeal d;
  group *notes = d.add_group(6, "", CMO_GROUP_SUBSET);
  char name_b[] = "B";
  char *names[] = {name_b};
  notes->gp_pnote_assoc_mode = 1;
  notes->gp_pnote_names = names;
  notes->gp_npnote_names = 1;
  cm_add_pip_to_subset_group(&d.deal, &d.loan.pl, notes, 2); // excluded now: still counts
  pool note_a{}, note_b{};
  cmo_pnote b{nullptr, name_b, &note_b, &d.loan.pl, 0, 0};
  char tag_a[] = "A";
  cmo_pnote a{nullptr, tag_a, &note_a, &d.loan.pl, 0, 0};
  cmo_pnote own{nullptr, tag_a, &d.loan.pl, &d.loan.pl, 0, 0};
  loanattr attr{};
  struct Case {
    bool with_attributes;
    cmo_pnote *first;
    cmo_pnote *second;
    bool posted;
    const char *why;
  } cases[] = {
      {false, nullptr, nullptr, true, "a loan without loan attributes"},
      {true, nullptr, nullptr, true, "a loan without notes"},
      {true, &a, nullptr, true, "a note the group does not name"},
      {true, &a, &b, false, "the group's note B carries the amount"},
      {true, &own, nullptr, false, "a note pool counts through its loan"},
  };
  for (const Case &c : cases) {
    a.next = c.second;
    attr.la_pnote_list = c.first;
    d.loan.pl.pi_loanattrp = c.with_attributes ? &attr : nullptr;
    const auto got = d.walk(3, cmo_subset_convention::period_end);
    EXPECT_EQ(got.count(6), c.posted ? 1u : 0u) << c.why;
    if (c.posted) {
      EXPECT_EQ(got.at(6), 1.0) << c.why;
    }
  }
  d.loan.pl.pi_loanattrp = nullptr;
  notes->gp_pnote_names = nullptr;
  notes->gp_npnote_names = 0;
}

} // namespace
