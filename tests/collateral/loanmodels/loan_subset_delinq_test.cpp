// The period's payment delinquencies of a loan (code 22) reach the vectors of its collateral
// group at the loan period: added to what the group holds, a vector the group lacks made on
// first use; a missing group stops the run by name. In a deal with subset groups the amounts
// reach every group the loan is a member of, whatever its change of membership, a band strip
// only its fraction of the band.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/group_record.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A loan whose work area holds the delinquent balance 500, interest 4, principal 6, their
// recoveries 1.5 and 2.5 and a capitalised delinquent amount of 3: alone, or in the subset
// layout.
template <class Base> struct DelinqOf : Base {
  DelinqOf() {
    wad &m = this->m();
    m.wad_pmt_delinq_bal = 500;
    m.wad_pmt_delinq_int = 4;
    m.wad_pmt_delinq_princ = 6;
    m.wad_pmt_delinq_int_rec = 1.5;
    m.wad_pmt_delinq_princ_rec = 2.5;
    m.wad_pmt_delinq_other = 3;
  }
  int post(int16_t per) { return this->call(USER_1PER_FCN_CURPER_SUBSET_GROUP_DELINQ, per); }
};
using DelinqDeal = DelinqOf<LoanDeal>;
using SubsetDelinqDeal = DelinqOf<SubsetLoanDeal>;

TEST(PaymentDelinquencies, AddedIntoTheLoansGroup) {
  DelinqDeal d;
  double *(&v)[CMO_GP_NPMT_DELINQ] = d.grp(0).run.GP_vpmt_delinq;
  d.group_vector(v[1])[3] = 10; // what other loans of the group posted before
  ASSERT_EQ(d.post(3), 0) << d.msg();
  const double expected[CMO_GP_NPMT_DELINQ] = {500, 14, 6, 1.5, 2.5, 3};
  for (int k = 0; k < CMO_GP_NPMT_DELINQ; ++k) {
    ASSERT_NE(v[k], nullptr) << k;
    EXPECT_DOUBLE_EQ(v[k][3], expected[k]) << k;
    EXPECT_EQ(v[k][2], 0.0) << k << ": other periods untouched";
  }
  ASSERT_EQ(d.post(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(v[0][3], 1000) << "a second loan period call adds again";
}

// A pool split between groups posts its principal share of the principal amounts (the
// capitalised one among them) and its interest share of the interest amounts; the balance is
// never scaled. Only the switch value 1 means a split.
TEST(PaymentDelinquencies, SplitPoolPostsItsShares) {
  struct Case {
    uint8_t on;
    double expected[CMO_GP_NPMT_DELINQ];
  };
  const Case cases[] = {
      {1, {500, 4 * 0.5, 6 * 0.25, 1.5 * 0.5, 2.5 * 0.25, 3 * 0.25}},
      {0, {500, 4, 6, 1.5, 2.5, 3}},
      {2, {500, 4, 6, 1.5, 2.5, 3}},
  };
  for (const Case &t : cases) {
    DelinqDeal d;
    d.f().w_split_on = t.on;
    d.f().w_split_princ = 0.25;
    d.f().w_split_int = 0.5;
    ASSERT_EQ(d.post(2), 0) << d.msg();
    double *(&v)[CMO_GP_NPMT_DELINQ] = d.grp(0).run.GP_vpmt_delinq;
    for (int k = 0; k < CMO_GP_NPMT_DELINQ; ++k)
      EXPECT_DOUBLE_EQ(v[k][2], t.expected[k]) << "switch " << int(t.on) << ", amount " << k;
  }
}

TEST(PaymentDelinquencies, MissingGroupStops) {
  DelinqDeal missing;
  missing.loan.pl.pi_groupno = 7;
  EXPECT_NE(missing.post(3), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("can't find GROUP# 7"));
}

TEST(PaymentDelinquencies, SubsetGroupsByMembershipAndBand) {
  SubsetDelinqDeal d;
  ASSERT_EQ(d.post(3), 0) << d.msg();
  const double whole[CMO_GP_NPMT_DELINQ] = {500, 4, 6, 1.5, 2.5, 3};
  const double band2[CMO_GP_NPMT_DELINQ] = {350, 2.8, 4.2, 1.05, 1.75, 2.1};
  struct Case {
    int32_t no;
    const double *expected;
    const char *why;
  } cases[] = {
      {0, whole, "the own group"},
      {2, whole, "in both periods"},
      {3, whole, "excluded this period, still posted"},
      {4, whole, "newly included"},
      {6, band2, "the strip takes 0.7 of every amount"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    double *(&v)[CMO_GP_NPMT_DELINQ] = d.grp(c.no).run.GP_vpmt_delinq;
    for (int k = 0; k < CMO_GP_NPMT_DELINQ; ++k) {
      ASSERT_NE(v[k], nullptr) << k;
      EXPECT_DOUBLE_EQ(v[k][3], c.expected[k]) << k;
    }
  }
  for (double *v : d.grp(5).run.GP_vpmt_delinq)
    EXPECT_EQ(v, nullptr) << "excluded in both periods: nothing posted";
  EXPECT_EQ(cm_pip_subset_list(&d.loan.pl)->sl_groupnos[0], 3) << "the period stamped";
}

TEST(PaymentDelinquencies, NoSubsetGroupsTouchesOnlyTheOwnGroup) {
  SubsetDelinqDeal d;
  d.deal.grp.cmo_nsubset_groups = 0;
  ASSERT_EQ(d.post(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.grp(0).run.GP_vpmt_delinq[0][3], 500);
  for (int32_t no : {2, 6})
    EXPECT_EQ(d.grp(no).run.GP_vpmt_delinq[0], nullptr) << no;
}

} // namespace
