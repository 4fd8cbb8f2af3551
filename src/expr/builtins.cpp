// The built-in functions of the expression language and the evaluator of function-call nodes.
// The table `builtins` gives, by function number, each built-in's name, its argument bounds (the
// parser checks them) and its implementation; host functions go to the host's callback.
//
// Dates are doubles holding YYYYMMDD integers; date and count arguments are truncated to 32-bit
// integers. String arguments and results are qwords; string results are built in the scratch
// block and entered in the string table, where they live until the next evaluation starts.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/serial_days.h"
#include "util/text.h"

namespace {

using builtin_fn = double (*)(expr_evalctx *ctx, tkn *node, const double *a, int32_t n);

// Truncation toward zero to a 32-bit integer; values beyond the range (and NaN) are held at its
// ends (NaN at 0) instead of overflowing.
int32_t to_int(double x) {
  // NaN is the only value unequal to itself. It must be caught first, because both range tests are
  // false for it and it would reach the cast.
  if (!(x == x)) return 0;
  // The limits are tested before the cast because converting a double outside the 32-bit range is
  // undefined in C++.
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// The text of a string argument, or NULL for a plain number.
const char *str_arg(expr_evalctx *ctx, double v) { return num2qword(ctx->hdr, v); }

// Callers use the result without a null test, so the error raised here must not return to them.
const char *need_str(expr_evalctx *ctx, double v, const char *message) {
  const char *t = str_arg(ctx, v);
  if (!t) eval_expr_err(ctx, message);
  return t;
}

double string_result(expr_evalctx *ctx, const char *text) { return qword2num(ctx->hdr, text, 1); }

// A copy of `length` characters of `text` in the scratch block.
char *scratch_copy(expr_evalctx *ctx, const char *text, size_t length) {
  // The requested length leaves out the terminator, which is written at s[length]; f_decimal and
  // f_strlpad count the same way.
  char *s = qword_scratch(ctx->hdr, static_cast<int32_t>(length));
  // memmove allows the source to overlap the target, so text that already lies in the scratch
  // block can be copied too.
  std::memmove(s, text, length);
  s[length] = '\0';
  return s;
}

double string_part(expr_evalctx *ctx, const char *text, size_t length) {
  return string_result(ctx, scratch_copy(ctx, text, length));
}

// A case conversion of a string argument; a plain number comes back unchanged.
double convert_case(expr_evalctx *ctx, double v, void (*convert)(char *)) {
  const char *t = str_arg(ctx, v);
  if (!t) return v;
  // The conversion works in place, so it gets a copy and the argument's own text stays as it was.
  char *s = scratch_copy(ctx, t, std::strlen(t));
  convert(s);
  return string_result(ctx, s);
}

// Passes the MINMAX warning to the host's warning function, when the host has named one.
void eval_errchk(expr_evalctx *ctx, double floor, double cap) {
  expr_header *hdr = ctx->hdr;
  // An index of 0 or less means that no warning function is named, so host function 0 cannot serve
  // as one.
  if (hdr->warn_fcnno <= 0 || !ctx->fcn_callback) return;
  char msg[400];
  std::snprintf(msg, sizeof msg, MSG_MINMAX_WARNING, floor, cap, expr_handle_of(hdr));
  // The message travels as a string value, like any string argument of a host call. The callback's
  // result is dropped, so a warning does not change the value of MINMAX.
  double warning = qword2num(hdr, msg, 1);
  ctx->fcn_callback(ctx->cbarg, hdr->warn_fcnno, &warning, 1, 0, 0);
}

// Starts from the first argument, which the table's minimum of two guarantees. A NaN in a later
// position loses the comparison and is passed over, while a NaN in the first position stays; f_max
// behaves alike.
double f_min(expr_evalctx *, tkn *, const double *a, int32_t n) {
  double r = a[0];
  for (int32_t i = 1; i < n; ++i)
    if (a[i] < r) r = a[i];
  return r;
}
double f_max(expr_evalctx *, tkn *, const double *a, int32_t n) {
  double r = a[0];
  for (int32_t i = 1; i < n; ++i)
    if (a[i] > r) r = a[i];
  return r;
}
double f_sum(expr_evalctx *, tkn *, const double *a, int32_t n) {
  double s = 0;
  for (int32_t i = 0; i < n; ++i) s += a[i];
  return s;
}
// The table demands at least two arguments, so n is not zero here.
double f_avg(expr_evalctx *ctx, tkn *node, const double *a, int32_t n) {
  return f_sum(ctx, node, a, n) / n;
}
// atof reads the leading number and ignores what follows: '12abc' gives 12, and text that does not
// start with a number gives 0.
double f_str2num(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  return std::atof(need_str(ctx, a[0], MSG_STR2NUM_NOT_STRING));
}
double f_minmax(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const double floor = a[0], x = a[1];
  double cap = a[2];
  // Crossed bounds let the floor win: MINMAX(5, 9, 2) raises cap to 5 and returns 5, as it would
  // for every other number x. The host is warned only when the floor is positive.
  if (floor > cap) {
    if (floor > 0) eval_errchk(ctx, floor, cap);
    cap = floor;
  }
  return x < floor ? floor : (x > cap ? cap : x);
}
double f_substr(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[2], MSG_SUBSTR_NOT_STRING);
  const auto len = static_cast<int32_t>(std::strlen(t));
  int32_t start = to_int(a[0]);
  // The start counts from 0 and is clamped first, because the limit on the count depends on it.
  // SUBSTR(1, 9, 'abc') has length 3, keeps start 1, cuts the count to 2 and gives 'bc'.
  start = start < 0 ? 0 : (start > len ? len : start);
  int32_t count = to_int(a[1]);
  // Comparing with len - start avoids forming start + count, which could overflow for a very large
  // count.
  count = count < 0 ? 0 : (count > len - start ? len - start : count);
  return string_part(ctx, t + start, static_cast<size_t>(count));
}
double f_valid_date(expr_evalctx *, tkn *, const double *a, int32_t) {
  return valid_yyyymmdd_format(to_int(a[0]));
}
double f_months_diff(expr_evalctx *, tkn *, const double *a, int32_t) {
  return modiff_yyyymmdd(to_int(a[0]), to_int(a[1]));
}
double f_months_add(expr_evalctx *, tkn *, const double *a, int32_t) {
  return addmo_yyyymmdd(to_int(a[0]), to_int(a[1]));
}

// Rounds half away from zero; the nudge of one tolerance (at most 0.01 / 10^places) makes values
// stored just below a half, such as 2.675, round up as written.
double f_round(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const double x = a[0];
  if (x == 0) return 0;
  // The added half turns a computed 1.9999 into 2 places. Negative places leave the loop below
  // unused, so p stays 1 and the value is rounded to a whole number.
  const int32_t places = to_int(a[1] + 0.5);
  double p = 1;
  for (int32_t i = 0; i < places && i < 32; ++i) p *= 10;
  // The nudge grows with the value, so the cap is needed to keep it small against the last place
  // kept: for 2 places p is 100 and the nudge is at most 0.0001.
  double nudge = std::fabs(x) * ctx->hdr->tol;
  if (nudge > 0.01 / p) nudge = 0.01 / p;
  const double xn = x > 0 ? x + nudge : x - nudge;
  double whole;
  // Only the fraction is scaled, so a large whole part loses no digits to the multiplication. For
  // 2.675 and 2 places, g is just above 67.5, adding 0.5 and truncating gives 68, and the result
  // is 2.68.
  const double g = std::modf(xn, &whole) * p;
  // modf gives the fraction the sign of the value, so a negative g moves away from zero by
  // subtracting the half: -67.5 becomes -68.
  return whole + std::trunc(xn > 0 ? g + 0.5 : g - 0.5) / p;
}
double f_days_diff(expr_evalctx *, tkn *, const double *a, int32_t) {
  return days_diff_yyyymmdd(to_int(a[0]), to_int(a[1]));
}
double f_upcase(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  return convert_case(ctx, a[0], upcasestr);
}
double f_locase(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  return convert_case(ctx, a[0], locasestr);
}
double f_propcase(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  return convert_case(ctx, a[0], propcasestr);
}
double f_abs(expr_evalctx *, tkn *, const double *a, int32_t) { return std::fabs(a[0]); }
double f_acos(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  // A NaN argument passes this test, since the comparison is false for it, and acos returns NaN;
  // f_asin does the same.
  if (std::fabs(a[0]) > 1) eval_expr_err(ctx, MSG_ACOS_RANGE);
  return std::acos(a[0]);
}
double f_asin(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  if (std::fabs(a[0]) > 1) eval_expr_err(ctx, MSG_ASIN_RANGE);
  return std::asin(a[0]);
}
double f_atan(expr_evalctx *, tkn *, const double *a, int32_t) { return std::atan(a[0]); }
double f_atan2(expr_evalctx *, tkn *, const double *a, int32_t) {
  return a[1] == 0 ? 0 : std::atan(a[1] / a[0]);
}
double f_ceil(expr_evalctx *ctx, tkn *, const double *a, int32_t n) {
  // The optional second argument is the step and defaults to 1.
  return orvex_ceil(a[0], n > 1 ? a[1] : 1, ctx->hdr->tol);
}
double f_floor(expr_evalctx *ctx, tkn *, const double *a, int32_t n) {
  // Uses the same helper as f_ceil with the step negated, so both share the tolerance of the
  // expression header.
  return orvex_ceil(a[0], -(n > 1 ? a[1] : 1), ctx->hdr->tol);
}
double f_cos(expr_evalctx *, tkn *, const double *a, int32_t) { return std::cos(a[0]); }
double f_exp(expr_evalctx *, tkn *, const double *a, int32_t) { return std::exp(a[0]); }
double f_log(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  // Only negative arguments are refused. Zero goes on to std::log, which gives minus infinity;
  // f_log10 follows the same rule.
  if (a[0] < 0) eval_expr_err(ctx, MSG_LOG_NEGATIVE);
  return std::log(a[0]);
}
double f_log10(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  if (a[0] < 0) eval_expr_err(ctx, MSG_LOG10_NEGATIVE);
  return std::log10(a[0]);
}
// The remainder with the sign of the quotient's direction: MOD(-7, 3) is -1, MOD(7, -3) is -2.
double f_mod(expr_evalctx *, tkn *, const double *a, int32_t) {
  const double q = safdiv(a[0], a[1], 0);
  // The product a[1] * q has the sign of a[0], so it picks the rounding. For MOD(-7, 3), q is
  // -2.33 and the product negative: ceil gives -2, and -7 + 6 is -1. For MOD(7, -3) the product is
  // positive: floor gives -3, and 7 - 9 is -2.
  return a[1] * q > 0 ? a[0] - a[1] * std::floor(q) : a[0] - a[1] * std::ceil(q);
}
double f_safdiv(expr_evalctx *, tkn *, const double *a, int32_t) {
  return safdiv(a[0], a[1], a[2]);
}
double f_sin(expr_evalctx *, tkn *, const double *a, int32_t) { return std::sin(a[0]); }
double f_sqrt(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  if (a[0] < 0) eval_expr_err(ctx, MSG_SQRT_NEGATIVE);
  return std::sqrt(a[0]);
}
// STD and INT have no implementation.
double f_bad(expr_evalctx *ctx, tkn *, const double *, int32_t) {
  eval_expr_err(ctx, MSG_BAD_FUNCTION_CODE);
}
double f_tan(expr_evalctx *, tkn *, const double *a, int32_t) { return std::tan(a[0]); }
// The mean of the symbol's value now and over the n - 1 periods before.
double f_movavg(expr_evalctx *ctx, tkn *node, const double *a, int32_t) {
  // The node is needed besides the values, because earlier periods are asked for by symbol number;
  // an expression such as A + B as first argument is therefore refused.
  const tkn *sym = node->args[0];
  if (sym->tkn_id != 'S') eval_expr_err(ctx, MSG_MOVAVG_NOT_SYMBOL);
  const int32_t n = to_int(a[1]);
  if (n < 1) eval_expr_err(ctx, MSG_MOVAVG_COUNT);
  // The argument already holds the current value, so the callback is asked only for lags 1 to n -
  // 1: MOVAVG(X, 3) makes two calls and divides by 3.
  double sum = a[0];
  for (int32_t k = 1; k < n; ++k) sum += ctx->sym_callback(ctx->cbarg, sym->symno & 0xFFFF, k);
  return sum / n;
}
double f_cosh(expr_evalctx *, tkn *, const double *a, int32_t) { return std::cosh(a[0]); }
double f_tanh(expr_evalctx *, tkn *, const double *a, int32_t) { return std::tanh(a[0]); }
double f_sinh(expr_evalctx *, tkn *, const double *a, int32_t) { return std::sinh(a[0]); }
// Dividing by 10000 and truncating drops month and day: 20240315 gives 2024.
double f_year(expr_evalctx *, tkn *, const double *a, int32_t) { return to_int(a[0] / 10000); }
double f_month(expr_evalctx *, tkn *, const double *a, int32_t) {
  // Taking the year off 20240315 leaves 315, and the integer division by 100 gives 3. The factor
  // is a double so that the product cannot overflow 32 bits.
  return to_int(a[0] - to_int(a[0] / 10000) * 10000.0) / 100;
}
double f_day(expr_evalctx *, tkn *, const double *a, int32_t) {
  // 20240315 cut to 202403 and scaled back is 20240300, which leaves 15.
  return to_int(a[0] - to_int(a[0] / 100) * 100.0);
}
double f_days_in_month(expr_evalctx *, tkn *, const double *a, int32_t) {
  const int32_t d = to_int(a[0]);
  // For 20240315 the month is 202403 % 100 = 3 and the year is 2024.
  return orvex_daysmon(d / 100 % 100, 1, d / 10000);
}
// The arguments are the text, the character code of the filler and the width: STRLPAD('7', 48, 3)
// gives '007' in ASCII.
double f_strlpad(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[0], MSG_STRLPAD_NOT_STRING);
  const auto len = static_cast<int32_t>(std::strlen(t));
  const int32_t width = to_int(a[2]);
  // Text that is already wide enough comes back uncut. This return also covers a zero or negative
  // width, so width - len is positive below.
  if (len >= width) return a[0];
  char *s = qword_scratch(ctx->hdr, width);
  std::memset(s, to_int(a[1]), static_cast<size_t>(width - len));
  // The extra byte copies the terminator along with the text.
  std::memcpy(s + (width - len), t, static_cast<size_t>(len) + 1);
  return string_result(ctx, s);
}
double f_fnpath(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[0], MSG_FNPATH_NOT_STRING);
  // The slash itself is dropped but a colon is kept: 'a/b.txt' gives 'a' and 'C:b.txt' gives 'C:'.
  // The colon counts only when there is no slash at all.
  if (const char *slash = std::strrchr(t, '/')) return string_part(ctx, t, slash - t);
  if (const char *colon = std::strrchr(t, ':')) return string_part(ctx, t, colon - t + 1);
  return string_part(ctx, t, 0);
}
double f_fnbody(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[0], MSG_FNBODY_NOT_STRING);
  const char *cut = std::strrchr(t, '/');
  // Looks for the same separators in the same order as f_fnpath, and the extension stays:
  // 'a/b.txt' gives 'b.txt'. Without a separator the argument is returned as it is, with no new
  // string made.
  if (!cut) cut = std::strrchr(t, ':');
  if (!cut) return a[0];
  return string_part(ctx, cut + 1, std::strlen(cut + 1));
}
double f_fnext(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[0], MSG_FNEXT_NOT_STRING);
  const char *dot = std::strrchr(t, '.');
  // The dot belongs to the result, so 'b.txt' gives '.txt'; a name without a dot gives an empty
  // string.
  return dot ? string_part(ctx, dot, std::strlen(dot)) : string_part(ctx, t, 0);
}
// The number printed in fixed notation; negative places print none.
double f_decimal(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  int32_t places = to_int(a[1]);
  if (places > 30) eval_expr_err(ctx, MSG_DECIMAL_PRECISION);
  if (places < 0) places = 0;
  char format[16];
  // The doubled percent sign leaves a literal one, so 2 places build the format '%.2f'.
  std::snprintf(format, sizeof format, "%%.%df", static_cast<int>(places));
  // The first pass only measures. Fixed notation of a large double can run to hundreds of digits,
  // so the scratch block is sized from the real length.
  const int length = std::snprintf(nullptr, 0, format, a[0]);
  char *s = qword_scratch(ctx->hdr, length);
  std::snprintf(s, static_cast<size_t>(length) + 1, format, a[0]);
  return string_result(ctx, s);
}
double f_errdie(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  // Ends the evaluation with the formula's own text as the error message, so there is no value to
  // return.
  eval_expr_err(ctx, need_str(ctx, a[0], MSG_ERRDIE_NOT_STRING));
}
double f_locate(expr_evalctx *ctx, tkn *, const double *a, int32_t n) {
  const char *needle = need_str(ctx, a[0], MSG_LOCATE_NOT_STRING);
  const char *haystack = need_str(ctx, a[1], MSG_LOCATE_NOT_STRING);
  const char *hit = orvexsys_strstr_offset(haystack, needle, n > 2 ? to_int(a[2]) : 0, -1, nullptr);
  // The result counts from 0, and a miss gives the length of the searched text: LOCATE('c', 'abc')
  // is 2 and LOCATE('x', 'abc') is 3.
  return static_cast<double>(hit ? hit - haystack
                                 : static_cast<std::ptrdiff_t>(std::strlen(haystack)));
}
double f_days_add(expr_evalctx *, tkn *, const double *a, int32_t) {
  return add_yyyymmdd_cal(to_int(a[0]), to_int(a[1]));
}
double f_strlen(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  return static_cast<double>(std::strlen(need_str(ctx, a[0], MSG_STRLEN_NOT_STRING)));
}
double f_is_yyyymmdd(expr_evalctx *, tkn *, const double *a, int32_t) {
  const int32_t d = to_int(a[0]);
  // Adding 0 days must give the same number back, so a number in range that the calendar helper
  // changes is not accepted. The fraction was already cut off, so 20240315.5 counts as 20240315.
  return d >= 19000101 && d <= 29991231 && add_yyyymmdd_cal(d, 0) == d;
}
double f_stripstr(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = str_arg(ctx, a[0]);
  const char *part = str_arg(ctx, a[1]);
  // A plain number in either place, or an empty part, leaves the first argument unchanged.
  if (!t || !part || !*part) return a[0];
  char *s = scratch_copy(ctx, t, std::strlen(t));
  // The list ends with a null pointer, as it carries no count.
  const char *const list[] = {part, nullptr};
  str_strip_substr(s, list);
  return string_result(ctx, s);
}
// A date held where month steps stay orderly: below well inside the 32-bit range, so that
// stepping a month past it cannot overflow, and above year 10, so that stepping back cannot
// reach the numbers below zero, on which month stepping runs away from the target instead of
// towards it.
int32_t within_step_range(int32_t d) {
  constexpr int32_t high = 2000000000;
  constexpr int32_t low = 100000;
  return d > high ? high : (d < low ? low : d);
}

