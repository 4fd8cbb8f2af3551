// Pool redemption at termination: the value at the price from the balance before or after the
// period, its posting in kinds 0 and 1, the first redemption period of the run, the value from
// the engine work record; whole-loan pools (performing and defaulted parts, the recovery floor,
// forbearance, loss and recovery posting, accrued interest), PIK and written-down pools; the
// parts that are not valued yet. Every value is worked out beside its case.
#include "collateral/run/redemption.h"

#include <gtest/gtest.h>

#include <cstring>

#include "collateral/run/redeem_accrued_interest.h"
#include "deal/items/definevar.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "parser/lexer/keywords.h"

namespace {

struct Redemption : RunFixture {
  mb *block = nullptr;
  pool pip{};
  cmpiserv serv{};
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->clock.startper = 3;
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0);
    std::strcpy(pip.pi_pnum, "P1");
    pip.pi_agency = CMO_AGENCY_FNMA;
    fill();
  }
  // A pool paying 100 of principal each period from 1000.
  void fill() {
    for (int32_t p = 0; p <= 10; ++p) block->mb_vbalance[p] = 1000.0 - 100.0 * p;
    for (int32_t p = 1; p <= 10; ++p) {
      block->mb_vprincipal[p] = block->mb_vschedprincipal[p] = 100.0;
      block->mb_vinterest[p] = 5.0;
      block->mb_vcashflow[p] = 105.0;
    }
  }
  void TearDown() override { cmo_mb_free_record(deal, &block); }
  double redeem(int32_t p, double price, int32_t kind, cm_redeem_work &w) {
    double first = -1.0, second = -2.0;
    EXPECT_EQ(d.run([&] {
      first = cm_redeem_collat(deal, &pip, block, block->mb_vbalance, p, price, kind, 0, &w);
      second = cm_redeem_collat(deal, &pip, block, block->mb_vbalance, p, price, kind, 1, &w);
    }), 0) << d.msg();
    EXPECT_EQ(first, second);
    return first;
  }
};

// Kind 0 at period 5 sells the balance after it (500) and adds to its principal; kind 1 sells
// the balance before it (600) and replaces its principal, scheduled principal cleared.
TEST_F(Redemption, AtTheEndAndAtTheStartOfThePeriod) {
  const struct {
    int32_t kind;
    double value, principal, cashflow, sched;
  } cases[] = {
      {CMO_REDEEM_AT_END, 500.0 * 0.98, 100.0 + 490.0, 105.0 + 490.0, 100.0},
      {CMO_REDEEM_AT_START, 600.0 * 0.98, 588.0, 105.0 - 100.0 + 588.0, 0.0},
  };
  for (const auto &c : cases) {
    fill();
    cm_redeem_work w;
    EXPECT_DOUBLE_EQ(redeem(5, 0.98, c.kind, w), c.value) << c.kind;
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], c.principal) << c.kind;
    EXPECT_DOUBLE_EQ(block->mb_vcashflow[5], c.cashflow) << c.kind;
    EXPECT_EQ(block->mb_vschedprincipal[5], c.sched) << c.kind;
    EXPECT_EQ(block->mb_vbalance[5], 0.0) << "nothing left after the sale";
    EXPECT_EQ(block->mb_vprincipal[4], 100.0) << "other periods untouched";
    EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 3 - 1 + 5) << "deal period of the sale";
    cm_collat_run(deal).first_redeem_per = 0;
  }
}

TEST_F(Redemption, EdgeCases) {
  cm_redeem_work w;
  EXPECT_DOUBLE_EQ(redeem(0, 0.5, CMO_REDEEM_AT_START, w), 500.0) << "kind 1 at period 0 reads cell 0";
  EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 2);
  redeem(6, 0.5, CMO_REDEEM_AT_END, w);
  EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 2) << "only the first redemption is recorded";
  EXPECT_DOUBLE_EQ(redeem(7, 0.0, CMO_REDEEM_AT_END, w), 0.0) << "price 0";
  w.io = 1;
  EXPECT_DOUBLE_EQ(redeem(8, 1.01, CMO_REDEEM_AT_END, w), 200.0 * 1.01)
      << "an interest-only pool: no defaulted part";
  EXPECT_EQ(w.def_bal, 0.0);
  // Without a balance vector the value comes from the engine work record; none gives 0.
  cm_redeem_work none;
  EXPECT_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 3, 0.9, 0, 0, &none), 0.0);
  mb_work work{};
  work.fx.w_balance = 250.0;
  cm_redeem_work from_work;
  from_work.workp = &work;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 3, 0.9, 0, 0, &from_work), 225.0);
}

