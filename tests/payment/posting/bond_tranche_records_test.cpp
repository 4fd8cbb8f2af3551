// The record fields of bond tranches beyond fields 0..3: the block sums with their shares, the
// PIK and reset-rate amounts, the notional balance, the coupon, the coupon-cap rate and the
// support percentage; the flows of pseudo tranches (expense, credit, SYMVAR, hedge, hedge leg)
// and the credit and hedge-leg tranches' records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "clock/deal_clock.h"
#include "deal/runstate/currencies.h"
#include "deal/items/symvar_table.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/block_flags.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/posting_fixture.h"
#include "payment/classes/class_interest.h"
#include "payment/classes/class_waterfall.h"
#include "symbols/functions/block_family.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

using AllWanted = AllWantedDeal;

TEST(BondTrancheRecords, BlockAmountsAddByTheirShares) {
  AllWanted d;
  block &b = d.paid_block(d.tranches[1], 0.0, 10.0, 100.0, 0.25, 0.5);
  b.blk_nonpay_balred = 1;  // its period interest counts as optimal whatever the period
  b.blk_period_int = 10.0;
  b.blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP] = 3.0;
  b.blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 7.0;
  b.blk_cpcap_paidback = 2.0;
  b.blk_ppen_paid = 4.0;
  const std::vector<double> rec = d.posted();
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_OPTIMALINTEREST], 10.0 * 0.5) << "interest share";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_COUPONCAPSHORT], 3.0) << "the whole new coupon-cap shortfall";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_ACCUMCPCAPSHORT], 7.0) << "the whole accumulated one";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PAYBACKCPCAPSHORT], 2.0) << "and the whole payback";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PREPAYPENALTY], 4.0 * 0.5) << "penalty by the interest share";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_NOTIONAL_BAL], 100.0 * 0.25) << "balance by the principal share";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], 10.0 * 0.5);
}

TEST(BondTrancheRecords, TheNotionalBalanceLeavesOutBlocksNotionalOnTheirOwnTranche) {
  struct Case {
    int8_t kind;
    bool own_notional;
    double expected;
    const char *why;
  } cases[] = {
      {0, false, 900.0 + 100.0, "both blocks' balances"},
      {0, true, 900.0, "a notional block on a block of its own tranche adds nothing"},
      {CMO_TK_CLASS, true, 900.0 + 100.0, "a class tranche shows its balance"},
  };
  for (const Case &c : cases) {
    AllWanted d;
    d.tranches[1].t_kind = c.kind;
    d.paid_block(d.tranches[1], 0.0, 0.0, 900.0);
    block &io = d.paid_block(d.tranches[1], 0.0, 0.0, 100.0);
    int32_t refs[] = {1, -1};
    if (c.own_notional) {
      io.blk_notional = 3;  // NOTIONAL WITH BLOCK
      io.blk_notional_list = refs;
    }
    EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_NOTIONAL_BAL], c.expected) << c.why;
    io.blk_notional_list = nullptr;
  }
}

TEST(BondTrancheRecords, TheCouponIsTheBalanceWeightedBlockCoupon) {
  AllWanted d;
  d.paid_block(d.tranches[1], 0.0, 0.0, 900.0).blk_curcpn = 5.0;
  d.paid_block(d.tranches[1], 0.0, 0.0, 100.0).blk_curcpn = 6.0;
  EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_COUPON], (900.0 * 5.0 + 100.0 * 6.0) / 1000.0);
}

TEST(BondTrancheRecords, WithoutACreditModelBondsAreFullySupported) {
  struct Case {
    int8_t kind;
    uint8_t excess_int_off;
    double expected;
    const char *why;
  } cases[] = {
      {CMO_TK_ORDINARY, 0, 100.0, "a plain bond"},
      {CMO_TK_CLASS, 0, 100.0, "a class tranche"},
      {CMO_TK_EXCHANGE, 0, 0.0, "an EXCHANGE tranche"},
      {CMO_TK_ORDINARY, 1, 0.0, "excess interest switched off"},
  };
  for (const Case &c : cases) {
    AllWanted d;
    d.tranches[1].t_kind = c.kind;
    d.switches().excess_int_off = c.excess_int_off;
    d.paid_block(d.tranches[1], 10.0, 1.0, 90.0);
    EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_SUPPORT_PCT], c.expected) << c.why;
  }
}

