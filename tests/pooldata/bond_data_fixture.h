// Bond data files for the tests: 82-byte records keyed by the bond's first 8 pool-number
// characters, the record type and the sequence number, written behind the version header in
// key order, as the reader's binary search expects them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A number without its decimal point: `decimals` implied decimals, zero-padded to `width`.
inline std::string bdc_num(double value, int width, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%0*.0f", width, value * std::pow(10.0, decimals));
  return text;
}

// One record: the key of `bond`, `type` and `seq`, then the texts at their columns.
inline std::string bdc_record(const std::string &bond, const char *type, int seq,
                              const std::vector<std::pair<int, std::string>> &fields) {
  char key[32];
  std::snprintf(key, sizeof key, "%-8.8s    C%s %02d", bond.c_str(), type, seq);
  std::string r(key);
  r.resize(80, ' ');
  for (const auto &[column, text] : fields)
    r.replace(static_cast<size_t>(column), text.size(), text);
  return r + "\r\n";
}

// The version header: a record whose first 18 bytes are zeros, then the version digits and the
// substitution digit.
inline std::string bdc_header(const char *version = "000", char substitution = '0') {
  std::string r = std::string(18, '0') + version + substitution;
  r.resize(80, ' ');
  return r + "\r\n";
}

// A file: the header, then the records sorted by key.
inline std::string bdc_file(std::vector<std::string> records,
                            const std::string &header = bdc_header()) {
  std::sort(records.begin(), records.end());
  std::string bytes = header;
  for (const std::string &r : records) bytes += r;
  return bytes;
}

// The records of a domestic US bond: the coupon (percent), dated, first coupon and maturity
// dates, day-count letter '1' (30/360), two coupons a year (frequency code "2"), one million
// issued and outstanding (the data carry domestic sizes in hundredths), and a rating.
inline std::vector<std::string> bdc_us_bond(const std::string &bond, double coupon,
                                            const char *dated, const char *first,
                                            const char *last_regular, const char *maturity) {
  return {
      bdc_record(bond, "B0", 1,
                 {{18, bdc_num(coupon, 12, 5)}, {30, "1"}, {32, "1"}, {34, maturity},
                  {43, dated}, {51, first}, {59, last_regular}}),
      bdc_record(bond, "B1", 1, {}),
      bdc_record(bond, "D0", 1, {{18, "TEST BOND"}}),
      bdc_record(bond, "D1", 1, {{18, "USA"}, {21, "C"}, {43, "2"}}),
      bdc_record(bond, "D2", 1, {{18, dated}, {26, bdc_num(100000000.0, 14, 0)}}),
      bdc_record(bond, "D3", 1, {{20, bdc_num(100000000.0, 14, 0)}}),
      bdc_record(bond, "R1", 1, {{18, "SPLT"}, {22, dated}, {30, "AA+"}}),
  };
}
