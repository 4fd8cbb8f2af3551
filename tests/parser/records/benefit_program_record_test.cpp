// The benefit-program records and the look-up of a program by name.
#include "parser/records/benefit_program_record.h"

#include <gtest/gtest.h>

#include "deal/items/benefit_programs.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

// Declares programs through the record dispatcher, reads them back with cm_find_cmobpp_from_name,
// then checks the refused records. Words left out of a record have defaults the first table relies
// on: "Auto Pay" gives no month, recast or timing and reads back as 0, CMO_BP_AMORT_NONE and
// CMO_BP_TIMING_FRONT.
TEST(BenefitPrograms, RecordsAndLookup) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("BENEFIT_PROGRAM \"Auto Pay\" RATE_REDUCTION\n"
                       "STL_BENEFIT_PROGRAM \"OnTime48\" BALANCE_REDUCTION START_MONTH 48 RECAST BACK\n"
                       "BENEFIT_PROGRAM \"Loyal\" RATE_REDUCTION START_MONTH 12 FRONT\n"),
            0)
      << d.msg();
  struct Case {
    const char *name;
    int32_t kind, stl, start, amort, timing;
  };
  const Case cases[] = {
      {"Auto Pay", CMO_BP_RATE_REDUCTION, 0, 0, CMO_BP_AMORT_NONE, CMO_BP_TIMING_FRONT},
      {"OnTime48", CMO_BP_BALANCE_REDUCTION, 1, 48, CMO_BP_AMORT_RECAST, CMO_BP_TIMING_BACK},
      {"Loyal", CMO_BP_RATE_REDUCTION, 0, 12, CMO_BP_AMORT_NONE, CMO_BP_TIMING_FRONT},
  };
  for (const Case &c : cases) {
    const cmobpp *p = cm_find_cmobpp_from_name(&d.deal, c.name, 1);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->kind, c.kind) << c.name;
    EXPECT_EQ(p->stl, c.stl) << c.name;
    EXPECT_EQ(p->start_month, c.start) << c.name;
    EXPECT_EQ(p->amort, c.amort) << c.name;
    EXPECT_EQ(p->timing, c.timing) << c.name;
  }
  // With 0 as the last argument a miss just returns null, so no trap is needed yet.
  EXPECT_EQ(cm_find_cmobpp_from_name(&d.deal, "AUTO PAY", 0), nullptr) << "names match exactly";
  EXPECT_EQ(d.deal.benefit_programs.list.size(), 3u);

  // With 1 a miss is an error. The trap has to exist before the call: it takes the message and
  // lets the look-up return null.
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_find_cmobpp_from_name(&d.deal, "Missing", 1), nullptr);
  EXPECT_TRUE(trap.took("BENEFIT_PROGRAM Missing not defined"));
}

TEST(BenefitPrograms, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  const Case cases[] = {
      {"BENEFIT_PROGRAM \"A\" RATE_REDUCTION\nSTL_BENEFIT_PROGRAM \"A\" RATE_REDUCTION\n",
       "BENEFIT_PROGRAM A declared twice"},
      {"BENEFIT_PROGRAM \"A\" DISCOUNT\n", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
    // The duplicate row may keep its first program, as that was declared before the refusal, but
    // the second must not be added.
    EXPECT_LE(d.deal.benefit_programs.list.size(), 1u) << c.records;
  }
}
