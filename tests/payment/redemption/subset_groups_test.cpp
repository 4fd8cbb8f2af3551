// The subset groups of a group redemption on the deal SUBCALL (loan L1 in group 1, L2 in group
// 2; group 3 of group 1, group 4 of both; the redemption G1 targets group 1). After a run
// without exercise the groups hold their vectors, and groups 3 and 4 are made subset groups of
// their constituents (a subset formula that takes every loan). A subset group
// whose constituents are all redeemed gives up its period's balance as principal and cash flow
// (cash flow only for a band group before the payment rules; nothing for a synthetic group or a
// termination), unless the parse settings ignore it because the deal file never names it; in the
// emptying of later periods it is only cleaned. Group 4 keeps group 2's loans and stays as it is.
#include <gtest/gtest.h>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/redemption/optredeem_execution.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

constexpr int32_t kPeriod = 3;

struct Cell {
  double balance, principal, cashflow;
};

Cell cell(const group *g) {
  const mb &m = g->run.gp_mb;
  return {m.mb_vbalance[kPeriod], m.mb_vprincipal[kPeriod], m.mb_vcashflow[kPeriod]};
}

void put(group *g, const Cell &c) {
  mb &m = g->run.gp_mb;
  m.mb_vbalance[kPeriod] = c.balance;
  m.mb_vprincipal[kPeriod] = c.principal;
  m.mb_vcashflow[kPeriod] = c.cashflow;
}

TEST(SubsetGroups, ARedeemedSubsetGivesUpItsBalanceUnlessItIsIgnored) {
  RedemptionDeal d("SUBCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  double speeds[2] = {0.0, 20.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  const optrp o = deal->items.records.optredeems;
  ASSERT_NE(o, nullptr);
  group *subset = deal->v_groups[3];
  group *both = deal->v_groups[4];
  // Only the formula's presence counts here; it is never evaluated.
  char formula[] = "1";
  subset->gp_formula = both->gp_formula = formula;
  const Cell start = cell(subset), other = cell(both);
  ASSERT_GT(start.balance, 0.0);
  OCMOMISC_ALTEROPT settings{};
  OCMOMISC_ALTEROPT *const saved_settings = deal->alteropt;
  deal->alteropt = &settings;

  enum Outcome { kRedeemed, kCashflowOnly, kBalanceOnly, kUntouched, kCleaned };
  struct Case {
    const char *what;
    int8_t named;     // gp_referenced
    int32_t ignore;   // alto_ignore_descriptive_info
    int8_t kind;
    uint8_t synthetic;
    int32_t as_termination, before_payrules, clean_only;
    Outcome outcome;
  };
  const Case cases[] = {
      {"named subset", 1, 8, CMO_GROUP_SUBSET, 0, 0, 0, 0, kRedeemed},
      {"unnamed subset, not ignored", 0, 16, CMO_GROUP_SUBSET, 0, 0, 0, 0, kRedeemed},
      {"unnamed subset, ignored", 0, 8, CMO_GROUP_SUBSET, 0, 0, 0, 0, kUntouched},
      {"unnamed band group, ignored", 0, 16, CMO_GROUP_XRS, 0, 0, 0, 0, kUntouched},
      {"band group before the rules", 1, 0, CMO_GROUP_XRS, 0, 0, 1, 0, kCashflowOnly},
      {"band group after the rules", 1, 0, CMO_GROUP_XRS, 0, 0, 0, 0, kRedeemed},
      {"synthetic subset", 1, 0, CMO_GROUP_SUBSET, 1, 0, 0, 0, kBalanceOnly},
      {"termination", 1, 0, CMO_GROUP_SUBSET, 0, 1, 1, 0, kBalanceOnly},
      {"later period, ignored or not", 0, 8, CMO_GROUP_SUBSET, 0, 0, 0, 1, kCleaned},
  };
  const int8_t kind = subset->gp_kind;
  const int8_t named = subset->gp_referenced;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    put(subset, start);
    subset->gp_referenced = c.named;
    subset->gp_kind = c.kind;
    subset->gp_synthetic = c.synthetic;
    settings.alto_ignore_descriptive_info = c.ignore;
    o->as_termination = c.as_termination;
    o->before_payrules = c.before_payrules;
    cm_optredeem_redeem_subset_groups(deal, o, kPeriod, c.clean_only);
    const Cell after = cell(subset);
    const double b = start.balance;
    switch (c.outcome) {
    case kRedeemed:
      EXPECT_EQ(after.balance, 0.0);
      EXPECT_DOUBLE_EQ(after.principal, start.principal + b);
      EXPECT_DOUBLE_EQ(after.cashflow, start.cashflow + b);
      break;
    case kCashflowOnly:
      EXPECT_EQ(after.balance, 0.0);
      EXPECT_DOUBLE_EQ(after.principal, start.principal);
      EXPECT_DOUBLE_EQ(after.cashflow, start.cashflow + b);
      break;
    case kBalanceOnly:
      EXPECT_EQ(after.balance, 0.0);
      EXPECT_DOUBLE_EQ(after.principal, start.principal);
      EXPECT_DOUBLE_EQ(after.cashflow, start.cashflow);
      break;
    case kUntouched:
      EXPECT_DOUBLE_EQ(after.balance, b);
      EXPECT_DOUBLE_EQ(after.principal, start.principal);
      break;
    case kCleaned:
      EXPECT_EQ(after.balance, 0.0);
      EXPECT_EQ(after.principal, 0.0);
      EXPECT_EQ(after.cashflow, 0.0);
      break;
    }
    const Cell kept = cell(both);
    EXPECT_DOUBLE_EQ(kept.balance, other.balance);
    EXPECT_DOUBLE_EQ(kept.principal, other.principal);
  }
  subset->gp_kind = kind;
  subset->gp_referenced = named;
  subset->gp_synthetic = 0;
  o->as_termination = 0;
  o->before_payrules = 0;
  deal->alteropt = saved_settings;
  subset->gp_formula = both->gp_formula = nullptr;
}

} // namespace
