// The accumulation of the loans into the COLLAT define-variables: the fixture deal CDVDEAL
// (RUNDEAL with a variable of every accumulation kind over the loans' balances) opened through
// the public interface gives at parse time the sums, weights, extremes and keyed sums worked out
// by hand from the loans as parsed, and in periods of a run at constant CPRs every variable's
// value from the balances of the closed-form level-pay loans, the loans' own LOANVAL values
// among them; and the keyed store and its errors, the simple-item sums, the ranked extremes, the
// balance-weighted kinds and the shifted variant on their own.
#include "symbols/collateral/collat_definevar_accum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "collateral/run/collat_definevars.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"

namespace {

struct CdvDeal : rundeal::DealRun {
  const char *fixture_name() const override { return "CDVDEAL"; }

  definevar *var(const char *name) {
    for (definevar *dv = deal->definevars; dv; dv = dv->next) {
      const std::string shown = cm_show_varname(deal, dv->symvar_slot);
      if (dv->kind == CMO_DEFVAR_COLLAT && shown == name) return dv;
    }
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }
  // A loan's balance as parsed.
  double curbal0(int i) const { return pools[i]->pi_factor * pools[i]->pi_origbal; }
  // The whole loan's balance at the end of period p of a run (the closed forms give the deal's
  // principal share of it); a pool holding none of the principal only prepays until its
  // balance matures in its last period.
  double whole_balance(int i, const rundeal::flows &f, int32_t p) const {
    const double share = pools[i]->pi_pct / 100.0;
    if (share > 1e-10) return rundeal::cell(f.balance, p) / share;
    if (p >= pools[i]->pi_remterm) return 0.0;
    const double smm = 1.0 - std::pow(1.0 - rundeal::g_cpr[i + 1] / 100.0, 1.0 / 12.0);
    return curbal0(i) * std::pow(1.0 - smm, p);
  }
  // The keyed sums of the period as (key, value) pairs, in list order.
  std::vector<std::pair<double, double>> stsum(definevar *dv, int32_t p) {
    std::vector<std::pair<double, double>> out;
    for (definevar_stsum_node *n = dv->vstsum[p]; n; n = n->next)
      out.emplace_back(cm_stsum_keys(n)[0], n->value);
    return out;
  }
};

// What every variable should hold at a period, given each loan's weight at the start and at the
// end of the period (its balance times its principal share) and whether it still runs.
struct expected {
  double sum = 0, wp = 0, wp_w = 0, wc = 0, wc_w = 0, wb = 0, wb_w = 0, n = 0;
  double min = 9e20, max1 = -9e20, max2 = -9e20, of = -9e20, g2 = 0;
  std::vector<std::pair<double, double>> st;
  void add(double r, double prev_w, double cur_w, bool in_g2) {
    sum += r;
    wp += r * prev_w, wp_w += prev_w;
    wc += r * cur_w, wc_w += cur_w;
    wb += r * r, wb_w += r;
    n += 1;
    min = std::min(min, r);
    if (r > max1) max2 = max1, max1 = r;
    else max2 = std::max(max2, r);
    of = std::max(of, r * 10);
    g2 += in_g2 ? 1 : 0;
    const double key = r > 2500000 ? 1.0 : 0.0;
    auto at = std::find_if(st.begin(), st.end(), [&](auto &e) { return e.first == key; });
    if (at != st.end()) at->second += 1;
    else st.insert(std::lower_bound(st.begin(), st.end(), std::pair{key, 0.0}), {key, 1.0});
  }
};

// The closed forms agree with the calculator to 1e-9 relative.
double tol(double x) { return 1e-9 * std::max(1.0, std::fabs(x)); }

void expect_cells(CdvDeal &d, int32_t p, const expected &e) {
  SCOPED_TRACE(testing::Message() << "period " << p);
  EXPECT_NEAR(d.var("#S")->vvals[p], e.sum, tol(e.sum));
  EXPECT_NEAR(d.var("#WP")->vvals[p], e.wp, tol(e.wp));
  EXPECT_NEAR(d.var("#WP")->vweights[p], e.wp_w, tol(e.wp_w));
  EXPECT_NEAR(d.var("#WC")->vvals[p], e.wc, tol(e.wc));
  EXPECT_NEAR(d.var("#WC")->vweights[p], e.wc_w, tol(e.wc_w));
  EXPECT_NEAR(d.var("#WB")->vvals[p], e.wb, tol(e.wb));
  EXPECT_NEAR(d.var("#WB")->vweights[p], e.wb_w, tol(e.wb_w));
  EXPECT_NEAR(d.var("#A")->vvals[p], e.sum, tol(e.sum));
  EXPECT_NEAR(d.var("#A")->vweights[p], e.n, tol(e.n));
  EXPECT_NEAR(d.var("#MN")->vvals[p], e.min, tol(e.min));
  EXPECT_NEAR(d.var("#MX2")->vvals[p], e.max2, tol(e.max2)) << "MAX_2 holds the second largest";
  EXPECT_NEAR(d.var("#MXOF")->vvals[p], e.of, tol(e.of)) << "the value of the loan ranked first";
  EXPECT_NEAR(d.var("#SG2")->vvals[p], e.g2, tol(e.g2)) << "only the loans of group 2";
  EXPECT_EQ(d.stsum(d.var("#ST"), p), e.st);
}

TEST_F(CdvDeal, ParseTimeValuesAreThoseOfThePoolsAsParsed) {
  expected e;
  for (int i = 0; i < 3; ++i) {
    const pool *p = pools[i];
    const double w = p->pi_factor * p->pi_origbal * p->pi_pct / 100.0;
    e.add(curbal0(i), w, w, p->pi_groupno == 2);
  }
  expect_cells(*this, 0, e);
  EXPECT_DOUBLE_EQ(var("#SP")->vvals[0], 3.0) << "AT_PARSE_ONLY takes every pool at parse";
}

TEST_F(CdvDeal, EachPeriodOfARunHoldsItsLoansValues) {
  rundeal::g_cpr[1] = 6.0, rundeal::g_cpr[2] = 12.0, rundeal::g_cpr[3] = 0.0;
  int32_t last = -1;
  ASSERT_EQ(run([&] {
              cmo_setup_collat_cf(deal, 1);
              last = cmo_collat_cf(deal, &rundeal::constant_cpr, 1);
            }),
            0)
      << msg();
  ASSERT_GE(last, 240);
  // The weights follow the loans' balances at the start and the end of each period (their
  // principal share taken), the counts the loans still running.
  std::vector<rundeal::flows> f;
  for (int i = 0; i < 3; ++i) f.push_back(rundeal::level_pay(pools[i], rundeal::g_cpr[i + 1]));
  // Period 330 is the longer loan of group 1 alone, run after the shorter one was posted.
  for (int32_t p : {1, 2, 12, 240, 241, 300, 330}) {
    SCOPED_TRACE(testing::Message() << "period " << p);
    double prev_w = 0, cur_w = 0, n = 0, g2 = 0;
    expected e;
    for (int i = 0; i < 3; ++i) {
      if (p > pools[i]->pi_remterm) continue;
      prev_w += rundeal::cell(f[i].balance, p - 1);
      cur_w += rundeal::cell(f[i].balance, p);
      n += 1;
      g2 += pools[i]->pi_groupno == 2 ? 1 : 0;
      e.add(whole_balance(i, f[i], p), rundeal::cell(f[i].balance, p - 1),
            rundeal::cell(f[i].balance, p), pools[i]->pi_groupno == 2);
    }
    // Every variable reads the loan's own balance at the period's end (LOAN("CURBAL")).
    expect_cells(*this, p, e);
    // The loan-value variable keeps each loan's own balance, and nothing for a paid-off loan.
    for (int i = 0; i < 3; ++i) {
      const double want = p > pools[i]->pi_remterm ? 0.0 : whole_balance(i, f[i], p);
      EXPECT_NEAR(cm_access_pip_collat_loanval_definevar(deal, pools[i], p, 0), want, tol(want))
          << "loan " << i;
    }
    EXPECT_NEAR(var("#WP")->vweights[p], prev_w, 1e-4);
    EXPECT_NEAR(var("#WC")->vweights[p], cur_w, 1e-4);
    EXPECT_DOUBLE_EQ(var("#A")->vweights[p], n);
    EXPECT_DOUBLE_EQ(var("#SG2")->vvals[p], g2) << "only the loans of group 2";
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cm_access_pip_collat_loanval_definevar(deal, pools[i], 0, 0), 0.0)
        << "a loan value is not stored at parse time";
  EXPECT_DOUBLE_EQ(var("#SP")->vvals[0], 3.0) << "the run keeps the parse-time value";
  EXPECT_DOUBLE_EQ(var("#SP")->vvals[1], 0.0) << "AT_PARSE_ONLY is not accumulated in a run";
}

// The loan symbols of a period's opening balance, scheduled and prepaid principal and payment
// read what the calculator hands the loan's work area during the run: each sum over the loans is
// the closed form of the level-pay loans (whole loans, their principal share not taken), and the
// scheduled-amortisation kinds divide the prepayments back out of the balance.
TEST_F(CdvDeal, PeriodAmountsOfTheLoansInARun) {
  rundeal::g_cpr[1] = 6.0, rundeal::g_cpr[2] = 12.0, rundeal::g_cpr[3] = 0.0;
  ASSERT_EQ(run([&] {
              cmo_setup_collat_cf(deal, 1);
              cmo_collat_cf(deal, &rundeal::constant_cpr, 1);
            }),
            0)
      << msg();
  std::vector<rundeal::flows> f;
  for (int i = 0; i < 3; ++i) f.push_back(rundeal::level_pay(pools[i], rundeal::g_cpr[i + 1]));
  for (int32_t p : {1, 2, 12, 240, 300, 330}) {
    SCOPED_TRACE(testing::Message() << "period " << p);
    double prevbal = 0, sched = 0, prepaid = 0, pmt = 0, scham_prev = 0, scham_cur = 0;
    for (int i = 0; i < 3; ++i) {
      const pool *pl = pools[i];
      const int32_t term = pl->pi_remterm;
      if (p > term) continue;
      const double gross = (pl->pi_wac + pl->pi_servfee) / 1200.0;
      const double smm = 1.0 - std::pow(1.0 - rundeal::g_cpr[i + 1] / 100.0, 1.0 / 12.0);
      const double bal = whole_balance(i, f[i], p - 1);
      // The interest-only pool pays its whole balance as scheduled principal at maturity.
      const double level = bal * gross / (1.0 - std::pow(1.0 + gross, -(term - p + 1))) - bal * gross;
      const double due = pl->pi_pct >= 1e-10 ? level : p == term ? bal : 0.0;
      // The share of the loan that survived the prepayments of the periods before.
      const double survived = std::pow(1.0 - smm, p - 1);
      prevbal += bal;
      sched += due;
      prepaid += (bal - due) * smm;
      pmt += bal * gross + due;
      scham_prev += bal / survived;
      scham_cur += (bal - due) / survived;
    }
    EXPECT_NEAR(var("#PB")->vvals[p], prevbal, tol(prevbal)) << "PREVBAL";
    EXPECT_NEAR(var("#SD")->vvals[p], sched, tol(sched)) << "SCHEDP";
    EXPECT_NEAR(var("#PA")->vvals[p], prepaid, tol(prepaid)) << "PREP_AMT";
    EXPECT_NEAR(var("#CP")->vvals[p], pmt, tol(pmt)) << "CURPMT";
    EXPECT_NEAR(var("#SPB")->vvals[p], scham_prev, tol(scham_prev)) << "SCHAM_PREVBAL";
    EXPECT_NEAR(var("#SCB")->vvals[p], scham_cur, tol(scham_cur)) << "SCHAM_CURBAL";
  }
}

// Entries of a one-key list: keys within 1e-10 relative (plus 1e-32) of a listed key add into
// it, the others go in ascending order; the band of packed loan identifiers is compared exactly.
TEST_F(CdvDeal, KeyedSumsMergeWithinTheToleranceAndKeepAscendingOrder) {
  struct Case {
    const char *what;
    std::vector<double> keys;
    std::vector<std::pair<double, double>> want; // value of each entry is its position + 1
  };
  const std::vector<Case> cases = {
      {"ascending insertion", {3.0, 1.0, 2.0}, {{1.0, 2}, {2.0, 3}, {3.0, 1}}},
      {"within the tolerance", {1.0, 1.0 + 1e-11}, {{1.0, 3}}},
      {"outside it", {1.0000001, 1.0}, {{1.0, 2}, {1.0000001, 1}}},
      {"zero keys", {0.0, 0.0}, {{0.0, 3}}},
      {"exact band",
       {4.4965e-23, 4.4965e-23 * (1 + 1e-12)},
       {{4.4965e-23, 1}, {4.4965e-23 * (1 + 1e-12), 2}}},
  };
  definevar *dv = var("#ST");
  const int32_t p = 5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run([&] {
                cm_init_one_collat_definevars_1per(deal, dv, p);
                for (size_t i = 0; i < c.keys.size(); ++i) {
                  definevar_stsum_node *n = cm_new_stsum_entry(deal, dv);
                  cm_stsum_keys(n)[0] = c.keys[i];
                  n->value = static_cast<double>(i + 1);
                  cm_access_collat_stsum_definevar(deal, p, dv, n, 0);
                }
              }),
              0);
    EXPECT_EQ(stsum(dv, p), c.want);
  }
  EXPECT_NE(run([&] {
              cm_access_collat_stsum_definevar(deal, p, dv, cm_new_stsum_entry(deal, dv), 1);
            }),
            0);
  EXPECT_EQ(msg().rfind(CMO_MSG_STSUM_BAD_ACCESS, 0), 0u) << msg();
}

