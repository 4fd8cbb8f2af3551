// The payment-in-kind rate of a loan through the calculator's periods: the loan callback's
// code 19 gives each period the fraction of the PIK rate, which a PIK keyword gives as a number
// or as a per-loan formula evaluated in every period. A loan of 100,000 at 6 % gross over 360
// months at CPR 6 is run with the PIK rates 2 and 4, each written as a number and as a formula
// of the same value: the formula pays in kind what its value written as a number pays, period
// by period, and the two rates differ.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deal/input/record_reader.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_side_records.h"
#include "parser/features/pik_info.h"
#include "support/level_pay_portfolio.h"

namespace {

using namespace level_pay;

// The loan's balance and principal by period under the PIK keyword `text` (after "PIK").
struct PikRun {
  std::vector<double> balance, principal;
  bool formula = false;
};

PikRun run_with_pik(const char *text) {
  engine e;
  PikRun out;
  EXPECT_NE(e.block, nullptr);
  if (!e.block) return out;
  std::snprintf(e.d.deal->rec_buf, CMO_REC_MAXLEN + 1, "%s", text);
  e.d.deal->rec_cursor = e.d.deal->rec_buf;
  EXPECT_EQ(e.d.run([&] { cm_pars_pik_info(e.d.deal, &e.p); }), 0) << text << ": " << e.d.msg();
  const cmo_pik *pik = cm_pool_pik(e.p.pi_cmpiservp);
  out.formula = pik && pik->pik_rate_expr;
  const loan l{100'000, 6.0, 0.25, 6.0};
  EXPECT_GE(e.run(l, true), 0) << text;
  for (int p = 0; p <= kTerm; ++p) {
    out.balance.push_back(e.block->mb_vbalance[p]);
    out.principal.push_back(e.block->mb_vprincipal[p]);
  }
  cm_free_cmpiserv(e.d.deal, e.p.pi_cmpiservp);
  return out;
}

TEST(LoanPikRate, FormulaPaysInKindAsItsValue) {
  struct Case {
    const char *number, *formula;
  } cases[] = {
      {"( 2 STARTBAL 1000 )", "( (2 + 0 * CURMONTH) STARTBAL 1000 )"},
      {"( 4 STARTBAL 1000 )", "( (4 + 0 * CURMONTH) STARTBAL 1000 )"},
  };
  std::vector<PikRun> by_number;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    const PikRun n = run_with_pik(c.number), f = run_with_pik(c.formula);
    ASSERT_FALSE(n.formula);
    ASSERT_TRUE(f.formula) << "the formula is kept for the run";
    ASSERT_EQ(n.balance.size(), f.balance.size());
    for (int p = 1; p <= kTerm; ++p) {
      EXPECT_DOUBLE_EQ(f.balance[p], n.balance[p]) << "period " << p;
      EXPECT_DOUBLE_EQ(f.principal[p], n.principal[p]) << "period " << p;
    }
    by_number.push_back(n);
  }
  ASSERT_EQ(by_number.size(), 2u);
  EXPECT_NE(by_number[0].balance[1], by_number[1].balance[1]) << "the rate pays in kind";
}

} // namespace
