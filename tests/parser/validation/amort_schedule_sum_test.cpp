// The sum check of AMORT schedules: within 1.001 of the balance, bounds included, a schedule
// passes; past it the message names the schedule, the sums and their difference.
#include "parser/validation/schedule_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"

namespace {

TEST(AmortScheduleSum, Tolerance) {
  struct Case {
    std::vector<double> values;
    int check;
    const char *name;    // the schedule's name; "" for none
    const char *message; // nullptr: accepted
  } cases[] = {
      {{400000.0, 600000.5}, 1, "", nullptr},
      {{1000001.0}, 1, "", nullptr},
      {{999999.0}, 1, "", nullptr},
      {{1000002.0}, 0, "", nullptr}, // not summed
      {{400000.0, 600002.0}, 1, "",
       "AMORT schedule sum mismatch. 1 Sched sum ($1000002.00) doesn't equal loan bal at deal "
       "closing ($1000000.00)  (diff=$2.00)"},
      {{999998.0}, 1, "AM1",
       "AMORT schedule sum mismatch. SCH\"AM1\" Sched sum ($999998.00) doesn't equal loan bal at "
       "deal closing ($1000000.00)  (diff=$-2.00)"},
  };
  for (const Case &c : cases) {
    ReaderDeal d;
    cmo_sched sched;
    sched.s_no = 1;
    std::snprintf(sched.s_name.text, sizeof sched.s_name.text, "%s", c.name);
    sched.s_values = c.values;
    d.deal.items.schedules = &sched;
    d.deal.items.n_schedules = 1;
    const int value = d.land([&] {
      validate_amort_schedule(&d.deal, 1, "loan bal at deal closing", 1000000.0, c.check);
    });
    d.deal.items.schedules = nullptr;
    d.deal.items.n_schedules = 0;
    if (!c.message) {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

TEST(AmortScheduleSum, UnknownSchedule) {
  ReaderDeal d;
  EXPECT_NE(d.land([&] { validate_amort_schedule(&d.deal, 3, " ", 1.0, 1); }), 0);
  EXPECT_NE(d.msg().find("sched# not found (3)"), std::string::npos) << d.msg();
}

} // namespace
