// The collateral conversion of a pool record into a calculator block: the GNMA actual factor,
// the amortisation types' start ages, the interest-only rewrite, deal schedules, bullet
// bonds, the servicing record's extras, prefunded loans, the loan's own schedules and
// amortisation record, a fixed-rate pool converted and run to pay-off against its level
// annuity, and a first payment truncated at a date.
#include "collateral/conversion/pool_to_block.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/first_period_truncation.h"
#include "parser/features/forbearance.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

struct PoolToBlock : RunFixture {
  cfassum cfa{};
  pool p{};
  mb *block = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->clock.startper = 1;
    deal->vect_len = 400;
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0)
        << d.msg();
    p.pi_agency = 1; // FNMA
    p.pi_origterm = p.pi_remterm = 360;
    p.pi_curbal = p.pi_origbal = 100000.0;
    p.pi_factor = 1.0;
    p.pi_wac = 6.0;
    p.pi_servfee = 0.5;
    p.pi_int_pct = p.pi_pct = 100.0;
    p.pi_pars_wala = p.pi_wala = 0;
  }
  void TearDown() override {
    deal->run.ocmo_cfassump = nullptr;
    cmo_mb_free_record(deal, &block);
  }
  int convert() { return d.run([&] { cm_pi_to_mbs(deal, &p, block); }); }
};

TEST_F(PoolToBlock, GnmaActualFactor) {
  struct Case {
    const char *reason;
    int32_t agency;
    double actfactor;
    double balance, factor;
  } cases[] = {
      {"GNMA below 0.0005: the pool's factor and balance", 0, 0.0004, 50000.0, 0.5},
      {"GNMA at 0.0005: the actual factor times the original balance", 0, 0.0005, 50.0, 0.0005},
      {"GNM2 like GNMA", 7, 0.25, 25000.0, 0.25},
      {"FNMA never uses the actual factor", 1, 0.25, 50000.0, 0.5},
  };
  for (const Case &c : cases) {
    p.pi_agency = c.agency;
    p.pi_actfactor = c.actfactor;
    p.pi_curbal = 50000.0;
    p.pi_factor = 0.5;
    ASSERT_EQ(convert(), 0) << d.msg();
    EXPECT_DOUBLE_EQ(block->hd.mb_balance, c.balance) << c.reason;
    EXPECT_DOUBLE_EQ(block->hd.mb_factor, c.factor) << c.reason;
    EXPECT_DOUBLE_EQ(block->hd.mb_orig_bal, c.balance / c.factor) << c.reason;
  }
  p.pi_factor = 0;
  p.pi_agency = 1;
  ASSERT_EQ(convert(), 0);
  EXPECT_EQ(block->hd.mb_orig_bal, 0.0) << "a zero factor gives no original balance";
}

TEST_F(PoolToBlock, AmortisationStart) {
  struct Case {
    const char *reason;
    uint8_t amort;
    uint8_t io;
    int32_t noamort;
    int16_t start;
    uint8_t mb_type;
    uint8_t pool_type_after;
  } cases[] = {
      {"NONE with 0 months never amortises", CMO_AMORT_NONE, 0, 0, 9999, 1, CMO_AMORT_NONE},
      {"NONE with 24 months starts at age 25", CMO_AMORT_NONE, 0, 24, 25, 1, CMO_AMORT_NONE},
      {"REGULAR after 24 months", CMO_AMORT_REGULAR, 0, 24, 25, 1, CMO_AMORT_REGULAR},
      {"an IO REGULAR pool is rewritten to NONE", CMO_AMORT_REGULAR, 1, 0, 9999, 1,
       CMO_AMORT_NONE},
      {"an IO MIXED pool is not", CMO_AMORT_MIXED, 1, 0, 0, 1, CMO_AMORT_MIXED},
      {"LEVEL_PRINC: straight line", CMO_AMORT_LEVEL_PRINC, 0, 0, 0, 10,
       CMO_AMORT_LEVEL_PRINC},
      {"ZEROPMT: no payment", CMO_AMORT_ZEROPMT, 0, 0, 0, 18, CMO_AMORT_ZEROPMT},
  };
  for (const Case &c : cases) {
    p.pi_amort_type = c.amort;
    p.pi_io = c.io;
    p.pi_noamort_mos = c.noamort;
    ASSERT_EQ(convert(), 0) << d.msg();
    EXPECT_EQ(block->hd.mb_amort_start_age, c.start) << c.reason;
    EXPECT_EQ(block->hd.mb_amort_type, c.mb_type) << c.reason;
    EXPECT_EQ(p.pi_amort_type, c.pool_type_after) << c.reason;
  }
}

