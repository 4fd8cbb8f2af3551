// A combination tranche's period record rebuilt from its components' stored records: the
// components' shares, the sums, the weighted coupon and accrual days, and the weights a single
// read and a window of periods take.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "parser/define/define_pseudo_tranche.h"
#include "payment/interest/combo_record.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

// What a component's stored record of a period holds.
struct Stored {
  double prin, interest, bal, notional, coupon, days, prepay_pct, support, entitled;
};

// Tranche 1 "A" a bond, tranche 2 "IO" of notional blocks only (its balance is its notional),
// tranche 3 the combination "AIO" of both, mixing notional and other blocks. Periods 1 and 2
// of the components are stored, and the combination's own period 1, its balance and notional
// counting each component at its principal share (half of A, none of IO).
struct ComboDeal : StoreDeal {
  cmo_combo_comp comps[2];

  ComboDeal() : StoreDeal("RRRR") {
    want_all();
    deal.clock.startper = 1;
    build(4, 10);
    tranches[1].t_notional_type = 0;
    tranches[2].t_notional_type = 2;
    tranches[3].t_kind = CMO_TK_COMBO;
    tranches[3].t_notional_type = 1;
    store(1, 1, {0, 0, 1000, 1000, 6, 30, 0, 0, 0});
    store(1, 2, {100, 5, 900, 900, 6, 30, 10, 4, 0});
    store(2, 1, {0, 0, 2000, 2000, 4, 31, 0, 0, 0});
    store(2, 2, {0, 8, 1000, 1000, 4, 31, 20, 8, 1});
    // As the posting keeps it: the notional at each component's principal share.
    store(3, 1, {0, 0, 500, 500, 0, 0, 0, 0, 0});
  }
  ~ComboDeal() { tranches[3].t_combo_comps = nullptr; }

  void store(int32_t trno, int32_t period, const Stored &s) {
    double *r = deal.store.dskio_rec;
    std::fill(r, r + CMO_DSKIO_NFLDS, 0.0);
    r[DSKIOFLD_PRINCIPAL] = s.prin;
    r[DSKIOFLD_INTEREST] = s.interest;
    r[DSKIOFLD_CASHFLOW] = 999; // a component's own cash flow is not the combination's
    r[DSKIOFLD_BALANCE] = s.bal;
    r[DSKIOFLD_NOTIONAL_BAL] = s.notional;
    r[DSKIOFLD_COUPON] = s.coupon;
    r[DSKIOFLD_DAYS_ACCRUED] = s.days;
    r[DSKIOFLD_CLASS_PREPAYPCT] = s.prepay_pct;
    r[DSKIOFLD_SUPPORT_PCT] = s.support;
    r[DSKIOFLD_CLASS_ENTITLED] = s.entitled;
    cm_write_tranche(&deal, trno, period);
  }
  // The combination of A at (a1, b1) and, when given, IO at (a2, b2): DEFINE PSEUDO_TRANCHE
  // COMBO AIO = PCT a1 b1 OF A + PCT a2 b2 OF IO.
  void shares(double a1, double b1, double a2 = -1.0, double b2 = -1.0) {
    comps[0] = {nullptr, &tranches[1], a1, b1};
    comps[1] = {nullptr, &tranches[2], a2, b2};
    if (a2 >= 0.0) comps[0].next = &comps[1];
    tranches[3].t_combo_comps = &comps[0];
  }
};

// The output of a run of reads (period, position) of one set of weights.
struct Reads {
  std::vector<double> rec = std::vector<double>(CMO_DSKIO_NFLDS);
  double prev_bal = 0.0, prev_notional = 0.0;
  std::vector<double> bal, notional;

  void run(ComboDeal &d, const std::vector<std::pair<int32_t, int32_t>> &reads, double scale) {
    for (const auto &[period, position] : reads)
      cmo_recalc_combo_tranche(&d.deal, &d.tranches[3], period, position, scale, &prev_bal,
                               &prev_notional, bal, notional, rec.data());
  }
};

