// OCMOADDLINFO_SET_PI_INFO on the loans of POOLSET: the request frame (missing pool, refused
// pools in their order, field codes that set nothing, the modified-collateral mark, delegation
// to the handle that owns the loan), the rate, servicing-fee and ARM-term fields on ARM steps
// hung on a loan here, the plain marks, the term and forbearance fields, and a run whose cash
// flows follow a changed rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/features/arm_stages.h"

namespace {

constexpr double kNoCap = 99999.0;

struct SetterDeal : RequestDeal {
  SetterDeal() : RequestDeal("POOLSET") {}
  // Sets field `field` of the loan with the inputs as they stand.
  int set(pool *pip, int field) {
    info().inpval_pip = pip;
    return ocmo_addl_info(d.h, OCMOADDLINFO_SET_PI_INFO, field);
  }
  int set_dbl(pool *pip, int field, double v, const char *formula = nullptr) {
    info().inpval_dbl = v;
    info().inpval_str = const_cast<char *>(formula);
    return set(pip, field);
  }
  int set_int(pool *pip, int field, int32_t v) {
    info().inpval_int = v;
    return set(pip, field);
  }
  void clear_inputs() { info() = OCMO_ADDL_INFO{}; }
  bool list_marked() { return cm_collat_run(d.deal()).collat_list_changed != 0; }
  // Hangs ARM steps with these index numbers on the loan: margin 2, life cap 11, life floor 1,
  // reset cap and floor 1, the other terms as a new record has them.
  void add_arm_steps(pool *pip, const std::vector<int32_t> &indexes) {
    pi_arm **tail = &pip->pi_armp;
    for (int32_t index : indexes) {
      pi_arm *a = cmo_alloc_record<pi_arm>(d.deal());
      ASSERT_NE(a, nullptr);
      cm_init_armp(a);
      a->piarm_index_code = index;
      a->piarm_margin = 2.0;
      a->piarm_life_cap = 11.0;
      a->piarm_life_floor = 1.0;
      a->piarm_reset_cap = a->piarm_reset_floor = 1.0;
      *tail = a;
      tail = &a->piarm_next;
    }
  }
  std::vector<pi_arm *> steps(pool *pip) {
    std::vector<pi_arm *> v;
    for (pi_arm *a = pip->pi_armp; a; a = a->piarm_next) v.push_back(a);
    return v;
  }
};

TEST(PoolSetter, NeedsAPool) {
  SetterDeal t;
  EXPECT_EQ(t.set(nullptr, SET_PI_GROSSRATE), 1);
  EXPECT_EQ(t.msg(), " requires ocmo_addl_infop->inpval_pip != NULL (96)");
  EXPECT_FALSE(t.list_marked());
}

// The refusals in their order: re-remic before component, component before TBA reinvestment.
// A refused pool keeps its rate and leaves the collateral list unmarked.
TEST(PoolSetter, RefusedPoolsInOrder) {
  const char *const kReremic =
      "OCMOADDLINFO_SET_PI_INFO could not be called for re-remic POOL_INFO ";
  const char *const kComponent =
      "OCMOADDLINFO_SET_PI_INFO could not be called for component loan ";
  const char *const kTba = "OCMOADDLINFO_SET_PI_INFO could be called for POOL_INFO from "
                           "reinvestment collateral only within ocmo_replace_buy_collat()";
  struct Case {
    bool reremic, component;
    uint8_t tba;
    const char *message; // NULL: set
  } cases[] = {
      {true, true, 1, kReremic},     {false, true, 1, kComponent}, {false, false, 1, kTba},
      {false, false, 2, nullptr}, // a TBA loan already bought is no reinvestment collateral
      {false, false, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message ? c.message : "set");
    SetterDeal t;
    pool *pip = t.loan("L1");
    static char child_deal; // stands for the child deal record behind a re-remic pool
    if (c.reremic) pip->pi_cmop = reinterpret_cast<cmo *>(&child_deal);
    pip->pi_component = c.component;
    cm_pars_make_loanattrp(t.d.deal(), pip)->la_tba = c.tba;
    const double net = pip->pi_wac;
    const int rc = t.set_dbl(pip, SET_PI_GROSSRATE, 9.0);
    pip->pi_cmop = nullptr;
    if (c.message) {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(t.msg(), c.message);
      EXPECT_DOUBLE_EQ(pip->pi_wac, net);
      EXPECT_FALSE(t.list_marked());
    } else {
      EXPECT_EQ(rc, 0) << t.msg();
      EXPECT_DOUBLE_EQ(pip->pi_wac, 9.0 - pip->pi_servfee);
      EXPECT_TRUE(t.list_marked());
    }
  }
}

// A TBA reinvestment pool may be set from inside the caller's replacement callback of its
// purchase, or once a run bought it (it lies behind the deal's own pools); such a set leaves the
// collateral list unmarked. Anywhere else it is refused.
TEST(PoolSetter, TbaReinvestmentPoolInsideItsPurchase) {
  const struct {
    bool inside_callback, bought_in_run;
    bool set;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.inside_callback) + std::to_string(c.bought_in_run));
    SetterDeal t;
    pool *own = t.loan("L1");
    pool *pip = t.loan("L2");
    cm_pars_make_loanattrp(t.d.deal(), pip)->la_tba = 1;
    cm_period_run(t.d.deal()).replace_buy_collat_running = c.inside_callback;
    if (c.bought_in_run) cm_collat_run(t.d.deal()).traded_after = own;
    const int rc = t.set_dbl(pip, SET_PI_GROSSRATE, 9.0);
    cm_period_run(t.d.deal()).replace_buy_collat_running = 0;
    cm_collat_run(t.d.deal()).traded_after = nullptr;
    EXPECT_EQ(rc, c.set ? 0 : 1) << t.msg();
    EXPECT_EQ(pip->pi_wac == 9.0 - pip->pi_servfee, c.set);
    EXPECT_FALSE(t.list_marked());
  }
}

