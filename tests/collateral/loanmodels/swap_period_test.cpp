// Swap assets following a reference asset: the reference's snapshot of a period, a CDS, a TRS
// and a CPS following it at REF_PCT 50 (funded and unfunded, HEDGE, at the swap's term), a
// reference that ended or has not run the period yet, the keep-alive balance of a paid-down
// swap, the share ratio of a traded swap or reference, and a CDS run through the callback
// behind a reference that keeps its ring on its work area.
#include "collateral/loanmodels/swap_period.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/swap_reference_ring.h"
#include "collateral/loanmodels/swap_share.h"
#include "parser/features/derivative_assets.h"

namespace {

using ::testing::StartsWith;

constexpr int16_t kPer = 5;
constexpr int16_t kSwapTerm = 10;

// The reference REF1 in period 5 of its 10: default 40, loss 12, recovered 28, interest 6,
// principal 50 (30 scheduled), survival 0.9, balance 800, deferred 3.
struct Reference {
  ScriptLoan loan{kLoanPers};
  cmpiserv serv{};
  std::vector<double> interest = std::vector<double>(kLoanPers + 1, 6.0);
  std::vector<double> principal = std::vector<double>(kLoanPers + 1, 50.0);
  std::vector<double> sched = std::vector<double>(kLoanPers + 1, 30.0);
  std::vector<double> loss = std::vector<double>(kLoanPers + 1, 12.0);
  std::vector<double> recovered = std::vector<double>(kLoanPers + 1, 28.0);
  Reference() {
    std::strcpy(loan.pl.pi_pnum, "REF1");
    loan.pl.pi_cmpiservp = &serv;
    serv.serv_ref_pip = &loan.pl;
    serv.cmpiserv_ref_pct = 100;
    loan.block.mb_vinterest = interest.data();
    loan.block.mb_vprincipal = principal.data();
    loan.block.mb_vschedprincipal = sched.data();
    loan.block.mb_vlossprincipal = loss.data();
    loan.block.mb_vrecovprincipal = recovered.data();
    mb_work_fixed &f = loan.w.fx;
    f.w_remterm = 10;
    f.w_def_amt = 40;
    f.w_unit_factor = 0.9;
    f.w_pmt_scale = 1.0;
    f.w_balance = 800;
    f.w_deferint.di_bal = 3;
  }
  ~Reference() { loan.pl.pi_cmpiservp = nullptr; }
  swap_ref_ring ring(int16_t per) {
    swap_ref_ring r{};
    loan.w.fx.w_per = per;
    cm_swap_ref_record(r, loan.block, loan.w);
    return r;
  }
};

// The swap SW1 at 50% of REF1; its engine interest of the period is 2.
struct Swap : LoanDeal {
  Reference ref;
  pi_cdsinfo cds{};
  double *interest = block_vector(&mb::mb_vinterest, 2);
  double *optimal = block_vector(&mb::mb_voptimalinterest, 2);
  double *principal = block_vector(&mb::mb_vprincipal, 0);
  double *sched = block_vector(&mb::mb_vschedprincipal, 0);
  double *cash = block_vector(&mb::mb_vcashflow, 2);
  double *balance = block_vector(&mb::mb_vbalance, 0);
  double *balance2 = block_vector(&mb::mb_vbalance2, 0);
  double *loss = block_vector(&mb::mb_vlossprincipal, 0);
  double *recovered = block_vector(&mb::mb_vrecovprincipal, 0);
  double *defaulted = block_vector(&mb::mb_vdefaultamt, 0);
  double *notional_amort = block_vector(&mb::mb_vcds_notional_amort, -1);
  double *notional_bal = block_vector(&mb::mb_vcds_notional_bal, -1);
  Swap(int32_t agency, bool funded, bool hedge = false, int32_t level = 0) : LoanDeal(level) {
    std::strcpy(loan.pl.pi_pnum, "SW1");
    loan.pl.pi_agency = agency;
    loan.pl.pi_category = CMO_POOL_CAT_SWAP;
    loan.pl.pi_hedge_code = hedge ? 6 : 0;
    loan.pl.pi_groupno = ref.loan.pl.pi_groupno;
    serv.serv_ref_pip = &ref.loan.pl;
    serv.cmpiserv_ref_pct = 50;
    cds.cds_funded = funded ? 1 : 0;
    serv.serv_cdsinfo = agency == CMO_AGENCY_CPS ? nullptr : &cds;
    f().w_remterm = kSwapTerm;
    f().w_per = kPer;
  }
  ~Swap() { serv.serv_cdsinfo = nullptr; }
  int end(swap_ref_ring ring, int16_t per = kPer) {
    f().w_per = per;
    return land([&] { cm_swap_asset_end_with_ring(&deal, &loan.pl, &loan.block, &loan.w, ring); });
  }
};

TEST(SwapReference, SnapshotOfThePeriod) {
  Reference r;
  const swap_ref_ring ring = r.ring(kPer);
  const swap_ref_snapshot &s = ring.slot[kPer % 4];
  EXPECT_EQ(s.per, kPer);
  EXPECT_EQ(s.term, 10);
  const double got[] = {s.default_amt, s.loss, s.recovered, s.interest, s.principal,
                        s.sched, s.survival, s.scale, s.balance, s.deferred, s.unit_scale};
  const double want[] = {40, 12, 28, 6, 50, 30, 0.9, 1.0, 800, 3, 1.0};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << i;
  for (int32_t k = 0; k < 4; ++k) {
    if (k == kPer % 4) continue;
    EXPECT_EQ(ring.slot[k].per, 0) << "only the period's slot is written";
  }
}

// The reference's unit scale goes with its snapshot: that of its work area, once a trade has
// scaled it.
TEST(SwapReference, SnapshotCarriesTheUnitScale) {
  Reference r;
  r.loan.w.w_wadp = cm_alloc_wadp(nullptr);
  r.loan.w.w_wadp->wad_scale = 0.8;
  const swap_ref_ring ring = r.ring(kPer);
  EXPECT_EQ(ring.slot[kPer % 4].unit_scale, 0.8);
  cm_free_wadp(nullptr, &r.loan.w.w_wadp, 0);
}

// An unfunded CDS at REF_PCT 50 follows at 50 % times the share ratio r: it pays
// -(40 - 28) f of principal on the reference's balance 800 f, and its survival 0.9 and scale
// 1.0 follow at r.
TEST(SwapFollow, ShareRatioScalesTheShare) {
  struct Case {
    const char *why;
    double swap_scale, ref_scale, r;
  } cases[] = {
      {"nothing traded", 1.0, 1.0, 1.0},
      {"half the swap sold", 0.5, 1.0, 0.5},
      {"the reference sold down to 40 %", 1.0, 0.4, 2.5},
      {"the reference sold out", 1.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    Swap d(CMO_AGENCY_CDS, false);
    d.m().wad_scale = c.swap_scale;
    swap_ref_ring ring = d.ref.ring(kPer);
    ring.slot[kPer % 4].unit_scale = c.ref_scale;
    ASSERT_EQ(d.end(ring), 0) << c.why << ": " << d.msg();
    const double f = 0.5 * c.r;
    EXPECT_DOUBLE_EQ(d.principal[kPer], -(40 - 28) * f) << c.why;
    EXPECT_DOUBLE_EQ(d.loss[kPer], 40 * f) << c.why;
    EXPECT_DOUBLE_EQ(d.balance[kPer], 800 * f) << c.why;
    EXPECT_DOUBLE_EQ(d.notional_amort[kPer], 50 * f) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_def_amt, 40 * f) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_unit_factor, 0.9 * c.r) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_pmt_scale, 1.0 * c.r) << c.why;
  }
}

