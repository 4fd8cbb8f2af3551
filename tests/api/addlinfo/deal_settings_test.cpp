// The deal setting requests on POOLSET: the terminate and reinvestment end dates, a hedge leg's
// termination payment, and the input checks of the settings whose services are not built, each
// in its order and then naming the missing service.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_forecast.h"
#include "deal/items/hedges.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

namespace {

struct SettingsDeal : RequestDeal {
  SettingsDeal() : RequestDeal("POOLSET") {}
};

TEST(DealSettings, ReinvestmentEndDate) {
  struct Case {
    const char *name;
    int no;
    int32_t date, inpval_int;
    const char *message; // nullptr: set; kInvalid: the invalid-date message with the date
  };
  const char *const kInvalid = "invalid";
  const Case cases[] = {
      {"plain", 0, 20261231, 0, nullptr},
      {"first day of 1970", 0, 19700101, 0, nullptr},
      {"last day of 2199", 0, 21991231, 0, nullptr},
      {"number", 1, 20261231, 0, "Third argument to ocmo_addl_info must be 0."},
      {"int input", 0, 20261231, 5, "inpval_int must be 0"},
      {"day 0", 0, 20261200, 0, kInvalid},
      {"day 32", 0, 20261232, 0, kInvalid},
      {"month 13", 0, 20261301, 0, kInvalid},
      {"1969", 0, 19691231, 0, kInvalid},
      {"2200", 0, 22000101, 0, kInvalid},
      {"no date", 0, 0, 0, kInvalid},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDeal t;
    const int32_t before = t.d.deal()->clock.reinv_end_date;
    t.info().inpval_date = c.date;
    t.info().inpval_int = c.inpval_int;
    const int rc = t.ask(OCMOADDLINFO_SET_REINV_END_DATE, c.no);
    if (!c.message) {
      ASSERT_EQ(rc, 0) << t.msg();
      EXPECT_EQ(t.d.deal()->clock.reinv_end_date, c.date);
      expect_all_unset(t.info());
      continue;
    }
    EXPECT_EQ(rc, 1);
    const std::string expected =
        c.message == kInvalid ? "OCMOADDLINFO_SET_REINV_END_DATE: Incorrect setting "
                                "REINV_END_DATE to invalid date " +
                                    std::to_string(c.date) + " "
                              : c.message;
    EXPECT_EQ(t.msg(), expected);
    EXPECT_EQ(t.d.deal()->clock.reinv_end_date, before);
  }
}

// Outside the optional-redemption callback the terminate date is set as given (code 99 ignores
// the range query there); code 235 sets it from its record, and its keywords set the balance
// basis.
TEST(DealSettings, TerminateDate) {
  SettingsDeal t;
  char range[] = "GET_TERMINATE_DATE_RANGE";
  t.info().inpval_date = 20300115;
  t.info().inpval_str = range;
  ASSERT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_DATE), 0) << t.msg();
  EXPECT_EQ(t.d.deal()->clock.terminate_date, 20300115);
  EXPECT_EQ(t.info().retval_vlong, nullptr);

  t.info() = OCMO_ADDL_INFO{};
  OCMO_DEAL_TERMINATE_INFO rec{20310215, OCMOADDLINFO_RETVAL_INT_NA};
  t.info().inpval_ptr = &rec;
  ASSERT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_INFO, 0), 0) << t.msg();
  EXPECT_EQ(t.d.deal()->clock.terminate_date, 20310215);

  // The unchanged-date marker leaves the date; ENDBAL and BEGINBAL set only the basis.
  rec.ocmodti_terminate_date = OCMOADDLINFO_RETVAL_LONG_NA;
  for (const char *kw : {"BEGINBAL", "ENDBAL", "SOMETHING_ELSE"}) {
    SCOPED_TRACE(kw);
    std::string word = kw;
    t.info().inpval_str = word.data();
    ASSERT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_INFO, 0), 0) << t.msg();
    EXPECT_EQ(t.d.deal()->clock.terminate_date, 20310215);
    EXPECT_EQ(t.d.deal()->clock.terminate_bal_flag, word == "BEGINBAL" ? 1 : 0);
  }

  // The accrued-interest switch is stored as given; the unchanged marker leaves it.
  t.info().inpval_str = nullptr;
  for (int32_t flag : {1, OCMOADDLINFO_RETVAL_INT_NA, 0}) {
    rec.ocmodti_redeem_with_accruedint = flag;
    ASSERT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_INFO, 0), 0) << t.msg();
    EXPECT_EQ(t.d.deal()->clock.ocmodti_redeem_with_accruedint, flag == 0 ? 0 : 1) << flag;
  }

  // A bad accrued-interest flag fails after the date of the same call is set.
  rec = OCMO_DEAL_TERMINATE_INFO{20320315, 2};
  t.info().inpval_str = nullptr;
  EXPECT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_INFO, 0), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_DEAL_TERMINATE_INFO: ocmodti_redeem_with_accruedint must "
                     "be TRUE, FALSE, or OCMOADDLINFO_RETVAL_INT_NA");
  EXPECT_EQ(t.d.deal()->clock.terminate_date, 20320315);
}

