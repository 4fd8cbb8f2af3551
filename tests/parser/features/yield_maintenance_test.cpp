// Prepayment restrictions of a loan: the schedule's codes and penalties period by period, the
// free tail, repeats, the group horizon, and the penalty, lock-out and limit formulas.
#include "parser/features/yield_maintenance.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/assumptions.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "support/taking_trap.h"

namespace {

struct Period {
  int32_t from, to; // periods, inclusive
  int32_t code;
  double penalty;
};

// The schedule of restriction words and percentages: codes and penalties by period; n is the
// last period (the final value's period).
TEST(YieldMaintenance, ScheduleCodesAndPenalties) {
  struct Case {
    const char *text;
    int32_t n;
    std::vector<Period> periods;
  } cases[] = {
      {"YM_FLAG 3 FOR 12 YM FOR 24 0", 37, {{0, 12, 4, 3.0}, {13, 36, 8, 0}, {37, 37, 0, 0}}},
      {"YM_FLAG LOCKOUT FOR 6 MAX_YM_OR_1 FOR 12 NONE", 19,
       {{0, 6, 2, 0}, {7, 18, 44, 1.0}, {19, 19, 0, 0}}},
      {"PREPAY_FLAG MIN_YM_OR_2.5 FOR 2 ORIGBAL_1 FOR 2 DEFEASANCE FOR 1 NRM FOR 1 RULE78", 7,
       {{0, 2, 76, 2.5}, {3, 4, 5, 1.0}, {5, 5, 3, 0}, {6, 6, 9, 0}, {7, 7, 128, 0}}},
      {"YM_FLAG -2 FOR 2 5", 3, {{0, 2, 2, 0}, {3, 3, 4, 5.0}}},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const ymp *y = l.pip->pi_ymp;
    ASSERT_NE(y, nullptr) << c.text;
    ASSERT_EQ(y->ym_n, c.n) << c.text;
    for (const Period &p : c.periods)
      for (int32_t i = p.from; i <= p.to; ++i) {
        EXPECT_EQ(y->ym_flags[i], p.code) << c.text << " period " << i;
        EXPECT_DOUBLE_EQ(y->ym_penalties[i], p.penalty) << c.text << " period " << i;
      }
    EXPECT_EQ(l.deal.coll.has_ym_penalty, 1) << c.text;
  }
}

// Periods without a percentage share the zero vector.
TEST(YieldMaintenance, NoPenaltyKeepsTheSharedZeroVector) {
  KeywordLine l("YM_FLAG LOCKOUT FOR 6 YM");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_ymp->ym_penalties, CMO_ZEROVECT);
}

// The free tail: the first period of the final run of periods whose code is not active under
// the settings (active: a bit in common with the setting XOR 130).
TEST(YieldMaintenance, FreeTail) {
  struct Case {
    const char *text;
    int32_t include;
    int32_t free_from;
  } cases[] = {
      {"YM_FLAG LOCKOUT FOR 36 0", 0, 37},
      {"YM_FLAG LOCKOUT FOR 36 RULE78", 0, 0},
      {"YM_FLAG LOCKOUT FOR 36 0", 2, 1},
      {"YM_FLAG 3 FOR 12 0", 4 ^ 130, 13},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.deal.include_prepaypenalty = c.include;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_ymp->free_from, c.free_from) << c.text << " with " << c.include;
  }
}

