// The public date, business-day and unit functions: thin deal-free wrappers over the date
// arithmetic, the prepayment and yield unit conversions, the business-day adjustment against a
// holiday file, and the deal-bound adjustments and conversions that use a deal's business
// centres and clock, each inside the standard entry shell.
#include "api/ocmo_dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/support/forced_conventions.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "parser/features/bd_combinations.h"
#include "parser/lexer/item_names.h"
#include "parser/reference/holiday_calendars.h"
#include "util/business_days.h"
#include "util/c_boundary.h"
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
constexpr const char *kBdAdjCountTooLarge = "ocmo_YyyyMmDd_bd_adj: parameter n is out of range ";
constexpr const char *kYearFracCountTooLarge =
    "ocmo_YyyyMmDd_year_frac: parameter n is out of range ";
constexpr const char *kBusinessdayAdjCountTooLarge =
    "ocmo_YyyyMmDd_businessday_adj: parameter n is out of range ";
constexpr const char *kNoEnvironment = "%s: deal %.200s has no business centers set up ";
constexpr const char *kBusinessdayAdjNullHandle =
    "function ocmo_YyyyMmDd_businessday_adj() with NULL as first parameter is not supported - "
    "please use ocmoutil_YyyyMmDd_bd_adj()";
constexpr const char *kBusinessdayNullHandle =
    "function ocmo_YyyyMmDd_businessday() with NULL as first parameter is not supported - "
    "please use ocmoutil_YyyyMmDd_bd_adj()";
constexpr const char *kDateConvertBadChoice = "OCMO_DATE_CONVERT: bad choice";
constexpr const char *kDateConvertNeedsPool =
    "OCMO_DATE_CONVERT in mode %d requires pointer to POOL_INFO structure as a last parameter.";
constexpr const char *kIncorrectTrancheName = "OCMO_DATE_CONVERT: incorrect tranche name \"%s\" ";
constexpr const char *kTrancheWithoutBlocks = "OCMO_DATE_CONVERT: tranche \"%s\" has no blocks ";
constexpr const char *kNotAChildRump =
    "OCMO_DATE_CONVERT: for OCMODATE_DEALPAYDATE_PARENT_TO_CHILD deal %.200s is not a child "
    "\"rump\" ocmo of the deal %.200s ";

// The result of ocmoutil_YyyyMmDd_bd_adj without a calendar to adjust by: none given, or none
// that could be loaded (its holiday file unreadable, or no memory left to hold it).
constexpr int32_t kNoCalendar = -1;

// Centre names of 512 characters or more are refused.
constexpr size_t kMaxCentreName = 511;

// No count of days beyond this can end inside the weekday calendar (1975 to 2174) from any date
// the adjustment moves (1976 to 2174).
constexpr int32_t kMaxDayCount = 200 * 366;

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

// What a text writer gives when it fails inside: the caller's buffer holding an empty text.
char *empty_text(char *out) {
  if (out) out[0] = '\0';
  return out;
}

// The business centres and combinations of a deal live in its environment, which the deal has
// only from its set-up to its teardown; a caller's callback may still call in before or after
// (a pool released in the teardown). Without an environment there is no calendar to adjust by,
// so a call that needs one raises the error of `function` instead and, when an error trap takes
// it, returns false: the call then gives its failure value.
bool has_environment(cmop deal, const char *function) {
  if (cm_thread_get_cmoenvp(deal)) return true;
  cm_errdief(deal, 0, kNoEnvironment, function, deal->deal_name.c_str());
  return false;
}

// True for the conventions whose count is a number of days to walk.
bool counts_days(int32_t convention) {
  return convention == BD_ABSOLUTE || convention == BD_OFFSET || convention == BD_CD_OFFSET ||
         convention == BD_CD_OFFSET_30360 || convention == BD_FOLLOWING_OFFSET;
}

