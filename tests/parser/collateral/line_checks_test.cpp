// The closing checks of a collateral line: ARM loans in UNMODIFIED groups, reverse-mortgage
// percentages, the age of scheduled update lines, negative amortisation without rules, zero
// original balance (TBA loans and structured deals among them, the pending message), matured
// update lines, the deal's term maxima with the 1200 and 960 month limits (servicing exemption,
// arrearage and prefund terms), the first ARM pool, and the write-back of the section slots.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/loan_data.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/student_loan.h"
#include "deal/items/tolerances.h"
#include "parser/collateral/line_checks.h"
#include "parser/records/deal_texts.h"
#include "support/taking_trap.h"

namespace {

// A completed live loan: terms set, no balloon.
pool *loan(CollatDeal &d, int32_t remterm, double factor = 1.0, double origbal = 1000) {
  pool *pip = d.add_pool(0, factor, origbal, "L1");
  pip->pi_remterm = remterm;
  pip->pi_bv_remterm = remterm;
  pip->pi_origterm = remterm + 10;
  pip->pi_wala = pip->pi_bv_wala = 10;
  return pip;
}

int check(CollatDeal &d, pool *pip, int32_t kind = 'M', const pool *prev = nullptr) {
  cm_line_check_args a;
  a.pip = pip;
  a.line_kind = kind;
  a.prev_pip = prev;
  a.is_new = prev ? 0 : 1;
  return d.land([&] { cm_pars_collat_line_checks(&d.deal, a); });
}

// Feature records whose fields come with their own keywords: the checks read only whether the
// servicing record has one, so a marker stands for it and is taken off before the pool is freed.
struct FeatureMarker {
  pool *pip;
  char marker = 0;
  FeatureMarker(CollatDeal &d, pool *p) : pip(p) { cm_malloc_piservp(&d.deal, pip); }
  void reverse_mortgage() { pip->pi_cmpiservp->cmpiserv_pirmlp = reinterpret_cast<pirml *>(&marker); }
  ~FeatureMarker() {
    pip->pi_cmpiservp->cmpiserv_pirmlp = nullptr;
  }
  FeatureMarker(const FeatureMarker &) = delete;
  FeatureMarker &operator=(const FeatureMarker &) = delete;
};

TEST(LineChecks, RemainingTermLimits) {
  const struct {
    int32_t remterm;
    int32_t level;
    const char *country;
    bool exempt; // the servicing record exempts the loan from the 960 check
    const char *message; // "" none
  } cases[] = {
      {1200, 0, "", false, ""},
      {1201, 0, "", false,
       "For deal TESTDEAL loan L1 remaining term 1201 exceeds max limit: 1200"},
      {1201, 0, "", true, "For deal TESTDEAL loan L1 remaining term 1201 exceeds max limit: 1200"},
      {961, 10, "", false, "For deal TESTDEAL loan L1 remaining term 961 exceeds allowed max 960"},
      {961, 10, "USA", false,
       "For deal TESTDEAL loan L1 remaining term 961 exceeds allowed max 960"},
      {961, 10, "GBR", false, ""},
      {961, 10, "", true, ""},
      {961, 1, "", false, ""},
      {960, 10, "", false, ""},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    d.deal.hdr.deal_texts[CMO_TEXT_COUNTRY] = c.country;
    pool *pip = loan(d, c.remterm);
    if (c.exempt) {
      cm_malloc_piservp(&d.deal, pip);
      pip->pi_cmpiservp->serv_no_remterm_check = 1;
    }
    check(d, pip);
    if (*c.message) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.remterm;
      EXPECT_EQ(trap.messages[0], c.message);
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.remterm << " " << c.country;
    }
    EXPECT_EQ(d.deal.coll.max_remterm, c.remterm);
    EXPECT_EQ(d.deal.coll.max_origterm, c.remterm + 10);
  }
}

// The book-value remaining term lifts the deal's maximum past the limit too.
TEST(LineChecks, BookValueTermLiftsTheMaximum) {
  CollatDeal d;
  pool *pip = loan(d, 360);
  pip->pi_bv_remterm = 1300;
  EXPECT_NE(check(d, pip), 0);
  EXPECT_EQ(d.text(), "For deal TESTDEAL loan L1 remaining term 1300 exceeds max limit: 1200");
}

