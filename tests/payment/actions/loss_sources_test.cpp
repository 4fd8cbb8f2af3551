// The sources of a loss deal's rules on LOSSRULES, opened through the public interface, one
// named section at a time on hand-set state: shares of class accounts (FROM CLASS), the blocks'
// non-supported interest shortfalls handed on pro rata by interest (FROM and PAY
// NONSUP_INTSHORT), and a reserve fund (FROM CREDIT_ENHANCEMENT). Each source is lower by
// exactly what the payment took.
#include <gtest/gtest.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/opened_deal.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/thread_access.h"
#include "payment/rules/credit_sources.h"
#include "payment/rules/rule_interpreter.h"

namespace {

constexpr double kTol = 1e-9;
const std::string kRuleDirs = std::string(OCMO_TEST_DATA) + "/payment/actions " +
                              std::string(OCMO_TEST_DATA) + "/payment/actions";

// LOSSRULES: blocks A, B, C (6,000,000, 2,500,000, 1,500,000); classes A 1, B 2, C 3, SUB 4,
// ROOT 5; the reserve fund RF holds 100,000.
struct LossRules : OpenedDeal {
  blkp a, b, c;
  LossRules() : OpenedDeal("LOSSRULES", kRuleDirs) {
    if (!h) return;
    a = deal()->items.cmo_blkp_list;
    b = a->blk_next;
    c = b->blk_next;
    deal()->curper = 1;
  }
  classp cls(int32_t no) const { return cm_resolve_classno(deal(), no); }
  int run(const char *section) {
    cmop d = deal();
    return ocmo_entry(h, "RULES", [&] { pay_block_princ(d, 0, section, d->items.rules.main->ps_blocks); });
  }
};

TEST(LossSources, ClassSharesPayFromEachClassAccount) {
  struct Case {
    double b_account, c_account;
    int32_t errchk;
    double paid, b_left, c_left;
    const char *why;
  } cases[] = {
      {300, 700, 0, 0.5 * 300 + 700, 150, 0, "50 % of B's account and all of C's"},
      {300, 0, 0, 150, 150, 0, "an empty class gives nothing"},
  };
  for (const Case &k : cases) {
    LossRules d;
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    d.cls(2)->class_account = k.b_account;
    d.cls(3)->class_account = k.c_account;
    ASSERT_EQ(d.run("FROM_CLASSES"), 0) << k.why << ": " << d.last_error();
    EXPECT_NEAR(d.a->blk_prin_paid, k.paid, kTol) << k.why;
    EXPECT_NEAR(d.a->blk_curbal, 6'000'000 - k.paid, kTol) << k.why;
    EXPECT_NEAR(d.cls(2)->class_account, k.b_left, kTol) << k.why;
    EXPECT_NEAR(d.cls(3)->class_account, k.c_left, kTol) << k.why;
  }
}

// A share above 100 % is used as 100 %; where the moderate checks apply it is reported first.
TEST(LossSources, AClassShareAboveTheWholeIsClamped) {
  LossRules d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  d.cls(2)->class_account = 300;
  ASSERT_EQ(d.run("OVER_THE_WHOLE"), 0) << d.last_error();
  EXPECT_NEAR(d.a->blk_prin_paid, 300, kTol) << "the whole of B's account, no more";
  cm_thread_get_cmoerrp(deal)->errchk_level = 10;
  d.cls(2)->class_account = 300;
  EXPECT_NE(d.run("OVER_THE_WHOLE"), 0);
  EXPECT_NE(d.last_error().find("bad from: class fraction arg (150.000000) at CDI line"),
            std::string::npos)
      << d.last_error();
}

// B's 40 and half of C's 100 of non-supported shortfall go to A, which received all the interest
// of the listed blocks: A's interest falls by the 90 it now carries as shortfall; B and C count
// what they were relieved of as interest paid.
TEST(LossSources, ShortfallsMoveToTheBlocksThatReceivedInterest) {
  LossRules d;
  ASSERT_NE(d.h, nullptr);
  d.a->blk_int_paid = 35'000;
  d.b->blk_int_paid = 1'000;
  d.c->blk_int_paid = 2'000;
  d.b->blk_has_cur_nsints = d.c->blk_has_cur_nsints = 1;
  d.b->blk_cur_nsints[0] = 40;
  d.c->blk_cur_nsints[2] = 100;
  ASSERT_EQ(d.run("FROM_SHORTFALLS"), 0) << d.last_error();
  EXPECT_NEAR(d.a->blk_int_paid, 35'000 - 90, kTol);
  EXPECT_NEAR(d.a->blk_cur_nsints[0], 90, kTol);
  EXPECT_NEAR(d.b->blk_int_paid, 1'000 + 40, kTol);
  EXPECT_NEAR(d.b->blk_cur_nsints[0], 0, kTol);
  EXPECT_NEAR(d.c->blk_int_paid, 2'000 + 50, kTol);
  EXPECT_NEAR(d.c->blk_cur_nsints[2], 50, kTol) << "the half of C that was not listed stays";
}

TEST(LossSources, TheReserveFundPaysWhatItHolds) {
  LossRules d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  ASSERT_EQ(d.run("FROM_RESERVE"), 0) << d.last_error();
  EXPECT_NEAR(d.a->blk_prin_paid, 100'000, kTol);
  EXPECT_NEAR(deal->items.credit.cmo_vcred_balances[0], 0, kTol);
  EXPECT_NEAR(deal->items.credit.cmo_vcred_payouts[0], 100'000, kTol);
  const credp rf = deal->items.credits[0];
  EXPECT_NEAR(rf->cr_run_more[CMO_CRM_RULE_PAID], 100'000, kTol);
  EXPECT_NEAR(rf->cr_run_more[CMO_CRM_PRIN_PAID], 100'000, kTol) << "paid as principal";
  cm_reset_credit_rule_paid(deal);
  EXPECT_EQ(rf->cr_run_more[CMO_CRM_RULE_PAID], 0.0);
  ASSERT_EQ(d.run("FROM_RESERVE"), 0) << d.last_error();
  EXPECT_NEAR(d.a->blk_prin_paid, 100'000, kTol) << "an empty fund pays nothing more";
}

TEST(LossSources, ASubaccountOfTheReserveGivesTheSmallerOfBoth) {
  LossRules d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  cm_symvar_entry(deal, 1)->sv_value = 500;
  ASSERT_EQ(d.run("SUBACCOUNT_OF_RESERVE"), 0) << d.last_error();
  EXPECT_NEAR(d.a->blk_prin_paid, 500, kTol);
  EXPECT_NEAR(deal->items.credit.cmo_vcred_balances[0], 100'000 - 500, kTol);
  EXPECT_NEAR(cm_symvar_entry(deal, 1)->sv_value, 0, kTol) << "the subaccount pays too";
}

// A subaccount bound to a class gives at most the class's account, and the accrual source of a
// rule at most the account of the class the rule pays; the class account pays what is taken.
TEST(LossSources, SubaccountAndAccrualStayWithinTheClassAccount) {
  struct Case {
    const char *section;
    int32_t classno;
    double account, paid;
    const char *why;
  } cases[] = {
      {"SUBACCOUNT_OF_CLASS", 2, 300, 300, "V1 holds 500, B's account 300"},
      {"SUBACCOUNT_OF_CLASS", 2, 800, 500, "B's account holds more than V1"},
      {"ACCRUAL_OF_CLASS", 1, 200, 200, "the accrual of 1,000 within A's account of 200"},
  };
  for (const Case &k : cases) {
    LossRules d;
    ASSERT_NE(d.h, nullptr);
    cmop deal = d.deal();
    cm_symvar_entry(deal, 1)->sv_value = 500;
    deal->items.rules.run.cmo_accrual = 1000;
    d.cls(k.classno)->class_account = k.account;
    ASSERT_EQ(d.run(k.section), 0) << k.why << ": " << d.last_error();
    EXPECT_NEAR(d.a->blk_prin_paid, k.paid, kTol) << k.why;
    EXPECT_NEAR(d.cls(k.classno)->class_account, k.account - k.paid, kTol) << k.why;
  }
}

TEST(LossSources, ShortfallsPaidWithoutTheirSourceAreRefusedWithTheirLine) {
  LossRules d;
  ASSERT_NE(d.h, nullptr);
  d.cls(5)->class_account = 1000; // ROOT pays: the action runs
  EXPECT_NE(d.run("NSIS_WITHOUT_SOURCE"), 0);
  EXPECT_NE(d.last_error().find("\"pay: NONSUP_INTSHORT\"  needs  \"from: NONSUP_INTSHORT\""),
            std::string::npos)
      << d.last_error();
  EXPECT_NE(d.last_error().find("CDI line#"), std::string::npos) << d.last_error();
}

} // namespace