// The convention record of a deal-bound call: COMBINATION takes the components of the deal's
// combination number n; with `roll_zero` an OFFSET of 0 and an ABSOLUTE below 1, which would
// leave the date where it is, roll like FOLLOWING. A count of days to walk beyond
// kMaxDayCount raises `too_far`: the walk takes a step a day, so such a count would hold the
// call for as long as it is large and, far enough, run past the yyyymmdd integers. When an error
// trap takes that error the count is held to the bound.
businessday make_record(cmop deal, int32_t convention, int32_t n, bool roll_zero,
                        const char *too_far) {
  businessday rec;
  rec.convention = static_cast<int8_t>(convention);
  rec.count = n;
  if (convention > 0 && counts_days(rec.convention) && (n > kMaxDayCount || n < -kMaxDayCount)) {
    cm_errdief(deal, 0, "%s", too_far);
    rec.count = std::clamp(n, -kMaxDayCount, kMaxDayCount);
  }
  if (roll_zero && ((convention == BD_OFFSET && n == 0) || (convention == BD_ABSOLUTE && n < 1)))
    rec.convention = BD_FOLLOWING;
  if (convention == BD_COMBINATION)
    if (businessday *comb = cm_findin_env_v_comb_bdp(deal, n)) rec.components = comb->components;
  return rec;
}

// The upper-cased centre name of a call: the given name or the deal's default. A name longer
// than kMaxCentreName raises `too_long`; none is given when an error trap takes that error.
std::optional<std::string> centre_name(cmop deal, const char *given, const char *too_long) {
  std::string name = given ? given : cm_deal_bdcenter(deal);
  if (name.size() > kMaxCentreName) return cm_errdief(deal, 0, "%s", too_long), std::nullopt;
  upcasestr(name.data());
  return name;
}

// The deal-bound adjustment by a numbered centre (the two older functions).
int32_t adjust_by_centre_no(cmop deal, int32_t date, businessday &rec, int32_t centre_no) {
  rec.calendar = cmo_conv_old_bd_centerno(deal, centre_no, SETUP_BDCENTER_MUST_EXIST);
  return cmo_adjust_bday(deal, date, &rec, nullptr, nullptr, nullptr);
}

// Code 8: the pay date that ends the interest period around v, for the block's pay day P and
// v's day d; the accrual start of that period, business-day adjusted.
int32_t accrual_start_of(cmop deal, blkp blk, int32_t v) {
  const int32_t d = v % 100;
  const int32_t p = cm_get_block_paydd(deal, blk, cm_month_to_curper(deal, v));
  int32_t pay = v;
  if (d != p) {
    pay = conv_to_valid_yyyymmdd(v / 100 * 100 + p);
    if (p >= 26 && d <= 4) {
      pay = conv_to_valid_yyyymmdd(addmo_yyyymmdd(pay, -1));
    } else if (p < 5 && d > 25) {
      pay = conv_to_valid_yyyymmdd(addmo_yyyymmdd(pay, 1));
    } else if (d < p) {
      const int32_t prev = conv_to_valid_yyyymmdd(addmo_yyyymmdd(pay, -1));
      cm_block_stage_scope scope(blk, cm_block_stage_in_force(deal, blk, prev));
      businessday *rec = blk->blk_cur_busday;
      if (rec && rec->convention > BD_NONE &&
          cmo_adjust_bday(deal, prev, rec, nullptr, nullptr, nullptr) >= v)
        pay = prev;
    }
  }
  return cm_blk_paydate_to_accr_start_date(deal, blk, pay, 1, 1);
}

// Code 32: the first deal pay date after v whose period is a payment-rule period; the walk
// gives up after 100 years of periods.
constexpr int32_t kMaxPeriodWalk = 1200;
int32_t next_payrule_paydate(cmop deal, int32_t v) {
  int32_t period = cm_deal_paydate_to_curper(deal, cm_next_deal_paydate(deal, v));
  for (int32_t step = 0; step < kMaxPeriodWalk; ++step, ++period)
    if (cm_is_payrule_per(deal, period, nullptr)) break;
  return cm_curper_to_deal_paydate(deal, period);
}

