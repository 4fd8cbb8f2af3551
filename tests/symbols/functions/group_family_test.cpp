// The group family of the deal functions on groups 1 and 2 of a small item model, with group
// queries that stand for the collateral: group g's loss of type t accumulated is 10 g + t, its
// loss limit 100 g + t, its excess interest rate g + 2 and amount 1000 g, its minimum rate 0.5 g,
// its rate items 7 g + item and its balance at the start of the period as the case sets it;
// its weighted rate is 4 + 2 g on that balance (6 and 8), its master servicing rate 0.25 g and
// amount 50 g, its master trust fee item 7 g.
#include "symbols/functions/group_family.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "deal/input/temp_buffers.h"
#include "deal/items/classes.h"
#include "deal/items/group_fields.h"
#include "deal/items/item_model.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/group_fcn_services.h"

namespace {

using ::testing::HasSubstr;

// (gross, margin, basis) of a weighted rate query.
using RateCodes = std::tuple<int32_t, int32_t, int32_t>;

struct FakeQueries {
  static std::map<int32_t, double> prev_bal, delinq_override;
  static std::vector<RateCodes> rate_codes;
  cm_group_fcn_services q;
  FakeQueries() {
    prev_bal = {{1, 100}, {2, 300}};
    delinq_override.clear();
    rate_codes.clear();
    q.loss_accum = [](cmop, int32_t type, int32_t g) {
      if (type == 0 && delinq_override.count(g)) return delinq_override[g];
      return 10.0 * g + type;
    };
    q.set_loss_accum = [](cmop, int32_t g, double v) { delinq_override[g] = v; };
    q.loss_limit = [](cmop, int32_t type, int32_t g) { return 100.0 * g + type; };
    q.excessint = [](cmop, int32_t g, int32_t as_rate) { return as_rate ? g + 2.0 : 1000.0 * g; };
    q.prev_bal = [](cmop, int32_t g) { return prev_bal[g]; };
    q.min_rate = [](cmop, int32_t g) { return 0.5 * g; };
    q.rate_misc_lagmon = [](cmop, int32_t g, int32_t, int32_t item, int32_t) {
      return 7.0 * g + item;
    };
    q.coll_rate = [](cmop, int32_t g, int32_t gross, int32_t margin, int32_t basis,
                     double *rate_sum, double *weight_sum) {
      rate_codes.emplace_back(gross, margin, basis);
      if (prev_bal[g] < 0.0005) return;
      *weight_sum += prev_bal[g];
      *rate_sum += (4.0 + 2 * g) * prev_bal[g];
    };
    q.masttrust_fee = [](cmop, int32_t g, int32_t amount, int32_t kind) {
      if (kind != 1) return -1.0;
      return amount ? 50.0 * g : 0.25 * g;
    };
    q.coll_i_misc = [](cmop, int32_t code, int32_t g, int32_t lag) {
      return code == 14 && lag == 0 ? 7.0 * g : -1.0;
    };
    q.grp_cash = [](cmop, int32_t g, double *out) {
      if (out) *out = -1; // the family asks for no income
      return 400.0 * g;
    };
    cm_install_group_fcn_services(&q);
  }
  ~FakeQueries() { cm_install_group_fcn_services(nullptr); }
};
std::map<int32_t, double> FakeQueries::prev_bal, FakeQueries::delinq_override;
std::vector<RateCodes> FakeQueries::rate_codes;

struct GroupModel : ItemModel {
  GroupModel() : ItemModel("", 10) {
    add_group(1, "G1");
    add_group(2, "G2");
    deal.creator = &deal; // stands for a deal whose collateral is there
  }
  ~GroupModel() { deal.creator = nullptr; }
  int32_t fcn(const char *name) {
    const cmo_deal_names &n = cm_deal_names(&deal);
    for (int32_t i = n.fcn_start_grp; i < n.n_fcn_names; ++i)
      if (std::strcmp(n.fcn_names[i], name) == 0) return i;
    return -1;
  }
  double eval(const char *name, std::vector<double> args, int *jump, bool assign = false,
              double value = 0) {
    double v = -1;
    *jump = land([&] {
      v = cm_eval_fcn_grp(&deal, nullptr, fcn(name), args.data(),
                          static_cast<int32_t>(args.size()), assign, value);
    });
    return v;
  }
};

} // namespace