// A re-securitised pool, and one whose writedown treatment has no child deal to take
// writedowns from, sell their whole balance at the price.
TEST_F(Redemption, PoolsWithoutPikOrWritedownsSellAtThePrice) {
  pip.pi_cmpiservp = &serv;
  const struct {
    const char *why;
    uint32_t flags;
    bool child;
  } cases[] = {
      {"re-securitised pool", 0, true},
      {"writedown treatment without a child deal", 0x200, false},
  };
  for (const auto &c : cases) {
    fill();
    serv.cmpiserv_flags = c.flags;
    pip.pi_cmop = c.child ? deal : nullptr;
    cm_redeem_work w;
    EXPECT_DOUBLE_EQ(redeem(5, 0.98, CMO_REDEEM_AT_END, w), 490.0) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], 590.0) << c.why;
  }
  pip.pi_cmop = nullptr;
  pip.pi_cmpiservp = nullptr;
}

// The small whole-loan pool of the cases below: at period 5 its balance is 500, of which 400
// perform (100 defaulted), and 70 of the defaulted part is expected to be recovered; at period
// 4 the balance is 600, 500 performing. PIK balances 50 (20 of it taken by defaults) at 5 and
// 40 (10) at 4; unrealized writedowns 25 at 5.
struct WholeLoan : Redemption {
  pistl stl{};
  definevar servrej{};
  cm_redeem_work w;
  void SetUp() override {
    Redemption::SetUp();
    deal->items.cmo_whole_loan = 1;
    pip.pi_cmpiservp = &serv;
    whole_loan_fill(70.0);
  }
  void TearDown() override {
    if (servrej.symvar_slot) cm_symvar_entry(deal, servrej.symvar_slot)->sv_definevar = nullptr;
    Redemption::TearDown();
  }
  void whole_loan_fill(double expected_recovery) {
    fill();
    for (int32_t p = 0; p <= 10; ++p) {
      block->mb_vperforming_bal[p] = block->mb_vbalance[p] - 100.0;
      block->mb_vdefbal_unrecov[p] = expected_recovery;
      block->mb_vlossprincipal[p] = block->mb_vrecovprincipal[p] = 0.0;
    }
    block->mb_vpikcurbal[5] = 50.0;
    block->mb_vpikdefbal[5] = 20.0;
    block->mb_vpikcurbal[4] = 40.0;
    block->mb_vpikdefbal[4] = 10.0;
    block->mb_vunrealized_writedownaccum[5] = 25.0;
  }
  // The deal's STL_SERVREJ_RATE standardized variable, a constant in percent.
  void reject_rate(double percent) {
    servrej.kind = CMO_DEFVAR_CONSTANT;
    servrej.value = percent;
    servrej.std_type = -1;
    servrej.std_override = 1;
    if (!servrej.symvar_slot) servrej.symvar_slot = cm_addnew_symvar(deal, "#SERVREJ", 0.0);
    cm_symvar_entry(deal, servrej.symvar_slot)->sv_definevar = &servrej;
    deal->stdvar_slots[21] = servrej.symvar_slot;
  }
  // Forbearance recovered with the defaulted balance (the deal's RPL treatment), armed by the
  // pool's forbearance terms; 40 accumulated by period 5.
  void forbearance() {
    deal->coll.forb_recovery_rpl = 1;
    serv.serv_forb_amount = 10.0;
    serv.serv_forb_factor = 1.0;
    double *&accum = block->mb_vaddl[8];
    if (!accum) accum = cmo_alloc_vector<double>(deal, block->hd.mb_vectsize + CMO_VECT_TAIL);
    accum[5] = 40.0;
  }
  void guarantee(double percent) {
    stl.pistl_guar_given = 1;
    stl.pistl_guar_prnpct = percent;
    serv.cmpiserv_pistlp = &stl;
  }
};

