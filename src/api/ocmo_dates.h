/* The public date, business-day and unit functions of the cash-flow engine.
 *
 * Dates are yyyymmdd integers and update-file months yymm integers; a date argument of 0 means
 * today where a function says so. The functions without a deal handle never fail (should one fail
 * inside all the same, it returns 0, or its output text emptied). The functions with a handle
 * report errors through the deal's error functions (ocmo_errinfo) and, when the handle's
 * ocmo_return_if_error is set, return 0 after an error; running out of memory is such an error,
 * with the message "ERROR: Not enough memory to run.". */
#ifndef OCMO_DATES_H
#define OCMO_DATES_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A holiday calendar that ocmoutil_YyyyMmDd_bd_adj keeps in a caller's cache slot. */
struct bdcalendar;

/* Day-count methods of ocmo_daycount and ocmo_YyyyMmDd_year_frac. */
enum {
  OCMO_DAYCOUNT_30360 = 0,
  OCMO_DAYCOUNT_ACTUAL360 = 1,
  OCMO_DAYCOUNT_ACTUAL365 = 2,
  OCMO_DAYCOUNT_ACTUALACTUAL = 3,
  OCMO_DAYCOUNT_30365 = 4,
  OCMO_DAYCOUNT_ACTUALCY360 = 5,
  OCMO_DAYCOUNT_ACTUALCY365 = 6,
  OCMO_DAYCOUNT_VECTOR = 7
};

/* Business-day conventions. */
enum {
  OCMO_BUSINESSDAY_NONE = 0,
  OCMO_BUSINESSDAY_FOLLOWING = 1,
  OCMO_BUSINESSDAY_PRECEDING = 2,
  OCMO_BUSINESSDAY_MFOLLOWING = 3,
  OCMO_BUSINESSDAY_MFEOM = 4,
  OCMO_BUSINESSDAY_PREV_EOM = 5,
  OCMO_BUSINESSDAY_ABSOLUTE = 6,
  OCMO_BUSINESSDAY_OFFSET = 7,
  OCMO_BUSINESSDAY_CD_OFFSET = 8,
  OCMO_BUSINESSDAY_CD_OFFSET_30360 = 9,
  OCMO_BUSINESSDAY_EOM_NONE = 10,
  OCMO_BUSINESSDAY_EOM_FOLLOWING = 11,
  OCMO_BUSINESSDAY_FOLLOWING_OFFSET = 12,
  OCMO_BUSINESSDAY_COMBINATION = 13
};