// Code 9: a deal pay date v of the parent (the other handle's deal; this deal itself without one)
// to the matching deal pay date of this deal, through the parent's period of v shifted to this
// deal: by nothing for the same deal; for a deal of the parent's tree with this deal's name, by
// its stored offset to the top deal when it is not a direct child and has one, else by the
// parent-to-child offset; for a deal outside the tree, by the parent-to-child offset of this deal.
int32_t parent_to_child(cmop deal, OCMO *other, int32_t v) {
  const bool other_open = other && other->ocmo_magic == OCMO_HANDLE_MAGIC && other->ocmo_cmop;
  cmop parent = other_open ? other->ocmo_cmop : deal;
  const int32_t period = cm_deal_paydate_to_curper(parent, v);
  int32_t shift = 0;
  if (parent != deal) {
    cmop found = cm_find_tree_deal(parent, deal->deal_name.c_str());
    if (!found && deal->parent)
      cm_errdief(deal, 0, kNotAChildRump, deal->deal_name.c_str(), parent->deal_name.c_str());
    if (!found)
      shift = cmo_diff_curper_to_child(parent, deal);
    else if (!cm_is_direct_parent_cmop(parent, found) &&
             found->clock.top_curper_offset != CMO_UNSET_CURPER_OFFSET)
      shift = found->clock.top_curper_offset;
    else
      shift = cmo_diff_curper_to_child(parent, found);
  }
  return cm_curper_to_deal_paydate(deal, period + shift);
}

// Code 8's block: the first block of the tranche whose number `last` points to, else (no
// number, or a tranche without blocks) the deal's first block. A number that names no tranche
// raises the tranche entity error; a deal without blocks the block entity error for block 1.
blkp accrual_block(cmop deal, const void *last) {
  blkp blk = deal->items.cmo_blkp_list;
  if (last) {
    trp tranche = cm_tr_lookup(deal, *static_cast<const int32_t *>(last));
    if (!tranche) return nullptr;
    if (blkp first = cm_tr_first_block(deal, tranche)) blk = first;
    else if (tranche->t_blocks) return nullptr;
  }
  if (!blk) cm_block_errdieno(deal, 1);
  return blk;
}

// The tranche month that asks code 27 for the starting date of the tranche's first block.
constexpr int32_t kTrancheStartMonth = -99999999;

// The provider's form of the tranche conversion: (handle, tranche, date, result).
using tranche_conversion_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t *);

// The tranche month of a date: month 1 is the tranche's first cash-flow period; 0 for a number
// that names no tranche (its entity error raised).
int32_t tranche_month_of(cmop deal, int32_t trno, int32_t date) {
  const trp t = cm_tr_lookup(deal, trno);
  return t ? cm_deal_paydate_to_curper(deal, date) - t->t_settle_per + 1 : 0;
}

// The tranche number of codes 27 and 28 from the caller's name (the name is upper-cased and cut
// in a copy of its own, never in the caller's text); -1 after the error of a name that names no
// tranche, when an error trap takes it.
int32_t named_tranche(cmop deal, const void *last) {
  std::string name = last ? static_cast<const char *>(last) : "";
  const int32_t trno = get_tranche_int_choice(deal, name.data());
  if (trno >= 0) return trno;
  cm_errdief(deal, 0, kIncorrectTrancheName, last ? static_cast<const char *>(last) : "");
  return -1;
}

// Code 27: the pay date of tranche month v; the month kTrancheStartMonth gives the dated date of
// the tranche's first block, the date from which the block accrues and below which it never
// settles. A tranche without blocks has no such date: that is refused rather than answered 0.
int32_t trmonth_to_date(cmop deal, const void *last, int32_t v) {
  const int32_t trno = named_tranche(deal, last);
  if (trno < 0) return 0;
  if (v != kTrancheStartMonth) return cm_tr_coupdate(deal, trno, v, 0);
  const trp tranche = cm_tr_lookup(deal, trno);
  if (!tranche) return 0;
  if (const blkp first = cm_tr_first_block(deal, tranche)) return first->blk_dated_date;
  if (!tranche->t_blocks)
    cm_errdief(deal, 0, kTrancheWithoutBlocks, static_cast<const char *>(last));
  return 0;
}