TEST(GroupFamily, ValuesOverGroups) {
  struct Case {
    const char *name;
    std::vector<double> args;
    std::function<void(cmo &)> set;
    double value;
    const char *reason;
  } cases[] = {
      {"GROUPNO", {2}, nullptr, 2, "the group number"},
      {"HAZARD_LOSS_ACCUM", {1, 2}, nullptr, 32, "11 + 21: summed over the groups"},
      {"FRAUD_LOSS_ACCUM", {2}, nullptr, 23, "loss type 3"},
      {"BANKRUPT_LOSS_ACCUM", {1}, nullptr, 12, "loss type 2"},
      {"DELINQ_LOSS_ACCUM", {1, 2}, nullptr, 30, "loss type 0"},
      {"HAZARD_RECOVER", {1, 2}, nullptr, 0, "whatever the groups hold"},
      {"xxxDELINQ_NET_LOSS", {2}, nullptr, 0, "likewise"},
      {"FRAUD_LIQUIDATE", {1}, nullptr, 0, "likewise"},
      {"HAZARD_LIMIT", {2}, nullptr, 201, "loss type 1's limit"},
      {"FRAUD_LIMIT", {1}, nullptr, 103, "loss type 3's limit"},
      {"EXCESS_INT_AMT", {1, 2}, nullptr, 3000, "amounts add up"},
      {"EXCESS_INT_RATE", {1, 2}, nullptr, (3 * 100 + 4 * 300) / 400.0,
       "rates weighed by the balances at the start of the period"},
      {"EXCESS_INT_RATE", {1, 2}, [](cmo &) { FakeQueries::prev_bal[1] = 0.01; }, 4,
       "a group of balance 0.01 does not weigh"},
      {"EXCESS_INT_RATE", {1, 2}, [](cmo &) { FakeQueries::prev_bal = {{1, 0.01}, {2, 0}}; }, 0,
       "no weight gives 0"},
      {"COLL_MIN_RATE", {2}, nullptr, 1, "the group's minimum rate"},
      {"COLL_NET_LIFECAP", {1}, nullptr, 9, "rate item 2"},
      {"COLL_REMTERM", {2}, nullptr, 17, "rate item 3"},
      {"COLL_NETRATE", {1, 2}, nullptr, 7.5, "(6 x 100 + 8 x 300) / 400"},
      {"COLL_GROSSMARGIN", {2}, nullptr, 8, "one group's rate"},
      {"COLL_NETRATE", {1, 2}, [](cmo &) { FakeQueries::prev_bal = {{1, 0.0004}, {2, 0}}; }, 0,
       "groups below the balance floor weigh nothing"},
      {"COLL_NETRATE", {1, 2},
       [](cmo &d) { d.run.use_unmodified_coupon_for_optint = 1; }, (11 * 100 + 18 * 300) / 400.0,
       "the coupon before modifications (item 4) on the start balance"},
      {"COLL_NETRATE", {1, 2},
       [](cmo &d) {
         d.run.use_unmodified_coupon_for_optint = 1;
         FakeQueries::prev_bal = {{1, 0}, {2, 0}};
       },
       0, "no weight gives 0 on the unmodified coupon too"},
      {"MASTER_SERV_RATE", {2}, [](cmo &d) { d.sect.cmo_has_master_serv_fee = 1; }, 0.5,
       "the master fee's rate"},
      {"MASTER_SERV_AMT", {2}, [](cmo &d) { d.sect.cmo_has_master_serv_fee = 1; }, 14,
       "the master trust fee item without a TRUSTEE_FEE"},
      {"MASTER_SERV_AMT", {2},
       [](cmo &d) { d.sect.cmo_has_master_serv_fee = d.sect.cmo_has_trustee_fee = 1; }, 100,
       "the master fee's amount with a TRUSTEE_FEE"},
  };
  for (const Case &c : cases) {
    FakeQueries fake;
    GroupModel m;
    if (c.set) c.set(m.deal);
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval(c.name, c.args, &jump), c.value) << c.name << ": " << c.reason;
    EXPECT_EQ(jump, 0) << c.name << ": " << m.msg();
  }
}

