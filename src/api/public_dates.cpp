// The public date, business-day and unit functions: thin deal-free wrappers over the date
// arithmetic, the prepayment and yield unit conversions, the business-day adjustment against a
// holiday file, and the deal-bound adjustments and conversions that use a deal's business
// centres and clock, each inside the standard entry shell.
#include "api/ocmo_dates.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/entry_shell.h"
#include "api/forced_conventions.h"
#include "deal/errdie.h"
#include "parser/bd_combinations.h"
#include "parser/holiday_calendars.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/date_layouts.h"
#include "util/deal_daycount.h"
#include "util/serial_days.h"
#include "util/text.h"

namespace {

constexpr const char *kBdAdjNameTooLong =
    "ocmo_YyyyMmDd_bd_adj: parameter bd_center_name is too long ";
constexpr const char *kYearFracNameTooLong =
    "ocmo_YyyyMmDd_year_frac: parameter bd_center_name is too long ";
constexpr const char *kBusinessdayAdjNullHandle =
    "function ocmo_YyyyMmDd_businessday_adj() with NULL as first parameter is not supported - "
    "please use ocmoutil_YyyyMmDd_bd_adj()";
constexpr const char *kBusinessdayNullHandle =
    "function ocmo_YyyyMmDd_businessday() with NULL as first parameter is not supported - "
    "please use ocmoutil_YyyyMmDd_bd_adj()";
constexpr const char *kDateConvertBadChoice = "OCMO_DATE_CONVERT: bad choice";
constexpr const char *kDateConvertNeedsPool =
    "OCMO_DATE_CONVERT in mode %d requires pointer to POOL_INFO structure as a last parameter.";
constexpr const char *kDateConvertUnavailable =
    "OCMO_DATE_CONVERT: conversion %d is not available: the deal clock is not set up";
constexpr const char *kTrancheDateUnavailable =
    "%s: tranche months are not available: the deal clock is not set up";
constexpr const char *kOutsrcNull = "OUTSRC function is null in %s";

// Centre names of 512 characters or more are refused.
constexpr size_t kMaxCentreName = 511;

// The unit conversions of the loan cash-flow calculator, which the public functions expose.
// (A rate of 100 or more is a full prepayment in any unit.)
double cmbs__eqcpr(int32_t direction, double rate, int32_t n) {
  if (rate >= 100.0) return 100.0;
  if (std::fabs(rate) < 0.00001) return 0.0;
  const double survive = 1.0 - rate / 100.0;
  if (direction != 0) return (1.0 - std::pow(survive, 1.0 / n)) * 100.0;
  return (1.0 - orvex_ipow(survive, n)) * 100.0;
}

// Equivalent yields under two compounding frequencies; a base not above 0 gives the power 0.
// Frequencies not above 0 have no equivalent and give 0.
double cmbs__eqyield(int32_t direction, double yield, int32_t m, int32_t k) {
  if (m <= 0 || k <= 0) return 0.0;
  auto power = [](double base, double exponent) {
    return base > 0.0 ? std::pow(base, exponent) : 0.0;
  };
  if (direction != 0) return (power(1.0 + yield / (100.0 * m), 12.0 / k) - 1.0) * 100.0 * k;
  return (power(1.0 + yield / (100.0 * k), k / 12.0) - 1.0) * 100.0 * m;
}

// Raises a formatted fatal error of the deal.
template <class... A>
void raise(cmop deal, const char *fmt, A... args) {
  char text[CMO_MSGBUF_SIZE];
  std::snprintf(text, sizeof text, fmt, args...);
  cm_errdie(deal, 0, nullptr, text, "", "");
}

// The convention record of a deal-bound call: COMBINATION takes the components of the deal's
// combination number n; with `roll_zero` an OFFSET of 0 and an ABSOLUTE below 1, which would
// leave the date where it is, roll like FOLLOWING.
businessday make_record(cmop deal, int32_t convention, int32_t n, bool roll_zero) {
  businessday rec;
  rec.convention = static_cast<int8_t>(convention);
  rec.count = n;
  if (roll_zero && ((convention == BD_OFFSET && n == 0) || (convention == BD_ABSOLUTE && n < 1)))
    rec.convention = BD_FOLLOWING;
  if (convention == BD_COMBINATION)
    if (businessday *comb = cm_findin_env_v_comb_bdp(deal, n)) rec.components = comb->components;
  return rec;
}

// The upper-cased centre name of a call: the given name or the deal's default.
std::string centre_name(cmop deal, const char *given, const char *too_long) {
  std::string name = given ? given : cm_deal_bdcenter(deal);
  if (name.size() > kMaxCentreName) raise(deal, "%s", too_long);
  upcasestr(name.data());
  return name;
}

// The deal-bound adjustment by a numbered centre (the two older functions).
int32_t adjust_by_centre_no(cmop deal, int32_t date, businessday &rec, int32_t centre_no) {
  rec.calendar = cmo_conv_old_bd_centerno(deal, centre_no, SETUP_BDCENTER_MUST_EXIST);
  return cmo_adjust_bday(deal, date, &rec, nullptr, nullptr, nullptr);
}

// The conversions of ocmo_date_convert that the deal can serve so far; the others stand on the
// deal clock, its blocks, tranches and pools.
struct DateConversion {
  int32_t code;
  int32_t (*convert)(cmop deal, int32_t v);
};
const DateConversion kConversions[] = {
    {OCMODATE_VALID_DATE, [](cmop, int32_t v) { return conv_to_valid_yyyymmdd(v); }},
};

bool needs_pool(int32_t code) {
  return (code >= OCMODATE_MONTHS_TO_MATURITY && code <= OCMODATE_INT_RESET_TO_MONTHS) ||
         code == OCMODATE_CDUDATE_TO_LOANPAYDATE || code == OCMODATE_CDUDATE_TO_BD_ADJ_POOLPAYDATE;
}

int32_t date_convert(OCMO *handle, int32_t code, int32_t v, void *last) {
  cmop deal = handle->deal;
  // The provider table of an outsourced handle holds no date conversion.
  if (handle->outsourced) raise(deal, kOutsrcNull, "ocmo_date_convert");
  if (code < OCMODATE_NEXT_DEALPAYDATE || code > OCMODATE_IS_PAYRULE_CURPER)
    raise(deal, "%s", kDateConvertBadChoice);
  if (needs_pool(code) && !last) raise(deal, kDateConvertNeedsPool, code);
  for (const DateConversion &c : kConversions)
    if (c.code == code) return c.convert(deal, v);
  raise(deal, kDateConvertUnavailable, code);
  return 0;
}

// The year bounds of ocmoutil_YyyyMmDd_bd_adj, inside which every step of the convention stays
// within the weekday calendar (1975 to 2174); 230 years of business days is more than n steps.
bool year_in_bounds(int32_t year, int32_t convention, int32_t n) {
  switch (convention) {
  case BD_NONE: return year >= 1975 && year <= 2174;
  case BD_OFFSET: case BD_CD_OFFSET: case BD_CD_OFFSET_30360: case BD_FOLLOWING_OFFSET:
    if (n > 0) return year >= 1975 && year <= 2173 - n / 230;
    if (n < 0) return year >= 1976 + (-n) / 230 && year <= 2174;
    return year >= 1975 && year <= 2174;
  default: return year >= 1976 && year <= 2173;
  }
}

} // namespace

