// One period's steps on fixture deals with the period services stood in for by a script: the
// bond-value cover that the rules see, the posting's answer under the redemption stop mask, the
// NEGAM left in a class, the store's vector-size check, the loan-status update before or after
// the block stages, the collections reported to the waterfall action, the purchase cash held back
// and the payback of what the deal owes its principal holdback account, the whole-loan balance
// check the rules arm and the EXPORT values an importing parent reads.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/tolerances.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/groups.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/period_fixture.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_steps.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/trading/trading_state.h"
#include "payment/writedowns/writedown_state.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

// What the scripted services do and what they saw. The debug-report stand-in (the period's first
// service after the interest-free steps) puts the script's cash and bond value in place, the
// redemption stop mask and a due-account payback of 5 on the deal; the rules stand-in records
// the bond value it finds, leaves NEGAM in a class and the script's deal balance as the bonds'
// total; the posting answers at one period.
struct Script {
  double cash = 0.0;
  double bond_value = 0.0;
  int32_t mask = 0;
  int32_t answer_at = 0; // collateral period whose posting answers; 0 none
  int32_t answer = 0;
  const char *negam_class = nullptr;
  double negam = 0.0;
  double deal_bal = 0.0;
  std::vector<double> bv_seen;
  int32_t periods_posted = 0;
};

Script &script() {
  static Script s;
  return s;
}

int32_t collat_period(cmop deal) { return deal->curper - deal->clock.startper + 1; }

const cm_period_services kScripted = {
    [](cmop) {},
    [](cmop, int32_t) {},
    [](cmop deal) -> int32_t {
      ++script().periods_posted;
      return collat_period(deal) == script().answer_at ? script().answer : 0;
    },
    [](cmop deal) {
      cmo_rule_run &run = deal->items.rules.run;
      run.cmo_deal_cash = script().cash;
      run.cmo_bv = script().bond_value;
      cmo_optredeem_run &optr = cm_period_run(deal).optr;
      optr.optr_stop_mask = script().mask;
      optr.due_acct_paid = 5.0;
    },
    [](cmop deal, int, const char *, payrule *) {
      script().bv_seen.push_back(deal->items.rules.run.cmo_bv);
      deal->items.rules.run.pay.cmo_deal_bal = script().deal_bal;
      if (!script().negam_class) return;
      for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
        if (std::string(cm_longname(&c->class_name)) == script().negam_class)
          c->class_negam_avail = script().negam;
    },
};

// Readies the deal for a run of `periods` periods on the script, without collateral cash.
void ready(const OpenedDeal &d, int32_t periods, const Script &s) {
  cmop deal = d.deal;
  deal->clock.endper = deal->clock.startper + periods - 1;
  mb &m = deal->v_groups[0]->run.gp_mb;
  for (int32_t p = 0; p <= periods; ++p) m.mb_vcashflow[p] = 0.0;
  script() = s;
  cm_period_run(deal).services = &kScripted;
}

} // namespace