// A keyed entry for a period the variable has no list for is an error, never a silent drop;
// the entry is released either way (the sanitizer build would report a leak).
TEST_F(CdvDeal, KeyedSumOutsideTheListsIsAnError) {
  definevar *dv = var("#ST");
  struct Case {
    const char *what;
    bool lists;
    int32_t per;
  };
  const Case cases[] = {
      {"past the last list", true, dv->n_stsum},
      {"before the first", true, -1},
      {"no lists at all", false, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    definevar_stsum_node **kept = dv->vstsum;
    if (!c.lists) dv->vstsum = nullptr;
    EXPECT_NE(run([&] {
                cm_access_collat_stsum_definevar(deal, c.per, dv, cm_new_stsum_entry(deal, dv), 0);
              }),
              0);
    dv->vstsum = kept;
    EXPECT_EQ(msg().rfind("CM_ACCESS_COLLAT_STSUM_DEFINEVAR: no list for period " +
                              std::to_string(c.per) + " of COLLAT STSUM variable #ST",
                          0),
              0u)
        << msg();
  }
}

// A SUM variable with a simple item's code adds the item's value for the loan without its
// formula: #S (LOAN("CURBAL")) given the count code 58 adds 1 per loan, and with its own code 4
// the loan's balance.
TEST_F(CdvDeal, SumOfASimpleItemReadsTheItemDirectly) {
  definevar *sum_s = var("#S");
  ASSERT_EQ(sum_s->dv_simple_code, 4) << "the parser kept CURBAL's code";
  EXPECT_EQ(var("#SG2")->dv_simple_code, 58) << "a count of loans";
  const int32_t p = 4;
  struct Case {
    int32_t code;
    double want;
  };
  for (const Case &c : {Case{58, 2.0}, Case{4, 2 * curbal0(1)}}) {
    SCOPED_TRACE(c.code);
    sum_s->dv_simple_code = c.code;
    ASSERT_EQ(run([&] {
                cm_init_one_collat_definevars_1per(deal, sum_s, p);
                cm_accum_collat_definevars_1per(deal, p, pools[1], nullptr);
                cm_accum_collat_definevars_1per(deal, p, pools[1], nullptr);
              }),
              0)
        << msg();
    EXPECT_DOUBLE_EQ(sum_s->vvals[p], c.want);
  }
}

// MAX_2 over loans of 5, 9 and 7 ends at 7; MIN and MAX without a rank keep the extreme; with
// an OF ranking the value is that of the loan whose key ranks first.
TEST_F(CdvDeal, RankedExtremesKeepTheNthBestValue) {
  struct Case {
    const char *name;
    int is_max;
    std::vector<std::pair<double, double>> values_keys;
    double want;
  };
  const std::vector<Case> cases = {
      {"#MX2", 1, {{5, 0}, {9, 0}, {7, 0}}, 7.0},
      {"#MN", 0, {{5, 0}, {9, 0}, {3, 0}}, 3.0},
      {"#MXOF", 1, {{50, 1}, {90, 3}, {70, 2}}, 90.0},
      {"#MXOF", 1, {{50, 3}, {90, 1}, {70, 2}}, 50.0},
  };
  const int32_t p = 7;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    definevar *dv = var(c.name);
    cm_init_one_collat_definevars_1per(deal, dv, p);
    for (auto [v, k] : c.values_keys)
      cm_accum_collat_minmax_definevar(deal, dv, p, v, k, &dv->vvals[p], c.is_max);
    EXPECT_DOUBLE_EQ(dv->vvals[p], c.want);
  }
}

