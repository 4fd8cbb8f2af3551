// The first-period contribution of a student loan to its group: accrued interest into
// ACCUM_DEFERINT and units into N_UNITS at period 0, none for a loan whose accrued interest the
// subsidy owes, and the subset-group set-up it needs but cannot have yet.
#include <gtest/gtest.h>

#include <string>

#include "collateral/studentloans/group_contributions.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/run_fixture.h"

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
    double accum, units;
    const char *why;
  } cases[] = {
      {CMO_STL_SCHOOL, 0, 150.0, 2.5, "unsubsidised: the borrower owes the interest"},
      {CMO_STL_FORBEARANCE, 1, 150.0, 2.5, "the subsidy does not cover forbearance"},
      {CMO_STL_SCHOOL, 1, 0.0, 0.0, "the subsidy owes it: nothing"},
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
    pip.pi_cmpiservp = &serv;
    g->run.GP_vstl[0][0] = g->run.GP_vstl[7][0] = 0.0;
    ASSERT_EQ(d.run([&] { cm_set_init_pool_info_stl(deal, &pip, nullptr); }), 0) << d.msg();
    EXPECT_EQ(g->run.GP_vstl[0][0], c.accum) << c.why;
    EXPECT_EQ(g->run.GP_vstl[7][0], c.units) << c.why;
    EXPECT_EQ(g->run.GP_vstl[0][1], 0.0) << "only period 0";
  }
}

TEST_F(StudentLoanGroups, SubsetGroupsAreNotSupportedYet) {
  pistl stl{};
  cmpiserv serv{};
  serv.cmpiserv_pistlp = &stl;
  pool pip{};
  std::snprintf(pip.pi_pnum, sizeof pip.pi_pnum, "SL1");
  pip.pi_groupno = 1;
  pip.pi_cmpiservp = &serv;
  deal->grp.cmo_nsubset_groups = 1;
  EXPECT_NE(d.run([&] { cm_set_init_pool_info_stl(deal, &pip, nullptr); }), 0);
  EXPECT_NE(d.msg().find("Student-loan amounts of subset groups cmo_setup_pip_subset_groups of pool "
                         "SL1 is not supported yet"),
            std::string::npos)
      << d.msg();
  deal->grp.cmo_nsubset_groups = 0;
}

} // namespace