// COLLECTION adds the groups' cash of the period (400 g) and caps the running sum at the deal's
// collection amount after each group: a cap reached by group 2 is not undone by anything, and
// a later group cannot lift a sum that an earlier group capped.
TEST(GroupFamily, CollectionIsCappedAfterEachGroup) {
  struct Case {
    std::vector<double> args;
    double collected, value;
    const char *reason;
  } cases[] = {
      {{1, 2}, 5000, 1200, "400 + 800 below the deal's collection"},
      {{1, 2}, 1200, 1200, "exactly the collection"},
      {{1, 2}, 1000, 1000, "group 2 takes the sum over the collection: capped"},
      {{2}, 500, 500, "one group whose cash exceeds the collection gives the collection"},
      {{2, 1}, 700, 700, "capped at group 2; group 1's cash is capped again"},
      {{1, 2}, 0, 0, "no collection, nothing available"},
  };
  for (const Case &c : cases) {
    FakeQueries fake;
    GroupModel m;
    m.deal.creator = nullptr; // COLLECTION does not ask for the collateral section
    cm_period_run(&m.deal).cash_after_collection = c.collected;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval("COLLECTION", c.args, &jump), c.value) << c.reason;
    EXPECT_EQ(jump, 0) << c.reason << ": " << m.msg();
    EXPECT_DOUBLE_EQ(cm_deal_collection(&m.deal), c.collected) << "the system symbol's value";
  }
}

// Each weighted rate member asks the query with its codes, once a group.
TEST(GroupFamily, RateMembersAskTheirBasis) {
  struct Case {
    const char *name;
    RateCodes codes;
  } cases[] = {
      {"COLL_NETRATE", {0, 0, 0}},        {"COLL_GROSSRATE", {1, 0, 0}},
      {"COLL_NETMARGIN", {0, 1, 0}},      {"COLL_GROSSMARGIN", {1, 1, 0}},
      {"COLL_NETRATE_MTGDUE", {0, 0, 1}}, {"COLL_END_NETRATE", {0, 0, 2}},
  };
  for (const Case &c : cases) {
    FakeQueries fake;
    GroupModel m;
    for (int32_t g : {1, 2}) m.deal.v_groups[g]->gp_skip = 2; // ground groups
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval(c.name, {1, 2}, &jump), 7.5) << c.name;
    EXPECT_EQ(jump, 0) << c.name << ": " << m.msg();
    EXPECT_EQ(FakeQueries::rate_codes, std::vector<RateCodes>(2, c.codes)) << c.name;
  }
}

// Assigning to DELINQ_LOSS_ACCUM stores the override first and returns the accumulation read
// afterwards.
TEST(GroupFamily, AssignedDelinquencyAccumulation) {
  FakeQueries fake;
  GroupModel m;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("DELINQ_LOSS_ACCUM", {1}, &jump, true, 50), 50);
  EXPECT_DOUBLE_EQ(FakeQueries::delinq_override[1], 50);
  EXPECT_DOUBLE_EQ(m.eval("HAZARD_LOSS_ACCUM", {1}, &jump, true, 70), 11)
      << "only the delinquency accumulation takes an assignment";
  EXPECT_EQ(jump, 0) << m.msg();
}