// Paid-down pools raise no maximum; an EQUITY asset with factor 0 does.
TEST(LineChecks, MaximaOfLivePoolsOnly) {
  CollatDeal paid;
  check(paid, loan(paid, 2000, 0.0));
  EXPECT_EQ(paid.deal.coll.max_remterm, 0);
  CollatDeal equity;
  pool *pip = loan(equity, 300, 0.0);
  pip->pi_category = 10;
  check(equity, pip);
  EXPECT_EQ(equity.deal.coll.max_remterm, 300);
}

// Balloons: the months to balloon are at least 1.
TEST(LineChecks, BalloonMaxima) {
  CollatDeal d;
  pool *pip = loan(d, 300);
  pip->pi_balloon = 60;
  pip->pi_wala = pip->pi_bv_wala = 70;
  check(d, pip);
  EXPECT_EQ(d.deal.coll.max_balloon, 60);
  EXPECT_EQ(d.deal.coll.max_mos_to_balloon, 1);
  pool *second = loan(d, 300);
  second->pi_balloon = 120;
  second->pi_wala = 10;
  second->pi_bv_wala = 30;
  check(d, second);
  EXPECT_EQ(d.deal.coll.max_mos_to_balloon, 110);
}

// A factor without an original balance is cleared whether or not the message is raised; a C
// line's USE_ALL marker keeps its factor.
TEST(LineChecks, ZeroOriginalBalance) {
  for (int32_t level : {0, 12}) {
    CollatDeal d(level);
    TakingTrap trap(&d.deal, true);
    pool *pip = loan(d, 100, 0.5, 0);
    check(d, pip);
    EXPECT_EQ(pip->pi_factor, 0.0) << level;
    EXPECT_EQ(trap.took("Loan L1 has zero origbal but non-zero factor"), level == 12);
  }
  CollatDeal d(12);
  pool *child = loan(d, 100, 0.5, -1.0);
  EXPECT_EQ(check(d, child, 'C'), 0);
  EXPECT_EQ(child->pi_factor, 0.5);
}

// A TBA loan, plain or BOUGHT, without an original balance gets 1.0 and keeps its factor.
TEST(LineChecks, TbaLoanWithoutOriginalBalance) {
  for (uint8_t mark : {1, 2}) {
    CollatDeal d(12);
    TakingTrap trap(&d.deal, true);
    pool *pip = loan(d, 100, 0.5, 0);
    cm_pars_make_loanattrp(&d.deal, pip)->la_tba = mark;
    check(d, pip);
    EXPECT_EQ(pip->pi_origbal, 1.0) << int(mark);
    EXPECT_EQ(pip->pi_factor, 0.5) << int(mark);
    EXPECT_TRUE(trap.messages.empty()) << int(mark);
  }
}

// The first ARM pool marks the deal and gives the groups their due-basis vectors; the
// settings' clear bit leaves no ARM record.
TEST(LineChecks, ArmRecords) {
  CollatDeal d;
  cm_setup_group(&d.deal, 0);
  pool *arm = loan(d, 100);
  arm->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
  check(d, arm);
  EXPECT_EQ(d.deal.coll.has_arm_collat, 1);
  EXPECT_NE(d.deal.v_groups[0]->run.GP_vbal_due, nullptr) << "the groups' due-basis vectors";
  EXPECT_NE(arm->pi_armp, nullptr);
  CollatDeal cleared;
  OCMOMISC_ALTERCOLLAT alter{};
  alter.altc_clear_arm_params = 4096;
  cleared.deal.cmo_altercollatp = &alter;
  pool *gone = loan(cleared, 100);
  gone->pi_armp = cmo_alloc_record<pi_arm>(&cleared.deal);
  check(cleared, gone);
  EXPECT_EQ(gone->pi_armp, nullptr);
  EXPECT_EQ(cleared.deal.coll.has_arm_collat, 0);
  cleared.deal.cmo_altercollatp = nullptr;
}