// At the end of period 5, price 0.9: the performing 400 sell at 360 and the defaulted 100
// recover 70 (at most 100 x 0.9 = 90, at least 100 x the floor), posted as loss and recovery.
TEST_F(WholeLoan, PerformingAndDefaultedParts) {
  struct Case {
    const char *why;
    double expected_recovery, value, proceeds;
    void (*arrange)(WholeLoan &);
  } cases[] = {
      {"the expected recovery", 70.0, 430.0, 70.0, [](WholeLoan &) {}},
      {"recovery capped at the price: min(120, 90)", 120.0, 450.0, 90.0, [](WholeLoan &) {}},
      {"interest-only: no defaulted part, so nothing recovered", 70.0, 360.0, 0.0,
       [](WholeLoan &t) { t.w.io = 1; }},
      {"a 98% guarantee without a reject rate: price max(0.9, 0.98), proceeds max(70, 98)",
       70.0, 400.0 * 0.98 + 98.0, 98.0, [](WholeLoan &t) { t.guarantee(98.0); }},
      {"a reject rate of 100 leaves no floor", 70.0, 430.0, 70.0, [](WholeLoan &t) {
         t.guarantee(98.0);
         t.reject_rate(100.0);
       }},
      {"a reject rate of 50 halves the floor to 0.49: proceeds max(30, 49)", 30.0, 409.0, 49.0,
       [](WholeLoan &t) {
         t.guarantee(98.0);
         t.reject_rate(50.0);
       }},
      {"forbearance recovered with the defaulted part: min(120, 90 + 0.9 x 40)", 120.0, 480.0,
       120.0, [](WholeLoan &t) { t.forbearance(); }},
  };
  for (const Case &c : cases) {
    whole_loan_fill(c.expected_recovery);
    c.arrange(*this);
    EXPECT_DOUBLE_EQ(redeem(5, 0.9, CMO_REDEEM_AT_END, w), c.value) << c.why;
    EXPECT_DOUBLE_EQ(w.def_proceeds, c.proceeds) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], 100.0 + c.value) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vlossprincipal[5], w.def_bal) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vrecovprincipal[5], c.proceeds) << c.why;
    EXPECT_EQ(block->mb_vperforming_bal[5], 0.0) << c.why;
    EXPECT_EQ(block->mb_redemption_value, c.value) << "left for the period's reinvestment";
    w = cm_redeem_work{};
    serv.cmpiserv_pistlp = nullptr;
    deal->stdvar_slots[21] = 0;
    deal->coll.forb_recovery_rpl = 0;
    serv.serv_forb_amount = serv.serv_forb_factor = 0.0;
  }
}

// At the start of period 5 the balance before it is sold: 500 performing at 0.9 and the 70
// recovered of the defaulted 100 replace the period's principal, loss and recovery.
TEST_F(WholeLoan, AtTheStartOfThePeriodReplacesItsAmounts) {
  block->mb_vlossprincipal[5] = 33.0;
  block->mb_vrecovprincipal[5] = 11.0;
  block->mb_vrec_prevloss[5] = 4.0;
  EXPECT_DOUBLE_EQ(redeem(5, 0.9, CMO_REDEEM_AT_START, w), 520.0);
  EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], 520.0);
  EXPECT_DOUBLE_EQ(block->mb_vcashflow[5], 5.0 + 520.0);
  EXPECT_DOUBLE_EQ(block->mb_vlossprincipal[5], 100.0);
  EXPECT_DOUBLE_EQ(block->mb_vrecovprincipal[5], 70.0);
  EXPECT_EQ(block->mb_vrec_prevloss[5], 0.0);
}

