// The per-tranche results string of ocmo_spstr: the items it carries (the statistics parameter
// record's scalars and the handle's tranche results, each under its item name and in its
// format) and the two directions, writing a text from the deal and reading one back into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "api/ocmo.h"
#include "api/ocmo_ccf.h"
#include "deal/record/deal.h"

// The request flags of ocmo_spstr.
enum : int32_t {
  SPSTR_FULL_RESULTS = 1,   // the three short results and the fourteen full ones
  SPSTR_PRINCIPAL = 2,      // the PRINCIPAL column and the three short results
  SPSTR_SETTLE_VARIANT = 4, // a further settlement date of the cash flows already loaded
  SPSTR_INDEX_VALUES = 8,   // one IDXVAL column per index-value node
};

// One scalar of the text: its item name and the field that carries it. The field's type gives
// the format: "%d" for int32_t, "%ld" for long, "%.14g" for double.
template <typename R>
struct spstr_item {
  const char *name;
  std::variant<int32_t R::*, long R::*, double R::*> field;
};

// The record's items, always written, in the order of the text.
extern const spstr_item<ocmot_statsparam> spstr_statsparam_items[12];
// The handle's tranche results: the three short ones, then the fourteen full ones.
extern const spstr_item<OCMO> spstr_short_results[3];
extern const spstr_item<OCMO> spstr_full_results[14];

// The text of mode 1, built in the deal's results buffer: each item is formatted at the running
// end of the text. The buffer starts at the size the caller reserves; an item that would not fit
// grows it, since a record's values may be longer than the sizing allows for.
class spstr_text {
public:
  spstr_text(std::vector<char> &buffer, int32_t &capacity);
  void put(const char *format, ...) __attribute__((format(printf, 2, 3)));
  size_t size() const { return length_; }
  char *data() { return buffer_.data(); }

private:
  std::vector<char> &buffer_;
  int32_t &capacity_;
  size_t length_ = 0;
};

// Appends "=ENV <name> <value>\n" for an item.
template <typename R>
void spstr_put_item(spstr_text &text, const R &rec, const spstr_item<R> &item);
// Stores a number read from the text into an item's field; integers are truncated.
template <typename R>
void spstr_store_value(R &rec, const spstr_item<R> &item, double value);

// A number truncated to an integer type. One out of the type's range (a text is outside input)
// gives the nearest bound instead of a conversion without a defined result.
template <typename T>
T spstr_truncate(double value) {
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (!(value >= lo)) return std::numeric_limits<T>::min();
  if (value >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Mode 1: writes the text of the handle's current statistics parameter record and results into
// the deal's results buffer and points `info->text` at it; 1 when there is no record.
int cm_spstr_write(OCMO *handle, SPSTR_INFO *info);
// Mode 2: fills the deal's statistics parameter record (or, with the settlement-date variant, a
// record appended to its chain) and the handle's results from `info->text`; 1 on failure.
int cm_spstr_read(OCMO *handle, SPSTR_INFO *info);
