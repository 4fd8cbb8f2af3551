// The deal clock's period and date conversions: deal pay dates and their periods, update-file
// (CDU) dates, collateral pay dates and determination dates, the clock segment in force, the pay
// day of a period, the payment-rule period test, and the period of a termination date.
//
// A bond-data deal's pay dates (family CMO_BOND_DATA_FAMILY) are not supported yet.
//
// Every conversion stands on the anchor date (the deal pay date of period 1, set up by
// cm_setup_deal_abs_clock_info); the two that meet an unknown anchor raise
// "CM_DEAL_PAYDATE_TO_CURPER: cmo_curper_anchor_date unknown yet" or its CURPER_TO_DEAL_PAYDATE
// sibling as a fatal graded report.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char *const kDealPaydateToCurperNoAnchor;
extern const char *const kCurperToDealPaydateNoAnchor;

// The deal-name family of a bond-data deal ("BDC#"): its pay dates come from its bond data.
constexpr uint8_t CMO_BOND_DATA_FAMILY = 6;

// The segment in force for the period: the last segment whose start period is not after the
// period (a segment is in force from its start period on), else the primary segment.
deal_clock_info *cm_get_deal_clock_info(cmop deal, int32_t period);

// The deal's pay day of month for the period: the segment's pay day, else the deal's pay day,
// else the day of the anchor date (0 when none is known).
int32_t cm_get_deal_paydd(cmop deal, int32_t period);
// The pay day of the deal period that contains the date.
int32_t cm_get_deal_paydd_date(cmop deal, int32_t date);

// The period of a deal pay date: whole periods from the anchor's month, plus 1. A pay date that
// the clock's business-day rule rolled over a month end (a pay day of 26 or later found on day 4
// or earlier of the next month, or the reverse) counts in the month it was rolled from.
int32_t cm_deal_paydate_to_curper(cmop deal, int32_t date);
// The deal pay date of the period: the period's month with the period's pay day (lowered to the
// month's length), adjusted by the clock's DEAL_FIRSTPAY_DATE business day when it has one.
int32_t cm_curper_to_deal_paydate(cmop deal, int32_t period);
// The period that pays in the date's month (no business-day roll is undone).
int32_t cm_month_to_curper(cmop deal, int32_t date);
// The first of the month in which the period pays, before any business-day adjustment.
int32_t cm_curper_to_deal_paymonth(cmop deal, int32_t period);
// The next deal pay date after the date, never before the deal's first pay date.
int32_t cm_next_deal_paydate(cmop deal, int32_t date);

// The CDU date of a deal pay date: the first of its period's month moved back by the segment's
// CDU_DEAL_OFFSET.
int32_t cm_deal_paydate_to_cdu_date(cmop deal, int32_t paydate);
// The deal pay date of a CDU date: the pay date of the period whose month lies CDU_DEAL_OFFSET
// months after the CDU month (without an anchor: the deal's pay day in that month).
int32_t cm_cdu_date_to_deal_paydate(cmop deal, int32_t cdu_date);
// The period of a CDU date's deal pay date.
int32_t cm_cdu_date_to_curper(cmop deal, int32_t cdu_date);
// 1 when the period of the CDU date is a payment-rule period.
int32_t cm_is_payrule_cdu_date(cmop deal, int32_t cdu_date);

// The CDU date of a collateral pay date: its month moved forward by the collateral offset, one
// month more when the collateral pay day is later in the month than the deal pay day; day 01.
int32_t cm_coll_paydate_to_cdu_date(cmop deal, int32_t coll_paydate);
// The same for a pay date on another day of the month (a loan's): its own day stands for the
// collateral pay day in the comparison with the deal pay day.
int32_t cm_coll_paydate_to_cdu_date_on_day(cmop deal, int32_t paydate, int32_t payday);
// The collateral pay date of a CDU date: the collateral pay day (at least 1) in the CDU month
// moved back by the same months.
int32_t cm_cdu_date_to_coll_paydate(cmop deal, int32_t cdu_date);
// The determination date of a collateral pay date: the segment's COLLAT_DETERMINATION_DAY in the
// month that lies the segment's determination months before the month of the deal pay date that
// distributes the collateral payment, adjusted by the segment's determination rule; the
// collateral pay date itself when the segment gives no determination day. The segment is the one
// in force for the period of that deal pay date.
int32_t cm_coll_paydate_to_determdate(cmop deal, int32_t coll_paydate);
// The same, kept in the deal's cache of determination dates by collateral period when the
// collateral period given is above 0.
int32_t cm_coll_paydate_to_determdate_collatper(cmop deal, int32_t coll_paydate,
                                                int32_t collatper);

// 1 when the period is a payment-rule (distribution) period: the closing-case DEAL_PAID_DOWN date
// is reached (or is 99999999), the period is the deal's first pay period, or its second designated
// pay period with flag bit value 4, or the schedule of the segment in force says so (its explicit
// pay-rule periods, else its first pay-rule period and every FREQ periods after). The segment is
// stored in *clock when asked.
int32_t cm_is_payrule_per(cmop deal, int32_t period, deal_clock_info **clock);

// 1 when the last period must be extended for the termination date: the date's day lies beyond
// the deal pay day of its month and some block's business-day-adjusted pay date in that month is
// later than the deal pay date; 0 otherwise or when the deal switches the extension off.
int32_t cm_need_extend_deal_terminate_curper(cmop deal, int32_t terminate_date);
// The period of a termination date: the period of its month, one more when the last period must
// be extended (cm_need_extend_deal_terminate_curper).
int32_t cm_deal_terminate_date_to_curper(cmop deal, int32_t terminate_date);