// Field codes outside the table set nothing, answer 0 with every output unset and still mark
// the collateral list, so that the next run waits for the list to be replaced.
TEST(PoolSetter, CodesOutsideTheTableSetNothingButMarkTheList) {
  for (int field : {27, 127, 200, -1}) {
    SCOPED_TRACE(field);
    SetterDeal t;
    pool *pip = t.loan("L2");
    const double net = pip->pi_wac;
    EXPECT_EQ(t.set_dbl(pip, field, 3.0), 0);
    expect_all_unset(t.info());
    EXPECT_EQ(t.info().retval_msg, nullptr);
    EXPECT_DOUBLE_EQ(pip->pi_wac, net);
    EXPECT_TRUE(t.list_marked());
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(t.d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    EXPECT_NE(t.d.h->ocmo_run_stage, 4);
    EXPECT_EQ(t.d.last_error(),
              " OCMOADDLINFO_SET_PI_INFO had modified collat_list. Need to call "
              "ocmo_replace_collat_list() ");
  }
}

// The fields that need services not built yet name themselves; lease changes leave the
// collateral list unmarked.
TEST(PoolSetter, FieldsNotSupportedYet) {
  struct Case {
    int field;
    const char *message;
    bool marks;
  } cases[] = {
      {SET_PI_AMORT, "OCMOADDLINFO_SET_PI_INFO SET_PI_AMORT is not supported yet", true},
      {SET_PI_WB_INFO_LEASE, "OCMOADDLINFO_SET_PI_INFO SET_PI_WB_INFO_LEASE is not supported yet",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    SetterDeal t;
    EXPECT_EQ(t.set(t.loan("L1"), c.field), 1);
    EXPECT_EQ(t.msg(), c.message);
    EXPECT_EQ(t.list_marked(), c.marks);
  }
}

// A loan of another handle is set there: the field changes in that deal, a refusal's message
// lives in that deal's buffer, and this handle's list is not the one marked.
TEST(PoolSetter, ALoanOfAnotherHandleIsSetThere) {
  SetterDeal asking;
  SetterDeal owning;
  pool *theirs = owning.loan("L1");
  ASSERT_EQ(asking.set_dbl(theirs, SET_PI_GROSSRATE, 8.0), 0);
  EXPECT_DOUBLE_EQ(theirs->pi_wac, 8.0 - theirs->pi_servfee);
  EXPECT_TRUE(owning.list_marked());
  EXPECT_FALSE(asking.list_marked());
  EXPECT_EQ(asking.set_dbl(theirs, SET_PI_GROSSMARGIN, 1.0), 1);
  EXPECT_EQ(asking.info().retval_msg, owning.d.deal()->retval_buffs.msg);
  EXPECT_EQ(owning.info().retval_msg, nullptr) << "the owner's record is cleared";
}

// Gross rate: the net rate is the gross rate less the fee; the pre-modification copy takes the
// loan's rate and fee of before the first change only.
TEST(PoolSetter, GrossRateKeepsThePreModificationRateOnce) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  pip->pi_servfee = 0.25;
  pip->pi_wac = 6.25;
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.5), 0) << t.msg();
  EXPECT_DOUBLE_EQ(pip->pi_wac, 7.25);
  pool *premod = cm_get_unmodified_pip(t.d.deal(), pip, 0);
  ASSERT_NE(premod, nullptr);
  EXPECT_DOUBLE_EQ(premod->pi_wac, 6.25);
  EXPECT_DOUBLE_EQ(premod->pi_servfee, 0.25);
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 8.0), 0);
  EXPECT_DOUBLE_EQ(pip->pi_wac, 7.75);
  EXPECT_DOUBLE_EQ(premod->pi_wac, 6.25) << "the copy is taken once";

  // The pre-modification gross rate changes the copy only.
  ASSERT_EQ(t.set_dbl(pip, SET_PI_PREMOD_GROSSRATE, 5.0), 0);
  EXPECT_DOUBLE_EQ(premod->pi_wac, 4.75);
  EXPECT_DOUBLE_EQ(pip->pi_wac, 7.75);
}

