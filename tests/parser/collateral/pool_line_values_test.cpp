// The STATIC LOANVAL values a pool line gets at its end: each variable's formula evaluated for
// the loan is kept as the loan's value; 9999999 means no value, and a variable without a formula
// gives none.
#include "parser/collateral/pool_line_values.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/loanval_store.h"
#include "deal/record/teardown.h"
#include "parser/collateral/collat_fixture.h"

namespace {

// A section deal that also frees what its DEFINE records made (after its pools, whose rows the
// store's teardown leaves to them).
struct DefineSectionDeal : CollatDeal {
  ~DefineSectionDeal() {
    cm_free_collat_pools(&deal);
    cmo_definevars_free(&deal);
    cm_free_loanval_anchors(&deal);
  }
};

TEST(PoolLineValues, StaticLoanValuesOfEachLoan) {
  DefineSectionDeal d;
  d.deal.deal_name = "D";
  ASSERT_EQ(d.parse("DEFINE STATIC LOANVAL CLUSTER SUM #BAL = LOAN(\"ORIGBAL\") / 1000\n"
                    "DEFINE STATIC LOANVAL CLUSTER SUM #NOVALUE = 9999999\n"
                    "DEFINE STATIC LOANVAL CLUSTER SUM #UNSET\n"
                    "DEFINE STATIC LOANVAL CLUSTER SUM #FIVE = 5\n"
                    "COLLATERAL\n"
                    "FNMA 20240101 1 0\n"
                    "M L1 FNMA 00 6 1 250000 0.25 0.25 357 360\n"
                    "M L2 FNMA 00 6 1 400000 0.25 0.25 357 360\n"
                    "\n"),
            0)
      << d.msg();
  const auto loans = d.pools();
  ASSERT_EQ(loans.size(), 2u);
  const struct {
    double bal;
  } want[] = {{250.0}, {400.0}};
  for (size_t i = 0; i < loans.size(); ++i) {
    const pool *p = loans[i];
    EXPECT_DOUBLE_EQ(cm_get_static_loanval_definevar(&d.deal, p, 0), want[i].bal) << p->pi_pnum;
    EXPECT_EQ(cm_get_static_loanval_definevar(&d.deal, p, 1), 0.0) << "9999999 stores nothing";
    EXPECT_EQ(cm_get_static_loanval_definevar(&d.deal, p, 2), 0.0) << "no formula, no value";
    EXPECT_DOUBLE_EQ(cm_get_static_loanval_definevar(&d.deal, p, 3), 5.0) << p->pi_pnum;
  }
}

} // namespace
