// The first-period contribution of a student loan to its group: accrued interest into
// ACCUM_DEFERINT and units into N_UNITS at period 0, none for a loan whose accrued interest the
// subsidy owes, and the share of them its subset groups take.
#include <gtest/gtest.h>

#include <string>

#include "collateral/studentloans/group_contributions.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/run_fixture.h"
#include "stl_subset_groups.h"

namespace {

struct StudentLoanGroups : RunFixture {
  group *g = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->has_student_loans = 1;
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
  }
};

TEST_F(StudentLoanGroups, AccruedInterestAndUnitsAtPeriodZero) {
  struct Case {
    int32_t status, isp;
    double accum, units, status_bal;
    const char *why;
  } cases[] = {
      {CMO_STL_SCHOOL, 0, 150.0, 2.5, 900.0, "unsubsidised: the borrower owes the interest"},
      {CMO_STL_FORBEARANCE, 1, 150.0, 2.5, 900.0, "the subsidy does not cover forbearance"},
      {CMO_STL_SCHOOL, 1, 0.0, 0.0, 0.0, "the subsidy owes it: nothing"},
  };
  for (const Case &c : cases) {
    pistl stl{};
    stl.pistl_status = c.status;
    stl.pistl_isp = c.isp;
    stl.pistl_accruedint = 150.0;
    stl.pistl_units_exact = 2.5;
    cmpiserv serv{};
    serv.cmpiserv_pistlp = &stl;
    pool pip{};
    pip.pi_groupno = 1;
    pip.pi_origbal = 1000.0;
    pip.pi_factor = 0.9;
    pip.pi_cmpiservp = &serv;
    g->run.GP_vstl[0][0] = g->run.GP_vstl[7][0] = 0.0;
    double **status_vects = g->run.GP_vstl_pairs[c.status];
    ASSERT_NE(status_vects, nullptr);
    status_vects[0][0] = status_vects[1][0] = 0.0;
    ASSERT_EQ(d.run([&] { cm_set_init_pool_info_stl(deal, &pip, nullptr); }), 0) << d.msg();
    EXPECT_EQ(g->run.GP_vstl[0][0], c.accum) << c.why;
    EXPECT_EQ(g->run.GP_vstl[7][0], c.units) << c.why;
    EXPECT_EQ(g->run.GP_vstl[0][1], 0.0) << "only period 0";
    EXPECT_EQ(status_vects[0][0], c.status_bal) << c.why << ": the status's opening balance";
    EXPECT_EQ(status_vects[1][0], c.accum) << c.why << ": the status's accrued interest";
  }
}

// Accrued interest 150 and 2.5 units: a plain group takes them when the loan is in it at
// period 0 (codes 1 and 3), the band-1 strip 0.4 of them.
TEST_F(StudentLoanGroups, SubsetGroupsAtPeriodZero) {
  pistl stl{};
  stl.pistl_status = CMO_STL_SCHOOL;
  stl.pistl_accruedint = 150.0;
  stl.pistl_units_exact = 2.5;
  cmpiserv serv{};
  serv.cmpiserv_pistlp = &stl;
  pool pip{};
  pip.pi_groupno = 1;
  pip.pi_cmpiservp = &serv;
  StlSubsetGroups subsets;
  subsets.list(*this, pip);
  ASSERT_EQ(d.run([&] { cm_set_init_pool_info_stl(deal, &pip, nullptr); }), 0) << d.msg();
  struct Case {
    int32_t no;
    double accum, units;
    const char *why;
  } cases[] = {
      {1, 150.0, 2.5, "the own group"},
      {2, 150.0, 2.5, "in both periods"},
      {3, 0.0, 0.0, "leaving the group"},
      {4, 150.0, 2.5, "joining the group"},
      {5, 60.0, 1.0, "the strip's band fraction 0.4"},
  };
  for (const Case &c : cases) {
    const group_run &r = cm_resolve_groupno(deal, c.no)->run;
    EXPECT_DOUBLE_EQ(r.GP_vstl[0][0], c.accum) << c.why;
    EXPECT_DOUBLE_EQ(r.GP_vstl[7][0], c.units) << c.why;
  }
  EXPECT_EQ(cm_pip_subset_list(&pip)->sl_groupnos[0], 0) << "memberships valid for period 0";
}

} // namespace