// A gross-rate formula goes on the loan and on every ARM step but a STEPUP step; a formula of
// before the first change moves to the pre-modification copy, a later one is dropped; a
// formula that does not parse fails with the parser's message.
TEST(PoolSetter, GrossRateFormulas) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  t.add_arm_steps(pip, {1, -1, 2});
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0, "6.5 + 0.5"), 0) << t.msg();
  const cmpiserv *s = pip->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->cmpiserv_expr_grossrate, nullptr);
  EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO);
  EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_HAS_FORMULA);
  std::vector<pi_arm *> arm = t.steps(pip);
  ASSERT_NE(arm[0]->piarm_cmpiservp, nullptr);
  EXPECT_NE(arm[0]->piarm_cmpiservp->cmpiserv_expr_grossrate, nullptr);
  EXPECT_NE(arm[0]->piarm_cmpiservp->cmpiserv_expr_grossrate, s->cmpiserv_expr_grossrate)
      << "every step parses its own";
  EXPECT_EQ(arm[1]->piarm_cmpiservp, nullptr) << "the STEPUP step is left alone";
  EXPECT_NE(arm[2]->piarm_cmpiservp->cmpiserv_expr_grossrate, nullptr);

  // The pre-modification copy was taken by the first change, before this formula existed.
  const pool *premod = cm_get_unmodified_pip(t.d.deal(), pip, 0);
  ASSERT_NE(premod, nullptr);
  EXPECT_TRUE(!premod->pi_cmpiservp || !premod->pi_cmpiservp->cmpiserv_expr_grossrate);
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0), 0);
  EXPECT_EQ(pip->pi_cmpiservp->cmpiserv_expr_grossrate, nullptr) << "dropped";

  EXPECT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0, "6.5 +* ("), 1);
  EXPECT_NE(t.msg(), "<NULL>");
  EXPECT_EQ(t.set_dbl(pip, SET_PI_CURPMT, 1234.5), 0) << "the next request works";
  EXPECT_DOUBLE_EQ(pip->pi_curpmt, 1234.5);
}