int32_t ocmo_YyyyMmDd_add(int32_t date, int32_t n, int32_t with_30360) {
  return with_30360 ? add_yyyymmdd_valid(date, n) : add_yyyymmdd_cal(date, n);
}

int32_t ocmo_YyyyMmDd_addmo(int32_t date, int32_t months) {
  return addmo_yyyymmdd_valid(date, months);
}

int32_t ocmo_YyyyMmDd_ddset(int32_t date, int32_t day) { return date / 100 * 100 + day; }

int32_t ocmo_daycount(OCMO *, int32_t method, int32_t later, int32_t earlier) {
  return cmo_daycount_orig(method, later, earlier);
}

int32_t ocmo_YyyyMmDd_diffmo(int32_t a, int32_t b) { return modiff_yyyymmdd(a, b); }

int32_t ocmo_YyyyMmDd_day(int32_t date) { return date % 100; }

int32_t ocmo_YyyyMmDd_valid(int32_t date) {
  return orvex_vaiddat(date / 100 % 100, date % 100, date / 10000);
}

int32_t ocmo_YyyyMmDd_today(void) { return today_yyyymmdd(); }

char *ocmo_YyyyMmDd_fmt(char *out, int32_t date, int32_t layout) {
  return fmt_yyyymmdd(out, date, layout);
}