// An expense tranche shows what was paid of its expense, the amount due (0 while not set) and
// the unpaid amount, with the balance of the tranche the expense refers to; it stays active.
TEST(BondTrancheRecords, AnExpenseTrancheShowsItsExpense) {
  struct Case {
    double curamt, due;
    int32_t ref;
    double balance;
  } cases[] = {{-9999999.0, 0.0, 0, 0.0}, {12.0, 12.0, 1, 90.0}};
  for (const Case &c : cases) {
    AllWanted d;
    d.paid_block(d.tranches[1], 10.0, 1.0, 90.0);
    tranche &t = d.add_tranche();
    t.t_kind = CMO_TK_EXPENSE;
    cmo_expense e;
    e.exp_curamt = c.curamt;
    e.exp_paid = 7.0;
    e.exp_unpaid = 3.0;
    e.exp_ref_trancheno = c.ref;
    t.t_expp = &e;
    d.deal.items.cmo_expenses = &e; // the store keeps expense fields for the deal's expenses
    d.build(3, PostingDeal::kLastPer);
    EXPECT_EQ(d.post(), std::vector<std::string>{});
    d.deal.items.cmo_expenses = nullptr;
    const std::vector<double> rec = d.stored(2, d.deal.curper);
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], 7.0);
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], 7.0);
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], c.balance);
    EXPECT_DOUBLE_EQ(rec[6], c.due) << "EXPENSE_CURDUE";
    EXPECT_DOUBLE_EQ(rec[4], 3.0) << "EXPENSE_UNPAID";
    EXPECT_EQ(d.marks(2).last_int_per, d.deal.curper);
  }
}

// A credit tranche: the store keeps credit fields for the deal's credits; tranche 1 stands for a
// reserve fund or a financial guaranty with a claim bucket.
struct CreditDeal : AllWantedDeal {
  cmo_credit c;
  cmo_credit *credits[1] = {&c};
  cmo_claim_bucket bucket;
  double balances[1] = {0.0}, payouts[1] = {0.0};
  explicit CreditDeal(uint8_t kind) {
    c.cr_kind = kind;
    c.cr_run_work[CMO_CRW_WITHDRAWALS] = 100.0;
    c.cr_run_work[CMO_CRW_DEPOSITS] = 30.0;
    c.cr_run_work[CMO_CRW_INT_PERIOD] = 5.0;
    c.cr_run_work[CMO_CRW_SHORTFALL_PAYOUTS] = 40.0;
    c.cr_run_work[CMO_CRW_LOSS_PAYOUTS] = 25.0;
    c.cr_run_work[CMO_CRW_EXCESS_DRAWN] = 10.0;
    c.cr_starting_balance = 1'000.0;
    deal.items.credits = credits;
    deal.items.n_credits = 1;
    deal.items.credit.cmo_vcred_balances = balances;
    deal.items.credit.cmo_vcred_payouts = payouts;
    tranches[1].t_credp = &c;
    tranches[1].t_kind = static_cast<int8_t>(CMO_TK_CREDIT + kind);
    build(2, kLastPer);
  }
  ~CreditDeal() {
    c.cr_claim_buckets = nullptr;
    deal.items.credits = nullptr;
    deal.items.n_credits = 0;
    deal.items.credit.cmo_vcred_balances = deal.items.credit.cmo_vcred_payouts = nullptr;
  }
};

