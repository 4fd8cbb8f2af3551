// Collateral tranches: the group's principal, interest and balance as the tranche's flows, the
// active periods (open while the group holds a balance), and the record fields read from the
// group's collateral queries.
//
// Group 1's block holds, at collateral period 2, total principal 100 (8 of it recovered, 12
// liquidated), interest 50 and a balance of 900 after 1000.
#include <gtest/gtest.h>

#include <cstring>

#include "collateral/groups/monthly_deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/collateral_tranche_records.h"

namespace {

constexpr int32_t kPer = 2;

// The tranche's one link leads to a block of group 1, and the block itself is given no amounts.
// The flows a test sees therefore have to come from the group's vectors that fill() writes.
struct CollatTranche : MonthlyDeal {
  block b;
  trblk link;
  tranche t;

  // The base set-up runs first because the lines after it write through deal.
  void SetUp() override {
    MonthlyDeal::SetUp();
    b.blk_no = 1;
    b.blk_groupno = 1;
    link.blk_no = 1;
    link.blk = &b;
    t.t_trno = 1;
    t.t_kind = CMO_TK_COLLATERAL;
    t.t_blocks = &link;
    deal->clock.collatper = kPer;
    // The collateral period and the payment period are set alike, so index kPer serves for both
    // the group's vectors and the tranche's marks.
    deal->curper = kPer;
    deal->clock.endper = 10;
  }
  // The tranche lets go of the link before the block's elements are freed, so it never points at a
  // block that has been emptied.
  void TearDown() override {
    t.t_blocks = nullptr;
    cmo_free_blkp_elements(deal, &b);
  }
  // Allocates the vector on first use and hands back a reference to one element, so the caller can
  // assign through it. The pointer is taken by reference so that the group's own field keeps the
  // allocation; per has to stay within the 31 elements asked for.
  double &at(double *&vect, int32_t per = kPer) {
    if (!vect) vect = cmo_alloc_vector<double>(deal, 31);
    return vect[per];
  }
  // Recovered and liquidated principal are parts of the principal, so both are zero when there is
  // none. The balance needs two entries: the given one at period 2 and 1000 at period 1, which
  // COLLAT_PREVBAL reads.
  void fill(double principal, double interest, double balance) {
    mb &m = g->run.gp_mb;
    at(m.mb_vprincipal) = principal;
    at(m.mb_vrecovprincipal) = principal > 0.0 ? 8.0 : 0.0;
    at(m.mb_vlossprincipal) = principal > 0.0 ? 12.0 : 0.0;
    at(m.mb_vinterest) = interest;
    at(m.mb_vbalance) = balance;
    at(m.mb_vbalance, kPer - 1) = 1000.0;
  }
  // The cash flow starts at zero for each call, so the value returned is what this one call added.
  // A nonzero result fails the test with the deal's message but does not stop it.
  double run(int32_t collat_paiddown, int32_t written) {
    double cashflow = 0.0;
    EXPECT_EQ(d.run([&] { cm_collat_tranche_period(deal, &t, collat_paiddown, written, &cashflow); }),
              0)
        << d.msg();
    return cashflow;
  }
};

TEST_F(CollatTranche, TheGroupsFlowsAndActivePeriods) {
  struct Case {
    double principal, interest, balance;
    int32_t endper, collat_paiddown;
    int32_t first_prin, last_prin, last_int;
    const char *why;
  } cases[] = {
      {100.0, 50.0, 900.0, 10, 0, kPer, kPer + 1, kPer + 1, "open into the next period"},
      {0.0, 50.0, 900.0, 10, 0, 0, kPer + 1, kPer + 1, "interest only keeps no first principal"},
      {100.0, 50.0, 900.0, kPer, 0, kPer, kPer, kPer, "the last period of the run"},
      {100.0, 50.0, 900.0, 10, 1, kPer, kPer, kPer, "its collateral is paid down"},
      {100.0, 50.0, 0.0004, 10, 0, kPer, kPer, kPer, "no balance left"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    // The marks live in the deal's run and outlast a case. Without clearing them, the
    // interest-only case would still see the first principal period 2 left by the case before and
    // not the expected 0.
    cm_period_run(deal).tranche_marks.clear();
    fill(c.principal, c.interest, c.balance);
    deal->clock.endper = c.endper;
    // Recoveries and liquidations are already inside the principal, so the first case gives 100 +
    // 50 = 150, and not 170.
    EXPECT_DOUBLE_EQ(run(c.collat_paiddown, 0), c.principal + c.interest);
    EXPECT_DOUBLE_EQ(t.t_prin, c.principal);
    EXPECT_DOUBLE_EQ(t.t_int, c.interest);
    EXPECT_DOUBLE_EQ(t.t_bal, c.balance);
    const cm_tranche_period_marks &m = cm_tranche_marks(deal, &t);
    // A first principal period of 0 means that no principal has been paid yet, while the two last
    // periods still move to 3 if the group stays open.
    EXPECT_EQ(m.first_prin_per, c.first_prin);
    EXPECT_EQ(m.last_prin_per, c.last_prin);
    EXPECT_EQ(m.last_int_per, c.last_int);
  }
}

TEST_F(CollatTranche, AWrittenTrancheShowsTheGroupsItemsWhereWanted) {
  fill(100.0, 50.0, 900.0);
  // Fields are requested by name: the code is the name's index in a list that ends with a null
  // entry, and level 2 at that code asks for the item.
  for (const char *name : {"COLLAT_CURBAL", "COLLAT_PREVBAL", "COLLAT_RECOVERED"})
    for (int32_t code = 0; ocmotv_name_list[code]; ++code)
      if (std::strcmp(ocmotv_name_list[code], name) == 0) deal->store.vect_level[code] = 2;
  run(0, 1);
  const double *rec = deal->store.dskio_rec;
  EXPECT_DOUBLE_EQ(rec[24], 50.0) << "the optimal interest, always";
  EXPECT_DOUBLE_EQ(rec[11], 900.0) << "COLLAT_CURBAL";
  EXPECT_DOUBLE_EQ(rec[14], 1000.0) << "COLLAT_PREVBAL";
  EXPECT_DOUBLE_EQ(rec[17], 8.0) << "COLLAT_RECOVERED";
  // fill() did put 12 of liquidated principal in the group, so the zero shows that the field is
  // left alone and not that there was nothing to show.
  EXPECT_DOUBLE_EQ(rec[16], 0.0) << "COLLAT_LIQUIDATED is not wanted";
}

// COLLAT_ORIGBAL is the tranche's first balance; a tranche declared without one shows its
// group's original balance, the override of the update files first.
TEST_F(CollatTranche, TheOriginalBalanceFallsBackOnTheGroups) {
  // The first row sets the override as well, so it proves that the tranche's own balance wins over
  // both balances of the group.
  struct Case {
    double t_origbal;
    bool override_set;
    double expected;
    const char *why;
  } cases[] = {
      {750.0, true, 750.0, "the tranche's own first balance"},
      {0.0, false, 1200.0, "none: the group's original balance"},
      {0.0, true, 1100.0, "none: the group's override"},
  };
  fill(100.0, 50.0, 900.0);
  for (int32_t code = 0; ocmotv_name_list[code]; ++code)
    if (std::strcmp(ocmotv_name_list[code], "COLLAT_ORIGBAL") == 0) deal->store.vect_level[code] = 2;
  // Both group balances stay in place for every case and only the flag changes, so 1200 in the
  // second row shows that an override value without its flag is ignored.
  g->gp_orig_bal = 1200.0;
  g->grp_origbal_override = 1100.0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    t.t_origbal = c.t_origbal;
    g->grp_origbal_override_set = c.override_set ? 1 : 0;
    run(0, 1);
    EXPECT_DOUBLE_EQ(deal->store.dskio_rec[13], c.expected);
  }
}

}  // namespace
