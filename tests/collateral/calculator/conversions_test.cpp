// Tests of the prepayment and default unit conversions. Expected rates come from the closed
// forms: SMM = 1 - (1 - CPR)^(1/12), the PSA ramp (PSA Standard Prepayment Model: 0.2% CPR in
// month 1 rising 0.2% a month to 6% at month 30), the SDA curve (PSA Standard Default
// Assumption: 0.02% CDR per month of age to 0.6% at month 30, flat to 60, falling 0.0095% a
// month to 0.03% at 120, flat after) and the ABS convention.
#include "collateral/calculator/conversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"

namespace {

// Takes an annual rate in percent and gives a monthly fraction, worked out apart from the
// converter under test. For example 6 gives 1 - 0.94^(1/12), about 0.00514, and 100 gives exactly
// 1.
double smm_of_cpr(double cpr_pct) { return 1.0 - std::pow(1.0 - cpr_pct / 100.0, 1.0 / 12.0); }

// Rates go in as percent and results come out as fractions. A conversion reads one of the two ages
// at most, so the ramp rows put 99 in the other one: a PSA row at prepayment age 1 would give 6
// CPR instead of 0.2 if the schedule age were read.
struct prep_case {
  const char *why;
  int32_t type;
  double rate;
  int32_t sched_age, prp_age;
  double expect;
};

TEST(PrepaymentConversion, UnitsToSmm) {
  // The ABS rows follow rate / (100 - rate x (age - 1)). At rate 1 and age 101 the denominator
  // reaches 0, and the result must be 1 rather than a division by zero. SMM is held at 1, while
  // ORIGSMM may pass it.
  const prep_case cases[] = {
      {"CPR 100 prepays all", CMBS_PRP_CPR, 100, 1, 1, 1.0},
      {"CPR above 100 prepays all", CMBS_PRP_CPR, 150, 1, 1, 1.0},
      {"CPR 0", CMBS_PRP_CPR, 0, 1, 1, 0.0},
      {"CPR 6", CMBS_PRP_CPR, 6, 1, 1, smm_of_cpr(6)},
      {"CPY as CPR", CMBS_PRP_CPY, 6, 1, 1, smm_of_cpr(6)},
      {"vector CPB as CPR", CMO_PRP_CPB, 9, 1, 1, smm_of_cpr(9)},
      {"PSA 100 at prepayment age 1: 0.2 CPR", CMBS_PRP_PSA, 100, 99, 1, smm_of_cpr(0.2)},
      {"PSA 100 at age 29: 5.8 CPR", CMBS_PRP_PSA, 100, 99, 29, smm_of_cpr(5.8)},
      {"PSA 100 at age 30: 6 CPR", CMBS_PRP_PSA, 100, 99, 30, smm_of_cpr(6.0)},
      {"PSA 100 at age 200: 6 CPR", CMBS_PRP_PSA, 100, 99, 200, smm_of_cpr(6.0)},
      {"PSA 150 at age 15: 1.5 x 3.0 CPR", CMO_PRP_PSA, 150, 99, 15, smm_of_cpr(4.5)},
      {"ABS 2 at age 1: 2% a month", CMBS_PRP_ABS, 2, 1, 99, 0.02},
      {"ABS 1 at age 101: all", CMBS_PRP_ABS, 1, 101, 99, 1.0},
      {"ABS 1.5 at age 11: 1.5 / (100 - 15)", CMBS_PRP_ABS, 1.5, 11, 99, 1.5 / 85.0},
      {"ORIGSMM 150 is not capped", CMO_PRP_ORIGSMM, 150, 1, 1, 1.5},
      {"SMM 150 is capped at 1", CMBS_PRP_SMM, 150, 1, 1, 1.0},
      {"SMM 1.5", CMO_PRP_SMM, 1.5, 1, 1, 0.015},
      {"MHP 100 at prepayment age 1: 3.7 CPR", CMBS_PRP_MHP, 100, 99, 1, smm_of_cpr(3.7)},
      {"MHP 100 at age 24: 6 CPR", CMBS_PRP_MHP, 100, 99, 24, smm_of_cpr(6.0)},
      {"HEP 100 at schedule age 5: 50 CPR", CMBS_PRP_HEP, 100, 5, 99, smm_of_cpr(50)},
      {"HEP 50 from age 10: 50 CPR", CMBS_PRP_HEP, 50, 10, 99, smm_of_cpr(50)},
      {"PSJ 100 at schedule age 30: 50 CPR", CMO_PRP_PSJ, 100, 30, 99, smm_of_cpr(50)},
      {"PSJ 100 from age 60: all", CMO_PRP_PSJ, 100, 60, 99, 1.0},
      {"SPR monthly pay: r / 1200 compounded once", CMO_PRP_SPR, 6, 1, 1, 0.005},
      {"no prepayment", CMBS_PRP_NONE, 10, 1, 1, 0.0},
      {"a curve type without a work record", CMBS_PRP_PPC, 100, 1, 1, 0.0},
  };
  // The null work record is deliberate: SPR then falls back to monthly pay, and a curve type,
  // having no curve to read, gives 0.
  for (const prep_case &c : cases)
    EXPECT_NEAR(cmbs__prep_to_smm(c.type, c.rate, c.sched_age, c.prp_age, nullptr), c.expect,
                1e-14)
        << c.why;
}

// A zeroed work record and block, with the divisors and the performing share set to neutral
// values. Left at zero, the SPR conversion and the performing-part rescaling would divide by zero.
struct work_fixture {
  mb_work w{};
  mb block{};
  work_fixture() {
    w.fx.w_rate_div = 1200.0;
    w.fx.w_perf_frac = 1.0;
    w.fx.w_rec_div = 1.0;
  }
};

// One record is carried through the whole test, so each step builds on the fields set before it. A
// step moved or inserted must restore what it relies on, as the cap is reset to 0 below.
TEST(PrepaymentConversion, RatesPerPaymentPeriodAndCurves) {
  work_fixture x;
  // 1200 / 400 is 3 months per payment, so 8% a year is 2% a quarter, spread over three months as
  // 1 - 0.98^(1/3), about 0.00671.
  x.w.fx.w_rate_div = 400.0; // quarterly pay
  EXPECT_NEAR(cmbs__prep_to_smm(CMO_PRP_SPR, 8, 1, 1, &x.w),
              1.0 - std::pow(1.0 - 8.0 / 400.0, 400.0 / 1200.0), 1e-15);
  // The flag overrides the quarterly divisor, which is still 400: the rate is divided by 1200 and
  // not compounded.
  x.w.fx.w_prp_monthly = 1;
  EXPECT_NEAR(cmbs__prep_to_smm(CMO_PRP_SPR, 8, 1, 1, &x.w), 8.0 / 1200.0, 1e-15);

  // A linear curve of CPR multiples from 1 at age 1 to 10 at age 10 (step derived).
  x.w.w_ppc = mbs_ppc{CMBS_PRP_PPC, 0, 12, 0, 10, 1.0, 10.0, 1.0, 0.0, nullptr};
  // The pointer refers to the curve held in the same record, so the in-place edits and the later
  // reassignment of the curve are seen without setting it again.
  x.w.w_ppcp = &x.w.w_ppc;
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 200, 4, 99, &x.w), smm_of_cpr(8.0), 1e-15)
      << "schedule age 4: value 4, at 200% = 8 CPR";
  // Age 40 lies beyond the ten ages of the curve, which holds its end value of 10.
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 100, 40, 99, &x.w), smm_of_cpr(10.0), 1e-15);
  // The cap applies after the rate multiple: the curve value 4 is below 5, but 4 x 200% = 8 is cut
  // to 5.
  x.w.w_ppc.ppc_cap = 5.0;
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 200, 4, 99, &x.w), smm_of_cpr(5.0), 1e-15)
      << "capped CPR";
  x.w.w_ppc.ppc_cap = 0;
  x.w.w_ppc.ppc_prp_age = 1;
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 100, 4, 2, &x.w), smm_of_cpr(2.0), 1e-15)
      << "read at the prepayment age";
  // The period wins over the prepayment age, whose flag is still set. Schedule age 4, prepayment
  // age 2 and period 3 all differ, so the result shows which one was read.
  x.w.w_ppc.ppc_per_age = 1;
  x.w.fx.w_per = 3;
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 100, 4, 2, &x.w), smm_of_cpr(3.0), 1e-15)
      << "read at the period";
  // Curve values by age in SMM percent: multiplied by the rate multiple, then converted.
  const double vec[] = {0, 1.0, 2.0, 3.0};
  // Replacing the whole curve also drops the age flags, so the schedule age is read again: 2.0 at
  // age 2 times 50% is 1% a month.
  x.w.w_ppc = mbs_ppc{CMBS_PRP_PPC, 0, CMBS_PRP_SMM, 0, 4, 0, 0, 0, 0, vec};
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 50, 2, 99, &x.w), 0.01, 1e-15);
  EXPECT_NEAR(cmbs__prep_to_smm(CMBS_PRP_PPC, 50, 9, 99, &x.w), 0.015, 1e-15) << "last entry";
  // A curve whose unit is itself a curve type would recurse without end: it gives 0.
  for (uint8_t unit : {uint8_t{CMBS_PRP_PPC}, uint8_t{CMO_PRP_PPC}, uint8_t{CMO_PRP_HPC},
                       uint8_t{CMBS_PRP_CURVE_PRPAGE}}) {
    x.w.w_ppc.ppc_unit = unit;
    EXPECT_EQ(cmbs__prep_to_smm(CMBS_PRP_PPC, 100, 2, 2, &x.w), 0.0) << int(unit);
  }
}