// The first date of the schedule through `date`, stepping 12 / frequency months, that falls
// after `after`. A frequency above 12 would step by 0 months and never end: it is an error.
double f_next_paydate(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const int32_t frequency = to_int(a[1]);
  // Integer division sets the step: frequency 4 gives 3 months and 5 gives 2. A frequency below 1
  // steps by single months.
  const int32_t step = frequency >= 1 ? 12 / frequency : 1;
  if (step == 0) {
    char msg[100];
    std::snprintf(msg, sizeof msg, MSG_NEXT_PAYDATE_FREQUENCY, static_cast<int>(frequency));
    eval_expr_err(ctx, msg);
  }
  // The first loop steps back until the date is no longer after the limit, the second forward
  // until it is. The result is thus the nearest later date: 20240115 with frequency 4 and limit
  // 20240620 goes through 20240415 to 20240715. A date equal to the limit moves on one step.
  int32_t d = within_step_range(to_int(a[0]));
  const int32_t after = within_step_range(to_int(a[2]));
  while (d > after) d = addmo_yyyymmdd(d, -step);
  while (d <= after) d = addmo_yyyymmdd(d, step);
  return d;
}
double f_cdate(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *t = need_str(ctx, a[0], MSG_CDATE_NOT_STRING);
  return orvexsys_cdate(t, ctx->hdr->sys.errfcn, ctx->hdr->sys.errarg);
}
// Bond-equivalent (semi-annual) yield to mortgage-equivalent (monthly) yield.
double f_meq(expr_evalctx *, tkn *, const double *a, int32_t) {
  const double base = 1 + a[0] / 200;
  // The logarithm needs a positive base; -1200 is the value the formula below tends to as the base
  // nears 0.
  if (base <= 0) return -1200;
  // The sixth root turns half-year growth into monthly growth: a yield of 6 has base 1.03, a
  // monthly factor of about 1.004939 and a result of about 5.926.
  return 1200 * (std::exp(std::log(base) * (1.0 / 6)) - 1);
}
// Mortgage-equivalent yield to bond-equivalent yield.
double f_beq(expr_evalctx *, tkn *, const double *a, int32_t) {
  // Six months of growth make a half-year, so this undoes f_meq: about 5.926 gives 6 again.
  return 200 * (orvex_ipow(1 + a[0] / 1200, 6) - 1);
}
// A percent rate compounded `from` times a year as the rate compounded `to` times a year.
double f_rateconv(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  for (int32_t i = 1; i <= 2; ++i) {
    // Written as a negated range test so that NaN is refused as well. The message names the
    // position of the bad frequency, 1 for the old and 2 for the new.
    if (!(a[i] >= 0.1 && a[i] <= 100)) {
      char msg[100];
      std::snprintf(msg, sizeof msg, MSG_RATECONV_FREQUENCY, static_cast<int>(i));
      eval_expr_err(ctx, msg);
    }
  }
  double base = 1 + a[0] * 0.01 / a[1];
  // A loss of more than the whole balance in one period is held at a total loss; t is then 0 and
  // the result is -100 times the new frequency.
  if (base < 0) base = 0;
  // RATECONV(6, 2, 12) has base 1.03, raised to 2 / 12 it is about 1.004939, and the result is
  // about 5.926, the same as MEQ(6).
  const double t = base > 0 ? std::exp(std::log(base) * a[1] / a[2]) : 0;
  return (t - 1) * a[2] * 100;
}
// The level payment that pays off the balance in n periods at the annual percent rate.
double f_level_pmt(expr_evalctx *, tkn *, const double *a, int32_t n) {
  const int32_t per_year = n > 3 ? to_int(a[3]) : 12;
  const int32_t periods = to_int(a[1]);
  const double balance = a[2];
  if (periods < 1) return 0;
  // Without interest the annuity formula would be 0 / 0, so the balance is simply spread evenly.
  if (a[0] == 0) return balance / periods;
  const double r = a[0] / (per_year * 100.0);
  // At 6 percent with 12 periods a year r is 0.005; a balance of 1000 over 12 periods then costs
  // about 86.07 a period.
  if (std::fabs(r) >= 1e-10) return balance * r / (1 - orvex_ipow(1 + r, -periods));
  // For a tiny r the denominator above is a difference of nearly equal numbers and loses its
  // digits. The first-order expansion takes over and meets the even split at r = 0.
  return (balance / periods) * (((periods + 1.0) / 2) * r + 1);
}
double f_is_leap_year(expr_evalctx *, tkn *, const double *a, int32_t) {
  // The argument is a date, not a year: 20240315 gives 2024, while a bare 2024 gives year 0 and
  // the result 0.
  const int32_t y = to_int(a[0] / 10000);
  return y > 0 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}