// Without a block the work record gives the parts: current balance 300 performing, the two
// defaulted amounts 50 + 30, 60 of them expected back; price 0.9.
TEST_F(WholeLoan, FromTheWorkRecord) {
  mb_work work{};
  work.fx.w_balance = 300.0;
  work.fx.w_def_bal[0] = 50.0;
  work.fx.w_def_bal[1] = 30.0;
  work.fx.w_pipe_recov = 60.0;
  w.workp = &work;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 5, 0.9, 0, 0, &w), 270.0 + 60.0);
  EXPECT_DOUBLE_EQ(w.def_bal, 80.0);
  work.fx.w_def_leave_out = 1;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 5, 0.9, 0, 0, &w), 270.0)
      << "defaulted amounts left out of the balance: nothing defaulted to recover";
  // PIK balance 25 (the calculator's capitalised rate-fraction balance: 20 performing, 5
  // defaulted): performing 300 - 20, defaulted 80 - 5 recovers min(60, 67.5). Child-backed
  // with writedowns: the whole PIK balance of 25 and the unrealized writedowns of 15 (on the
  // per-loan record) come off the performing balance.
  work.fx.w_def_leave_out = 0;
  work.fx.w_rate_frac_bal = 20.0;
  work.fx.w_rate_frac_def = 5.0;
  serv.cmpiserv_flags = CMO_SERV_PAYS_IN_KIND;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 5, 0.9, 0, 0, &w), 252.0 + 60.0);
  wad loan{};
  loan.wad_unrealized_writedown_accum = 15.0;
  work.w_wadp = &loan;
  serv.cmpiserv_flags = CMO_SERV_PAYS_IN_KIND | 0x200;
  pip.pi_cmop = deal;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 5, 0.9, 0, 0, &w), 234.0 + 60.0);
  pip.pi_cmop = nullptr;
  work.w_wadp = nullptr;
}

// The PIK balance is not sold. On its own terms its performing part (PIK balance less the part
// defaults took, that part read at cell p) comes off the performing balance and the defaulted
// part off the defaulted balance; a child-backed pool loses its whole PIK balance, and its
// unrealized writedowns with the writedown treatment, unless the run takes it from its saved
// child schedule (assumption bit 2, a schedule that holds a period): it is its own loan then.
// Price 0.9, expected recovery 70.
TEST_F(WholeLoan, PikAndWrittenDownPools) {
  constexpr uint32_t kPik = CMO_SERV_PAYS_IN_KIND;
  struct Case {
    const char *why;
    uint32_t flags;
    int8_t category;
    bool child, whole_loan;
    int32_t kind;
    double value;
    int32_t rcfs = 0, saved = 0; // assumption bits, saved periods
  } cases[] = {
      {"PIK: performing 400 - 30, defaulted 100 - 20 recovers min(70, 72)", kPik, 0, false, true,
       CMO_REDEEM_AT_END, 370.0 * 0.9 + 70.0},
      {"PIK at the start: 500 - (40 - 20), the defaulted part of cell 5", kPik, 0, false, true,
       CMO_REDEEM_AT_START, 480.0 * 0.9 + 70.0},
      {"PIK of a plain pool: 500 - 30", kPik, 0, false, false, CMO_REDEEM_AT_END, 470.0 * 0.9},
      {"child-backed PIK: 400 - 50", kPik, 0, true, true, CMO_REDEEM_AT_END, 350.0 * 0.9 + 70.0},
      {"child-backed writedowns: 400 - 25", 0x200, 0, true, true, CMO_REDEEM_AT_END,
       375.0 * 0.9 + 70.0},
      {"child-backed pseudo pool: both, 400 - 50 - 25", 0, 13, true, true, CMO_REDEEM_AT_END,
       325.0 * 0.9 + 70.0},
      {"child-backed PIK run from its saved schedule: its own terms", kPik, 0, true, true,
       CMO_REDEEM_AT_END, 370.0 * 0.9 + 70.0, 2, 1},
      {"saved-schedule bit with an empty schedule: child-backed", kPik, 0, true, true,
       CMO_REDEEM_AT_END, 350.0 * 0.9 + 70.0, 2, 0},
      {"a saved schedule the run only saves: child-backed", kPik, 0, true, true,
       CMO_REDEEM_AT_END, 350.0 * 0.9 + 70.0, 1, 3},
  };
  cfassum cfa{};
  deal->run.ocmo_cfassump = &cfa;
  for (const Case &c : cases) {
    whole_loan_fill(70.0);
    cfa.cfa_reremic_cfs_special = c.rcfs;
    serv.serv_saved_sched.count = serv.serv_saved_sched.count2 = c.saved;
    serv.cmpiserv_flags = c.flags;
    pip.pi_category = c.category;
    pip.pi_cmop = c.child ? deal : nullptr;
    deal->items.cmo_whole_loan = c.whole_loan;
    EXPECT_NEAR(redeem(5, 0.9, c.kind, w), c.value, 1e-9) << c.why;
    w = cm_redeem_work{};
  }
  deal->run.ocmo_cfassump = nullptr;
  serv.serv_saved_sched = cmo_saved_child_sched{};
  pip.pi_cmop = nullptr;
}