// A credit deal of two classes, A (balance 150, the one block of tranche 1) and B (balance 50,
// the one block of tranche 2), over periods 3 to 5. Each period starts with the classes' period
// setup of the main rule section, then the waterfall moves allocate principal; the period's end
// clears the allocations as the shortfall step does. Each period the posted OPTIMALPRINCIPAL and
// the OPTIMAL_PRINCPMT row show that period's entitlement, not the run's total:
//   period 3: A is given 40, B is offered 80 and takes its room of 50       -> A 40, B 50
//   period 4: A is given 30 and 10 of it is collected back; B nothing       -> A 20, B 0
//   period 5: A nothing; B is given 20                                      -> A 0,  B 20
// LOSSPRINCIPAL is the entitlement less the tranche's principal paid (5 a period).
struct TwoClassDeal : PostingDeal {
  cmo_class a, b;
  blkp members[2] = {};  // the one member block of each class
  classp vclasses[3] = {nullptr, &a, &b};
  TwoClassDeal() {
    for (int32_t code = 0; ocmotv_name_list[code]; ++code) {
      const std::string name = ocmotv_name_list[code];
      if (name == "OPTIMALPRINCIPAL" || name == "LOSSPRINCIPAL") deal.store.vect_level[code] = 2;
    }
    build(3, kLastPer);
    deal.run.cmo_credit_deal = 1;
    join(a, "A", 150.0, tranches[1], members[0]);
    join(b, "B", 50.0, tranches[2], members[1]);
    a.class_next = &b;
    deal.items.cmo_classp_list = &a;
    deal.items.cmo_nclasses = 2;
    deal.items.cmo_vclasses = vclasses;
    deal.items.cmo_nvclasses = 2;
  }
  ~TwoClassDeal() {
    for (block &k : blocks) k.blk_classp = nullptr;
    deal.items.cmo_classp_list = nullptr;
    deal.items.cmo_vclasses = nullptr;
  }
  // The class of the given balance over one new block of the tranche, paid 5 of principal.
  void join(cmo_class &c, const char *name, double balance, tranche &t, blkp &member) {
    std::snprintf(c.class_name.text, sizeof c.class_name.text, "%s", name);
    c.class_balance = balance;
    block &k = paid_block(t, 5.0, 0.0, balance);
    k.blk_classp = &c;
    member = &k;
    c.class_vblocks = &member;
    c.class_nblocks = 1;
  }
  double row(int32_t classno) {
    const cmo_deal_names &n = cm_deal_names(&deal);
    int32_t fcn = -1;
    for (int32_t i = n.fcn_start_blk; i < n.fcn_start_grp; ++i)
      if (std::strcmp(n.fcn_names[i], "OPTIMAL_PRINCPMT") == 0) fcn = i;
    const double arg = -classno;
    return cm_eval_fcn_blk(&deal, fcn, &arg, 1);
  }
};

TEST(BondTrancheRecords, TheClassEntitlementIsThePeriods) {
  struct Period {
    int32_t per;
    double give_a, take_back_a, offer_b;
    double a, b;
  } periods[] = {
      {3, 40, 0, 80, 40, 50},
      {4, 30, 10, 0, 20, 0},
      {5, 0, 0, 20, 0, 20},
  };
  TwoClassDeal d;
  for (const Period &p : periods) {
    d.deal.curper = d.deal.clock.collatper = p.per;
    cm_setup_class_inttopays(&d.deal);
    for (auto [c, amount] : {std::pair{&d.a, p.give_a}, std::pair{&d.b, p.offer_b}}) {
      if (amount > 0.0) distr_waterfall_tree(&d.deal, c, amount);
    }
    if (p.take_back_a > 0.0) collect_waterfall(&d.deal, &d.a, p.take_back_a);
    EXPECT_DOUBLE_EQ(d.row(1), p.a) << "period " << p.per;
    EXPECT_DOUBLE_EQ(d.row(2), p.b) << "period " << p.per;
    EXPECT_EQ(d.post(), std::vector<std::string>{}) << "period " << p.per;
    const std::vector<double> ra = d.stored(1, p.per), rb = d.stored(2, p.per);
    EXPECT_DOUBLE_EQ(ra[DSKIOFLD_OPTIMALPRINCIPAL], p.a) << "period " << p.per;
    EXPECT_DOUBLE_EQ(rb[DSKIOFLD_OPTIMALPRINCIPAL], p.b) << "period " << p.per;
    EXPECT_DOUBLE_EQ(ra[DSKIOFLD_LOSSPRINCIPAL], p.a - 5.0) << "period " << p.per;
    EXPECT_DOUBLE_EQ(rb[DSKIOFLD_LOSSPRINCIPAL], p.b - 5.0) << "period " << p.per;
    d.a.class_alloc_princ = d.b.class_alloc_princ = 0.0;
  }
}

