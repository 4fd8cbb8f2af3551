// The tranche coupon requests on the tranches of TRCOUPONS: the coupon computed now, and the
// checks and the answers of the calculated coupon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/handle/index_fcn_deal.h"
#include "api/support/index_forecasts.h"
#include "api/addlinfo/tranche_coupons.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_dates.h"
#include "clock/reported_history.h"
#include "deal/items/blocks.h"
#include "deal/items/group_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/groups.h"

namespace {

constexpr int32_t kA = 1, kB = 2;

struct CouponDeal : RequestDeal {
  CouponDeal() : RequestDeal("TRCOUPONS") {}
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  block &blk(int trno, int k) {
    trblk *link = tr(trno).t_blocks;
    while (k-- > 0) link = link->next;
    return *link->blk;
  }
  int calculated(int32_t period, int32_t no) {
    info().inpval_int = period;
    return ask(OCMOADDLINFO_CALCULATED_COUPON, no);
  }
  // Marks the tranche's latest update as carrying its distribution section.
  void distribution(int no) {
    cm_alloc_hist_pmts(d.deal(), &tr(no));
    tranche &t = tr(no);
    for (int32_t e = 0; e < t.t_nhist_entries; ++e) t.t_hist_dist[e] = 1;
  }
};

// The coupon now before any run: the blocks' fixed coupons weighted by their balances; a stage
// coupon once computed takes the place of its block's.
TEST(TrancheCoupons, CouponNow) {
  CouponDeal t;
  struct Case {
    int32_t no;
    double expected;
    const char *why;
  } cases[] = {
      {kA, 5.0, "one block"},
      {kB, (3e6 * 5.25 + 1e6 * 6.0) / 4e6, "two blocks by their balances: 5.4375"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON, c.no), 0) << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.why;
  }
  *t.blk(kB, 1).blk_cur_cpn = 7.0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON, kB), 0) << t.msg();
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, (3e6 * 5.25 + 1e6 * 7.0) / 4e6);
}

// A coupon of 0 is left unset; a coupon that is not a number is handed out.
TEST(TrancheCoupons, CouponNowZeroAndNotANumber) {
  CouponDeal t;
  t.blk(kA, 0).blk_curcpn = 0.0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON, kA), 0) << t.msg();
  expect_all_unset(t.info());
  *t.blk(kA, 0).blk_cur_cpn = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_COUPON, kA), 0) << t.msg();
  EXPECT_TRUE(std::isnan(t.info().retval_dbl));
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_COUPON, 9), 1);
  EXPECT_EQ(t.msg(), "Invalid trnum passed - 9");
}