// f = 0.5: default A 20, loss L 6, recovered R 14; the swap's balance follows at 400 with a
// deferred balance of 1.5.
TEST(SwapFollow, CreditDefaultKinds) {
  struct Case {
    const char *why;
    int32_t agency;
    bool funded, hedge, at_liquidation;
    int16_t per;
    double interest, principal, sched, cash, loss, balance, notional_amort;
  } cases[] = {
      {"unfunded CDS pays default less recovery: 20 - 14", CMO_AGENCY_CDS, false, false, false,
       kPer, 2, -6, 0, 2 - 6, 20, 400, 25},
      {"unfunded CDS on the loss: 6 - 14 comes back", CMO_AGENCY_CDS, false, false, true, kPer, 2,
       8, 0, 2 + 8, 6, 401.5, 25},
      {"funded TRS: premium 2 paid, half the reference's interest 3 received, half its principal",
       CMO_AGENCY_TRS, true, false, false, kPer, -2 + 3, 25, 15, 1 + 25, 20, 400, -1},
      {"HEDGE TRS pays only its premium", CMO_AGENCY_TRS, true, true, false, kPer, -2, 25, 15,
       -2 + 25, 20, 400, -1},
      {"funded TRS at its term is repaid its balance of 400", CMO_AGENCY_TRS, true, false, false,
       kSwapTerm, 1, 25 + 400, 15, 1 + 425, 20, 0, -1},
  };
  for (const Case &c : cases) {
    Swap d(c.agency, c.funded, c.hedge);
    d.cds.cds_at_liquidation = c.at_liquidation ? 1 : 0;
    ASSERT_EQ(d.end(d.ref.ring(c.per), c.per), 0) << c.why << ": " << d.msg();
    const int16_t p = c.per;
    EXPECT_DOUBLE_EQ(d.interest[p], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(d.principal[p], c.principal) << c.why;
    EXPECT_DOUBLE_EQ(d.sched[p], c.sched) << c.why;
    EXPECT_DOUBLE_EQ(d.cash[p], c.cash) << c.why;
    EXPECT_DOUBLE_EQ(d.loss[p], c.loss) << c.why;
    EXPECT_DOUBLE_EQ(d.recovered[p], 14) << c.why;
    EXPECT_DOUBLE_EQ(d.defaulted[p], 20) << c.why;
    EXPECT_DOUBLE_EQ(d.balance[p], c.balance) << c.why;
    EXPECT_DOUBLE_EQ(d.balance2[p], p == kSwapTerm ? 0 : 400) << c.why;
    EXPECT_DOUBLE_EQ(d.notional_amort[p], c.notional_amort) << c.why;
    EXPECT_DOUBLE_EQ(d.notional_bal[p], c.notional_amort < 0 ? -1 : c.balance) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_balance, p == kSwapTerm ? 0 : 400) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_unit_factor, p == kSwapTerm ? 0 : 0.9) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_def_amt, p == kSwapTerm ? 0 : 20) << c.why;
  }
}

