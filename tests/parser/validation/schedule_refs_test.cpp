// Schedule references: numbers and quoted names of declared schedules, and the references that
// name none.
#include "parser/validation/schedule_refs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/item_model.h"

using ::testing::HasSubstr;

namespace {

struct SchedDeal : ItemModel {
  explicit SchedDeal(const char *text) : ItemModel(text) {
    add_sched(1, "AMORT_A");
    add_sched(2, "PAC");
  }
};

TEST(ScheduleRefs, DeclaredSchedules) {
  struct Case {
    const char *text;
    int32_t no;
    const char *rest;
  };
  const Case cases[] = {
      {"2 X", 2, " X"},
      {"SCH 1", 1, ""},
      {"\"PAC\" X", 2, " X"},
      {"SCH \"AMORT_A\"", 1, ""},
  };
  for (const Case &c : cases) {
    SchedDeal d(c.text);
    int32_t no = 0;
    ASSERT_EQ(d.land([&] { no = pars_schedno(&d.deal); }), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(no, c.no) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
}

TEST(ScheduleRefs, UndeclaredSchedules) {
  struct Case {
    const char *text;
    const char *message;
  };
  const Case cases[] = {
      {"3", "Referenced schedule \"3\" is not declared yet "},
      {"0", "Referenced schedule \"0\" is not declared yet "},
      {"-1", "Referenced schedule \"-1\" is not declared yet "},
      {"\"NONE\"", "Referenced schedule \"NONE\" is not declared yet "},
      {"X", "Expecting an integer"},
  };
  for (const Case &c : cases) {
    SchedDeal d(c.text);
    EXPECT_NE(d.land([&] { pars_schedno(&d.deal); }), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

} // namespace
