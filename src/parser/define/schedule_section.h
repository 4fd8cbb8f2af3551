// The SCHEDULE section: dated schedules of values (PAC and target balances, shifting-interest
// percentages, trigger levels, amortisation tables) of a deal file,
//   SCHEDULE n | "name" [PRICING|SEASONED|CLOSING] [GROUP g]
//   header records: PACGEN, JUMPZGEN, TRIGGER, SHORTFALL ON|ACCRUE|OFF, VALUES TEST|OK|UPDOWN,
//                   DECLARE, DITTO, SPAN start end [STEP m] [REPEAT r], SHIFTINT g, SHIFTR g
//   entry records:  date (or period number) value; after SPAN the value alone
//   the list ends at a record that begins with "!" or with the end-of-date-list mark
// and an update file's SCHEDULE record, which sets a schedule's TRIGGER and SHORTFALL amount.
// Schedules are kept in the deal's list in number order (deal->items.schedules).
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DEALSCHED_TWICE[];           // name
extern const char CMO_MSG_DEALSCHED_SEQUENCE[];
extern const char CMO_MSG_DEALSCHED_SHIFT_FIRST[];
extern const char CMO_MSG_DEALSCHED_SHIFTR_SECOND[];
extern const char CMO_MSG_DEALSCHED_DITTO_FIRST[];
extern const char CMO_MSG_DEALSCHED_TWO_SHIFTINT[];    // group
extern const char CMO_MSG_DEALSCHED_TWO_SHIFTR[];      // group
extern const char CMO_MSG_DEALSCHED_TOO_LONG[];
extern const char CMO_MSG_DEALSCHED_DD_BEFORE_PAY[];
extern const char CMO_MSG_DEALSCHED_NO_PAYDAY[];
extern const char CMO_MSG_DEALSCHED_PERIODIC[];
extern const char CMO_MSG_DEALSCHED_BAD_DATE[];
extern const char CMO_MSG_DEALSCHED_SPAN_DATA[];
extern const char CMO_MSG_DEALSCHED_ASCEND[];
extern const char CMO_MSG_DEALSCHED_EOF[];
extern const char CMO_MSG_DEALSCHED_SPAN_END[];        // name, last date, end date
extern const char CMO_MSG_DEALSCHED_NO_VALUES[];       // name
extern const char CMO_MSG_DEALSCHED_BAD_MODE[];

// Schedule types of shifting-interest schedules.
constexpr int32_t CMO_SCHED_SHIFTINT = 9160;
constexpr int32_t CMO_SCHED_SHIFTR = 9161;
// values_kind of a schedule only declared ahead by DEFINE SCHEDULE.
constexpr uint8_t CMO_SCHED_DECLARED = 99;

// Parses one schedule of a deal file, the current record being its SCHEDULE record (cursor after
// the word); `prev` is the schedule parsed before (for DITTO). Returns the schedule that is the
// previous one for the next call: the new or filled schedule, or `prev` when this one's variant
// is skipped. The current record is left at the one that ended the list.
schedp cm_pars_sched(cmop deal, schedp prev);
// An update file's SCHEDULE record: the number, then TRIGGER and SHORTFALL amount records.
void cm_cdu_pars_sched(cmop deal);

// The record handler of SCHEDULE records of deal and update files.
int cm_pars_sched_record(cmop deal, int32_t rectype);
