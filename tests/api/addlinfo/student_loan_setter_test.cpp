// The student-loan and benefit-program fields of OCMOADDLINFO_SET_PI_INFO on a loan of POOLSET
// made a student loan here and on the deal's benefit programs defined here: the months to each
// status and the maturity they move (and the deal's horizon with it), a refused status path
// that leaves the loan as it was, the switch to repayment and its undo, the income-based
// repayment fractions, the program lists and their eligibility fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/benefit_programs.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal.h"

namespace {

struct StudentLoanDeal : RequestDeal {
  pool *pip = nullptr;
  pistl *stl = nullptr;
  explicit StudentLoanDeal(bool student = true) : RequestDeal("POOLSET") {
    pip = d.deal()->run.pools;
    if (student) stl = cm_malloc_pistlp(d.deal(), pip);
  }
  int set(int field) {
    info().inpval_pip = pip;
    return ocmo_addl_info(d.h, OCMOADDLINFO_SET_PI_INFO, field);
  }
  int set_path(std::vector<int32_t> months) {
    info().inpval_int = static_cast<int32_t>(months.size());
    path = std::move(months);
    info().inpval_ptr = path.data();
    return set(SET_PI_STL_NMON_TO_STATUS);
  }
  cmobpp *program(const char *name, bool for_stl) {
    auto p = std::make_unique<cmobpp>();
    p->name = name;
    p->stl = for_stl;
    d.deal()->benefit_programs.list.push_back(std::move(p));
    return d.deal()->benefit_programs.list.back().get();
  }
  std::vector<int32_t> path;
};

std::vector<int32_t> months_to_status(const pistl *s) {
  return {std::begin(s->pistl_nmon_to_status), std::end(s->pistl_nmon_to_status)};
}

// The refusals that come before any change.
TEST(StudentLoanSetter, RefusedRequests) {
  const std::string kNmon = "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS ";
  const std::string kRepay = "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_STATUS_TO_REPAY ";
  static int32_t months[7] = {};
  struct Case {
    bool student;
    int field;
    int32_t n;
    void *ptr;
    double dbl;
    std::string message;
  } cases[] = {
      {false, SET_PI_STL_NMON_TO_STATUS, 7, months, 0.0,
       kNmon + "can only be called on student loan asset"},
      {true, SET_PI_STL_NMON_TO_STATUS, 0, months, 0.0, kNmon + "inpval_int must be positive"},
      {true, SET_PI_STL_NMON_TO_STATUS, 8, months, 0.0,
       kNmon + "inpval_int must be multiples of PISTL_N_STATUS"},
      {true, SET_PI_STL_NMON_TO_STATUS, 7, nullptr, 0.0, kNmon + "NULL inpval_ptr"},
      {false, SET_PI_STL_STATUS_TO_REPAY, 0, nullptr, 0.0,
       kRepay + "can only be called on student loan asset"},
      {true, SET_PI_STL_STATUS_TO_REPAY, 2, nullptr, 0.0, kRepay + "inpval_int must be 0 or 1"},
      {true, SET_PI_STL_STATUS_TO_REPAY, 0, nullptr, std::nan(""),
       kRepay + "inpval_dbl must be 0."},
      {true, SET_PI_STL_STATUS_TO_REPAY, 0, months, 0.0, kRepay + "inpval_ptr must be null"},
      {true, SET_PI_STL_STATUS_TO_REPAY, 0, nullptr, 0.0,
       kRepay + "can't be set on student loan already in REPAY"},
      {false, SET_PI_STL_IBR_PMT_FRAC, 0, nullptr, 0.5,
       "SET_PI_STL_IBR_PMT_FRAC can only be called on student loan asset"},
      {true, SET_PI_STL_IBR_PMT_FRAC, 3, nullptr, 0.0,
       "SET_PI_STL_IBR_PMT_FRAC missing inpval_ptr as input"},
      {true, SET_PI_BENEFIT_PROGRAM, 1, nullptr, 0.0,
       "OCMOADDLINFO_SET_PI_INFO,SET_PI_BENEFIT_PROGRAM: NULL inpval_ptr value passed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    StudentLoanDeal t(c.student);
    t.info().inpval_int = c.n;
    t.info().inpval_ptr = c.ptr;
    t.info().inpval_dbl = c.dbl;
    EXPECT_EQ(t.set(c.field), 1);
    EXPECT_EQ(t.msg(), c.message);
  }
  StudentLoanDeal t;
  t.info().inpval_date = 20240101;
  EXPECT_EQ(t.set(SET_PI_STL_STATUS_TO_REPAY), 1);
  EXPECT_EQ(t.msg(), kRepay + "inpval_date must be 0");
  t.info().inpval_date = 0;
  t.info().inpval_str = const_cast<char *>("x");
  EXPECT_EQ(t.set(SET_PI_STL_STATUS_TO_REPAY), 1);
  EXPECT_EQ(t.msg(), kRepay + "inpval_str must be null");
}

// A new status path: 1001 puts a status at month 0, 0 adds nothing. Unless the deal keeps
// maturities, the loan's repayment months stay what they were and its remaining term moves by
// the months the new path takes from repayment.
TEST(StudentLoanSetter, StatusPathMovesTheMaturity) {
  const std::vector<int32_t> path = {1001, 12, 0, 0, 18, 0, 0}; // SCHOOL, GRACE, REPAY
  StudentLoanDeal fixed; // the deal keeps its maturities: the path's own repayment months
  fixed.d.deal()->settings.stl_interim_status_no_extend_maturity = 1;
  const int32_t remterm = fixed.pip->pi_remterm;
  ASSERT_EQ(fixed.set_path(path), 0) << fixed.msg();
  EXPECT_EQ(fixed.pip->pi_remterm, remterm) << "the remaining term never changes";
  const int32_t r1 = fixed.stl->pistl_repay_term;
  EXPECT_EQ(fixed.stl->pistl_nmon_to_status[CMO_STL_GRACE], 12);
  EXPECT_EQ(fixed.stl->pistl_nmon_to_status[CMO_STL_REPAY], 18);

  StudentLoanDeal t;
  // Under a quarterly subsidy the loan can still be owed 3 months and a full lag after its end.
  t.stl->pistl_isp = 1;
  t.stl->pistl_isp_pay_period = 3;
  const int32_t r0 = t.stl->pistl_repay_term;
  ASSERT_NE(r0, r1) << "the path takes months from repayment";
  ASSERT_EQ(t.set_path(path), 0) << t.msg();
  EXPECT_EQ(t.stl->pistl_repay_term, r0);
  EXPECT_EQ(t.pip->pi_remterm, remterm + (r0 - r1));
  EXPECT_GE(t.d.deal()->coll.max_remterm, t.pip->pi_remterm + 15) << "the deal's horizon follows";
  ASSERT_NE(t.stl->pistl_wstl.status_changes, nullptr);
  EXPECT_EQ(t.stl->pistl_wstl.status_changes->status, CMO_STL_SCHOOL);
  EXPECT_EQ(t.stl->pistl_wstl.status_changes->period, 0);
}

// A path the test refuses leaves the loan's list, months and terms as they were.
TEST(StudentLoanSetter, RefusedPathLeavesTheLoanAsItWas) {
  StudentLoanDeal t;
  ASSERT_EQ(t.set_path({1001, 12, 0, 0, 18, 0, 0}), 0) << t.msg();
  const std::vector<int32_t> months = months_to_status(t.stl);
  const int32_t remterm = t.pip->pi_remterm, repay = t.stl->pistl_repay_term;
  EXPECT_EQ(t.set_path({1001, 12, 12, 0, 18, 0, 0}), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_PI_INFO: SET_PI_STL_NMON_TO_STATUS - NMON_TO_STATUS for "
                     "two or more status are equal");
  EXPECT_EQ(months_to_status(t.stl), months);
  EXPECT_EQ(t.pip->pi_remterm, remterm);
  EXPECT_EQ(t.stl->pistl_repay_term, repay);
  int entries = 0;
  for (const stl_status_change *e = t.stl->pistl_wstl.status_changes; e; e = e->next) ++entries;
  EXPECT_EQ(entries, 3) << "the old list is back";
}

TEST(StudentLoanSetter, RepaymentAndItsUndo) {
  StudentLoanDeal t;
  ASSERT_EQ(t.set_path({1001, 12, 0, 0, 18, 0, 0}), 0) << t.msg();
  t.stl->pistl_status = CMO_STL_SCHOOL;
  t.info() = OCMO_ADDL_INFO{};
  ASSERT_EQ(t.set(SET_PI_STL_STATUS_TO_REPAY), 0) << t.msg();
  EXPECT_EQ(t.stl->pistl_status, CMO_STL_REPAY);
  EXPECT_EQ(t.stl->pistl_wstl.status_changes, nullptr);
  EXPECT_EQ(t.set(SET_PI_STL_STATUS_TO_REPAY), 1) << "already in REPAY";
  t.info().inpval_int = 1;
  ASSERT_EQ(t.set(SET_PI_STL_STATUS_TO_REPAY), 0) << t.msg();
  EXPECT_EQ(t.stl->pistl_status, CMO_STL_SCHOOL);
  EXPECT_NE(t.stl->pistl_wstl.status_changes, nullptr);
}

TEST(StudentLoanSetter, IncomeBasedRepaymentFractions) {
  StudentLoanDeal t;
  t.info().inpval_int = 0;
  t.info().inpval_dbl = 0.1;
  ASSERT_EQ(t.set(SET_PI_STL_IBR_PMT_FRAC), 0);
  EXPECT_EQ(t.stl->pistl_n_ibr_pmt_frac, 1);
  EXPECT_EQ(t.stl->pistl_v_ibr_pmt_frac, &t.stl->pistl_ibr_pmt_frac) << "held in the record";
  EXPECT_DOUBLE_EQ(t.stl->pistl_ibr_pmt_frac, 0.1);
  const double fracs[3] = {0.1, 0.2, 0.3};
  t.info().inpval_int = 3;
  t.info().inpval_ptr = const_cast<double *>(fracs);
  ASSERT_EQ(t.set(SET_PI_STL_IBR_PMT_FRAC), 0);
  EXPECT_EQ(t.stl->pistl_n_ibr_pmt_frac, 3);
  EXPECT_EQ(t.stl->pistl_v_ibr_pmt_frac, fracs) << "the caller's vector, not copied";
  t.info().inpval_int = -1;
  ASSERT_EQ(t.set(SET_PI_STL_IBR_PMT_FRAC), 0);
  EXPECT_EQ(t.stl->pistl_n_ibr_pmt_frac, 0);
  EXPECT_EQ(t.stl->pistl_v_ibr_pmt_frac, nullptr);
}

// A list of programs: NULL elements are skipped, each program gets fraction 1, a NULL ends the
// list; a program of the other kind is refused.
TEST(StudentLoanSetter, BenefitProgramLists) {
  StudentLoanDeal t(false);
  cmobpp *a = t.program("A", false), *b = t.program("B", false), *s = t.program("S", true);
  cmobpp *given[3] = {a, nullptr, b};
  t.info().inpval_int = 3;
  t.info().inpval_ptr = given;
  ASSERT_EQ(t.set(SET_PI_BENEFIT_PROGRAM), 0) << t.msg();
  const cm_loan_bp_list *list = cm_pool_bp_list(t.pip->pi_cmpiservp);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->programs.size(), 3u);
  EXPECT_EQ(list->programs[0], a);
  EXPECT_EQ(list->programs[1], b);
  EXPECT_EQ(list->programs[2], nullptr);
  EXPECT_DOUBLE_EQ(list->fracs[0], 1.0);
  EXPECT_DOUBLE_EQ(list->fracs[1], 1.0);

  given[0] = s;
  t.info().inpval_int = 1;
  EXPECT_EQ(t.set(SET_PI_BENEFIT_PROGRAM), 1);
  EXPECT_EQ(t.msg(), "SET_PI_BENEFIT_PROGRAM: STL_BENEFIT_PROGRAM can only be applied to STL");

  StudentLoanDeal u;
  cmobpp *plain = u.program("A", false);
  u.info().inpval_int = 1;
  u.info().inpval_ptr = &plain;
  EXPECT_EQ(u.set(SET_PI_BENEFIT_PROGRAM), 1);
  EXPECT_EQ(u.msg(), "SET_PI_BENEFIT_PROGRAM: BENEFIT_PROGRAM can only be applied to non-STL");
}

// Eligibility fractions add programs by name to the loan's list, past the count a program list
// was given with, for every program of the deal.
TEST(StudentLoanSetter, EligibilityFractions) {
  StudentLoanDeal t(false);
  cmobpp *a = t.program("A", false), *b = t.program("B", false), *c = t.program("C", false);
  t.program("S", true);
  t.info().inpval_int = 1;
  t.info().inpval_ptr = &a;
  ASSERT_EQ(t.set(SET_PI_BENEFIT_PROGRAM), 0) << t.msg();
  t.info() = OCMO_ADDL_INFO{};
  struct Case {
    const char *name;
    double frac;
    const char *message; // NULL: taken
  } cases[] = {
      {"B", 0.5, nullptr},
      {"C", 0.25, nullptr},
      {"C", 0.25, nullptr}, // the same fraction again changes nothing
      {"C", 0.75, "BENEFIT_PROGRAM \"C\" defined twice with different eligibility frac"},
      {"B", 1.5, "Eligibility percentage must be between 0 and 100"},
      {"S", 0.5, "bad BENEFIT_PROGRAM name - \"S\""},
      {"Z", 0.5, "bad BENEFIT_PROGRAM name - \"Z\""},
      {nullptr, 0.5, "bad BENEFIT_PROGRAM name - \"\""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.message ? k.message : k.name);
    t.info().inpval_str = const_cast<char *>(k.name);
    t.info().inpval_dbl = k.frac;
    if (k.message) {
      EXPECT_EQ(t.set(SET_PI_STL_BP_ELIGIBILITY_FRAC), 1);
      EXPECT_EQ(t.msg(), k.message);
    } else {
      EXPECT_EQ(t.set(SET_PI_STL_BP_ELIGIBILITY_FRAC), 0) << t.msg();
    }
  }
  const cm_loan_bp_list *list = cm_pool_bp_list(t.pip->pi_cmpiservp);
  ASSERT_GE(list->programs.size(), 4u);
  EXPECT_EQ(list->programs[0], a);
  EXPECT_EQ(list->programs[1], b);
  EXPECT_EQ(list->programs[2], c);
  EXPECT_EQ(list->programs[3], nullptr);
  EXPECT_DOUBLE_EQ(list->fracs[1], 0.5);
  EXPECT_DOUBLE_EQ(list->fracs[2], 0.25);
}

} // namespace