// The rules distribute the collateral bond value; when the cash cannot cover it by more than a
// cent, a deal with the cash limit mode distributes only the cash.
TEST(PeriodSteps, BondValueCoverLimitsTheDistribution) {
  struct Case {
    double cash, bond_value;
    uint8_t limit_mode;
    double seen;
    const char *why;
  };
  const Case cases[] = {
      {1000.00, 1000.005, 'S', 1000.005, "within a cent of the cash: nothing changes"},
      {1000.00, 1000.02, 'S', 1000.00, "two cents short with the limit mode: the cash"},
      {1000.00, 1000.02, 0, 1000.02, "two cents short without it: the bond value stays"},
      {1000.00, 600.00, 'A', 600.00, "the cash covers the bond value"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    Script s;
    s.cash = c.cash;
    s.bond_value = c.bond_value;
    ready(d, 1, s);
    d.deal->bv.bv_limit_mode = c.limit_mode;
    TakingTrap trap(d.deal);
    cm_payloop(d.deal, 0);
    for (const std::string &m : trap.messages) ADD_FAILURE() << m << ": " << c.why;
    ASSERT_EQ(script().bv_seen.size(), 1u) << c.why;
    EXPECT_NEAR(script().bv_seen[0], c.seen, kTol) << c.why;
  }
}

// The posting's answer at the end of a payment month. Without a stop mask any answer ends the
// run after the month. With payments going on after a redemption (mask bit 2), a posting that
// found the collateral paid down (answer 1) marks the deal ended (bit 8) and ends the run at
// once; another answer ends the run after the month is closed: the due account's payback of the
// month goes back to 0.
TEST(PeriodSteps, PostingAnswerUnderTheRedemptionStopMask) {
  struct Case {
    int32_t mask, answer;
    int32_t posted;      // periods posted of 3
    int32_t mask_after;
    double due_paid;     // the month's due-account payback left
    const char *why;
  };
  const Case cases[] = {
      {0, 0, 3, 0, 0.0, "no answer: every month is closed"},
      {0, 1, 1, 0, 5.0, "no mask: the run ends, the month is not closed"},
      {2, 1, 1, 10, 5.0, "collateral paid down: the deal is marked ended"},
      {2, 2, 1, 2, 0.0, "payments go on: a remembered stop, the month is closed"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    Script s;
    s.mask = c.mask;
    s.answer_at = 1;
    s.answer = c.answer;
    ready(d, 3, s);
    TakingTrap trap(d.deal);
    cm_payloop(d.deal, 0);
    for (const std::string &m : trap.messages) ADD_FAILURE() << m << ": " << c.why;
    EXPECT_EQ(script().periods_posted, c.posted) << c.why;
    const cmo_optredeem_run &optr = cm_period_run(d.deal).optr;
    EXPECT_EQ(optr.optr_stop_mask, c.mask_after) << c.why;
    EXPECT_NEAR(optr.due_acct_paid, c.due_paid, kTol) << c.why;
  }
}

// NEGAM that a class at the bottom of the tree could not pass on is reported after the rules,
// as a check of level 10, above the NEGAM tolerance plus 1.0 and while the deal has bonds (a
// deal balance of 0.0005 or more) and no paid-down date.
TEST(PeriodSteps, UndistributedNegamIsReported) {
  struct Case {
    const char *cls;
    double negam;
    double deal_bal;
    int32_t level;
    int32_t paid_down_date;
    bool reported;
    const char *why;
  };
  const Case cases[] = {
      {"C", 1.60, 1e6, CMO_ERRCHK_MODERATE, 0, true, "1.60 above the tolerance 0.5 + 1.0"},
      {"C", 1.40, 1e6, CMO_ERRCHK_MODERATE, 0, false, "1.40 within it"},
      {"C", 1.60, 1e6, 0, 0, false, "the check level does not ask for it"},
      {"C", 1.60, 1e6, CMO_ERRCHK_MODERATE, 20240101, false, "the deal is paid down"},
      {"C", 1.60, 0.0004, CMO_ERRCHK_MODERATE, 0, false, "the bonds are paid down"},
      {"SUB", 1.60, 1e6, CMO_ERRCHK_MODERATE, 0, false, "a class with subclasses passes it on itself"},
  };
  for (const Case &c : cases) {
    OpenedDeal d("LOSSRUN");
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    Script s;
    s.negam_class = c.cls;
    s.negam = c.negam;
    s.deal_bal = c.deal_bal;
    ready(d, 1, s);
    deal->tol.cmo_tolerance_defaults[CMO_TOL_NEGAM] = 0.5;
    deal->paid_down_date = c.paid_down_date;
    deal->errp->errchk_level = c.level;
    TakingTrap trap(deal, true);
    cm_payloop(deal, 0);
    const std::string message = std::string("Deal LOSSRUN class ") + c.cls + " has $" +
                                (c.negam > 1.5 ? "1.60" : "1.40") +
                                " of NEGAM left undistributed on 20240225";
    EXPECT_EQ(trap.took(message), c.reported) << c.why;
  }
}

// A store sized for longer vectors than the deal's, without a collateral override that sized
// them, is an internal error of the period; the period is still paid when it comes back.
TEST(PeriodSteps, StoreLongerThanTheDealsVectors) {
  struct Case {
    int32_t extra;    // the store's vector size over the deal's
    int32_t override_nper;
    bool reported;
    const char *why;
  };
  const Case cases[] = {
      {0, 0, false, "the sizes agree"},
      {1, 0, true, "one period longer"},
      {1, 12, false, "a collateral override sized the vectors"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 1, Script{});
    deal->curper = deal->clock.startper;
    deal->store.cf_vectsize = deal->vect_len + c.extra;
    deal->store.coll_override_nper = c.override_nper;
    const int32_t lastper = cm_cur_scen_dskiop(deal)->scen_fmts->fmt_lastper;
    TakingTrap trap(deal);
    EXPECT_EQ(cm_pay_1_period(deal), 1) << c.why;
    const std::string message = "For deal PLAINDEAL, " + std::string(CMO_MSG_MAX_COLLAT_CF_LENGTH) +
                                " (" + std::to_string(lastper) + ") which exceeds";
    EXPECT_EQ(trap.took(message), c.reported) << c.why;
    EXPECT_EQ(script().periods_posted, 1) << c.why;
  }
}

namespace {

// The loan-status period the information callback finds before the rules of each period.
std::vector<int32_t> &loanstat_seen() {
  static std::vector<int32_t> seen;
  return seen;
}
int record_loanstat(OCMO *h, int32_t, int32_t, int32_t, int32_t phase, int32_t) {
  if (phase == OCMOINFO_1PER_WHEN_BEFORE_RULES)
    loanstat_seen().push_back(cm_period_run(h->ocmo_cmop).loanstat_curper);
  return 0;
}

} // namespace

// A deal that models losses moves its groups' loan status on once a period: after the collection,
// or, with ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN, before the block stages (so before the
// information callback's phase 2). The period of the update is kept.
TEST(PeriodSteps, LoanStatusMovesOnBeforeOrAfterTheStages) {
  struct Case {
    uint8_t losses, early;
    std::vector<int32_t> seen; // by collateral period: the update period from startper, -1 none
    int32_t last;              // the last update period from startper, -1 none
    const char *why;
  };
  const Case cases[] = {
      {1, 0, {-1, 0, 1}, 2, "after the collection: phase 2 sees the period before"},
      {1, 1, {0, 1, 2}, 2, "before the stages: phase 2 sees the period itself"},
      {0, 1, {-1, -1, -1}, -1, "without losses the status never moves"},
  };
  for (const Case &c : cases) {
    OpenedDeal d("LOSSRUN");
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 3, Script{});
    deal->losses_flag = c.losses;
    deal->settings.zzztmp_avg_coll_used_in_blockstage_when = c.early;
    d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&record_loanstat);
    d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_BEFORE_RULES;
    loanstat_seen().clear();
    cm_period_run(deal).loanstat_curper = 0;
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    for (const std::string &m : trap.messages) ADD_FAILURE() << m << ": " << c.why;
    const int32_t base = deal->clock.startper;
    std::vector<int32_t> want;
    for (int32_t s : c.seen) want.push_back(s < 0 ? 0 : base + s);
    EXPECT_EQ(loanstat_seen(), want) << c.why;
    EXPECT_EQ(cm_period_run(deal).loanstat_curper, c.last < 0 ? 0 : base + c.last) << c.why;
  }
}

