// ARM reset counters and coupons, and the per-line steps of the child collateral fix-up.
#include "deal/runstate/arm_coupons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/run_fixture.h"

namespace {

using ArmCoupons = RunFixture;

TEST_F(ArmCoupons, ResetCounters) {
  struct Case {
    int32_t till, per, pay_till, pay_per, months;
    int32_t want_till, want_pay_till, want_pay_per;
    const char *reason;
  } cases[] = {
      {0, 6, 0, 0, 0, 6, 6, 6, "0 months only normalises; the payment period takes the rate's"},
      {3, 6, 3, 12, 5, 4, 10, 12, "counters that run out start a new period"},
      {3, 6, 3, 12, -10, 1, 1, 12, "negative months bring a counter back into 1..period"},
  };
  for (const Case &c : cases) {
    pi_arm arm{};
    arm.piarm_ntill_intreset = c.till;
    arm.piarm_intreset_freq = c.per;
    arm.piarm_ntill_pmtreset = c.pay_till;
    arm.piarm_pmtreset_freq = c.pay_per;
    cm_adjust_arm_tillreset(deal, &arm, c.months);
    EXPECT_EQ(arm.piarm_ntill_intreset, c.want_till) << c.reason;
    EXPECT_EQ(arm.piarm_ntill_pmtreset, c.want_pay_till) << c.reason;
    EXPECT_EQ(arm.piarm_pmtreset_freq, c.want_pay_per) << c.reason;
  }
}

// The coupon after the resets of the window: the index's tax value plus margin within the
// periodic limits. An index without a TAX_INDEX value counts 0; a number the deal's records do
// not cover stops the roll with the index entity error.
TEST_F(ArmCoupons, CouponAfterResets) {
  deal->vindex_info[4]->cmi_tax_value = 3.0;
  deal->vindex_info[4]->cmi_init_value = 7.0;
  struct Case {
    int32_t index;
    double coupon;       // expected when no error
    std::string error;   // expected message, or empty
    const char *reason;
  } cases[] = {
      {-999, 4.0, "", "no index: 0 + 2.5 at month 2, limited by the periodic floor"},
      {4, 5.5, "", "tax value 3.0 (not the initial 7.0) + margin 2.5 at the reset in month 2"},
      {6, 4.0, "", "no TAX_INDEX value: 0, as without an index"},
      {deal->cmo_nindex_info + 1, 0, "Bad index# " + std::to_string(deal->cmo_nindex_info + 1) + " ",
       "a number beyond the deal's indexes"},
  };
  for (const Case &c : cases) {
    pi_arm arm{};
    arm.piarm_index_code = c.index;
    arm.piarm_ntill_intreset = 2;
    arm.piarm_intreset_freq = 12;
    arm.piarm_margin = 2.5;
    arm.piarm_reset_cap = 1.0; // a rise of at most 1 (a cap of 0 would allow none)
    arm.piarm_reset_floor = 1.0;
    pool p{};
    p.pi_wac = 5.0;
    p.pi_armp = &arm;
    const size_t live = hook.live.size();
    const int jumped = d.run([&] { cm_adjust_arm_coupon(deal, &p, 3); });
    EXPECT_EQ(hook.live.size(), live) << c.reason << ": the temporary block is released";
    if (c.error.empty()) {
      EXPECT_EQ(jumped, 0) << c.reason << ": " << d.msg();
      EXPECT_DOUBLE_EQ(p.pi_wac, c.coupon) << c.reason;
      continue;
    }
    EXPECT_NE(jumped, 0) << c.reason;
    EXPECT_EQ(d.msg(), c.error) << c.reason;
    EXPECT_EQ(p.pi_wac, 5.0) << c.reason << ": the coupon is left as it was";
  }
}

// Without the child-deal layer's re-parse the fix-up of a child's collateral stops with the
// error and leaves the parent's settings as they were.
TEST_F(ArmCoupons, FixUpOfAChildNeedsTheReparse) {
  deal->run.collat_needs_fix = 1;
  deal->open_mode = 2;
  deal->run.parse_error_level = 5;
  deal->run.as_of_closing = 0;
  deal->run.settle_date_in_use = 20230315;
  deal->clock.base_cdu_date = 20230201;
  deal->clock.latest_cdu_date = 20230401;
  deal->run.first_cdu_month = 20230101;
  pool ref{};
  std::strcpy(ref.pi_pnum, "CHILD");
  EXPECT_NE(d.run([&] { cm_fix_tax_collat(deal, deal, &ref, {}); }), 0);
  EXPECT_EQ(d.msg(), "Re-parse of child deal " + deal->deal_name + " is not supported yet");
  EXPECT_EQ(deal->open_mode, 2);
  EXPECT_EQ(deal->run.parse_error_level, 5);
  EXPECT_EQ(deal->run.as_of_closing, 0);
  EXPECT_EQ(deal->run.settle_date_in_use, 20230315);
  EXPECT_EQ(deal->clock.base_cdu_date, 20230201);
  EXPECT_EQ(deal->clock.latest_cdu_date, 20230401);
}

TEST_F(ArmCoupons, ForbearanceSpread) {
  pool a{}, b{}, other{};
  a.pi_next = &b;
  b.pi_next = &other;
  a.pi_origbal = 100;
  a.pi_factor = 0.5;
  a.pi_balance = 50;
  b.pi_origbal = 0.5; // below 1: takes the new amount with factor 1
  b.pi_factor = 1;
  b.pi_balance = 50;
  a.pi_groupno = b.pi_groupno = 1;
  other.pi_groupno = 2;
  pool ref{};
  std::strcpy(ref.pi_pnum, "CHILD");
  cm_fix_tax_collat_forbear_1grp(deal, &ref, &a, 1, 0.0004);
  EXPECT_EQ(a.pi_factor, 0.5) << "an amount below 0.0005 changes nothing";
  cm_fix_tax_collat_forbear_1grp(deal, &ref, &a, 1, 10.0);
  EXPECT_DOUBLE_EQ(a.pi_factor, 0.55) << "method 1: 50 + 50 x 0.1 over 100";
  EXPECT_DOUBLE_EQ(b.pi_origbal, 5.5);
  EXPECT_EQ(b.pi_factor, 1.0);
  EXPECT_NE(d.run([&] { cm_fix_tax_collat_forbear_1grp(deal, &ref, &a, 3, 10.0); }), 0);
  EXPECT_NE(d.msg().find("Child deal CHILD group 3 has FORBEAR repline in CDU, but no collat in CDP"),
            std::string::npos);
}

TEST_F(ArmCoupons, OneLineAgedToThePresent) {
  deal->run.first_cdu_month = 20230101;
  deal->clock.latest_cdu_date = 20230401;
  pool r{}, c{};
  std::strcpy(r.pi_pnum, "L1");
  std::strcpy(c.pi_pnum, "L1");
  r.pi_remterm = 2;
  r.pi_remterm2 = 10;
  r.pi_loan_age = 5;
  r.pi_age1 = -1;
  r.pi_origbal = 200;
  r.pi_factor = 0.5;
  c.pi_factor = 0.25;
  c.pi_origbal = 300;
  int32_t months[] = {4, 7, 9};
  double incs[] = {0.25, 0.5, 0.75};
  pi_arm *arm = cmo_alloc_record<pi_arm>(deal);
  arm->piarm_index_code = -1;
  arm->arm_nsteps = 3;
  arm->arm_step_months = months;
  arm->arm_step_coupons = incs;
  r.pi_armp = arm;
  r.pi_wac = 5.0;
  cm_fix_tax_collat_1pool(deal, deal, &r, &r, &c);
  EXPECT_EQ(r.pi_remterm, 0);
  EXPECT_EQ(r.pi_remterm2, 7);
  EXPECT_EQ(r.pi_loan_age, 8);
  EXPECT_EQ(r.pi_age1, -1);
  EXPECT_DOUBLE_EQ(r.pi_wac, 5.5) << "the steps at ages 4 and 7 of the window";
  EXPECT_EQ(arm->piarm_reset_cap, 0.75) << "the step at 9 becomes a single reset";
  EXPECT_EQ(arm->piarm_ntill_intreset, 2);
  EXPECT_EQ(deal->run.stepup_flag, 1);
  EXPECT_EQ(r.pi_balance, 100.0);
  EXPECT_EQ(r.pi_factor, 0.25);
  EXPECT_EQ(r.pi_origbal, 300.0);
  cmo_release(deal, arm);
  std::strcpy(c.pi_pnum, "L2");
  EXPECT_NE(d.run([&] { cm_fix_tax_collat_1pool(deal, deal, &r, &r, &c); }), 0);
  EXPECT_NE(d.msg().find("FIX_TAX_COLLAT: tax loan #(L1)"), std::string::npos) << d.msg();
}

// Pools of a deal made the way a parse makes them: a loan line and the note pools of a loan.
pool *new_line(cmop owner, const char *pnum) {
  pool *p = cmo_alloc_record<pool>(owner);
  std::strcpy(p->pi_pnum, pnum);
  p->pi_owner = owner;
  p->pi_origbal = 100;
  p->pi_factor = 1;
  p->pi_loanattrp = cmo_alloc_record<loanattr>(owner);
  return p;
}

pool *add_note(cmop owner, pool *loan, const char *pnum) {
  pool *np = new_line(owner, pnum);
  auto *n = cmo_alloc_record<cmo_pnote>(owner);
  n->pip = np;
  n->loan = loan;
  np->pi_loanattrp->la_pnote_list = n;
  cmo_pnote **tail = &loan->pi_loanattrp->la_pnote_list;
  while (*tail) tail = &(*tail)->next;
  *tail = n;
  return np;
}

// A deal whose loan L was set aside for its notes N1 and N2, which stand in the chain before the
// plain line P.
void noted_collateral(cmop d) {
  pool *loan = new_line(d, "L");
  pool *n1 = add_note(d, loan, "N1"), *n2 = add_note(d, loan, "N2"), *plain = new_line(d, "P");
  n1->pi_next = n2;
  n2->pi_next = plain;
  d->run.pools = n1;
  d->coll.setaside_pools = loan;
}

std::vector<std::string> names_of(const pool *p) {
  std::vector<std::string> v;
  for (; p; p = p->pi_next) v.emplace_back(p->pi_pnum);
  return v;
}

// The re-parsed child's note pools that take the places of the current ones belong to the
// re-parsed child's set-aside loan: that loan moves to the child, and the child's own set-aside
// loan, whose notes are put aside, goes with the re-parsed child; freeing the re-parsed child
// then leaves the child's new chain whole (an ASan build reports any freed pool read below).
TEST_F(ArmCoupons, FixUpChainsCarryTheSetAsideLoansOfTheKeptNotes) {
  deal->run.first_cdu_month = 20230101;
  deal->clock.latest_cdu_date = 20230301;
  OpenedDeal child;
  auto reparsed = std::make_unique<OpenedDeal>();
  OCMOMISC child_settings = zero_settings(), reparsed_settings = zero_settings();
  ASSERT_EQ(child.setup(&child_settings), 0) << child.msg();
  ASSERT_EQ(reparsed->setup(&reparsed_settings), 0) << reparsed->msg();
  noted_collateral(child.deal);
  noted_collateral(reparsed->deal);
  const pool *reparsed_loan = reparsed->deal->coll.setaside_pools;
  const pool *child_loan = child.deal->coll.setaside_pools;
  const pool *new_first = reparsed->deal->run.pools;
  pool ref{};
  std::strcpy(ref.pi_pnum, "CHILD");
  ASSERT_EQ(d.run([&] { cm_fix_tax_collat_chains(deal, child.deal, reparsed->deal, &ref); }), 0)
      << d.msg();
  EXPECT_EQ(child.deal->run.pools, new_first) << "the re-parsed lines take the places";
  EXPECT_EQ(child.deal->coll.setaside_pools, reparsed_loan);
  EXPECT_EQ(reparsed_loan->pi_next, nullptr);
  EXPECT_EQ(reparsed_loan->pi_owner, child.deal) << "the carried loan takes the chain's owner";
  EXPECT_EQ(reparsed->deal->coll.setaside_pools, child_loan);
  EXPECT_EQ(names_of(reparsed->deal->run.pools), (std::vector<std::string>{"N1", "N2", "P"}));
  reparsed.reset();
  EXPECT_EQ(names_of(child.deal->run.pools), (std::vector<std::string>{"N1", "N2", "P"}));
  for (const pool *p = child.deal->run.pools; p; p = p->pi_next) {
    EXPECT_EQ(p->pi_owner, child.deal) << p->pi_pnum;
    EXPECT_EQ(p->pi_balance, 100.0) << p->pi_pnum << ": fixed from the current line";
  }
  const cmo_pnote *first_note = child.deal->coll.setaside_pools->pi_loanattrp->la_pnote_list;
  EXPECT_EQ(first_note->pip, child.deal->run.pools) << "the carried loan still owns the notes";
}

} // namespace
