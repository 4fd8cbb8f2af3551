// The caller's requested exercise dates of termination redemptions on the opened deal TERMCALL
// (a mandatory AS_TERMINATION redemption "END" and a clean-up call "CLEANUP"): the first date a
// period accepts, the refusal of an earlier one, and the due exercise a period start finds.
#include <gtest/gtest.h>

#include "clock/deal_clock.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/redemption/optredeem_exercise.h"
#include "payment/redemption/redemption_fixture.h"
#include "util/deal_daycount.h"

namespace {


TEST(TodoDates, ARequestBeforeThePeriodsFirstDateIsRefused) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  optrp end = cm_name_to_optrp(deal, "END");
  optrp cleanup = cm_name_to_optrp(deal, "CLEANUP");
  ASSERT_NE(end, nullptr);
  ASSERT_NE(cleanup, nullptr);
  cmo_period_run &pr = cm_period_run(deal);
  pr.lastpay_curper = deal->clock.startper + 11;
  const int32_t first = cm_optr_first_todo_date(deal, end, pr.lastpay_curper);
  ASSERT_GT(first, 0);
  EXPECT_EQ(cm_optr_first_todo_date(deal, cleanup, pr.lastpay_curper), 0);
  EXPECT_EQ(cm_set_optr_todo_date(deal, end, add_yyyymmdd_valid(first, -1)), 0);
  EXPECT_EQ(end->requested_date, 0);
  EXPECT_EQ(pr.optr.optr_todo_pending, 0);
  EXPECT_EQ(cm_set_optr_todo_date(deal, end, first), 1);
  EXPECT_EQ(end->requested_date, first);
  EXPECT_EQ(pr.optr.optr_todo_pending, 1);
  EXPECT_EQ(cm_set_optr_todo_date(deal, cleanup, first), 0);
  EXPECT_EQ(cm_set_optr_todo_date(deal, end, 0), 1);
  EXPECT_EQ(end->requested_date, 0);
}

// A period start finds the requested date of its own period due; one of a period passed is
// dropped, and so is one of a redemption that is no termination.
TEST(TodoDates, APeriodStartFindsTheDateDueInIt) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  optrp end = cm_name_to_optrp(deal, "END");
  optrp cleanup = cm_name_to_optrp(deal, "CLEANUP");
  const int32_t per = deal->clock.startper + 5;
  const int32_t date = cm_curper_to_deal_paydate(deal, per);
  const int32_t terminate = deal->clock.terminate_date;
  ASSERT_TRUE(terminate <= 0 || date < terminate);
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  struct Case {
    const char *what;
    int32_t curper;
    int32_t due_collatper; // 0: nothing due
    bool kept;
  };
  const Case cases[] = {
      {"its own period", per, per - (deal->clock.startper - 1), true},
      {"an earlier period", per - 1, 0, true},
      {"a period passed", per + 1, 0, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    run = cmo_optredeem_run{};
    end->requested_date = date;
    cleanup->requested_date = date;
    deal->curper = k.curper;
    cm_handle_possible_optr_todo_date(deal);
    EXPECT_EQ(run.optr_due_collatper, k.due_collatper);
    EXPECT_EQ(run.optr_due_value, k.due_collatper ? date : 0);
    EXPECT_EQ(end->requested_date != 0, k.kept);
    EXPECT_EQ(cleanup->requested_date != 0, k.due_collatper != 0); // the search stopped at END
  }
}

} // namespace
