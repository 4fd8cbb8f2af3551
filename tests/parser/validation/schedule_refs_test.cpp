// Schedule references: numbers and quoted names of declared schedules, and the references that
// name none.
#include "parser/validation/schedule_refs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"

using ::testing::HasSubstr;

namespace {

// The text is the input the reference is parsed from. Two declared schedules make 3 the first
// number that names none.
struct SchedDeal : ItemModel {
  explicit SchedDeal(const char *text) : ItemModel(text) {
    add_sched(1, "AMORT_A");
    add_sched(2, "PAC");
  }
  // The vector is built by the code under test when it resolves a reference, not by the fixture,
  // so it is released here while the deal still exists.
  ~SchedDeal() { cmo_release(&deal, deal.items.cmo_vschedules); }
};

// A reference is a number or a quoted name, with or without SCH before it. The expected rest " X"
// keeps its blank, so parsing must stop right behind the reference.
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
    // land returns 0 when the call raised no error; only then does the number hold a result.
    ASSERT_EQ(d.land([&] { no = pars_schedno(&d.deal); }), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(no, c.no) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
    // The reference rebuilt the schedule vector and marked only the schedule it named.
    ASSERT_NE(d.deal.items.cmo_vschedules, nullptr) << c.text;
    // The vector is indexed by schedule number, so slot 0 stays null, and the other slots point at
    // the fixture's own schedules, not at copies.
    EXPECT_EQ(d.deal.items.cmo_vschedules[0], nullptr);
    for (int32_t k = 1; k <= 2; ++k) {
      EXPECT_EQ(d.deal.items.cmo_vschedules[k], &d.scheds[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(d.scheds[static_cast<size_t>(k - 1)].s_referenced, k == c.no ? 1 : 0) << c.text;
    }
  }
}

// 0 and -1 are read as integers and fail only at the lookup, with the number quoted back. X is
// neither a number nor a quoted name and fails earlier, with another message.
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
    // A refused reference must leave both schedules unmarked.
    EXPECT_EQ(d.scheds[0].s_referenced + d.scheds[1].s_referenced, 0) << c.text;
  }
}

// An AMORT schedule must add up to the balance it amortises, within 1.001 either way.
TEST(ScheduleRefs, AmortScheduleSums) {
  struct Case {
    std::vector<double> values;
    double balance;
    const char *message; // "" when accepted
    const char *reason;
  };
  // The difference is sum minus balance: 400000 + 599999 gives -1.00 and passes, while 400000 +
  // 599998.98 gives -1.02 and is refused.
  const Case cases[] = {
      {{400000.0, 600000.50}, 1000000.0, "", "50 cents over: accepted"},
      {{400000.0, 599999.0}, 1000000.0, "", "a dollar under: accepted"},
      {{400000.0, 599998.98}, 1000000.0,
       "AMORT schedule sum mismatch. SCH\"AMORT_A\" Sched sum ($999998.98) doesn't equal "
       "loan L1 balance ($1000000.00)  (diff=$-1.02)",
       "1.02 under: past the tolerance"},
      {{400000.0, 600002.0}, 1000000.0,
       "AMORT schedule sum mismatch. SCH\"AMORT_A\" Sched sum ($1000002.00) doesn't equal "
       "loan L1 balance ($1000000.00)  (diff=$2.00)",
       "2 over: refused, the difference printed"},
      {{500000.0}, 1000000.0,
       "AMORT schedule sum mismatch. SCH\"AMORT_A\" Sched sum ($500000.00) doesn't equal "
       "loan L1 balance ($1000000.00)  (diff=$-500000.00)",
       "short by half"},
  };
  for (const Case &c : cases) {
    SchedDeal d("");
    d.scheds[0].s_values = c.values;
    const int jump =
        d.land([&] { validate_amort_schedule(&d.deal, 1, "loan L1 balance", c.balance, 1); });
    if (*c.message) {
      EXPECT_NE(jump, 0) << c.reason;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and text after the expected message is allowed.
      EXPECT_EQ(d.msg().rfind(c.message, 0), 0u) << c.reason << ": " << d.msg();
    } else {
      EXPECT_EQ(jump, 0) << c.reason << ": " << d.msg();
    }
  }
  SchedDeal d("");
  d.scheds[0].s_values = {1.0};
  // The last argument switches the check on. A sum of 1 against a balance of 5 is far past the
  // tolerance, yet passes with 0.
  EXPECT_EQ(d.land([&] { validate_amort_schedule(&d.deal, 1, "balance", 5.0, 0); }), 0)
      << "no check asked for";
  EXPECT_NE(d.land([&] { validate_amort_schedule(&d.deal, 3, "balance", 5.0, 1); }), 0)
      << "a schedule number the deal does not have";
}

} // namespace