namespace {

// Cash already in the collection account when the first period's collection begins.
int put_starting_cash(OCMO *h, int32_t, int32_t, int32_t, int32_t phase, int32_t) {
  cmop deal = h->ocmo_cmop;
  if (phase == OCMOINFO_1PER_WHEN_BEFORE_RULES && deal->curper == deal->clock.startper)
    deal->items.rules.run.cmo_deal_cash = 250.0;
  return 0;
}

} // namespace

// The waterfall report's collections action receives each period's collected cash at the
// period's entry, and in the first period also the cash the account held before.
TEST(PeriodSteps, CollectionsReachTheWaterfallAction) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ready(d, 3, Script{});
  mb &m = deal->v_groups[0]->run.gp_mb;
  for (int32_t p = 1; p <= 3; ++p) m.mb_vcashflow[p] = 1000.0 * p;
  wtrap *action = cm_create_new_wtrap(deal, nullptr, "COLLAT", "CASH", "", nullptr);
  ASSERT_NE(action, nullptr);
  action->amounts = cmo_alloc_vector<double>(deal, 5);
  cm_access_impwtr_action(deal, CMO_IMPWTR_COLLAT, 0, &action);
  d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&put_starting_cash);
  d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_BEFORE_RULES;
  TakingTrap trap(deal);
  cm_payloop(deal, 0);
  for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
  const std::vector<double> want = {0.0, 250.0 + 1000.0, 2000.0, 3000.0, 0.0};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(action->amounts[i], want[i], kTol) << i;
}

