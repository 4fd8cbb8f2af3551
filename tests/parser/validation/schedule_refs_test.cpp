// Schedule references: numbers and quoted names of declared schedules, and the references that
// name none.
#include "parser/validation/schedule_refs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"

using ::testing::HasSubstr;

namespace {

struct SchedDeal : ItemModel {
  explicit SchedDeal(const char *text) : ItemModel(text) {
    add_sched(1, "AMORT_A");
    add_sched(2, "PAC");
  }
  ~SchedDeal() { cmo_release(&deal, deal.items.cmo_vschedules); }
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
    // The reference rebuilt the schedule vector and marked only the schedule it named.
    ASSERT_NE(d.deal.items.cmo_vschedules, nullptr) << c.text;
    EXPECT_EQ(d.deal.items.cmo_vschedules[0], nullptr);
    for (int32_t k = 1; k <= 2; ++k) {
      EXPECT_EQ(d.deal.items.cmo_vschedules[k], &d.scheds[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(d.scheds[static_cast<size_t>(k - 1)].s_referenced, k == c.no ? 1 : 0) << c.text;
    }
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
    EXPECT_EQ(d.scheds[0].s_referenced + d.scheds[1].s_referenced, 0) << c.text;
  }
}

} // namespace
