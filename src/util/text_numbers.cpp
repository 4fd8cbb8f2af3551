// The text side of numbers: trimming the trailing zeros of printed decimals, the decimals a value
// needs, truncation and rounding to a step, straight-line interpolation, the month/day/year text
// reader and month lengths. Declared in text.h.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/text.h"

namespace {

// Printing buffers: the largest double prints 309 integer digits; the decimals asked for are
// capped so that sign, digits, point and decimals always fit.
constexpr int kMaxDecimals = 340;
constexpr size_t kPrintBufferSize = 700;

int capped_decimals(int32_t decimals) {
  return decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
}

// Prints the value with a fixed number of decimals and the C library's rounding.
void print_fixed(char *buffer, double value, int decimals) {
  std::snprintf(buffer, kPrintBufferSize, "%.*f", decimals, value);
}

// Position of the decimal point of the number that ends text[0..len), or -1 when the text does
// not end in digits preceded by a point. Only such text is trimmed, so that the zeros of a
// number printed without decimals ("100") are never taken for decimals.
int32_t trailing_point(const char *text, int32_t len) {
  int32_t i = len;
  while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
  return i > 0 && text[i - 1] == '.' ? i - 1 : -1;
}

int32_t text_length(const char *text, int32_t length) {
  const auto whole = static_cast<int32_t>(std::strlen(text));
  return length < 1 || length > whole ? whole : length;
}

// Removes at most `limit` trailing zeros of the decimals, then the point when `drop_point` is
// set and it is left last. The text gets a new terminator only when something was removed.
void trim_decimals(char *text, int32_t length, int32_t limit, bool drop_point) {
  if (!text || !*text) return;
  const int32_t len = text_length(text, length);
  const int32_t point = trailing_point(text, len);
  if (point < 0) return;
  int32_t end = len;
  while (end > point + 1 && limit > 0 && text[end - 1] == '0') --end, --limit;
  if (drop_point && end == point + 1) end = point;
  if (end < len) text[end] = '\0';
}

} // namespace

void trim_float_decimals(char *text, int32_t length) { trim_decimals(text, length, INT32_MAX, true); }

void trim_float_decimals_limited(char *text, int32_t length, int32_t limit) {
  trim_decimals(text, length, limit, false);
}

int32_t float_decimals(double value, int32_t minimum, int32_t maximum) {
  if (maximum < 1) return 0;
  const int decimals = capped_decimals(maximum);
  char buffer[kPrintBufferSize];
  print_fixed(buffer, value, decimals);
  int32_t needed = decimals;
  for (size_t end = std::strlen(buffer); needed > 0 && end > 0 && buffer[end - 1] == '0'; --end)
    --needed;
  return needed < minimum ? minimum : needed;
}

// Each pass prints the candidate rounded to the decimals and lowers the candidate by half a unit
// of the last decimal, until the printed number is not above the value (or is the value within
// the tolerance). A candidate that half a unit no longer lowers ends the walk too: its printed
// form is then already within the tolerance, and the walk could not move on anyway.
double truncdbl(double value, int32_t decimals) {
  const int places = capped_decimals(decimals);
  double half = 0.5;
  for (int i = 0; i < places; ++i) half /= 10;
  double tolerance = half / 1000;
  if (value > 1) tolerance /= value;
  if (tolerance > 1e-12) tolerance = 1e-12;
  char buffer[kPrintBufferSize];
  double candidate = value;
  double r;
  for (;;) {
    print_fixed(buffer, candidate, places);
    r = std::strtod(buffer, nullptr);
    const double lowered = candidate - half;
    const double diff = r - value;
    if (!(diff > 0) || std::fabs(diff) < std::fabs(r) * tolerance || lowered == candidate) break;
    candidate = lowered;
  }
  return r;
}

double orvex_ceil(double value, double step, double tolerance) {
  const bool negated = value < 0;
  if (negated) {
    value = -value;
    step = -step;
  }
  const bool floor_mode = step < 0;
  if (floor_mode) step = -step;
  auto restore = [negated](double x) { return negated ? -x : x; };
  if (value >= step * 1e30) return restore(value);
  const double k = std::trunc(value / step);
  const double lo = k * step;
  const double hi = (k + 1) * step;
  auto negligible = [&](double d) { return std::fabs(d) < std::fabs(value) * tolerance; };
  if (negligible(hi - lo)) return restore(value);
  double result;
  if (floor_mode)
    result = (hi - value > 0 && !negligible(hi - value)) ? lo : hi;
  else
    result = (value - lo > 0 && !negligible(value - lo)) ? hi : lo;
  return restore(result);
}

double linappr(double x1, double y1, double x2, double y2, double x) {
  if (x1 == x2) return y1;
  return y1 + (x - x1) * ((y2 - y1) / (x2 - x1));
}

void buff2date(const char *text, int32_t *date) {
  if (!text || !*text || !date) return;
  const char *p = text;
  for (int i = 0; i < 3; ++i) {
    char *end = nullptr;
    const long number = std::strtol(p, &end, 10);
    date[i] = end == p ? 0 : static_cast<int32_t>(number);
    p = end;
    while (*p == '/' || *p == ' ') ++p;
  }
}

// Months outside 0 to 12 give 0, like month 0: no caller passes them, and 0 days is the value
// that makes a bad month visible rather than a read outside the table.
int32_t orvex_days_in_month(int32_t month, int32_t year) {
  static constexpr int32_t kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 12) return 0;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kMonthDays[month];
}