// The net claim is what was withdrawn less what was deposited, less what a reserve fund earned
// or plus what another kind earned; the balance is a reserve fund's balance, a guaranty's payout
// to date. A balance keeps the tranche open past the period; without one a period that moved
// money makes it active now.
TEST(BondTrancheRecords, ACreditTrancheShowsItsNetClaimAndValue) {
  struct Case {
    uint8_t kind;
    double balance, payout, net, value;
    int32_t active; // periods after the current one that the tranche stays active
    const char *why;
  } cases[] = {
      {CMO_CRED_RESERVE_FUND, 900.0, 60.0, 65.0, 900.0, 1, "reserve fund: its balance"},
      {CMO_CRED_FINANCIAL_GUARANTY, 900.0, 60.0, 75.0, 60.0, 1, "guaranty: its payout to date"},
      {CMO_CRED_RESERVE_FUND, 0.0, 60.0, 65.0, 0.0, 0, "an empty fund is active this period"},
  };
  for (const Case &c : cases) {
    CreditDeal d(c.kind);
    d.balances[0] = c.balance;
    d.payouts[0] = c.payout;
    const std::vector<double> rec = d.posted();
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], c.net) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], 0.0) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], c.net) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], c.value) << c.why;
    EXPECT_EQ(d.marks(1).last_int_per, d.deal.curper + c.active) << c.why;
    EXPECT_EQ(d.marks(1).last_prin_per, d.deal.curper + c.active) << c.why;
  }
}

// The credit record: withdrawals split by what they paid (the rest, less the claim interest the
// rules paid, is "other"), deposits, earnings, balance, starting balance, the caps that are
// switched on, and the claim bucket's amounts. Claim interest paid counts as no withdrawal
// unless the bucket pays it as one.
TEST(BondTrancheRecords, ACreditTranchesRecordSplitsItsWithdrawals) {
  struct Case {
    int32_t payas_withdraw;
    double withdraw;
  } cases[] = {{0, 100.0 - 2.0}, {1, 100.0}};
  for (const Case &c : cases) {
    CreditDeal d(CMO_CRED_FINANCIAL_GUARANTY);
    d.payouts[0] = 60.0;
    d.c.cr_has_balance_cap = 1;
    d.c.cr_balance_cap = 500.0;
    d.c.cr_total_payout_cap = 800.0; // switched off: not shown
    d.bucket.cbt_deferred = 11.0;
    d.bucket.cbt_new_claim = 4.0;
    d.bucket.cbt_deferred_int = 3.0;
    d.bucket.cbt_period_int = 0.5;
    d.bucket.cbt_paid_old = 6.0;
    d.bucket.cbt_paid_int = 2.0;
    d.bucket.cbt_payas_withdraw = c.payas_withdraw;
    d.c.cr_claim_buckets = &d.bucket;
    const std::vector<double> rec = d.posted();
    const struct {
      int32_t field;
      double value;
      const char *name;
    } fields[] = {
        {18, c.withdraw, "CREDIT_WITHDRAW"},     {19, 30.0, "CREDIT_DEPOSIT"},
        {7, 5.0, "CREDIT_REINVEST"},             {4, 40.0, "CREDIT_WITHD_INTSHORT"},
        {12, 25.0, "CREDIT_WITHD_LOSS"},         {13, 10.0, "CREDIT_WITHD_EXCESS"},
        {16, 25.0 - 2.0, "CREDIT_WITHD_OTHER"},  {14, 60.0, "CREDIT_BALANCE"},
        {11, 1'000.0, "CREDIT_INIT_BALANCE"},    {17, 500.0, "CREDIT_BALANCE_CAP"},
        {6, 0.0, "CREDIT_TOTAL_PAYOUT_CAP"},     {8, 15.0, "CREDIT_ACCUM_DEFERCLAIM"},
        {9, 3.0, "CREDIT_ACCUM_DEFERCLAIM_INT"}, {20, 0.5, "CREDIT_CUR_DEFERCLAIM_INT"},
        {37, 6.0, "CREDIT_DEFERCLAIM_CURPAID"},  {38, 2.0, "CREDIT_DEFERCLAIM_INT_CURPAID"},
    };
    for (const auto &f : fields)
      EXPECT_DOUBLE_EQ(rec[f.field], f.value) << f.name << ", payas " << c.payas_withdraw;
  }
}

// A SYMVAR tranche shows its variable's value as its cash flow and is active in the period.
TEST(BondTrancheRecords, ASymvarTrancheShowsItsVariable) {
  AllWanted d;
  cm_add_builtin_symvars(&d.deal);
  d.tranches[1].t_kind = CMO_TK_SYMVAR;
  d.tranches[1].t_symvar_bucket = cm_addnew_symvar(&d.deal, "MYVAR", 42.5);
  const std::vector<double> rec = d.posted();
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], 42.5);
  EXPECT_EQ(d.marks(1).last_int_per, d.deal.curper);
  EXPECT_EQ(d.marks(1).last_prin_per, d.deal.curper);
}

