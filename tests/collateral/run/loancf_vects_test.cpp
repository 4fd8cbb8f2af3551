// The per-loan vectors a deal family keeps for a host's pool callback: a family whose pools
// use every group (a credit-default swap, a reverse mortgage, student loans) gets them all, and
// a pool's projection start empties every one of them, keeping their size, so that no loan shows
// what the previous pool or run left there.
#include "collateral/run/loancf_vects.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/items/pools.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/record/test_deal.h"
#include "deal/runstate/collat_run_fields.h"

namespace {

// A family of one deal whose only pool is a credit-default swap with a reverse-mortgage record,
// in a deal with student loans.
struct EveryGroupDeal {
  TestDeal d;
  pirml rml{};
  cmpiserv serv{};
  pool pl{};
  EveryGroupDeal() {
    pl.pi_agency = 91;
    serv.cmpiserv_pirmlp = &rml;
    pl.pi_cmpiservp = &serv;
    d.deal.has_student_loans = 1;
    d.deal.run.pools = &pl;
    cm_alloc_loancf_vects_mbp(&d.deal, nullptr, nullptr, 0, 0);
  }
  ~EveryGroupDeal() {
    cm_alloc_loancf_vects_mbp(&d.deal, nullptr, nullptr, 1, 0);
    d.deal.run.pools = nullptr;
    serv.cmpiserv_pirmlp = nullptr;
    pl.pi_cmpiservp = nullptr;
  }
  cmo_loancf_vects &kept() { return *cm_collat_run(&d.deal).ovrd.loancf; }
};

// Every vector of every group, by the name of its group.
template <class F> void each_vector(cmo_loancf_vects &v, F f) {
  f("extra", v.extra);
  for (std::vector<double> &a : v.rml) f("reverse mortgage", a);
  for (std::vector<double> &a : v.stl) f("student loan", a);
  for (std::vector<double> &a : v.cfadj) f("cash-flow adjustment", a);
  for (std::vector<double> &a : v.addl) f("further loan (the delinquent amount first)", a);
}

TEST(LoanCfVects, AProjectionStartEmptiesEveryGroup) {
  EveryGroupDeal f;
  ASSERT_EQ(cm_loancf_vects(&f.d.deal), &f.kept());
  each_vector(f.kept(), [](const char *group, std::vector<double> &a) {
    ASSERT_EQ(a.size(), static_cast<size_t>(CMO_LOANCF_VECTSIZE)) << group << " is kept";
    a.assign(a.size(), 7.0); // what the previous pool left
  });
  cm_clear_loancf_vects(&f.d.deal);
  each_vector(f.kept(), [](const char *group, std::vector<double> &a) {
    ASSERT_EQ(a.size(), static_cast<size_t>(CMO_LOANCF_VECTSIZE)) << group << " keeps its size";
    for (size_t p = 0; p < a.size(); ++p) ASSERT_EQ(a[p], 0.0) << group << ", period " << p;
  });
}

} // namespace