// An indexed ARM loan in a group whose UNMODIFIED loan information the deal's formulas read is
// reported at MODERATE, once however many groups are marked; a step-rate loan (index -1), an
// unmarked group, a deal that reads no UNMODIFIED information and a lower level pass.
TEST(LineChecks, ArmLoanInUnmodifiedGroup) {
  const char *kMessage =
      "For deal TESTDEAL loan L1 ARM not allowed for deal that uses UNMODIFIED loan info";
  const struct {
    int32_t level;
    bool deal_uses;
    int32_t piarm_index_code;
    int32_t pool_group;
    bool mark_1, mark_2;
    bool reported;
  } cases[] = {
      {10, true, 3, 1, true, false, true},
      {10, true, 3, 1, true, true, true},
      {10, true, 3, 2, true, false, false},
      {10, true, -1, 1, true, false, false},
      {10, false, 3, 1, true, false, false},
      {1, true, 3, 1, true, false, false},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    for (int32_t g : {1, 2}) cm_setup_group(&d.deal, g);
    d.deal.v_groups[1]->um_used = c.mark_1;
    d.deal.v_groups[2]->um_used = c.mark_2;
    d.deal.items.uses_coll_um = c.deal_uses;
    pool *pip = loan(d, 100);
    pip->pi_groupno = c.pool_group;
    pip->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
    pip->pi_armp->piarm_index_code = c.piarm_index_code;
    check(d, pip);
    ASSERT_EQ(trap.messages.size(), c.reported ? 1u : 0u) << c.level << " " << c.pool_group;
    if (c.reported) {
      EXPECT_EQ(trap.messages[0], kMessage);
    }
  }
}

// A reverse mortgage pays principal and interest at one percentage: a second one is replaced,
// reported at SERIOUS only for a pool with a factor.
TEST(LineChecks, ReverseMortgagePercentages) {
  const char *kMessage = "For deal TESTDEAL REVERSE_MORTGAGE loan L1 different PCT principal and "
                         "interest are not supported";
  const struct {
    double pct, int_pct, factor;
    int32_t level;
    bool reverse;
    bool reported;
    double int_pct_after;
  } cases[] = {
      {100, 50, 1.0, 1, true, true, 100},   {100, 50, 0.0, 1, true, false, 100},
      {100, 50, 1.0, 0, true, false, 100},  {80, 80, 1.0, 1, true, false, 80},
      {100, 50, 1.0, 1, false, false, 50},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    pool *pip = loan(d, 100, c.factor);
    pip->pi_pct = c.pct;
    pip->pi_int_pct = c.int_pct;
    FeatureMarker features(d, pip);
    if (c.reverse) features.reverse_mortgage();
    check(d, pip);
    EXPECT_EQ(trap.took(kMessage), c.reported) << c.pct << " " << c.factor << " " << c.level;
    EXPECT_EQ(pip->pi_int_pct, c.int_pct_after);
    EXPECT_EQ(pip->pi_pct, c.pct);
  }
}

// An update line of an AMORT SCHEDULE loan must give the deal file's age moved on to the
// collateral start period: deal-file age 10 and start period 4 expect 13. The age is reported
// (SERIOUS, LIGHT for an update file over a year old), never changed; an unset age counts 0.
TEST(LineChecks, ScheduledUpdateLineAge) {
  const struct {
    int32_t line_wala; // CMO_PI_UNSET_INT: the line gave none
    uint8_t amort_type;
    double factor;
    int32_t cdu_date;
    int32_t level;
    const char *message; // "" none
    int32_t wala_after;
  } cases[] = {
      {13, 3, 1.0, 20990101, 1, "", 13},
      {12, 3, 1.0, 20990101, 1, "Bad CDU wala of 12 for loan L1, expected 13 from REAL_COLLAT", 12},
      {CMO_PI_UNSET_INT, 3, 1.0, 20990101, 1,
       "Bad CDU wala of 0 for loan L1, expected 13 from REAL_COLLAT", 0},
      {12, 3, 0.0, 20990101, 1, "", 12},
      {12, 0, 1.0, 20990101, 1, "", 12},
      {12, 3, 1.0, 20000101, 1, "", 12}, // an old update file: LIGHT, below the deal's level
      {12, 3, 1.0, 20000101, 20, "Bad CDU wala of 12 for loan L1, expected 13 from REAL_COLLAT",
       12},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    d.deal.clock.cdu_date = c.cdu_date;
    d.deal.clock.startper = 4;
    pool prev{};
    prev.pi_pars_wala = 10;
    pool *pip = loan(d, 100, c.factor);
    pip->pi_amort_type = c.amort_type;
    pip->pi_pars_wala = c.line_wala;
    check(d, pip, 'M', &prev);
    if (*c.message) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.line_wala << " " << c.cdu_date;
      EXPECT_EQ(trap.messages[0], c.message);
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.line_wala << " " << c.cdu_date;
    }
    EXPECT_EQ(pip->pi_pars_wala, c.wala_after);
  }
  CollatDeal d(1); // a deal-file line has no snapshot: nothing to compare with
  pool *pip = loan(d, 100);
  pip->pi_amort_type = 3;
  pip->pi_pars_wala = CMO_PI_UNSET_INT;
  EXPECT_EQ(check(d, pip), 0);
  EXPECT_EQ(pip->pi_pars_wala, CMO_PI_UNSET_INT);
}

