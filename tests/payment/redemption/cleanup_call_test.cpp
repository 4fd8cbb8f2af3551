// Optional redemptions run end to end through ocmo_cashflows on sequential deals of one make (A,
// B and C of 5,000,000 at 5, 3,000,000 at 5.25 and 2,000,000 at 5.5 over 10,000,000 of
// collateral): clean-up calls once the bonds are paid down to 10 % of their balance at issue
// (CALLPAR at par, CALLPRO from short proceeds, CALLWTR through the waterfall before the rules)
// and a call of tranche C from a date (CALLTR). The test works out from the stored records and
// the collateral vectors which period is the first to qualify, what the regular rules paid in it,
// the price and what every bond took, and whether the run ended there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/redemption/redemption_fixture.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kCoupons[4] = {0.0, 5.0, 5.25, 5.5};
constexpr double kFaces[4] = {0.0, 5'000'000, 3'000'000, 2'000'000};
constexpr double kCallLevel = 0.1 * 10'000'000; // DEAL_FRAC 0.1 of the bonds at issue
constexpr double kCpr = 20.0;

// Runs the deal at a constant speed to its end (or the call).
void run(OpenedDeal &d) {
  double speeds[2] = {0.0, kCpr};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// Opens the deal with its optional redemptions exercised and runs it.
void run_exercised(RedemptionDeal &d) {
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 2;
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
}

struct Record {
  double principal, interest, balance;
};

Record read(cmop deal, int32_t t, int32_t per) {
  cm_read_tranche_extended(deal, t, per, 1.0, 0);
  const double *r = deal->store.dskio_rec;
  return {r[DSKIOFLD_PRINCIPAL], r[DSKIOFLD_INTEREST], r[DSKIOFLD_BALANCE]};
}

// The regular principal of the period paid down the tranches in order.
void pay_sequential(double principal, double bal[4]) {
  for (int32_t t = 1; t <= 3; ++t) {
    const double x = std::min(principal, bal[t]);
    bal[t] -= x;
    principal -= x;
  }
}

double total(const double bal[4]) { return bal[1] + bal[2] + bal[3]; }

struct Call {
  int32_t per = 0;       // the period of the call; 0 none
  double before[4] = {}; // the balances at the period's start
  double left[4] = {};   // and after its regular rules
  double regular = 0.0;  // the collateral principal the rules paid
};

// Walks the periods as the rules pay them: the call period is the first whose bonds are at or
// below the call level after the rules. The collateral principal of the call period holds the
// price as well, so the regular principal there is the rest.
Call find_call(cmop deal, double price) {
  const mb &g0 = deal->v_groups[0]->run.gp_mb;
  double bal[4] = {0.0, kFaces[1], kFaces[2], kFaces[3]};
  Call c;
  for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per) {
    const int32_t p = per - deal->clock.startper + 1;
    std::copy(bal, bal + 4, c.before);
    double principal = g0.mb_vprincipal[p];
    double trial[4];
    std::copy(bal, bal + 4, trial);
    pay_sequential(principal, trial);
    if (total(trial) > kCallLevel + 1e-6) {
      std::copy(trial, trial + 4, bal);
      continue;
    }
    c.per = per;
    c.regular = principal - price;
    std::copy(bal, bal + 4, c.left);
    pay_sequential(c.regular, c.left);
    return c;
  }
  return c;
}

// The periods before the call are those of a plain sequential run.
void expect_plain_before(cmop deal, const Call &c) {
  double bal[4] = {0.0, kFaces[1], kFaces[2], kFaces[3]};
  for (int32_t per = deal->clock.startper; per < c.per; ++per) {
    SCOPED_TRACE(per);
    for (int32_t t = 1; t <= 3; ++t) {
      const Record r = read(deal, t, per);
      EXPECT_NEAR(r.interest, bal[t] * kCoupons[t] / 1200.0, 1e-6) << t;
      EXPECT_NEAR(r.balance, bal[t] - r.principal, 1e-6) << t;
      bal[t] = r.balance;
    }
  }
}

optrp cleanup(cmop deal) { return deal->items.records.optredeems; }

