// The tranche redemption, pay-in-kind and parse-status requests on the tranches of TRCOUPONS:
// A of one block, B of two, all in group 0.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/optredeem.h"

namespace {

constexpr int32_t kA = 1, kB = 2;

struct RedeemDeal : RequestDeal {
  RedeemDeal() : RequestDeal("TRCOUPONS") {
    d.h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 1;
    d.h->ocmo_run_stage = 4; // as after a cash-flow run
  }
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  // A redemption on the date with its target type and targets (ended by -1).
  void redeem(const char *name, int32_t date, int32_t type, std::initializer_list<int32_t> to) {
    optrp o = cm_add_optredeem(d.deal(), name);
    o->date = date;
    o->target_type = type;
    int32_t k = 0;
    for (int32_t v : to) o->targets[k++] = v;
    o->targets[k] = -1;
  }
  int32_t first_date(int no) {
    EXPECT_EQ(ask(OCMOADDLINFO_TR_FIRST_REDEEM_DATE, no), 0) << msg();
    return info().retval_long;
  }
};

// The earliest of the redemptions that apply: the deal's, those of a group that holds all the
// tranche's blocks, and those that name the tranche.
TEST(TrancheRedemption, FirstRedemptionDate) {
  RedeemDeal t;
  EXPECT_EQ(t.first_date(kA), 0) << "no redemptions";
  t.redeem("DEAL", 20300125, CMO_OPTR_TARGET_DEAL, {});
  t.redeem("NAMESB", 20280125, CMO_OPTR_TARGET_TRANCHE, {kB});
  EXPECT_EQ(t.first_date(kA), 20300125) << "the deal's";
  EXPECT_EQ(t.first_date(kB), 20280125) << "the one naming B is earlier";
  t.redeem("GROUP0", 20270125, CMO_OPTR_TARGET_GROUP, {0});
  EXPECT_EQ(t.first_date(kA), 20270125) << "group 0 holds A's block";
  EXPECT_EQ(t.first_date(kB), 20270125) << "and both of B's";
  t.tr(kB).t_blocks->blk->blk_groupno = 1;
  EXPECT_EQ(t.first_date(kB), 20280125) << "B's blocks in groups 1 and 0: no group applies";
  t.tr(kB).t_blocks->blk->blk_groupno = 0;
}

TEST(TrancheRedemption, FirstRedemptionDateRefusals) {
  struct Case {
    int32_t optional, stage, no;
    bool residual;
    int32_t max_trancheno;
    const char *message; // nullptr: answers 0
  } cases[] = {
      {0, 1, kA, true, 2, nullptr},
      {1, 3, kA, true, 2,
       "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD"},
      {1, 4, 0, false, 2,
       "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD:  cannot get tranche number 0;  deal has no residual"},
      {1, 4, kB, true, 1, "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD:  tranche number > ntranches"},
      {1, 4, 3, true, 2, "Invalid trnum passed - 3"},
  };
  for (const Case &c : cases) {
    RedeemDeal t;
    t.redeem("DEAL", 20300125, CMO_OPTR_TARGET_DEAL, {});
    OCMO &h = *t.d.h;
    const int32_t residual = h.ocmo_has_residual, max = h.ocmo_max_trancheno;
    h.ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = c.optional;
    h.ocmo_run_stage = c.stage;
    h.ocmo_has_residual = c.residual;
    h.ocmo_max_trancheno = c.max_trancheno;
    const int rc = t.ask(OCMOADDLINFO_TR_FIRST_REDEEM_DATE, c.no);
    if (c.message) {
      EXPECT_EQ(rc, 1) << c.message;
      EXPECT_EQ(t.msg(), c.message);
    } else {
      EXPECT_EQ(rc, 0) << t.msg();
      EXPECT_EQ(t.info().retval_long, 0) << "optional redemptions are off";
    }
    h.ocmo_has_residual = residual;
    h.ocmo_max_trancheno = max;
  }
  RedeemDeal t;
  t.redeem("ODD", 20300125, 7, {});
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_FIRST_REDEEM_DATE, kA), 1);
  EXPECT_EQ(t.msg(), "CMO_GET_FIRST_REDEEMDATE_YYYYMMDD: invalid OPTREDEEM target type, 7");
}

// A tranche can pay in kind when the block of its first link belongs to a PIK class.
TEST(TrancheRedemption, CanPayInKind) {
  RedeemDeal t;
  cmo_class pik, plain;
  pik.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4; // AS_BALANCE
  block &first = *t.tr(kB).t_blocks->blk;
  block &second = *t.tr(kB).t_blocks->next->blk;
  struct Case {
    cmo_class *first, *second;
    int32_t expected;
  } cases[] = {{&pik, nullptr, 1}, {&pik, &plain, 1}, {&plain, &pik, 0}, {nullptr, nullptr, 0}};
  for (const Case &c : cases) {
    first.blk_classp = c.first;
    second.blk_classp = c.second;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CAN_PIK, kB), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.expected);
  }
  first.blk_classp = second.blk_classp = nullptr;
}

TEST(TrancheRedemption, ParsedInfo) {
  RedeemDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_PARSED_INFO, kA), 1);
  EXPECT_EQ(t.msg(), "Tranche request OCMOADDLINFO_TR_PARSED_INFO is not supported yet");
  t.d.h->ocmo_outsrc = 1;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_PARSED_INFO, 9), 0) << "no tranche check on an outsourced handle";
  EXPECT_EQ(t.info().retval_int, 0);
  t.d.h->ocmo_outsrc = 0;
}

} // namespace
