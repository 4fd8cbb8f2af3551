// The SCHEDULE section: numbered and named schedules, dates moved to the pay day, period numbers,
// SPAN lists with REPEAT, DITTO, the header settings, shifting-interest schedules, the checks of
// the dates and of the sequence, and the update file's SCHEDULE record.
#include "parser/define/schedule_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/schedule_records.h"
#include "parser/define/define_fixture.h"
#include "support/taking_trap.h"

namespace {

// Default level for the refusals below. EntriesOfASchedule runs at 0 instead, because a schedule
// without entries is refused at this level.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// A deal paying monthly on the 15th, period 1 on 20240115.
struct SchedDeal : DefineDeal {
  explicit SchedDeal(int32_t level = kModerate) : DefineDeal(level) {
    // The anchor fixes both the pay day, the 15th, and the date of period 1. With one month per
    // period, period 3 is 20240315.
    deal.clock.curper_anchor_date = 20240115;
    deal.clock.clock_months = 1;
  }
  // Frees the schedules the sections have added, while the deal they belong to still exists.
  ~SchedDeal() { cm_free_schedules(&deal); }
  // Searches by number rather than by position and returns null if there is none, so callers
  // assert the result before using it.
  const cmo_sched *sched(int32_t no) {
    for (const cmo_sched *s = deal.items.schedules; s; s = s->s_next)
      if (s->s_no == no) return s;
    return nullptr;
  }
};

// Builds the expected dates of a monthly run. The day is copied unchanged, so first must have a
// day that occurs in every month it reaches.
std::vector<int32_t> monthly(int32_t first, int n) {
  std::vector<int32_t> dates;
  for (int i = 0; i < n; ++i) {
    // m counts months from 0 and may pass 11; the division then carries into the year. From
    // 20241115 with i = 2, m is 12, which gives year 2025 and month 1, so 20250115.
    const int32_t y = first / 10000, m = first / 100 % 100 - 1 + i;
    dates.push_back((y + m / 12) * 10000 + (m % 12 + 1) * 100 + first % 100);
  }
  return dates;
}

} // namespace

// A plain list ends with 99 and a SPAN list with 999, so in a SPAN list 99 can be an ordinary
// value.
TEST(ScheduleSection, EntriesOfASchedule) {
  struct Case {
    const char *records;
    std::vector<int32_t> dates;
    std::vector<double> values;
    uint8_t has_zero;
    int32_t last_positive;
    const char *reason;
  };
  // s_has_zero marks a zero that comes before a positive value: 100, 0, 7 sets it, while 100, 50,
  // 0 does not. In that second list s_last_positive is the date of the 50, not the end of the
  // schedule. SPAN with REPEAT 3 from January to September covers nine dates, so the three values
  // are used three times.
  const Case cases[] = {
      {"SCHEDULE 1\n20240115 100\n20240215 50\n20240315 0\n99\n",
       {20240115, 20240215, 20240315}, {100, 50, 0}, 0, 20240215, "plain dated entries"},
      {"SCHEDULE 1\n20240125 100\n20240225 50\n99\n", {20240115, 20240215}, {100, 50}, 0,
       20240215, "a later day moves back to the pay day"},
      {"SCHEDULE 1\n1 100\n2 0\n3 7\n99\n", {20240115, 20240215, 20240315}, {100, 0, 7}, 1,
       20240315, "period numbers; one zero before a positive last value"},
      {"SCHEDULE 1\n20240115 0\n20240315 0\n20240415 5\n99\n", {20240215, 20240315, 20240415},
       {0, 0, 5}, 1, 20240415, "a first interval of 60 days then 30 moves the first date"},
      {"SCHEDULE 1\n99\n", {0}, {0}, 0, 0, "no entries: one entry of 0"},
      {"SCHEDULE 1\nSPAN 20240115 20241215 STEP 1\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n999\n",
       monthly(20240115, 12), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 20241215,
       "SPAN: the values alone, one step apart"},
      {"SCHEDULE 1\nSPAN 20240115 20240915 REPEAT 3\n1\n2\n3\n999\n", monthly(20240115, 9),
       {1, 2, 3, 1, 2, 3, 1, 2, 3}, 0, 20240915, "REPEAT: the values repeat to the end date"},
  };
  for (const Case &k : cases) {
    // Level 0 lets "SCHEDULE 1" with no entries through; RefusedSchedules expects the same text to
    // fail at kModerate.
    SchedDeal d(0);
    ASSERT_EQ(d.dispatch(k.records), 0) << k.reason << ": " << d.msg();
    const cmo_sched *s = d.sched(1);
    ASSERT_NE(s, nullptr) << k.reason;
    EXPECT_EQ(s->s_dates, k.dates) << k.reason;
    EXPECT_EQ(s->s_values, k.values) << k.reason;
    EXPECT_EQ(s->s_has_zero, k.has_zero) << k.reason;
    EXPECT_EQ(s->s_last_positive, k.last_positive) << k.reason;
    EXPECT_EQ(d.deal.items.n_schedules, 1) << k.reason;
  }
}