// Code 28: the tranche month of date v.
int32_t date_to_trmonth(cmop deal, const void *last, int32_t v) {
  const int32_t trno = named_tranche(deal, last);
  return trno < 0 ? 0 : tranche_month_of(deal, trno, v);
}

// The conversions of ocmo_date_convert that need nothing but the deal and v; the others take
// the other handle, a tranche or the pools.
struct DateConversion {
  int32_t code;
  int32_t (*convert)(cmop deal, int32_t v);
};
const DateConversion kConversions[] = {
    {OCMODATE_NEXT_DEALPAYDATE, cm_next_deal_paydate},
    {OCMODATE_DEALPAYDATE_TO_CDUDATE, cm_deal_paydate_to_cdu_date},
    {OCMODATE_CDUDATE_TO_DEALPAYDATE, cm_cdu_date_to_deal_paydate},
    {OCMODATE_COLLPAYDATE_TO_CDUDATE, cm_coll_paydate_to_cdu_date},
    {OCMODATE_CDUDATE_TO_COLLPAYDATE, cm_cdu_date_to_coll_paydate},
    {OCMODATE_DEALPAYDATE_TO_CURPER, cm_deal_paydate_to_curper},
    {OCMODATE_CURPER_TO_DEALPAYDATE, cm_curper_to_deal_paydate},
    {OCMODATE_CDUDATE_TO_CURPER, cm_cdu_date_to_curper},
    {OCMODATE_VALID_DATE, [](cmop, int32_t v) { return conv_to_valid_yyyymmdd(v); }},
    {OCMODATE_LOANPAYDATE_TO_CDUDATE,
     [](cmop deal, int32_t v) { return cm_coll_paydate_to_cdu_date_on_day(deal, v, v % 100); }},
    {OCMODATE_DEALPAYDATE_TO_DETERMDATE,
     [](cmop deal, int32_t v) {
       const int32_t coll = cm_cdu_date_to_coll_paydate(deal, cm_deal_paydate_to_cdu_date(deal, v));
       return cm_coll_paydate_to_determdate(deal, coll);
     }},
    {OCMODATE_COLLPAYDATE_TO_DETERMDATE, cm_coll_paydate_to_determdate},
    {OCMODATE_NEXT_PAYRULE_DEALPAYDATE, next_payrule_paydate},
    {OCMODATE_IS_PAYRULE_CURPER,
     [](cmop deal, int32_t v) { return cm_is_payrule_per(deal, v, nullptr); }},
};

// The names of the conversion codes, index = code: the "not supported yet" error of a code that
// is not built names it.
const char *const kConversionNames[] = {
    "OCMODATE_NEXT_DEALPAYDATE",              // 0
    "OCMODATE_DEALPAYDATE_TO_CDUDATE",        // 1
    "OCMODATE_CDUDATE_TO_DEALPAYDATE",        // 2
    "OCMODATE_COLLPAYDATE_TO_CDUDATE",        // 3
    "OCMODATE_CDUDATE_TO_COLLPAYDATE",        // 4
    "OCMODATE_DEALPAYDATE_TO_CURPER",         // 5
    "OCMODATE_CURPER_TO_DEALPAYDATE",         // 6
    "OCMODATE_CDUDATE_TO_CURPER",             // 7
    "OCMODATE_DEALPAYDATE_TO_ACCRUAL_START",  // 8
    "OCMODATE_DEALPAYDATE_PARENT_TO_CHILD",   // 9
    "OCMODATE_MONTHS_TO_MATURITY",            // 10
    "OCMODATE_MATURITY_TO_MONTHS",            // 11
    "OCMODATE_MONTHS_TO_BACKDATE",            // 12
    "OCMODATE_BACKDATE_TO_MONTHS",            // 13
    "OCMODATE_MONTHS_TO_ORIG_MATURITY",       // 14
    "OCMODATE_ORIG_MATURITY_TO_MONTHS",       // 15
    "OCMODATE_MONTHS_TO_ISSUE",               // 16
    "OCMODATE_ISSUE_TO_MONTHS",               // 17
    "OCMODATE_MONTHS_TO_DEAL_ISSUE",          // 18
    "OCMODATE_DEAL_ISSUE_TO_MONTHS",          // 19
    "OCMODATE_MONTHS_TO_PMT_RESET",           // 20
    "OCMODATE_PMT_RESET_TO_MONTHS",           // 21
    "OCMODATE_MONTHS_TO_INT_RESET",           // 22
    "OCMODATE_INT_RESET_TO_MONTHS",           // 23
    "OCMODATE_VALID_DATE",                    // 24
    "OCMODATE_LOANPAYDATE_TO_CDUDATE",        // 25
    "OCMODATE_CDUDATE_TO_LOANPAYDATE",        // 26
    "OCMODATE_TRMONTH_TO_DATE",               // 27
    "OCMODATE_DATE_TO_TRMONTH",               // 28
    "OCMODATE_DEALPAYDATE_TO_DETERMDATE",     // 29
    "OCMODATE_COLLPAYDATE_TO_DETERMDATE",     // 30
    "OCMODATE_CDUDATE_TO_BD_ADJ_POOLPAYDATE", // 31
    "OCMODATE_NEXT_PAYRULE_DEALPAYDATE",      // 32
    "OCMODATE_IS_PAYRULE_CURPER",             // 33
};