// The checks of a projection period, in their order, and of the update-distribution option.
TEST(TrancheCoupons, CalculatedCouponRefusals) {
  struct Case {
    int32_t stage, matures, stats_trno; // the handle's state after ocmo_stats
    int32_t period, no;
    bool vectors; // the caller's interest and balance vectors
    const char *message;
  } cases[] = {
      {4, 3, kA, 1, kA, false,
       "OCMOADDLINFO_CALCULATED_COUPON: Cannot calculate coupon without calling ocmo_stats()."},
      {5, 3, kA, -3, kA, false,
       "OCMOADDLINFO_CALCULATED_COUPON: The period passed in addl_infop->inpval_int should be "
       "> 0 "},
      {5, 3, kA, 5, kA, false,
       "OCMOADDLINFO_CALCULATED_COUPON: The period passed in addl_infop->inpval_int is greater "
       "than ocmot_matures."},
      {5, 3, kB, 0, kA, false,
       "OCMOADDLINFO_CALCULATED_COUPON: ocmo_stats() has not been run on the same trancheno "
       "that was passed to the ocmo_addl_info()."},
      {5, 3, kA, 1, OCMO_TRANCHE_OVERRIDE, false,
       "OCMOADDLINFO_CALCULATED_COUPON: If passing OCMO_TRANCHE_OVERRIDE as the tranche number, "
       "you must have non-null ocmop->ocmot_vinterest and ocmop->ocmot_vbalance "},
      {5, 3, kA, 1, 7, false, "Invalid trnum passed - 7"},
      {1, 0, 0, CM_ADDLINFO_CALC_COUPON_CDU, kA, false,
       "OCMOADDLINFO_CALCULATED_COUPON: Cannot call OCMOADDLINFO_INPVAL_CALCULATED_COUPON_CDU "
       "option for a cdu without a tranchedist section."},
      {1, 0, 0, CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL, kB, false,
       "OCMOADDLINFO_CALCULATED_COUPON: Cannot call OCMOADDLINFO_INPVAL_CALCULATED_COUPON_CDU "
       "option for a cdu without a tranchedist section."},
  };
  for (const Case &c : cases) {
    CouponDeal t;
    OCMO &h = *t.d.h;
    const int32_t stage = h.ocmo_run_stage, matures = h.ocmot_matures, trno = h.ocmot_trancheno;
    h.ocmo_run_stage = c.stage;
    h.ocmot_matures = c.matures;
    h.ocmot_trancheno = c.stats_trno;
    EXPECT_EQ(t.calculated(c.period, c.no), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
    EXPECT_EQ(t.info().retval_dbl, -1e29) << c.message << ": left unset";
    h.ocmo_run_stage = stage;
    h.ocmot_matures = matures;
    h.ocmot_trancheno = trno;
  }
}

// With the distribution of the latest update, a tranche of principal and notional blocks asked
// for its notional coupon weights each block by its notional balance: B's second block follows
// tranche A (5,000,000, now 2,500,000), so its 1,000,000 counts 500,000.
TEST(TrancheCoupons, CalculatedCouponOfTheNotionalDistribution) {
  CouponDeal t;
  t.distribution(kB);
  block &io = t.blk(kB, 1);
  io.blk_notional = 2; // NOTIONAL WITH TRANCHE
  io.blk_notional_group = kA;
  t.tr(kB).t_notional_type = 1;
  t.blk(kA, 0).blk_curbal = 2.5e6;
  t.blk(kB, 0).blk_curcpn = 5.25;
  io.blk_curcpn = 6.0;
  ASSERT_EQ(t.calculated(CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL, kB), 0) << t.msg();
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, (3e6 * 5.25 + 0.5e6 * 6.0) / 3.5e6);
}

// Every other calculated coupon is the optimal coupon: -2 on a tranche without notional blocks
// is -1, the current period; a projection period passes its checks. A's one fixed block gives
// its coupon in each. The current period of open mode 2 needs the tranche's current interest.
TEST(TrancheCoupons, CalculatedCouponIsTheOptimalCoupon) {
  struct Case {
    int32_t mode, period;
    int expected_result;
    const char *message;
  } cases[] = {
      {0, CM_ADDLINFO_CALC_COUPON_CDU, 0, nullptr},
      {0, CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL, 0, nullptr},
      {0, 0, 0, nullptr},
      {0, 3, 0, nullptr},
      {2, CM_ADDLINFO_CALC_COUPON_CDU, 1,
       "Optimal coupon of the current period in open mode 2 is not supported yet"},
  };
  for (const Case &c : cases) {
    CouponDeal t;
    t.distribution(kA);
    OCMO &h = *t.d.h;
    const OCMO saved = h;
    h.ocmo_open_mode = c.mode;
    h.ocmo_run_stage = 5;
    h.ocmot_matures = 3;
    h.ocmot_trancheno = kA;
    EXPECT_EQ(t.calculated(c.period, kA), c.expected_result) << c.period;
    if (c.message) EXPECT_EQ(t.msg(), c.message);
    else EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.period == 0 ? 0.0 : 5.0) << c.period;
    h.ocmo_open_mode = saved.ocmo_open_mode;
    h.ocmo_run_stage = saved.ocmo_run_stage;
    h.ocmot_matures = saved.ocmot_matures;
    h.ocmot_trancheno = saved.ocmot_trancheno;
  }
}