TEST_F(PoolToBlock, DealScheduleNumbers) {
  p.pi_amort_type = CMO_AMORT_PMT_SCHEDULE;
  p.pi_noamort_mos = -3;
  p.pi_pars_wala = -999;
  deal->n_cdi_schedules = 2;
  EXPECT_NE(convert(), 0) << "schedule 3 of 2";
  deal->n_cdi_schedules = 3;
  EXPECT_NE(convert(), 0);
  EXPECT_EQ(d.msg(), "Pool amortisation from deal schedules is not supported yet");
  EXPECT_EQ(p.pi_pars_wala, 0) << "an age not given is taken as 0 for the schedule";
}

TEST_F(PoolToBlock, BulletBond) {
  pi_bond bond{1, 2, 1, nullptr};
  p.pi_bondp = &bond;
  p.pi_remterm = 120;
  deal->run.run_prp_type = CMBS_PRP_CPR;
  deal->run.credit_flag = 1;
  deal->run.run_def_type = CMBS_DEF_CDR;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_prp_type, 0) << "no prepayment";
  EXPECT_EQ(block->hd.mb_def_type, 0) << "no default";
  EXPECT_EQ(block->hd.mb_orig_term, 120);
  EXPECT_EQ(block->hd.mb_balloon_age, 120);
  EXPECT_EQ(block->hd.mb_amort_start_age, 9999);
  EXPECT_EQ(block->hd.mb_pay_freq, 2);
  EXPECT_EQ(block->hd.mb_months_to_pay, 6);
  bond.bd_coupons_per_year = 0;
  EXPECT_NE(convert(), 0);
  EXPECT_EQ(d.msg(), "PI_TO_MBS: bond has 0 freq");
}

// 100,000 at 6.5% gross and 0.5% servicing over 360 months at CPR 6, converted and run: every
// period follows the level payment on the remaining balance and term with SMM on the balance
// after scheduled principal, and the pool installs no callback.
TEST_F(PoolToBlock, FixedRatePoolRunsToPayOff) {
  deal->run.run_prp_type = CMBS_PRP_CPR;
  ASSERT_EQ(convert(), 0) << d.msg();
  block->hd.mb_prp_rate = 6;
  EXPECT_EQ(block->hd.mb_user_1per_fcn, nullptr);
  ASSERT_EQ(cmbs__calcflows_limited(block, 360, 361), 360);
  const double r = 6.5 / 1200, smm = 1 - std::pow(0.94, 1.0 / 12);
  double bal = 100000.0;
  for (int q = 1; q <= 360; ++q) {
    const double sched = bal * r / (1 - std::pow(1 + r, -(360 - q + 1))) - bal * r;
    const double prepaid = (bal - sched) * smm;
    const double interest = bal * 6.0 / 1200;
    bal -= sched + prepaid;
    ASSERT_NEAR(block->mb_vinterest[q], interest, 1e-8 * interest) << q;
    ASSERT_NEAR(block->mb_vprincipal[q], sched + prepaid, 1e-8 * (sched + prepaid)) << q;
  }
  EXPECT_EQ(block->mb_vbalance[360], 0.0);
}

