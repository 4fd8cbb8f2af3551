// The value texts of loan-data (CDL) series: decoding a slot's text into its values by item
// type, and encoding a series back into text.
//
// A numeric series is a "|"-separated run of items, one per period from the first date on. An
// item is empty (missing), a number, "<" or ">" and a number (the previous value minus or plus
// it; the previous value is 0 before the first one), any of these after a repeat prefix "^n^"
// (n more periods of the same value). The previous value is the last value present, so a
// missing period between two others does not break the chain of differences.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pooldata/cdl/cdl_file.h"

namespace {

// One item of a numeric series, cut at the next "|".
struct series_item {
  bool present = false;
  double value = 0.0;
  int32_t repeat = 0;
};

// Reads the item at `p` (ended by "|" or the text's end) against the previous value.
series_item read_item(const char *p, const char *end, double previous) {
  series_item it;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '^') {
    char *after = nullptr;
    const long n = std::strtol(p + 1, &after, 10);
    if (after < end && *after == '^') {
      it.repeat = n > 0 ? static_cast<int32_t>(std::min<long>(n, INT32_MAX)) : 0;
      p = after + 1;
    }
  }
  const char sign = p < end ? *p : '\0';
  if (sign == '<' || sign == '>') ++p;
  if (p >= end) return it;
  char *after = nullptr;
  const double v = std::strtod(p, &after);
  if (after == p) return it;
  it.present = true;
  it.value = sign == '<' ? previous - v : sign == '>' ? previous + v : v;
  return it;
}

// Walks a numeric series text into `n` values; `missing` fills the periods without a value.
template <typename T> std::unique_ptr<T[]> read_series(const char *text, int32_t n, T missing) {
  auto out = std::make_unique<T[]>(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out[i] = missing;
  double previous = 0.0;
  const char *p = text;
  for (int32_t i = 0; i < n && *p;) {
    const char *bar = std::strchr(p, '|');
    const char *end = bar ? bar : p + std::strlen(p);
    const series_item it = read_item(p, end, previous);
    if (it.present) previous = it.value;
    bool usable = it.present;
    if constexpr (std::is_integral_v<T>) usable = usable && std::fabs(it.value) < INT32_MAX;
    const T v = usable ? static_cast<T>(it.value) : missing;
    for (int32_t r = 0; r <= it.repeat && i < n; ++r) out[i++] = v;
    if (!bar) break;
    p = bar + 1;
  }
  return out;
}

// Points history length + 1 entries at the "|"-separated items of the text, cutting it in place.
std::unique_ptr<char *[]> cut_items(char *text, int32_t n) {
  auto out = std::make_unique<char *[]>(static_cast<size_t>(n) + 1);
  char *p = text;
  for (int32_t i = 0; i < n && p; ++i) {
    out[i] = p;
    char *bar = std::strchr(p, '|');
    if (bar) *bar = '\0';
    p = bar ? bar + 1 : nullptr;
  }
  return out;
}

// The text of a number in a series: "%.2f" for DBL, "%d" for INT.
std::string number_text(double v, bool integral) {
  char buf[64];
  if (integral) std::snprintf(buf, sizeof buf, "%.0f", v);
  else std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Encodes `n` values (missing ones as empty items). The difference form is taken against the
// previous value as the reader will rebuild it from the text, so rounding never accumulates.
std::string write_series(const double *v, int32_t n, double missing, bool integral,
                         int32_t pack_mode) {
  std::string out;
  double previous = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out += '|';
    if (v[i] == missing) continue;
    const std::string absolute = number_text(v[i], integral);
    std::string form = absolute;
    double rebuilt = std::strtod(absolute.c_str(), nullptr);
    int32_t run = 0;
    if (pack_mode > 0) {
      while (i + run + 1 < n && v[i + run + 1] == v[i]) ++run;
      if (i > 0) {
        const double d = v[i] - previous;
        const std::string step = number_text(std::fabs(d), integral);
        std::string diff(1, d > 0 ? '>' : '<');
        diff.append(step);
        if (diff.size() < absolute.size()) {
          form = diff;
          const double s = std::strtod(step.c_str(), nullptr);
          rebuilt = d > 0 ? previous + s : previous - s;
        }
      }
    }
    if (run > 0) {
      out.push_back('^');
      out.append(std::to_string(run));
      out.push_back('^');
    }
    out.append(form);
    previous = rebuilt;
    i += run;
  }
  return out;
}

} // namespace

void cm_cdl_decode_data(cmop deal, cdl *rec, cdl_slot &slot, int32_t item) {
  if (!slot.text) return;
  const int32_t n = rec->max_n_hist;
  switch (rec->item_types[static_cast<size_t>(item)]) {
  case CDL_CHR: slot.values = std::move(slot.text); break;
  case CDL_INT: slot.values = read_series<int32_t>(slot.text.get(), n, DP_NA_INT); break;
  case CDL_DBL: {
    const char *text = slot.text.get();
    std::string plain;
    if (text[0] == '!') {
      cm_cdl_compress_dbldata(deal, text, plain, 0);
      text = plain.c_str();
    }
    slot.values = read_series<double>(text, n, DP_NA_DBL);
    break;
  }
  case CDL_STR:
    // The pointers lead into the text, which therefore stays in the slot.
    if (std::holds_alternative<std::monostate>(slot.values))
      slot.values = cut_items(slot.text.get(), n);
    return;
  default: break;
  }
  slot.text.reset();
}

std::string cm_cdl_encode_data(cmop deal, const cdl *rec, const cdl_slot &slot, int32_t item,
                               int32_t pack_mode) {
  const int32_t n = rec->max_n_hist;
  const cdl_values &v = slot.values;
  switch (rec->item_types[static_cast<size_t>(item)]) {
  case CDL_CHR:
    if (auto *text = std::get_if<std::unique_ptr<char[]>>(&v)) return text->get();
    break;
  case CDL_INT:
    if (auto *ints = std::get_if<std::unique_ptr<int32_t[]>>(&v)) {
      std::vector<double> d(ints->get(), ints->get() + n);
      return write_series(d.data(), n, DP_NA_INT, true, pack_mode);
    }
    break;
  case CDL_DBL:
    if (auto *dbls = std::get_if<std::unique_ptr<double[]>>(&v)) {
      std::string text = write_series(dbls->get(), n, DP_NA_DBL, false, pack_mode);
      if (pack_mode < 2) return text;
      std::string packed;
      cm_cdl_compress_dbldata(deal, text.c_str(), packed, 1);
      return packed;
    }
    break;
  case CDL_STR:
    if (auto *items = std::get_if<std::unique_ptr<char *[]>>(&v)) {
      // The items end where the text ran out: the first NULL entry.
      std::string text;
      for (int32_t i = 0; i < n && (*items)[i]; ++i) {
        if (i) text.push_back('|');
        text.append((*items)[i]);
      }
      return text;
    }
    break;
  default: break;
  }
  return {};
}