// A loan that can amortise negatively is reported at LIGHT when the deal has no rules for it:
// not with a payment cap of 50 or more, a NEGAM tolerance of 100, negative-amortisation rules,
// the not-at-trading-accuracy mark, no factor, or a level below LIGHT.
TEST(LineChecks, NegamWithoutRules) {
  const char *kMessage = "Loan L1 can negam ( reset freq = 12, 60, N till reset = 3, 15, pmt cap "
                         "= 8 ) but there are no payrules to handle the negam - possibly an error.";
  enum Variation { kPlain, kCap50, kTolerance100, kNegamRules, kNotAccurate, kNoFactor, kNoFlag,
                   kLowLevel };
  for (Variation v : {kPlain, kCap50, kTolerance100, kNegamRules, kNotAccurate, kNoFactor, kNoFlag,
                      kLowLevel}) {
    CollatDeal d(v == kLowLevel ? 12 : 20);
    TakingTrap trap(&d.deal, true);
    pool *pip = loan(d, 100, v == kNoFactor ? 0.0 : 1.0);
    pi_arm *arm = pip->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
    arm->piarm_index_code = 3;
    arm->piarm_intreset_freq = 12;
    arm->piarm_pmtreset_freq = 60;
    arm->piarm_ntill_intreset = 3;
    arm->piarm_ntill_pmtreset = 15;
    arm->piarm_pmt_cap = v == kCap50 ? 50 : 8.25;
    arm->piarm_negam = v == kNoFlag ? 0 : 1;
    cmo_tolerance tol;
    tol.tol_value = 100;
    if (v == kTolerance100) d.deal.tol.cmo_tolerances[CMO_TOL_NEGAM] = &tol;
    d.deal.sect.cmo_has_negam_alloc = v == kNegamRules;
    d.deal.hdr.not_at_trading_accuracy_mark = v == kNotAccurate;
    check(d, pip);
    d.deal.tol.cmo_tolerances[CMO_TOL_NEGAM] = nullptr;
    EXPECT_EQ(trap.took(kMessage), v == kPlain) << v;
  }
}

// Without an original balance a structured deal in mode 2 gets 1.0 like a TBA loan; a deal that
// collects its errors keeps the first zero-balance message pending, raises nothing and still
// clears the factor.
TEST(LineChecks, ZeroOriginalBalanceStructuredAndCollected) {
  CollatDeal structured(12);
  structured.deal.coll.structuring_mode = 2;
  pool *pip = loan(structured, 100, 0.5, 0);
  EXPECT_EQ(check(structured, pip), 0);
  EXPECT_EQ(pip->pi_origbal, 1.0);
  EXPECT_EQ(pip->pi_factor, 0.5);

  CollatDeal d(12);
  TakingTrap trap(&d.deal, true);
  d.deal.coll.collect_errors = 1;
  pool *first = loan(d, 100, 0.5, 0);
  check(d, first);
  pool *second = d.add_pool(0, 0.25, 0, "L2");
  second->pi_remterm = second->pi_bv_remterm = 100;
  check(d, second);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_EQ(d.deal.coll.pending_msg, "Loan L1 has zero origbal but non-zero factor");
  EXPECT_EQ(first->pi_factor, 0.0);
  EXPECT_EQ(second->pi_factor, 0.0);

  CollatDeal low(1); // the check is below the deal's level: nothing kept, the factor cleared
  low.deal.coll.collect_errors = 1;
  pool *quiet = loan(low, 100, 0.5, 0);
  check(low, quiet);
  EXPECT_TRUE(low.deal.coll.pending_msg.empty());
  EXPECT_EQ(quiet->pi_factor, 0.0);
}