// A first payment truncated at a date: the deal's collateral pays on the 25th and collateral
// period 0 paid on 25 January 2024, so the pool (paying on the 1st) has its first payment on
// 1 February 2024 and the period before it runs from 1 January (31 days). The fraction kept is
// (days from the date to that payment - 1) / 31.
struct TruncatedFirstPayment : PoolToBlock {
  void SetUp() override {
    PoolToBlock::SetUp();
    deal->clock.coll_payday = 25;
    deal->clock.coll_base_paydate = 20240125;
    deal->settle_date = 20240110;
  }
  void TearDown() override {
    deal->run.truncate_first_pmt = 0;
    deal->run.truncate_excl_defaults = 0;
    PoolToBlock::TearDown();
  }
};

TEST_F(TruncatedFirstPayment, FlagsAndFraction) {
  struct Case {
    int32_t date, startper, excl_defaults;
    int32_t flags;
    double frac;
    const char *why;
  } cases[] = {
      {20240115, 1, 0, 3, 16.0 / 31.0, "inside the first period"},
      {20240115, 1, 1, 2, 16.0 / 31.0, "EXCLUDE DEFAULTS keeps defaults out"},
      {CMO_TRUNCATE_AT_SETTLEMENT, 1, 0, 3, 21.0 / 31.0, "the deal's settlement date"},
      {20231201, 1, 0, 3, 1.0, "before the first period: all of it kept"},
      {20240301, 1, 0, 3, 0.0, "on or after the first payment: nothing kept"},
      {20240115, 2, 0, 0, 0.0, "a run from period 2 truncates nothing"},
  };
  for (const Case &c : cases) {
    deal->clock.startper = c.startper;
    deal->run.truncate_first_pmt = c.date;
    deal->run.truncate_excl_defaults = static_cast<uint8_t>(c.excl_defaults);
    block->hd.mb_accr_flags = 9;
    block->hd.mb_first_frac = 9.0;
    ASSERT_EQ(convert(), 0) << d.msg() << " " << c.why;
    EXPECT_EQ(block->hd.mb_accr_flags, c.flags) << c.why;
    EXPECT_NEAR(block->hd.mb_first_frac, c.frac, 1e-12) << c.why;
  }
}

// Run at CPR 6 from a truncation on 15 January: the first period's interest, scheduled
// principal and prepayment rate are cut to 16/31 of a full period's (the payment itself is
// worked on the whole month's interest); from the second period on the pool accrues whole
// months again, on the payment that survived the first period's prepayments.
TEST_F(TruncatedFirstPayment, OnlyTheFirstPeriodIsCut) {
  deal->run.run_prp_type = CMBS_PRP_CPR;
  deal->run.truncate_first_pmt = 20240115;
  ASSERT_EQ(convert(), 0) << d.msg();
  block->hd.mb_prp_rate = 6;
  ASSERT_EQ(cmbs__calcflows_limited(block, 360, 361), 360);
  const double r = 6.5 / 1200, net = 6.0 / 1200, smm = 1 - std::pow(0.94, 1.0 / 12);
  const double frac = 16.0 / 31.0;
  const double pmt = 100000.0 * r / (1 - std::pow(1 + r, -360));
  const double sched1 = (pmt - 100000.0 * r) * frac;
  const double prin1 = sched1 + (100000.0 - sched1) * smm * frac;
  EXPECT_NEAR(block->mb_vinterest[1], 100000.0 * net * frac, 1e-8);
  EXPECT_NEAR(block->mb_vprincipal[1], prin1, 1e-8 * prin1);
  const double bal = 100000.0 - prin1;
  const double sched2 = pmt * (1 - smm * frac) - bal * r;
  const double prin2 = sched2 + (bal - sched2) * smm;
  EXPECT_NEAR(block->mb_vinterest[2], bal * net, 1e-8);
  EXPECT_NEAR(block->mb_vprincipal[2], prin2, 1e-8 * prin2);
  EXPECT_EQ(block->mb_vbalance[360], 0.0);
}

} // namespace

