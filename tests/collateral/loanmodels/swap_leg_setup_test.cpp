// Swap legs at the set-up of a loan run (code 0 of the per-period loan callback): which legs
// clear the swap-asset model's flag, which drop their own speeds, and the run totals of a
// credit-default swap's interest-shortfall cover, started afresh from its line at every run.
#include "collateral/loanmodels/swap_leg_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/swap_reference_ring.h"
#include "parser/features/derivative_assets.h"

namespace {

constexpr double kUntouched = -7.0; // a run total the set-up must leave as it was

// A leg through the set-up. Its own speeds (default type 3, severity 0.4, default rate 2,
// default amount 5, SMM 0.01), the swap flag 1 and the run totals of its model's work block
// are what an earlier run left.
struct Leg : LoanDeal {
  pool other{};
  pi_cdsinfo cds{};
  Leg() {
    std::strcpy(other.pi_pnum, "REF1");
    std::strcpy(loan.pl.pi_pnum, "SW1");
    swap_ref_ring &b = cm_swap_work_block(&deal, &loan.w);
    b.short_carried = b.short_paid = kUntouched;
    mb_work_fixed &w = f();
    w.w_swap_flag = 1;
    w.w_def_type = 3;
    w.w_severity = 0.4;
    w.w_def_rate = 2;
    w.w_def_amt = 5;
    w.w_smm = 0.01;
  }
  ~Leg() { serv.serv_cdsinfo = nullptr; }
  bool own_speeds() {
    const mb_work_fixed &w = f();
    return w.w_def_type == 3 && w.w_severity == 0.4 && w.w_def_rate == 2 && w.w_def_amt == 5 &&
           w.w_smm == 0.01;
  }
  const swap_ref_ring &block() { return *m().wad_swap_ptr; }
  bool speeds_cleared() {
    const mb_work_fixed &w = f();
    return w.w_def_type == 0 && w.w_severity == 0 && w.w_def_rate == 0 && w.w_def_amt == 0 &&
           w.w_smm == 0;
  }
};

enum Link { kNoServicing, kFollowsOther, kOwnAnchor };

TEST(SwapLegSetUp, FlagSpeedsAndShortfallTotals) {
  struct Case {
    const char *why;
    int8_t category;
    Link link;
    uint32_t flags;
    bool with_cds;
    uint8_t intshort;
    double accum_amt, accum_pmt_amt;
    uint8_t want_flag;
    bool want_own_speeds;
    double want_carried, want_paid;
  } cases[] = {
      {"a CDS covering INTSHORT behind another asset: 100 accumulated, 30 of it paid",
       CMO_POOL_CAT_SWAP, kFollowsOther, CMO_SERV_SWAP_TERMS, true, 2, 100, 30, 0, false, 70, 30},
      {"a negative paid amount counts as none", CMO_POOL_CAT_SWAP, kFollowsOther,
       CMO_SERV_SWAP_TERMS, true, 1, 10, -5, 0, false, 10, 0},
      {"more paid than accumulated carries nothing", CMO_POOL_CAT_SWAP, kFollowsOther,
       CMO_SERV_SWAP_TERMS, true, 3, 20, 50, 0, false, 0, 50},
      {"no INTSHORT cover: the totals are not the set-up's", CMO_POOL_CAT_SWAP, kFollowsOther,
       CMO_SERV_SWAP_TERMS, true, 0, 100, 30, 0, false, kUntouched, kUntouched},
      {"a CPS has no credit-default terms and still drops its speeds", CMO_POOL_CAT_SWAP,
       kFollowsOther, CMO_SERV_SWAP_TERMS, false, 0, 0, 0, 0, false, kUntouched, kUntouched},
      {"a CDS that is its own reference keeps its speeds", CMO_POOL_CAT_SWAP, kOwnAnchor,
       CMO_SERV_SWAP_TERMS, true, 2, 100, 30, 0, true, 70, 30},
      {"a SWAP line without a servicing record drops its speeds; nothing marks it validated",
       CMO_POOL_CAT_SWAP, kNoServicing, 0, false, 0, 0, 0, 1, false, kUntouched, kUntouched},
      {"a SWAP line the validation did not mark keeps the flag", CMO_POOL_CAT_SWAP, kFollowsOther,
       0, false, 0, 0, 0, 1, false, kUntouched, kUntouched},
      {"a referenced pool anchors its swap: flag cleared, speeds kept", 0, kOwnAnchor,
       CMO_SERV_REFERENCED, false, 0, 0, 0, 0, true, kUntouched, kUntouched},
      {"a plain loan is no swap leg", 0, kFollowsOther, CMO_SERV_SWAP_TERMS, false, 0, 0, 0, 1,
       true, kUntouched, kUntouched},
  };
  for (const Case &c : cases) {
    Leg d;
    d.loan.pl.pi_category = c.category;
    if (c.link == kNoServicing) d.loan.pl.pi_cmpiservp = nullptr;
    d.serv.serv_ref_pip = c.link == kOwnAnchor ? &d.loan.pl : &d.other;
    d.serv.cmpiserv_flags = c.flags;
    d.cds.cds_intshort = c.intshort;
    d.cds.cds_accum_amt = c.accum_amt;
    d.cds.cds_accum_pmt_amt = c.accum_pmt_amt;
    if (c.with_cds) d.serv.serv_cdsinfo = &d.cds;
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << c.why << ": " << d.msg();
    EXPECT_EQ(d.f().w_swap_flag, c.want_flag) << c.why;
    EXPECT_TRUE(c.want_own_speeds ? d.own_speeds() : d.speeds_cleared()) << c.why;
    EXPECT_EQ(d.block().short_carried, c.want_carried) << c.why;
    EXPECT_EQ(d.block().short_paid, c.want_paid) << c.why;
    EXPECT_EQ(d.cds.cds_accum_amt, c.accum_amt) << c.why << ": the line's amount stays";
    EXPECT_EQ(d.cds.cds_accum_pmt_amt, c.accum_pmt_amt) << c.why;
  }
}

// What a run's cover paid and carried does not reach the next run: each set-up starts again
// from the line, and makes the work block where the work area has none yet. A copy of the work
// record carries the totals of its run.
TEST(SwapLegSetUp, EveryRunStartsFromTheLine) {
  Leg d;
  cm_free_wadp(&d.deal, &d.loan.w.w_wadp, 0);
  d.loan.pl.pi_category = CMO_POOL_CAT_SWAP;
  d.serv.serv_ref_pip = &d.other;
  d.serv.serv_cdsinfo = &d.cds;
  d.serv.cmpiserv_flags = CMO_SERV_SWAP_TERMS;
  d.cds.cds_intshort = 1;
  d.cds.cds_accum_amt = 100;
  d.cds.cds_accum_pmt_amt = 30;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  ASSERT_TRUE(d.loan.w.w_wadp && d.m().wad_swap_ptr);
  d.m().wad_swap_ptr->short_carried = 12;
  d.m().wad_swap_ptr->short_paid = 95;
  mb_work *copy = cmo_cpymalloc_mbworkp(&d.deal, nullptr, &d.loan.w, 0);
  ASSERT_TRUE(copy && copy->w_wadp && copy->w_wadp->wad_swap_ptr);
  EXPECT_EQ(copy->w_wadp->wad_swap_ptr->short_paid, 95);
  cmombwork_free(&d.deal, &copy);
  d.f().w_swap_flag = 1;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  EXPECT_EQ(d.block().short_carried, 70);
  EXPECT_EQ(d.block().short_paid, 30);
  EXPECT_EQ(d.f().w_swap_flag, 0);
}

} // namespace