/* Conversion codes of ocmo_date_convert (v is the value converted). */
enum {
  OCMODATE_NEXT_DEALPAYDATE = 0,         /* date -> next deal pay date */
  OCMODATE_DEALPAYDATE_TO_CDUDATE = 1,
  OCMODATE_CDUDATE_TO_DEALPAYDATE = 2,
  OCMODATE_COLLPAYDATE_TO_CDUDATE = 3,
  OCMODATE_CDUDATE_TO_COLLPAYDATE = 4,
  OCMODATE_DEALPAYDATE_TO_CURPER = 5,
  OCMODATE_CURPER_TO_DEALPAYDATE = 6,
  OCMODATE_CDUDATE_TO_CURPER = 7,
  OCMODATE_DEALPAYDATE_TO_ACCRUAL_START = 8, /* last argument: tranche number by address */
  OCMODATE_DEALPAYDATE_PARENT_TO_CHILD = 9,  /* other handle: the parent */
  OCMODATE_MONTHS_TO_MATURITY = 10,          /* 10-23, 26, 31: last argument the POOL_INFO */
  OCMODATE_MATURITY_TO_MONTHS = 11,
  OCMODATE_MONTHS_TO_BACKDATE = 12,
  OCMODATE_BACKDATE_TO_MONTHS = 13,
  OCMODATE_MONTHS_TO_ORIG_MATURITY = 14,
  OCMODATE_ORIG_MATURITY_TO_MONTHS = 15,
  OCMODATE_MONTHS_TO_ISSUE = 16,
  OCMODATE_ISSUE_TO_MONTHS = 17,
  OCMODATE_MONTHS_TO_DEAL_ISSUE = 18,
  OCMODATE_DEAL_ISSUE_TO_MONTHS = 19,
  OCMODATE_MONTHS_TO_PMT_RESET = 20,
  OCMODATE_PMT_RESET_TO_MONTHS = 21,
  OCMODATE_MONTHS_TO_INT_RESET = 22,
  OCMODATE_INT_RESET_TO_MONTHS = 23,
  OCMODATE_VALID_DATE = 24,
  OCMODATE_LOANPAYDATE_TO_CDUDATE = 25,
  OCMODATE_CDUDATE_TO_LOANPAYDATE = 26,
  OCMODATE_TRMONTH_TO_DATE = 27,             /* last argument: the tranche name */
  OCMODATE_DATE_TO_TRMONTH = 28,             /* last argument: the tranche name */
  OCMODATE_DEALPAYDATE_TO_DETERMDATE = 29,
  OCMODATE_COLLPAYDATE_TO_DETERMDATE = 30,
  OCMODATE_CDUDATE_TO_BD_ADJ_POOLPAYDATE = 31,
  OCMODATE_NEXT_PAYRULE_DEALPAYDATE = 32,
  OCMODATE_IS_PAYRULE_CURPER = 33
};

/* Functions without a deal. */

/* n days on: with_30360 set, 30/360 days made a real date; else calendar days. */
OCMO_API int32_t ocmo_YyyyMmDd_add(int32_t date, int32_t n, int32_t with_30360);
/* n months on, the day lowered to the target month's length. */
OCMO_API int32_t ocmo_YyyyMmDd_addmo(int32_t date, int32_t months);
/* The date with its day replaced (no check). */
OCMO_API int32_t ocmo_YyyyMmDd_ddset(int32_t date, int32_t day);
/* Days from the earlier to the later date by day-count method 0 to 6; the handle is not used. */
OCMO_API int32_t ocmo_daycount(OCMO *handle, int32_t method, int32_t later, int32_t earlier);
/* Months from b to a. */
OCMO_API int32_t ocmo_YyyyMmDd_diffmo(int32_t a, int32_t b);
/* The day of month. */
OCMO_API int32_t ocmo_YyyyMmDd_day(int32_t date);
/* 1 for a real date in 1900 to 2500, else 0. */
OCMO_API int32_t ocmo_YyyyMmDd_valid(int32_t date);
/* Today. */
OCMO_API int32_t ocmo_YyyyMmDd_today(void);
/* Writes the date by layout 0 to 10 into out (20 bytes) and returns out. */
OCMO_API char *ocmo_YyyyMmDd_fmt(char *out, int32_t date, int32_t layout);
/* The update-file month of the date, and the first of an update-file month. */
OCMO_API int32_t ocmo_YyyyMmDd_conv_to_yymm(int32_t date);
OCMO_API int32_t ocmo_YyyyMmDd_conv_from_yymm(int32_t yymm);
/* year x 10000 + month x 100 + day, a two-digit year widened (above 70 19xx, else 20xx). */
OCMO_API int32_t ocmo_YyyyMmDd_conv_from_y_m_d(int32_t year, int32_t month, int32_t day);
/* Writes the update-file month of the date as four digits ("0503") into out; returns out. */
OCMO_API char *ocmo_YyyyMmDd_seqno(int32_t date, char *out);
/* Prepayment rates: direction != 0 turns a rate per n periods (an annual CPR with n = 12) into
 * the one-period rate (SMM), 100 (1 - (1 - rate/100)^(1/n)); direction 0 the reverse. */