// The current coupon (code 82): the handle's coupon for a tranche of one fixed block, and for
// every tranche of a child deal keeping all its tranches' records; before any run the known
// coupon of the blocks, with the index forecasts set aside and put back; after a run the
// current rate of the stored results (none stored here: the no-rate mark).
TEST(TrancheCoupons, CurrentCoupon) {
  const double b_fill = (3e6 * 5.25 + 1e6 * 6.0) / 4e6;
  struct Case {
    int32_t no;
    bool float_a, child_all_records, after_run;
    double handle_a, expected;
    int32_t known;
    const char *why;
  } cases[] = {
      {kA, false, false, false, 0.0, 5.0, 1, "one fixed block: the coupon the open published"},
      {kA, false, false, false, 5.5, 5.5, 1, "read from the handle's per-tranche coupons"},
      {kA, true, false, false, 0.0, 4.0, 0, "a floating block: its known coupon, no history"},
      {kB, false, false, false, 0.0, (3e6 * 5.0 + 1e6 * 7.0) / 4e6, 0,
       "two blocks: their known coupons by balance"},
      {kB, false, true, false, 0.0, b_fill, 1, "a child keeping all records: the handle's"},
      {kB, false, false, true, 0.0, 9999999.0, 1, "after a run: the stored current rate"},
  };
  for (const Case &c : cases) {
    CouponDeal t;
    OCMO &h = *t.d.h;
    cmo &deal = *t.d.deal();
    ASSERT_NE(h.ocmo_tr_coupon, nullptr);
    EXPECT_DOUBLE_EQ(h.ocmo_tr_coupon[kB], b_fill) << "the open fills the coupons";
    if (c.handle_a != 0.0) h.ocmo_tr_coupon[kA] = c.handle_a;
    if (c.float_a) t.blk(kA, 0).blk_float = 1;
    t.blk(kA, 0).blk_known_coupon = 4.0;
    t.blk(kB, 0).blk_known_coupon = 5.0;
    t.blk(kB, 1).blk_known_coupon = 7.0;
    const uint8_t child_mode = deal.child_tranche_cf_mode;
    if (c.child_all_records) deal.child_tranche_cf_mode = 2;
    const int32_t stage = h.ocmo_run_stage;
    if (c.after_run) h.ocmo_run_stage = 4;
    cmo_index_vector forecast;
    cmo_vindex_info &libor = *deal.vindex_info[0];
    cmo_index_vector *const own = libor.fc.ix_vect;
    libor.fc.ix_vect = &forecast;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CURRENT_COUPON, c.no), 0) << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.why;
    EXPECT_EQ(t.info().retval_int, c.known) << c.why;
    EXPECT_EQ(libor.fc.ix_vect, &forecast) << c.why << ": the forecast is back";
    libor.fc.ix_vect = own;
    h.ocmo_run_stage = stage;
    deal.child_tranche_cf_mode = child_mode;
  }
  CouponDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_CURRENT_COUPON, 9), 1);
  EXPECT_EQ(t.msg(), "Invalid trnum passed - 9");
}

// The collateral coupon of code 83 on TRBALANCES: A's block in group 1, B's blocks in groups 1
// and 2. The groups' coupon plus servicing fee are set to 5.1 (group 0), 6.25 (group 1) and
// 6.0 (group 2).
struct GroupCouponDeal : RequestDeal {
  GroupCouponDeal() : RequestDeal("TRBALANCES") {
    set_group(0, 5.0, 0.1);
    set_group(1, 6.0, 0.25);
    set_group(2, 5.5, 0.5);
  }
  group &grp(int no) { return *cm_group_at(d.deal(), no); }
  void set_group(int no, double coupon, double fee) {
    grp(no).gp_wavg_coupon = coupon;
    grp(no).gp_wavg_servfee = fee;
  }
  block &blk(int trno, int k) {
    trblk *link = d.deal()->items.cmo_vtranches[trno]->t_blocks;
    while (k-- > 0) link = link->next;
    return *link->blk;
  }
  double coupon(int no) {
    EXPECT_EQ(ask(OCMOADDLINFO_TR_GROUP_WAVG_COUPON, no), 0) << msg();
    return info().retval_dbl;
  }
};