// An update line of a loan at its end (line WALA equal to the original term, remaining term at
// most 1) whose MAT_DATE loan-data item lies before the update ages from that date: matured on
// 15 October 2023 and updated on 15 January 2024, it is 3 months past its term of 360. A loan
// without the item, a new line, a prefunded loan and a loan with 2 months left keep the ages
// the positional fields gave.
TEST(LineChecks, MaturedUpdateLine) {
  const struct {
    bool loandata;
    int is_new;
    uint8_t gtpm_kind;
    int32_t remterm;
    int32_t age;
  } cases[] = {
      {true, 0, 0, 1, 363},  {true, 0, 0, 0, 363},  {false, 0, 0, 1, 359},
      {true, 1, 0, 1, 359}, {true, 0, 4, 1, 359}, {true, 0, 0, 2, 359},
  };
  for (const auto &c : cases) {
    CollatDeal d;
    d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    d.deal.clock.cdu_date = 20240115;
    pool prev{};
    pool *pip = loan(d, c.remterm);
    pip->pi_origterm = 360;
    pip->pi_pars_wala = pip->pi_wala = pip->pi_bv_wala = 359;
    pip->pi_gtpm_kind = c.gtpm_kind;
    if (c.loandata) {
      cmo_loandata_item *e = cmo_addto_pi_loandata_ext_list(&d.deal, pip, "MAT_DATE");
      e->ld.ld_numeric = 1;
      e->ld.ld_value = 20231015;
    }
    cm_line_check_args a;
    a.pip = pip;
    a.line_kind = 'M';
    a.prev_pip = c.is_new ? nullptr : &prev;
    a.is_new = c.is_new;
    a.line_wala = a.line_age = 360;
    d.land([&] { cm_pars_collat_line_checks(&d.deal, a); });
    const auto why = [&] {
      return std::to_string(c.loandata) + std::to_string(c.is_new) +
             std::to_string(c.gtpm_kind) + std::to_string(c.remterm);
    };
    EXPECT_EQ(pip->pi_pars_wala, c.age) << why();
    EXPECT_EQ(pip->pi_wala, c.age) << why();
    EXPECT_EQ(pip->pi_bv_wala, c.age) << why() << ": the line's age is its WALA";
  }
}

// The servicing record's terms lift the deal's horizons: an arrearage term past 1200 is fatal; a
// prefunded balloon loan adds its prefund months to the balloon maxima, unless it is read from a
// REAL_COLLAT deal file that an update file will restate; a student-loan record needs its
// extension periods, which are not built yet.
TEST(LineChecks, ServicingTermsLiftTheMaxima) {
  CollatDeal arrears;
  pool *pip = loan(arrears, 300);
  cm_malloc_piservp(&arrears.deal, pip);
  pip->pi_cmpiservp->cmpiserv_arrearagep = cmo_alloc_record<cmpiserv_arrearage>(&arrears.deal);
  pip->pi_cmpiservp->cmpiserv_arrearagep->arr_remterm = 1250;
  EXPECT_NE(check(arrears, pip), 0);
  EXPECT_EQ(arrears.text(), "For deal TESTDEAL loan L1 remaining term 1250 exceeds max limit: 1200");

  for (bool restated : {false, true}) {
    CollatDeal d;
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    d.deal.hdr.real_collat = restated;
    d.deal.coll.latest_cdu_found = restated;
    pool *balloon = loan(d, 300);
    balloon->pi_balloon = 120;
    balloon->pi_wala = balloon->pi_bv_wala = 20;
    cm_malloc_piservp(&d.deal, balloon);
    balloon->pi_cmpiservp->cmpiserv_prefund_nmos = 3;
    EXPECT_EQ(check(d, balloon), 0);
    EXPECT_EQ(d.deal.coll.max_balloon, restated ? 120 : 123);
    EXPECT_EQ(d.deal.coll.max_mos_to_balloon, restated ? 100 : 103);
  }

  // A student loan under the interest subsidy paid quarterly can still be owed subsidy three
  // months and a full payment lag after its last payment.
  CollatDeal student;
  pool *stl = loan(student, 300);
  pistl *s = cm_malloc_pistlp(&student.deal, stl);
  ASSERT_NE(s, nullptr);
  s->pistl_isp = 1;
  s->pistl_isp_pay_period = 3;
  EXPECT_EQ(check(student, stl), 0) << student.text();
  EXPECT_EQ(student.deal.coll.max_remterm, 315);
}

TEST(LineChecks, SlotsWrittenBackWithinASection) {
  CollatDeal d;
  pool *pip = loan(d, 100);
  pool *tail = nullptr, *phase = nullptr;
  cm_line_check_args a;
  a.pip = pip;
  a.line_kind = 'M';
  a.with_phase = 1;
  a.tailpp = &tail;
  a.phasepp = &phase;
  a.tail = pip;
  a.phase = pip;
  d.land([&] { cm_pars_collat_line_checks(&d.deal, a); });
  EXPECT_EQ(tail, pip);
  EXPECT_EQ(phase, pip);
}

} // namespace