int32_t ocmo_YyyyMmDd_conv_to_yymm(int32_t date) { return conv_yyyymmdd_to_yymm(date); }

int32_t ocmo_YyyyMmDd_conv_from_yymm(int32_t yymm) { return conv_yymm_to_yyyymmdd(yymm); }

int32_t ocmo_YyyyMmDd_conv_from_y_m_d(int32_t year, int32_t month, int32_t day) {
  return conv_y_m_d_to_yyyymmdd(year, month, day);
}

// The update-file month has four digits; a caller's buffer of 5 bytes is never overrun.
char *ocmo_YyyyMmDd_seqno(int32_t date, char *out) {
  std::snprintf(out, 5, "%04d", conv_yyyymmdd_to_yymm(date));
  return out;
}

double ocmo_convert_prepay_units(int32_t direction, double rate, int32_t n) {
  return cmbs__eqcpr(direction, rate, n);
}

double ocmo_convert_yield_units(int32_t direction, double yield, int32_t m, int32_t k) {
  return cmbs__eqyield(direction, yield, m, k);
}

int32_t ocmoutil_YyyyMmDd_bd_adj(int32_t date, int32_t convention, int32_t n,
                                 const char *holiday_file, bdcalendar **cache) {
  if (date == 0) date = today_yyyymmdd();
  if (!valid_yyyymmdd(date)) return -3;
  if (convention < BD_NONE || convention > BD_FOLLOWING_OFFSET) return -4;
  if (!year_in_bounds(date / 10000, convention, n)) return -3;
  if (convention == BD_NONE) return date;
  // The cached calendar is kept with a copy of its file's name, so a caller's buffer reused for
  // another name (or a new buffer with the same name) is recognised by its content.
  if (cache && *cache && (!holiday_file || (*cache)->filename != holiday_file)) {
    std::unique_ptr<bdcalendar> stale(*cache);
    *cache = nullptr;
  }
  businessday rec;
  rec.convention = static_cast<int8_t>(convention);
  rec.count = n;
  if ((convention == BD_OFFSET && n == 0) || (convention == BD_ABSOLUTE && n < 1))
    rec.convention = BD_FOLLOWING;
  bdcalendar *cal = cache ? *cache : nullptr;
  std::unique_ptr<bdcalendar> temporary;
  if (!cal && holiday_file) {
    auto loaded = std::make_unique<bdcalendar>();
    loaded->filename = holiday_file;
    const int32_t rc = cm_pars_hol_idl_file(nullptr, loaded.get(), nullptr);
    if (rc < 0) return rc;
    cal = loaded.get();
    if (cache) *cache = loaded.release();
    else temporary = std::move(loaded);
  }
  if (!cal) return -1;
  return adjust_bday(date, &rec, cal, -1);
}