// Without XRS bands each block weighs its group's coupon by factor basis x original factor;
// with no weight the coupon of the blocks' common group, group 0 for blocks of several groups.
TEST(TrancheCoupons, GroupCouponWithoutBands) {
  GroupCouponDeal t;
  EXPECT_DOUBLE_EQ(t.coupon(kB), 5.1) << "no factor basis, groups 1 and 2";
  EXPECT_DOUBLE_EQ(t.coupon(kA), 6.25) << "no factor basis, group 1";
  t.blk(kB, 0).blk_factor_basis = 3e6;
  t.blk(kB, 1).blk_factor_basis = 1e6;
  t.blk(kB, 1).blk_cdi_factor = 0.5;
  EXPECT_DOUBLE_EQ(t.coupon(kB), (3e6 * 6.25 + 0.5e6 * 6.0) / 3.5e6);
}

// With XRS bands: a block of a band takes the band's coupon (PO strip at 0, plain strip at 1,
// band n at n - 1); a band the group lacks adds nothing; a WAC_IO block of the plain strip
// takes the group's WACIO coupon and weight.
TEST(TrancheCoupons, GroupCouponOfBands) {
  struct Case {
    const char *why;
    int8_t band; // blk_xrs_strip of A's block
    bool wac_io;
    double expected;
  } cases[] = {
      {"band 3", 3, false, 3.0},
      {"PO strip", -1, false, 1.0},
      {"IO strip", -2, false, 3.0},
      {"band 5 of a group with 3: no weight, the group's coupon", 5, false, 6.25},
      {"WAC_IO on the plain strip", 0, true, 7.5},
  };
  for (const Case &c : cases) {
    GroupCouponDeal t;
    t.d.deal()->grp.cmo_xrs_flags |= CMO_XRS_HAS_BANDS;
    group &g = t.grp(1);
    g.gp_nxrs = 3;
    g.gp_xrs_coupon[0] = 1.0;
    g.gp_xrs_coupon[1] = 2.0;
    g.gp_xrs_coupon[2] = 3.0;
    g.gp_wacio_wt = 2.0;
    g.gp_wacio_coupon = 7.5;
    block &b = t.blk(kA, 0);
    b.blk_factor_basis = 1e6;
    b.blk_xrs_strip = c.band;
    b.blk_wac_io = c.wac_io;
    EXPECT_DOUBLE_EQ(t.coupon(kA), c.expected) << c.why;
  }
}

// A block linked to one group band takes that band's coupon.
TEST(TrancheCoupons, GroupCouponOfOneLinkedBand) {
  GroupCouponDeal t;
  t.d.deal()->grp.cmo_xrs_flags |= CMO_XRS_HAS_BANDS;
  t.grp(2).gp_xrs_coupon[1] = 4.75;
  xrs_band band{};
  band.xrs_groupno = 2;
  band.xrs_bandno = 2;
  xrs_band *bands[1] = {&band};
  block &b = t.blk(kA, 0);
  b.blk_factor_basis = 1e6;
  b.blk_xrs_bands = bands;
  b.blk_nxrs_bands = 1;
  EXPECT_DOUBLE_EQ(t.coupon(kA), 4.75);
  b.blk_xrs_bands = nullptr; // the links are the test's
  b.blk_nxrs_bands = 0;
}

// The coupon index request on TRCPNINDEX: A floats on LIBOR_1MO (INITIAL INDEX 5.25) from its
// first pay date 20240225, B and C pay fixed coupons.
// Opened with the caller's index function, so that no index-history file is read.
struct IndexUsedDeal : IndexFcnDeal {
  IndexUsedDeal() : IndexFcnDeal("TRCPNINDEX", kAddlInfoDirs) {
    EXPECT_NE(h, nullptr) << open_error();
  }
  cmo *deal() const { return h->ocmo_cmop; }
  OCMO_ADDL_INFO &info() { return *h->ocmo_addl_infop; }
  std::string msg() {
    const std::string m = info().retval_msg ? info().retval_msg : "<NULL>";
    return m.substr(0, std::min(m.find('\n'), m.find(", (at time ")));
  }
  int ask_at(int no, int32_t date, int32_t index = -999) {
    info().inpval_date = date;
    info().inpval_int = index;
    const cmo *dl = deal();
    const int32_t curdate = dl->curdate, curper = dl->curper;
    const int32_t need = dl->clock.idx_need_date, need2 = dl->clock.idx_need_date2;
    const stage *current = dl->items.cmo_vtranches[kA]->t_blocks->blk->blk_cur_stage;
    const int rc = ocmo_addl_info(h, OCMOADDLINFO_TR_COUPON_INDEX_USED, no);
    EXPECT_EQ(dl->curdate, curdate) << "the clock's date is put back";
    EXPECT_EQ(dl->curper, curper) << "the clock's period is put back";
    EXPECT_EQ(dl->clock.idx_need_date, need);
    EXPECT_EQ(dl->clock.idx_need_date2, need2);
    EXPECT_EQ(dl->items.cmo_vtranches[kA]->t_blocks->blk->blk_cur_stage, current);
    return rc;
  }
};