TEST(CleanupCall, AtParEveryBondIsPaidItsBalanceWithTheAccruedInterestAndTheRunEnds) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  cmop deal = d.deal();
  const optrp o = cleanup(deal);
  const Call c = find_call(deal, o->price_p_paid);
  ASSERT_GT(c.per, deal->clock.startper);
  EXPECT_GT(total(c.before), kCallLevel);
  ASSERT_NO_FATAL_FAILURE(expect_plain_before(deal, c));
  // The price is the collateral left after the period's regular principal: what the bonds owe.
  const mb &g0 = deal->v_groups[0]->run.gp_mb;
  const int32_t p = c.per - deal->clock.startper + 1;
  EXPECT_NEAR(o->price_p_paid, g0.mb_vbalance[p - 1] - c.regular, 1e-4);
  EXPECT_NEAR(o->price_p_paid, total(c.left), 1e-4);
  EXPECT_EQ(g0.mb_vbalance[p], 0.0);
  EXPECT_EQ(deal->clock.optredeem_per, c.per);
  EXPECT_EQ(o->exec_date, cm_curper_to_deal_paydate(deal, c.per));
  for (int32_t t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    const Record r = read(deal, t, c.per);
    EXPECT_NEAR(r.principal, c.before[t], 1e-6);
    // The period's interest, then that of the balance the call retires.
    EXPECT_NEAR(r.interest, (c.before[t] + c.left[t]) * kCoupons[t] / 1200.0, 1e-6);
    EXPECT_EQ(r.balance, 0.0);
  }
  EXPECT_EQ(deal->store.last_stored_per, c.per);
}

// DISTR_I ACCRUE adds the accrual days a block carries over; CALLACR's blocks carry none, so its
// records are those of CALLPAR.
TEST(CleanupCall, AccruedInterestWithoutCarriedDaysPaysAsThePlainCall) {
  RedemptionDeal plain("CALLPAR"), accrue("CALLACR");
  ASSERT_NO_FATAL_FAILURE(run_exercised(plain));
  ASSERT_NO_FATAL_FAILURE(run_exercised(accrue));
  cmop a = plain.deal(), b = accrue.deal();
  ASSERT_EQ(b->store.last_stored_per, a->store.last_stored_per);
  for (int32_t per = a->clock.startper; per <= a->store.last_stored_per; ++per)
    for (int32_t t = 1; t <= 3; ++t) {
      const Record x = read(a, t, per), y = read(b, t, per);
      EXPECT_DOUBLE_EQ(y.interest, x.interest) << per << " " << t;
      EXPECT_DOUBLE_EQ(y.principal, x.principal) << per << " " << t;
    }
}