// The horizon of the loan's group and of group 0: n - age - 1, or 1200 when the last period is
// restricted; a settled loan changes nothing.
TEST(YieldMaintenance, GroupHorizon) {
  struct Case {
    const char *text;
    int32_t wala;
    double factor;
    int16_t group_horizon, all_horizon;
  } cases[] = {
      {"YM_FLAG 3 FOR 12 YM FOR 24 0", 10, 0.5, 26, 26},
      {"YM_FLAG 3 FOR 12 YM", 10, 0.5, 1200, 1200},
      {"YM_FLAG 3 FOR 12 YM FOR 24 0", 10, 0.0, 0, 0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    cm_setup_group(&l.deal, 2);
    l.pip->pi_groupno = 2;
    l.pip->pi_wala = c.wala;
    l.pip->pi_factor = c.factor;
    l.pip->pi_origbal = 1000.0;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(cm_group_at(&l.deal, 2)->ym_horizon, c.group_horizon) << c.text;
    EXPECT_EQ(cm_group_at(&l.deal, 0)->ym_horizon, c.all_horizon) << c.text;
  }
}

// A zero balance still counts while the loan can draw.
TEST(YieldMaintenance, DrawingLoanKeepsItsHorizon) {
  KeywordLine l("YM_FLAG 3 FOR 12 0");
  l.pip->pi_wala = 2;
  l.pip->pi_factor = 0.0;
  l.pip->pi_origbal = 1000.0;
  loanattr *la = cm_pars_make_loanattrp(&l.deal, l.pip);
  la->la_draw_term = 24;
  la->la_max_draw = 5000.0;
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(cm_group_at(&l.deal, 0)->ym_horizon, 13 - 2 - 1);
}

// Repeats and refusals.
TEST(YieldMaintenance, Messages) {
  struct Case {
    const char *text;
    uint8_t file_kind;
    int32_t level;
    const char *message; // nullptr: none
    int32_t n;           // of the record afterwards
  } cases[] = {
      {"YM_FLAG 1; YM_FLAG 2 FOR 3 0", CMO_PARSE_DEAL_FILE, 10,
       "For deal TESTDEAL loan P1 YM_FLAG/PREPAY_FLAG defined twice ", 4},
      {"YM_FLAG 1; YM_FLAG 2 FOR 3 0", CMO_PARSE_UPDATE_FILE, 10, nullptr, 4},
      {"YM_FLAG 1; YM_FLAG 2 FOR 3 0", CMO_PARSE_DEAL_FILE, 1, nullptr, 4},
      {"YM_FLAG -0.5 FOR 2 0", CMO_PARSE_DEAL_FILE, 10,
       "Prepay penalty has negative value -50.000000.  Should be positive. ", 3},
      {"YM_FLAG", CMO_PARSE_DEAL_FILE, 0,
       "For deal TESTDEAL loan P1  scenario should follow after YM_FLAG/PREPAY_FLAG keyword", 0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level, c.file_kind);
    TakingTrap trap(&l.deal, true);
    l.run();
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text;
    ASSERT_NE(l.pip->pi_ymp, nullptr) << c.text;
    EXPECT_EQ(l.pip->pi_ymp->ym_n, c.n) << c.text;
  }
}

// A packed value whose code is no percentage code, and a code that no keyword reaches.
TEST(YieldMaintenance, InternalErrors) {
  KeywordLine l("YM_FLAG -7001");
  EXPECT_NE(l.run(), 0);
  EXPECT_EQ(l.text(), "Internal error: bad OCMOPREPAY_xxx");

  KeywordLine b("1");
  EXPECT_NE(b.land([&] { cm_pars_yieldmaint(&b.deal, b.pip, CMO_PK_WAC); }), 0);
  EXPECT_EQ(b.text(), "For deal TESTDEAL loan P1  Bad YM_FLAG/PREPAY_FLAG keyword.");
}

// The formulas replace their earlier ones; PREPAY_LIMIT needs BALANCE or AMOUNT.
TEST(YieldMaintenance, Formulas) {
  KeywordLine l("YM_FORMULA 1, YM_FORMULA 2, PREPAY_LOCKOUT_WHEN 3, PREPAY_LIMIT BALANCE 4, "
                "PREPAY_LIMIT AMOUNT 5");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const ymp *y = l.pip->pi_ymp;
  ASSERT_NE(y, nullptr);
  EXPECT_NE(y->ym_formula, nullptr);
  EXPECT_NE(y->lockout_when, nullptr);
  EXPECT_NE(y->limit_balance, nullptr);
  EXPECT_NE(y->limit_amount, nullptr);
  EXPECT_EQ(y->ym_flags, nullptr);
  EXPECT_EQ(l.deal.coll.has_ym_penalty, 1);
  EXPECT_EQ(l.deal.coll.has_prepay_lockout_when, 1);
  EXPECT_EQ(l.deal.coll.needs_period_start_recalc, 1);

  KeywordLine m("PREPAY_LIMIT 4");
  EXPECT_NE(m.run(), 0);
  EXPECT_NE(m.msg().find("Not a valid keyword"), std::string::npos) << m.msg();
}

} // namespace
