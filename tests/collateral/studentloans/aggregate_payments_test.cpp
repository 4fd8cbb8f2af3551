// The group-level student-loan payments: a group marked with aggregate amounts takes its pending
// subsidy into period 1 of ISPPMT, and its pending allowance into SAPPMT, each also into the
// group's interest and cash flow; the result says whether anything was paid.
#include "collateral/studentloans/aggregate_payments.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/run_fixture.h"

namespace {

// Two groups in one deal: the cases put their amounts on g2, while g1 stays unmarked as the
// control.
struct AggregateGroups : RunFixture {
  group *g1 = nullptr, *g2 = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->has_student_loans = 1;
    // A fatal failure here makes GoogleTest skip the test body, so the cases never use a null
    // group.
    ASSERT_EQ(d.run([&] {
      g1 = cm_setup_group(deal, 1);
      g2 = cm_setup_group(deal, 2);
    }), 0) << d.msg();
  }
};

TEST_F(AggregateGroups, PendingAmountsIntoPeriodOne) {
  struct Case {
    int8_t flag;
    double isp, sap;
    int32_t result;
    const char *why;
  } cases[] = {
      {1, 120.0, 0.0, 1, "subsidy only"},
      {1, 0.0, 45.5, 1, "allowance only"},
      {1, 120.0, -20.0, 1, "a negative allowance (a rebate) lowers interest and cash"},
      {1, 0.0, 0.0, 0, "marked but nothing pending"},
      {0, 120.0, 45.5, 0, "amounts of an unmarked group are not paid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    // Payments are added onto these vectors, so both groups are reset for each case; otherwise one
    // case's amounts would carry into the next.
    for (group *g : {g1, g2}) {
      group_run &r = g->run;
      r.gp_stl_agg = {};
      r.GP_vstl[CMO_STL_V_ISPPMT][1] = r.GP_vstl[CMO_STL_V_SAPPMT][1] = 0.0;
      r.gp_mb.mb_vinterest[1] = 1000.0;
      r.gp_mb.mb_vcashflow[1] = 5000.0;
    }
    g2->run.gp_stl_agg = {c.flag, c.isp, c.sap};
    // Starts at a value no case expects, so a result that was never set cannot pass.
    int32_t result = -1;
    ASSERT_EQ(d.run([&] { result = cm_pay_agg_stl_cfs(deal, 0); }), 0) << d.msg();
    EXPECT_EQ(result, c.result);
    // The rebate case gives 120 - 20 = 100, so interest ends at 1100 and cash flow at 5100; an
    // unmarked group expects no change.
    const double paid = c.flag ? c.isp + c.sap : 0.0;
    const group_run &r = g2->run;
    EXPECT_DOUBLE_EQ(r.GP_vstl[CMO_STL_V_ISPPMT][1], c.flag ? c.isp : 0.0);
    EXPECT_DOUBLE_EQ(r.GP_vstl[CMO_STL_V_SAPPMT][1], c.flag ? c.sap : 0.0);
    EXPECT_DOUBLE_EQ(r.gp_mb.mb_vinterest[1], 1000.0 + paid);
    EXPECT_DOUBLE_EQ(r.gp_mb.mb_vcashflow[1], 5000.0 + paid);
    // Period 2 is not reset between cases, so a stray write there would also fail the later ones.
    EXPECT_EQ(r.gp_mb.mb_vinterest[2], 0.0) << "only period 1";
    EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vinterest[1], 1000.0) << "the unmarked group is untouched";
  }
}

} // namespace