TEST(CleanupCall, ProceedsShortOfTheBalancesPayEveryBondTheSameFraction) {
  RedemptionDeal d("CALLPRO");
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  cmop deal = d.deal();
  const optrp o = cleanup(deal);
  EXPECT_EQ(o->price_p_paid, 300'000.0);
  const Call c = find_call(deal, o->price_p_paid);
  ASSERT_GT(c.per, deal->clock.startper);
  // The interest of the balances the call retires comes out of the proceeds first; what is left
  // pays every balance the same fraction, and the rest of each balance is gone.
  double accrued = 0.0;
  for (int32_t t = 1; t <= 3; ++t) accrued += c.left[t] * kCoupons[t] / 1200.0;
  const double fraction = (300'000.0 - accrued) / total(c.left);
  ASSERT_LT(fraction, 1.0);
  blkp b = deal->items.cmo_blkp_list;
  for (int32_t t = 1; t <= 3; ++t, b = b->blk_next) {
    SCOPED_TRACE(t);
    const Record r = read(deal, t, c.per);
    const double regular = c.before[t] - c.left[t];
    EXPECT_NEAR(r.principal, regular + c.left[t] * fraction, 1e-6);
    EXPECT_NEAR(r.interest, (c.before[t] + c.left[t]) * kCoupons[t] / 1200.0, 1e-6);
    EXPECT_EQ(r.balance, 0.0);
    // The call's interest on the balance it retires is the block's additional interest.
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(cm_block_wd(deal, b).xint_paid, c.left[t] * kCoupons[t] / 1200.0, 1e-6);
  }
}

// CALLMAT: as CALLPRO, with a reserve fund of 100,000 covering tranche C's maturity balance.
// The proceeds pay every bond the same fraction; of what they leave unpaid of C the fund pays
// what it holds.
TEST(CleanupCall, TheReserveFundPaysWhatTheProceedsLeaveOfACoveredBalance) {
  constexpr double kFund = 100'000.0;
  RedemptionDeal d("CALLMAT");
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  cmop deal = d.deal();
  const Call c = find_call(deal, cleanup(deal)->price_p_paid);
  ASSERT_GT(c.per, deal->clock.startper);
  double accrued = 0.0;
  for (int32_t t = 1; t <= 3; ++t) accrued += c.left[t] * kCoupons[t] / 1200.0;
  const double fraction = (300'000.0 - accrued) / total(c.left);
  const double unpaid_c = c.left[3] * (1.0 - fraction);
  ASSERT_GT(unpaid_c, kFund) << "the fund runs dry";
  for (int32_t t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    const Record r = read(deal, t, c.per);
    const double regular = c.before[t] - c.left[t];
    const double fund = t == 3 ? kFund : 0.0;
    EXPECT_NEAR(r.principal, regular + c.left[t] * fraction + fund, 1e-6);
    // The fund's money comes from outside the collection account, which leaves no surplus short.
    EXPECT_NEAR(r.interest, (c.before[t] + c.left[t]) * kCoupons[t] / 1200.0, 1e-6);
    EXPECT_EQ(r.balance, 0.0);
  }
}

// Before the payment rules the call looks at the balances the period starts with; the price goes
// into the collateral's principal of the period, so the rules pay it to the bonds in order with
// the regular principal, and the bonds earn only the period's interest.
TEST(CleanupCall, BeforeThePaymentRulesTheWaterfallPaysThePrice) {
  RedemptionDeal d("CALLWTR");
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  cmop deal = d.deal();
  const optrp o = cleanup(deal);
  const int32_t call = deal->clock.optredeem_per;
  ASSERT_GT(call, deal->clock.startper);
  EXPECT_EQ(deal->store.last_stored_per, call);
  Call c;
  c.per = call;
  ASSERT_NO_FATAL_FAILURE(expect_plain_before(deal, c));
  double start = 0.0, before_call = 0.0;
  for (int32_t t = 1; t <= 3; ++t) {
    start += read(deal, t, call - 1).balance;
    before_call += read(deal, t, call - 2).balance;
  }
  EXPECT_LE(start, kCallLevel);
  EXPECT_GT(before_call, kCallLevel);
  const mb &g0 = deal->v_groups[0]->run.gp_mb;
  const int32_t p = call - deal->clock.startper + 1;
  // The collateral's principal of the period is its whole balance: the regular part and the price.
  EXPECT_NEAR(g0.mb_vprincipal[p], g0.mb_vbalance[p - 1], 1e-4);
  EXPECT_GT(o->price_p_paid, 0.0);
  for (int32_t t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    const double owed = read(deal, t, call - 1).balance;
    const Record r = read(deal, t, call);
    EXPECT_NEAR(r.principal, owed, 1e-6);
    EXPECT_NEAR(r.interest, owed * kCoupons[t] / 1200.0, 1e-6);
    EXPECT_EQ(r.balance, 0.0);
  }
}

// The caller's error function keeps the redemption messages and declines them, so the run goes on.
int keep_message(void *userp, int32_t, char *message, OCMO *, int32_t, int32_t) {
  const std::string text = message ? message : "";
  if (text.find("OPTREDEEM") != std::string::npos)
    static_cast<std::vector<std::string> *>(userp)->push_back(text.substr(0, text.find(", (at time ")));
  return 0;
}

// A tranche call at par pays C its balance and the interest of the period on it, whatever the
// price; at error-check level 10 the shortfall of the price is reported, and A and B run on.
TEST(CleanupCall, ATrancheCallAtParReportsAPriceShortOfWhatItPays) {
  std::vector<std::string> messages;
  RedemptionDeal d("CALLTR");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.deal()->altu->altu_errmsg_fcn = &keep_message;
  d.deal()->altu->altu_errmsg_userp = &messages;
  d.deal()->errp->errchk_level = 10;
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  cmop deal = d.deal();
  const optrp o = cleanup(deal);
  int32_t call = deal->clock.startper;
  while (cm_curper_to_deal_paydate(deal, call) < 20260125) ++call;
  EXPECT_EQ(o->exec_date, cm_curper_to_deal_paydate(deal, call));
  EXPECT_EQ(deal->clock.optredeem_per, 0);
  EXPECT_GT(deal->store.last_stored_per, call + 12);
  const Record c = read(deal, 3, call);
  EXPECT_EQ(read(deal, 3, call - 1).balance, kFaces[3]);
  EXPECT_NEAR(c.principal, kFaces[3], 1e-6);
  const double accrued = kFaces[3] * kCoupons[3] / 1200.0;
  EXPECT_NEAR(c.interest, 2.0 * accrued, 1e-6);
  EXPECT_EQ(read(deal, 3, call + 1).balance, 0.0);
  EXPECT_GT(read(deal, 1, call + 1).principal + read(deal, 2, call + 1).principal, 0.0);
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "OPTREDEEM \"C CALL\" executed on %d: price paid ($%.2f) not enough to cover distr "
                "to tranches ($%.2f)",
                o->exec_date, 1'500'000.0, kFaces[3] + accrued);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(expected), std::string::npos) << messages[0];
}

// A distribution through a rule section the deal lacks is refused when the deal opens.
TEST(CleanupCall, ARuleSectionTheDealLacksIsRefused) {
  RedemptionDeal d("BADSECT");
  EXPECT_EQ(d.h, nullptr);
  const std::string message = d.open_error();
  EXPECT_NE(message.find("OPTREDEEM \"CLEANUP\" needs payrule section \"NOSUCH\", but not found"),
            std::string::npos)
      << message;
}

// A whole-deal redemption reaches every ground group: the list is group 0, then its two ends.
TEST(CleanupCall, AWholeDealRedemptionTargetsEveryGroundGroup) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NE(d.h, nullptr);
  const optrp o = cleanup(d.deal());
  EXPECT_EQ(o->targets[0], 0);
  EXPECT_EQ(o->targets[1], -1);
  EXPECT_EQ(o->targets[2], -1);
}