// A pool sold with its accrued interest (servicing flag 0x20, or the caller's switch) adds the
// work record's accrued interest (no shifted pool periods) to the period's interest, none for a
// loan that does not accrue; either way the period's unpaid accrued interest is settled.
TEST_F(WholeLoan, AccruedInterestAtTheTerminationDate) {
  mb_work work{};
  work.fx.w_accrued_int = 12.5;
  pip.run.pi_workp = &work;
  const struct {
    const char *why;
    uint32_t flags;
    int32_t asked;
    uint8_t no_accrual;
    double added;
  } cases[] = {
      {"servicing flag", 0x20, 0, 0, 12.5},
      {"terminate-info switch", 0, 1, 0, 12.5},
      {"neither", 0, 0, 0, 0.0},
      {"a loan that does not accrue", 0x20, 0, 1, 0.0},
  };
  for (const auto &c : cases) {
    whole_loan_fill(70.0);
    block->mb_vaccrued_unpaid_int[5] = 7.0;
    serv.cmpiserv_flags = c.flags;
    deal->clock.ocmodti_redeem_with_accruedint = c.asked;
    work.fx.w_no_accrual = c.no_accrual;
    redeem(5, 0.9, CMO_REDEEM_AT_END, w);
    EXPECT_DOUBLE_EQ(block->mb_vinterest[5], 5.0 + c.added) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vcashflow[5], 105.0 + 430.0 + c.added) << c.why;
    EXPECT_EQ(block->mb_vaccrued_unpaid_int[5], c.flags || c.asked ? 0.0 : 7.0) << c.why;
  }
  deal->items.cmo_whole_loan = 0;
  EXPECT_EQ(cm_compute_redeem_with_accruedint(deal, &pip, 5, 20340125), 0.0)
      << "only whole-loan deals";
  pip.run.pi_workp = nullptr;
}

TEST_F(Redemption, NotValuedYet) {
  cm_redeem_work w;
  // A CDS asset without a reference name amortises its notional instead.
  for (int32_t i = 0; ocmoagency_name_mbs[i]; ++i)
    if (std::strcmp(ocmoagency_name_mbs[i], "CDS") == 0) pip.pi_agency = i;
  EXPECT_NE(d.run([&] {
    cm_redeem_collat(deal, &pip, block, block->mb_vbalance, 5, 0.98, 0, 0, &w);
    cm_redeem_collat(deal, &pip, block, block->mb_vbalance, 5, 0.98, 0, 1, &w);
  }), 0);
  EXPECT_NE(d.msg().find("Swap notional amortisation cm_update_cds_notional_amort is not "
                         "supported yet"),
            std::string::npos)
      << d.msg();
  EXPECT_EQ(block->mb_vprincipal[5], 100.0) << "not posted as principal";
  EXPECT_EQ(block->mb_redemption_value, 0.0);
}

} // namespace
