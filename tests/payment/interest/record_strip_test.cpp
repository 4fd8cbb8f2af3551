// Stripping a tranche period record to a share of its tranche, and combining component records.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "clock/clock_fixture.h"
#include "clock/pbbr_entries.h"
#include "payment/interest/record_strip.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"

namespace {

// A record whose field f holds f + 1.
std::vector<double> numbered() {
  // Counting from 1 matters: a field holding 0 would stay 0 under any factor and hide a wrong one.
  std::vector<double> rec(CMO_DSKIO_NFLDS);
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) rec[f] = f + 1;
  return rec;
}

// Every field is checked, also those in neither set, which must come back unchanged. Field 0 holds
// 1 and becomes 0.25, field 3 holds 4 and becomes 0.4, and field 5 keeps its 6.
TEST(RecordStrip, CreditRecordByItsFractions) {
  StoreDeal d("RK");
  std::vector<double> rec = numbered();
  cmo_strip_dskiot_cf(&d.deal, &d.tranches[1], rec.data(), 0.5, 0.25, 0.1, 1.0);
  // A credit tranche's amounts follow the interest fraction; its balances (fields 3, 11, 14, 17)
  // the balance fraction; nothing takes the principal or notional fraction.
  const std::set<int32_t> quartered = {0, 1, 2, 4, 6, 7, 8, 9, 12, 13, 16, 18, 19, 20, 37, 38};
  const std::set<int32_t> tenth = {3, 11, 14, 17};
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    const double want = quartered.count(f) ? (f + 1) * 0.25 : tenth.count(f) ? (f + 1) * 0.1 : f + 1;
    EXPECT_DOUBLE_EQ(rec[f], want) << "field " << f;
  }
}

// One field number can mean different things by tranche kind, so the same slot may take another
// fraction: DSKIOFLD_WRITEDOWN is halved in a regular record and quartered in a collateral one.
// The four fractions differ from each other and from 1, so the factor a field took can be told
// from its value.
TEST(RecordStrip, FieldsThatFollowTheKind) {
  struct Case {
    // One letter for each tranche. The call strips tranches[1], so the second letter is the kind
    // under test.
    std::string kinds;
    int32_t field;
    double factor;
    const char *why;
  } cases[] = {
      // Fractions (principal 0.5, interest 0.25, balance 0.1, notional 0.2).
      {"RR", DSKIOFLD_CASHFLOW, 1.0, "regular cash flow unchanged"},
      {"RR", DSKIOFLD_COUPON, 1.0, "regular coupon unchanged"},
      {"RR", DSKIOFLD_DAYS_ACCRUED, 1.0, "regular days unchanged"},
      {"RR", DSKIOFLD_CF_ATTRIB, 1.0, "regular attributes unchanged"},
      {"RC", DSKIOFLD_CF_ATTRIB, 1.0, "collateral attributes unchanged"},
      {"RR", DSKIOFLD_NOTIONAL_BAL, 0.2, "regular notional follows the notional fraction"},
      {"RC", DSKIOFLD_NOTIONAL_BAL, 0.1, "collateral current balance follows the balance"},
      {"RR", DSKIOFLD_WRITEDOWN, 0.5, "regular writedown is principal"},
      {"RC", DSKIOFLD_WRITEDOWN, 0.25, "collateral gross servicing is interest"},
      {"RC", DSKIOFLD_COLLAT_PERFORMING_BAL, 0.1, "performing balance"},
      {"RC", DSKIOFLD_COLLAT_STL_NUM_UNITS, 1.0, "a count of units"},
      {"RR", DSKIOFLD_COLLAT_PERFORMING_BAL, 1.0, "collateral-only field of a regular record"},
      {"RC", DSKIOFLD_STL_REPAY_BAL, 1.0, "student-loan fields are never stripped"},
  };
  for (const Case &c : cases) {
    StoreDeal d(c.kinds);
    // Stripping changes the record in place, so each row starts from a new one.
    std::vector<double> rec = numbered();
    cmo_strip_dskiot_cf(&d.deal, &d.tranches[1], rec.data(), 0.5, 0.25, 0.1, 0.2);
    EXPECT_DOUBLE_EQ(rec[c.field], (c.field + 1) * c.factor) << c.why;
  }
  StoreDeal d("RR");
  // The kind is changed after the fixture has built a regular tranche, so the unchanged record is
  // due to t_kind alone.
  d.tranches[1].t_kind = CMO_TK_SYMVAR;
  std::vector<double> rec = numbered();
  cmo_strip_dskiot_cf(&d.deal, &d.tranches[1], rec.data(), 0.5, 0.25, 0.1, 0.2);
  EXPECT_EQ(rec, numbered()) << "a symbol-variable tranche is left whole";
}