TEST(PoolSetter, GrossRateFormulaMovesToThePreModificationCopy) {
  SetterDeal t;
  pool *pip = t.loan("L2");
  ASSERT_EQ(t.set_dbl(pip, SET_PI_CURPMT, 0.0, "1000"), 0) << t.msg();
  cmpiserv *s = pip->pi_cmpiservp;
  s->cmpiserv_expr_grossrate = s->cmpiserv_expr_curpmt; // the loan's own rate formula
  s->cmpiserv_expr_curpmt = nullptr;
  const exprp formula = s->cmpiserv_expr_grossrate;
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0), 0) << t.msg();
  EXPECT_EQ(s->cmpiserv_expr_grossrate, nullptr);
  const pool *premod = cm_get_unmodified_pip(t.d.deal(), pip, 0);
  ASSERT_NE(premod->pi_cmpiservp, nullptr);
  EXPECT_EQ(premod->pi_cmpiservp->cmpiserv_expr_grossrate, formula);
}

TEST(PoolSetter, StepUpLoansTakeNoGrossRateFormula) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  t.add_arm_steps(pip, {-1});
  pip->pi_armp->arm_stepup = 1;
  const double net = pip->pi_wac;
  EXPECT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0, "7"), 1);
  EXPECT_EQ(t.msg(),
            "OCMOADDLINFO_SET_PI_INFO SET_PI_GROSSRATE: STEPUP loans can't have gross rate "
            "formulas");
  EXPECT_DOUBLE_EQ(pip->pi_wac, net);
  EXPECT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, 7.0), 0) << "a plain rate is taken";
}

// The servicing fee moves the net rate and the net ARM terms by its change; no life cap and a
// life floor of 0 stay as they are; the gross rate is unchanged.
TEST(PoolSetter, ServicingFeeMovesTheNetTerms) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  pip->pi_servfee = 0.25;
  pip->pi_wac = 6.25;
  t.add_arm_steps(pip, {1, 2, -1});
  std::vector<pi_arm *> arm = t.steps(pip);
  pi_arm *capped = arm[0], *open = arm[1], *stepup = arm[2];
  open->piarm_life_cap = kNoCap;
  open->piarm_life_floor = 0.0;
  ASSERT_EQ(t.set_dbl(pip, SET_PI_SERVFEE, 0.5), 0) << t.msg();
  EXPECT_DOUBLE_EQ(pip->pi_servfee, 0.5);
  EXPECT_DOUBLE_EQ(pip->pi_wac, 6.0);
  EXPECT_DOUBLE_EQ(pip->pi_wac + pip->pi_servfee, 6.5) << "gross unchanged";
  EXPECT_DOUBLE_EQ(capped->piarm_margin, 1.75);
  EXPECT_DOUBLE_EQ(capped->piarm_life_cap, 10.75);
  EXPECT_DOUBLE_EQ(capped->piarm_life_floor, 0.75);
  EXPECT_DOUBLE_EQ(open->piarm_margin, 1.75);
  EXPECT_DOUBLE_EQ(open->piarm_life_cap, kNoCap);
  EXPECT_DOUBLE_EQ(open->piarm_life_floor, 0.0);
  EXPECT_DOUBLE_EQ(stepup->piarm_margin, 2.0) << "STEPUP steps keep their terms";
}