TEST(PrepaymentConversion, SeasoningAndLeadingPeriods) {
  struct row {
    const char *why;
    uint8_t type;
    int16_t prp_age, fwd_pers;
    uint8_t opt1;
    int32_t per;
    double expect;
  };
  // The age tested is w_prp_age plus the period, so -3 in period 1 is age -2. With two leading
  // periods, period 2 is still inside them and period 3 is the first to prepay.
  const row rows[] = {
      {"prepayment age below 1, option 0: none", CMBS_PRP_CPR, -3, 0, 0, 1, 0.0},
      {"prepayment age below 1, option 2: the rate", CMBS_PRP_CPR, -3, 0, 2, 1, smm_of_cpr(6)},
      {"seasoned: the rate", CMBS_PRP_CPR, 5, 0, 0, 1, smm_of_cpr(6)},
      {"in the leading periods, option 0: none", CMBS_PRP_CPR, 5, 2, 0, 2, 0.0},
      {"past the leading periods: the rate", CMBS_PRP_CPR, 5, 2, 0, 3, smm_of_cpr(6)},
      {"flat rate stays", CMO_PRP_FCN, 5, 0, 0, 1, 0.123},
  };
  for (const row &r : rows) {
    work_fixture x;
    x.w.fx.w_prp_type = r.type;
    x.w.fx.w_prp_rate = 6;
    x.w.fx.w_prp_age = r.prp_age;
    x.w.fx.w_fwd_pers = r.fwd_pers;
    x.w.fx.w_deal_opt1 = r.opt1;
    // A starting value that no conversion here produces, so the flat-rate row proves that w_smm is
    // left untouched and the zero rows prove that it is written.
    x.w.fx.w_smm = 0.123;
    cmbs_prp_conv(&x.w, r.per);
    EXPECT_NEAR(x.w.fx.w_smm, r.expect, 1e-15) << r.why;
  }
  // An adjustable CPB loan without a deal prepays all in a reset period only.
  work_fixture x;
  x.w.fx.w_prp_type = CMO_PRP_CPB;
  x.w.fx.w_prp_rate = 6;
  x.w.fx.w_prp_age = 10;
  x.w.fx.w_coupon_type = 2;
  x.w.fx.w_rate_reset_base = 2;
  x.w.fx.w_rate_reset_int = 6;
  // Resets fall where the period less the base is a multiple of the interval: (8 - 2) is 6, a
  // reset, while (9 - 2) is 7 and gets the ordinary CPR.
  cmbs_prp_conv(&x.w, 8);
  EXPECT_EQ(x.w.fx.w_smm, 1.0);
  cmbs_prp_conv(&x.w, 9);
  EXPECT_NEAR(x.w.fx.w_smm, smm_of_cpr(6), 1e-15);
}