// Once a forecast is stored for LIBOR_1MO: the index A's coupon uses, the date the value is
// needed at and the value there. A DELAY 24 block accrues over the month before its pay date,
// so the index is needed at the start of that month; the value is what the coupon's own look-up
// gives there, the INITIAL INDEX 5.25 for these months. A lag field of 10003 counts 2 months
// back from the interest date, the need date here (the deal has no lags on a grid of several
// months).
TEST(TrancheCoupons, CouponIndexUsed) {
  struct Case {
    int32_t date;
    int32_t lag_field; // blk_index_lag of A's block
    int32_t used;      // retval_long
  } cases[] = {
      {20240225, CMO_NO_INDEX_LAG, 20240101},
      {20240325, CMO_NO_INDEX_LAG, 20240201},
      {20240625, CMO_NO_INDEX_LAG, 20240501},
      {20240325, 10003, 20231201},
  };
  for (const Case &c : cases) {
    IndexUsedDeal t;
    block &a = *t.deal()->items.cmo_vtranches[kA]->t_blocks->blk;
    const int32_t libor = a.blk_base_stage.stage_index;
    double rates[13]; // the store reads the count + 1 cells
    for (double &r : rates) r = 6.0;
    OCMO_INDEX_FCAST f{};
    f.inf_vindex_rates = rates;
    f.inf_nindex_rates = 12;
    cmo_iset_index_forecast(t.deal(), libor, nullptr, &f);
    a.blk_index_lag = c.lag_field;
    ASSERT_EQ(t.ask_at(kA, c.date), 0) << c.date << ": " << t.msg();
    EXPECT_EQ(t.info().retval_int, libor) << c.date;
    EXPECT_EQ(t.info().retval_long, c.used) << c.date << " lag " << c.lag_field;
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, 5.25) << c.date;
  }
}

// Refusals and the answers left unset (NA): every way out leaves the clock as it was.
TEST(TrancheCoupons, CouponIndexUsedRefusalsAndNoAnswer) {
  struct Case {
    const char *why;
    int no;
    int32_t date, index;
    int rc;
    const char *message; // NULL: NA
  } cases[] = {
      {"no date", kA, 0, -999, 1, " requires ocmo_addl_infop->inpval_date  != 0 (178)"},
      {"a tranche of fixed blocks", kB, 20240325, -999, 0, nullptr},
      {"no index", kA, 20240325, -5, 0, nullptr},
      {"no forecast before the run", kA, 20240325, -999, 1,
       "OCMOADDLINFO_TR_COUPON_INDEX_USED should be called after ocmo_cashflows() "},
      {"a tranche out of range", 9, 20240325, -999, 1, "Invalid trnum passed - 9"},
  };
  for (const Case &c : cases) {
    IndexUsedDeal t;
    EXPECT_EQ(t.ask_at(c.no, c.date, c.index), c.rc) << c.why << ": " << t.msg();
    if (c.message) EXPECT_EQ(t.msg(), c.message) << c.why;
    else expect_all_unset(t.info());
  }
  IndexUsedDeal child;
  cmo *deal = child.deal();
  deal->parent = deal; // stands for a parent deal for the length of the request
  EXPECT_EQ(child.ask_at(kA, 20240325), 1);
  deal->parent = nullptr;
  EXPECT_EQ(child.msg(), "OCMOADDLINFO_TR_COUPON_INDEX_USED could be called only for the topmost "
                         "deal ");
}

} // namespace