// Two components, balances 400 and 600, combined: coupon and days weighted by weight 2, the
// prepayment percentage by weight 1, support by balance, the entitled flag the larger.
TEST(RecordStrip, CombinedRecordsAverageTheirRatesAndRoundTheirDays) {
  // The days are averaged by weight 2 and then rounded: (30 x 0.4 + 31 x 0.6) / 1 = 30.6 gives 31,
  // while the tie at 30.5 gives 30 and not 31.
  struct Case {
    double days_a, days_b, weight_a, weight_b, days;
    const char *why;
  } cases[] = {
      {30, 31, 1, 1, 30, "an average of 30.5 days gives 30"},
      {30, 31, 0.4, 0.6, 31, "an average of 30.6 days gives 31"},
  };
  for (const Case &c : cases) {
    StoreDeal d("R");
    std::vector<double> a(CMO_DSKIO_NFLDS), b(CMO_DSKIO_NFLDS), out(CMO_DSKIO_NFLDS);
    a[DSKIOFLD_BALANCE] = 400;
    b[DSKIOFLD_BALANCE] = 600;
    a[DSKIOFLD_PRINCIPAL] = 10;
    b[DSKIOFLD_PRINCIPAL] = 20;
    a[DSKIOFLD_COUPON] = 5;
    b[DSKIOFLD_COUPON] = 6;
    a[DSKIOFLD_DAYS_ACCRUED] = c.days_a;
    b[DSKIOFLD_DAYS_ACCRUED] = c.days_b;
    a[DSKIOFLD_SUPPORT_PCT] = 10;
    b[DSKIOFLD_SUPPORT_PCT] = 20;
    a[DSKIOFLD_CLASS_PREPAYPCT] = 50;
    b[DSKIOFLD_CLASS_PREPAYPCT] = 100;
    a[DSKIOFLD_CLASS_ENTITLED] = 1;
    // Combining takes two phases. Each component is first added into out, which must start at
    // zero, with its balance as weight 1 and the row's weight as weight 2; the averages exist only
    // after the division below.
    for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
      cmo_accum_comp_dskiofld(&d.deal, 0, f, 400, c.weight_a, out.data(), a.data());
      cmo_accum_comp_dskiofld(&d.deal, 0, f, 600, c.weight_b, out.data(), b.data());
    }
    // The totals must be the sums of the weights passed above, here 400 + 600 and weight_a +
    // weight_b, or the averages come out wrong.
    cmo_waccum_dskioflds(&d.deal, 0, 1000, c.weight_a + c.weight_b, out.data());
    const double wsum = c.weight_a + c.weight_b;
    EXPECT_DOUBLE_EQ(out[DSKIOFLD_PRINCIPAL], 30) << c.why;
    EXPECT_DOUBLE_EQ(out[DSKIOFLD_BALANCE], 1000) << c.why;
    // Equal weights give 5.5 where the balances would give 5.6, so the first row shows that weight
    // 2 is used. The second row's weights are in the ratio of the balances and could not tell them
    // apart.
    EXPECT_DOUBLE_EQ(out[DSKIOFLD_COUPON], (5 * c.weight_a + 6 * c.weight_b) / wsum) << c.why;
    EXPECT_EQ(out[DSKIOFLD_DAYS_ACCRUED], c.days) << c.why;
    // Both percentages go by balance: support gives (4000 + 12000) / 1000 = 16 and prepayment
    // (20000 + 60000) / 1000 = 80.
    EXPECT_DOUBLE_EQ(out[DSKIOFLD_SUPPORT_PCT], (10.0 * 400 + 20.0 * 600) / 1000) << c.why;
    EXPECT_DOUBLE_EQ(out[DSKIOFLD_CLASS_PREPAYPCT], (50.0 * 400 + 100.0 * 600) / 1000) << c.why;
    EXPECT_EQ(out[DSKIOFLD_CLASS_ENTITLED], 1) << c.why;
  }
}