// Period 2 of COMBO AIO = PCT 50 100 OF A + PCT 0 100 OF IO, worked by hand. Stripped, A gives
// principal 50, interest 5, balance 450 and notional 900 (its whole notional: all its interest),
// IO interest 8, no balance (a notional tranche in a mixed combination) and notional 1000. The
// coupon and days are averaged by the notionals: of period 1 (1000 and 2000, total 3000; not
// the combination's own record's 500, which would make the coupon 28%) for a single read and
// for a window's second entry; of period 2
// itself (900 and 1000) for a window's first entry. A window of periods 1 and 2 carries period
// 1's weights into period 2 and ends as the single read of period 2.
TEST(ComboRecord, TheComponentsStrippedAddedAndAveraged) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> reads;
    double scale;
    double prin, interest, bal, notional, coupon, days;
    const char *why;
  } cases[] = {
      {{{2, -1}}, 1.0, 50, 13, 450, 1900, (6 * 1000.0 + 4 * 2000.0) / 3000, 31,
       "a single read weighs by the period before: 4.667%, 30.67 days round to 31"},
      {{{1, 0}, {2, 1}}, 1.0, 50, 13, 450, 1900, (6 * 1000.0 + 4 * 2000.0) / 3000, 31,
       "a window carries period 1's weights into period 2"},
      {{{2, 0}}, 1.0, 50, 13, 450, 1900, (6 * 900.0 + 4 * 1000.0) / 1900, 31,
       "a window's first entry weighs by its own period: 4.947%, 30.53 days round to 31"},
      {{{2, -1}}, 2.0, 100, 26, 900, 3800, (6 * 1000.0 + 4 * 2000.0) / 3000, 31,
       "the read's scale doubles the amounts and balances, not the rates"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ComboDeal d;
    d.shares(0.5, 1.0, 0.0, 1.0);
    Reads r;
    r.run(d, c.reads, c.scale);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_PRINCIPAL], c.prin);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_INTEREST], c.interest);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_CASHFLOW], c.prin + c.interest);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_BALANCE], c.bal);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_NOTIONAL_BAL], c.notional);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_COUPON], c.coupon);
    EXPECT_EQ(r.rec[DSKIOFLD_DAYS_ACCRUED], c.days);
    EXPECT_EQ(r.prev_bal, c.bal) << "the next period's weight totals";
    EXPECT_EQ(r.prev_notional, c.notional);
    ASSERT_EQ(r.bal.size(), 2u);
    EXPECT_DOUBLE_EQ(r.bal[0], c.bal) << "A's weight for the next period";
    EXPECT_DOUBLE_EQ(r.notional[1], 1000 * c.scale) << "IO's weight for the next period";
  }
}

// The percentages by the weights of period 1: the class prepayment percentage by the balances
// (IO none), support by the period's own balances, the entitled flag the larger.
TEST(ComboRecord, PercentagesAndFlags) {
  ComboDeal d;
  d.shares(0.5, 1.0, 0.0, 1.0);
  Reads r;
  r.run(d, {{2, -1}}, 1.0);
  EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_CLASS_PREPAYPCT], (10 * 500.0 + 20 * 0.0) / 500);
  EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_SUPPORT_PCT], 4);
  EXPECT_EQ(r.rec[DSKIOFLD_CLASS_ENTITLED], 1);
}