TEST(DealSettings, TerminateInfoChecks) {
  struct Case {
    const char *name;
    int no;
    int32_t inpval_int, date;
    const char *message;
  } cases[] = {
      {"bad number", 2, 0, 0, "addl_info_no must be 0 (to set) or 1 (to reset) - (2)"},
      {"set with int", 0, 1, 0, "inpval_int must be 0"},
      {"set with date", 0, 0, 20300101, "inpval_date must be 0"},
      {"reset with date", 1, 0, 20300101, "inpval_date must be 0"},
      {"reset", 1, 0, 0,
       "Resetting the deal terminate date cm_reset_deal_terminate_date is not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDeal t;
    t.info().inpval_int = c.inpval_int;
    t.info().inpval_date = c.date;
    EXPECT_EQ(t.ask(OCMOADDLINFO_SET_DEAL_TERMINATE_INFO, c.no), 1);
    EXPECT_EQ(t.msg(), c.message);
  }
}

// The caller's termination payment of a termination leg: set with 1, removed with 0 whatever
// inpval_dbl holds; the checks in their order.
TEST(DealSettings, HedgeTerminationPayment) {
  SettingsDeal t;
  cmop deal = t.d.deal();
  hedgep h = cm_add_new_hedge(deal, "SW");
  ASSERT_NE(h, nullptr);
  hleg *ordinary = cm_add_hedge_leg(deal, h, "FIX");
  hleg *term = cm_add_hedge_leg(deal, h, "TERM");
  ASSERT_NE(term, nullptr);
  term->hl_role = CMO_HLEG_TERMINATION;
  int not_a_leg = 0;

  struct Case {
    const char *name;
    int no;
    int32_t inpval_int;
    void *leg;
    int32_t date;
    const char *message;
  } cases[] = {
      {"bad number", 2, 1, term, 0, "addl_info_no must be 0 or 1"},
      {"bad sub-option", 1, 0, term, 0, "inpval_int must be OCMOADDLINFO_INPVAL_xxx"},
      {"ordinary leg", 1, 1, ordinary, 0, "inpval_ptr must be HEDGELEG for a TERMINATION leg"},
      {"not a leg", 1, 1, &not_a_leg, 0, "inpval_ptr must be HEDGELEG for a TERMINATION leg"},
      {"no leg", 1, 1, nullptr, 0, "inpval_ptr must be HEDGELEG for a TERMINATION leg"},
      {"date", 1, 1, term, 20240101, "inpval_date must be 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    t.info() = OCMO_ADDL_INFO{};
    t.info().inpval_int = c.inpval_int;
    t.info().inpval_ptr = c.leg;
    t.info().inpval_date = c.date;
    t.info().inpval_dbl = 77.0;
    EXPECT_EQ(t.ask(OCMOADDLINFO_SET_HEDGE_TERM_PMT, c.no), 1);
    EXPECT_EQ(t.msg(), c.message);
    EXPECT_EQ(term->hleg_term_override, CMO_HLEG_NO_OVERRIDE);
  }
  t.info() = OCMO_ADDL_INFO{};
  t.info().inpval_int = 1;
  t.info().inpval_ptr = term;
  t.info().inpval_dbl = 125000.0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_SET_HEDGE_TERM_PMT, 1), 0) << t.msg();
  EXPECT_EQ(term->hleg_term_override, 125000.0);
  ASSERT_EQ(t.ask(OCMOADDLINFO_SET_HEDGE_TERM_PMT, 0), 0) << t.msg();
  EXPECT_EQ(term->hleg_term_override, CMO_HLEG_NO_OVERRIDE);
}