double ocmo_YyyyMmDd_year_frac(OCMO *handle, int32_t later, int32_t earlier,
                               int32_t daycount_method, int32_t convention, int32_t n,
                               const char *bd_center_name, int32_t adjust_later,
                               int32_t adjust_earlier) {
  double result = 0.0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_year_frac", [&] {
    cmop deal = handle->deal;
    if (convention > 0) {
      businessday rec = make_record(deal, convention, n, false);
      const std::string name = centre_name(deal, bd_center_name, kYearFracNameTooLong);
      rec.calendar = cm_setup_bdcenter_TS(nullptr, deal, name.c_str(), SETUP_BDCENTER_MUST_EXIST);
      if (adjust_earlier) earlier = cmo_adjust_bday(deal, earlier, &rec, nullptr, nullptr, nullptr);
      if (adjust_later) later = cmo_adjust_bday(deal, later, &rec, nullptr, nullptr, nullptr);
    }
    daycount dc;
    dc.method = static_cast<uint8_t>(daycount_method);
    result = cmo_frac_till_next(deal, earlier, later, daycount_method == 0 ? nullptr : &dc,
                                nullptr);
  });
  return rc == 0 ? result : 0.0;
}

int32_t ocmo_YyyyMmDd_bd_adj(OCMO *handle, int32_t date, int32_t convention, int32_t n,
                             const char *bd_center_name) {
  int32_t result = 0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_bd_adj", [&] {
    cmop deal = handle->deal;
    businessday rec = make_record(deal, convention, n, true);
    if (date == 0) date = today_yyyymmdd();
    result = date;
    if (convention < 1) return;
    const std::string name = centre_name(deal, bd_center_name, kBdAdjNameTooLong);
    rec.calendar = cm_setup_bdcenter_TS(nullptr, deal, name.c_str(), SETUP_BDCENTER_ALLOW_NEW);
    result = cmo_adjust_bday(deal, date, &rec, nullptr, nullptr, nullptr);
  });
  return rc == 0 ? result : 0;
}

int32_t ocmo_YyyyMmDd_businessday_adj(OCMO *handle, int32_t date, int32_t n, int32_t convention,
                                      int32_t bd_center_no) {
  if (!handle) cm_dead_errdie(kBusinessdayAdjNullHandle);
  int32_t result = 0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_businessday_adj", [&] {
    cmop deal = handle->deal;
    businessday rec = make_record(deal, convention, n, true);
    if (date == 0) date = today_yyyymmdd();
    result = date;
    if (convention < 1) return;
    result = adjust_by_centre_no(deal, date, rec, bd_center_no);
  });
  return rc == 0 ? result : 0;
}

int32_t ocmo_YyyyMmDd_businessday(OCMO *handle, int32_t date, int32_t convention,
                                  int32_t bd_center_no) {
  if (!handle) cm_dead_errdie(kBusinessdayNullHandle);
  int32_t result = 0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_businessday", [&] {
    result = date;
    if (convention < 1) return;
    businessday rec;
    rec.convention = static_cast<int8_t>(convention);
    result = adjust_by_centre_no(handle->deal, date, rec, bd_center_no);
  });
  return rc == 0 ? result : 0;
}

int32_t ocmo_date_convert(OCMO *handle, int32_t code, int32_t v, OCMO *, void *last) {
  int32_t result = 0;
  const int rc = ocmo_entry(handle, "ocmo_date_convert",
                            [&] { result = date_convert(handle, code, v, last); });
  return rc == 0 ? result : 0;
}

int32_t ocmo_tr_date2month(OCMO *handle, int32_t, int32_t) {
  ocmo_entry(handle, "ocmo_tr_date2month",
             [&] { raise(handle->deal, kTrancheDateUnavailable, "OCMO_TR_DATE2MONTH"); });
  return 0;
}

int32_t ocmo_tr_month2date(OCMO *handle, int32_t, int32_t) {
  ocmo_entry(handle, "ocmo_tr_month2date",
             [&] { raise(handle->deal, kTrancheDateUnavailable, "OCMO_TR_MONTH2DATE"); });
  return 0;
}