// One value for every ARM step, or a vector whose last element serves the steps past its end;
// STEPUP steps are skipped but counted; margin, life cap and life floor are stored net.
TEST(PoolSetter, ArmTermsByStep) {
  struct Case {
    int field;
    double pi_arm::*term;
    bool net;
  } cases[] = {
      {SET_PI_GROSSMARGIN, &pi_arm::piarm_margin, true},
      {SET_PI_ARM_RESETCAP, &pi_arm::piarm_reset_cap, false},
      {SET_PI_ARM_RESETFLOOR, &pi_arm::piarm_reset_floor, false},
      {SET_PI_ARM_LIFECAP, &pi_arm::piarm_life_cap, true},
      {SET_PI_ARM_LIFEFLOOR, &pi_arm::piarm_life_floor, true},
      {SET_PI_ARM_INIT_PERCAP, &pi_arm::piarm_init_percap, false},
      {SET_PI_ARM_MAXNEGAM, &pi_arm::piarm_max_negam, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    SetterDeal t;
    pool *pip = t.loan("L1");
    pip->pi_servfee = 0.25;
    t.add_arm_steps(pip, {-1, 1, 1, 1, 1});
    std::vector<pi_arm *> arm = t.steps(pip);
    const double before = arm[0]->*c.term;
    double values[3] = {3.0, 4.0, 5.0};
    t.info().inpval_int = 3;
    t.info().inpval_ptr = values;
    ASSERT_EQ(t.set_dbl(pip, c.field, 0.0), 0) << t.msg();
    const double fee = c.net ? 0.25 : 0.0;
    EXPECT_DOUBLE_EQ(arm[0]->*c.term, before) << "STEPUP step";
    EXPECT_DOUBLE_EQ(arm[1]->*c.term, 4.0 - fee);
    EXPECT_DOUBLE_EQ(arm[2]->*c.term, 5.0 - fee);
    EXPECT_DOUBLE_EQ(arm[3]->*c.term, 5.0 - fee) << "the last element past the end";
    EXPECT_DOUBLE_EQ(arm[4]->*c.term, 5.0 - fee);

    t.info().inpval_ptr = nullptr; // one value for all
    ASSERT_EQ(t.set_dbl(pip, c.field, 99999.0), 0);
    for (size_t k = 1; k < arm.size(); ++k) EXPECT_DOUBLE_EQ(arm[k]->*c.term, 99999.0 - fee);
  }
}

// The ARM fields on a loan without ARM steps.
TEST(PoolSetter, ArmFieldsNeedAnArmLoan) {
  for (int field : {SET_PI_ARM_INDEX, SET_PI_GROSSMARGIN, SET_PI_ARM_RESETCAP,
                    SET_PI_ARM_RESETFLOOR, SET_PI_ARM_LIFECAP, SET_PI_ARM_LIFEFLOOR,
                    SET_PI_ARM_INIT_PERCAP, SET_PI_ARM_NTILLRESET, SET_PI_ARM_PAYM_NTILLRESET,
                    SET_PI_ARM_MAXNEGAM}) {
    SCOPED_TRACE(field);
    SetterDeal t;
    EXPECT_EQ(t.set_dbl(t.loan("L2"), field, 1.0, field == SET_PI_GROSSMARGIN ? "2" : nullptr),
              1);
    EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_PI_INFO: SET_PI_GROSSMARGIN/SET_PI_ARM_xxx could be "
                       "called only for ARM POOL_INFO ");
    const cmpiserv *serv = t.loan("L2")->pi_cmpiservp;
    EXPECT_TRUE(!serv || !serv->cmpiserv_expr_margin) << "refused before the formula";
  }
}