// What the servicing record adds to the block: a first payment 6 months away moves the
// amortisation start to age 6 (the pool's age is 0) and needs the callback; the penalty flags of
// balloons, a default lock-out formula and a constant payment pass over; DEFERINT terms become
// the calculator's deferred-interest record; COMPOUND AMORTTRUE is refused.
TEST_F(PoolToBlock, ServicingRecordExtras) {
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  s->cmpiserv_nextpay_mos = 6;
  s->cmpiserv_flags |= CMO_SERV_EXT_PENALTY_PERIOD | CMO_SERV_PENALTIES_ON_BALLOON;
  s->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  s->cmpiserv_amortp->constant_pmt = 650.0;
  auto *di = cmo_alloc_record<cmpiserv_deferint>(deal);
  s->cmpiserv_deferintp = di;
  di->di_kind = CMO_DEFERINT_KIND;
  di->di_repay = 2;
  di->di_compound = 1;
  di->di_next_repay = 24;
  di->di_curamt = 1500.0;
  ASSERT_EQ(convert(), 0) << d.msg();
  const mb_head &h = block->hd;
  EXPECT_EQ(h.mb_amort_start_age, 6);
  EXPECT_EQ(h.mb_ppen_balloon_scale, 1);
  EXPECT_EQ(h.mb_ppen_balloon, 1);
  EXPECT_EQ(h.mb_def_lockout_cb, 0);
  EXPECT_DOUBLE_EQ(h.mb_pmt, 650.0);
  EXPECT_EQ(h.mb_deferint.di_kind, 2);
  EXPECT_EQ(h.mb_deferint.di_method, 2);
  EXPECT_EQ(h.mb_deferint.di_accrue, 1);
  EXPECT_EQ(h.mb_deferint.di_start_age, 24);
  EXPECT_DOUBLE_EQ(h.mb_deferint.di_bal, 1500.0);
  EXPECT_NE(h.mb_user_1per_fcn, nullptr) << "a later first payment needs the callback";

  di->di_compound = 2;
  EXPECT_NE(convert(), 0);
  EXPECT_NE(d.msg().find("Deferred interest COMPOUND AMORTTRUE of loan"), std::string::npos)
      << d.msg();
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}

// A quarterly pool pays when its remaining term is a whole number of quarters: 358 months left
// puts the next payment one month away, 360 three months away; the months since the last
// payment (plus 1) are capped at the run's start period.
TEST_F(PoolToBlock, QuarterlyPoolCountsMonthsToItsNextPayment) {
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  s->cmpiserv_pmts_per_year = 4;
  struct Case {
    int32_t remterm, startper;
    int16_t to_pay, since;
  } cases[] = {{358, 1, 1, 1}, {359, 1, 2, 1}, {360, 1, 3, 1}, {358, 6, 1, 3}, {359, 6, 2, 2}};
  for (const Case &c : cases) {
    p.pi_remterm = c.remterm;
    deal->clock.startper = c.startper;
    ASSERT_EQ(convert(), 0) << d.msg();
    EXPECT_EQ(block->hd.mb_pay_freq, 4);
    EXPECT_EQ(block->hd.mb_months_to_pay, c.to_pay) << "remaining term " << c.remterm;
    EXPECT_EQ(block->hd.mb_months_since_pay, c.since) << "remaining term " << c.remterm;
  }
  deal->clock.startper = 1;
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}

// A prefunded loan three months from its start: the three prefund months of its servicing
// record lead the run, the ages move back by its three kind months (the months to the start
// become the age offset), and while prefunding its prefund coupon and rate replace the loan's,
// recorded period by period; the deal's third run switch at 0 needs the callback.
TEST_F(PoolToBlock, PrefundedLoan) {
  ASSERT_EQ(convert(), 0) << d.msg();
  const double own_coupon = block->hd.mb_coupon;
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  s->cmpiserv_prefund_nmos = 3;
  p.pi_gtpm_kind = 4;
  p.pi_prefund_mos = 3;
  p.pi_kind_coupon = 2.5;
  p.pi_kind_rate = 0.25;
  ASSERT_EQ(convert(), 0) << d.msg();
  const mb_head &h = block->hd;
  EXPECT_EQ(h.mb_fwd_pers, 3);
  EXPECT_EQ(h.mb_grad_type, 4);
  EXPECT_EQ(h.mb_age_offset, 3);
  EXPECT_EQ(h.mb_loan_age, 0);
  EXPECT_DOUBLE_EQ(h.mb_coupon, 2.5);
  EXPECT_DOUBLE_EQ(h.mb_serv_rate, 0.25);
  EXPECT_EQ(h.mb_rec_coupons, 1);
  EXPECT_NE(h.mb_user_1per_fcn, nullptr);

  s->cmpiserv_prefund_nmos = 0; // no leading months: only the ages move
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(h.mb_fwd_pers, 0);
  EXPECT_EQ(h.mb_grad_type, 0);
  EXPECT_EQ(h.mb_age_offset, 0);
  EXPECT_DOUBLE_EQ(h.mb_coupon, own_coupon) << "the loan's own coupon";
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}

