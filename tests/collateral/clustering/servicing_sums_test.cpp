// The servicing sums of a cluster: the members' additional fee rates, next-payment months, flag
// words, first-member conventions and formulas averaged into the representative's servicing
// record, and the parts of a record whose sums are not built yet.
#include "collateral/clustering/servicing_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "collateral/clustering/weighted_average.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/stepup_schedule.h"
#include "deal/items/student_loan.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "support/taking_trap.h"
#include "collateral/clustering/pool_deal_fixture.h"

namespace {

// One member: balance, interest percentage and its servicing record's fields.
struct ServMember {
  double balance, io_pct;
  double master_serv, trustee;
  int32_t nextpay_mos;
  uint32_t flags;
};

struct ServicingSums : PoolDeal {
  pool *member(const ServMember &m) {
    // A paid-down member keeps its original balance with factor 0.
    pool *p = make({"L", 1, 1e6, m.balance / 1e6, 6.0, 0.5, 360, 360, 0, 100.0, m.io_pct});
    cmpiserv *s = nullptr;
    EXPECT_EQ(d.run([&] { s = cm_malloc_piservp(deal, p); }), 0) << d.msg();
    s->cmpiserv_master_serv = m.master_serv;
    s->cmpiserv_trustee = m.trustee;
    s->cmpiserv_nextpay_mos = m.nextpay_mos;
    s->cmpiserv_flags = m.flags;
    return p;
  }
};

TEST_F(ServicingSums, FeeRatesAreBalanceAndInterestWeightedMeans) {
  struct Case {
    const char *what;
    std::vector<ServMember> members;
    double master, trustee; // worked out by hand below
    int32_t nextpay;
  };
  const Case cases[] = {
      // W = 4e6: (0.1 x 100 x 1e6 + 0.2 x 100 x 3e6) / 4e6 / 100 = 0.175; trustee 0.02 x 1e6 /
      // 4e6 = 0.005; next payment 6 x 1e6 / 4e6 = 1.5 rounds to 2, above the monthly 1.
      {"two full-interest members",
       {{1e6, 100, 0.10, 0.02, 6, 0}, {3e6, 100, 0.20, 0.0, 0, 0}}, 0.175, 0.005, 2},
      // Interest percentage 87.5 = (50 x 1e6 + 100 x 3e6) / 4e6: (0.1 x 50 x 1e6 + 0.2 x 100 x
      // 3e6) / 4e6 / 87.5 = 16.25 / 87.5; trustee 0.04 x 100 x 3e6 / 4e6 / 87.5 = 3 / 87.5; next
      // payment 2 x 1e6 / 4e6 = 0.5 rounds to 1, not above 1, so the record keeps none.
      {"a half-interest member",
       {{1e6, 50, 0.10, 0.0, 2, 0}, {3e6, 100, 0.20, 0.04, 0, 0}}, 16.25 / 87.5, 3.0 / 87.5, 0},
      // A paid-down member adds nothing: its rates of 5 are not in the means.
      {"a paid-down member",
       {{2e6, 100, 0.30, 0.01, 3, 0}, {0.0, 100, 5.0, 5.0, 9, 0}}, 0.30, 0.01, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    for (const ServMember &m : c.members) pools.push_back(member(m));
    pool *rep = cluster(pools);
    ASSERT_NE(rep->pi_cmpiservp, nullptr);
    EXPECT_NEAR(rep->pi_cmpiservp->cmpiserv_master_serv, c.master, 1e-12);
    EXPECT_NEAR(rep->pi_cmpiservp->cmpiserv_trustee, c.trustee, 1e-12);
    EXPECT_EQ(rep->pi_cmpiservp->cmpiserv_nextpay_mos, c.nextpay);
    pools.push_back(rep);
    release(pools);
  }
}

TEST_F(ServicingSums, FlagsAreJoinedAndFirstMemberConventionsHandedOver) {
  pool *a = member({1e6, 100, 0.0, 0.0, 0, CMO_SERV_INFO});
  pool *b = member({1e6, 100, 0.0, 0.0, 0, CMO_SERV_VAR_SCHEDCF});
  a->pi_cmpiservp->cmpiserv_daycount_servfee = std::make_unique<daycount>();
  a->pi_cmpiservp->cmpiserv_daycount_servfee->method = DC_ACTUAL360;
  b->pi_cmpiservp->cmpiserv_daycount_servfee = std::make_unique<daycount>();
  b->pi_cmpiservp->cmpiserv_daycount_servfee->method = DC_ACTUAL365;
  b->pi_cmpiservp->cmpiserv_mast_bdconv = 'F';
  pool *rep = cluster({a, b});
  const cmpiserv *s = rep->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cmpiserv_flags & (CMO_SERV_INFO | CMO_SERV_VAR_SCHEDCF),
            CMO_SERV_INFO | CMO_SERV_VAR_SCHEDCF);
  ASSERT_NE(s->cmpiserv_daycount_servfee, nullptr);
  EXPECT_EQ(s->cmpiserv_daycount_servfee->method, DC_ACTUAL360);
  EXPECT_EQ(s->cmpiserv_mast_bdconv, 0);
  EXPECT_EQ(s->cmpiserv_pmts_per_year, 12);
  // The members keep their own records.
  EXPECT_EQ(a->pi_cmpiservp->cmpiserv_daycount_servfee->method, DC_ACTUAL360);
  release({a, b, rep});
}

TEST_F(ServicingSums, AVectorDayCountIsHandedOverAs30360) {
  // The per-period methods follow the first member's own periods, not the representative's.
  pool *a = member({1e6, 100, 0.0, 0.0, 0, 0});
  a->pi_daycount = DC_VECTOR;
  a->pi_cmpiservp->cmpiserv_daycount = std::make_unique<daycount>();
  a->pi_cmpiservp->cmpiserv_daycount->method = DC_VECTOR;
  a->pi_cmpiservp->cmpiserv_daycount->vector = {DC_ACTUAL360, DC_ACTUAL365};
  a->pi_cmpiservp->cmpiserv_daycount->last = 1;
  pool *rep = cluster({a});
  ASSERT_NE(rep->pi_cmpiservp, nullptr);
  ASSERT_NE(rep->pi_cmpiservp->cmpiserv_daycount, nullptr);
  EXPECT_EQ(rep->pi_cmpiservp->cmpiserv_daycount->method, DC_30360);
  EXPECT_TRUE(rep->pi_cmpiservp->cmpiserv_daycount->vector.empty());
  EXPECT_EQ(rep->pi_daycount, DC_30360);
  release({a, rep});
}

TEST_F(ServicingSums, MembersWithoutRecordsGiveNoServicingRecord) {
  pool *a = make({"L", 1, 1e6, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
  pool *rep = cluster({a});
  EXPECT_EQ(rep->pi_cmpiservp, nullptr);
  release({a, rep});
}

TEST_F(ServicingSums, ArrearsAndForbearanceAreSummed) {
  struct Loan {
    double arr_curbal, arr_curpmt, arr_orig_pi;
    int32_t arr_remterm;
    uint8_t forb_treatment;
    double forb_loss, forb_nonpbal;
  };
  // The second loan's arrears record holds no arrears balance: it is not in arrears and adds
  // nothing, not even its payment of 99 or its term of 20.
  const Loan loans[] = {{100.0, 10.0, 12.0, 5, 1, 1000.0, 0.0},
                        {0.0, 99.0, 99.0, 20, 0, 0.0, 0.0},
                        {50.0, 5.0, 6.0, 8, 2, 0.0, 300.0}};
  std::vector<pool *> pools;
  for (const Loan &l : loans) {
    pool *p = member({1e6, 100, 0.0, 0.0, 0, 0});
    cmpiserv *s = p->pi_cmpiservp;
    s->cmpiserv_arrearagep = cmo_alloc_record<cmpiserv_arrearage>(deal);
    cmpiserv_arrearage &arr = *s->cmpiserv_arrearagep;
    arr = {};
    arr.arr_curbal = l.arr_curbal;
    arr.arr_curpmt = l.arr_curpmt;
    arr.arr_orig_pi = l.arr_orig_pi;
    arr.arr_remterm = l.arr_remterm;
    s->serv_forb_treatment = l.forb_treatment;
    s->serv_forb_loss = l.forb_loss;
    s->serv_forb_nonpbal = l.forb_nonpbal;
    s->serv_forb_amount = l.forb_loss + l.forb_nonpbal;
    s->serv_forb_factor = l.forb_treatment ? 1.0 : 0.0;
    pools.push_back(p);
  }
  pool *rep = cluster(pools);
  const cmpiserv *s = rep->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->cmpiserv_arrearagep, nullptr);
  EXPECT_NE(s->cmpiserv_arrearagep, pools[0]->pi_cmpiservp->cmpiserv_arrearagep);
  EXPECT_DOUBLE_EQ(s->cmpiserv_arrearagep->arr_curbal, 150.0);
  EXPECT_DOUBLE_EQ(s->cmpiserv_arrearagep->arr_curpmt, 15.0);
  EXPECT_DOUBLE_EQ(s->cmpiserv_arrearagep->arr_orig_pi, 18.0);
  EXPECT_EQ(s->cmpiserv_arrearagep->arr_remterm, 8);
  // One loss amount and one non-principal amount: the cluster holds both treatments.
  EXPECT_EQ(s->serv_forb_treatment, 3);
  EXPECT_DOUBLE_EQ(s->serv_forb_amount, 1300.0);
  EXPECT_DOUBLE_EQ(s->serv_forb_loss, 1000.0);
  EXPECT_DOUBLE_EQ(s->serv_forb_nonpbal, 300.0);
  EXPECT_DOUBLE_EQ(s->serv_forb_factor, 1.0);
  pools.push_back(rep);
  release(pools);
}

// The representative's formulas are the first member's, parsed again from their texts; a
// constant payment amount is owed by every member, so a cluster of n members owes n times it,
// while a constant rate stays as it is.
TEST_F(ServicingSums, FormulasAreTheFirstMembersAndConstantAmountsAreOwedPerMember) {
  struct Case {
    const char *what;
    exprp cmpiserv::*slot;
    const char *first, *others; // the formula texts of the first and the later members
    int32_t members;
    double value;               // the representative's formula's value
  };
  const Case cases[] = {
      {"current payment of three", &cmpiserv::cmpiserv_expr_curpmt, "150", "150", 3, 450.0},
      {"current payment of one", &cmpiserv::cmpiserv_expr_curpmt, "150", "", 1, 150.0},
      {"additional payment", &cmpiserv::cmpiserv_expr_addl_pmt, "20", "20", 2, 40.0},
      {"balance reduction", &cmpiserv::cmpiserv_expr_addl_balred, "7.5", "7.5", 2, 15.0},
      {"a rate", &cmpiserv::cmpiserv_expr_servfee, "0.25", "0.25", 3, 0.25},
      // Only the first member's text counts.
      {"the first text", &cmpiserv::cmpiserv_expr_servfee, "0.25", "0.5", 2, 0.25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    for (int32_t i = 0; i < c.members; ++i) {
      pool *p = member({1e6, 100, 0.0, 0.0, 0, CMO_SERV_HAS_FORMULA});
      const char *text = i == 0 ? c.first : c.others;
      ASSERT_EQ(d.run([&] { p->pi_cmpiservp->*c.slot = cm_pars_expr_str(deal, text); }), 0)
          << d.msg();
      pools.push_back(p);
    }
    pool *rep = cluster(pools);
    ASSERT_NE(rep->pi_cmpiservp, nullptr);
    exprp expr = rep->pi_cmpiservp->*c.slot;
    ASSERT_NE(expr, nullptr);
    EXPECT_NE(expr, pools[0]->pi_cmpiservp->*c.slot) << "a formula of its own";
    double value = 0.0;
    ASSERT_EQ(d.run([&] { value = cm_eval_pool_expr_collatper(deal, rep, nullptr, expr, -1); }),
              0) << d.msg();
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_TRUE(rep->pi_cmpiservp->cmpiserv_flags & CMO_SERV_HAS_FORMULA);
    pools.push_back(rep);
    release(pools);
  }
}

// Quarterly loans: the months to the next payment come from the remaining term when no
// NEXT_PAYDATE gives them, and the representative's averaged term is moved so that its next
// payment falls where its members' do.
TEST_F(ServicingSums, QuarterlyMembersKeepTheirNextPayment) {
  struct Case {
    const char *what;
    int32_t remterms[2];
    int32_t nextpay[2];
    int32_t remterm; // the representative's
  };
  const Case cases[] = {
      // 298 and 301 both pay in 1 month (298 = 3 x 99 + 1); their mean 299.5 rounds to 299,
      // which would pay in 2, so the term moves on by 2 to 301.
      {"terms", {298, 301}, {0, 0}, 301},
      // NEXT_PAYDATE 3 on both: the mean 299 pays in 2, moved on by 1 to 300.
      {"next payment given", {298, 300}, {3, 3}, 300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    for (int i = 0; i < 2; ++i) {
      pool *p = member({1e6, 100, 0.0, 0.0, c.nextpay[i], 0});
      p->pi_remterm = p->pi_remterm2 = c.remterms[i];
      p->pi_cmpiservp->cmpiserv_pmts_per_year = 4;
      pools.push_back(p);
    }
    pool *rep = cluster(pools);
    ASSERT_NE(rep->pi_cmpiservp, nullptr);
    EXPECT_EQ(rep->pi_cmpiservp->cmpiserv_pmts_per_year, 4);
    EXPECT_EQ(rep->pi_remterm, c.remterm);
    pools.push_back(rep);
    release(pools);
  }
}

TEST_F(ServicingSums, UnbuiltPartsOfARecordStopTheMember) {
  struct Case {
    const char *what;
    void (*fill)(cmop, cmpiserv *);
  };
  const Case cases[] = {
      {"AMORT stage vectors of cluster members",
       [](cmop owner, cmpiserv *s) {
         s->cmpiserv_amortp = cmo_alloc_record<amort_info>(owner);
         s->cmpiserv_amortp->stages = cmo_alloc_record<cm_amort_stage>(owner);
       }},
      {"SCHEDULE INTEREST vectors of cluster members",
       [](cmop owner, cmpiserv *s) {
         s->cmpiserv_amortp = cmo_alloc_record<amort_info>(owner);
         s->cmpiserv_amortp->saved_vect = cmo_alloc_vector<double>(owner, 2);
       }},
      {"Post-interest-only payments of cluster members",
       [](cmop owner, cmpiserv *s) {
         s->cmpiserv_amortp = cmo_alloc_record<amort_info>(owner);
         s->cmpiserv_amortp->post_io_curpmt_given = 1;
       }},
      {"REPAY_STEPUP of student-loan cluster members",
       [](cmop owner, cmpiserv *s) {
         s->cmpiserv_pistlp = cmo_alloc_record<pistl>(owner);
         s->cmpiserv_pistlp->pistl_repay_stepupp = cmo_alloc_record<pi_stepup_info>(owner);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *odd = member({1e6, 100, 0.5, 0.5, 0, 0});
    c.fill(deal, odd->pi_cmpiservp);
    pool *plain = member({1e6, 100, 0.1, 0.0, 0, 0});
    pool *rep = cm_new_pip(deal);
    pclp acc = nullptr;
    ASSERT_EQ(d.run([&] { acc = cm_new_cluster(deal); }), 0) << d.msg();
    EXPECT_NE(d.run([&] { cm_cluster_accum(deal, odd, acc); }), 0);
    EXPECT_EQ(d.msg(), std::string(c.what) + " for deal TESTDEAL is not supported yet");
    // When a trap takes the error, the member's record is left out of the sums.
    {
      TakingTrap trap(deal);
      cm_free_cluster(deal, acc);
      ASSERT_EQ(d.run([&] {
        acc = cm_new_cluster(deal);
        cm_cluster_accum(deal, odd, acc);
        cm_cluster_accum(deal, plain, acc);
        cm_cluster_waccum(deal, acc, rep);
        cm_free_cluster(deal, acc);
      }), 0) << d.msg();
      EXPECT_TRUE(trap.took(c.what));
    }
    ASSERT_NE(rep->pi_cmpiservp, nullptr);
    // Only the plain member's 0.1 counts, over the whole balance of 2e6.
    EXPECT_NEAR(rep->pi_cmpiservp->cmpiserv_master_serv, 0.05, 1e-12);
    release({odd, plain, rep});
  }
}

} // namespace