// A loan whose period starts at a zero balance adds nothing to a balance-weighted variable, not
// even weight; a CASH pool never contributes; the shifted first period is taken without its
// defaulted amount and leaves it in the work record.
TEST_F(CdvDeal, ZeroBalancesCashPoolsAndTheShiftedFirstPeriod) {
  pool *l1 = pools[0];
  const int32_t p = 9;
  ASSERT_EQ(run([&] {
              cmo_setup_collat_cf(deal, 1);
              cm_init_collat_definevars_1per(deal, p);
            }),
            0)
      << msg();
  const double kept_factor = l1->pi_factor;
  l1->pi_factor = 0.0;
  ASSERT_EQ(run([&] { cm_accum_collat_definevars_1per(deal, p, l1, nullptr); }), 0) << msg();
  EXPECT_DOUBLE_EQ(var("#WP")->vweights[p], 0.0);
  EXPECT_DOUBLE_EQ(var("#WP")->vvals[p], 0.0);
  EXPECT_DOUBLE_EQ(var("#S")->vvals[p], 0.0) << "the loan's balance is 0 too";
  l1->pi_factor = kept_factor;

  const int8_t kept_category = l1->pi_category;
  l1->pi_category = CMO_POOL_CAT_CASH;
  ASSERT_EQ(run([&] { cm_accum_collat_definevars_1per(deal, p, l1, nullptr); }), 0) << msg();
  EXPECT_DOUBLE_EQ(var("#A")->vweights[p], 1.0) << "the CASH pool added nothing";
  l1->pi_category = kept_category;

  mb block{};
  mb_work work{};
  block.mb_workp = &work;
  work.fx.w_def_amt = 123.0;
  ASSERT_EQ(run([&] { cm_accum_collat_definevars_1per_shifted(deal, 0, p, l1, &block); }), 0)
      << msg();
  EXPECT_DOUBLE_EQ(work.fx.w_def_amt, 123.0);
  EXPECT_DOUBLE_EQ(var("#A")->vweights[p], 2.0);
  block.mb_workp = nullptr;
}

} // namespace
