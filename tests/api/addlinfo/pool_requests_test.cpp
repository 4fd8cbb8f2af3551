// The pool and loan requests against the loans of POOLSET: the day count at a date or period,
// the arrearage, student-loan and reverse-mortgage records (read, and made on request), the
// prefunding shift, pool periods as collateral periods, the placeholder, and the requests not
// served yet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "util/deal_daycount.h"

namespace {

struct LoanDeal : RequestDeal {
  LoanDeal() : RequestDeal("POOLSET") { pip = d.deal()->run.pools; }
  int ask_pool(int type, int no = 0) {
    info().inpval_pip = pip;
    return ask(type, no);
  }
  pool *pip;
};

TEST(PoolRequests, PlaceholderAndMissingPool) {
  LoanDeal t;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  t.pip = nullptr;
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 1);
  EXPECT_EQ(t.msg(), " requires ocmo_addl_infop->inpval_pip != NULL (147)");
}

// The loan's own method, or for VECTOR the method of the period (its last one past the vector's
// end); the name for the named codes.
TEST(PoolRequests, LoanDaycount) {
  LoanDeal t;
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, 0), 1);
  EXPECT_EQ(t.msg(), " LOAN_DAYCOUNT requires ocmo_addl_infop->inpval_date or period(last "
                     "parameter) != 0)");
  t.pip->pi_daycount = 2;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, 1), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 2);
  EXPECT_STREQ(t.info().retval_ptr, "ACTUAL365");

  t.pip->pi_daycount = 7;
  cmpiserv *s = cm_get_piserv(t.d.deal(), t.pip);
  s->cmpiserv_daycount = std::make_unique<daycount>();
  s->cmpiserv_daycount->method = 7;
  s->cmpiserv_daycount->vector = {0, 1, 3};
  s->cmpiserv_daycount->last = 2;
  struct Case {
    int period, code;
    const char *name;
  } cases[] = {{1, 1, "ACTUAL360"}, {2, 3, "ACTUALACTUAL"}, {9, 3, "ACTUALACTUAL"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.period);
    ASSERT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, c.period), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.code);
    EXPECT_STREQ(t.info().retval_ptr, c.name);
  }
}

TEST(PoolRequests, ArrearageAndStudentLoanRecords) {
  LoanDeal t;
  cm_free_cmpiserv(t.d.deal(), t.pip->pi_cmpiservp); // a loan without servicing record
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_GET_PIARR_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  EXPECT_EQ(t.pip->pi_cmpiservp, nullptr) << "asking makes nothing";

  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 1), 0);
  ASSERT_NE(t.pip->pi_cmpiservp, nullptr);
  EXPECT_EQ(t.info().retval_ptr2, t.pip->pi_cmpiservp->cmpiserv_pistlp);
  EXPECT_NE(t.info().retval_ptr2, nullptr);
  EXPECT_TRUE(t.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
  const void *made = t.info().retval_ptr2;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, made);

  cmpiserv_arrearage *arr = cmo_alloc_record<cmpiserv_arrearage>(t.d.deal());
  t.pip->pi_cmpiservp->cmpiserv_arrearagep = arr;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_GET_PIARR_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, arr);
}

// The reverse-mortgage record, and with 1511 its initial-period extension; made on request.
TEST(PoolRequests, ReverseMortgageRecords) {
  LoanDeal t;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(
      t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT), 0);
  const pirml *r = t.pip->pi_cmpiservp ? t.pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->pirml_initp, nullptr);
  EXPECT_EQ(t.info().retval_ptr2, r->pirml_initp);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, r);
  ASSERT_EQ(
      t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT), 0);
  EXPECT_EQ(t.info().retval_ptr2, r->pirml_initp);
}

// Only a prefunded loan is shifted: on with 0, off again with 1.
TEST(PoolRequests, PrefundingShift) {
  LoanDeal t;
  const int32_t remterm = t.pip->pi_remterm;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 0), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm) << "not prefunded";
  t.pip->pi_gtpm_kind = 4;
  cm_get_piserv(t.d.deal(), t.pip)->cmpiserv_prefund_nmos = 3;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 0), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm + 3);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 1), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm);
}

TEST(PoolRequests, RequestsNotServedYet) {
  LoanDeal t;
  struct Case {
    int type;
    const char *name;
  } cases[] = {
      {OCMOADDLINFO_LOAN_GROSSINT_FRACPER, "OCMOADDLINFO_LOAN_GROSSINT_FRACPER"},
      {OCMOADDLINFO_SET_PIARR_INFO, "OCMOADDLINFO_SET_PIARR_INFO"},
      {OCMOADDLINFO_SPLIT_PI, "OCMOADDLINFO_SPLIT_PI"},
      {OCMOADDLINFO_PI_STDVAR_VECT, "OCMOADDLINFO_PI_STDVAR_VECT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.ask_pool(c.type), 1);
    EXPECT_EQ(t.msg(), std::string("Request ") + c.name + " is not supported yet");
  }
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 0) << "the next request works";
}

} // namespace
