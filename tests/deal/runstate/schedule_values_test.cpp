// Schedule values at a date: the row whose date is on or after the date, the value before the
// first row by the schedule's rule context, 0 after the last row, and the remembered cursor.
#include "deal/runstate/schedule_values.h"

#include <gtest/gtest.h>

#include <iterator>

#include "deal/items/item_model.h"
#include "support/taking_trap.h"

namespace {

// Rows: 20240125 -> 100, 20240425 -> 50.
schedp two_rows(ItemModel &m, int32_t context) {
  schedp s = m.add_sched(1, "STEP", context);
  s->s_dates = {20240125, 20240425};
  s->s_values = {100.0, 50.0};
  return s;
}

TEST(ScheduleValue, RowsAndEnds) {
  struct Case {
    int32_t context;
    int32_t date;
    double value;
    const char *why;
  } cases[] = {
      {9150, 20240125, 100.0, "on the first row"},
      {9150, 20240301, 50.0, "between rows: the later row"},
      {9150, 20240425, 50.0, "on the last row"},
      {9150, 20240426, 0.0, "after the last row"},
      {9150, 20231225, 100.0, "before the first row, BALANCE_SCHED: the first value"},
      {9151, 20231225, 100.0, "FACTOR_SCHED likewise"},
      {9152, 20231225, 0.0, "before the first row, AMORT_SCHED: 0"},
      {9100, 20231225, 9999999.0, "before the first row, JUMP BALANCE: no value yet"},
      {9103, 20231225, 9999999.0, "JUMP PRINCIPAL likewise"},
  };
  for (const Case &c : cases) {
    ItemModel m;
    EXPECT_EQ(cm_schedule_val(&m.deal, two_rows(m, c.context), c.date, 1), c.value) << c.why;
  }
}

// The cursor only changes the cost: any order of dates gives the values of a fresh look-up.
TEST(ScheduleValue, OrderOfLookUpsDoesNotMatter) {
  ItemModel m;
  schedp s = m.add_sched(1, "S", 9150);
  s->s_dates = {20240125, 20240225, 20240325, 20240425};
  s->s_values = {4, 3, 2, 1};
  const int32_t dates[] = {20240510, 20240425, 20240101, 20240301, 20240225, 20240226, 20240125};
  const double fresh[] = {0, 1, 4, 2, 3, 2, 4};
  for (size_t i = 0; i < std::size(dates); ++i)
    EXPECT_EQ(cm_schedule_val(&m.deal, s, dates[i], 1), fresh[i]) << dates[i];
  EXPECT_EQ(s->s_lookup, 0) << "the cursor stays where the last look-up ended";
  cm_schedule_val(&m.deal, s, 20240320, 1);
  EXPECT_EQ(s->s_lookup, 2);
}

// A cursor left past rows that were replaced by fewer ones is brought back inside them.
TEST(ScheduleValue, CursorPastReplacedRows) {
  ItemModel m;
  schedp s = two_rows(m, 9150);
  s->s_lookup = 7;
  EXPECT_EQ(cm_schedule_val(&m.deal, s, 20240301, 1), 50.0);
  EXPECT_EQ(cm_schedule_val(&m.deal, s, 20240125, 1), 100.0);
}

TEST(ScheduleValue, NoRows) {
  ItemModel m;
  schedp s = m.add_sched(1, "EMPTY", 9150);
  EXPECT_EQ(cm_schedule_val(&m.deal, s, 20240125, 0), 0.0);
  EXPECT_NE(m.land([&] { cm_schedule_val(&m.deal, s, 20240125, 1); }), 0);
  EXPECT_NE(m.msg().find("Schedule \"EMPTY\" value used before defined"), std::string::npos)
      << m.msg();
  TakingTrap trap(&m.deal);
  EXPECT_EQ(cm_schedule_val(&m.deal, s, 20240125, 1), 0.0);
  EXPECT_TRUE(trap.took("value used before defined"));
}

} // namespace