double mdr_of_cdr(double cdr_pct) { return 1.0 - std::pow(1.0 - cdr_pct / 100.0, 1.0 / 12.0); }

TEST(DefaultConversion, TypesToMdr) {
  struct row {
    const char *why;
    uint8_t type;
    double rate;
    int16_t loan_age; // with w_per 1
    double expect;
  };
  // The age is w_loan_age plus w_per, hence 29 for age 30. Bare numbers such as 11 to 14 are
  // second codes that must convert like the named types. Rates on the original balance may exceed
  // 1 here, because cmbs_origmdr_to_mdr applies the limit of 1 after rescaling.
  const row rows[] = {
      {"SDA 100 at age 30: 0.6 CDR", CMBS_DEF_SDA, 100, 29, mdr_of_cdr(0.6)},
      {"SDA 100 at age 60: 0.6 CDR", CMBS_DEF_SDA, 100, 59, mdr_of_cdr(0.6)},
      {"SDA 100 at age 120: 0.03 CDR", CMBS_DEF_SDA, 100, 119, mdr_of_cdr(0.03)},
      {"SDA 100 at age 121: 0.03 CDR", 13, 100, 120, mdr_of_cdr(0.03)},
      {"SDA 200 at age 10: 0.4 CDR", CMBS_DEF_SDA, 200, 9, mdr_of_cdr(0.4)},
      {"SDA 100 at age 90: 0.6 - 30 x 0.0095 = 0.315 CDR", CMBS_DEF_SDA, 100, 89,
       mdr_of_cdr(0.315)},
      {"MDR 1.5", CMBS_DEF_MDR, 1.5, 0, 0.015},
      {"MDR 150 clamped to 1", 11, 150, 0, 1.0},
      {"CDR 12", CMBS_DEF_CDR, 12, 0, mdr_of_cdr(12)},
      {"CDR 150 defaults all", 12, 150, 0, 1.0},
      {"MDR 1500 on the original balance: held at 999 per cent", CMBS_DEF_ORIGMDR, 1500, 0, 9.99},
      {"MDR 300 on the original balance: not clamped to 1", 14, 300, 0, 3.0},
      {"CDR on the original balance", CMBS_DEF_ORIGCDR, 12, 0, mdr_of_cdr(12)},
      {"SDR 12: simple annual", CMBS_DEF_SDR, 12, 0, 0.01},
      {"curve 24, first loan year", CMBS_DEF_CURVE, 100, 5, mdr_of_cdr(1.3)},
      {"curve 24, year 5", CMBS_DEF_CURVE, 100, 55, mdr_of_cdr(2.13)},
      {"curve 24, beyond 240", CMBS_DEF_CURVE, 100, 240, 0.0},
      {"none", CMBS_DEF_NONE, 10, 0, 0.0},
      {"type 93", CMBS_DEF_ZERO, 10, 0, 0.0},
      {"type 90 keeps w_mdr", CMBS_DEF_AMOUNT, 10, 0, 0.5},
  };
  for (const row &r : rows) {
    work_fixture x;
    x.w.fx.w_def_type = r.type;
    x.w.fx.w_def_rate = r.rate;
    x.w.fx.w_per = 1;
    x.w.fx.w_loan_age = r.loan_age;
    // Preset so that a type that keeps w_mdr can be told from the types that write 0.
    x.w.fx.w_mdr = 0.5;
    cmbs_def_conv(&x.w, &x.block);
    EXPECT_NEAR(x.w.fx.w_mdr, r.expect, 1e-15) << r.why;
  }
}