// A loan with a schedule of its own (SCHEDULE AMORT on its line), two months old with four to
// go, pays the amounts of its schedule by loan month: months 3 to 6 in periods 1 to 4, with the
// net coupon's interest on the balance each period starts with.
TEST_F(PoolToBlock, OwnAmortisationScheduleRunsByLoanMonth) {
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  p.pi_amort_type = CMO_AMORT_SCHEDULE;
  p.pi_origterm = 6;
  p.pi_remterm = 4;
  p.pi_wala = p.pi_pars_wala = 2;
  const double amounts[] = {0, 0, 0, 10000, 20000, 30000, 40000};
  s->serv_amort_sched = cmo_alloc_vector<double>(deal, 7);
  std::copy(std::begin(amounts), std::end(amounts), s->serv_amort_sched);
  s->serv_amort_sched_len = 6;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_vsched, s->serv_amort_sched);
  EXPECT_EQ(block->hd.mb_nsched, 7);
  EXPECT_EQ(block->hd.mb_amort_type, 5);
  ASSERT_EQ(cmbs__calcflows_limited(block, 4, 5), 4);
  double bal = 100000.0;
  for (int q = 1; q <= 4; ++q) {
    EXPECT_NEAR(block->mb_vinterest[q], bal * 6.0 / 1200, 1e-8) << q;
    EXPECT_NEAR(block->mb_vprincipal[q], amounts[2 + q], 1e-8) << q;
    bal -= amounts[2 + q];
  }
  EXPECT_NEAR(block->mb_vbalance[4], 0.0, 1e-8);
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}