// What one component counts for by its shares and notional kind (period 2, its own weights).
TEST(ComboRecord, AComponentsSharesOfItsFields) {
  struct Case {
    int32_t comp;       // 1 A, 2 IO
    double a, b;        // principal and interest shares
    int8_t combo_kind;  // the combination's t_notional_type
    double prin, interest, bal, notional;
    const char *why;
  } cases[] = {
      {1, 0.5, 1.0, 0, 50, 5, 450, 900, "half the principal, all the interest"},
      {1, 0.0, 0.0, 0, 0, 0, 900, 900, "no shares: whole balance and notional, no amounts"},
      {1, 0.0, 0.25, 0, 0, 1.25, 900, 225, "interest only: whole balance, its share of notional"},
      {2, 0.0, 1.0, 1, 0, 8, 0, 1000, "a notional tranche in a mixed combination: no balance"},
      {2, 0.0, 1.0, 2, 0, 8, 1000, 1000, "a notional tranche among notional ones keeps it"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ComboDeal d;
    d.tranches[3].t_notional_type = c.combo_kind;
    d.comps[0] = {nullptr, &d.tranches[c.comp], c.a, c.b};
    d.tranches[3].t_combo_comps = &d.comps[0];
    Reads r;
    r.run(d, {{2, 0}}, 1.0);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_PRINCIPAL], c.prin);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_INTEREST], c.interest);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_BALANCE], c.bal);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_NOTIONAL_BAL], c.notional);
  }
}

// COMBO AIO = PCT 50 100 OF A + PCT 0 100 OF IO with per-tranche factors, worked by hand.
// A at 0.5: its stripped period 2 (principal 50, interest 5, balance 450, notional 900) halves to
// 25, 2.5, 225 and 450, its period-1 weights (500 and 1000) to 250 and 500; IO adds interest 8
// and notional 1000 with the weight 2000. The coupon is (6 x 500 + 4 x 2000) / 2500 = 4.4, the
// days (30 x 500 + 31 x 2000) / 2500 = 30.8. A window's first entry weighs by period 2's own
// notionals at the factor (450 and 1000): unscaled weights (900) would give a coupon of 6.48,
// above both components'. Rates, percentages, days and the entitled flag are not scaled.
TEST(ComboRecord, ComponentsCountAtTheirTranchesFactors) {
  struct Case {
    uint8_t on;
    double x_a, x_io;
    std::vector<std::pair<int32_t, int32_t>> reads;
    double prin, interest, bal, notional, coupon, days;
    const char *why;
  } cases[] = {
      {1, 0.5, 1.0, {{2, -1}}, 25, 10.5, 225, 1450, 4.4, 31, "single read, A at one half"},
      {1, 0.5, 1.0, {{1, 0}, {2, 1}}, 25, 10.5, 225, 1450, 4.4, 31,
       "a window ends as the single read: carried weights are scaled already"},
      {1, 0.5, 1.0, {{2, 0}}, 25, 10.5, 225, 1450, (6 * 450.0 + 4 * 1000.0) / 1450, 31,
       "a window's first entry: its own weights at the factor"},
      {1, 1.0, 0.25, {{2, -1}}, 50, 7, 450, 1150, (6 * 1000.0 + 4 * 500.0) / 1500, 30,
       "IO at one quarter: 30.33 days round to 30"},
      {0, 0.5, 0.25, {{2, -1}}, 50, 13, 450, 1900, (6 * 1000.0 + 4 * 2000.0) / 3000, 31,
       "switch off: the factors do not count"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ComboDeal d;
    d.shares(0.5, 1.0, 0.0, 1.0);
    d.deal.store.tr_factor = {1.0, c.x_a, c.x_io, 1.0};
    d.deal.store.tr_factor_on = c.on;
    Reads r;
    r.run(d, c.reads, 1.0);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_PRINCIPAL], c.prin);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_INTEREST], c.interest);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_CASHFLOW], c.prin + c.interest);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_BALANCE], c.bal);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_NOTIONAL_BAL], c.notional);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_COUPON], c.coupon);
    EXPECT_EQ(r.rec[DSKIOFLD_DAYS_ACCRUED], c.days);
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_CLASS_PREPAYPCT], 10) << "A's percentage, IO weighs nothing";
    EXPECT_DOUBLE_EQ(r.rec[DSKIOFLD_SUPPORT_PCT], 4);
    EXPECT_EQ(r.rec[DSKIOFLD_CLASS_ENTITLED], 1);
    EXPECT_EQ(r.prev_bal, c.bal) << "the next period's weight totals";
    EXPECT_EQ(r.prev_notional, c.notional);
  }
}

} // namespace
