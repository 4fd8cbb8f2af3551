// The period's payment delinquencies of a loan (code 22) reach the vectors of its collateral
// group at the loan period: added to what the group holds, a vector the group lacks made on
// first use; a missing group and subset groups stop the run by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/group_record.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A loan whose work area holds the delinquent balance 500, interest 4, principal 6 and their
// recoveries 1.5 and 2.5.
struct DelinqDeal : LoanDeal {
  DelinqDeal() {
    m().wad_pmt_delinq_bal = 500;
    m().wad_pmt_delinq_int = 4;
    m().wad_pmt_delinq_princ = 6;
    m().wad_pmt_delinq_int_rec = 1.5;
    m().wad_pmt_delinq_princ_rec = 2.5;
  }
  int post(int16_t per) { return call(USER_1PER_FCN_CURPER_SUBSET_GROUP_DELINQ, per); }
};

TEST(PaymentDelinquencies, AddedIntoTheLoansGroup) {
  DelinqDeal d;
  double *(&v)[CMO_GP_NPMT_DELINQ] = d.grp(0).run.GP_vpmt_delinq;
  d.group_vector(v[1])[3] = 10; // what other loans of the group posted before
  ASSERT_EQ(d.post(3), 0) << d.msg();
  const double expected[CMO_GP_NPMT_DELINQ] = {500, 14, 6, 1.5, 2.5, 0};
  for (int k = 0; k < CMO_GP_NPMT_DELINQ; ++k) {
    ASSERT_NE(v[k], nullptr) << k;
    EXPECT_DOUBLE_EQ(v[k][3], expected[k]) << k;
    EXPECT_EQ(v[k][2], 0.0) << k << ": other periods untouched";
  }
  ASSERT_EQ(d.post(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(v[0][3], 1000) << "a second loan period call adds again";
}

TEST(PaymentDelinquencies, MissingGroupAndSubsetGroupsStop) {
  DelinqDeal missing;
  missing.loan.pl.pi_groupno = 7;
  EXPECT_NE(missing.post(3), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("can't find GROUP# 7"));

  DelinqDeal subsets;
  subsets.deal.grp.cmo_nsubset_groups = 1;
  EXPECT_NE(subsets.post(3), 0);
  EXPECT_THAT(subsets.msg(), StartsWith("Payment delinquencies of subset groups of pool L1"));
  EXPECT_DOUBLE_EQ(subsets.grp(0).run.GP_vpmt_delinq[0][3], 500) << "the own group is posted first";
}

} // namespace
