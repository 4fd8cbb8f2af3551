// The exercise decision of a deal replayed on its closing schedule (deal TERMCALL): a redemption
// is exercised exactly on the date the update file reports it partly exercised.
#include <gtest/gtest.h>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "payment/redemption/optredeem_exercise.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

TEST(ClosingScheduleExercise, OnlyThePartlyExercisedDateExercises) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  optrp cleanup = cm_name_to_optrp(deal, "CLEANUP");
  ASSERT_NE(cleanup, nullptr);
  const int32_t before = cleanup->before_payrules != 0;
  deal->closing_sched_flag = 1;
  struct Case {
    const char *what;
    int32_t first_exec_date;
    int32_t curdate;
    int32_t expected;
  };
  const Case cases[] = {
      {"the reported date", 20250325, 20250325, 1},
      {"a day before it", 20250325, 20250324, 0},
      {"a period after it", 20250325, 20250425, 0},
      {"no reported date", 0, 20250325, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    cleanup->first_exec_date = k.first_exec_date;
    deal->curdate = k.curdate;
    EXPECT_EQ(cm_optredeem_condition(deal, cleanup, before), k.expected);
    // The other phase never looks at the redemption.
    EXPECT_EQ(cm_optredeem_condition(deal, cleanup, !before), 0);
  }
}

// A termination's requested date is not what decides in the closing-schedule case.
TEST(ClosingScheduleExercise, ARequestedTerminationDateDoesNotDecide) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  optrp end = cm_name_to_optrp(deal, "END");
  ASSERT_NE(end, nullptr);
  const int32_t before = end->before_payrules != 0;
  deal->closing_sched_flag = 1;
  deal->curdate = 20250325;
  end->requested_date = deal->curdate;
  end->first_exec_date = 0;
  EXPECT_EQ(cm_optredeem_condition(deal, end, before), 0);
  end->first_exec_date = deal->curdate;
  EXPECT_EQ(cm_optredeem_condition(deal, end, before), 1);
}

} // namespace