TEST(PoolSetter, ResetCountersOfTheFirstStepOnly) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  t.add_arm_steps(pip, {1, 1, 1});
  std::vector<pi_arm *> arm = t.steps(pip);
  for (pi_arm *a : arm) a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = 6;
  ASSERT_EQ(t.set_int(pip, SET_PI_ARM_NTILLRESET, 2), 0);
  ASSERT_EQ(t.set_int(pip, SET_PI_ARM_PAYM_NTILLRESET, 3), 0);
  EXPECT_EQ(arm[0]->piarm_ntill_intreset, 2);
  EXPECT_EQ(arm[0]->piarm_ntill_pmtreset, 3);
  for (size_t k = 1; k < arm.size(); ++k) {
    EXPECT_EQ(arm[k]->piarm_ntill_intreset, 6);
    EXPECT_EQ(arm[k]->piarm_ntill_pmtreset, 6);
  }
}

// The index number of every step: truncated from inpval_dbl or taken from a vector of ints;
// only the first step's number is checked against the deal's indexes, and a refused one is put
// back on that step alone.
TEST(PoolSetter, ArmIndex) {
  struct Case {
    int32_t first;    // the first step's index before
    double value;     // inpval_dbl
    int32_t expected; // the first step's index after
    std::vector<int32_t> later;
    int rc;
    const char *message;
  } cases[] = {
      {3, 12.9, 12, {12, 12}, 0, nullptr},
      {3, 450.0, 3, {450, 450}, 1, " SET_PI_ARM_INDEX: index 450 is not referenced "},
      {3, -999.0, -999, {-999, -999}, 0, nullptr}, // DUMMY: nothing to register
      {-1, 5.0, -1, {5, 5}, 1, " SET_PI_ARM_INDEX: index -1 is not referenced "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    SetterDeal t;
    pool *pip = t.loan("L1");
    t.add_arm_steps(pip, {c.first, 1, 1});
    EXPECT_EQ(t.set_dbl(pip, SET_PI_ARM_INDEX, c.value), c.rc);
    if (c.message) {
      EXPECT_EQ(t.msg(), c.message);
    }
    std::vector<pi_arm *> arm = t.steps(pip);
    EXPECT_EQ(arm[0]->piarm_index_code, c.expected);
    EXPECT_EQ(arm[1]->piarm_index_code, c.later[0]);
    EXPECT_EQ(arm[2]->piarm_index_code, c.later[1]);
  }
  SetterDeal t;
  pool *pip = t.loan("L1");
  t.add_arm_steps(pip, {1, 1, 1});
  int32_t numbers[2] = {7, 8};
  t.info().inpval_int = 2;
  t.info().inpval_ptr = numbers;
  ASSERT_EQ(t.set_dbl(pip, SET_PI_ARM_INDEX, 0.0), 0) << t.msg();
  std::vector<pi_arm *> arm = t.steps(pip);
  EXPECT_EQ(arm[0]->piarm_index_code, 7);
  EXPECT_EQ(arm[1]->piarm_index_code, 8);
  EXPECT_EQ(arm[2]->piarm_index_code, 8);
}

TEST(PoolSetter, NonPerformingAndClusterIndependence) {
  SetterDeal t;
  pool *pip = t.loan("L2");
  cm_free_cmpiserv(t.d.deal(), pip->pi_cmpiservp); // a loan without servicing record
  EXPECT_EQ(t.set_int(pip, SET_PI_CLUSTER_INDEPENDENT, 0), 0);
  EXPECT_EQ(pip->pi_cmpiservp, nullptr) << "clearing makes no record";
  EXPECT_EQ(t.set_int(pip, SET_PI_CLUSTER_INDEPENDENT, 2), 1);
  EXPECT_EQ(t.msg(),
            "OCMOADDLINFO_SET_PI_INFO SET_PI_CLUSTER_INDEPENDENT: inpval_int must be 0, 1");
  ASSERT_EQ(t.set_int(pip, SET_PI_CLUSTER_INDEPENDENT, 1), 0);
  ASSERT_NE(pip->pi_cmpiservp, nullptr);
  EXPECT_TRUE(pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_NO_CLUSTER);
  EXPECT_FALSE(pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO)
      << "a cluster mark needs no loan callback";
  ASSERT_EQ(t.set_int(pip, SET_PI_CLUSTER_INDEPENDENT, 0), 0);
  EXPECT_FALSE(pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_NO_CLUSTER);

  ASSERT_EQ(t.set_int(pip, SET_PI_NON_PERFORMING, -7), 0);
  EXPECT_EQ(pip->pi_cmpiservp->cmpiserv_non_performing, -7);
  EXPECT_TRUE(pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
}

// The admission chain of the term fields, one message form, in order.
TEST(PoolSetter, TermFieldsAdmission) {
  struct Case {
    int field;
    const char *name;
    void (*prepare)(SetterDeal &, pool *);
    const char *reason;
  } cases[] = {
      {SET_PI_REMTERM, "SET_PI_REMTERM",
       [](SetterDeal &t, pool *) { t.info().inpval_dbl = 0.5; }, "Invalid inpval_dbl value passed "},
      {SET_PI_WALA, "SET_PI_WALA",
       [](SetterDeal &t, pool *) { t.info().inpval_ptr = &t; }, "Invalid inpval_ptr value passed "},
      {SET_PI_BALLOON, "SET_PI_BALLOON",
       [](SetterDeal &t, pool *) { t.info().inpval_dbl = std::nan(""); },
       "Invalid inpval_dbl value passed "},
      {SET_PI_NOAMORT_MOS, "SET_PI_NOAMORT_MOS", [](SetterDeal &, pool *p) { p->pi_amort_type = 1; },
       "is allowed only for loans with pi_amort_type LOAN_AMORT_REGULAR or LOAN_AMORT_NONE "},
      {SET_PI_WALA, "SET_PI_WALA",
       [](SetterDeal &t, pool *p) { cm_malloc_pistlp(t.d.deal(), p); },
       "is not allowed for student loans"},
      {SET_PI_REMTERM, "SET_PI_REMTERM", [](SetterDeal &, pool *p) { p->pi_category = 11; },
       "is not allowed for termloans"},
      {SET_PI_BALLOON, "SET_PI_BALLOON",
       [](SetterDeal &t, pool *p) { cm_pars_make_loanattrp(t.d.deal(), p)->la_tba = 2; },
       "is not allowed for TBA loans"},
      {SET_PI_REMTERM, "SET_PI_REMTERM",
       [](SetterDeal &t, pool *p) { cm_get_piserv(t.d.deal(), p)->cmpiserv_pmts_per_year = 4; },
       "is not allowed for non-monthly loans"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    SetterDeal t;
    pool *pip = t.loan("L1");
    const int32_t remterm = pip->pi_remterm, wala = pip->pi_wala;
    c.prepare(t, pip);
    EXPECT_EQ(t.set_int(pip, c.field, 100), 1);
    EXPECT_EQ(t.msg(), std::string("OCMOADDLINFO_SET_PI_INFO ") + c.name + ": " + c.reason);
    EXPECT_EQ(pip->pi_remterm, remterm);
    EXPECT_EQ(pip->pi_wala, wala);
  }
}

TEST(PoolSetter, TermsBalloonAndInterestOnlyMonths) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  ASSERT_EQ(t.set_int(pip, SET_PI_REMTERM, 300), 0) << t.msg();
  EXPECT_EQ(pip->pi_remterm, 300);
  ASSERT_EQ(t.set_int(pip, SET_PI_WALA, 40), 0) << t.msg();
  EXPECT_EQ(pip->pi_wala, 40);

  // A balloon after the loan's age cannot move to or before that age.
  pip->pi_balloon = 120;
  EXPECT_EQ(t.set_int(pip, SET_PI_BALLOON, 40), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_PI_INFO SET_PI_BALLOON: is not allowed to set pi_balloon "
                     "= 40 <= pi_wala = 40 ");
  ASSERT_EQ(t.set_int(pip, SET_PI_BALLOON, 41), 0);
  EXPECT_EQ(pip->pi_balloon, 41);
  pip->pi_balloon = 0;
  ASSERT_EQ(t.set_int(pip, SET_PI_BALLOON, 10), 0) << "no balloon: any month";
  EXPECT_EQ(pip->pi_balloon, 10);

  // Only a loan with interest-only months can have them changed, to 0 as well.
  pip->pi_noamort_mos = 0;
  EXPECT_EQ(t.set_int(pip, SET_PI_NOAMORT_MOS, 12), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_PI_INFO SET_PI_NOAMORT_MOS: is not allowed for loans with "
                     "pi_noamort_mos = 0 ");
  pip->pi_noamort_mos = 60;
  ASSERT_EQ(t.set_int(pip, SET_PI_NOAMORT_MOS, 0), 0);
  EXPECT_EQ(pip->pi_noamort_mos, 0);
}

// The first forbearance amount fixes the amount under the deal's treatment; later amounts only
// scale it.
TEST(PoolSetter, ForbearanceAmount) {
  SetterDeal t;
  pool *pip = t.loan("L1");
  EXPECT_EQ(t.set_dbl(pip, SET_PI_FORBEARANCE_AMT, 1000.0), 1);
  EXPECT_EQ(t.msg(), "SET_PI_FORBEARANCE_AMT can't be set on deal without loss");
  t.d.deal()->losses_flag = 1;

  ASSERT_EQ(t.set_dbl(pip, SET_PI_FORBEARANCE_AMT, 0.0), 0);
  ASSERT_NE(pip->pi_cmpiservp, nullptr);
  EXPECT_DOUBLE_EQ(pip->pi_cmpiservp->serv_forb_amount, 0.0) << "no amount: nothing set";
  EXPECT_TRUE(pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);

  struct Step {
    double value, amount, factor;
  } steps[] = {{1000.0, 1000.0, 1.0}, {500.0, 1000.0, 0.5}, {-10.0, 1000.0, 0.0}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.value);
    ASSERT_EQ(t.set_dbl(pip, SET_PI_FORBEARANCE_AMT, s.value), 0);
    EXPECT_DOUBLE_EQ(pip->pi_cmpiservp->serv_forb_amount, s.amount);
    EXPECT_DOUBLE_EQ(pip->pi_cmpiservp->serv_forb_factor, s.factor);
  }
  EXPECT_DOUBLE_EQ(pip->pi_cmpiservp->serv_forb_nonpbal, 1000.0) << "treatment 2 by default";

  SetterDeal u;
  u.d.deal()->losses_flag = 1;
  u.d.deal()->coll.forb_default_treatment = 1;
  ASSERT_EQ(u.set_dbl(u.loan("L1"), SET_PI_FORBEARANCE_AMT, 250.0), 0);
  EXPECT_DOUBLE_EQ(u.loan("L1")->pi_cmpiservp->serv_forb_loss, 250.0);
}

// A rate changed between runs changes the cash flows of the next run: the pool's net interest
// of the first period follows its new net rate. The loan is one that no handle owns, which the
// collateral list may change without a replacement.
TEST(PoolSetter, AChangedRateChangesTheNextRun) {
  SetterDeal t;
  auto first_interest = [&t]() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(t.d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    EXPECT_EQ(t.d.h->ocmo_run_stage, 4) << t.d.last_error();
    return t.d.deal()->v_groups[0]->run.gp_mb.mb_vinterest[1];
  };
  pool *pip = t.loan("L1");
  const double before = first_interest();
  const double net = pip->pi_wac;
  pip->pi_ocmop = nullptr;
  ASSERT_EQ(t.set_dbl(pip, SET_PI_GROSSRATE, net + pip->pi_servfee + 1.2), 0) << t.msg();
  EXPECT_FALSE(t.list_marked());
  const double after = first_interest();
  // L1's balance earns 1.2 percent a year more in the first month.
  EXPECT_NEAR(after - before, pip->pi_origbal * pip->pi_factor * 1.2 / 1200.0, 1e-6);
}

} // namespace