// The caller's callback: refuses the call until it has been offered `wait` times, and keeps what
// it was asked with.
struct Asked {
  int32_t date, per, from_base;
};
std::vector<Asked> g_asked;
size_t g_wait = 0;

int decide_call(OCMO *, int32_t date, int32_t per, int32_t from_base) {
  g_asked.push_back({date, per, from_base});
  return g_asked.size() > g_wait ? 1 : 0;
}

struct ModeCase {
  const char *what;
  int32_t mode;        // the handle's switch for optional redemptions
  bool callback;       // a callback is set
  size_t wait;         // the callback refuses this many offers
  bool called;         // the deal is called
};

TEST(CleanupCall, TheHandlesSwitchAndTheCallersCallbackDecideTheExercise) {
  const ModeCase cases[] = {
      {"not exercised", 0, false, 0, false},
      {"exercised", 2, false, 0, true},
      {"asks, no callback: exercised", 1, false, 0, true},
      {"asks the callback, refused twelve times", 1, true, 12, true},
      {"a switch of 3 does not exercise", 3, true, 0, false},
  };
  RedemptionDeal plain("CALLPAR");
  ASSERT_NE(plain.h, nullptr);
  run(plain);
  ASSERT_EQ(plain.h->ocmo_run_stage, 4) << plain.last_error();
  const int32_t plain_end = plain.deal()->store.last_stored_per;
  int32_t first_offer = 0;
  for (const ModeCase &k : cases) {
    SCOPED_TRACE(k.what);
    RedemptionDeal d("CALLPAR");
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = k.mode;
    g_asked.clear();
    g_wait = k.wait;
    if (k.callback) d.h->ocmo_optredeem_fcn = reinterpret_cast<ocmo_callback_fcn>(&decide_call);
    run(d);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    cmop deal = d.deal();
    const optrp o = cleanup(deal);
    EXPECT_EQ(o->exec_date != 0, k.called);
    if (!k.called) {
      EXPECT_EQ(deal->store.last_stored_per, plain_end);
      EXPECT_EQ(deal->clock.optredeem_per, 0);
      continue;
    }
    EXPECT_EQ(deal->store.last_stored_per, deal->clock.optredeem_per);
    // The first date the call was possible stays the first redeemable date, however long the
    // caller waits.
    EXPECT_NE(o->fst_date, 0);
    if (!first_offer) first_offer = deal->store.last_stored_per;
    if (!k.callback) {
      EXPECT_EQ(o->fst_date, o->exec_date);
      continue;
    }
    ASSERT_EQ(g_asked.size(), k.wait + 1);
    for (size_t i = 0; i < g_asked.size(); ++i) {
      EXPECT_EQ(g_asked[i].per, first_offer + static_cast<int32_t>(i));
      EXPECT_EQ(g_asked[i].date, cm_curper_to_deal_paydate(deal, g_asked[i].per));
      EXPECT_EQ(g_asked[i].from_base, g_asked[i].per - (deal->clock.startper - 1));
    }
    EXPECT_EQ(deal->store.last_stored_per, first_offer + static_cast<int32_t>(k.wait));
    EXPECT_EQ(o->fst_date, g_asked.front().date);
    EXPECT_EQ(o->exec_date, g_asked.back().date);
  }
}

// Two runs on one handle: the second starts from the state before the first call.
TEST(CleanupCall, ASecondRunCallsInTheSamePeriodAgain) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NO_FATAL_FAILURE(run_exercised(d));
  const int32_t first = d.deal()->store.last_stored_per;
  const double price = cleanup(d.deal())->price_p_paid;
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(d.deal()->store.last_stored_per, first);
  EXPECT_EQ(cleanup(d.deal())->price_p_paid, price);
}

} // namespace