OCMO_API double ocmo_convert_prepay_units(int32_t direction, double rate, int32_t n);
/* Yields: direction != 0 turns a yield compounded m times a year into one compounded k times
 * ((1 + y/(100 m))^(12/k) - 1) 100 k (with m = 12 from monthly); direction 0 the reverse. */
OCMO_API double ocmo_convert_yield_units(int32_t direction, double yield, int32_t m, int32_t k);
/* Adjusts the date (0: today) by convention 0 to 12 with count n against the holiday file.
 * With a cache slot the loaded calendar is kept there for the next call with the same file
 * name; a call with another file name (or none) replaces or frees it, so a caller ends with a
 * call whose file name is NULL to release the cache. Results: the date, or -1 no calendar (the
 * holiday file cannot be read, or there is no memory to load it), -2 bad holiday file, -3 bad
 * date or year out of range, -4 unsupported convention. */
OCMO_API int32_t ocmoutil_YyyyMmDd_bd_adj(int32_t date, int32_t convention, int32_t n,
                                          const char *holiday_file, struct bdcalendar **cache);

/* Functions with a deal handle. Business centres are named (at most 511 characters; NULL: the
 * deal's default, "NYC") or numbered (0 NYC, 1 LON, 2 TKB, other: the deal's default). */

OCMO_API double ocmo_YyyyMmDd_year_frac(OCMO *handle, int32_t later, int32_t earlier,
                                        int32_t daycount_method, int32_t convention, int32_t n,
                                        const char *bd_center_name, int32_t adjust_later,
                                        int32_t adjust_earlier);
OCMO_API int32_t ocmo_YyyyMmDd_bd_adj(OCMO *handle, int32_t date, int32_t convention, int32_t n,
                                      const char *bd_center_name);
OCMO_API int32_t ocmo_YyyyMmDd_businessday_adj(OCMO *handle, int32_t date, int32_t n,
                                               int32_t convention, int32_t bd_center_no);
OCMO_API int32_t ocmo_YyyyMmDd_businessday(OCMO *handle, int32_t date, int32_t convention,
                                           int32_t bd_center_no);
/* Converts v by the conversion code; other is the parent handle of code 9; last is a tranche
 * number by address (code 8), a tranche name (27, 28) or the POOL_INFO record (pool codes). */
OCMO_API int32_t ocmo_date_convert(OCMO *handle, int32_t code, int32_t v, OCMO *other,
                                   void *last);
/* The tranche month of a date, and the tranche's pay date of a tranche month. */
OCMO_API int32_t ocmo_tr_date2month(OCMO *handle, int32_t tranche, int32_t date);
OCMO_API int32_t ocmo_tr_month2date(OCMO *handle, int32_t tranche, int32_t month);
/* The deal's payment date of a period (the settlement date for a period below 1), and the
 * deal's period of a payment date. */
OCMO_API int32_t ocmo_month2date(OCMO *handle, int32_t period);
OCMO_API int32_t ocmo_date2month(OCMO *handle, int32_t date);
/* The payment date of a deal period, or of a tranche's period, written by layout 0 to 10 into
 * the handle's ocmo_date_text, which is returned (NULL after an error). */
OCMO_API char *ocmo_fmtdate(OCMO *handle, int32_t period, int32_t layout);
OCMO_API char *ocmo_tr_fmtdate(OCMO *handle, int32_t tranche, int32_t period, int32_t layout);
/* The price in points and fractions ("101-16", "99-16+") in the handle's ocmo_price_text. */
OCMO_API char *ocmo_fmtprice(OCMO *handle, double price, int32_t fraction);
/* The block-information list of a tranche (the handle keeps it until the next call). */
OCMO_API void *ocmo_tranche_blocks(OCMO *handle, int32_t tranche);
/* The portfolio's pseudo tranche that a portfolio report handle's tranche calls use. */
enum { OCMO_TRANCHE_OVERRIDE = -999 };

#ifdef __cplusplus
}
#endif

#endif /* OCMO_DATES_H */
