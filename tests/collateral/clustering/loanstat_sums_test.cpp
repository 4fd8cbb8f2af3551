// The loan-status sums of a cluster: the members' LOANSTAT rows become one record on the
// representative, each row's months, number and rate weighted by the row balances, and members
// without a record count as one current loan.
#include "collateral/clustering/loanstat_sums.h"

#include <gtest/gtest.h>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/loanstat_buckets.h"

namespace {

struct Row {
  int32_t status, count, months, number;
  double balance;
  float rate;
};

struct LoanstatSums : PoolDeal {
  pool *member(double balance, std::initializer_list<Row> rows, double loss) {
    pool *p = make({"L", 1, balance, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
    if (rows.size() == 0 && loss == 0.0) return p;
    p->pi_loanstatp = cmo_alloc_record<pool_loanstat>(deal);
    p->pi_loanstatp->loss_amount = loss;
    for (const Row &r : rows) {
      cmo_loanstat_bucket &b = p->pi_loanstatp->rows[r.status];
      b.count = r.count;
      b.months = r.months;
      b.number = r.number;
      b.balance = r.balance;
      b.rate = r.rate;
    }
    return p;
  }
};

TEST_F(LoanstatSums, RowsAreSummedAndBalanceWeighted) {
  // Status 2: member a 1e5 for 2 months, number 4, rate 1.0; member b 3e5 for 5 months, number
  // 1, rate 3.0. Months (2 x 1e5 + 5 x 3e5) / 4e5 = 4.25 rounds to 4; number 7e5 / 4e5 = 1.75
  // rounds to 2; rate 1e6 / 4e5 = 2.5. Member c has no record: one loan of row 0, with a's and
  // b's current rows.
  pool *a = member(1e6, {{0, 1, 0, 0, 9e5, 0.0f}, {2, 1, 2, 4, 1e5, 1.0f}}, 500.0);
  pool *b = member(2e6, {{0, 2, 0, 0, 1.7e6, 0.0f}, {2, 3, 5, 1, 3e5, 3.0f}}, 250.0);
  pool *c = member(5e5, {}, 0.0);
  pool *rep = cluster({a, b, c});
  const pool_loanstat *ls = rep->pi_loanstatp;
  ASSERT_NE(ls, nullptr);
  EXPECT_DOUBLE_EQ(ls->loss_amount, 750.0);
  const cmo_loanstat_bucket &row2 = ls->rows[2];
  EXPECT_EQ(row2.count, 4);
  EXPECT_DOUBLE_EQ(row2.balance, 4e5);
  EXPECT_DOUBLE_EQ(row2.actual_balance, 4e5);
  EXPECT_EQ(row2.months, 4);
  EXPECT_EQ(row2.number, 2);
  EXPECT_FLOAT_EQ(row2.rate, 2.5f);
  const cmo_loanstat_bucket &row0 = ls->rows[0];
  EXPECT_EQ(row0.count, 4);
  EXPECT_DOUBLE_EQ(row0.balance, 9e5 + 1.7e6 + 5e5);
  EXPECT_EQ(ls->rows[5].count, 0);
  release({a, b, c, rep});
}

TEST_F(LoanstatSums, NoRecordWithoutARowBalance) {
  struct Case {
    const char *what;
    bool paid_down;
  };
  // Members without records, or whose rows carry no balance, give the representative none;
  // nor does a cluster whose members are all paid down.
  const Case cases[] = {{"rows without balance", false}, {"all paid down", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *a = member(1e6, {}, 0.0);
    pool *b = member(1e6, {{3, 2, 1, 1, c.paid_down ? 1e5 : 0.0, 1.0f}}, 0.0);
    if (c.paid_down)
      for (pool *p : {a, b}) p->pi_factor = p->pi_curbal = 0.0;
    pool *rep = cluster({a, b});
    EXPECT_EQ(rep->pi_loanstatp, nullptr);
    release({a, b, rep});
  }
}

} // namespace