// The conversions on the pool records are not built yet: their code
// raises "OCMO_DATE_CONVERT: conversion <code> (<name>) is not supported yet".
void conversion_not_supported(cmop deal, int32_t code) {
  char name[80];
  std::snprintf(name, sizeof name, "%d (%s)", code, kConversionNames[code]);
  cm_not_supported(deal, "OCMO_DATE_CONVERT: conversion", name);
}

bool needs_pool(int32_t code) {
  return (code >= OCMODATE_MONTHS_TO_MATURITY && code <= OCMODATE_INT_RESET_TO_MONTHS) ||
         code == OCMODATE_CDUDATE_TO_LOANPAYDATE || code == OCMODATE_CDUDATE_TO_BD_ADJ_POOLPAYDATE;
}

int32_t date_convert(OCMO *handle, int32_t code, int32_t v, OCMO *other, void *last) {
  cmop deal = handle->ocmo_cmop;
  // Each refusal gives 0 when an error trap takes its error.
  if (code < OCMODATE_NEXT_DEALPAYDATE || code > OCMODATE_IS_PAYRULE_CURPER)
    return cm_errdief(deal, 0, "%s", kDateConvertBadChoice), 0;
  if (needs_pool(code) && !last) return cm_errdief(deal, 0, kDateConvertNeedsPool, code), 0;
  for (const DateConversion &c : kConversions)
    if (c.code == code) return c.convert(deal, v);
  if (code == OCMODATE_DEALPAYDATE_PARENT_TO_CHILD) return parent_to_child(deal, other, v);
  if (code == OCMODATE_TRMONTH_TO_DATE) return trmonth_to_date(deal, last, v);
  if (code == OCMODATE_DATE_TO_TRMONTH) return date_to_trmonth(deal, last, v);
  if (code == OCMODATE_DEALPAYDATE_TO_ACCRUAL_START) {
    blkp blk = accrual_block(deal, last);
    return blk ? accrual_start_of(deal, blk, v) : 0;
  }
  conversion_not_supported(deal, code);
  return 0;
}

// The year bounds of ocmoutil_YyyyMmDd_bd_adj, inside which every step of the convention stays
// within the weekday calendar (1975 to 2174); 230 years of business days is more than n steps.
// A negative count is divided before it is negated, which gives the same whole years and cannot
// overflow for the most negative count. ABSOLUTE walks its count of business days from the 1st
// too, so a count of a year or more tightens its upper bound the same way; below that (every
// count that names a day of its month) its bounds are those of the other conventions.
bool year_in_bounds(int32_t year, int32_t convention, int32_t n) {
  switch (convention) {
  case BD_NONE: return year >= 1975 && year <= 2174;
  case BD_ABSOLUTE: return year >= 1976 && year <= 2173 - std::max(n, 0) / 230;
  case BD_OFFSET: case BD_CD_OFFSET: case BD_CD_OFFSET_30360: case BD_FOLLOWING_OFFSET:
    if (n > 0) return year >= 1975 && year <= 2173 - n / 230;
    if (n < 0) return year >= 1976 - n / 230 && year <= 2174;
    return year >= 1975 && year <= 2174;
  default: return year >= 1976 && year <= 2173;
  }
}