// Purchase cash that a replacement list held back returns to the deal's cash at the end of a
// payment month, also when it was held in a month without payment rules (and the periods in
// between start without it). The deal pays every third period (1, 4, 7); each period collects
// 1000 times its collateral period; the main rules spend all the cash they find, the
// non-payment-month section only holds 400 of it in its hold period, as a purchase would.
TEST(PeriodSteps, HeldPurchaseCashGoesBackAtTheEndOfAPaymentMonth) {
  struct Case {
    int32_t hold_at; // collateral period whose rules hold 400; 0 none
    std::vector<double> seen; // the cash the main rules find in periods 1, 4 and 7
    const char *why;
  };
  const Case cases[] = {
      {0, {1000.0, 2000.0 + 3000.0 + 4000.0, 5000.0 + 6000.0 + 7000.0}, "nothing held"},
      {2, {1000.0, 1600.0 + 3000.0 + 4000.0, 400.0 + 5000.0 + 6000.0 + 7000.0},
       "held in a month without payment rules: back after the next payment month"},
      {4, {1000.0, 9000.0, 400.0 + 5000.0 + 6000.0 + 7000.0},
       "held by the rules of a payment month: back at its end"},
  };
  static int32_t hold_at = 0;
  static std::vector<double> seen;
  static const cm_period_services holding = {
      kScripted.init_block_flags, kScripted.pay_blocks_int, [](cmop) -> int32_t { return 0; },
      [](cmop) {},
      [](cmop deal, int, const char *section, payrule *) {
        double &cash = deal->items.rules.run.cmo_deal_cash;
        if (!section) {
          seen.push_back(cash);
          cash = 0.0;
        } else if (collat_period(deal) == hold_at) {
          cash -= 400.0;
        }
        if (collat_period(deal) != hold_at) return;
        cmo_trading_state &trading = cm_trading_state(deal);
        trading.cmo_hold_flag = 1;
        trading.cmo_held_cash += 400.0;
      }};
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 7, Script{});
    deal->clock.dci.dci_freq = 3;
    deal->items.rules.payrule_section_non_paymonth = "NONPAY";
    mb &m = deal->v_groups[0]->run.gp_mb;
    for (int32_t p = 1; p <= 7; ++p) m.mb_vcashflow[p] = 1000.0 * p;
    hold_at = c.hold_at;
    seen.clear();
    cm_period_run(deal).services = &holding;
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg << ": " << c.why;
    ASSERT_EQ(seen.size(), c.seen.size()) << c.why;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.seen[i], kTol) << c.why << " " << i;
    if (c.hold_at) {
      EXPECT_EQ(cm_trading_state(deal).cmo_held_cash, 0.0) << c.why;
    }
  }
}

// A writedown that credit covers in a month without payment rules books its principal as paid
// by credit on the block; the next payment month's payout of roundings (after its rules) pays
// out of it, so the rules of that month still find it, and the additional interest too. The
// deal pays every third period (1, 4); the section of period 2 books the credits.
TEST(PeriodSteps, CreditsOfAMonthWithoutPaymentRulesReachTheNextPaymentMonth) {
  static std::vector<std::pair<double, double>> seen; // A's credit_prin and xint_paid
  static blkp a = nullptr;
  static const cm_period_services booking = {
      kScripted.init_block_flags, kScripted.pay_blocks_int, [](cmop) -> int32_t { return 0; },
      [](cmop) {},
      [](cmop deal, int, const char *section, payrule *) {
        cm_block_writedown &wd = cm_block_wd(deal, a);
        if (!section) {
          seen.emplace_back(wd.credit_prin, wd.xint_paid);
        } else if (collat_period(deal) == 2) {
          wd.credit_prin += 250.0;
          wd.xint_paid += 10.0;
        }
      }};
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  a = cm_link_block(deal, d.tranche_no(1)->t_blocks);
  ready(d, 4, Script{});
  deal->clock.dci.dci_freq = 3;
  deal->items.rules.payrule_section_non_paymonth = "NONPAY";
  seen.clear();
  cm_period_run(deal).services = &booking;
  TakingTrap trap(deal);
  cm_payloop(deal, 0);
  for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
  ASSERT_EQ(seen.size(), 2u) << "the rules of periods 1 and 4";
  EXPECT_EQ(seen[0].first, 0.0);
  EXPECT_NEAR(seen[1].first, 250.0, kTol) << "the covered writedown is not lost at period 3's start";
  EXPECT_NEAR(seen[1].second, 10.0, kTol);
}

