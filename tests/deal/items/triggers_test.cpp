// Trigger look-ups by name and number, and the reset of a trigger's current values.
#include "deal/items/triggers.h"

#include <gtest/gtest.h>

#include "deal/record/test_deal.h"

// Links two triggers on the stack, number 3 at the head and number 7 behind it, and finds each by
// name and by number, so a look-up has to go past the head. It then gives the second one current
// values and resets them with cm_init_trigger. The deal only borrows these locals, so the list is
// unhooked before they are destroyed.
TEST(Triggers, LookUpsAndReset) {
  TestDeal d;
  char first_name[] = "OC_TEST", second_name[] = "DELINQ";
  cmo_trigger second{nullptr, 7, second_name};
  cmo_trigger first{&second, 3, first_name};
  d.deal.items.triggers = &first;

  struct Case {
    const char *name;
    int32_t number;
    cmo_trigger *expected;
  };
  const Case cases[] = {
      {"OC_TEST", 3, &first},
      {"DELINQ", 7, &second},
      {"delinq", 4, nullptr}, // names compare exactly; no trigger 4
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_trigname_p(&d.deal, c.name), c.expected) << c.name;
    EXPECT_EQ(cm_trigno_p(&d.deal, c.number), c.expected) << c.number;
  }

  second.trig_testval = 0.25;
  second.trig_targetval = 0.5;
  second.trig_trigval = 1.0;
  second.trig_last_per = 12;
  cm_init_trigger(&d.deal, &second, 0);
  EXPECT_EQ(second.trig_testval, 8888888.0);
  EXPECT_EQ(second.trig_targetval, 8888888.0);
  EXPECT_EQ(second.trig_trigval, 8888888.0);
  EXPECT_EQ(second.trig_last_per, -1) << "evaluated again";
  d.deal.items.triggers = nullptr;
}
