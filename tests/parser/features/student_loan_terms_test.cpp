// The deal's maximum remaining term as a student loan extends it: the longer of the loan's two
// remaining terms (unset ones read and stored as 0), itself and plus the reach of a subsidy or allowance
// still owed after the last payment, and the forgiveness month of each IN_IBR entry.
#include "parser/features/student_loan_terms.h"

#include <gtest/gtest.h>

#include "deal/items/student_loan.h"
#include "parser/collateral/collat_fixture.h"

namespace {

TEST(StudentLoanTermMaximum, TableOfLoans) {
  struct Case {
    int32_t remterm, bv_remterm;
    int32_t isp_pay, sap_pay; // 0: the loan has no subsidy / allowance
    int32_t ibr_entry;        // period of an IN_IBR timeline entry; -1 none
    int32_t max_before, max_after, changed;
    const char *why;
  } cases[] = {
      {120, 120, 0, 0, -1, 120, 120, 0, "nothing owed after the last payment: no extension"},
      {120, 120, 3, 0, -1, 120, 135, 1, "quarterly subsidy: pay period plus the 12-month lag"},
      {120, 120, 0, 6, -1, 120, 138, 1, "half-yearly allowance"},
      {120, 120, 3, 6, -1, 120, 138, 1, "both: the longer reach holds"},
      {100, 140, 3, 0, -1, 140, 155, 1, "the book-value term is longer and is the base"},
      {-999, 130, 3, 0, -1, 130, 145, 1, "an unset remaining term counts as 0"},
      {-999, -999, 3, 0, -1, 0, 15, 1, "both unset: only the reach itself"},
      {120, 120, 3, 0, 24, 120, 325, 1, "IN_IBR from month 24 is forgiven 301 months on"},
      {120, 120, 3, 0, -1, 500, 500, 0, "a longer deal maximum is never lowered"},
      {120, 90, 0, 0, -1, 100, 120, 1, "the loan's own term is covered"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CollatDeal d;
    pool *pip = d.add_pool(0, 1.0, 1000, "L1");
    pip->pi_remterm = c.remterm;
    pip->pi_bv_remterm = c.bv_remterm;
    pistl *s = cm_malloc_pistlp(&d.deal, pip);
    ASSERT_NE(s, nullptr);
    s->pistl_isp = c.isp_pay > 0;
    s->pistl_isp_pay_period = c.isp_pay;
    s->pistl_sap = c.sap_pay > 0;
    s->pistl_sap_pay_period = c.sap_pay;
    if (c.ibr_entry >= 0) {
      ASSERT_TRUE(cm_addto_stl_status_change_list(&d.deal, &s->pistl_wstl, c.ibr_entry,
                                                  CMO_STL_IN_IBR));
    }
    d.deal.coll.max_remterm = c.max_before;
    EXPECT_EQ(cm_set_max_pools_remterm_stl(&d.deal, pip, s), c.changed);
    EXPECT_EQ(d.deal.coll.max_remterm, c.max_after);
    EXPECT_EQ(pip->pi_remterm, c.remterm < 0 ? 0 : c.remterm) << "unset terms are written back as 0";
    EXPECT_EQ(pip->pi_bv_remterm, c.bv_remterm < 0 ? 0 : c.bv_remterm);
  }
}

} // namespace