double f_strmatch(expr_evalctx *ctx, tkn *, const double *a, int32_t) {
  const char *pattern = str_arg(ctx, a[0]);
  const char *text = str_arg(ctx, a[1]);
  // Two plain numbers count as a match without being compared; a number against a string does not
  // match.
  if (!pattern && !text) return 1;
  if (!pattern || !text) return 0;
  return str_match(pattern, text);
}
double f_today(expr_evalctx *, tkn *, const double *a, int32_t) {
  // Rounds the day offset to the nearest whole number, halves away from zero: 1.5 gives 2 and -1.5
  // gives -2. Truncation alone would turn 0.9999 into 0.
  const double k = a[0] < 0 ? -std::floor(-a[0] + 0.5) : std::floor(a[0] + 0.5);
  return add_yyyymmdd_cal(today_yyyymmdd(), to_int(k));
}
double f_conv_to_valid_date(expr_evalctx *, tkn *, const double *a, int32_t) {
  return conv_to_valid_yyyymmdd(to_int(a[0]));
}

// A built-in's number is its position in the table, and builtin_orders in balance_order.cpp uses
// the same numbers. An entry put in the middle would shift the later ones, there as well.
struct builtin {
  const char *name;
  int16_t min_args; // -1: the parser refuses every call
  // eval_func collects the arguments in an array of EXPR_MAX_ARGS values, so no bound may be
  // larger than that.
  int16_t max_args;
  // The implementations read a[0] up to their minimum count without checking n, so they rely on
  // min_args being enforced.
  builtin_fn fn;
};

