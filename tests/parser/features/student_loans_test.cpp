// The STUDENT_LOAN clause of a collateral line: the fields each keyword fills, the per-status
// value forms, the defaults derived after the clause (latest update in March), the rate terms
// of the current status in the loan's ARM record, and each message at its check level.
#include "parser/features/student_loans.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "deal/items/stepup_schedule.h"
#include "deal/record/index_env_fixture.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/student_loan_timeline.h"
#include "support/taking_trap.h"

namespace {

// Index codes the tests expect from the built-in table: 1 is what the name "LIBOR_3MO" resolves
// to, and 4 is what a SAP index falls back to when the clause names none for a status.
constexpr int32_t kLibor3mo = 1;
constexpr int32_t kCmt3mo = 4;

// A loan whose whole input line is the clause text, with the loan terms and deal date that the
// derived values depend on set before the parser runs. Nothing is parsed at construction: a test
// can still change loan fields, then call run(), and only then read the record through s().
struct StlClause : LoanLine {
  // Built on the deal held by the base class, which C++ constructs before this member, so the
  // indexes are in place before a clause names one.
  IndexEnv index_env{deal, false}; // the built-in indexes
  explicit StlClause(const char *text, int32_t level = 0,
                     uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : LoanLine(text, level, file_kind) {
    // The repayment term is worked out from this value: 24 months to repayment leave 144 - 24 =
    // 120, and 5 months since repayment give 144 + 5 = 149.
    pip->pi_remterm = 144;
    // The loan must not count as paid down, because the timeline check cuts entries past the
    // remaining term silently when the factor is 0.
    pip->pi_factor = 1.0;
    // The expected defaults of 6 months to the next reset and 2 months to the next subsidy or
    // allowance payment hold for this month; changing the date means reworking them.
    deal.clock.latest_cdu_date = 20240301;
  }
  // Gives 0 when the reader returns normally and nonzero when it raises an error, whose text is
  // then in msg().
  int run() { return land([&] { cm_pars_student_loan(&deal, pip); }); }
  // Follows both pointers without a check, so the tests first assert that parsing succeeded.
  const pistl &s() const { return *pip->pi_cmpiservp->cmpiserv_pistlp; }
};

using per_status = std::array<double, CMO_STL_NSTATUS>;

// Turns a per-status array of any numeric type into doubles, so that flags, month counts and rates
// share one comparison. The pointer must lead to at least CMO_STL_NSTATUS elements.
template <class T> per_status values(const T *v) {
  per_status out{};
  for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) out[i] = static_cast<double>(v[i]);
  return out;
}

// Per-status values as read: decimal numbers compared to the last bits.
void expect_values(const per_status &got, const per_status &want, const std::string &label) {
  for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << label << " [" << i << "]";
}

// One value for all statuses, or status-letter pairs applied in order; R names IN_IBR and
// POST_IBR too unless the word names them.
TEST(StudentLoanClause, PerStatusValues) {
  struct Case {
    const char *text;
    // Expected values in status order: school, grace, deferral, forbearance, repayment, IN_IBR,
    // POST_IBR. Statuses not named keep the default 0. In the last row D and F become 1, then all
    // seven become 4, then F alone becomes 2, leaving {4, 4, 4, 2, 4, 4, 4}.
    per_status margin;
  } cases[] = {
      {"(MARGIN 3)", {3, 3, 3, 3, 3, 3, 3}},
      {"(MARGIN (SG 2.5 R 1.7))", {2.5, 2.5, 0, 0, 1.7, 1.7, 1.7}},
      {"(MARGIN (R 1.7 I 2.0))", {0, 0, 0, 0, 1.7, 2.0, 1.7}},
      {"(MARGIN (RI 1.7))", {0, 0, 0, 0, 1.7, 1.7, 1.7}},
      {"(MARGIN (RP 1.7))", {0, 0, 0, 0, 1.7, 1.7, 1.7}},
      {"(MARGIN (RIP 1.7 I 2))", {0, 0, 0, 0, 1.7, 2, 1.7}},
      {"(MARGIN (DF 1 SGDFRIP 4 F 2))", {4, 4, 4, 2, 4, 4, 4}},
  };
  for (const Case &c : cases) {
    StlClause l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    expect_values(values(l.s().pistl_margin), c.margin, c.text);
  }
  // Other fields take the same forms but start from other defaults. Both defer flags are cleared
  // for S and G together, since deferring interest while not deferring principal is refused. The
  // zero minimum payment for S passes although S no longer defers principal.
  StlClause l("(RATECAP (R 9) INT_DEFER_FLAG (SG NO) PRN_DEFER_FLAG (SG NO) "
              "INDEX_LOOKBACK_NMON (D 2) SAP_MARGIN 1.5 MINPMT_AMT (S 0) SAP_INDEX_LOOKBACK_NMON 3)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  // R 9 reaches the last three statuses, and the first four keep the default cap of 999.
  EXPECT_EQ(values(l.s().pistl_ratecap), (per_status{999, 999, 999, 999, 9, 9, 9}));
  // S and G are cleared by the clause, D and F keep their default of 1, and the repayment statuses
  // were 0 from the start.
  EXPECT_EQ(values(l.s().pistl_int_defer), (per_status{0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(values(l.s().pistl_prn_defer), (per_status{0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(values(l.s().pistl_index_lookback), (per_status{0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(values(l.s().pistl_sap_margin), (per_status{1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5}));
  EXPECT_EQ(values(l.s().pistl_sap_index_lookback), (per_status{3, 3, 3, 3, 3, 3, 3}));
}

// A school loan with months to repayment: its repayment term and timeline; the deal is marked.
TEST(StudentLoanClause, SchoolLoanTimeline) {
  StlClause l("(STATUS \"SCHOOL\" NMON_TO_REPAY 24 NMON_TO_STATUS GRACE 6)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.deal.coll.cmo_coll_has_stl, 1);
  EXPECT_EQ(l.deal.has_student_loans, 1);
  EXPECT_EQ(l.s().pistl_status, CMO_STL_SCHOOL);
  EXPECT_EQ(l.s().pistl_nmon_to_repay, 24);
  // The 24 months before repayment come out of the remaining term: 144 - 24 = 120.
  EXPECT_EQ(l.s().pistl_repay_term, 120);
  const stl_status_change *e = l.s().pistl_wstl.status_changes;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->status, CMO_STL_GRACE);
  EXPECT_EQ(e->period, 6);
  ASSERT_NE(e->next, nullptr);
  // The clause lists only GRACE; this entry is derived from NMON_TO_REPAY, so that the timeline
  // ends in repayment.
  EXPECT_EQ(e->next->status, CMO_STL_REPAY);
  EXPECT_EQ(e->next->period, 24);
  EXPECT_EQ(e->next->next, nullptr);
  EXPECT_EQ(l.s().pistl_nmon_to_status[CMO_STL_GRACE], 6);
  EXPECT_EQ(l.s().pistl_nmon_to_status[CMO_STL_REPAY], 24);
  // No index: the loan keeps a fixed rate.
  EXPECT_EQ(l.pip->pi_armp, nullptr);
}

// The scalar keywords into their fields.
TEST(StudentLoanClause, Fields) {
  StlClause l("(DESCR \"Stafford pool\" SCHOOL_TYPE \"4yr\" GUAR_PCT 98:97 CONS_FEE 0.5 "
              "INDEXVAL 1.25 REPAYMENT_FEE 0.75 FORCE_RESET_AT_REPAY FFELP YES "
              "LOAN_TYPE STAFFORD DISBURSEMENT 20200115 UNITS 2.5 PER_UNIT_SERV_FEE (R 2.5) MAX "
              "PAYMENTS_MADE 7 IBR_PMT_FRAC 0.4 ISP_PAY_PERIOD 6 SAP_REBATE YES INTCAP_PERIOD 12 "
              "NMON_TO_INTCAP 4 PAYM_RESET_WHEN RATE & NEGAM NMON_SINCE_REPAY 5)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pistl &s = l.s();
  EXPECT_STREQ(s.pistl_descr, "Stafford pool");
  EXPECT_STREQ(s.pistl_school_type, "4yr");
  EXPECT_EQ(s.pistl_guar_given, 1);
  // The value before the colon covers principal and the one after it interest.
  EXPECT_DOUBLE_EQ(s.pistl_guar_prnpct, 98.0);
  EXPECT_DOUBLE_EQ(s.pistl_guar_intpct, 97.0);
  EXPECT_DOUBLE_EQ(s.pistl_cons_fee, 0.5);
  EXPECT_DOUBLE_EQ(s.pistl_indexval, 1.25);
  EXPECT_DOUBLE_EQ(s.pistl_repayment_fee, 0.75);
  EXPECT_EQ(s.pistl_force_reset, 1);
  EXPECT_EQ(s.pistl_ffelp, 1);
  EXPECT_EQ(s.pistl_loan_type, 3);
  EXPECT_EQ(s.pistl_disbursement, 20200115);
  // UNITS fills two fields: 2.5 is kept whole in the exact one and becomes 2 in the integer one.
  EXPECT_EQ(s.pistl_units, 2);
  EXPECT_DOUBLE_EQ(s.pistl_units_exact, 2.5);
  EXPECT_EQ(values(s.pistl_per_unit_serv_fee), (per_status{0, 0, 0, 0, 2.5, 2.5, 2.5}));
  EXPECT_EQ(s.pistl_servfee_method, 2);
  // The stated count wins over the 5 that NMON_SINCE_REPAY would otherwise supply.
  EXPECT_EQ(s.pistl_payments_made, 7);
  EXPECT_DOUBLE_EQ(s.pistl_ibr_pmt_frac, 0.4);
  EXPECT_EQ(s.pistl_isp_pay_period, 6);
  EXPECT_EQ(s.pistl_sap_rebate, 1);
  EXPECT_EQ(s.pistl_intcap_period, 12);
  EXPECT_EQ(s.pistl_nmon_to_intcap, 4);
  // The "&" in the clause joins both conditions, which are stored as the union of their bits.
  EXPECT_EQ(s.pistl_paym_reset_when, CMO_STL_PAYM_RESET_RATE | CMO_STL_PAYM_RESET_NEGAM);
  // Months since repayment share a field with months to repayment and are stored negated, so the
  // subtraction that gives the repayment term adds them: 144 - (-5) = 149.
  EXPECT_EQ(s.pistl_nmon_to_repay, -5);
  EXPECT_EQ(s.pistl_repay_term, 149);
}

// SAP_RATE_EXPR keeps its formula, ended by ";" before the next keyword; a second one replaces it.
TEST(StudentLoanClause, SapRateFormula) {
  StlClause l("(SAP_RATE_EXPR 1.5 + 2; FFELP YES SAP_RATE_EXPR 3; )");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_NE(l.s().pistl_sap_rate_expr, nullptr);
  // Shows that reading resumed at the keyword after the first ";" instead of taking it into the
  // formula.
  EXPECT_EQ(l.s().pistl_ffelp, 1);
}

// Derived values after the clause, with the latest update in March.
TEST(StudentLoanClause, DerivedDefaults) {
  struct Case {
    const char *text;
    // Expected reset, subsidy and allowance values, each as a period followed by the months to its
    // next date. A stated NMON_TO_RESET or ISP_TO_NEXT_PAY is kept; otherwise RESET_PERIOD 3 gives
    // 6 and ISP YES gives period 3 with the next payment in 2.
    int32_t reset_period, nmon_to_reset, isp_period, isp_next, sap_period, sap_next;
    // With no payment reset keyword the condition is 1 and the months stay 0; PAYM_RESET_PERIOD 12
    // turns them into 4 and 1. Payments made follow NMON_SINCE_REPAY, 9 for 9, unless
    // PAYMENTS_MADE is given.
    int32_t paym_when, paym_nmon, payments_made;
  } cases[] = {
      {"(RESET_PERIOD 3)", 3, 6, 0, 0, 0, 0, 1, 0, 0},
      {"(RESET_PERIOD 3 NMON_TO_RESET 2)", 3, 2, 0, 0, 0, 0, 1, 0, 0},
      {"(ISP YES)", 0, 0, 3, 2, 0, 0, 1, 0, 0},
      {"(ISP YES ISP_PAY_PERIOD 1 ISP_TO_NEXT_PAY 1)", 0, 0, 1, 1, 0, 0, 1, 0, 0},
      {"(SAP YES)", 0, 0, 0, 0, 3, 2, 1, 0, 0},
      {"(PAYM_RESET_PERIOD 12)", 0, 0, 0, 0, 0, 0, 4, 1, 0},
      {"(NMON_SINCE_REPAY 9)", 0, 0, 0, 0, 0, 0, 1, 0, 9},
      {"(NMON_SINCE_REPAY 9 PAYMENTS_MADE 2)", 0, 0, 0, 0, 0, 0, 1, 0, 2},
  };
  for (const Case &c : cases) {
    StlClause l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const pistl &s = l.s();
    EXPECT_EQ(s.pistl_reset_period, c.reset_period) << c.text;
    EXPECT_EQ(s.pistl_nmon_to_reset, c.nmon_to_reset) << c.text;
    EXPECT_EQ(s.pistl_isp_pay_period, c.isp_period) << c.text;
    EXPECT_EQ(s.pistl_isp_to_next_pay, c.isp_next) << c.text;
    EXPECT_EQ(s.pistl_sap_pay_period, c.sap_period) << c.text;
    EXPECT_EQ(s.pistl_sap_to_next_pay, c.sap_next) << c.text;
    EXPECT_EQ(s.pistl_paym_reset_when, c.paym_when) << c.text;
    EXPECT_EQ(s.pistl_paym_nmon_to_reset, c.paym_nmon) << c.text;
    EXPECT_EQ(s.pistl_payments_made, c.payments_made) << c.text;
  }
  // SAP indexes left unset take the default index, which the deal then uses.
  StlClause l("(SAP YES SAP_INDEXTYPE (S \"LIBOR_3MO\"))");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.s().pistl_sap_indextype[CMO_STL_SCHOOL], kLibor3mo);
  // Starts after SCHOOL, which is status 0 and the only one the clause names.
  for (int32_t i = 1; i < CMO_STL_NSTATUS; ++i) EXPECT_EQ(l.s().pistl_sap_indextype[i], kCmt3mo) << i;
  EXPECT_EQ(l.deal.coll.index_used, 1);
}

// An index for the current status makes the loan float: the ARM record takes the status's
// terms, the reset period defaults to 12 and the months to reset to the March default.
TEST(StudentLoanClause, FloatingStatusMakesArmRecord) {
  // No STATUS is given, so the loan is in repayment and the R margin and cap are the ones that
  // must reach the ARM record.
  StlClause l("(INDEXTYPE \"LIBOR_3MO\" MARGIN (R 1.7) RATECAP (R 8.5))");
  ASSERT_EQ(l.run(), 0) << l.msg();
  // The clause has no RESET_PERIOD; a loan without an index keeps 0 here, as the derived-defaults
  // table shows.
  EXPECT_EQ(l.s().pistl_reset_period, 12);
  EXPECT_EQ(l.s().pistl_nmon_to_reset, 6);
  const pi_arm *arm = l.pip->pi_armp;
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->piarm_index_code, kLibor3mo);
  // The one pair of student-loan values, 6 months to reset and a period of 12, drives both the
  // interest and the payment reset of the ARM record.
  EXPECT_EQ(arm->piarm_ntill_intreset, 6);
  EXPECT_EQ(arm->piarm_ntill_pmtreset, 6);
  EXPECT_EQ(arm->piarm_intreset_freq, 12);
  EXPECT_EQ(arm->piarm_pmtreset_freq, 12);
  EXPECT_DOUBLE_EQ(arm->piarm_margin, 1.7);
  EXPECT_DOUBLE_EQ(arm->piarm_life_cap, 8.5);
  EXPECT_EQ(arm->piarm_index_kind, 'c');
  EXPECT_EQ(l.deal.coll.cmo_coll_has_arm, 1);
  EXPECT_EQ(l.deal.coll.index_used, 1);
  // An index only for another status leaves the loan fixed.
  StlClause fixed("(INDEXTYPE (S \"LIBOR_3MO\"))");
  ASSERT_EQ(fixed.run(), 0) << fixed.msg();
  // The loan is in repayment by default, and that status still has no index.
  EXPECT_EQ(fixed.pip->pi_armp, nullptr);
}

// A repeated clause updates the same record; REPAY_STEPUP fills the repayment step-up record.
TEST(StudentLoanClause, RepeatedClauseAndStepUp) {
  StlClause l("(MARGIN 2 REPAY_STEPUP 0.25 12 NEXTSTEP 0.5 24)");
  l.pip->pi_origterm = 360;
  ASSERT_EQ(l.run(), 0) << l.msg();
  // Kept to compare addresses after the second run: a new record would lose what the first clause
  // set.
  const pistl *first = &l.s();
  ASSERT_NE(first->pistl_repay_stepupp, nullptr);
  EXPECT_EQ(first->pistl_repay_stepupp->su_nsteps, 2);
  EXPECT_EQ(first->pistl_repay_stepupp->su_months[1], 24);
  // Replaces the text to be read while the loan and its record stay the same.
  l.set("(RATECAP 7)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(&l.s(), first);
  // Set only by the first clause, so its survival shows that a repeated clause does not go back to
  // the defaults.
  EXPECT_DOUBLE_EQ(l.s().pistl_margin[0], 2.0);
  EXPECT_DOUBLE_EQ(l.s().pistl_ratecap[0], 7.0);
}

// Each message at the level that raises it; a level below leaves no message and the replaced
// value.
TEST(StudentLoanClause, Messages) {
  struct Case {
    const char *text;
    // Check level the deal runs at. The levels rise from SERIOUS through MODERATE to EXTENDED, and
    // a higher one raises more messages; rows with 0 are errors even with no checking asked for.
    int32_t level;
    uint8_t file_kind;
    // Matched as a part of the message, so any text around it does not matter.
    const char *message;
  } cases[] = {
      {"(STATUS \"IN_IBR\")", 0, CMO_PARSE_DEAL_FILE, "status \"IN_IBR\" not allowed"},
      {"(STATUS \"POST_IBR\")", 0, CMO_PARSE_DEAL_FILE, "status \"POST_IBR\" not allowed"},
      {"(NMON_TO_REPAY 12 NMON_SINCE_REPAY 5)", 0, CMO_PARSE_DEAL_FILE,
       "\"NMON_SINCE_REPAY\" conflict with earlier \"NMON_TO_REPAY\""},
      {"(NMON_SINCE_REPAY 5 NMON_TO_REPAY 12)", 0, CMO_PARSE_DEAL_FILE,
       "\"NMON_TO_REPAY\" conflict with earlier \"NMON_SINCE_REPAY\""},
      {"(GUAR_PCT 101)", 0, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_GUAR_PCT},
      {"(GUAR_PCT 50:-1)", 0, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_GUAR_PCT},
      {"(ACCRUEDINT -5)", CMO_ERRCHK_EXTENDED, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_ACCRUEDINT_NEG},
      {"(IBR_PMT_FRAC 1.5)", CMO_ERRCHK_MODERATE, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_IBR_ABOVE_ONE},
      {"(IBR_PMT_FRAC -0.5)", CMO_ERRCHK_MODERATE, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_IBR_NEG},
      {"(PAYMENTS_MADE -1)", 0, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_PAYMENTS_MADE_NEG},
      {"(MINPMT_AMT 50)", 0, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_MINPMT_REPAY},
      {"(ACCRUEDINT 5)", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, CMO_MSG_STL_ACCRUEDINT_REPAY},
      {"(INT_DEFER_FLAG YES)", CMO_ERRCHK_EXTENDED, CMO_PARSE_DEAL_FILE,
       "status REPAY has INT_DEFER_FLAG=YES"},
      {"(INT_DEFER_FLAG NO PRN_DEFER_FLAG (I YES))", CMO_ERRCHK_EXTENDED, CMO_PARSE_DEAL_FILE,
       "status IN_IBR has PRN_DEFER_FLAG=YES"},
      {"(STATUS \"SCHOOL\" NMON_TO_REPAY 12 PRN_DEFER_FLAG (S NO))", 0, CMO_PARSE_DEAL_FILE,
       "status SCHOOL has INT_DEFER_FLAG=YES and PRN_DEFER_FLAG=NO"},
      {"(PRN_DEFER_FLAG (G NO) INT_DEFER_FLAG (G NO) MINPMT_AMT (G 10))", 0, CMO_PARSE_DEAL_FILE,
       "MINPMT_AMT not allowed for GRACE status, because PRN_DEFER_FLAG=NO"},
      {"(STATUS \"SCHOOL\" NMON_TO_STATUS GRACE 6 NMON_TO_STATUS DEFERRAL 6)", 0,
       CMO_PARSE_DEAL_FILE, CMO_MSG_STL_EQUAL_PERIODS},
      {"(BOGUS 1)", 0, CMO_PARSE_DEAL_FILE, "Not a valid keyword"},
      {"(STATUS \"SCHOOL\"", 0, CMO_PARSE_DEAL_FILE, "Expecting: \")\""},
      {"STATUS \"SCHOOL\"", 0, CMO_PARSE_DEAL_FILE, "Expecting: \"(\""},
      {"(MARGIN (SGDFRIPX 1))", 0, CMO_PARSE_DEAL_FILE, "Student loan status: SGDFRIP"},
  };
  for (const Case &c : cases) {
    StlClause l(c.text, c.level, c.file_kind);
    // An expectation, not an assertion, so one failing row does not hide the rest; the record is
    // not read here because parsing was broken off.
    EXPECT_NE(l.run(), 0) << c.text;
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
  }
}

// Below their levels, or outside the deal file, the checks stay silent and the values are
// replaced where the check says so.
TEST(StudentLoanClause, QuietBelowLevel) {
  struct Case {
    const char *text;
    int32_t level;
    uint8_t file_kind;
    // Values left once the check has passed silently: a fraction of 1.5 is cut to 1 and -0.5 is
    // raised to 0, while accrued interest becomes 0 when negative or when the loan is already
    // repaying. The negative amount is tried on a school loan so that the repayment rule cannot be
    // what zeroes it. The two INT_DEFER_FLAG rows differ in level and file kind, as either alone
    // silences the message.
    double accruedint, ibr_frac;
  } cases[] = {
      {"(STATUS \"SCHOOL\" NMON_TO_REPAY 12 ACCRUEDINT -5)", CMO_ERRCHK_MODERATE, CMO_PARSE_DEAL_FILE, 0.0, 1.0},
      {"(IBR_PMT_FRAC 1.5)", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, 0.0, 1.0},
      {"(IBR_PMT_FRAC -0.5)", 0, CMO_PARSE_DEAL_FILE, 0.0, 0.0},
      {"(ACCRUEDINT 5)", 0, CMO_PARSE_DEAL_FILE, 0.0, 1.0},
      {"(STATUS \"SCHOOL\" NMON_TO_REPAY 12 ACCRUEDINT 5)", CMO_ERRCHK_EXTENDED, CMO_PARSE_DEAL_FILE, 5.0, 1.0},
      {"(INT_DEFER_FLAG YES)", CMO_ERRCHK_MODERATE, CMO_PARSE_DEAL_FILE, 0.0, 1.0},
      {"(INT_DEFER_FLAG YES)", CMO_ERRCHK_EXTENDED, CMO_PARSE_UPDATE_FILE, 0.0, 1.0},
  };
  for (const Case &c : cases) {
    StlClause l(c.text, c.level, c.file_kind);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_DOUBLE_EQ(l.s().pistl_accruedint, c.accruedint) << c.text;
    EXPECT_DOUBLE_EQ(l.s().pistl_ibr_pmt_frac, c.ibr_frac) << c.text;
  }
}

// The collateral keyword reaches the clause's reader.
TEST(StudentLoanClause, ThroughTheLineKeywords) {
  // WAC follows the clause to show that its reader stops at the closing parenthesis and leaves the
  // rest of the line to the keyword loop.
  StlClause l("STUDENT_LOAN (STATUS \"GRACE\" NMON_TO_REPAY 6) WAC 5");
  // Goes through the keyword reader instead of run(), which enters the clause reader directly and
  // would fail on the word STUDENT_LOAN, where it expects "(".
  ASSERT_EQ(l.land([&] {
    cm_pars_pool_keywords(&l.deal, &l.pip, 0, 1, nullptr, 'M', nullptr, nullptr, nullptr, nullptr,
                          CMO_PK_MODE_PLAIN);
  }), 0) << l.msg();
  EXPECT_EQ(l.s().pistl_status, CMO_STL_GRACE);
  EXPECT_DOUBLE_EQ(l.pip->pi_wac, 5.0);
}

} // namespace