// The second argument of both calls is 1 here, which selects the collateral rules. Weight 2 is 9
// for both components, so averaging by it would give a margin of 2.5, while weight 1 gives 1100 /
// 400 = 2.75.
TEST(RecordStrip, CollateralCombinesTheMarginAndShiftByWeightOne) {
  StoreDeal d("C");
  std::vector<double> a(CMO_DSKIO_NFLDS), b(CMO_DSKIO_NFLDS), out(CMO_DSKIO_NFLDS);
  a[DSKIOFLD_INTSHORTLOST] = 2.0; // the gross margin
  b[DSKIOFLD_INTSHORTLOST] = 3.0;
  // Only one component has a value, so a plain sum stays 7, while dividing by either total would
  // make it smaller.
  a[DSKIOFLD_COUPON] = 7;
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    cmo_accum_comp_dskiofld(&d.deal, 1, f, 100, 9, out.data(), a.data());
    cmo_accum_comp_dskiofld(&d.deal, 1, f, 300, 9, out.data(), b.data());
  }
  cmo_waccum_dskioflds(&d.deal, 1, 400, 18, out.data());
  EXPECT_DOUBLE_EQ(out[DSKIOFLD_INTSHORTLOST], (2.0 * 100 + 3.0 * 300) / 400);
  EXPECT_DOUBLE_EQ(out[DSKIOFLD_COUPON], 7) << "collateral field 89 is summed";
}

// Each total is guarded on its own. Both calls work on the same record, so the 20 from 40 / 2 also
// shows that the first call left the 40 alone. The days are still rounded from 30.2 to 30 with a
// weight-2 total of 0.
TEST(RecordStrip, NoWeightsLeaveTheSumsWithoutDividingByZero) {
  StoreDeal d("R");
  std::vector<double> out(CMO_DSKIO_NFLDS);
  out[DSKIOFLD_COUPON] = 5;
  out[DSKIOFLD_DAYS_ACCRUED] = 30.2;
  out[DSKIOFLD_CLASS_PREPAYPCT] = 40;
  cmo_waccum_dskioflds(&d.deal, 0, 0, 0, out.data());
  EXPECT_EQ(out[DSKIOFLD_COUPON], 5) << "weight-1 total 0: nothing changes";
  cmo_waccum_dskioflds(&d.deal, 0, 2, 0, out.data());
  EXPECT_EQ(out[DSKIOFLD_CLASS_PREPAYPCT], 20);
  EXPECT_EQ(out[DSKIOFLD_COUPON], 5) << "weight-2 total 0: no division";
  EXPECT_EQ(out[DSKIOFLD_DAYS_ACCRUED], 30);
}

// A bond of one block of 1,000 reduced to 900 from 20240125, to 800 from 20240325 (EFFECT
// 20240320) and to 0 from 20240425, on a clock paying the 25th from 20240125 (period p pays in
// month p of 2024). The update applied the 800 entry, so the stored records stand at 800: the
// unscaled record of period p stands at the entry in force then.
struct ReducedBond : ClockDeal {
  block b;
  trblk link;
  tranche t;
  // Kept so that a test can switch the 800 entry between before and after the payment.
  pbbrp at_mar = nullptr;