// The built-ins by function number.
constexpr builtin builtins[EXPR_N_BUILTINS] = {
    {"MIN", 2, 200, f_min},                             // 0
    {"MAX", 2, 200, f_max},                             // 1
    {"STR2NUM", 1, 1, f_str2num},                       // 2
    {"MINMAX", 3, 3, f_minmax},                         // 3
    {"SUBSTR", 3, 3, f_substr},                         // 4
    {"VALID_DATE", 1, 1, f_valid_date},                 // 5
    {"MONTHS_DIFF", 2, 2, f_months_diff},               // 6
    {"MONTHS_ADD", 2, 2, f_months_add},                 // 7
    {"ROUND", 2, 2, f_round},                           // 8
    {"DAYS_DIFF", 2, 2, f_days_diff},                   // 9
    {"UPCASE", 1, 1, f_upcase},                         // 10
    {"ABS", 1, 1, f_abs},                               // 11
    {"ACOS", 1, 1, f_acos},                             // 12
    {"ASIN", 1, 1, f_asin},                             // 13
    {"ATAN", 1, 1, f_atan},                             // 14
    {"ATAN2", 2, 2, f_atan2},                           // 15
    {"AVG", 2, 200, f_avg},                             // 16
    {"CEIL", 1, 2, f_ceil},                             // 17
    {"COS", 1, 1, f_cos},                               // 18
    {"EXP", 1, 1, f_exp},                               // 19
    {"FLOOR", 1, 2, f_floor},                           // 20
    {"INT", -1, -1, f_bad},                             // 21
    {"LOG", 1, 1, f_log},                               // 22
    {"LOG10", 1, 1, f_log10},                           // 23
    {"MOD", 2, 2, f_mod},                               // 24
    {"SAFDIV", 3, 3, f_safdiv},                         // 25
    {"SIN", 1, 1, f_sin},                               // 26
    {"SQRT", 1, 1, f_sqrt},                             // 27
    {"STD", 2, 200, f_bad},                             // 28
    {"SUM", 2, 200, f_sum},                             // 29
    {"TAN", 1, 1, f_tan},                               // 30
    {"MOVAVG", 2, 2, f_movavg},                         // 31
    {"COSH", 1, 1, f_cosh},                             // 32
    {"TANH", 1, 1, f_tanh},                             // 33
    {"SINH", 1, 1, f_sinh},                             // 34
    {"YEAR", 1, 1, f_year},                             // 35
    {"MONTH", 1, 1, f_month},                           // 36
    {"DAY", 1, 1, f_day},                               // 37
    {"DAYS_IN_MONTH", 1, 1, f_days_in_month},           // 38
    {"STRLPAD", 3, 3, f_strlpad},                       // 39
    {"LOCASE", 1, 1, f_locase},                         // 40
    {"FNPATH", 1, 1, f_fnpath},                         // 41
    {"FNBODY", 1, 1, f_fnbody},                         // 42
    {"FNEXT", 1, 1, f_fnext},                           // 43
    {"DECIMAL", 2, 2, f_decimal},                       // 44
    {"ERRDIE", 1, 1, f_errdie},                         // 45
    {"LOCATE", 2, 3, f_locate},                         // 46
    {"DAYS_ADD", 2, 2, f_days_add},                     // 47
    {"STRLEN", 1, 1, f_strlen},                         // 48
    {"IS_YYYYMMDD", 1, 1, f_is_yyyymmdd},               // 49
    {"PROPCASE", 1, 1, f_propcase},                     // 50
    {"STRIPSTR", 2, 2, f_stripstr},                     // 51
    {"NEXT_PAYDATE", 3, 3, f_next_paydate},             // 52
    {"CDATE", 1, 1, f_cdate},                           // 53
    {"MEQ", 1, 1, f_meq},                               // 54
    {"BEQ", 1, 1, f_beq},                               // 55
    {"RATECONV", 3, 3, f_rateconv},                     // 56
    {"LEVEL_PMT", 3, 4, f_level_pmt},                   // 57
    {"IS_LEAP_YEAR", 1, 1, f_is_leap_year},             // 58
    {"STRMATCH", 2, 2, f_strmatch},                     // 59
    {"TODAY", 1, 1, f_today},                           // 60
    {"CONV_TO_VALID_DATE", 1, 1, f_conv_to_valid_date}, // 61
};