TEST(BondTrancheRecords, PikAndResetRateAmountsAddByTheInterestShare) {
  AllWanted d;
  d.deal.blocks.has_anchor_blocks = 1;  // the store keeps field 39
  d.build(2, PostingDeal::kLastPer);
  cmo_class pik, plain;
  pik.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4;  // AS_BALANCE
  plain.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 1;
  for (cmo_class *c : {&pik, &plain}) {
    block &b = d.paid_block(d.tranches[1], 0.0, 0.0, 20.0, 1.0, 0.5);
    b.blk_classp = c;
    b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 30.0;
    b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST] = 4.0;
    b.blk_intshort_as_bal = 6.0;
    b.blk_float = c == &pik ? 2 : 0;  // floats with reset dates
    b.b_int_reset_diff = 8.0;
  }
  const std::vector<double> rec = d.posted();
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PIKCURBAL], 20.0 * 0.5) << "the carried shortfall up to the balance";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PIKCURPMT], 6.0 * 0.5) << "interest paid in kind";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PIKCURAMT], 4.0 * 0.5) << "the period's new shortfall";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_COLLAT_DELINQ_INTPAYBACK], 8.0 * 0.5) << "reset-rate interest";
  for (block &b : d.blocks) b.blk_classp = nullptr;
}

// Field 92 shows the COUPONCAP rate the interest step left on the tranche's first block: an
// amount cap of 2.5 on an accruing 1,000 over 30 days of a 30/360 year restates as
// 2.5 x 100 / 1,000 x 360 / 30 = 3 percent. A tranche without a coupon cap keeps no field 92.
TEST(BondTrancheRecords, TheCouponCapRateIsTheFirstBlocks) {
  struct Case {
    bool has_cpcap;
    double expected;
    const char *why;
  } cases[] = {
      {true, 3.0, "the first block's restated cap, not the second's"},
      {false, 0.0, "no coupon cap: the field is not kept"},
  };
  for (const Case &c : cases) {
    AllWanted d;
    d.deal.store.has_cpcap_tranches = 1;
    d.tranches[1].t_has_cpcap = c.has_cpcap ? 1 : 0;
    d.build(2, PostingDeal::kLastPer);
    d.paid_block(d.tranches[1], 0.0, 1.0, 1000.0).b_cap_coupon = 2.5 * 100.0 / 1000.0 * (360.0 / 30.0);
    d.paid_block(d.tranches[1], 0.0, 1.0, 500.0).b_cap_coupon = 7.0;
    EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_COUPONCAPRATE], c.expected) << c.why;
  }
}

