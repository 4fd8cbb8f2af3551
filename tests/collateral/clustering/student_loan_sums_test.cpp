// The student-loan sums of a cluster: terms, rates and per-status values balance-weighted,
// accrued interest and units totalled, codes and texts from the first member (a text from the
// first member that has one), and the representative's status path rebuilt from its averaged
// months to each status; a paid-down cluster still gets a complete status path; the parts of a
// record the sums do not carry stop the member.
#include "collateral/clustering/student_loan_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/benefit_programs.h"
#include "deal/items/stepup_schedule.h"
#include "parser/front/expr_prepare.h"

namespace {

// One member: its balance (original balance 1e6 x factor) and the terms the cases vary.
struct StlMember {
  double balance;
  int32_t status;
  int32_t grace_mos, repay_mos; // months to GRACE and to REPAY (0: none)
  int32_t reset_period, nmon_to_reset;
  double indexval, cons_fee;
  double margin_school, margin_repay, minpmt_school;
  double accruedint, units;
  int32_t isp, ffelp;
  const char *descr, *school_type; // NULL: none
};

struct StudentLoanSums : PoolDeal {
  char *text(const char *t) {
    if (!t) return nullptr;
    char *copy = cmo_alloc_vector<char>(deal, static_cast<int64_t>(std::strlen(t)) + 1);
    std::strcpy(copy, t);
    return copy;
  }
  pool *member(const StlMember &m) {
    pool *p = make({"L", 1, 1e6, m.balance / 1e6, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    EXPECT_EQ(d.run([&] {
      pistl *s = cm_malloc_pistlp(deal, p);
      s->pistl_status = m.status;
      s->pistl_nmon_to_status[CMO_STL_GRACE] = m.grace_mos;
      s->pistl_nmon_to_status[CMO_STL_REPAY] = m.repay_mos;
      s->pistl_nmon_to_repay = m.repay_mos;
      s->pistl_reset_period = m.reset_period;
      s->pistl_nmon_to_reset = m.nmon_to_reset;
      s->pistl_indexval = m.indexval;
      s->pistl_cons_fee = m.cons_fee;
      s->pistl_margin[CMO_STL_SCHOOL] = m.margin_school;
      s->pistl_margin[CMO_STL_REPAY] = m.margin_repay;
      s->pistl_minpmt_amt[CMO_STL_SCHOOL] = m.minpmt_school;
      s->pistl_accruedint = m.accruedint;
      s->pistl_units_exact = m.units;
      s->pistl_isp = m.isp;
      s->pistl_ffelp = m.ffelp;
      s->pistl_descr = text(m.descr);
      s->pistl_school_type = text(m.school_type);
    }), 0) << d.msg();
    return p;
  }
  // The representative of a cluster of the members; `pools` receives the members and it.
  pool *clustered(const std::vector<StlMember> &members, std::vector<pool *> &pools) {
    for (const StlMember &m : members) pools.push_back(member(m));
    pool *rep = cluster(pools);
    pools.push_back(rep);
    return rep;
  }
  static const pistl *stl(const pool *p) {
    return p->pi_cmpiservp ? p->pi_cmpiservp->cmpiserv_pistlp : nullptr;
  }
  // The status changes as (status, months) pairs.
  static std::vector<std::pair<int32_t, int32_t>> changes(const pistl *s) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const stl_status_change *e = s->pistl_wstl.status_changes; e; e = e->next)
      out.emplace_back(e->status, e->period);
    return out;
  }
};

using Changes = std::vector<std::pair<int32_t, int32_t>>;

// W = 1e6 + 3e6 = 4e6. GRACE (6 x 1 + 10 x 3) / 4 = 9, REPAY (12 + 16 x 3) / 4 = 15; reset
// period (3 + 12 x 3) / 4 = 9.75, rounded 10; months to reset (1 + 5 x 3) / 4 = 4; index value
// (2 + 3 x 3) / 4 = 2.75; consolidation fee (1.05 + 0.65 x 3) / 4 = 0.75; SCHOOL margin
// (1.7 + 2.5 x 3) / 4 = 2.3, REPAY margin (2.3 + 3.1 x 3) / 4 = 2.9; SCHOOL minimum payment
// (50 + 30 x 3) / 4 = 35; accrued interest 1000 + 3000, units 2.5 + 4 = 6.5 (6 whole).
// The representative's remaining term is 300: repayment starts in month 15 and runs 285 months.
TEST_F(StudentLoanSums, TermsAreWeightedAmountsTotalledAndCodesTheFirstMembers) {
  std::vector<pool *> pools;
  const pool *rep = clustered(
      {{1e6, CMO_STL_SCHOOL, 6, 12, 3, 1, 2.0, 1.05, 1.7, 2.3, 50, 1000, 2.5, 1, 1, nullptr, "4YR"},
       {3e6, CMO_STL_SCHOOL, 10, 16, 12, 5, 3.0, 0.65, 2.5, 3.1, 30, 3000, 4.0, 0, 0, "B LOANS",
        "2YR"}},
      pools);
  const pistl *s = stl(rep);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(rep->pi_remterm, 300);
  EXPECT_EQ(s->pistl_status, CMO_STL_SCHOOL);
  EXPECT_EQ(s->pistl_nmon_to_status[CMO_STL_GRACE], 9);
  EXPECT_EQ(s->pistl_nmon_to_status[CMO_STL_REPAY], 15);
  EXPECT_EQ(changes(s), (Changes{{CMO_STL_GRACE, 9}, {CMO_STL_REPAY, 15}}));
  EXPECT_EQ(s->pistl_nmon_to_repay, 15);
  EXPECT_EQ(s->pistl_repay_term, 285);
  EXPECT_EQ(s->pistl_reset_period, 10);
  EXPECT_EQ(s->pistl_nmon_to_reset, 4);
  EXPECT_DOUBLE_EQ(s->pistl_indexval, 2.75);
  EXPECT_NEAR(s->pistl_cons_fee, 0.75, 1e-12);
  EXPECT_NEAR(s->pistl_margin[CMO_STL_SCHOOL], 2.3, 1e-12);
  EXPECT_NEAR(s->pistl_margin[CMO_STL_REPAY], 2.9, 1e-12);
  EXPECT_DOUBLE_EQ(s->pistl_minpmt_amt[CMO_STL_SCHOOL], 35.0);
  EXPECT_DOUBLE_EQ(s->pistl_ratecap[CMO_STL_REPAY], 999.0) << "both members' default";
  EXPECT_DOUBLE_EQ(s->pistl_accruedint, 4000.0);
  EXPECT_DOUBLE_EQ(s->pistl_units_exact, 6.5);
  EXPECT_EQ(s->pistl_units, 6);
  EXPECT_EQ(s->pistl_isp, 1);
  EXPECT_EQ(s->pistl_ffelp, 1);
  ASSERT_NE(s->pistl_descr, nullptr);
  EXPECT_STREQ(s->pistl_descr, "B LOANS") << "the first member that has one";
  ASSERT_NE(s->pistl_school_type, nullptr);
  EXPECT_STREQ(s->pistl_school_type, "4YR");
  release(pools);
}

// Loans already repaying: no status lies ahead, so the representative has no status changes
// and repays over its whole remaining term. A paid-down cluster averages nothing, yet its status
// path is completed without an error: repayment one month ahead, the change brought within its
// remaining term of 0, as the check does for a parsed loan.
TEST_F(StudentLoanSums, TheStatusPathIsCompleteWithAndWithoutABalance) {
  struct Case {
    const char *what;
    double balance;
    int32_t status;
    Changes changes;
    int32_t nmon_to_repay, repay_term;
    double accruedint;
  };
  const Case cases[] = {
      {"repaying", 1e6, CMO_STL_REPAY, {}, 0, 300, 0.0},
      {"paid down in school", 0.0, CMO_STL_SCHOOL, {{CMO_STL_REPAY, 0}}, 1, -1, 200.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    const double accrued = c.accruedint / 2;
    const int32_t repay = c.status == CMO_STL_REPAY ? 0 : 12;
    const pool *rep = clustered(
        {{c.balance, c.status, 0, repay, 0, 0, 0, 0, 0, 0, 0, accrued, 0, 0, 0, nullptr, nullptr},
         {c.balance, c.status, 0, repay, 0, 0, 0, 0, 0, 0, 0, accrued, 0, 0, 0, nullptr, nullptr}},
        pools);
    const pistl *s = stl(rep);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pistl_status, c.status);
    EXPECT_EQ(changes(s), c.changes);
    EXPECT_EQ(s->pistl_nmon_to_repay, c.nmon_to_repay);
    EXPECT_EQ(cm_stl_remterm(rep), c.balance > 0.0 ? 300 : 0);
    EXPECT_EQ(s->pistl_repay_term, c.repay_term);
    EXPECT_DOUBLE_EQ(s->pistl_accruedint, c.accruedint);
    release(pools);
  }
}

// Members whose paths differ: GRACE in month 6 then REPAY in 12, and DEFERRAL in month 6 then
// REPAY in 12, at equal balances, average to GRACE 3, DEFERRAL 3 and REPAY 12. Two statuses in
// one month are repaired as a parsed loan's are (the earlier entry dropped), without an error:
// DEFERRAL 3, REPAY 12, repaying 300 - 12 = 288 months.
TEST_F(StudentLoanSums, AnAveragedPathOutOfOrderIsRepaired) {
  const StlMember a{1e6, CMO_STL_SCHOOL, 6, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr};
  StlMember b = a;
  b.grace_mos = 0;
  std::vector<pool *> pools = {member(a), member(b)};
  pools[1]->pi_cmpiservp->cmpiserv_pistlp->pistl_nmon_to_status[CMO_STL_DEFERRAL] = 6;
  pool *rep = cluster(pools);
  pools.push_back(rep);
  const pistl *s = stl(rep);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(changes(s), (Changes{{CMO_STL_DEFERRAL, 3}, {CMO_STL_REPAY, 12}}));
  EXPECT_EQ(s->pistl_nmon_to_status[CMO_STL_GRACE], 0);
  EXPECT_EQ(s->pistl_nmon_to_status[CMO_STL_DEFERRAL], 3);
  EXPECT_EQ(s->pistl_nmon_to_repay, 12);
  EXPECT_EQ(s->pistl_repay_term, 288);
  release(pools);
}

TEST_F(StudentLoanSums, PartsTheSumsDoNotCarryStopTheMember) {
  struct Case {
    const char *what;
    void (*fill)(cmop, pistl *);
  };
  const Case cases[] = {
      {"SAP_RATE_EXPR of student-loan cluster members",
       [](cmop owner, pistl *s) { s->pistl_sap_rate_expr = cm_pars_expr_str(owner, "2.5;"); }},
      {"REPAY_STEPUP of student-loan cluster members",
       [](cmop owner, pistl *s) {
         s->pistl_repay_stepupp = cmo_alloc_record<pi_stepup_info>(owner);
       }},
      {"Benefit programs of student-loan cluster members",
       [](cmop owner, pistl *s) {
         s->pistl_bpp->programs.front() = cmo_alloc_record<cmobpp>(owner);
       }},
      {"IBR_PMT_FRAC of student-loan cluster members",
       [](cmop, pistl *s) { s->pistl_ibr_pmt_frac = 0.5; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *p = member({1e6, CMO_STL_REPAY, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr});
    pistl *s = p->pi_cmpiservp->cmpiserv_pistlp;
    ASSERT_EQ(d.run([&] { c.fill(deal, s); }), 0) << d.msg();
    pclp acc = nullptr;
    ASSERT_EQ(d.run([&] { acc = cm_new_cluster(deal); }), 0) << d.msg();
    EXPECT_NE(d.run([&] { cm_cluster_accum(deal, p, acc); }), 0);
    EXPECT_EQ(d.msg(), std::string(c.what) + " for deal TESTDEAL is not supported yet");
    cmobpp *program = s->pistl_bpp ? s->pistl_bpp->programs.front() : nullptr;
    if (program) s->pistl_bpp->programs.front() = nullptr;
    cmo_free_record(deal, program);
    cm_free_cluster(deal, acc);
    release({p});
  }
}

} // namespace