constexpr std::array<const char *, EXPR_N_BUILTINS + 1> make_funcnames() {
  std::array<const char *, EXPR_N_BUILTINS + 1> names{};
  for (int32_t i = 0; i < EXPR_N_BUILTINS; ++i) names[static_cast<size_t>(i)] = builtins[i].name;
  // The closing null pointer lets a reader walk the names without knowing their number.
  names[EXPR_N_BUILTINS] = nullptr;
  return names;
}

} // namespace

// A const object at namespace scope is local to its file by default; extern makes it visible to
// others.
extern const std::array<const char *, EXPR_N_BUILTINS + 1> funcnames = make_funcnames();

// The index is not checked here: the caller must pass a number from 0 to EXPR_N_BUILTINS - 1.
builtin_arity builtin_args(int32_t fcnno) {
  return {builtins[fcnno].min_args, builtins[fcnno].max_args};
}

double eval_builtin(expr_evalctx *ctx, tkn *node, double *args, int32_t nargs) {
  // Negative numbers belong to host functions and must not reach the table; the check stands
  // before the lookup that it guards.
  if (node->fcnno < 0 || node->fcnno >= EXPR_N_BUILTINS) eval_expr_err(ctx, MSG_BAD_FUNCTION_CODE);
  return builtins[node->fcnno].fn(ctx, node, args, nargs);
}

double eval_func(expr_evalctx *ctx, tkn *node) {
  double args[EXPR_MAX_ARGS];
  // Gives a host function called without arguments a defined first value.
  args[0] = 0;
  // The arguments are evaluated from left to right before the function is chosen, so even one that
  // the result does not need, such as SAFDIV's default, can raise an error.
  for (int32_t i = 0; i < node->nargs; ++i) args[i] = eval_node(ctx, node->args[i]);
  if (node->fcnno < 0) {
    if (!ctx->fcn_callback) eval_expr_err(ctx, MSG_BAD_NODE);
    // A host function is stored as the complement of its index, which keeps index 0 apart from
    // built-in 0: index 0 is stored as -1 and index 2 as -3.
    return ctx->fcn_callback(ctx->cbarg, ~node->fcnno, args, node->nargs, 0, 0);
  }
  return eval_builtin(ctx, node, args, node->nargs);
}
