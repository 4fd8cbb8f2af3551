// The LOANVAL store: per-loan COLLAT rows by period (created on the first value, read back by
// loan and period, none where nothing was written), the block sizes of period 0 and later
// periods, STATIC rows, and the refused accesses (period overflow, bad id, no current row, no
// anchor).
#include <gtest/gtest.h>

#include <string>

#include "deal/items/loanval_store.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/run_fixture.h"

namespace {

struct LoanvalStore : RunFixture {
  pool a{}, b{};
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->clus.n_pools = 3;
    deal->define.definevar_loanval_anchor = cm_new_loanval_anchor(deal, 2, 11);
    deal->define.definevar_staticloanval_anchor = cm_new_loanval_anchor(deal, 2, 1);
  }
  void TearDown() override {
    cm_free_cmpiserv(deal, a.pi_cmpiservp);
    cm_free_cmpiserv(deal, b.pi_cmpiservp);
  }
  // Writes variable `id` of the loan at the period: the first value of a loan's period creates
  // its row, the later ones go into it, as the period accumulation writes them.
  void put(pool &pip, int32_t period, int32_t id, double v, int32_t create) {
    ASSERT_EQ(d.run([&] {
      cm_access_collat_loanval_definevar(deal, nullptr, period, id, &v, create, &pip);
    }), 0) << d.msg();
  }
  double get(pool &pip, int32_t period, int32_t id) {
    double v = -1.0;
    EXPECT_EQ(d.run([&] { v = cm_access_pip_collat_loanval_definevar(deal, &pip, period, id); }), 0)
        << d.msg();
    return v;
  }
};

TEST_F(LoanvalStore, ValuesByLoanAndPeriod) {
  put(a, 3, 1, 7.5, 1);
  put(a, 3, 0, 2.0, 0);
  put(b, 3, 0, 4.0, 1);
  put(a, 0, 0, 1.25, 1);
  EXPECT_EQ(get(a, 3, 1), 7.5);
  EXPECT_EQ(get(a, 3, 0), 2.0) << "the second value went into the row the first made";
  EXPECT_EQ(get(b, 3, 0), 4.0);
  EXPECT_EQ(get(b, 3, 1), 0.0) << "a variable never written reads 0";
  EXPECT_EQ(get(b, 4, 0), 0.0) << "no row in a period with nothing written";
  EXPECT_EQ(get(a, -2, 0), 1.25) << "a negative period reads period 0";
  EXPECT_TRUE(a.pi_cmpiservp->cmpiserv_flags & 0x4) << "the loan has COLLAT loan values";
  EXPECT_EQ(deal->define.has_loan_collat_loanvals, 1);
  const cm_loanval_anchor &an = *deal->define.definevar_loanval_anchor;
  EXPECT_EQ(an.chains[3]->capacity, 3) << "a later period's first block holds every pool";
  EXPECT_EQ(an.chains[3]->used, 2);
  EXPECT_EQ(an.chains[0]->capacity, 1) << "period 0 holds a block per loan";
}

TEST_F(LoanvalStore, StaticValues) {
  EXPECT_EQ(cm_get_static_loanval_definevar(deal, &a, 0), 0.0);
  EXPECT_EQ(a.pi_cmpiservp, nullptr) << "a read allocates nothing";
  const double v = 3.5;
  ASSERT_EQ(d.run([&] { cm_set_static_loanval_definevar(deal, &a, 1, &v); }), 0) << d.msg();
  EXPECT_EQ(cm_get_static_loanval_definevar(deal, &a, 1), 3.5);
  EXPECT_EQ(cm_get_static_loanval_definevar(deal, &a, 0), 0.0);
  EXPECT_EQ(deal->define.definevar_staticloanval_anchor->current, nullptr)
      << "the current row is put back";
}

TEST_F(LoanvalStore, RefusedAccesses) {
  cm_loanval_anchor *an = deal->define.definevar_loanval_anchor;
  const double v = 1.0;
  struct Case {
    int32_t period, id, create;
    const char *msg;
  } cases[] = {
      {11, 0, 1, "collatper overflow 11 >= 11"},
      {2, 2, 1, "bad loanval_id: 2"},
      {2, -1, 1, "bad loanval_id: -1"},
      {2, 0, 0, "COLLAT LOANVAL variable can be used only in collateral-context expressions"},
  };
  for (const Case &c : cases) {
    an->current = nullptr;
    EXPECT_NE(d.run([&] { cm_access_loanval_definevar(deal, an, c.period, c.id, &v, c.create); }), 0);
    EXPECT_NE(d.msg().find(c.msg), std::string::npos) << d.msg();
  }
  cmo_free_record(deal, deal->define.definevar_loanval_anchor);
  EXPECT_NE(d.run([&] { cm_access_collat_loanval_definevar(deal, nullptr, 1, 0, &v, 1, &a); }), 0);
  EXPECT_NE(d.msg().find("null definevar_loanval_anchor"), std::string::npos) << d.msg();
}

} // namespace