// The rate is the period's own: after the first block pays down, the next period's start clears
// it and, with no accruing balance, the interest step writes none, so field 92 shows 0 and not
// the rate of the period before.
TEST(BondTrancheRecords, APaidDownBlockShowsNoCouponCapRate) {
  AllWanted d;
  d.deal.store.has_cpcap_tranches = 1;
  d.tranches[1].t_has_cpcap = 1;
  d.build(2, PostingDeal::kLastPer);
  block &b = d.paid_block(d.tranches[1], 1000.0, 5.0, 0.0);
  b.b_cap_coupon = 3.0;
  EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_COUPONCAPRATE], 3.0) << "the period it pays down in";
  d.deal.curper = d.deal.clock.collatper = 4;
  cm_init_block_flags(&d.deal);
  b.blk_prin_paid = b.blk_int_paid = 0.0;
  EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_COUPONCAPRATE], 0.0) << "the period after";
}

// Tranche 1 stands for a hedge whose legs pay the deal 50 and are paid 20.
struct HedgeDeal : AllWantedDeal {
  hedge h;
  hleg receives, pays;
  char usd[4] = "USD", eur[4] = "EUR";
  currency_rec dollars{}, euros{};
  HedgeDeal() {
    receives.hl_direction = CMO_HLEG_DEAL_RECEIVES;
    receives.hleg_paid = 50.0;
    pays.hl_direction = CMO_HLEG_DEAL_PAYS;
    pays.hleg_paid = 20.0;
    receives.hl_next = &pays;
    h.hg_legs = &receives;
    tranches[1].t_hedgep = &h;
    tranches[1].t_kind = CMO_TK_HEDGE;
    dollars.code = usd;
    euros.code = eur;
  }
  ~HedgeDeal() { h.hg_legs = nullptr; }
};

TEST(BondTrancheRecords, AHedgeTrancheShowsWhatItsLegsPayTheDeal) {
  struct Case {
    bool deal_currency, leg_in_euros;
    double interest;
    const char *why;
  } cases[] = {
      {false, false, 30.0, "received less paid"},
      {true, false, 30.0, "legs in the deal's currency"},
      {true, true, 0.0, "a leg in a currency without a known rate: no interest"},
      {false, true, 30.0, "no deal currency: nothing to convert"},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    if (c.deal_currency) d.deal.run.deal_currency = &d.dollars;
    d.pays.hl_currency = c.leg_in_euros ? &d.euros : &d.dollars;
    const std::vector<double> rec = d.posted();
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], c.interest) << c.why;
    EXPECT_EQ(d.marks(1).last_int_per, d.deal.curper) << c.why;
    EXPECT_EQ(d.marks(1).last_prin_per, d.deal.curper) << c.why;
    d.deal.run.deal_currency = nullptr;
  }
}

TEST(BondTrancheRecords, AHedgeTranchesBalanceIsItsBlocksNotionalBalance) {
  HedgeDeal d;
  d.paid_block(d.tranches[0], 100.0, 1.0, 900.0);
  block &b = d.paid_block(d.tranches[1], 0.0, 0.0, 0.0);
  b.blk_origbal = 500.0;
  b.blk_notional = 3;  // NOTIONAL WITH BLOCK 1, prorated: 500 x 900 / 1000
  int32_t refs[] = {1, -1};
  b.blk_notional_list = refs;
  b.blk_notional_group = -1;
  b.b_beg_accr_bal = 480.0;
  const std::vector<double> rec = d.posted();
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], 450.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_NOTIONAL_BAL], 450.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BEGNOTIONAL_BAL], 480.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], 30.0);
  b.blk_notional_list = nullptr;
}

// Tranche 1 stands for one leg of a hedge, the deal's pseudo tranche of that leg.
struct HedgeLegDeal : AllWantedDeal {
  hleg leg, termination;
  HedgeLegDeal() {
    leg.hl_direction = termination.hl_direction = CMO_HLEG_DEAL_PAYS;
    termination.hl_role = CMO_HLEG_TERMINATION;
    termination.hl_termination_leg = &termination;
    leg.hleg_paid = 40.0;
    leg.hleg_optpmt = 55.0;
    leg.hleg_amt = 70.0;
    leg.hleg_shortfall = 15.0;
    tranches[1].t_hedge_legp = &leg;
    tranches[1].t_kind = CMO_TK_HEDGE_LEG;
  }
};