// The adjustment of ocmoutil_YyyyMmDd_bd_adj.
int32_t bd_adj_by_file(int32_t date, int32_t convention, int32_t n, const char *holiday_file,
                       bdcalendar **cache) {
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
  if (!cal) return kNoCalendar;
  return adjust_bday(date, &rec, cal, -1);
}

} // namespace

int32_t ocmo_YyyyMmDd_add(int32_t date, int32_t n, int32_t with_30360) {
  return ocmo_c_boundary(0, [&] {
    return with_30360 ? add_yyyymmdd_valid(date, n) : add_yyyymmdd_cal(date, n);
  });
}

int32_t ocmo_YyyyMmDd_addmo(int32_t date, int32_t months) {
  return ocmo_c_boundary(0, [&] { return addmo_yyyymmdd_valid(date, months); });
}

int32_t ocmo_YyyyMmDd_ddset(int32_t date, int32_t day) { return date / 100 * 100 + day; }

int32_t ocmo_daycount(OCMO *, int32_t method, int32_t later, int32_t earlier) {
  return ocmo_c_boundary(0, [&] { return cmo_daycount_orig(method, later, earlier); });
}

int32_t ocmo_YyyyMmDd_diffmo(int32_t a, int32_t b) {
  return ocmo_c_boundary(0, [&] { return modiff_yyyymmdd(a, b); });
}

int32_t ocmo_YyyyMmDd_day(int32_t date) { return date % 100; }

int32_t ocmo_YyyyMmDd_valid(int32_t date) {
  return ocmo_c_boundary(0,
                         [&] { return orvex_vaiddat(date / 100 % 100, date % 100, date / 10000); });
}

int32_t ocmo_YyyyMmDd_today(void) {
  return ocmo_c_boundary(0, [] { return today_yyyymmdd(); });
}

char *ocmo_YyyyMmDd_fmt(char *out, int32_t date, int32_t layout) {
  return ocmo_c_boundary_or([&] { return fmt_yyyymmdd(out, date, layout); },
                            [&] { return empty_text(out); });
}

int32_t ocmo_YyyyMmDd_conv_to_yymm(int32_t date) {
  return ocmo_c_boundary(0, [&] { return conv_yyyymmdd_to_yymm(date); });
}

int32_t ocmo_YyyyMmDd_conv_from_yymm(int32_t yymm) {
  return ocmo_c_boundary(0, [&] { return conv_yymm_to_yyyymmdd(yymm); });
}

int32_t ocmo_YyyyMmDd_conv_from_y_m_d(int32_t year, int32_t month, int32_t day) {
  return ocmo_c_boundary(0, [&] { return conv_y_m_d_to_yyyymmdd(year, month, day); });
}

// The update-file month has four digits; a caller's buffer of 5 bytes is never overrun.
char *ocmo_YyyyMmDd_seqno(int32_t date, char *out) {
  return ocmo_c_boundary_or(
      [&] {
        std::snprintf(out, 5, "%04d", conv_yyyymmdd_to_yymm(date));
        return out;
      },
      [&] { return empty_text(out); });
}

double ocmo_convert_prepay_units(int32_t direction, double rate, int32_t n) {
  return ocmo_c_boundary(0.0, [&] { return cmbs__eqcpr(direction, rate, n); });
}

double ocmo_convert_yield_units(int32_t direction, double yield, int32_t m, int32_t k) {
  return ocmo_c_boundary(0.0, [&] { return cmbs__eqyield(direction, yield, m, k); });
}

int32_t ocmoutil_YyyyMmDd_bd_adj(int32_t date, int32_t convention, int32_t n,
                                 const char *holiday_file, bdcalendar **cache) {
  return ocmo_c_boundary(kNoCalendar,
                         [&] { return bd_adj_by_file(date, convention, n, holiday_file, cache); });
}