// What the amortisation record and the servicing record's vectors bring to the block, by the
// loan's type: a loan marked to amortise by its schedule amortises by schedule whatever its type
// (an interest-only one from the end of its interest-only months, a stepped one keeping its
// stage vector for the payments); CONSTANT_PMT passes its payment and the negative-amortisation
// rule; FREQ pays principal every P months counting down from the remaining term; a coupon
// schedule of interest amounts serves every type but a stepped loan that its stage vector does
// not drive.
TEST_F(PoolToBlock, AmortisationRecordAndVectors) {
  struct Case {
    const char *reason;
    uint8_t amort;
    bool forced;
    int32_t noamort;
    int32_t freq;
    int32_t no_negam;
    bool vect;
    int16_t start, interval, countdown;
    uint8_t mb_type, negam, coupvec_mode;
    double pmt;
    bool coupvec;
  } cases[] = {
      {"forced NONE after 12 months", CMO_AMORT_NONE, true, 12, 0, 0, false, 13, 0, 0, 5, 0, 0, 0,
       false},
      {"forced NONE without months", CMO_AMORT_NONE, true, 0, 0, 0, false, 9999, 0, 0, 5, 0, 0, 0,
       false},
      {"forced MIXED keeps its stage vector", CMO_AMORT_MIXED, true, 6, 0, 0, true, 7, 0, 0, 5, 0,
       1, 0, true},
      {"MIXED drives its payments by its stage vector", CMO_AMORT_MIXED, false, 0, 0, 0, true, 0,
       0, 0, 1, 0, 1, 0, true},
      {"CONSTANT_PMT NO_NEGAM", CMO_AMORT_CONSTANT_PMT, false, 0, 0, 1, false, 0, 0, 0, 15, 100, 0,
       900, false},
      {"CONSTANT_PMT allowing negative amortisation", CMO_AMORT_CONSTANT_PMT, false, 0, 0, 0,
       false, 0, 0, 0, 15, 101, 0, 900, false},
      {"FREQ Q on 360 months: a full quarter to go", CMO_AMORT_REGULAR, false, 0, 3, 0, false, 0,
       3, 3, 1, 0, 0, 0, false},
      {"FREQ 7 on 360 months: 3 months to go", CMO_AMORT_REGULAR, false, 0, 7, 0, false, 0, 7, 3, 1,
       0, 0, 0, false},
      {"interest amounts by loan month", CMO_AMORT_REGULAR, false, 0, 0, 0, true, 0, 0, 0, 1, 0, 0,
       0, true},
  };
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  s->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  s->cmpiserv_amortp->constant_pmt = 900.0;
  double stages[] = {0, 9999999.0, 360, -360};
  for (const Case &c : cases) {
    p.pi_amort_type = c.amort;
    p.pi_noamort_mos = c.noamort;
    s->cmpiserv_flags = c.forced ? CMO_SERV_AMORT_SCHEDULE : 0;
    s->cmpiserv_amortp->freq_mos = c.freq;
    s->cmpiserv_amortp->no_negam = c.no_negam;
    s->serv_amort_vect = c.vect ? stages : nullptr;
    s->serv_amort_vect_len = c.vect ? 3 : 0;
    ASSERT_EQ(convert(), 0) << c.reason << ": " << d.msg();
    const mb_head &h = block->hd;
    EXPECT_EQ(h.mb_amort_start_age, c.start) << c.reason;
    EXPECT_EQ(h.mb_amort_interval, c.interval) << c.reason;
    if (c.interval > 0) {
      EXPECT_EQ(h.mb_amort_countdown, c.countdown) << c.reason;
    }
    EXPECT_EQ(h.mb_amort_type, c.mb_type) << c.reason;
    EXPECT_EQ(h.mb_negam_type, c.negam) << c.reason;
    EXPECT_EQ(h.mb_coupvec_mode, c.coupvec_mode) << c.reason;
    if (c.amort == CMO_AMORT_CONSTANT_PMT) {
      EXPECT_DOUBLE_EQ(h.mb_pmt, c.pmt) << c.reason;
    }
    EXPECT_EQ(h.mb_vcoupvec, c.coupvec ? stages : nullptr) << c.reason;
    EXPECT_EQ(h.mb_ncoupvec, c.coupvec ? 4 : 0) << c.reason;
    EXPECT_EQ(h.mb_nsched, 0) << c.reason << ": no schedule of amounts";
  }
  s->serv_amort_vect = nullptr;
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}

// A stepped loan (AMORT NONE FOR 1 REGULAR) of 12 months: its stage vector holds interest only
// at loan month 1 and the level stage over the full term from month 2, so period 1 pays no
// principal and the periods after it the level payment over the months left.
TEST_F(PoolToBlock, SteppedLoanFollowsItsStageVector) {
  cmpiserv *s = nullptr;
  ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
  p.pi_amort_type = CMO_AMORT_MIXED;
  p.pi_origterm = p.pi_remterm = 12;
  double stages[] = {0, 9999999.0, 12};
  s->serv_amort_vect = stages;
  s->serv_amort_vect_len = 2;
  ASSERT_EQ(convert(), 0) << d.msg();
  ASSERT_EQ(cmbs__calcflows_limited(block, 12, 13), 12);
  EXPECT_NEAR(block->mb_vprincipal[1], 0.0, 1e-9);
  const double r = 6.5 / 1200;
  double bal = 100000.0;
  for (int q = 2; q <= 12; ++q) {
    const double sched = bal * r / (1 - std::pow(1 + r, -(12 - q + 1))) - bal * r;
    ASSERT_NEAR(block->mb_vprincipal[q], sched, 1e-8 * sched) << q;
    bal -= sched;
  }
  EXPECT_NEAR(block->mb_vbalance[12], 0.0, 1e-6);
  s->serv_amort_vect = nullptr;
  cm_free_cmpiserv(deal, p.pi_cmpiservp);
}
