// Tests of COLL(): the usage flags and LAGMON permission of every item, the items read from the
// group record, the lag and group each query receives, sums and replacing items over several
// groups, assignment, the refusals, and the payment-to-payment worker's redirection.
#include "symbols/collateral/coll_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "parser/front/arg_types.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"
#include "symbols/collateral/coll_slots.h"
#include "symbols/collateral/coll_usage.h"
#include "util/thlock.h"

namespace {

using ::testing::HasSubstr;

// What the recording queries were asked, and what they answer: 10 * group + code.
struct Call {
  // Tag of the stub that was asked. The meaning of the lag field depends on it: SET_I and SET_CF
  // store the assigned value there, and BAL stores its count n.
  std::string query;
  int32_t group, code, lag;
  bool operator==(const Call &o) const {
    return query == o.query && group == o.group && code == o.code && lag == o.lag;
  }
};
// Shared by all the tests; the CollDeal constructor empties it, so calls.front() is the first
// query made after the latest deal was built.
std::vector<Call> calls;
// One vector per group 0 to 2, indexed by collateral period. A test that reads group vectors must
// stay within these three groups.
std::vector<double> group_cells[3];

// Logs the call and gives an answer that shows where it came from: group 2 with code 2 gives 22,
// so a sum tells which groups and codes went into it.
double rec(const char *q, int32_t g, int32_t code, int32_t lag) {
  calls.push_back({q, g, code, lag});
  return 10.0 * g + code;
}
double p_misc(cmop, int32_t code, int32_t g, int32_t lag, mb *) { return rec("P", g, code, lag); }
double i_misc(cmop, int32_t code, int32_t g, int32_t lag, mb *) { return rec("I", g, code, lag); }
// The assigned value is logged, cut to an integer, but not kept: a later read still answers 10 *
// group + code.
int32_t set_i_misc(cmop, int32_t code, int32_t g, double v, mb *) {
  rec("SET_I", g, code, static_cast<int32_t>(v));
  return 1;
}
double cf(cmop, int32_t g, int32_t lag) { return rec("CF", g, 0, lag); }
void set_cf(cmop, int32_t g, double v) { rec("SET_CF", g, 0, static_cast<int32_t>(v)); }
// Here n counts periods back as a positive number, unlike the negative lags of the other queries:
// LAGMON_2 (9003) arrives as 2, not -2.
double bal(cmop, int32_t g, int32_t n) { return rec("BAL", g, 0, n); }
double serv(cmop, int32_t g, int32_t mode, int32_t lag) { return rec("SERV", g, mode, lag); }
// The gross argument is not logged, so the tests check the rate's kind and lag and nothing about
// gross.
double rate(cmop, int32_t g, int32_t gross, int32_t kind, int32_t lag) {
  return rec("RATE", g, kind, lag);
}
// The vector rule of the queries, enough for the tests: the cell `lag` periods back for lags up
// to 0, the cell itself for lag 1.
double vectval(cmop, const double *v, int32_t per, int32_t lag) {
  // The query gets a bare pointer and cannot tell the group, so 0 is logged for it and the period
  // takes the code's place.
  calls.push_back({"VECT", 0, per, lag});
  // With per 3, lags 1 and 0 both read v[3] and lag -1 reads v[2]. There is no bounds check, so
  // per + lag must stay within the vector.
  return v[lag == 1 ? per : per + lag];
}
double group_value(cmop, const group *g, int32_t what) { return rec("GV", g->gp_no, what, 0); }
// Hands out the group's own cells, not a copy; the pointer holds until the vector is assigned
// anew.
double *group_vect(cmop, const group *g, int32_t what) {
  rec("GVECT", g->gp_no, what, 0);
  return group_cells[g->gp_no].data();
}

// Filled by position, so the entries must follow the order of the fields in cmo_coll_slots. The
// null entries are queries that COLL() has to refuse as not supported.
constexpr cmo_coll_slots kRecording{p_misc, i_misc, set_i_misc, cf, set_cf, bal, serv, nullptr,
                                    nullptr, nullptr, rate, vectval, nullptr, nullptr,
                                    group_value, group_vect};

// Throws on an unknown name, so that a misspelt item fails its test instead of passing a wrong
// number on.
int32_t item_of(const char *name) {
  for (int32_t i = 0; i < CMO_COLL_N_ITEMS; ++i)
    if (std::string(cm_coll_symname(i)) == name) return i;
  throw std::invalid_argument(name);
}

// A deal with groups 0 to 2, in collateral period 3, its queries recorded.
struct CollDeal : FrontDeal {
  explicit CollDeal(int32_t level = 0) : FrontDeal("", level) {
    // Groups must exist before they are named in COLL(); tests that need a group 3 or 5 add it
    // themselves.
    for (int32_t g = 0; g <= 2; ++g) cm_setup_group(&deal, g);
    deal.syms.coll_slots = &kRecording;
    deal.clock.collatper = 3;
    // Emptied after the groups are set up, so that nothing logged earlier can be taken for a
    // test's first query.
    calls.clear();
    // Eight zeroed cells cover periods 0 to 7, around the current period 3.
    for (auto &v : group_cells) v.assign(8, 0.0);
  }
  // Parses the text as an expression and ties it to this deal for evaluation. The caller owns the
  // result and frees it with free_expr_unlink().
  exprp formula(const char *text) {
    set(text);
    exprp e = cm_pars_expr_full(&deal, nullptr, nullptr, 1, 0, 1);
    parseval_set_sysp(e, &deal, &deal.ctx);
    return e;
  }
  // Arguments go in as deal text would give them: an optional lag code (9001 and up) first, then
  // the group numbers.
  double coll(const char *item, std::vector<double> args = {}, int32_t assign = 0,
              double value = 0) {
    // Stays -1 when the evaluation raises and land() catches it; the test then looks at msg()
    // instead of the value.
    double v = -1;
    land([&] {
      v = cmo_eval_coll_symnames(&deal, item_of(item), args.data(),
                                 static_cast<int32_t>(args.size()), assign, value);
    });
    return v;
  }
};

// For the flow queries the lag is 9001 minus the lag code: 9004 gives -3 and 9013 gives -12. The
// balance query takes the opposite sign, so 9501 reaches it as 500.
TEST(CollValues, QueriesReceiveTheirLagAndGroup) {
  struct Case {
    const char *item;
    std::vector<double> args;
    Call call;
  } cases[] = {
      {"PRINC", {}, {"P", 0, 2, 1}},          // no lag: the payment period's flow
      {"PRINC", {9001, 1}, {"P", 1, 2, 0}},   // LAGMON_0: the current collateral period
      {"P_SCHED", {9004, 2}, {"P", 2, 0, -3}},
      {"PREV_BAL", {2}, {"P", 2, 6, 1}},
      {"DELINQ_RECOVER", {1}, {"P", 1, 4, 1}},
      {"ADDL_DELINQ_NET_LOSS", {1}, {"P", 1, 16, 1}},
      {"INT", {1}, {"I", 1, 0, 1}},
      {"YM", {1}, {"I", 1, 5, 1}},
      {"ACCUM_DEFERINT", {9002, 1}, {"I", 1, 9, -1}},
      {"CF", {9013}, {"CF", 0, 0, -12}},
      {"CURBAL", {9501, 1}, {"BAL", 1, 0, 500}}, // a lead is a raw lag of 500 and more
      {"CURBAL", {2}, {"BAL", 2, 0, 0}},
      {"SERVFEE", {2}, {"SERV", 2, 1, 1}},
      {"XRS_IO_RATE", {2}, {"RATE", 2, 5, 0}},
      {"END_XRS_IO_RATE", {2}, {"RATE", 2, 5, -1}},
  };
  // A new deal for each case empties the log, so calls.front() belongs to this item.
  for (const Case &c : cases) {
    CollDeal d;
    d.coll(c.item, c.args);
    // Must stop the test here: front() on an empty log would be undefined, and msg() tells why no
    // query was made.
    ASSERT_FALSE(calls.empty()) << c.item << ": " << d.msg();
    EXPECT_EQ(calls.front(), c.call) << c.item << " got " << calls.front().query << " "
                                     << calls.front().group << " " << calls.front().code << " "
                                     << calls.front().lag;
  }
}

TEST(CollValues, SumsOverGroupsAndReplacingItems) {
  CollDeal d;
  // PRINC is code 2, so groups 1 and 2 answer 12 and 22.
  EXPECT_DOUBLE_EQ(d.coll("PRINC", {1, 2}), 12 + 22);
  EXPECT_DOUBLE_EQ(d.coll("GROSS_CF", {1}), 10 + 11) << "cash flow plus servicing fee";
  // Kind 5 answers 15 for group 1 and 25 for group 2; a sum would give 40.
  EXPECT_DOUBLE_EQ(d.coll("XRS_IO_RATE", {1, 2}), 25) << "group 2's rate, not a sum";
  EXPECT_DOUBLE_EQ(d.coll("CURBAL"), 0) << "group 0 without a group argument";
}

TEST(CollValues, ItemsReadFromTheGroupRecord) {
  CollDeal d;
  group *g1 = d.deal.v_groups[1];
  // Indexed by collateral period. The deal stands in period 3, so BV reads cell 3, PREV_BV cell 2,
  // and PREV_BV with LAGMON_1 cell 1.
  double *bv = g1->run.GP_vbondvals;
  bv[1] = 100;
  bv[2] = 200;
  bv[3] = 300;
  g1->run.GP_vint_reduction[3] = 4.5;
  EXPECT_DOUBLE_EQ(d.coll("BV", {1}), 300);
  EXPECT_DOUBLE_EQ(d.coll("PREV_BV", {1}), 200);
  EXPECT_DOUBLE_EQ(d.coll("PREV_BV", {9002, 1}), 100) << "LAGMON_1: two periods back";
  EXPECT_DOUBLE_EQ(d.coll("INT_REDUCTION", {1}), 4.5);
  EXPECT_DOUBLE_EQ(d.coll("PURE_IO", {1}), 0);
  g1->gp_pure_io = 1;
  EXPECT_DOUBLE_EQ(d.coll("PURE_IO", {1}), 1);
  group_cells[1][3] = 0.75;
  EXPECT_DOUBLE_EQ(d.coll("INTSHORT_SSRA", {1}), 0.75);
  // GVECT being the last entry shows that the cell is read straight from the returned vector,
  // without a VECT query after it.
  EXPECT_EQ(calls.back(), (Call{"GVECT", 1, CMO_CGV_INTSHORT_SSRA, 0}));
}

TEST(CollValues, PayDatesComeFromTheCacheOrTheFactorDate) {
  CollDeal d;
  d.deal.clock.coll_base_paydate = 20260125;
  EXPECT_DOUBLE_EQ(d.coll("FACTOR_PAYDATE"), 20260125);
  // A zero cell means the date is not worked out yet: period 3 is then three months after the base
  // date, 20260425, and is written back.
  d.deal.clock.coll_paydates.assign(6, 0);
  EXPECT_DOUBLE_EQ(d.coll("PAYDATE"), 20260425);
  EXPECT_EQ(d.deal.clock.coll_paydates[3], 20260425) << "stored into the cache";
  // A date that the month arithmetic would not give, so the next read proves that a filled cell is
  // used as it is.
  d.deal.clock.coll_paydates[3] = 20260427;
  EXPECT_DOUBLE_EQ(d.coll("PAYDATE", {1, 2}), 20260427) << "replacing, not summed";
  d.deal.clock.coll_paydates.clear();
  EXPECT_DOUBLE_EQ(d.coll("PAYDATE"), 20260425) << "without a cache";
}

TEST(CollValues, DealLevelAmountsOnGroupZeroOnly) {
  CollDeal d;
  d.deal.syms.princ_due_curpaid = 7;
  d.deal.syms.princ_due_unpaid = 8;
  d.deal.syms.asset_reinv = 9;
  EXPECT_DOUBLE_EQ(d.coll("PRINC_DUE_CURPAID"), 7);
  EXPECT_DOUBLE_EQ(d.coll("PRINC_DUE_UNPAID", {0}), 8);
  EXPECT_DOUBLE_EQ(d.coll("ASSET_REINV"), 9);
  // The same item passed with group 0 just above; group 1 must be refused, since the amount is
  // held once for the deal.
  d.coll("PRINC_DUE_UNPAID", {1});
  EXPECT_THAT(d.msg(), HasSubstr("COLL(\"PRINC_DUE_UNPAID\") can only be used on group 0"));
}

TEST(CollValues, UnitsNeedTheirUsageMark) {
  CollDeal d;
  d.deal.deal_name = "D1";
  d.coll("N_UNITS", {1});
  EXPECT_THAT(d.msg(),
              HasSubstr("Deal D1 does not use COLL(\"N_UNITS\") - value is not available"));
  int32_t lagmon = -1;
  // Sets the usage mark that reading the item asks for; without it the call above was refused.
  cm_setup_parsing_flags_coll(&d.deal, item_of("N_UNITS"), &lagmon);
  // Each cell up to period 3 holds its own period number, so the result names the period that was
  // read.
  group_cells[1] = {0, 1, 2, 3, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(d.coll("N_UNITS", {1}), 3);
  EXPECT_DOUBLE_EQ(d.coll("N_UNITS", {9002, 1}), 2);
  // Lag -3 from period 3 lands on period 0, whose cell holds 0; the expected 3 is the current
  // period's cell.
  EXPECT_DOUBLE_EQ(d.coll("N_UNITS", {9004, 1}), 3) << "back to period 0 or before reads now";
}

TEST(CollValues, AssignmentChangesTheFirstGroupOnly) {
  CollDeal d;
  const double sum = d.coll("INT", {1, 2}, 1, 40);
  // The set is logged first, so the assignment goes ahead of the reads that make up the returned
  // sum.
  EXPECT_EQ(calls.front(), (Call{"SET_I", 1, 0, 40}));
  int32_t sets = 0;
  for (const Call &c : calls) sets += c.query == "SET_I";
  EXPECT_EQ(sets, 1);
  // Still 30 and not 40 + 20, because the recording setter does not store the assigned value.
  EXPECT_DOUBLE_EQ(sum, 10 + 20);
  // Without this, front() would still be the SET_I entry.
  calls.clear();
  d.coll("CF", {2}, 1, 5);
  EXPECT_EQ(calls.front(), (Call{"SET_CF", 2, 0, 5}));
  d.coll("CURBAL", {1}, 1, 5);
  EXPECT_THAT(d.msg(), HasSubstr("CMOSYMBL: fcn COLL(\"CURBAL\") can not be assigned"));
}

TEST(CollValues, GroupArgumentsByExpressionRoundHalfAwayFromZero) {
  CollDeal d;
  // Halves tell the rounding rules apart: rounding half to even would give 2 and -2, and cutting
  // off the fraction would too.
  exprp two_and_half = d.formula("2.5");
  exprp minus = d.formula("-2.5");
  // The number after CMO_COLL_GROUP_EXPR is an index into this table, where entry 0 is unused: 1
  // is the formula 2.5 and 2 is -2.5.
  char *tab[] = {nullptr, two_and_half, minus};
  d.deal.items.arg_expr_tab = tab;
  // CollDeal stops at group 2, so the rounded number 3 needs a group of its own to be found.
  cm_setup_group(&d.deal, 3);
  d.coll("PRINC", {CMO_COLL_GROUP_EXPR, 1});
  EXPECT_EQ(calls.front().group, 3);
  d.coll("PRINC", {CMO_COLL_GROUP_EXPR, 2});
  EXPECT_THAT(d.msg(), HasSubstr("can't find GROUP# -3"));
  // The table is a local array and its expressions are freed next, so the deal must let go of it
  // first.
  d.deal.items.arg_expr_tab = nullptr;
  free_expr_unlink(two_and_half);
  free_expr_unlink(minus);
}

TEST(CollValues, RefusalsAndChecks) {
  CollDeal d(10);
  d.deal.deal_name = "D1";
  d.deal.syms.coll_slots = nullptr;
  d.coll("CURBAL", {1});
  EXPECT_THAT(d.msg(), HasSubstr("COLL(\"CURBAL\"): cm_coll_bal_lagmon is not supported yet"));
  // With the table back, LIQUIDATE_ACCUM is still refused because its own slot is null: a missing
  // table and a missing slot give the same kind of message.
  d.deal.syms.coll_slots = &kRecording;
  d.coll("LIQUIDATE_ACCUM", {1});
  EXPECT_THAT(d.msg(),
              HasSubstr("COLL(\"LIQUIDATE_ACCUM\"): cm_coll_liquidate_accum is not supported yet"));
  double v = 0;
  // Called directly because item_of() would throw before a bad item number could reach the
  // evaluator.
  d.land([&] { v = cmo_eval_coll_symnames(&d.deal, 77, nullptr, 0, 0, 0); });
  EXPECT_THAT(d.msg(), HasSubstr("Bad COLL() argument: 77 "));
  d.coll("NEW_DEF_AMT", {1});
  EXPECT_THAT(d.msg(),
              HasSubstr("Deal D1 does not use COLL(\"NEW_DEF_AMT\") - value is not available"));
  // From here on refusals are collected by the trap, which is why the checks below ask took()
  // rather than msg().
  TakingTrap trap(&d.deal, true);
  d.deal.v_groups[2]->gp_kind = CMO_GROUP_PNOTE;
  d.coll("PRINC", {2});
  EXPECT_TRUE(trap.took("PNOTE group #2 is not allowed in COLL() function"));
  // Put back to ordinary so that the next refusal comes from the payment clock and not from the
  // group's kind.
  d.deal.v_groups[2]->gp_kind = CMO_GROUP_ORDINARY;
  d.deal.clock.clock_months = 3;
  d.coll("P_PART_TO_DD", {1});
  EXPECT_TRUE(trap.took("COLL(\"P_PART_TO_DD\") only for monthly payrule deal without LAGMON"));
}

TEST(CollValues, PreviousPaymentPeriodLag) {
  CollDeal d;
  // Collateral period 1 of a deal starting in period 1: one period back is the deal's start.
  d.deal.clock.collatper = 1;
  // Both periods are 1 in place of CollDeal's current period 3, which puts the step back right at
  // the edge of the deal.
  d.deal.clock.startper = 1;
  d.coll("PREV_PERFBAL", {1});
  // The final 1 is the balance query's positive count: one period back.
  EXPECT_EQ(calls.front(), (Call{"BAL", 1, 0, 1}));
}

struct UsageRow {
  const char *item;
  // The whole expected flag word, not one bit of it: END_XRS_IO_RATE expects 0x500, which is
  // XRS_IO_RATE's 0x100 together with 0x400.
  uint32_t word;
  bool lagmon;
};
// Rows are looked up by name, so their order is free, but a new COLL() item needs a row here or
// the size check in the test fails.
const UsageRow kUsage[] = {
    {"SERVFEE", 0, true}, {"PREV_BV", 0, true}, {"BV", 0, false}, {"PRINC", 0, true},
    {"INT", 0, true}, {"CF", 0, true}, {"CURBAL", 0, true}, {"P_SCHED", 0, true},
    {"P_PREPAY", 0, true}, {"PREV_BAL", 0, true}, {"WAL_PRINC", 0x10000, false},
    {"P_PART_TO_DD", 0, false}, {"P_PART_FROM_DD", 0, false}, {"PREPAYPENALTY_POINTS", 0, true},
    {"PREPAYPENALTY_YM", 0, true}, {"PREPAYPENALTY", 0, true}, {"YM", 0, true},
    {"INTSHORT_FULLPREPAY", 0, false}, {"INTSHORT_PARTPREPAY", 0, false},
    {"CURBAL_PCT", 0, false}, {"CURBAL_FRAC", 0, false}, {"DELINQ_LIQUIDATE", 0, true},
    {"DELINQ_NET_LOSS", 0, true}, {"DELINQ_RECOVER", 0, true},
    {"ADDL_DELINQ_NET_LOSS", 0, false}, {"GROSS_CF", 0, true}, {"PERFBAL", 0, true},
    {"DEFBAL", 0, true}, {"PERFBAL_NOPIK", 0, false}, {"DEFBAL_NOPIK", 0, false},
    {"FACTOR_PAYDATE", 0, false}, {"PAYDATE", 0, false}, {"INTSHORT_SSRA", 0, false},
    {"INTSHORT_LOSS", 0, false}, {"PREPAYPENALTY_STATUS", 0, false},
    {"NS_INTSHORT_FULL", 0, false}, {"NS_INTSHORT_PART", 0, false},
    {"NS_INTSHORT_SSRA", 0, false}, {"NS_INTSHORT", 0, false}, {"NEW_DEF_AMT", 0, true},
    {"NEGAM", 0, true}, {"LIQUIDATE_ACCUM", 0, false}, {"DEFAULT_ACCUM", 0, false},
    {"INT_REDUCTION", 0, false}, {"CASH_REDUCTION", 0, false}, {"PURE_IO", 0, false},
    {"PIKBAL", 4, true}, {"PIKAMT", 4, true}, {"PIKPMT", 4, true}, {"PREV_PIKBAL", 0, true},
    {"PMT_DELINQ_BAL", 0, true}, {"PMT_DELINQ_INT_REC", 0, true},
    {"PMT_DELINQ_PRINC_REC", 0, true}, {"PMT_DELINQ_INT", 0, true},
    {"PMT_DELINQ_PRINC", 0, true}, {"UNREALIZED_WRITEDOWN_ACCUM", 0, true},
    {"IMPLIED_WRITEDOWN", 0, true}, {"SALE_GAINS", 0, false}, {"XRS_IO_RATE", 0x100, false},
    {"END_XRS_IO_RATE", 0x500, false}, {"FORB_AMT", 0x800, true}, {"FORB_RECOV", 0x800, true},
    {"FORB_ACCUM", 0x800, true}, {"UNADVANCED_INTLOSS", 0x1000, true},
    {"ADVANCED_PRINC", 0x4000, true}, {"PREV_PERFBAL", 0, true},
    {"COUPONCAPSHORT", 0x2000, true}, {"REPAY_COUPONCAPSHORT", 0x2000, true},
    {"RPL_TREATED_AS_OTHERS", 0, false}, {"PRINC_DUE_CURPAID", 0, false},
    {"PRINC_DUE_UNPAID", 0, false}, {"ASSET_REINV", 0, false}, {"PREV_DEFBAL", 0, true},
    {"FORB_NEW_DEF_AMT", 0, true}, {"DEFERINT", 0, true}, {"ACCUM_DEFERINT", 0, true},
    {"N_UNITS", 0x8000, true},
};

TEST(CollUsage, EveryItemsFlagsAndLagmonPermission) {
  ASSERT_EQ(std::size(kUsage), static_cast<size_t>(CMO_COLL_N_ITEMS));
  for (const UsageRow &r : kUsage) {
    // A new deal for each row, so that the exact comparison of the flag word sees this item's
    // marks alone.
    CollDeal d;
    // Starts at -1, so an expected 0 passes only if the call really wrote it.
    int32_t lagmon = -1;
    cm_setup_parsing_flags_coll(&d.deal, item_of(r.item), &lagmon);
    EXPECT_EQ(d.deal.items.coll_need_flags, r.word) << r.item;
    EXPECT_EQ(lagmon, r.lagmon ? 1 : 0) << r.item;
    const cmo_symbol_fields &s = d.deal.syms;
    const std::string item = r.item;
    // DEFAULT_ACCUM raises two marks, this one and its own, while FORB_NEW_DEF_AMT must not raise
    // this one.
    EXPECT_EQ(s.uses_new_def_amt, item == "NEW_DEF_AMT" || item == "DEFAULT_ACCUM") << r.item;
    EXPECT_EQ(s.uses_forb_new_def_amt, item == "FORB_NEW_DEF_AMT") << r.item;
    EXPECT_EQ(s.uses_default_accum, item == "DEFAULT_ACCUM") << r.item;
    EXPECT_EQ(s.uses_liquidate_accum, item == "LIQUIDATE_ACCUM") << r.item;
    EXPECT_EQ(s.uses_coll_bal, item == "CURBAL" || item == "PREV_BAL") << r.item;
  }
}

} // namespace

namespace {

// What the owner's context held while a worker's query ran on it.
pool *seen_pip = nullptr;
uint32_t seen_count = 0;
// Installed on the owner alone. Answers 100 * g + n, which cannot be mixed up with the worker's
// recording query and its 10 * g. Each call overwrites what was seen before.
double owner_bal(cmop deal, int32_t g, int32_t n) {
  seen_pip = deal->front.cur_pip;
  seen_count = deal->th.deal_lock.count;
  return 100.0 * g + n;
}
const cmo_coll_slots kOwnerSlots = [] {
  cmo_coll_slots s{};
  s.cm_coll_bal_lagmon = owner_bal;
  return s;
}();

// A payment-to-payment worker's COLL reads the groups of the deal record it works for, in the
// worker's loan context and under the owner's lock; both are put back on every way out.
TEST(CollValues, WorkerReadsTheOwnersGroupsAndPutsItsContextBack) {
  CollDeal owner, worker;
  owner.deal.syms.coll_slots = &kOwnerSlots;
  ASSERT_EQ(orvexsys_init_thlock(&owner.deal.th.deal_lock), 0);
  pool owner_pool{}, worker_pool{};
  owner.deal.front.cur_pip = &owner_pool;
  // Two different pools, so the test can tell whose loan context is in place during the query and
  // after it.
  worker.deal.front.cur_pip = &worker_pool;
  // This link is what sends the worker's COLL() to the owner's record.
  worker.deal.syms.pmt2pmt_owner = &owner.deal;
  // Lag code 9003 gives n = 2, so the owner's query answers 102 and 202; the worker's own slots
  // would have given 10 + 20.
  EXPECT_DOUBLE_EQ(worker.coll("CURBAL", {9003, 1, 2}), 102 + 202);
  EXPECT_EQ(seen_pip, &worker_pool);
  EXPECT_EQ(seen_count, 1u);
  EXPECT_EQ(owner.deal.front.cur_pip, &owner_pool);
  EXPECT_EQ(owner.deal.th.deal_lock.count, 0u);
  // Group 5 exists for the worker but not for the owner: the owner's look-up raises.
  cm_setup_group(&worker.deal, 5);
  // Stays 0 if the raise lands in the outer owner.land(), because the assignment is then skipped;
  // a value other than 0 shows that control came back through the worker's landing point.
  int jumped = 0;
  owner.land([&] {
    jumped = worker.land([&] {
      const double five = 5;
      cmo_eval_coll_symnames(&worker.deal, 6, &five, 1, 0, 0);
    });
  });
  EXPECT_NE(jumped, 0);
  EXPECT_THAT(owner.msg(), HasSubstr("can't find GROUP# 5"));
  // The raise leaves the evaluator early, so this checks that the pool and the lock are put back
  // on that path too.
  EXPECT_EQ(owner.deal.front.cur_pip, &owner_pool);
  EXPECT_EQ(owner.deal.th.deal_lock.count, 0u);
  // The pools are locals and are destroyed before the deals, so neither deal may keep a pointer to
  // them.
  owner.deal.front.cur_pip = nullptr;
  worker.deal.front.cur_pip = nullptr;
  orvexsys_delete_thlock(&owner.deal.th.deal_lock);
}

} // namespace

namespace {

// Every refusal may come back (a trap takes it): each item then goes on safely, with no slot,
// no group and no vector behind it.
TEST(CollValues, EveryItemIsSafeWhenItsRefusalsComeBack) {
  CollDeal d(CMO_ERRCHK_MODERATE);
  d.deal.syms.coll_slots = nullptr;
  // Group 2 exists but is of a refused kind, while group 9 below does not exist; each item meets
  // both cases.
  d.deal.v_groups[2]->gp_kind = CMO_GROUP_PNOTE;
  TakingTrap trap(&d.deal, true);
  // Runs one past the last item on purpose, to take in the refusal of a bad item number.
  for (int32_t item = 0; item <= CMO_COLL_N_ITEMS; ++item) {
    for (double group : {2.0, 9.0}) {
      // Emptied each time, so that the check for a refusal cannot pass on one left by the item
      // before.
      trap.messages.clear();
      const double lag = 9002;
      const double args[] = {lag, group};
      // Lag, group and assignment are all given at once, to reach as many refusals as possible;
      // the 0 from land() means that no raise jumped out.
      EXPECT_EQ(d.land([&] { cmo_eval_coll_symnames(&d.deal, item, args, 2, 1, 1.0); }), 0)
          << item;
      EXPECT_FALSE(trap.messages.empty()) << item << " refuses something";
    }
  }
}

} // namespace