// What the deal owes back to the principal holdback account is paid back at the start of each
// period out of group 0's principal of the period, as far as it goes: 10 owed after period 1,
// 4 of principal in period 2 pays back 4, 100 in period 3 the remaining 6. The rules then find
// the cash flow less what was paid back.
TEST(PeriodSteps, DueAccountIsPaidBackOutOfThePrincipal) {
  struct Period {
    double principal;      // group 0's principal of the period
    double paid;           // paid back in the period
    double owed_after;     // still owed after it
    double cash_seen;      // the cash the rules find
  };
  const Period want[] = {{50.0, 0.0, 10.0, 1050.0}, {4.0, 4.0, 6.0, 1000.0}, {100.0, 6.0, 0.0, 1094.0}};
  static std::vector<Period> seen;
  static const cm_period_services owes = {
      kScripted.init_block_flags, kScripted.pay_blocks_int,
      [](cmop d) -> int32_t {
        cmo_optredeem_run &optr = cm_period_run(d).optr;
        if (collat_period(d) == 1) optr.due_acct_bal = 10.0;
        seen.back().paid = optr.due_acct_paid_per;
        seen.back().owed_after = optr.due_acct_bal;
        seen.back().principal = d->v_groups[0]->run.gp_mb.mb_vprincipal[collat_period(d)];
        return 0;
      },
      [](cmop) {},
      [](cmop d, int, const char *, payrule *) {
        double &cash = d->items.rules.run.cmo_deal_cash;
        seen.push_back(Period{0.0, 0.0, 0.0, cash});
        cash = 0.0;
      }};
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  ready(d, 3, Script{});
  mb &m = d.deal->v_groups[0]->run.gp_mb;
  for (int32_t p = 1; p <= 3; ++p) {
    m.mb_vprincipal[p] = want[p - 1].principal;
    m.mb_vcashflow[p] = 1000.0 + want[p - 1].principal;
  }
  seen.clear();
  cm_period_run(d.deal).services = &owes;
  TakingTrap trap(d.deal);
  cm_payloop(d.deal, 0);
  for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(seen[i].paid, want[i].paid, kTol);
    EXPECT_NEAR(seen[i].owed_after, want[i].owed_after, kTol);
    EXPECT_NEAR(seen[i].principal, want[i].principal - want[i].paid, kTol);
    EXPECT_NEAR(seen[i].cash_seen, want[i].cash_seen, kTol);
  }
}

// The whole-loan balance check runs at the end of a payment month once the rules armed it: the
// rules leave the bonds at 10,000,000 against 9,999,000 of collateral. (LOSSRUN has payment
// rules: the non-fatal checks of a deal without them are skipped.)
TEST(PeriodSteps, AnArmedWholeLoanBalanceCheckRunsAtThePaymentMonthsEnd) {
  for (const uint8_t armed : {0, 1}) {
    SCOPED_TRACE(int(armed));
    OpenedDeal d("LOSSRUN");
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    Script s;
    s.deal_bal = 10000000.0;
    ready(d, 1, s);
    deal->v_groups[0]->run.gp_mb.mb_vbalance[1] = 9999000.0;
    deal->tol.cmo_tolerance_defaults[CMO_TOL_WRITEDOWN_0LOSS] = 0.05;
    deal->errp->errchk_level = CMO_ERRCHK_MODERATE;
    deal->cmo_accept_extended_index_list = 1;
    cm_period_run(deal).wl_bal_check = armed;
    TakingTrap trap(deal, true);
    cm_payloop(deal, 0);
    EXPECT_EQ(trap.took("After pay period, deal bal = $ 10000000.00, but coll bal = $ 9999000.00"),
              armed != 0);
  }
}

// A deal whose EXPORT define-variables are imported keeps each one's value of every period it
// pays, at the period's index, in import modes 2 and 3; other modes and other kinds of variable
// keep nothing.
TEST(PeriodSteps, ImportModesKeepTheExportValuesOfEveryPeriod) {
  struct Case {
    uint8_t mode, kind;
    bool kept;
    const char *why;
  };
  const Case cases[] = {
      {2, CMO_DEFVAR_EXPORT, true, "import mode 2"},
      {3, CMO_DEFVAR_EXPORT, true, "import mode 3"},
      {0, CMO_DEFVAR_EXPORT, false, "no import mode"},
      {1, CMO_DEFVAR_EXPORT, false, "import mode 1"},
      {2, CMO_DEFVAR_STATIC, false, "a STATIC variable"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    ready(d, 3, Script{});
    std::vector<double> values(CMO_EXPORT_VECT_LEN, -1.0);
    definevar dv{};
    dv.kind = c.kind;
    dv.vvals = values.data();
    dv.formula = cm_pars_expr_str(deal, "40 + 2");
    ASSERT_NE(dv.formula, nullptr);
    dv.next = deal->definevars;
    deal->definevars = &dv;
    cm_period_run(deal).symvar_import_mode = c.mode;
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    deal->definevars = dv.next;
    free_expr_unlink(dv.formula);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
    const int32_t first = deal->clock.startper, last = deal->clock.endper;
    for (int32_t p = first - 1; p <= last + 1; ++p)
      EXPECT_EQ(values[static_cast<size_t>(p)], c.kept && p >= first && p <= last ? 42.0 : -1.0) << p;
  }
}
