// The post-parse collateral checks: the TRUNCATE_FIRST_PAYMENT dates against every loan's
// payment dates, and the XRS groups of a group's pass-through rate bands. The deal's collateral
// pays on the 25th from 25 February 2024; its loans pay on the 1st (first payment 1 February
// 2024) unless a case gives another day.
#include "parser/validation/collat_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/groups.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/features/first_period_truncation.h"
#include "parser/validation/xrs_bands.h"
#include "support/taking_trap.h"

namespace {

struct ListDeal : CollatDeal {
  explicit ListDeal(int32_t level = CMO_ERRCHK_MODERATE) : CollatDeal(level) {
    deal.clock.coll_payday = 25;
    deal.clock.coll_base_paydate = 20240125;
    deal.clock.startper = 1;
    deal.settle_date = 20240130;
  }
  pool *loan(const char *name, int32_t payday = 0) {
    pool *p = add_pool(0, 1.0, 1000.0, name);
    if (payday) cm_pars_make_loanattrp(&deal, p)->la_payday = payday;
    return p;
  }
};

// Each case: the settings, the check level, and the reports expected in order (every report
// taken and let pass, so the walk goes on to the next loan and kind).
TEST(CollatListValidation, TruncationDatesAgainstTheLoansPayments) {
  struct Case {
    const char *why;
    int32_t level, general, isp, sap, consfee;
    std::vector<std::string> reports;
  } cases[] = {
      {"a general date after L1's first payment; L2 pays on the 28th of the month before", 10,
       20240130, 0, 0, 0,
       {"for loan \"L2\" TRUNCATE_FIRST_PAYMENT FROM 20240130 is after 1st loan payment date"}},
      {"on L1's first payment date counts as after it", 10, 20240201, 0, 0, 0,
       {"for loan \"L1\" TRUNCATE_FIRST_PAYMENT FROM 20240201 is after 1st loan payment date",
        "for loan \"L2\" TRUNCATE_FIRST_PAYMENT FROM 20240201 is after 1st loan payment date"}},
      {"before every first payment", 10, 20240115, 0, 0, 0, {}},
      {"99999999 (no FROM) is no general date", 10, CMO_TRUNCATE_AT_SETTLEMENT, 0, 0, 0, {}},
      {"student-loan dates: twelve payments before them is after the 12th", 10, 0, 20250115,
       20241230, 20250131,
       {"for loan \"L1\" TRUNCATE_FIRST_PAYMENT ISP FROM 20250115 is after 12th loan payment date",
        "for loan \"L1\" TRUNCATE_FIRST_PAYMENT CONSFEE FROM 20250131 is after 12th loan payment "
        "date",
        "for loan \"L2\" TRUNCATE_FIRST_PAYMENT ISP FROM 20250115 is after 12th loan payment date",
        "for loan \"L2\" TRUNCATE_FIRST_PAYMENT SAP FROM 20241230 is after 12th loan payment date",
        "for loan \"L2\" TRUNCATE_FIRST_PAYMENT CONSFEE FROM 20250131 is after 12th loan payment "
        "date"}},
      {"below MODERATE nothing is checked", CMO_ERRCHK_SCRIPT, 20240201, 20250115, 0, 0, {}},
  };
  for (const Case &c : cases) {
    ListDeal d(c.level);
    d.loan("L1");
    d.loan("L2", 28);
    d.deal.run.truncate_first_pmt = c.general;
    d.deal.settings.truncate_isp_date = c.isp;
    d.deal.settings.truncate_sap_date = c.sap;
    d.deal.settings.truncate_consfee_date = c.consfee;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.land([&] { cm_validate_collat_list(&d.deal); }), 0) << c.why << d.msg();
    ASSERT_EQ(trap.messages.size(), c.reports.size()) << c.why;
    for (size_t i = 0; i < c.reports.size(); ++i)
      EXPECT_NE(trap.messages[i].find(c.reports[i]), std::string::npos)
          << c.why << ": " << trap.messages[i];
  }
}

// A report that is not let pass ends the parse at the first offender.
TEST(CollatListValidation, AReportNotLetPassEndsTheWalk) {
  ListDeal d;
  d.loan("L1");
  d.loan("L2");
  d.deal.run.truncate_first_pmt = 20240201;
  EXPECT_NE(d.land([&] { cm_validate_collat_list(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("for loan \"L1\""), std::string::npos) << d.msg();
}

// Group 1 with three bands, of which the case gives XRS groups to the first n.
TEST(IncompleteXrsGroups, SomeBandsWithAnXrsGroupAndSomeWithout) {
  struct Case {
    int32_t with_group, level;
    bool reported;
  } cases[] = {
      {0, 10, false}, {3, 10, false}, {2, 10, true}, {1, 10, true}, {2, CMO_ERRCHK_SCRIPT, false},
  };
  for (const Case &c : cases) {
    ListDeal d(c.level);
    group *g1 = cm_setup_group(&d.deal, 1);
    for (double r : {0.0, 6.5, 8.0}) cm_setup_xrs(&d.deal, g1, r, 0);
    ASSERT_EQ(g1->gp_nxrs, 3);
    for (int32_t i = 0; i < c.with_group; ++i) g1->gp_vxrs[i]->xrs_subgroupno = 10 + i;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.land([&] { cm_QA_disallow_incomplete_xrs_groups_setup(&d.deal); }), 0) << d.msg();
    const std::string text = "Group GROUP 1 has 3 XRS bands, but only " +
                             std::to_string(c.with_group) + " XRS groups defined";
    EXPECT_EQ(trap.took(text), c.reported) << c.with_group << " at " << c.level;
    EXPECT_EQ(trap.messages.size(), c.reported ? 1u : 0u);
  }
}

} // namespace