TEST(GroupFamily, Errors) {
  struct Case {
    const char *name;
    std::vector<double> args;
    const char *message;
  } cases[] = {
      {"GROUPNO", {1, 2}, "GROUPNO() expects at most 1 args, but 2 passed"},
      {"HAZARD_LIMIT", {1, 2}, "HAZARD_LIMIT() expects at most 1 args, but 2 passed"},
      {"SHIFT%", {1, 2}, "SHIFT%() expects at most 1 args, but 2 passed"},
      {"SHIFT%", {1}, "group #1 (\"G1\")  \"SHIFT%\" schedule is not found"},
      {"MASTER_SERV_RATE", {1}, "! MASTER_SERVICING_FEE not yet defined"},
      {"MASTER_SERV_AMT", {1}, "! MASTER_SERVICING_FEE not yet defined"},
      {"COLL_END_NETRATE", {1}, "COLL_END_NETRATE for non-ground group 1 is not supported"},
      {"SHIFTR%", {1}, "Bad schedule # 2."},
      {"GROUP_NAME", {3}, "can't find GROUP# 3"},
  };
  for (const Case &c : cases) {
    FakeQueries fake;
    GroupModel m;
    int jump = 0;
    m.eval(c.name, c.args, &jump);
    EXPECT_NE(jump, 0) << c.message;
    EXPECT_THAT(m.msg(), HasSubstr(c.message));
  }
  FakeQueries fake;
  GroupModel m;
  m.deal.creator = nullptr;
  int jump = 0;
  m.eval("EXCESS_INT_AMT", {1}, &jump);
  EXPECT_NE(jump, 0) << "a collateral function before the collateral section";
  EXPECT_THAT(m.msg(), HasSubstr("Collateral section in CDI not yet parsed."));
  EXPECT_DOUBLE_EQ(m.eval("HAZARD_LOSS_ACCUM", {1}, &jump), 11)
      << "the loss accumulations do not ask for the collateral";
  cm_install_group_fcn_services(nullptr);
  m.eval("HAZARD_LOSS_ACCUM", {1}, &jump);
  EXPECT_NE(jump, 0) << "without the collateral's group queries";
  EXPECT_THAT(m.msg(), HasSubstr("CMOSYMBL: function \"HAZARD_LOSS_ACCUM\" is not supported yet"));
}

// CF_REINV_INCOME: group 0 is the deal's income without the root-list test; a root-list group
// (group 1 of a top class ROOTLIST over one member) its own; group 2 is no root-list group.
TEST(GroupFamily, ReinvestmentIncome) {
  GroupModel m;
  m.deal.reinv_income = 42;
  m.deal.v_groups[1]->gp_reinv_vals[0] = 7;
  m.deal.v_groups[2]->gp_reinv_vals[0] = 9;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("CF_REINV_INCOME", {0}, &jump), 42);
  EXPECT_EQ(jump, 0) << m.msg();
  classp member = m.add_class("M", {});
  classp top = m.add_class("TOP", {}, {member});
  top->class_distrib_class = CMO_DISTRIB_ROOTLIST;
  m.deal.items.cmo_root_classp = top;
  m.deal.grp.cmo_root_kind = CMO_ROOT_KIND_ROOT;
  EXPECT_DOUBLE_EQ(m.eval("CF_REINV_INCOME", {1}, &jump), 7);
  EXPECT_EQ(jump, 0) << m.msg();
  m.eval("CF_REINV_INCOME", {2}, &jump);
  EXPECT_NE(jump, 0);
  EXPECT_THAT(m.msg(), HasSubstr("CMOSYMBL: CF_REINV_INCOME(2) not allowed because group 2 is "
                                 "not a rootlist group"));
  cmo parent;
  m.deal.parent = &parent;
  int32_t &level = cm_thread_get_cmoerrp(&m.deal)->errchk_level;
  const int32_t kept = level;
  level = CMO_ERRCHK_MODERATE;
  EXPECT_DOUBLE_EQ(m.eval("CF_REINV_INCOME", {2}, &jump), 0);
  EXPECT_EQ(jump, 0) << "a child deal run by its parent reports it at a higher level only";
  level = kept;
  m.deal.parent = nullptr;
  m.eval("CF_REINV_INCOME", {1, 2}, &jump);
  EXPECT_THAT(m.msg(), HasSubstr("CF_REINV_INCOME() expects at most 1 args, but 2 passed"));
  m.deal.items.cmo_root_classp = nullptr;
}