// The settings stand between the SCHEDULE line and the first entry, and the second schedule then
// shows which of them DITTO takes over.
TEST(ScheduleSection, HeadersAndSchedulesInOrder) {
  SchedDeal d;
  ASSERT_EQ(d.dispatch("SCHEDULE 1 GROUP \"G1\"\nTRIGGER\nSHORTFALL ACCRUE\nVALUES UPDOWN\nDECLARE\n"
                       "PACGEN\n20240115 10\n20240215 20\n99\n"
                       "SCHEDULE \"NAMED\"\nDITTO\n"
                       "! the end\n"),
            0)
      << d.msg();
  const cmo_sched *s = d.sched(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->s_group, 1);
  EXPECT_EQ(s->s_trigger, 1);
  EXPECT_EQ(s->s_shortfall, 1);
  EXPECT_EQ(s->s_shortfall_end, 20240215) << "ACCRUE: the last date";
  EXPECT_EQ(s->s_values_kind, 2);
  EXPECT_EQ(s->s_declare, 1);
  // A schedule given by name still gets the next number in sequence, so it can be fetched as 2.
  const cmo_sched *named = d.sched(2);
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(cm_longname(&named->s_name), "NAMED");
  EXPECT_EQ(named->s_ditto, 1);
  EXPECT_EQ(named->s_dates, s->s_dates) << "DITTO repeats the previous schedule";
  EXPECT_EQ(named->s_values, s->s_values);
  EXPECT_EQ(named->s_shortfall_end, 20240215);
  EXPECT_EQ(named->s_trigger, 0) << "TRIGGER is not copied";
}

// The names SHIFT% and SHIFTR% make a schedule special by themselves, whereas schedule 3 needs the
// SHIFTINT setting. Each group stores the numbers of its schedules.
TEST(ScheduleSection, ShiftingInterestSchedules) {
  SchedDeal d;
  ASSERT_EQ(d.dispatch("SCHEDULE \"SHIFT%\"\n20240115 100\n20240215 70\n99\n"
                       "SCHEDULE \"SHIFTR%\"\n20240115 1\n99\n"
                       "SCHEDULE 3\nSHIFTINT GROUP \"G1\"\n20240115 5\n99\n"),
            0)
      << d.msg();
  // Group 0 receives the schedules that name no group.
  const group *g0 = cm_group_at(&d.deal, 0);
  EXPECT_EQ(g0->shiftint_sched, 1);
  EXPECT_EQ(g0->shiftr_sched, 2);
  EXPECT_EQ(cm_group_at(&d.deal, 1)->shiftint_sched, 3);
  EXPECT_EQ(d.sched(1)->s_type, CMO_SCHED_SHIFTINT);
  // The date of the last entry is replaced, not followed by another one: 20240215 with value 70
  // becomes 99999999. A schedule with one entry, such as number 3, is left with that date alone.
  EXPECT_EQ(d.sched(1)->s_dates, (std::vector<int32_t>{20240115, 99999999}))
      << "the last value holds for ever";
  EXPECT_EQ(d.sched(2)->s_type, CMO_SCHED_SHIFTR);
  EXPECT_EQ(d.sched(3)->s_dates, (std::vector<int32_t>{99999999}));
}