// The settings whose services are not built check their inputs first, in their order.
TEST(DealSettings, ChecksBeforeTheMissingServices) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  char text[] = "x";
  int record = 0;
  struct Case {
    const char *name;
    int type, no;
    int32_t inpval_int;
    double dbl;
    char *str;
    void *ptr;
    int32_t date;
    const char *message;
  } cases[] = {
      {"holdback NaN", 183, 0, 1, nan, nullptr, nullptr, 0, "inpval_dbl must be 0."},
      {"holdback text", 183, 0, 1, 0.0, text, nullptr, 0, "inpval_str must be null"},
      {"holdback kind", 183, 0, 3, 0.0, nullptr, nullptr, 0, "inpval_int must be OCMO_ACCOUNT_xxx"},
      {"holdback of a group the deal lacks", 183, 1, 2, 0.0, nullptr, nullptr, 0,
       "can't find GROUP# 1 "},
      {"forbearance number", 185, 1, 0, 0.0, nullptr, nullptr, 0, "addl_info_no must be 0"},
      {"forbearance text", 185, 0, 1, 0.0, text, nullptr, 0, "inpval_str must be 0"},
      {"partitions dbl", 210, 0, 0, 1.0, nullptr, nullptr, 0, "inpval_dbl must be 0"},
      {"basis number", 212, 1, 0, 0.0, nullptr, nullptr, 0, "addl_info_no must be 0"},
      {"basis value", 212, 0, 2, 0.0, nullptr, nullptr, 0,
       "inpval_int must be OCMO_REPAYMDR_BASIS_ORIGBAL or OCMO_REPAYMDR_BASIS_STARTBAL"},
      {"basis", 212, 0, 1, 0.0, nullptr, nullptr, 0,
       "Request OCMOADDLINFO_SET_REPAYMDR_BASIS is not supported yet"},
      {"ccp number", 227, 3, 0, 0.0, nullptr, nullptr, 0, "addl_info_no must be 0 - (3)"},
      {"ccp date", 227, 0, 0, 0.0, nullptr, &record, 20240101, "inpval_date must be 0"},
      {"fcast number", 230, 2, 0, 0.0, nullptr, nullptr, 0, "addl_info_no must be 0 or 1 - (2)"},
      {"fcast apply with int", 230, 0, 4, 0.0, nullptr, &record, 0, "inpval_int must be 0"},
      {"fcast reset with ptr", 230, 1, 0, 0.0, nullptr, &record, 0, "inpval_ptr must be 0"},
      {"fcast active", 231, 0, 0, 0.0, nullptr, nullptr, 1, "inpval_date must be 0"},
      {"optr status unknown", 193, 1, 9, 0.0, nullptr, nullptr, 0,
       "inpval_int must be valid optr_optrno"},
      {"optr status mode", 193, 3, 1, 0.0, nullptr, nullptr, 0,
       "unknown OCMOADDLINFO_INPVAL_xxx value"},
      {"optr status", 193, 2, 1, 0.0, nullptr, nullptr, 0,
       "Request OCMOADDLINFO_OPTR_INFO is not supported yet"},
      {"optr todo mode", 233, 2, 1, 0.0, nullptr, nullptr, 0,
       "unknown OCMOADDLINFO_INPVAL_xxx value"},
      {"ledger mode", 237, 4, 0, 0.0, nullptr, nullptr, 0, "unknown addl_info_no"},
      {"ledger set-up with ptr", 237, 0, 0, 0.0, nullptr, &record, 0, "inpval_ptr must be 0"},
      {"standardize ptr", 10001, 0, 0, 0.0, nullptr, &record, 0, "inpval_ptr must be 0"},
      {"standardize number", 10001, 2, 0, 0.0, nullptr, nullptr, 0, "addl_info_no must be 0 or 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDeal t;
    ASSERT_NE(cm_add_optredeem(t.d.deal(), "CALL"), nullptr);
    t.info().inpval_int = c.inpval_int;
    t.info().inpval_dbl = c.dbl;
    t.info().inpval_str = c.str;
    t.info().inpval_ptr = c.ptr;
    t.info().inpval_date = c.date;
    EXPECT_EQ(t.ask(c.type, c.no), 1);
    EXPECT_EQ(t.msg(), c.message);
  }
}

// A reset forecast is checked before anything is applied: a refusal is the request's answer
// (integer output 0 with the message), not a failure of the request.
TEST(DealSettings, ResetForecastRefusalIsTheAnswer) {
  SettingsDeal t;
  ocmodrf_mod trigger{OCMODRF_MOD_TYPE_TRIGGER, {}};
  ocmodrf_mod *mods[] = {&trigger};
  ocmodrf rec{20240300, 1, mods};
  t.info().inpval_ptr = &rec;
  t.info().retval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DRS_FCAST, 0), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.msg(), "RESET FCAST only allowed for CDO/CLO");
}

// The query, the removal and the in-progress question answer on a deal without reset forecasts:
// the query's refusal is its answer, removal has nothing to take back, no entry is being applied.
TEST(DealSettings, ResetForecastQueryRemovalAndProgress) {
  SettingsDeal t;
  t.info().inpval_int = OCMODRF_MOD_TYPE_TRIGGER;
  t.info().inpval_date = 1;
  t.info().retval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DRS_FCAST, 0), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.msg(), "RESET FCAST only allowed for CDO/CLO");
  t.info().inpval_int = 0;
  t.info().inpval_date = 0;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << t.msg();
  t.info().retval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DRS_FCAST_ACTIVE, 0), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
}

} // namespace