  ReducedBond() : ClockDeal(20240125) {
    b.blk_no = 1;
    b.blk_origbal = 1000.0;
    // Entries are appended in date order, and an effect of 0 stands for no EFFECT date.
    add(20231225, 1000.0, 0);
    add(20240125, 900.0, 0);
    at_mar = add(20240325, 800.0, 20240320);
    add(20240425, 0.0, 0);
    // The applied entry is not the last one. Stored amounts stand at 800, so undoing the reduction
    // means multiplying by the balance in force and dividing by 800.
    b.b_pbbr_applied = at_mar;
    deal.items.cmo_blkp_list = &b;
    link.blk = &b;
    t.t_blocks = &link;
    // Periods 1 to 4 become history; period 5 belongs to the run.
    deal.clock.startper = 5;
  }
  // The block and its link are members of this object, so the tranche and the deal let go of them
  // first. The appended entries are then freed through the deal, which is still alive because the
  // base is destroyed last.
  ~ReducedBond() {
    t.t_blocks = nullptr;
    deal.items.cmo_blkp_list = nullptr;
    cmo_free_blkp_elements(&deal, &b);
  }
  pbbrp add(int32_t date, double balance, int32_t effect) {
    return append_pbbr_entry(&deal, b, date, balance, effect);
  }
};

// In period 2 the factor is 900 / 800 = 1.125, so principal 100 becomes 112.5 and balance 400
// becomes 450. In period 3 the reduction itself paid principal: 400 x 900 / 800 - 400 = 50. With
// the reduction after the payment, principal is 100 x 1.125 + 50 = 162.5 while the balance stays
// 400. In period 4 the balance goes to 0, the factor 1.25 equals 1000 / 800, and principal is 125
// + 77 = 202.
TEST(RecordStrip, HistoryRecordsUndoTheReducedOriginalBalance) {
  struct Case {
    int32_t period;
    int32_t timing;      // of the 800 entry: 0 before the payment, 1 after it
    double amounts;      // factor of principal, interest and cash flow
    double balances;     // factor of the balance fields
    double adjustment;   // principal the reduction paid; 0 none
    int32_t effect_date; // given back with the adjustment
    const char *why;
  } cases[] = {
      {2, 0, 900.0 / 800.0, 900.0 / 800.0, 0.0, 0, "at 900 throughout: no reduction in the period"},
      {3, 0, 1.0, 1.0, 50.0, 20240320, "reduced to 800 before the payment: 400 more paid 50"},
      {3, 1, 900.0 / 800.0, 1.0, 50.0, 20240320,
       "reduced after the payment: amounts at 900, balances at 800"},
      {4, 0, 1.25, 1.25, 77.0, 0, "reduced to 0: the caller's default is the principal paid"},
      {5, 0, 1.0, 1.0, 0.0, 0, "a period of the run is left as stored"},
  };
  for (const Case &c : cases) {
    ReducedBond d;
    d.at_mar->pbbr_timing = c.timing;
    double rec[CMO_DSKIO_NFLDS] = {};
    rec[DSKIOFLD_PRINCIPAL] = 100.0;
    rec[DSKIOFLD_INTEREST] = 10.0;
    rec[DSKIOFLD_CASHFLOW] = 110.0;
    rec[DSKIOFLD_BALANCE] = 400.0;
    rec[DSKIOFLD_WRITEDOWNACCUM] = 40.0;
    double adjustment = 0.0;
    int32_t effect = 0;
    // The default of 77 is passed in every row but may show up only in period 4, where the entry
    // in force is 0.
    cm_read_tr_unscale_pbbr_frac(&d.deal, &d.t, rec, c.period, 77.0, &adjustment, &effect);
    // The adjustment is added after scaling and goes to principal only; interest and cash flow
    // below are scaled without it.
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], 100.0 * c.amounts + c.adjustment) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], 10.0 * c.amounts) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], 110.0 * c.amounts) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], 400.0 * c.balances) << c.why;
    EXPECT_DOUBLE_EQ(rec[DSKIOFLD_WRITEDOWNACCUM], 40.0 * c.balances) << c.why;
    EXPECT_DOUBLE_EQ(adjustment, c.adjustment) << c.why;
    EXPECT_EQ(effect, c.effect_date) << c.why;
  }
}

} // namespace
