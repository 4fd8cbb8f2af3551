// Tests of COLLAT define-variable values: a variable read period by period and with lags, the
// parse-time fall-back, MIN and MAX without contributions, the weight floor, the nesting check,
// the refused reads and the LOANVAL and STSUM reads that are not built yet.
#include "symbols/functions/collat_definevar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/coll_queries.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "parser/front/front_fixture.h"
#include "symbols/collateral/coll_slots.h"
#include "symbols/functions/definevar_eval.h"

namespace {

using ::testing::HasSubstr;

// A deal with COLLAT variable "#C" (slot 10) whose accumulations are given per collateral period
// (index 0: the value accumulated at parse); the collateral vectors are read with the group
// queries' own lag rule.
struct CollatDeal {
  FrontDeal d;
  definevar dv{};
  int32_t slot = 0;
  std::vector<double> vals, weights;
  cmo_coll_slots slots{};
  CollatDeal(uint8_t subkind, std::vector<double> v, std::vector<double> w = {})
      : vals(std::move(v)), weights(std::move(w)) {
    slot = cm_addnew_symvar(&d.deal, "#C", -1.0);
    dv.kind = CMO_DEFVAR_COLLAT;
    dv.subkind = subkind;
    dv.std_type = -1;
    dv.symvar_slot = slot;
    dv.vvals = vals.data();
    dv.vweights = weights.empty() ? nullptr : weights.data();
    cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
    d.deal.vect_len = 10;
    d.deal.clock.startper = 1;
    slots.cm_coll_vectval = cm_coll_vectval;
    d.deal.syms.coll_slots = &slots;
  }
  ~CollatDeal() {
    cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
    d.deal.syms.coll_slots = nullptr;
  }
  double at(int32_t period, int32_t lag = 0) {
    d.deal.clock.collatper = period;
    double v = -1.0;
    EXPECT_EQ(d.land([&] { v = cm_eval_collat_definevar(&d.deal, &dv, lag); }), 0) << d.msg();
    return v;
  }
  int refused(int32_t period, int32_t lag) {
    d.deal.clock.collatper = period;
    return d.land([&] { cm_eval_collat_definevar(&d.deal, &dv, lag); });
  }
};

TEST(CollatDefinevar, SumReadPerPeriodAndWithLags) {
  CollatDeal c(CMO_COLLAT_SUM, {5.0, 10.0, 20.0, 30.0});
  struct Case {
    int32_t period, lag;
    double want;
    const char *reason;
  } cases[] = {
      {1, 0, 10.0, "first projected period"},
      {3, 0, 30.0, "third period"},
      {3, 1, 20.0, "one period back"},
      {3, 3, 5.0, "back to period 0: the parse-time value"},
      {0, 0, 5.0, "period 0 itself"},
  };
  for (const Case &k : cases) EXPECT_EQ(c.at(k.period, k.lag), k.want) << k.reason;
  // Through the define-variable evaluation the current period's value lands in the entry.
  for (int32_t p = 1; p <= 3; ++p) {
    c.d.deal.clock.collatper = p;
    cm_eval_dynamic_definevar_full(&c.d.deal, c.slot, nullptr, p, 0, 0);
    EXPECT_EQ(cm_symvar_entry(&c.d.deal, c.slot)->sv_value, c.vals[p]) << "period " << p;
  }
}

TEST(CollatDefinevar, ParseOnlyAndPeriodZeroFallBackToElementZero) {
  CollatDeal c(CMO_COLLAT_SUM, {7.0, 0.0, 0.0, 0.0});
  c.dv.eval_kind = 1; // "AT_PARSE_ONLY"
  for (int32_t lag : {0, 1, 2}) EXPECT_EQ(c.at(2, lag), 7.0) << "lag " << lag;
  // A weighted variable at period 0: both the numerator and the weight fall back.
  CollatDeal w(CMO_COLLAT_WT_BY, {6.0, 0.0}, {3.0, 0.0});
  EXPECT_EQ(w.at(0), 2.0);
}

TEST(CollatDefinevar, MinMaxWithoutContributionsAndTheWeightFloor) {
  CollatDeal lo(CMO_COLLAT_MIN, {0.0, 9e20, 4.0});
  EXPECT_EQ(lo.at(1), 0.0) << "no loan contributed: not 9e20";
  EXPECT_EQ(lo.at(2), 4.0);
  CollatDeal hi(CMO_COLLAT_MAX, {0.0, -9e20});
  EXPECT_EQ(hi.at(1), 0.0) << "no loan contributed: not -9e20";
  struct Case {
    double weight, want;
    const char *reason;
  } cases[] = {
      {0.0004, 10.0, "weights below 0.0005: the raw numerator"},
      {0.0005, 20000.0, "at 0.0005 the quotient"},
      {4.0, 2.5, "the weighted average"},
  };
  for (const Case &k : cases) {
    CollatDeal w(CMO_COLLAT_WT_BY, {0.0, 10.0}, {0.0, k.weight});
    EXPECT_DOUBLE_EQ(w.at(1), k.want) << k.reason;
  }
}

TEST(CollatDefinevar, NestingCheckAndRefusedReads) {
  CollatDeal c(CMO_COLLAT_AVG, {0.0, 10.0}, {0.0, 2.0});
  const int32_t outer = cm_addnew_symvar(&c.d.deal, "#OUTER", 0.0);
  c.d.deal.syms.collat_accum_var = outer;
  EXPECT_EQ(c.at(1), 5.0) << "below level 10 the nesting is not checked";
  c.d.err()->errchk_level = CMO_ERRCHK_MODERATE;
  EXPECT_NE(c.refused(1, 0), 0);
  EXPECT_THAT(c.d.msg(), HasSubstr("COLLAT SUM/WT_BY/AVG variable #C is used within another "
                                   "COLLAT SUM/WT_BY/AVG variable #OUTER"));
  c.dv.eval_kind = 1;
  EXPECT_EQ(c.at(1), 5.0) << "an AT_PARSE_ONLY variable may be read inside another";
  c.d.deal.syms.collat_accum_var = 0;

  EXPECT_NE(c.refused(1, -1), 0);
  EXPECT_THAT(c.d.msg(), HasSubstr("Lag value must be >= 0"));
}

TEST(CollatDefinevar, LoanvalAndStsumReads) {
  CollatDeal lv(CMO_COLLAT_LOANVAL, {0.0, 1.0, 2.0});
  EXPECT_NE(lv.refused(2, 1), 0);
  EXPECT_THAT(lv.d.msg(),
              HasSubstr("LAGVAR(#C,1) can be used only in collateral-context expressions"));
  EXPECT_NE(lv.refused(2, 0), 0);
  EXPECT_THAT(lv.d.msg(), HasSubstr("Loan-value store read of #C is not supported yet"));
  CollatDeal st(CMO_COLLAT_STSUM, {0.0, 1.0});
  EXPECT_NE(st.refused(1, 0), 0);
  EXPECT_THAT(st.d.msg(), HasSubstr("STSUM list value of #C is not supported yet"));
}

} // namespace