// SHIFTR%: the group's own schedule, else group 0's, else schedule 2 when it is a SHIFTR%
// schedule (the schedule section gives it type 9161), at the current date; the number found
// stays with the group.
TEST(GroupFamily, ShiftingInterestReduction) {
  struct Case {
    int32_t own, group0, second_type;
    double value;
    const char *what;
  } cases[] = {
      {1, 0, 0, 0.25, "the group's own schedule 1"},
      {0, 1, 0, 0.25, "group 0's schedule"},
      {0, 1, 9161, 0.75, "schedule 2 of the SHIFTR% type"},
      {0, 0, 9161, 0.75, "schedule 2 without a number anywhere"},
  };
  for (const Case &c : cases) {
    GroupModel m;
    m.add_group(0, "G0");
    m.deal.curdate = 20250315;
    schedp one = m.add_sched(1, "SHIFT%", 9160);
    one->s_dates = {20250101, 20260101};
    one->s_values = {0.5, 0.25};
    schedp two = m.add_sched(2, "SHIFTR%");
    two->s_type = c.second_type;
    two->s_dates = {20250101, 20260101};
    two->s_values = {1.0, 0.75};
    m.deal.v_groups[1]->shiftr_sched = c.own;
    m.deal.v_groups[0]->shiftr_sched = c.group0;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval("SHIFTR%", {1}, &jump), c.value) << c.what;
    EXPECT_EQ(jump, 0) << c.what << ": " << m.msg();
    EXPECT_EQ(m.deal.v_groups[1]->shiftr_sched, c.value == 0.25 ? 1 : 2) << c.what;
  }
  GroupModel m;
  m.add_sched(1, "A");
  m.add_sched(2, "B");
  int jump = 0;
  m.eval("SHIFTR%", {1}, &jump);
  EXPECT_NE(jump, 0);
  EXPECT_THAT(m.msg(), HasSubstr("\"SHIFTR%\" schedule not found"));
  m.eval("SHIFTR%", {1, 2}, &jump);
  EXPECT_THAT(m.msg(), HasSubstr("SHIFTR%() expects at most 1 args, but 2 passed"));
}

// SHIFT% of a group and the system symbols SHIFT% and SHIFTR% (group 0's) read the group's
// shifting-interest fraction and reduction: group 1 without a schedule of its own takes group
// 0's, whose value at the current date is the second step's 0.25.
TEST(GroupFamily, ShiftingInterestFractionAndSymbols) {
  GroupModel m;
  m.add_group(0, "G0");
  m.deal.curdate = 20250315;
  schedp one = m.add_sched(1, "SHIFT%", 0);
  one->s_type = 9160;
  one->s_dates = {20250101, 20260101};
  one->s_values = {0.5, 0.25};
  schedp two = m.add_sched(2, "SHIFTR%", 0);
  two->s_type = 9161;
  two->s_dates = {20260101};
  two->s_values = {0.75};
  m.deal.v_groups[0]->shiftint_sched = 1;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("SHIFT%", {1}, &jump), 0.25);
  EXPECT_EQ(jump, 0) << m.msg();
  exprp e = cm_pars_expr_str(&m.deal, "1");
  cm_free_active_tmpbuffs(&m.deal);
  double shift = -1, shiftr = -1;
  EXPECT_EQ(m.land([&] {
    shift = cmo_eval_symnames(e, CMO_SYM_SHIFT_PCT, 0);
    shiftr = cmo_eval_symnames(e, CMO_SYM_SHIFTR_PCT, 0);
  }),
            0)
      << m.msg();
  EXPECT_DOUBLE_EQ(shift, 0.25);
  EXPECT_DOUBLE_EQ(shiftr, 0.75);
  free_expr_unlink(e);
}

// GROUP_NAME gives the code of the group's name in the calling expression's string table, the
// long name when the group has one.
TEST(GroupFamily, GroupNameIsAStringOfTheCallingExpression) {
  GroupModel m;
  exprp e = cm_pars_expr_str(&m.deal, "1");
  cm_free_active_tmpbuffs(&m.deal);
  const int32_t fcn = m.fcn("GROUP_NAME");
  double two = 2, v = 0;
  EXPECT_EQ(m.land([&] { v = cm_eval_fcn_grp(&m.deal, e, fcn, &two, 1, false, 0); }), 0)
      << m.msg();
  EXPECT_STREQ(parseval_num2qword(e, v), "G2") << "no query is needed for the name";
  free_expr_unlink(e);
}