TEST(BondTrancheRecords, AHedgeLegTrancheShowsWhatItsLegWasPaid) {
  HedgeLegDeal d;
  d.leg.hleg_state = 2;  // the leg's amount is set for the period
  d.tranches[1].t_bal = 99.0;  // left from the period before
  const std::vector<double> rec = d.posted();
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], 40.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], 40.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], 0.0);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], 0.0) << "a leg has no balance";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_OPTIMALINTEREST], 55.0) << "the amount before the shortfall";
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTSHORTACCUM], 15.0) << "what the leg carries unpaid";
  EXPECT_EQ(d.marks(1).last_int_per, d.deal.curper);
  EXPECT_EQ(d.marks(1).last_prin_per, d.deal.curper);
}

TEST(BondTrancheRecords, AHedgeLegShowsItsOptimalAmountOnlyWhereItWasSetAndNotFoldedAway) {
  struct Case {
    int32_t state;
    bool payrule_period, has_termination_leg, is_termination_leg;
    double optimal;
    const char *why;
  } cases[] = {
      {2, true, false, false, 55.0, "set in a payment-rule period"},
      {0, true, false, false, 0.0, "not set this period"},
      {2, false, false, false, 0.0, "not a payment-rule period"},
      {2 | 64, true, false, false, 55.0, "settled, but no termination leg took it"},
      {2, true, true, false, 55.0, "a termination leg that did not take it yet"},
      {2 | 64, true, true, false, 0.0, "folded into its direction's termination payment"},
      {2 | 64, true, true, true, 55.0, "the termination leg itself keeps its amount"},
  };
  for (const Case &c : cases) {
    HedgeLegDeal d;
    hleg &shown = c.is_termination_leg ? d.termination : d.leg;
    if (c.is_termination_leg) {
      shown.hleg_optpmt = 55.0;
      d.tranches[1].t_hedge_legp = &shown;
    }
    if (c.has_termination_leg) d.leg.hl_termination_leg = &d.termination;
    shown.hleg_state = c.state;
    if (!c.payrule_period) d.deal.clock.dci.dci_payrule_pers = {d.deal.curper + 1};
    ASSERT_EQ(cm_is_payrule_per(&d.deal, d.deal.curper, nullptr) != 0, c.payrule_period) << c.why;
    EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_OPTIMALINTEREST], c.optimal) << c.why;
  }
}

// A pseudo tranche that a hedge's OPTIMAL_INTPMT leg follows shows no optimal interest once the
// hedge is terminated; before, and on tranches of other kinds, its blocks' interest stands.
TEST(BondTrancheRecords, ATerminatedHedgeLeavesItsPseudoTrancheNoOptimalInterest) {
  struct Case {
    int8_t kind;
    int32_t termination_date;
    double optimal;
    const char *why;
  } cases[] = {
      {CMO_TK_PSEUDO, 20260101, 0.0, "terminated before the current date"},
      {CMO_TK_PSEUDO, 20270101, 10.0, "not terminated yet"},
      {CMO_TK_PSEUDO, 0, 10.0, "no termination date"},
      {CMO_TK_ORDINARY, 20260101, 10.0, "an ordinary tranche keeps it"},
  };
  for (const Case &c : cases) {
    AllWanted d;
    hedge h;
    h.hg_termination_date = c.termination_date;
    d.deal.curdate = 20260601;
    d.tranches[1].t_kind = c.kind;
    d.tranches[1].t_hedge = &h;
    block &b = d.paid_block(d.tranches[1], 0.0, 10.0, 100.0);
    b.blk_period_int = 10.0;
    b.blk_nonpay_balred = 1;  // its period interest counts as optimal whatever the period
    EXPECT_DOUBLE_EQ(d.posted()[DSKIOFLD_OPTIMALINTEREST], c.optimal) << c.why;
  }
}

} // namespace