// A CPS passes half the reference's interest (3) away; its balance carries the deferred part.
TEST(SwapFollow, InterestPassKind) {
  struct Case {
    const char *why;
    bool hedge;
    int16_t per;
    double interest, balance, balance2;
  } cases[] = {
      {"while it runs", false, kPer, 2 - 3, 400 + 1.5, 400},
      {"HEDGE keeps its interest", true, kPer, 2, 401.5, 400},
      {"at its term the balance ends", false, kSwapTerm, 2 - 3, 0, 0},
  };
  for (const Case &c : cases) {
    Swap d(CMO_AGENCY_CPS, false, c.hedge);
    ASSERT_EQ(d.end(d.ref.ring(c.per), c.per), 0) << c.why << ": " << d.msg();
    EXPECT_DOUBLE_EQ(d.interest[c.per], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(d.cash[c.per], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(d.optimal[c.per], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(d.balance[c.per], c.balance) << c.why;
    EXPECT_DOUBLE_EQ(d.balance2[c.per], c.balance2) << c.why;
    EXPECT_EQ(d.principal[c.per], 0) << c.why;
  }
}

// A swap run over three periods as the reference records each one first.
TEST(SwapFollow, ThreePeriodsBehindItsReference) {
  Swap d(CMO_AGENCY_CDS, false);
  swap_ref_ring ring{};
  for (int16_t p = 1; p <= 3; ++p) {
    d.ref.loan.w.fx.w_per = p;
    d.ref.loan.w.fx.w_balance = 1000 - 100 * p;
    d.ref.loan.w.fx.w_def_amt = 10.0 * p;
    d.ref.recovered[p] = 4.0 * p;
    cm_swap_ref_record(ring, d.ref.loan.block, d.ref.loan.w);
    d.f().w_per = p;
    ASSERT_EQ(d.land([&] { cm_swap_asset_end_with_ring(&d.deal, &d.loan.pl, &d.loan.block,
                                                       &d.loan.w, ring); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.principal[p], -(5.0 * p - 2.0 * p)) << "period " << p;
    EXPECT_DOUBLE_EQ(d.balance[p], 500 - 50 * p) << "period " << p;
  }
}

// A reference whose term is before the period gives the swap nothing; one that has not
// recorded the period yet is reported at a positive checking level and gives nothing.
TEST(SwapFollow, ReferenceOutOfStep) {
  Swap ended(CMO_AGENCY_CDS, false);
  ended.ref.loan.w.fx.w_remterm = 3;
  ASSERT_EQ(ended.end(ended.ref.ring(3), kPer), 0) << ended.msg();
  EXPECT_EQ(ended.principal[kPer], 0);
  EXPECT_EQ(ended.loss[kPer], 0);
  EXPECT_EQ(ended.balance[kPer], 0);
  EXPECT_EQ(ended.f().w_unit_factor, 0);

  Swap early(CMO_AGENCY_CDS, false, false, 1);
  EXPECT_NE(early.end(early.ref.ring(kPer - 1), kPer), 0);
  EXPECT_THAT(early.msg(), StartsWith("SWAP asset SW1 pays before reference asset REF1"));

  Swap unchecked(CMO_AGENCY_CDS, false);
  ASSERT_EQ(unchecked.end(unchecked.ref.ring(kPer - 1), kPer), 0) << "no checks, no report";
  EXPECT_EQ(unchecked.principal[kPer], 0) << "an empty snapshot";
  EXPECT_EQ(unchecked.balance[kPer], 0);
}

// A paid-down swap is kept at 1e-10 while its reference has run the period within its term.
TEST(SwapStart, KeepAliveBalance) {
  struct Case {
    const char *why;
    int16_t ref_per, swap_per;
    double want;
  } cases[] = {
      {"the reference has run the period", kPer, kPer, 1e-10},
      {"the reference is behind", kPer - 1, kPer, 0},
      {"the swap's term has come", kSwapTerm, kSwapTerm, 0},
  };
  for (const Case &c : cases) {
    Swap d(CMO_AGENCY_CDS, false);
    d.f().w_balance = 0;
    d.f().w_per = c.swap_per;
    cm_swap_asset_start_with_ring(&d.loan.pl, &d.loan.w, d.ref.ring(c.ref_per));
    EXPECT_EQ(d.f().w_balance, c.want) << c.why;
  }
}

// The reference's period end records into the ring on its own work area, which the work
// record's copy takes with it and its release frees.
struct RunningReference {
  LoanDeal &d;
  Reference &ref;
  RunningReference(LoanDeal &deal, Reference &r) : d(deal), ref(r) {
    ref.loan.pl.run.pi_workp = &ref.loan.w;
  }
  ~RunningReference() {
    ref.loan.pl.run.pi_workp = nullptr;
    cm_free_wadp(&d.deal, &ref.loan.w.w_wadp, 0);
  }
  // Period p: balance 1000 - 100p, default 10p, recovered 4p.
  int record(int16_t p) {
    mb_work_fixed &f = ref.loan.w.fx;
    f.w_per = p;
    f.w_balance = 1000 - 100 * p;
    f.w_def_amt = 10.0 * p;
    ref.recovered[p] = 4.0 * p;
    return d.land([&] { cm_swap_asset_curper_end(&d.deal, &ref.loan.pl, &ref.loan.block,
                                                 &ref.loan.w); });
  }
};

// An unfunded CDS at 50% of REF1 through the callback, the reference three periods ahead (the
// ring's reach): each period pays half the default less half the recovery, -(5p - 2p), and
// follows half the balance, 500 - 50p.
TEST(SwapCallback, CreditDefaultSwapBehindItsReference) {
  Swap d(CMO_AGENCY_CDS, false);
  RunningReference running(d, d.ref);
  for (int16_t p = 1; p <= 3; ++p) ASSERT_EQ(running.record(p), 0) << d.msg();
  const wad *m = d.ref.loan.w.w_wadp;
  ASSERT_TRUE(m && m->wad_swap_ptr);
  EXPECT_EQ(m->wad_scale, 1.0);
  for (int16_t p = 1; p <= 3; ++p) {
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_START, p), 0) << d.msg();
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, p), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.principal[p], -(5.0 * p - 2.0 * p)) << "period " << p;
    EXPECT_DOUBLE_EQ(d.loss[p], 5.0 * p) << "period " << p;
    EXPECT_DOUBLE_EQ(d.balance[p], 500 - 50 * p) << "period " << p;
  }
  EXPECT_EQ(m->wad_swap_ptr->slot[2].per, 2) << "the swap only reads the reference's ring";

  mb_work *copy = cmo_cpymalloc_mbworkp(&d.deal, nullptr, &d.ref.loan.w, 0);
  ASSERT_TRUE(copy && copy->w_wadp && copy->w_wadp->wad_swap_ptr);
  EXPECT_NE(copy->w_wadp->wad_swap_ptr, m->wad_swap_ptr) << "the copy owns its ring";
  EXPECT_EQ(copy->w_wadp->wad_swap_ptr->slot[3].per, 3);
  EXPECT_DOUBLE_EQ(copy->w_wadp->wad_swap_ptr->slot[3].balance, 700);
  cmo_cpymalloc_mbworkp(&d.deal, copy, &d.ref.loan.w, 0); // over its own ring
  EXPECT_EQ(copy->w_wadp->wad_swap_ptr->slot[1].per, 1);
  cmombwork_free(&d.deal, &copy);
}

// Half of REF1 is sold after its first period: its unit scale halves from period 2 on, so the
// CDS, which keeps its own, follows period 1 at 50 % (-(10 - 4) / 2, balance 900 / 2) and
// period 2 at 50 % times r = 2, the whole of what the reference recorded (-(20 - 8), balance
// 800): a reference sold in half records half its amounts, which the CDS follows in full, as
// much as it followed before the sale.
TEST(SwapCallback, TradedReferenceIsFollowedAtTheShareRatio) {
  Swap d(CMO_AGENCY_CDS, false);
  RunningReference running(d, d.ref);
  ASSERT_EQ(running.record(1), 0) << d.msg();
  cm_scale_pool_unit_scale(&d.ref.loan.pl, 0.5);
  ASSERT_EQ(running.record(2), 0) << d.msg();
  const struct {
    int16_t per;
    double principal, balance;
  } want[] = {{1, -3, 450}, {2, -12, 800}};
  for (const auto &w : want) {
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, w.per), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.principal[w.per], w.principal) << "period " << w.per;
    EXPECT_DOUBLE_EQ(d.balance[w.per], w.balance) << "period " << w.per;
  }
}