TEST(DefaultConversion, AgesBelowOneAndMixedTypes) {
  work_fixture x;
  x.w.fx.w_def_type = CMBS_DEF_SDA;
  x.w.fx.w_def_rate = 100;
  x.w.fx.w_per = 1;
  x.w.fx.w_loan_age = -3; // age -2
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_EQ(x.w.fx.w_mdr, 0.0) << "option 0: no default before age 1";
  x.w.fx.w_deal_opt2 = 1;
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_EQ(x.w.fx.w_mdr, 0.0) << "option 1: age 0, SDA 0";
  x.w.fx.w_deal_opt2 = 0;
  // Age 11 would give an SDA default of 0.22 CDR, so the zero below comes from the leading periods
  // alone.
  x.w.fx.w_loan_age = 10;
  x.w.fx.w_fwd_pers = 2;
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_EQ(x.w.fx.w_mdr, 0.0) << "leading period";

  // Mixed: the period's type from the type vector (entry min(base + per, count)).
  int32_t types[] = {0, 1, 2};
  x.block.hd.mb_vdeftype = types;
  x.w.fx.w_def_type = CMBS_DEF_VMIX;
  x.w.fx.w_def_vlen = 2;
  // Must be cleared, or period 1 would still count as a leading period and give 0 whatever its
  // type.
  x.w.fx.w_fwd_pers = 0;
  x.w.fx.w_def_rate = 12;
  x.w.fx.w_per = 1;
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_NEAR(x.w.fx.w_mdr, 0.12, 1e-15) << "period 1: MDR";
  x.w.fx.w_per = 5;
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_NEAR(x.w.fx.w_mdr, mdr_of_cdr(12), 1e-15) << "beyond the vector: its last entry, CDR";
  // The type found for a period must not be written back, or later periods would no longer consult
  // the type vector.
  EXPECT_EQ(x.w.fx.w_def_type, CMBS_DEF_VMIX);
  x.block.hd.mb_vdeftype = nullptr;
  cmbs_def_conv(&x.w, &x.block);
  EXPECT_EQ(x.w.fx.w_mdr, 0.0) << "no type vector";
}

