// Freeing the COLLAT loan-value rows of a period: the period's rows and the loans' links to them
// go (other periods stay), all periods from 1 or from 0 for the negative codes, the deal's child
// deals and its pool workers' copies (whose stores hold rows of the deal's loans) are freed
// alike, and the result tells whether loans had been linked to freed rows.
#include <gtest/gtest.h>

#include "deal/items/loanval_store.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/run_fixture.h"
#include "deal/threads/pool_worker_list.h"

namespace {

struct LoanvalListFree : RunFixture {
  pool a{}, b{}, kid_loan{};
  OCMOMISC kid_settings = zero_settings();
  OpenedDeal kid;

  void SetUp() override {
    RunFixture::SetUp();
    ASSERT_EQ(kid.setup(&kid_settings), 0) << kid.msg();
    for (cmop x : {deal, kid.deal}) {
      x->vect_len = 10;
      x->clus.n_pools = 2;
      x->define.definevar_loanval_anchor = cm_new_loanval_anchor(x, 2, 11);
    }
    a.pi_next = &b;
    deal->run.pools = &a;
    kid.deal->run.pools = &kid_loan;
  }
  void TearDown() override {
    deal->pw.copies = nullptr;
    deal->run.pools = nullptr;
    kid.deal->run.pools = nullptr;
    deal->children.clear();
    cm_free_cmpiserv(deal, a.pi_cmpiservp);
    cm_free_cmpiserv(deal, b.pi_cmpiservp);
    cm_free_cmpiserv(kid.deal, kid_loan.pi_cmpiservp);
  }
  // The loan's first value of the period makes its row, as the period accumulation does.
  void put(cmop x, pool &pip, int32_t period, double v) {
    OpenedDeal &owner = x == deal ? d : kid;
    ASSERT_EQ(owner.run([&] { cm_access_collat_loanval_definevar(x, nullptr, period, 0, &v, 1, &pip); }),
              0)
        << owner.msg();
  }
  double get(cmop x, const pool &pip, int32_t period) {
    return cm_access_pip_collat_loanval_definevar(x, &pip, period, 0);
  }
  const cm_loanval_anchor &anchor(cmop x) { return *x->define.definevar_loanval_anchor; }
};

TEST_F(LoanvalListFree, APeriodsRowsGoWithTheLoansLinksToThem) {
  put(deal, a, 3, 7.0);
  put(deal, b, 3, 8.0);
  put(deal, a, 4, 9.0);
  EXPECT_EQ(cm_free_loanval_list(deal, 3), 1);
  EXPECT_EQ(get(deal, a, 3), 0.0);
  EXPECT_EQ(get(deal, b, 3), 0.0);
  EXPECT_EQ(anchor(deal).chains[3], nullptr);
  EXPECT_EQ(anchor(deal).current, nullptr) << "no row stays current";
  EXPECT_EQ(get(deal, a, 4), 9.0) << "another period keeps its rows";
  EXPECT_EQ(cm_free_loanval_list(deal, 3), 0) << "nothing is left to free";
  put(deal, a, 4, 5.0);
  EXPECT_EQ(cm_free_loanval_list(deal, 11), 0) << "a period beyond the store frees nothing";
  EXPECT_EQ(anchor(deal).current, nullptr) << "... and still forgets the current row";
  EXPECT_EQ(get(deal, a, 4), 5.0) << "the loan's latest row of the period stays";
}

TEST_F(LoanvalListFree, NegativeCodesFreeEveryPeriodFromOneOrFromZero) {
  const struct {
    int32_t code;
    bool frees_period_0;
  } cases[] = {{-2, true}, {-1, false}, {-7, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    for (int32_t p : {0, 1, 10}) put(deal, a, p, 1.0 + p);
    EXPECT_EQ(cm_free_loanval_list(deal, c.code), 0) << "the all-period form answers 0";
    EXPECT_EQ(get(deal, a, 1), 0.0);
    EXPECT_EQ(get(deal, a, 10), 0.0) << "the last period of the store";
    EXPECT_EQ(anchor(deal).chains[10], nullptr);
    EXPECT_EQ(get(deal, a, 0), c.frees_period_0 ? 0.0 : 1.0);
    cm_free_loanval_list(deal, -2);
  }
}

TEST_F(LoanvalListFree, ChildDealsAreFreedAndCountForTheResult) {
  deal->children.push_back(kid.deal);
  put(kid.deal, kid_loan, 2, 4.0);
  EXPECT_EQ(cm_free_loanval_list(deal, 2), 1) << "the child's loans were linked to freed rows";
  EXPECT_EQ(get(kid.deal, kid_loan, 2), 0.0);
  EXPECT_EQ(anchor(kid.deal).chains[2], nullptr);
  put(kid.deal, kid_loan, 5, 4.0);
  cm_free_loanval_list(deal, -1);
  EXPECT_EQ(get(kid.deal, kid_loan, 5), 0.0) << "the all-period form reaches the child too";
}

// A worker copy ran loan a: the row is in the copy's store, the link in the deal's loan, and only
// the copy knows of links. The copy's store may reach further than the deal's.
TEST_F(LoanvalListFree, AWorkerCopysRowsOfTheDealsLoansGoWithTheirLinks) {
  cmo_poolscf worker;
  worker.copy = kid.deal;
  deal->pw.copies = &worker;
  kid.deal->define.definevar_loanval_anchor->nperiods = 14;
  kid.deal->define.definevar_loanval_anchor->chains.resize(14);
  put(kid.deal, a, 3, 7.0);
  put(kid.deal, a, 4, 8.0);
  put(kid.deal, b, 12, 9.0);
  ASSERT_EQ(get(deal, a, 3), 7.0) << "the deal reads the copy's row through its loan";
  EXPECT_EQ(cm_free_loanval_list(deal, 3), 1);
  EXPECT_EQ(get(deal, a, 3), 0.0);
  EXPECT_EQ(anchor(kid.deal).chains[3], nullptr);
  EXPECT_EQ(get(deal, a, 4), 8.0) << "another period keeps its rows";
  cm_free_loanval_list(deal, -1);
  for (int32_t p : {4, 12}) {
    EXPECT_EQ(anchor(kid.deal).chains[p], nullptr) << p;
    EXPECT_EQ(get(deal, p == 4 ? a : b, p), 0.0) << p;
  }
}

TEST_F(LoanvalListFree, RowsNoLoanLinksToAreFreedWithoutTellingSo) {
  const double v = 3.0;
  ASSERT_EQ(d.run([&] {
    cm_access_loanval_definevar(deal, deal->define.definevar_loanval_anchor, 6, 0, &v, 1);
  }), 0) << d.msg();
  ASSERT_NE(anchor(deal).chains[6], nullptr);
  EXPECT_EQ(cm_free_loanval_list(deal, 6), 0);
  EXPECT_EQ(anchor(deal).chains[6], nullptr);
}

TEST_F(LoanvalListFree, ADealWithoutTheStoreFreesNothing) {
  cm_free_loanval_anchors(deal);
  EXPECT_EQ(cm_free_loanval_list(deal, 1), 0);
  EXPECT_EQ(cm_free_loanval_list(deal, -2), 0);
}

} // namespace