// A swap ahead of its reference is reported at a positive checking level; a reference whose
// work record is not on its pool line stops the run; a child-deal reference is not followed.
TEST(SwapCallback, ReferenceNotReadable) {
  Swap ahead(CMO_AGENCY_CDS, false, false, 1);
  RunningReference running(ahead, ahead.ref);
  ASSERT_EQ(running.record(1), 0) << ahead.msg();
  EXPECT_NE(ahead.call(USER_1PER_FCN_CURPER_END, 2), 0);
  EXPECT_THAT(ahead.msg(), StartsWith("SWAP asset SW1 pays before reference asset REF1"));

  Swap unrecorded(CMO_AGENCY_CDS, false, false, 1);
  unrecorded.ref.loan.pl.run.pi_workp = &unrecorded.ref.loan.w;
  EXPECT_NE(unrecorded.call(USER_1PER_FCN_CURPER_END, 1), 0) << "no ring yet";
  EXPECT_THAT(unrecorded.msg(), StartsWith("SWAP asset SW1 pays before reference asset REF1"));
  unrecorded.ref.loan.pl.run.pi_workp = nullptr;

  Swap detached(CMO_AGENCY_CDS, false);
  EXPECT_NE(detached.call(USER_1PER_FCN_CURPER_END, kPer), 0);
  EXPECT_THAT(detached.msg(), StartsWith("Reference snapshots without a work record on the pool "
                                         "line of the swap asset reference REF1 is not "
                                         "supported yet"));
  Swap child(CMO_AGENCY_CDS, false);
  child.ref.loan.pl.pi_category = 13;
  EXPECT_NE(child.end(child.ref.ring(kPer)), 0);
  EXPECT_THAT(child.msg(), StartsWith("Swap asset following the child-deal reference REF1 is not "
                                      "supported yet"));
}

} // namespace