TEST(DefaultConversion, OriginalBalanceRescaling) {
  work_fixture x;
  x.w.fx.w_orig_bal = 1000;
  struct row {
    int32_t type;
    double mdr, balance, expect;
  };
  // The rate is scaled by original over current balance: 0.01 x 1000 / 500 = 0.02, and 0.6 becomes
  // 1.2, held at 1. A zero balance gives 0 without dividing, and type 2, not based on the original
  // balance, passes unchanged.
  const row rows[] = {
      {4, 0.01, 500, 0.02}, {15, 0.01, 500, 0.02}, {4, 0.6, 500, 1.0}, {4, 0.01, 0, 0.0},
      {2, 0.01, 500, 0.01},
  };
  for (const row &r : rows)
    EXPECT_NEAR(cmbs_origmdr_to_mdr(&x.block, &x.w, r.type, r.mdr, r.balance), r.expect, 1e-15)
        << r.type << " " << r.mdr << " " << r.balance;
  // Types 19 and 20 divide by the performing share instead: 0.1 / 0.5 = 0.2. The balance of 1
  // plays no part, as 1000 / 1 would drive the result to the limit.
  x.w.fx.w_perf_frac = 0.5;
  EXPECT_NEAR(cmbs_origmdr_to_mdr(&x.block, &x.w, 19, 0.1, 1), 0.2, 1e-15) << "performing part";
  EXPECT_EQ(cmbs_origmdr_to_mdr(&x.block, &x.w, 20, 0.6, 1), 1.0);
}

TEST(PrepaymentSetUp, RampsBecomeCurvesAndSeasonedRatesTurnFlat) {
  work_fixture x;
  x.block.hd.mb_prp_type = CMBS_PRP_PSA;
  x.block.hd.mb_prp_rate = 150;
  x.w.fx.w_prp_age = 14; // period 1 is prepayment age 15
  x.w.fx.w_loan_age = 14;
  cmbs_init_prp_type(&x.block, &x.w);
  // The running type becomes the curve type, while w_prp_type0 keeps the type the block asked for.
  EXPECT_EQ(x.w.fx.w_prp_type, CMBS_PRP_PPC);
  EXPECT_EQ(x.w.fx.w_prp_type0, CMBS_PRP_PSA);
  EXPECT_EQ(x.w.w_ppcp, &x.w.w_ppc);
  EXPECT_EQ(x.w.w_ppc.ppc_n, 30);
  EXPECT_EQ(x.w.w_ppc.ppc_type, CMBS_PRP_PSA);
  EXPECT_NEAR(x.w.fx.w_smm, smm_of_cpr(1.5 * 3.0), 1e-15) << "the PSA curve at age 15";

  // A one-entry CPR vector is a scalar CPR, which is flat once seasoned.
  work_fixture y;
  double v[] = {0, 7.0};
  // Entry 0 is a placeholder, as the vector counts from period 1.
  y.block.hd.mb_prp_type = CMO_PRP_CPR;
  y.block.hd.mb_prp_vlen = 1;
  y.block.hd.mb_vprprate = v;
  y.w.fx.w_prp_age = 3;
  cmbs_init_prp_type(&y.block, &y.w);
  EXPECT_EQ(y.w.fx.w_prp_rate, 7.0);
  EXPECT_NEAR(y.w.fx.w_smm, smm_of_cpr(7.0), 1e-15);
  // A seasoned constant rate is converted once at set-up. Under the flat type cmbs_prp_conv then
  // leaves w_smm as it is, so w_smm must already be right here.
  EXPECT_EQ(y.w.fx.w_prp_type, CMO_PRP_FCN);
}

} // namespace