TEST(ScheduleSection, RefusedSchedules) {
  struct Case {
    const char *records;
    const char *message;
  };
  // The order of the section matters in several rows: SHIFT% has to be schedule 1 and SHIFTR%
  // schedule 2. In the SPAN row two values, one month apart from 20240115, end on 20240215, short
  // of the stated 20240515.
  const Case cases[] = {
      {"SCHEDULE 1\n20240115 1\n99\nSCHEDULE 3\n20240115 1\n99\n", "Schedule # is out of sequence"},
      {"SCHEDULE 1\n20240115 1\n99\nSCHEDULE \"SHIFT%\"\n20240115 1\n99\n",
       "Shifting interest schedule SHIFT% must be first schedule in CDI."},
      {"SCHEDULE \"SHIFTR%\"\n20240115 1\n99\n",
       "Shifting interest reduction schedule SHIFTR% must be second schedule in CDI."},
      {"SCHEDULE 1\nDITTO\n", "Can't DITTO 1st schedule"},
      {"SCHEDULE 1\n20240110 1\n99\n", "Schedule DD must not be before pay DD."},
      {"SCHEDULE 1\n20240115 1\n20240215 1\n20240415 1\n99\n",
       "Schedule dates must be exactly periodic."},
      {"SCHEDULE 1\n20240215 1\n20240115 1\n99\n", "Schedule dates must always ascend"},
      {"SCHEDULE 1\n1201 1\n99\n", "Bad schedule date."},
      {"SCHEDULE 1\nSPAN 20240115 20240315\n1 2\n999\n", "Bad data follows SPAN schedule value"},
      {"SCHEDULE 1\nSPAN 20240115 20240515\n1\n2\n999\n",
       "Schedule disagrees with SPAN.  Schedule \"\" values end on 20240215, but SPAN said 20240515"},
      {"SCHEDULE 1\n20240115 1\n", "End of CDI file while reading a schedule"},
      {"SCHEDULE \"A\"\n20240115 1\n99\nSCHEDULE \"A\"\n20240115 1\n99\n",
       "Schedule \"A\" defined more than once"},
      {"SCHEDULE 1\n99\n", "Schedule \"\" is declared with no values"},
      {"SCHEDULE 1\nSHIFTINT\n20240115 1\n99\nSCHEDULE 2\nSHIFTINT\n20240115 1\n99\n",
       "Can't have two SHIFTINT schedule for group 0"},
  };
  for (const Case &k : cases) {
    SchedDeal d;
    EXPECT_NE(d.dispatch(k.records), 0) << k.records;
    // A substring search, so that text around the expected message does not matter.
    EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.records << ": " << d.msg();
  }
  SchedDeal d;
  std::string many = "SCHEDULE 1\nSPAN 19800115 21000115\n";
  // Writes 1201 values. The span from 1980 to 2100 has room for 1441 monthly dates, so the length
  // limit is reached before the end date could matter.
  for (int i = 0; i <= 1200; ++i) many += "1\n";
  EXPECT_NE(d.dispatch(many + "999\n"), 0);
  EXPECT_NE(d.msg().find("Schedule length exceeds maximum allowed."), std::string::npos)
      << d.msg();
}

// A schedule declared ahead (values kind 99) is filled by its section without a report; the
// skipped variants leave no schedule.
TEST(ScheduleSection, DeclaredAndSkippedSchedules) {
  SchedDeal d;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch("SCHEDULE \"PAC\"\n20240115 1\n99\n"), 0) << d.msg();
  // sched() hands out a const view of a record that is not itself const, so casting it away to set
  // the mark is well defined. The mark makes the first reading look like a mere declaration.
  const_cast<cmo_sched *>(d.sched(1))->s_values_kind = CMO_SCHED_DECLARED;
  // PAC is read again and its value goes from 1 to 7, with no duplicate report. SEASONED is
  // skipped without using up number 2, so the PRICING variant can take it.
  ASSERT_EQ(d.dispatch("SCHEDULE \"PAC\"\n20240115 7\n99\n"
                       "SCHEDULE 2 SEASONED\n20240115 1\n99\n"
                       "SCHEDULE 2 PRICING\n20240115 3\n99\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.messages.empty()) << trap.messages[0];
  EXPECT_EQ(d.sched(1)->s_values, std::vector<double>{7});
  EXPECT_EQ(d.sched(1)->s_values_kind, 0);
  ASSERT_NE(d.sched(2), nullptr);
  EXPECT_EQ(d.sched(2)->s_values, std::vector<double>{3}) << "case 0 skips SEASONED";
  EXPECT_EQ(d.deal.items.n_schedules, 2);
}

TEST(ScheduleSection, UpdateFileRecord) {
  SchedDeal d;
  ASSERT_EQ(d.dispatch("SCHEDULE 1\n20240115 1\n99\n"), 0) << d.msg();
  // In an update file SCHEDULE selects an existing schedule. The record holds settings only, with
  // no entries and no closing 99.
  ASSERT_EQ(d.dispatch("SCHEDULE 1\nTRIGGER\nSHORTFALL 500\n", CMO_PARSE_UPDATE_FILE), 0)
      << d.msg();
  EXPECT_EQ(d.sched(1)->s_trigger, 1);
  EXPECT_DOUBLE_EQ(d.sched(1)->s_shortfall_amount, 500.0);
  // Only schedule 1 exists, and an update cannot add a new one.
  EXPECT_NE(d.dispatch("SCHEDULE 4\n", CMO_PARSE_UPDATE_FILE), 0);
  EXPECT_NE(d.msg().find("Bad schedule # 4."), std::string::npos) << d.msg();
}