double ocmo_YyyyMmDd_year_frac(OCMO *handle, int32_t later, int32_t earlier,
                               int32_t daycount_method, int32_t convention, int32_t n,
                               const char *bd_center_name, int32_t adjust_later,
                               int32_t adjust_earlier) {
  double result = 0.0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_year_frac", [&] {
    cmop deal = handle->ocmo_cmop;
    if (convention > 0) {
      if (!has_environment(deal, "ocmo_YyyyMmDd_year_frac")) return;
      businessday rec = make_record(deal, convention, n, false, kYearFracCountTooLarge);
      const auto name = centre_name(deal, bd_center_name, kYearFracNameTooLong);
      if (!name) return;
      rec.calendar = cm_setup_bdcenter_TS(nullptr, deal, name->c_str(), SETUP_BDCENTER_MUST_EXIST);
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
    cmop deal = handle->ocmo_cmop;
    if (convention > 0 && !has_environment(deal, "ocmo_YyyyMmDd_bd_adj")) return;
    businessday rec = make_record(deal, convention, n, true, kBdAdjCountTooLarge);
    if (date == 0) date = today_yyyymmdd();
    if (convention < 1) {
      result = date;
      return;
    }
    const auto name = centre_name(deal, bd_center_name, kBdAdjNameTooLong);
    if (!name) return;
    rec.calendar = cm_setup_bdcenter_TS(nullptr, deal, name->c_str(), SETUP_BDCENTER_ALLOW_NEW);
    result = cmo_adjust_bday(deal, date, &rec, nullptr, nullptr, nullptr);
  });
  return rc == 0 ? result : 0;
}

int32_t ocmo_YyyyMmDd_businessday_adj(OCMO *handle, int32_t date, int32_t n, int32_t convention,
                                      int32_t bd_center_no) {
  if (!handle) cm_dead_errdie(kBusinessdayAdjNullHandle);
  int32_t result = 0;
  const int rc = ocmo_entry(handle, "ocmo_YyyyMmDd_businessday_adj", [&] {
    cmop deal = handle->ocmo_cmop;
    if (convention > 0 && !has_environment(deal, "ocmo_YyyyMmDd_businessday_adj")) return;
    businessday rec = make_record(deal, convention, n, true, kBusinessdayAdjCountTooLarge);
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
    if (convention < 1) {
      result = date;
      return;
    }
    if (!has_environment(handle->ocmo_cmop, "ocmo_YyyyMmDd_businessday")) return;
    businessday rec;
    rec.convention = static_cast<int8_t>(convention);
    result = adjust_by_centre_no(handle->ocmo_cmop, date, rec, bd_center_no);
  });
  return rc == 0 ? result : 0;
}

int32_t ocmo_date_convert(OCMO *handle, int32_t code, int32_t v, OCMO *other, void *last) {
  int32_t result = 0;
  using provider_fcn = void (*)(OCMO *, int32_t, int32_t, OCMO *, void *, int32_t *);
  const ocmo_entry_spec spec{"ocmo_date_convert", "ocmo_date_convert", ocmo_outsrc_rule::slot,
                             OUTSRC_DATE_CONVERT};
  const int rc = ocmo_entry(
      handle, spec, [&] { result = date_convert(handle, code, v, other, last); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<provider_fcn>(f)(handle, code, v, other, last, &result);
      });
  return rc == 0 ? result : 0;
}

// The provider's form of the tranche conversion: (handle, tranche, date, result).
using tranche_conversion_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t *);

// The tranche month of a date: month 1 is the tranche's first cash-flow period.
int32_t ocmo_tr_date2month(OCMO *handle, int32_t tranche, int32_t date) {
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_TR_DATE2MONTH", "ocmo_tr_date2month", ocmo_outsrc_rule::slot,
                             OUTSRC_TR_DATE2MONTH};
  const int rc = ocmo_entry(
      handle, spec, [&] { result = tranche_month_of(handle->ocmo_cmop, tranche, date); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<tranche_conversion_fcn>(f)(handle, tranche, date, &result);
      });
  return rc == 0 ? result : 0;
}

