// The closing checks of a collateral line: ARM loans in UNMODIFIED groups, zero original balance
// (TBA loans among them), the deal's term maxima with the 1200 and 960 month limits (and the
// servicing exemption), the first ARM pool, and the write-back of the section slots.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"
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

int check(CollatDeal &d, pool *pip, int32_t kind = 'M') {
  cm_line_check_args a;
  a.pip = pip;
  a.line_kind = kind;
  return d.land([&] { cm_pars_collat_line_checks(&d.deal, a); });
}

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

// The first ARM pool marks the deal; the settings' clear bit leaves no ARM record.
TEST(LineChecks, ArmRecords) {
  CollatDeal d;
  cm_setup_group(&d.deal, 0);
  pool *arm = loan(d, 100);
  arm->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
  check(d, arm);
  EXPECT_EQ(d.deal.coll.has_arm_collat, 1);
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
