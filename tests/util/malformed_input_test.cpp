// Random and mutated bad input for the utilities that read text, files, buffers and caller
// arguments from outside: LZ4 frames (cut at every length, flipped, concatenated, with garbage
// or skippable frames around them), text dates, integer date layouts, serial day numbers and
// the day and month walks at and past the ends of their range, day counts, coupon stepping and
// business days with odd frequencies, counts and holiday lists, the bond calculator's price
// texts and rate conversions, security-identifier check digits, the hash table, word splitting,
// the sorts and value clusters under inconsistent comparisons and keys that are no numbers,
// path building, name folding and alternate paths, the text tools, the vector of texts,
// checksums and digit encodings, control-record lines, file signatures and the byte
// substitution. Every case checks that the outcome is either the right result (against an
// independent model where one is cheap: std::chrono for calendars, step-by-step restatements of
// the walks, a map for the hash table, the published check-digit rules) or a clean error through
// the utility's own error path, reported no later than the call that ends the data; the
// sanitizer build checks that nothing reads or writes out of bounds, overflows or leaks, and the
// running time that nothing walks for as long as a count is large. Seeds are fixed, so a failure
// repeats.
#include <gtest/gtest.h>
#include <lz4frame.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/error_sink.h"
#include "support/holiday_calendar.h"
#include "support/tracking_hook.h"
#include "util/alt_paths.h"
#include "util/bond_calc.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/check_digits.h"
#include "util/clusters.h"
#include "util/coupon_dates.h"
#include "util/crc32.h"
#include "util/date_layouts.h"
#include "util/daycount.h"
#include "util/deal_daycount.h"
#include "util/file_signature.h"
#include "util/hash_table.h"
#include "util/lists.h"
#include "util/lz4_input.h"
#include "util/paths.h"
#include "util/scramble.h"
#include "util/serial_days.h"
#include "util/sort.h"
#include "util/strvec.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace {

using Rng = std::mt19937;

int32_t pick(Rng &gen, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(gen);
}

// An int32 drawn mostly near the values that break arithmetic: 0, the ends of the type, the
// ends of the date ranges, and otherwise anywhere.
int32_t edgy_int(Rng &gen) {
  static const int32_t edges[] = {0,
                                  1,
                                  -1,
                                  12,
                                  13,
                                  31,
                                  32,
                                  99,
                                  100,
                                  1231,
                                  19000101,
                                  21991231,
                                  99999999,
                                  INT32_MAX,
                                  INT32_MIN,
                                  INT32_MAX - 1,
                                  INT32_MIN + 1,
                                  2147483,
                                  -2147483,
                                  5881610};
  switch (pick(gen, 0, 3)) {
  case 0: return edges[pick(gen, 0, std::size(edges) - 1)];
  case 1:
    return static_cast<int32_t>(int64_t{edges[pick(gen, 0, std::size(edges) - 1)]} +
                                pick(gen, -3, 3) / 2);
  case 2: return pick(gen, -100000, 100000);
  default: return static_cast<int32_t>(gen());
  }
}

// ---- Calendar model: serial day numbers through std::chrono ----

struct Ymd {
  int32_t y, m, d;
};

// Serial day number of a real date (1 is 1 January 1900), from the standard library's calendar.
int32_t model_serial(int32_t y, int32_t m, int32_t d) {
  using namespace std::chrono;
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days base{year{1899} / December / 31};
  return static_cast<int32_t>((day - base).count());
}

Ymd random_date(Rng &gen, int32_t first_year, int32_t last_year) {
  const int32_t y = pick(gen, first_year, last_year), m = pick(gen, 1, 12);
  return {y, m, pick(gen, 1, orvex_daysmon(m, 1, y))};
}

int32_t packed(const Ymd &d) { return d.y * 10000 + d.m * 100 + d.d; }

// ---- LZ4 frames through the input layer ----

struct FrameKind {
  LZ4F_blockSizeID_t block_size;
  bool linked;
  bool content_checksum;
  bool block_checksum;
};

std::string compress_frame(const std::string &data, const FrameKind &kind) {
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.blockSizeID = kind.block_size;
  prefs.frameInfo.blockMode = kind.linked ? LZ4F_blockLinked : LZ4F_blockIndependent;
  prefs.frameInfo.contentChecksumFlag =
      kind.content_checksum ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
  prefs.frameInfo.blockChecksumFlag =
      kind.block_checksum ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
  prefs.frameInfo.contentSize = data.size();
  std::string frame(LZ4F_compressFrameBound(data.size(), &prefs), '\0');
  const size_t n = LZ4F_compressFrame(frame.data(), frame.size(), data.data(), data.size(), &prefs);
  EXPECT_FALSE(LZ4F_isError(n));
  frame.resize(n);
  return frame;
}

// Deal-file-like text, compressible but with some randomness.
std::string sample_text(size_t bytes, Rng &gen) {
  std::string s;
  while (s.size() < bytes)
    s += "POOL " + std::to_string(gen() % 997) + " BAL " + std::to_string(gen()) + "\n";
  s.resize(bytes);
  return s;
}

struct LayerOutcome {
  int compressed = -1;
  std::string data;
  std::vector<std::string> errors;
  size_t errors_at_end = 0; // errors reported when a read first delivered 0 bytes
};

// Reads the file image through the layer in reads of random sizes until a read delivers 0, and
// checks that every later read delivers 0 too.
LayerOutcome read_image(std::string image, Rng &gen) {
  LayerOutcome out;
  if (image.empty()) image.push_back('\n'); // fmemopen refuses an empty buffer
  FILE *fp = fmemopen(image.data(), image.size(), "rb");
  if (!fp) return out;
  ErrorSink sink;
  orvexsys_lz4_state *state = nullptr;
  out.compressed = orvexsys_lz4_init(fp, &state, &sink.ctx);
  if (out.compressed == 1) {
    EXPECT_NE(state, nullptr);
    static std::vector<char> buf(70000); // one buffer for every read of the tests
    for (;;) {
      const size_t size = pick(gen, 1, 3), count = pick(gen, 1, 70000 / 3);
      const size_t got = orvexsys_lz4_fread(buf.data(), size, count, fp, state, &sink.ctx, nullptr);
      EXPECT_LE(got, size * count);
      if (got == 0) break;
      out.data.append(buf.data(), got);
    }
    out.errors_at_end = sink.messages.size();
    EXPECT_EQ(orvexsys_lz4_fread(buf.data(), 1, 100, fp, state, &sink.ctx, nullptr), 0u);
    orvexsys_lz4_free(&state, &sink.ctx);
  } else {
    EXPECT_EQ(state, nullptr);
  }
  std::fclose(fp);
  out.errors = sink.messages;
  return out;
}

bool is_prefix(const std::string &part, const std::string &whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

const char kLz4ErrorPrefix[] = "Error decompressing LZ4 file - ";

// An error is one message of the layer's own text, reported no later than the read that ends
// the data: a reader that stops at the first empty read must learn of it.
void expect_clean_error(const LayerOutcome &r, const std::string &what) {
  ASSERT_EQ(r.errors.size(), 1u) << what;
  EXPECT_EQ(r.errors_at_end, 1u) << what << ": the end of the data came before the error";
  EXPECT_EQ(r.errors[0].rfind(kLz4ErrorPrefix, 0), 0u) << what << ": " << r.errors[0];
}

// A frame cut at every length: the layer delivers a prefix of the data and reports the cut,
// except where the cut falls exactly at the end of a frame.
TEST(MalformedLz4, TruncatedAtEveryLength) {
  Rng gen(101);
  const std::string small = sample_text(900, gen);
  const std::string big = sample_text(100000, gen);
  const FrameKind plain_kind{LZ4F_max64KB, false, true, false};
  const FrameKind linked_kind{LZ4F_max64KB, true, false, true};
  struct Case {
    std::string prefix; // '$' text line in front, delivered without its '$'
    std::vector<std::string> parts;
    FrameKind kind;
    int step; // cut lengths tried: every step-th
    const char *reason;
  };
  const Case cases[] = {
      {"", {small}, plain_kind, 1, "one small frame"},
      {"$HDR 2005\n", {small}, plain_kind, 3, "small frame behind a text line"},
      {"", {small, small.substr(0, 77)}, linked_kind, 2, "two frames, block checksums"},
      {"", {big}, plain_kind, 1499, "two blocks of 64 KB"},
      {"", {""}, plain_kind, 1, "a frame of no data"},
  };
  for (const Case &c : cases) {
    std::string file = c.prefix, expected = c.prefix.empty() ? "" : c.prefix.substr(1);
    std::vector<size_t> frame_ends;
    for (const std::string &part : c.parts) {
      file += compress_frame(part, c.kind);
      expected += part;
      frame_ends.push_back(file.size());
    }
    const size_t magic_end = c.prefix.size() + 4;
    for (size_t cut = 0; cut <= file.size(); cut += (cut < magic_end + 64 ? 1 : c.step)) {
      const LayerOutcome r = read_image(file.substr(0, cut), gen);
      const std::string what = std::string(c.reason) + ", cut at " + std::to_string(cut);
      if (cut < magic_end) {
        EXPECT_EQ(r.compressed, 0) << what;
        continue;
      }
      ASSERT_EQ(r.compressed, 1) << what;
      EXPECT_TRUE(is_prefix(r.data, expected)) << what;
      const bool at_frame_end =
          std::find(frame_ends.begin(), frame_ends.end(), cut) != frame_ends.end();
      if (at_frame_end) {
        EXPECT_TRUE(r.errors.empty()) << what;
      } else {
        expect_clean_error(r, what);
      }
    }
    const LayerOutcome whole = read_image(file, gen);
    EXPECT_TRUE(whole.data == expected) << c.reason;
    EXPECT_TRUE(whole.errors.empty()) << c.reason;
  }
}

// Single flipped bytes anywhere in frames that carry a content checksum: either the bytes come
// out right, or the damage is reported. Undetected damage is impossible there, so a flip that
// goes unreported must leave the data as it was.
TEST(MalformedLz4, FlippedBytesAreReportedOrHarmless) {
  Rng gen(202);
  const FrameKind kinds[] = {
      {LZ4F_max64KB, false, true, false},
      {LZ4F_max64KB, true, true, true},
      {LZ4F_max256KB, false, true, true},
  };
  for (const FrameKind &kind : kinds) {
    const std::string data = sample_text(pick(gen, 1, 140000), gen);
    const std::string frame = compress_frame(data, kind);
    for (int trial = 0; trial < 160; ++trial) {
      std::string bad = frame;
      const size_t at = trial < 40 ? trial % frame.size() : gen() % frame.size();
      bad[at] = static_cast<char>(bad[at] ^ static_cast<char>(pick(gen, 1, 255)));
      const LayerOutcome r = read_image(bad, gen);
      const std::string what =
          "flip at " + std::to_string(at) + " of " + std::to_string(frame.size());
      if (at < 4) {
        EXPECT_EQ(r.compressed, 0) << what;
        continue;
      }
      ASSERT_EQ(r.compressed, 1) << what;
      // Never more than the frame could hold: its data plus at most one damaged block.
      EXPECT_LE(r.data.size(), data.size() + 256 * 1024) << what;
      if (r.errors.empty()) {
        EXPECT_TRUE(r.data == data) << what << ": damage delivered without a report";
      } else {
        expect_clean_error(r, what);
      }
    }
  }
}

// What may follow or precede a frame: more frames, skippable frames, garbage, and a '$' line
// that is not what it seems.
TEST(MalformedLz4, WhatSurroundsTheFrame) {
  Rng gen(303);
  const FrameKind kind{LZ4F_max64KB, false, true, false};
  const std::string a = sample_text(5000, gen), b = sample_text(70000, gen);
  const std::string fa = compress_frame(a, kind), fb = compress_frame(b, kind);
  // Blocks larger than the layer's 64 KB output buffer, with and without block checksums.
  const std::string big = sample_text(300000, gen);
  const std::string fc = compress_frame(big, {LZ4F_max4MB, true, true, true});
  const std::string fd = compress_frame(big, {LZ4F_max1MB, false, false, false});
  // A skippable frame: magic 0x184D2A50 to 0x184D2A5F, a 4-byte size, then that many bytes.
  const std::string skippable = std::string("\x50\x2A\x4D\x18\x05\0\0\0", 8) + "hello";
  struct Case {
    std::string file;
    int compressed;
    std::string expected; // the data delivered in full
    bool error;
    const char *reason;
  };
  const Case cases[] = {
      {fa + fb, 1, a + b, false, "two frames"},
      {fa + fb + fa, 1, a + b + a, false, "three frames"},
      {fa + skippable + fb, 1, a + b, false, "a skippable frame between two frames"},
      {fc + fd, 1, big + big, false, "blocks of 4 MB and 1 MB"},
      {fc.substr(0, fc.size() - 9), 1, big, true, "a 4 MB block cut short"},
      {fa + "garbage after the frame", 1, a, true, "text after the frame"},
      {fa + "xy", 1, a, true, "two bytes after the frame"},
      {fa + std::string(4, '\0'), 1, a, true, "zeros after the frame"},
      {fa + fb.substr(0, 4), 1, a, true, "a second frame of its magic alone"},
      {"$" + fa, 0, "", false, "a '$' line with no line feed before the frame"},
      {"$\n" + fa, 1, "\n" + a, false, "a '$' line of nothing"},
      {"$a\r\n" + fa, 1, "a\r\n" + a, false, "a '$' line ending in CR LF"},
      {"$a\n$b\n" + fa, 0, "", false, "two '$' lines"},
      {std::string("\x04\x22\x4D\x18", 4), 1, "", true, "the magic number alone"},
      {std::string("\x04\x22\x4D\x18", 4) + std::string(3000, '\xff'), 1, "", true,
       "the magic number and high bytes"},
  };
  for (const Case &c : cases) {
    const LayerOutcome r = read_image(c.file, gen);
    EXPECT_EQ(r.compressed, c.compressed) << c.reason;
    if (r.compressed != 1) continue;
    if (c.error) {
      expect_clean_error(r, c.reason);
      EXPECT_TRUE(is_prefix(r.data, c.expected)) << c.reason;
    } else {
      EXPECT_TRUE(r.errors.empty()) << c.reason;
      EXPECT_TRUE(r.data == c.expected) << c.reason;
    }
  }
}

// Random bytes behind a valid magic number and header never get further than an error.
TEST(MalformedLz4, RandomBodiesBehindAValidHeader) {
  Rng gen(404);
  const FrameKind kind{LZ4F_max64KB, false, true, false};
  const std::string header = compress_frame("x", kind).substr(0, 7);
  for (int trial = 0; trial < 300; ++trial) {
    std::string body(pick(gen, 0, 3000), '\0');
    for (char &ch : body)
      ch = static_cast<char>(gen());
    const LayerOutcome r = read_image(header + body, gen);
    ASSERT_EQ(r.compressed, 1);
    EXPECT_LE(r.data.size(), 64u * 1024u * 2);
    if (!r.errors.empty()) expect_clean_error(r, "random body");
  }
}

// ---- Text dates ----

struct CdateOutcome {
  int32_t date;
  std::vector<std::string> errors;
};

CdateOutcome read_cdate(const std::string &text) {
  ErrorSink sink;
  const int32_t date = orvexsys_cdate(text.c_str(), &ErrorSink::fcn, &sink);
  return {date, sink.messages};
}

// A date is given back, or refused with the one message that names the first 11 characters.
void expect_cdate(const std::string &text, int32_t expected, const char *reason) {
  const CdateOutcome r = read_cdate(text);
  EXPECT_EQ(r.date, expected) << reason << ": \"" << text << '"';
  if (expected != 0) {
    EXPECT_TRUE(r.errors.empty()) << reason;
  } else {
    ASSERT_EQ(r.errors.size(), 1u) << reason << ": \"" << text << '"';
    EXPECT_EQ(r.errors[0], ORVEXSYS_CDATE_ERROR + text.substr(0, 11)) << reason;
  }
}

TEST(MalformedDates, CdateRefusesWhatIsNotADate) {
  struct Case {
    const char *text;
    int32_t expected;
    const char *reason;
  };
  const Case cases[] = {
      {"05-JAN-2005", 20050105, "the usual form"},
      {"5-jan-2005", 20050105, "one-digit day, lower-case month"},
      {"31-Feb-2005", 20050231, "the day is not checked against the month"},
      {"00-JAN-2005", 0, "day 0"},
      {"32-JAN-2005", 0, "day 32"},
      {"05-JAN-1899", 0, "year before 1900"},
      {"05-JAN-3001", 0, "year after 3000"},
      {"05-JAN-3000", 30000105, "last year"},
      {"05-JAN-205", 0, "three-digit year"},
      {"05-JAN-02005", 0, "five-digit year, too long a text too"},
      {"05-JANU-2005", 0, "long month name"},
      {"05-JA-2005", 0, "short month name"},
      {"05-XYZ-2005", 0, "unknown month"},
      {"05JAN2005", 0, "no separators"},
      {"05 JAN 2005", 0, "spaces for separators"},
      {"05-JAN-2005X", 0, "trailing text"},
      {"05-JAN-2005-1", 0, "a fourth field"},
      {"05-JAN-2005-", 0, "a trailing separator"},
      {"-05-JAN-2005", 0, "a leading separator"},
      {"5-JAN-2005-", 20050105, "a separator at the very end makes no fourth field"},
      {"-5-JAN-2005", 20050105, "one separator before the day is passed over"},
      {"+5-JAN-2005", 0, "a signed day"},
      {"05-JAN--200", 0, "a signed year"},
      {"0000005-JAN", 0, "overlong day and no year"},
      {"", 0, "empty text"},
      {"-", 0, "a separator alone"},
      {"\xff\xfe-JAN-2005", 0, "high bytes for the day"},
      {"05-\xc9\xc1\xce-2005", 0, "high bytes for the month"},
  };
  for (const Case &c : cases)
    expect_cdate(c.text, c.expected, c.reason);
}

// Random mutations of good text dates: the result is the date a strict reading gives, or a
// refusal; a result is never outside the ranges.
TEST(MalformedDates, CdateMutations) {
  Rng gen(505);
  const char *months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string alphabet = "0123456789-JANFEBxyz +\xff\t";
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t day = pick(gen, 1, 31), month = pick(gen, 1, 12), year = pick(gen, 1900, 3000);
    char good[16];
    std::snprintf(good, sizeof good, "%02d-%s-%04d", day, months[month - 1], year);
    std::string text = good;
    const int edits = pick(gen, 0, 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = gen() % (text.size() + 1);
      switch (pick(gen, 0, 2)) {
      case 0: text.insert(at, 1, alphabet[gen() % alphabet.size()]); break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        if (at < text.size()) text[at] = alphabet[gen() % alphabet.size()];
      }
    }
    const CdateOutcome r = read_cdate(text);
    if (r.date == 0) {
      ASSERT_EQ(r.errors.size(), 1u) << text;
      EXPECT_EQ(r.errors[0], ORVEXSYS_CDATE_ERROR + text.substr(0, 11));
      continue;
    }
    EXPECT_TRUE(r.errors.empty()) << text;
    EXPECT_GE(r.date % 100, 1) << text;
    EXPECT_LE(r.date % 100, 31) << text;
    EXPECT_GE(r.date / 100 % 100, 1) << text;
    EXPECT_LE(r.date / 100 % 100, 12) << text;
    EXPECT_GE(r.date / 10000, 1900) << text;
    EXPECT_LE(r.date / 10000, 3000) << text;
    if (text == good) {
      EXPECT_EQ(r.date, year * 10000 + month * 100 + day) << text;
    }
  }
}

// ---- Integer dates and serial day numbers ----

// Serial numbers and dates agree with the standard library's proleptic Gregorian calendar over
// the years a yyyymmdd integer can hold, both ways.
TEST(MalformedDates, SerialsAgreeWithTheStandardCalendar) {
  Rng gen(606);
  for (int trial = 0; trial < 2500; ++trial) {
    const Ymd d = random_date(gen, 1, 9999);
    const int32_t serial = orvex_mdy2jul(d.m, d.d, d.y);
    ASSERT_EQ(serial, model_serial(d.y, d.m, d.d)) << packed(d);
    int32_t m = 0, dd = 0, y = 0;
    orvex_jul2mdy(serial, &m, &dd, &y);
    ASSERT_EQ(y * 10000 + m * 100 + dd, packed(d));
    if (d.y >= 100) {
      EXPECT_EQ(conv_julian_to_yyyymmdd(serial), packed(d));
    }
    EXPECT_EQ(orvex_dayweek(serial), orvex_dayweek(model_serial(d.y, d.m, d.d)));
    if (d.y >= 1970 && d.y <= 2199) {
      EXPECT_EQ(conv_yyyymmdd_to_julian(packed(d)), serial);
    }
  }
}

// Every 32-bit serial, the ends of the type included, converts to a date that converts back
// to the same serial.
TEST(MalformedDates, ExtremeSerialsRoundTrip) {
  Rng gen(607);
  std::vector<int32_t> serials = {INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, 0,      -1,
                                  1,         -693960,       -693961,   2958465,       2958466};
  for (int i = 0; i < 2000; ++i)
    serials.push_back(edgy_int(gen));
  for (int32_t serial : serials) {
    int32_t m = 0, d = 0, y = 0;
    orvex_jul2mdy(serial, &m, &d, &y);
    EXPECT_GE(m, 1) << serial;
    EXPECT_LE(m, 12) << serial;
    EXPECT_EQ(orvex_mdy2jul(m, d, y), serial) << serial;
    EXPECT_EQ(orvex_dayweek(serial), ((serial % 7) + 7) % 7) << serial;
  }
}

// Days in the month by the Gregorian rules; 0 for a month outside 1-12.
int32_t model_month_length(int32_t month, int32_t year) {
  static const int32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = year >= 1 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Fields at the ends of the type: the serial functions, comparisons and validity checks give an
// answer for any three integers.
TEST(MalformedDates, ExtremeFieldsGiveAnAnswer) {
  Rng gen(608);
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t m = edgy_int(gen), d = edgy_int(gen), y = edgy_int(gen);
    const int32_t valid = orvex_vaiddat(m, d, y);
    if (valid) {
      EXPECT_EQ(orvex_mdy2jul(m, d, y), model_serial(y, m, d));
    }
    // No validation: the serial moves with the day, in the low 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(orvex_mdy2jul(m, d, y)) -
                  static_cast<uint32_t>(orvex_mdy2jul(m, 1, y)),
              static_cast<uint32_t>(d) - 1u)
        << m << "/" << d << "/" << y;
    const int32_t length = orvex_daysmon(m, d, y);
    EXPECT_EQ(length, model_month_length(m, y)) << m << "/" << y;
    EXPECT_EQ(orvex_endmont(m, d, y), d >= 28 && d == length ? 1 : 0);
    const int32_t le = mbs_cmp_date(m, d, y, d, m, y, MBS_CMP_LE);
    EXPECT_TRUE(le == 0 || le == 1);
    EXPECT_EQ(mbs_cmp_date(m, d, y, m, d, y, MBS_CMP_LE), 1) << "a date is at or before itself";
    const int32_t lt = orvexsys_datecmp_LT(m, d, y, y, m, d);
    EXPECT_TRUE(lt == 0 || lt == 1);
    EXPECT_EQ(orvexsys_datecmp_LT(m, d, y, m, d, y), 0) << "a date is not before itself";
    const int32_t v = edgy_int(gen);
    EXPECT_EQ(valid_yyyymmdd(v) == 1, v % 100 >= 1 && v % 100 <= 31 && v / 100 % 100 >= 1 &&
                                          v / 100 % 100 <= 12 && v / 10000 >= 1970 &&
                                          v / 10000 <= 2199)
        << v;
    if (!valid_yyyymmdd(v)) {
      EXPECT_EQ(conv_yyyymmdd_to_julian(v), 0) << v;
    }
    const int32_t vd = v % 100, vm = v / 100 % 100, vy = v / 10000;
    EXPECT_EQ(valid_yyyymmdd_format(v) == 1,
              v == 0 || v == 99999999 ||
                  (vd >= 1 && vd <= 31 && vm >= 1 && vm <= 12 && vy >= 1900 && vy <= 9999))
        << v;
    const bool short_month = vm == 2 || vm == 4 || vm == 6 || vm == 9 || vm == 11;
    EXPECT_EQ(valid_yyyymmdd_with_31(v) == 1, valid_yyyymmdd(v) == 1 && !(short_month && vd == 31))
        << v;
    if (vy >= 1) {
      const int32_t month_length = model_month_length(vm, vy);
      const bool lowered = vd >= 29 && month_length > 0 && vd > month_length;
      EXPECT_EQ(conv_to_valid_yyyymmdd(v), lowered ? v - vd + month_length : v) << v;
    }
  }
}

// Layout conversions: a date of the two-digit-year window survives a trip through every layout
// that keeps its fields, and any value in any layout code gives an answer.
TEST(MalformedDates, LayoutConversions) {
  Rng gen(609);
  for (int trial = 0; trial < 2000; ++trial) {
    const Ymd d = random_date(gen, 1971, 2070);
    const int32_t date = packed(d);
    struct Trip {
      int32_t layout;
      int32_t expected;
    };
    const Trip trips[] = {
        {DATE_MMYYDD, date},           {DATE_YYYYMMDD, date},
        {DATE_MMYY, date - d.d + 1},   {DATE_MMDDYY, date},
        {DATE_YYMM, date - d.d + 1},   {DATE_MMDDYYYY, date},
        {DATE_YYYYMM, date - d.d + 1}, {DATE_YYMMDD, date},
        {DATE_MMYYYY, date - d.d + 1}, {DATE_YYYY, d.y * 10000 + 101},
        {DATE_YY, d.y * 10000 + 101},
    };
    for (const Trip &t : trips) {
      const int32_t there = orvexsys_date_convert(date, DATE_YYYYMMDD, t.layout);
      EXPECT_EQ(orvexsys_date_convert(there, t.layout, DATE_YYYYMMDD), t.expected)
          << date << " through layout " << t.layout;
    }
    EXPECT_EQ(orvexsys_date_convert(orvex_mdy2jul(d.m, d.d, d.y), DATE_SERIAL, DATE_YYYYMMDD),
              date);
    const int32_t v = edgy_int(gen), from = pick(gen, -1, 13), to = pick(gen, -1, 13);
    const int32_t out = orvexsys_date_convert(v, from, to);
    if (from < 1 || from > 12 || to < 1 || to > 11) {
      EXPECT_EQ(out, 0);
    }
  }
}

// Month and day arithmetic on yyyymmdd integers agrees with the standard calendar inside the
// range, in both directions and for equal dates.
TEST(MalformedDates, DayAndMonthArithmetic) {
  Rng gen(610);
  for (int trial = 0; trial < 1500; ++trial) {
    const Ymd a = random_date(gen, 1901, 2400), b = random_date(gen, 1901, 2400);
    const int32_t pa = packed(a), pb = packed(b);
    const int32_t diff = model_serial(a.y, a.m, a.d) - model_serial(b.y, b.m, b.d);
    EXPECT_EQ(days_diff_yyyymmdd(pa, pb), diff);
    EXPECT_EQ(days_diff_yyyymmdd(pb, pa), -diff);
    EXPECT_EQ(days_diff_yyyymmdd(pa, pa), 0);
    EXPECT_EQ(add_yyyymmdd_cal(pb, diff), pa);
    const int32_t months = (a.y - b.y) * 12 + (a.m - b.m);
    EXPECT_EQ(modiff_yyyymmdd(pa, pb), months) << pa << " " << pb;
    EXPECT_EQ(modiff_yyyymmdd(pb, pa), -months) << pa << " " << pb;
    const int32_t shifted = addmo_yyyymmdd(pb, months);
    EXPECT_EQ(shifted / 100, pa / 100) << pb << " + " << months;
    EXPECT_EQ(shifted % 100, b.d);
    int32_t y = b.y, m = b.m, dd = b.d;
    add_yyyy_mm_dd_cal(&y, &m, &dd, diff);
    EXPECT_EQ(y * 10000 + m * 100 + dd, pa) << pb << " + " << diff << " days";
  }
}

// Whatever integers reach the date arithmetic, it answers without overflowing.
TEST(MalformedDates, ArithmeticOnExtremeValues) {
  Rng gen(611);
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t v = edgy_int(gen), w = edgy_int(gen);
    const int32_t small = pick(gen, -5000, 5000);
    const std::string what = std::to_string(v) + ", " + std::to_string(w);
    // Any value gives an answer; where the value is a date of its layout (years from 100: below,
    // a year is read as two digits) the answer is checked against the date's own arithmetic.
    const int32_t vd = v % 100, vm = v / 100 % 100, vy = v / 10000;
    const bool real_date = v > 0 && vm >= 1 && vm <= 12 && vd >= 1 &&
                           vd <= model_month_length(vm, vy) && vy >= 100;
    const bool real_yymm = v >= 0 && v % 100 >= 1 && v % 100 <= 12;
    // Update-file months: the first of the month; months between them change sign with order.
    const int32_t first = conv_yymm_to_yyyymmdd(v % 10000);
    if (real_yymm) {
      EXPECT_EQ(first % 10000, v % 100 * 100 + 1) << what << ": " << first;
      EXPECT_EQ(orvexsys_yymm_diff(orvexsys_yymm_addmo(v % 10000, 1), v % 10000), 1) << what;
    }
    EXPECT_EQ(orvexsys_yymm_diff(v % 10000, v % 10000), 0) << what;
    EXPECT_EQ(orvexsys_yymm_diff(v % 10000, w % 10000), -orvexsys_yymm_diff(w % 10000, v % 10000))
        << what;
    const int32_t later = orvexsys_yymm_addmo(v, w);
    EXPECT_EQ(later, conv_yyyymmdd_to_yymm(addmo_yyyymmdd(conv_yymm_to_yyyymmdd(v), w))) << what;
    // Running month counts: the three layouts of one month agree, and a count comes back.
    if (v >= 0) {
      const int32_t yy = v % 100, mm = v / 100 % 100, dd = v / 10000 % 100;
      EXPECT_EQ(month_calc(mm * 100 + yy), month_calc_yymm(yy * 100 + mm)) << what;
      EXPECT_EQ(month_calc_mmddyy(mm * 10000 + dd * 100 + yy), month_calc(mm * 100 + yy)) << what;
      const int32_t month_start = conv_yyyymmdd(v);
      if (month_start != 0) {
        EXPECT_EQ(yyyymmdd_calc(month_start), v) << what;
        EXPECT_EQ(month_start % 100, 1) << what;
      }
      const int32_t yymm = conv_mon_yymm(v);
      EXPECT_TRUE(yymm >= 0 && yymm < 10000) << what << ": " << yymm;
      EXPECT_EQ(((month_calc_yymm(yymm) % 12) + 12) % 12, v % 12) << what;
    }
    // Months: the day of month stays; the made-valid form keeps the month and lowers the day.
    const int32_t moved = addmo_yyyymmdd(v, small);
    if (real_date && moved > 0) {
      EXPECT_EQ(moved % 100, v % 100) << what;
      EXPECT_EQ(modiff_yyyymmdd(moved, v), small) << what;
    }
    const int32_t moved_far = addmo_yyyymmdd(v, w), valid_far = addmo_yyyymmdd_valid(v, w);
    EXPECT_EQ(valid_far, conv_to_valid_yyyymmdd(moved_far)) << what;
    EXPECT_EQ(conv_to_valid_yyyymmdd(valid_far), valid_far) << what << ": made valid once";
    const int32_t thirty = add_yyyymmdd_valid(v, w);
    EXPECT_EQ(conv_to_valid_yyyymmdd(thirty), thirty) << what << ": a real day of its month";
    EXPECT_EQ(modiff_yyyymmdd(v, w), -modiff_yyyymmdd(w, v)) << what;
    EXPECT_EQ(modiff_yyyymmdd(v, v), 0) << what;
    // Calendar days: 0 (no date) or a date that far away; differences change sign with order.
    const int32_t shifted = add_yyyymmdd_cal(v, small);
    if (real_date && shifted != 0) {
      EXPECT_EQ(days_diff_yyyymmdd(shifted, v), small) << what << ": " << shifted;
    }
    EXPECT_EQ(days_diff_yyyymmdd(v, w), -days_diff_yyyymmdd(w, v)) << what;
    char out[20];
    for (int32_t layout = -1; layout <= 11; ++layout) {
      std::memset(out, 0, sizeof out);
      fmt_yyyymmdd(out, v, layout);
      EXPECT_LT(std::strlen(out), sizeof out);
    }
  }
}

// Counts of days at the ends of the type: the calendar-day and 30/360 additions give a date, or
// 0 when no yyyymmdd integer can hold the result, and the in-place walk ends in a real day.
TEST(MalformedDates, AdditionsOfAnyCount) {
  struct Case {
    int32_t date, days;
    bool representable;
    const char *reason;
  };
  const Case cases[] = {
      {20050131, INT32_MAX, false, "the largest count"},
      {20050131, INT32_MIN, false, "the smallest count"},
      {21991231, 50000000, true, "far, but inside what yyyymmdd holds"},
      {19000101, -50000000, true, "far before year 1, a negative yyyymmdd"},
      {19000101, -600000, true, "back to the third century"},
      {20040229, 40000000, true, "from a leap day, many 400-year cycles on"},
      {2147481231, 1, false, "one day past the largest yyyymmdd integer"},
  };
  for (const Case &c : cases) {
    const int32_t sum = add_yyyymmdd_cal(c.date, c.days);
    EXPECT_EQ(sum != 0, c.representable) << c.reason << ": " << sum;
    int32_t y = c.date / 10000, m = c.date / 100 % 100, d = c.date % 100;
    add_yyyy_mm_dd_cal(&y, &m, &d, c.days);
    EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= orvex_daysmon(m, 1, y)) << c.reason;
    if (c.representable && sum > 0) {
      EXPECT_EQ(days_diff_yyyymmdd(sum, c.date), c.days) << c.reason;
      EXPECT_EQ(y * 10000 + m * 100 + d, sum) << c.reason << ": the month walk";
    }
    int32_t fy = y, fm = m, fd = d;
    add_yyyymmdd_standard(0, c.days, 1, 0, &fy, &fm, &fd);
    EXPECT_TRUE(fm >= 1 && fm <= 12 && fd >= 1 && fd <= 30) << c.reason;
    const int32_t thirty = add_yyyymmdd_valid(c.date, c.days);
    EXPECT_EQ(conv_to_valid_yyyymmdd(thirty), thirty) << c.reason << ": a real day of its month";
  }
}

// The 30/360 addition of any count moves the date by exactly that many 30/360 days.
TEST(MalformedDates, ThirtyDayAdditionsOfAnyCount) {
  Rng gen(612);
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t y0 = pick(gen, 1900, 2500), m0 = pick(gen, 1, 12), d0 = pick(gen, 1, 28);
    const int32_t n = pick(gen, 0, 1) ? pick(gen, -2000, 2000) : pick(gen, -400000000, 400000000);
    int32_t y = y0, m = m0, d = d0;
    add_yyyymmdd_standard(0, n, 0, 0, &y, &m, &d);
    ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 30) << n;
    EXPECT_EQ((int64_t{y} - y0) * 360 + (m - m0) * 30 + (d - d0), n)
        << y0 << "/" << m0 << "/" << d0 << " + " << n;
  }
}

// The two walks restated one step at a time, rule by rule: the 30/360 walk (forward: a 31st is
// the 30th, with the month-end flag a February end too; back: a 31st that lands on a 30th counts
// again as the 30th) and the calendar walk over month lengths, months outside 1-12 having no
// days.
void model_thirty_walk(int64_t n, int32_t month_end, int64_t &y, int64_t &m, int64_t &d) {
  if (n == 0) return;
  if (n > 0) {
    if (month_end && m == 2 && d >= (orvex_leapyear(static_cast<int32_t>(y)) ? 29 : 28)) d = 30;
    if (d == 31) d = 30;
    d += n;
    while (d > 30) {
      d -= 30;
      if (++m > 12) m = 1, ++y;
    }
    return;
  }
  const int64_t y0 = y, m0 = m, start = d;
  for (int pass = 0; pass < 2; ++pass) {
    y = y0, m = m0, d = (pass == 0 ? start : 30) + n;
    while (d < 1) {
      d += 30;
      if (--m < 1) m = 12, --y;
    }
    if (!(start == 31 && d == 30)) break;
  }
}

void model_calendar_walk(int64_t days, int64_t &y, int64_t &m, int64_t &d) {
  auto length = [](int64_t month, int64_t year) {
    return month >= 1 && month <= 12
               ? orvex_daysmon(static_cast<int32_t>(month), 1, static_cast<int32_t>(year))
               : 0;
  };
  d += days;
  if (days >= 0) {
    while (days != 0 && d >= 29 && d > length(m, y)) {
      d -= length(m, y);
      if (m >= 12) ++y;
      m = m >= 12 ? 1 : m + 1;
    }
  } else {
    while (d < 1) {
      if (m <= 1) --y;
      m = m <= 1 ? 12 : m - 1;
      d += length(m, y);
    }
  }
}

// Fields that are no date (months and days outside their ranges) walk as the plain walks say,
// for counts the plain walks can take in a test's time.
TEST(MalformedDates, WalksOfFieldsThatAreNoDate) {
  Rng gen(613);
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t y0 = pick(gen, 1900, 2500), m0 = pick(gen, -30, 40), d0 = pick(gen, -40, 60);
    const int32_t n = pick(gen, -4000, 4000), month_end = pick(gen, 0, 1);
    int64_t my = y0, mm = m0, md = d0;
    model_thirty_walk(n, month_end, my, mm, md);
    int32_t y = y0, m = m0, d = d0;
    add_yyyymmdd_standard(0, n, month_end, 0, &y, &m, &d);
    ASSERT_TRUE(y == my && m == mm && d == md)
        << y0 << "/" << m0 << "/" << d0 << " + " << n << " on 30/360: " << y << "/" << m << "/" << d
        << " against " << my << "/" << mm << "/" << md;
    my = y0, mm = m0, md = d0;
    model_calendar_walk(n, my, mm, md);
    y = y0, m = m0, d = d0;
    add_yyyy_mm_dd_cal(&y, &m, &d, n);
    ASSERT_TRUE(y == my && m == mm && d == md)
        << y0 << "/" << m0 << "/" << d0 << " + " << n << " days: " << y << "/" << m << "/" << d
        << " against " << my << "/" << mm << "/" << md;
  }
}

// ---- Day counts and business days ----

// Actual counts equal calendar days; every basis counts equal dates alike in both orders; the
// year fractions and coupon lengths stay finite for any frequency.
TEST(MalformedDayCounts, BothOrdersEqualDatesOddFrequencies) {
  Rng gen(701);
  for (int trial = 0; trial < 2500; ++trial) {
    const Ymd a = random_date(gen, 1901, 2400), b = random_date(gen, 1901, 2400);
    const int32_t actual = model_serial(b.y, b.m, b.d) - model_serial(a.y, a.m, a.d);
    for (int32_t basis = -1; basis <= 16; ++basis) {
      const int32_t forward = orvex_daydiff(a.m, a.d, a.y, b.m, b.d, b.y, basis);
      const int32_t backward = orvex_daydiff(b.m, b.d, b.y, a.m, a.d, a.y, basis);
      if (basis == 7 || basis == 8 || basis == 9 || basis == 12 || basis == 14) {
        EXPECT_EQ(forward, actual) << basis;
        EXPECT_EQ(backward, -actual) << basis;
      }
      if (basis < 1 || basis > 15) {
        EXPECT_EQ(forward, 0) << basis;
        EXPECT_EQ(backward, 0) << basis;
      }
      if (basis == 11) {
        EXPECT_LE(std::abs(forward), std::abs(actual));
      }
      const int32_t frequency = pick(gen, 0, 3) ? pick(gen, -3, 400) : edgy_int(gen);
      const double length =
          std_coup_length(frequency, basis, a.m, a.d, a.y, b.m, b.d, b.y, pick(gen, 0, 1));
      EXPECT_FALSE(std::isnan(length)) << frequency;
      EXPECT_FALSE(std::isnan(orvex_fracann(a.m, a.d, a.y, b.m, b.d, b.y, basis))) << basis;
      const bool thirty_day_code = (basis >= 1 && basis <= 6) || basis == 10 || basis == 13 ||
                                   basis == 15;
      EXPECT_EQ(orvex_day31fx(a.m, a.d, a.y, basis), thirty_day_code && a.d == 31 ? 30 : a.d)
          << basis;
    }
  }
}

// The search for the day n counted days away ends for any n, and its answer counts n days or
// stands where the count jumps past n.
TEST(MalformedDayCounts, AddDaysForAnyCount) {
  Rng gen(702);
  for (int trial = 0; trial < 60; ++trial) {
    const Ymd a = random_date(gen, 1900, 2500);
    const int32_t basis = pick(gen, 0, 16);
    const int32_t n = pick(gen, -400, 400);
    const int32_t serial = orvex_adddays(a.m, a.d, a.y, n, basis);
    if (serial == 0 || n == 0) continue;
    int32_t m, d, y;
    orvex_jul2mdy(serial, &m, &d, &y);
    ASSERT_EQ(orvex_vaiddat(m, d, y), 1);
    const int32_t counted = orvex_daydiff(a.m, a.d, a.y, m, d, y, basis);
    if (n > 0) {
      EXPECT_LE(counted, n) << basis;
    }
    if (n < 0) {
      EXPECT_LE(counted, n) << basis;
    }
  }
  // Counts no date in range can reach: the search stops at the end of the range with 0.
  for (int32_t basis : {1, 7, 11})
    for (int32_t n : {INT32_MAX, INT32_MIN, 100000, -100000}) {
      EXPECT_EQ(orvex_adddays(12, 1, 2500, n > 0 ? n : 1, basis) != 0, n <= 0 || n < 31) << n;
      EXPECT_EQ(orvex_adddays(1, 20, 1900, n < 0 ? n : -1, basis) != 0, n >= 0 || n > -20) << n;
    }
}

TEST(MalformedDayCounts, UnitConversionsOfAnyValue) {
  const double values[] = {
      0.0,          -1.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
      std::nan(""), 3e9,  -3e9,  12.5};
  for (double v : values)
    for (int32_t from = -1; from <= 3; ++from)
      for (int32_t to = -1; to <= 3; ++to)
        for (int32_t basis : {0, 1, 7, 8, 14, 99}) {
          const double out = mdy_conversion(v, from, basis, to);
          EXPECT_EQ(std::isnan(out), std::isnan(v)) << v << " " << from << " " << to;
          // In days the length is a whole number of days.
          if (to != MDY_YEARS && to != MDY_MONTHS && std::isfinite(out)) {
            EXPECT_EQ(out, std::trunc(out)) << v << " " << from << " " << to;
          }
        }
}

// Coupon stepping with every frequency and coupon day: a supported frequency steps to a real
// date and back, any other sets the date to zeros.
TEST(MalformedDayCounts, CouponStepsWithOddFrequencies) {
  Rng gen(703);
  const int32_t supported[] = {1, 2, 3, 4, 6, 12, 24, 52, 365};
  for (int trial = 0; trial < 2000; ++trial) {
    const Ymd a = random_date(gen, 1901, 2400);
    const int32_t frequency = pick(gen, 0, 1) ? supported[pick(gen, 0, 8)] : edgy_int(gen);
    const int32_t coupon_day = pick(gen, 0, 1) ? pick(gen, -2, 33) : edgy_int(gen);
    const int32_t keep_day = pick(gen, 0, 1);
    int32_t m = a.m, d = a.d, y = a.y;
    const bool known =
        std::find(std::begin(supported), std::end(supported), frequency) != std::end(supported);
    if (pick(gen, 0, 1))
      orvex_inccoup(&m, &d, &y, frequency, keep_day, coupon_day);
    else
      orvex_deccoup(&m, &d, &y, frequency, keep_day, coupon_day);
    if (!known) {
      EXPECT_EQ(m | d | y, 0) << frequency;
      continue;
    }
    EXPECT_EQ(orvex_vaiddat(m, d, y), 1) << packed(a) << " by " << frequency;
    // Fields that are no date, the ends of the type among them, step without overflow.
    int32_t om = edgy_int(gen), od = edgy_int(gen), oy = edgy_int(gen);
    orvex_inccoup(&om, &od, &oy, frequency, keep_day, coupon_day);
    orvex_deccoup(&om, &od, &oy, frequency, keep_day, coupon_day);
  }
}

// Business-day rolls against holiday lists of any shape: the result is a business day, or the
// search gave up a year away; an n-day move lands on a business day.

// The rolls and moves of a date whose serial is `start`: the next business day lies on or after
// it and the previous one on or before it, each within the year's search (or at the end of the
// serials); a move by n business days goes the way of n, and 0 stays.
void expect_rolls_from(int32_t start, int32_t m, int32_t d, int32_t y, int32_t count,
                       const int32_t *list, int32_t saturday, int32_t n) {
  const std::string what = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  const int64_t next = date_of_next_bday(m, d, y, count, list, saturday);
  EXPECT_TRUE(next >= start && next - start <= 366) << what << ": next " << next;
  const int64_t prev = date_of_prev_bday(m, d, y, count, list, saturday);
  EXPECT_TRUE(prev <= start && start - prev <= 366) << what << ": previous " << prev;
  const int32_t moved = add_n_bdays_date(m, d, y, n, count, list, saturday);
  if (n == 0) {
    EXPECT_EQ(moved, start) << what;
  } else if (n > 0) {
    EXPECT_TRUE(moved > start || start == INT32_MAX) << what << " + " << n << ": " << moved;
  } else {
    EXPECT_TRUE(moved < start || start == INT32_MIN) << what << " " << n << ": " << moved;
  }
}
TEST(MalformedDayCounts, BusinessDaysWithOddHolidayLists) {
  Rng gen(704);
  for (int trial = 0; trial < 600; ++trial) {
    const Ymd a = random_date(gen, 1950, 2300);
    const int32_t start = orvex_mdy2jul(a.m, a.d, a.y);
    std::vector<int32_t> holidays;
    const int kind = pick(gen, 0, 3);
    const int32_t count = kind == 0 ? 0 : pick(gen, 1, 200);
    for (int32_t i = 0; i < count; ++i)
      holidays.push_back(start - 20 + i);
    if (kind == 2) std::shuffle(holidays.begin(), holidays.end(), gen); // not ascending
    if (kind == 3)
      for (int32_t &h : holidays)
        h = start + pick(gen, -5, 5); // duplicates
    if (kind != 2) std::sort(holidays.begin(), holidays.end());
    const int32_t saturday = pick(gen, 0, 1);
    const int32_t *list = holidays.empty() ? nullptr : holidays.data();
    const int32_t next = date_of_next_bday(a.m, a.d, a.y, count, list, saturday);
    EXPECT_GE(next, start);
    EXPECT_LE(next, start + 366);
    const int32_t prev = date_of_prev_bday(a.m, a.d, a.y, count, list, saturday);
    EXPECT_LE(prev, start);
    EXPECT_GE(prev, start - 366);
    const int32_t n = pick(gen, -40, 40);
    const int32_t moved = add_n_bdays_date(a.m, a.d, a.y, n, count, list, saturday);
    if (n > 0) {
      EXPECT_GT(moved, start);
    }
    if (n < 0) {
      EXPECT_LT(moved, start);
    }
    const int32_t first_day = first_bday_of_month(a.m, a.y, count, list, saturday);
    EXPECT_TRUE(first_day >= 1 && first_day <= 31) << first_day;
    // Fields that are no date, the ends of the type among them, roll without overflow, in the
    // direction asked and no further than the search goes.
    const int32_t om = edgy_int(gen), od = edgy_int(gen), oy = edgy_int(gen);
    expect_rolls_from(orvex_mdy2jul(om, od, oy), om, od, oy, count, list, saturday,
                      pick(gen, -3, 3));
    // A negative count is no list at all.
    EXPECT_EQ(date_of_next_bday(a.m, a.d, a.y, -count, list, saturday),
              date_of_next_bday(a.m, a.d, a.y, 0, nullptr, saturday));
  }
}

int32_t serial_of_packed(int32_t date) {
  return model_serial(date / 10000, date / 100 % 100, date % 100);
}

int32_t packed_of_serial(int32_t serial) {
  int32_t m, d, y;
  orvex_jul2mdy(serial, &m, &d, &y);
  return y * 10000 + m * 100 + d;
}

// Every convention with any count, override and cursor against calendars of scattered holidays,
// long runs of holidays and duplicated ones, inside and outside the weekday table's years. The
// plain conventions are checked against a direct model of business days.
TEST(MalformedDayCounts, AdjustByEveryConvention) {
  Rng gen(705);
  for (int trial = 0; trial < 1500; ++trial) {
    const Ymd a = random_date(gen, pick(gen, 0, 5) ? 1976 : 1901, pick(gen, 0, 5) ? 2174 : 2400);
    const int32_t date = packed(a);
    const int32_t start = serial_of_packed(date);
    std::vector<int32_t> days;
    switch (pick(gen, 0, 3)) {
    case 0: break;
    case 1:
      for (int i = pick(gen, 1, 30); i > 0; --i)
        days.push_back(start + pick(gen, -60, 60));
      break;
    case 2: // a run of holidays around the date
      for (int32_t s = start - pick(gen, 0, 40), e = start + pick(gen, 0, 40); s <= e; ++s)
        days.push_back(s);
      break;
    default: // duplicates
      for (int i = 0; i < 10; ++i)
        days.push_back(start + pick(gen, -3, 3));
    }
    std::vector<int32_t> dates;
    for (int32_t s : days)
      dates.push_back(packed_of_serial(s));
    const bdcalendar cal = make_calendar(dates);
    auto business = [&](int32_t serial) {
      const int32_t wd = orvex_dayweek(serial);
      return wd != 0 && wd != 6 && std::find(days.begin(), days.end(), serial) == days.end();
    };
    businessday record;
    record.convention = static_cast<int8_t>(pick(gen, -2, 15));
    record.count = pick(gen, -30, 30);
    record.cursor = pick(gen, 0, 3) ? pick(gen, -1, 3) : edgy_int(gen);
    const int32_t override = pick(gen, 0, 2) ? -1 : pick(gen, -2, 15);
    const int8_t convention = record.convention;
    const int32_t result = adjust_bday(date, &record, &cal, override);
    EXPECT_EQ(record.convention, convention);
    const int32_t rm = result / 100 % 100, rd = result % 100, ry = result / 10000;
    if (convention != BD_CD_OFFSET_30360) {
      ASSERT_EQ(orvex_vaiddat(rm, rd, ry), 1)
          << date << " by " << int{convention} << ": " << result;
    }
    if (override != -1 || convention == BD_CD_OFFSET_30360) continue;
    // Any integer, the ends of the type included, is adjusted without overflow.
    const int32_t odd = pick(gen, 0, 1) ? edgy_int(gen) : 2147480000 + pick(gen, 0, 3647);
    const int32_t odd_result = adjust_bday(odd, &record, &cal, override);
    const int32_t om = odd_result / 100 % 100, od = odd_result % 100;
    EXPECT_TRUE(odd_result <= 0 || odd_result == odd ||
                (od >= 1 && od <= model_month_length(om, odd_result / 10000)))
        << odd << " by " << int{convention} << ": " << odd_result;
    const int32_t got = serial_of_packed(result);
    const std::string what = std::to_string(date) + " by " + std::to_string(convention) + " n " +
                             std::to_string(record.count) + ": " + std::to_string(result);
    switch (convention) {
    case BD_FOLLOWING:
    case BD_PRECEDING: {
      const int32_t dir = convention == BD_FOLLOWING ? 1 : -1;
      EXPECT_TRUE(business(got)) << what;
      for (int32_t s = start; s != got; s += dir)
        ASSERT_FALSE(business(s)) << what;
      break;
    }
    case BD_OFFSET: {
      EXPECT_TRUE(record.count == 0 || business(got)) << what;
      int32_t passed = 0;
      for (int32_t s = std::min(start, got) + 1; s <= std::max(start, got); ++s)
        passed += business(record.count > 0 ? s : s - 1) ? 1 : 0;
      EXPECT_EQ(passed, std::abs(record.count)) << what;
      break;
    }
    case BD_CD_OFFSET: EXPECT_EQ(got - start, record.count) << what; break;
    case BD_EOM_NONE: EXPECT_EQ(rd, orvex_daysmon(rm, 1, ry)) << what; break;
    default: break;
    }
  }
}

// Rolls and moves from the first and last 32-bit serials, where a further day has no serial.
TEST(MalformedDayCounts, BusinessDaysAtTheEndsOfTheSerials) {
  for (int32_t serial : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 2, INT32_MIN, INT32_MIN + 1}) {
    int32_t m, d, y;
    orvex_jul2mdy(serial, &m, &d, &y);
    const int32_t holidays[] = {serial};
    for (int32_t n : {-2, -1, 0, 1, 2}) {
      expect_rolls_from(serial, m, d, y, 1, holidays, 0, n);
      expect_rolls_from(serial, m, d, y, 0, nullptr, 1, n);
    }
    const int32_t first_day = first_bday_of_month(m, y, 1, holidays, 0);
    EXPECT_TRUE(first_day >= 1 && first_day <= 31) << serial << ": " << first_day;
  }
}

// ---- Bond calculator ----

TEST(MalformedBondCalc, PriceTextsOfAnyPriceAndDenominator) {
  Rng gen(801);
  const double prices[] = {0.0,
                           -0.0,
                           99.5,
                           -99.5,
                           1e9,
                           -1e9,
                           2147483647.0,
                           -2147483648.0,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           std::nan(""),
                           0.0000001,
                           -0.015625};
  for (int trial = 0; trial < 2000; ++trial) {
    const double price = trial < 200 ? prices[trial % std::size(prices)]
                                     : std::uniform_real_distribution<double>(-500, 500)(gen);
    const int32_t denominator = pick(gen, 0, 2) ? pick(gen, -64, 64) : edgy_int(gen);
    char text[32];
    std::memset(text, 'z', sizeof text);
    price_format(price, denominator, text);
    EXPECT_LT(strnlen(text, sizeof text), sizeof text) << price << " / " << denominator;
  }
}

TEST(MalformedBondCalc, RateConversionsOfAnyRate) {
  Rng gen(802);
  const double rates[] = {0.0,   -100.0, -200.0,       5.0,
                          1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()};
  for (int trial = 0; trial < 2000; ++trial) {
    const Ymd a = random_date(gen, 1890, 2510), b = random_date(gen, 1890, 2510);
    const double rate = rates[trial % std::size(rates)];
    const int32_t frequency = pick(gen, 0, 1) ? pick(gen, -2, 13) : edgy_int(gen);
    const double r =
        tot_return__eq(rate, pick(gen, 0, 4), pick(gen, 0, 4), frequency, pick(gen, -1, 16),
                       pick(gen, -1, 16), a.m, a.d, a.y, b.m, b.d, b.y);
    const bool valid = orvex_vaiddat(a.m, a.d, a.y) && orvex_vaiddat(b.m, b.d, b.y) &&
                       model_serial(a.y, a.m, a.d) <= model_serial(b.y, b.m, b.d);
    if (!valid) {
      EXPECT_EQ(r, TOT_RETURN_BAD);
    }
  }
  const double values[] = {1.0, 2.0, 3.0};
  const double zero[] = {0.0, 0.0, 0.0};
  const double opposite[] = {1.0, -1.0, 0.0};
  EXPECT_EQ(wtavg(3, values, zero, nullptr), 0.0);
  EXPECT_EQ(wtavg(3, values, opposite, nullptr), 0.0);
  EXPECT_EQ(wtavg(0, nullptr, nullptr, nullptr), 0.0);
  EXPECT_EQ(wtavg(INT32_MIN, nullptr, nullptr, nullptr), 0.0);
}

// ---- Check digits ----

// The published rules, restated plainly: CUSIP double-add-double (CUSIP Global Services, ANSI
// X9.6) and the ISIN Luhn rule of ISO 6166 over digit-expanded characters.
int32_t model_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c == '*') return 36;
  if (c == '@' || c == '_') return 37;
  if (c == '#') return 38;
  return -1;
}

int32_t model_cusip(const std::string &t) {
  if (t.size() < 8 || t.size() > 9) return -1;
  int32_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    int32_t v = model_value(static_cast<unsigned char>(t[i]));
    if (v < 0) return -2;
    if (i % 2 == 1) v *= 2;
    sum += v / 10 + v % 10;
  }
  return (10 - sum % 10) % 10;
}

int32_t model_isin(const std::string &t) {
  if (t.size() < 11 || t.size() > 12) return -1;
  std::string digits;
  for (int i = 0; i < 11; ++i) {
    const int32_t v = model_value(static_cast<unsigned char>(t[i]));
    if (v < 0) return -2;
    digits += std::to_string(v);
  }
  int32_t sum = 0;
  bool twice = true; // the rightmost digit is doubled
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, twice = !twice) {
    int32_t v = *it - '0';
    if (twice) v = v * 2 > 9 ? v * 2 - 9 : v * 2;
    sum += v;
  }
  return (10 - sum % 10) % 10;
}

TEST(MalformedCheckDigits, RandomTextsAgreeWithThePublishedRules) {
  Rng gen(901);
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz*@#_ -.\t\x7f\x80\xff";
  // Published identifiers as seeds for mutation (Apple's CUSIP and ISIN).
  const std::string seeds[] = {"037833100", "US0378331005"};
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text;
    if (trial % 2) {
      text = seeds[trial % 4 == 1];
      text[gen() % text.size()] = alphabet[gen() % alphabet.size()];
      if (pick(gen, 0, 3) == 0) text.resize(gen() % 14);
    } else {
      text.resize(pick(gen, 0, 14));
      for (char &c : text)
        c = alphabet[gen() % alphabet.size()];
    }
    text = text.c_str(); // what the functions see when a cut left NULs
    const std::string before = text;
    EXPECT_EQ(cusip_chk_digit_calc(text.c_str()), model_cusip(text)) << text;
    EXPECT_EQ(isin_calc_check_digit(text.c_str()), model_isin(text)) << text;
    const int32_t digit = model_cusip(text);
    const int32_t expected_valid = digit < 0          ? 2
                                   : text.size() == 8 ? 1
                                                      : (text[8] == '0' + digit ? 0 : 1);
    EXPECT_EQ(cusip_chk_digit_validate(text.c_str()), expected_valid) << text;
    EXPECT_EQ(text, before);
  }
  EXPECT_EQ(cusip_chk_digit_calc(nullptr), -1);
  EXPECT_EQ(cusip_chk_digit_validate(nullptr), 2);
  EXPECT_EQ(isin_calc_check_digit(nullptr), -1);
}

// ---- Hash table ----

std::string random_key(Rng &gen) {
  std::string key;
  switch (pick(gen, 0, 4)) {
  case 0: break; // empty
  case 1:
    key.assign(pick(gen, 300, 1500), 'K');
    key += std::to_string(gen() % 5);
    break;
  default:
    key.resize(pick(gen, 1, 12));
    for (char &c : key)
      c = static_cast<char>(pick(gen, 1, 255)); // high bytes too, no NUL
  }
  return key;
}

// Additions, look-ups and deletions of empty, duplicate, very long and high-byte keys agree
// with a map of stacks (the newest entry of a key is found first), with owned and borrowed
// keys, and every block goes back to the context.
TEST(MalformedHashTable, AgreesWithAMapOfStacks) {
  for (int32_t owns : {0, 1}) {
    Rng gen(1001 + owns);
    TrackingHook hook;
    orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
    orvexsys ctx{nullptr, nullptr, &hooks};
    orvexsys_hash_table *table = nullptr;
    orvexsys_make_hash_table(nullptr, -1, pick(gen, 0, 6), &ctx, &table);
    ASSERT_NE(table, nullptr);
    table->owns_keys = owns;
    std::vector<std::string> pool;
    for (int i = 0; i < 60; ++i)
      pool.push_back(random_key(gen));
    std::vector<std::unique_ptr<std::string>> borrowed; // texts a borrowing table points at
    std::map<std::string, std::vector<int32_t>> model;
    for (int step = 0; step < 2000; ++step) {
      const std::string &key = pool[gen() % pool.size()];
      const int op = pick(gen, 0, 2);
      if (op == 0) {
        const int32_t value = pick(gen, 0, 1000000);
        borrowed.push_back(std::make_unique<std::string>(key));
        orvexsys_add_to_hash_table(table, borrowed.back()->c_str(), value, &ctx);
        model[key].push_back(value);
      } else if (op == 1) {
        orvexsys_delete_from_hash_table(table, key.c_str(), &ctx);
        auto it = model.find(key);
        if (it != model.end() && !it->second.empty()) it->second.pop_back();
      }
      const auto it = model.find(key);
      const int32_t expected = it == model.end() || it->second.empty() ? -1 : it->second.back();
      const auto n = static_cast<int32_t>(key.size());
      EXPECT_EQ(orvexsys_hash_lookup(key.c_str(), n, table), expected);
      EXPECT_EQ(orvexsys_hash_lookup_by_len(key.c_str(), n, table), expected);
      const char *stored = orvexsys_hash_lookup_get_string(key.c_str(), n, table);
      EXPECT_EQ(stored != nullptr, expected != -1);
      if (stored) {
        EXPECT_EQ(std::string(stored), key);
      }
      // A key that is a strict prefix or extension of a stored one is another key.
      if (n > 0) {
        const std::string shorter = key.substr(0, key.size() - 1);
        const auto s = model.find(shorter);
        const int32_t want = s == model.end() || s->second.empty() ? -1 : s->second.back();
        EXPECT_EQ(orvexsys_hash_lookup_by_len(key.c_str(), n - 1, table), want);
      }
    }
    Orvexsys_free_hash_table(&table, &ctx);
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(hook.live.empty());
    EXPECT_EQ(hook.size_mismatches, 0);
  }
}

TEST(MalformedHashTable, KeywordTablesWithDuplicatesAndOddBitCounts) {
  const char *const list[] = {"", "A", "A", "\xff\xfe", "LONG KEYWORD TEXT", "a", nullptr};
  for (int32_t nbits : {INT32_MIN, -1, 0, 1, 3}) {
    for (int32_t count : {INT32_MIN, -1, 0, 1, 6}) {
      orvexsys_hash_table *table = nullptr;
      orvexsys_make_hash_table(list, count, nbits, nullptr, &table);
      ASSERT_NE(table, nullptr);
      EXPECT_GE(table->nbits, 0);
      EXPECT_LE(table->nbits, 24);
      if (count == 0 || count == 6) {
        EXPECT_EQ(orvexsys_hash_lookup("A", 1, table), 2); // the later entry is found first
        EXPECT_EQ(orvexsys_hash_lookup("", 0, table), 0);
        EXPECT_EQ(orvexsys_hash_lookup("\xff\xfe", 2, table), 3);
        EXPECT_EQ(orvexsys_hash_lookup("a", 1, table), 5);
      }
      EXPECT_EQ(orvexsys_hash_lookup("B", 1, table), -1);
      Orvexsys_free_hash_table(&table, nullptr);
    }
  }
}

// ---- Word splitting ----

// The words of a text split at runs of delimiters, each trimmed as the splitter trims.
std::vector<std::string> model_split(const std::string &text, const std::string &delimiters,
                                     int32_t max) {
  std::vector<std::string> words;
  size_t i = 0;
  while (static_cast<int32_t>(words.size()) < max) {
    while (i < text.size() && delimiters.find(text[i]) != std::string::npos)
      ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && delimiters.find(text[j]) == std::string::npos)
      ++j;
    std::string word = text.substr(i, j - i);
    while (!word.empty() && orvex_is_blank(word.back()))
      word.pop_back();
    size_t lead = 0;
    while (lead < word.size() && std::isspace(static_cast<unsigned char>(word[lead])))
      ++lead;
    words.push_back(word.substr(lead));
    i = j;
  }
  return words;
}

TEST(MalformedLists, SplitAgreesWithAModel) {
  Rng gen(1101);
  const std::string alphabet = "ab ,;\t\n\xff\x01|";
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text(pick(gen, 0, 60), '\0');
    for (char &c : text)
      c = alphabet[gen() % alphabet.size()];
    std::string delimiters(pick(gen, 0, 3), '\0');
    for (char &c : delimiters)
      c = alphabet[gen() % alphabet.size()];
    const int32_t max = pick(gen, -2, 12);
    int32_t count = -7;
    char **words = orvexsys_split_string2(delimiters.c_str(), text.c_str(), max, &count, &ctx);
    const std::vector<std::string> expected = model_split(text, delimiters, max);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(count, static_cast<int32_t>(expected.size())) << text;
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(words[i], expected[i]) << text;
    EXPECT_EQ(words[count], nullptr);
    Orvexsys_free_vector_of_strings(&words, count, &ctx);
  }
  EXPECT_TRUE(hook.live.empty());
}

TEST(MalformedLists, SortByReferenceOfAnyLength) {
  Rng gen(1102);
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<int32_t> list(pick(gen, 0, 60)), ref(pick(gen, 0, 30));
    for (int32_t &v : list)
      v = pick(gen, -5, 25);
    for (int32_t &v : ref)
      v = pick(gen, -5, 25);
    std::vector<int32_t> expected = list;
    auto position = [&](int32_t v) {
      const auto it = std::find(ref.begin(), ref.end(), v);
      return it == ref.end() ? 0 : static_cast<int32_t>(it - ref.begin()) + 1;
    };
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return position(a) < position(b); });
    orvexsys_sort_list1_by_list2(static_cast<int32_t>(list.size()), list.data(),
                                 static_cast<int32_t>(ref.size()), ref.data(), nullptr);
    EXPECT_EQ(list, expected);
  }
}

// ---- Paths ----

std::string random_name(Rng &gen) {
  static const char *const parts[] = {"",    "..",        ".",    "/", "//", "deal", "DEAL",
                                      "a b", "\xe9t\xe9", "dir/", "*", ":",  "c:",   "0812"};
  std::string s;
  const int n = pick(gen, 0, 3);
  for (int i = 0; i < n; ++i)
    s += parts[gen() % std::size(parts)];
  if (pick(gen, 0, 20) == 0) s += std::string(pick(gen, 1000, 5000), 'x');
  return s;
}

// File names from any directory setting, name, extension and subdirectory follow the one rule
// of the header, and every block goes back to the context.
TEST(MalformedPaths, MakeFilenameFromAnyPieces) {
  Rng gen(1201);
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string dir_text = random_name(gen), name = random_name(gen), ext = random_name(gen),
                      sub = random_name(gen);
    char *dir = orvexsys_cpymalloc(dir_text.c_str(), &ctx);
    const int32_t numbered = pick(gen, 0, 1);
    const int32_t number = pick(gen, 0, 1) ? pick(gen, 0, 9999) : edgy_int(gen);
    char *path = orvexsys_make_filename(&dir, name.c_str(), ext.c_str(), sub.c_str(), numbered,
                                        number, &ctx);
    ASSERT_NE(path, nullptr);
    const std::string result = path;
    const std::string file = name + "." + ext;
    EXPECT_NE(result.find(file), std::string::npos) << result;
    if (!numbered && dir_text.empty() && sub.empty()) {
      EXPECT_EQ(result, file);
    }
    if (numbered) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%04d", number);
      EXPECT_NE(result.find(digits), std::string::npos) << result;
    }
    orvexsys_free(path, 0, &ctx);
    orvexsys_free(dir, 0, &ctx);
  }
  EXPECT_TRUE(hook.live.empty());
}

TEST(MalformedPaths, DirectoryToolsOnAnyText) {
  Rng gen(1202);
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string text = random_name(gen) + (pick(gen, 0, 1) ? "  x y " : "");
    char *dir = orvexsys_cpymalloc(text.c_str(), &ctx);
    const int32_t add = pick(gen, 0, 1);
    orvexsys_fix_directory(&dir, add, &ctx);
    const std::string fixed = dir;
    if (text.empty()) {
      EXPECT_EQ(fixed, "");
    } else if (add) {
      EXPECT_TRUE(fixed.back() == '/' || fixed.back() == ':') << text;
    } else {
      EXPECT_EQ(fixed, text.back() == '/' ? text.substr(0, text.size() - 1) : text);
    }
    char *first = nullptr, *second = nullptr;
    orvexsys_split_directories(dir, &first, &second, &ctx);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::strchr(first, ' '), nullptr);
    EXPECT_NE(second[0], ' ');
    orvexsys_free(first, 0, &ctx);
    orvexsys_free(second, 0, &ctx);
    const char *sep_first = orvexsys_locate_directory_separator(dir, 1);
    const char *sep_last = orvexsys_locate_directory_separator(dir, 0);
    EXPECT_EQ(sep_first, std::strchr(dir, '/'));
    EXPECT_EQ(sep_last, std::strrchr(dir, '/'));
    orvexsys_free(dir, 0, &ctx);
  }
  EXPECT_TRUE(hook.live.empty());
}

// The folded name of any bytes: only the letters A to Z change, and with the case switch on
// only from a "PARTIAL" marker or after the last '/'.
TEST(MalformedPaths, FoldedNamesOfAnyBytes) {
  Rng gen(1204);
  const int saved_switch = ocmo_use_case_sensitive_path;
  for (int trial = 0; trial < 800; ++trial) {
    std::string name = random_name(gen) + (pick(gen, 0, 3) ? "" : "PARTIAL") + random_name(gen);
    for (char &c : name)
      if (pick(gen, 0, 5) == 0) c = static_cast<char>(pick(gen, 1, 255));
    ocmo_use_case_sensitive_path = pick(gen, 0, 1);
    const std::string folded = locase_file_name(name.c_str());
    ASSERT_EQ(folded.size(), name.size());
    size_t from = 0;
    if (ocmo_use_case_sensitive_path == 1 && name.rfind('/') != std::string::npos) {
      const size_t partial = name.find("PARTIAL");
      from = partial != std::string::npos ? partial : name.rfind('/') + 1;
    }
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const char want = i >= from && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ASSERT_EQ(folded[i], want) << name << " at " << i;
    }
  }
  ocmo_use_case_sensitive_path = saved_switch;
  EXPECT_EQ(locase_file_name(nullptr), "");
}

// Alternate paths: an iterating set hands out, for any path and pattern, the path with the
// pattern's first occurrence replaced by each directory in turn, and releases everything.
TEST(MalformedPaths, IteratingAlternatePathsOfAnyText) {
  Rng gen(1203);
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  const int saved_switch = ocmo_use_case_sensitive_path;
  ocmo_use_case_sensitive_path = 1; // no upper-casing, so the model needs no folding
  for (int trial = 0; trial < 800; ++trial) {
    std::string pattern_text = random_name(gen);
    if (pattern_text.empty()) pattern_text = "deal";
    std::vector<std::string> dirs;
    // A replacement of ":" alone is the caller's packed conditional form, not a directory.
    for (int i = pick(gen, 1, 4); i > 0; --i) {
      dirs.push_back(random_name(gen));
      if (dirs.back() == ":") dirs.back() = "c:";
    }
    std::vector<char *> list;
    for (std::string &d : dirs)
      list.push_back(d.data());
    list.push_back(nullptr);
    std::string path_text =
        random_name(gen) + (pick(gen, 0, 1) ? pattern_text : "") + random_name(gen);
    orvexsys_alt_pathsp set =
        orvexsys_alt_path_init2(nullptr, pattern_text.data(), list.data(), 1, &ctx);
    ASSERT_NE(set, nullptr);
    char *candidate =
        orvexsys_alt_path_fcn2(set, path_text.data(), nullptr, nullptr, &ctx, nullptr);
    const size_t at = path_text.find(pattern_text);
    if (at == std::string::npos) {
      EXPECT_EQ(candidate, nullptr);
    } else {
      for (const std::string &d : dirs) {
        ASSERT_NE(candidate, nullptr);
        std::string expected = path_text;
        expected.replace(at, pattern_text.size(), d);
        EXPECT_EQ(std::string(candidate), expected);
        candidate = orvexsys_alt_path_fcn2(set, candidate, nullptr, nullptr, &ctx, nullptr);
      }
      EXPECT_EQ(candidate, nullptr);
    }
    Orvexsys_alt_path_free(&set, &ctx);
  }
  ocmo_use_case_sensitive_path = saved_switch;
  EXPECT_TRUE(hook.live.empty());
}

// ---- Text tools ----

// Wildcard matching against a plain recursive model; long runs of stars end quickly.
bool model_match(const char *p, const char *t) {
  if (*p == '\0') return *t == '\0';
  if (*p == '*') return model_match(p + 1, t) || (*t && model_match(p, t + 1));
  return *t && (*p == '?' || *p == *t) && model_match(p + 1, t + 1);
}

TEST(MalformedText, WildcardsAgreeWithAModel) {
  Rng gen(1301);
  const std::string alphabet = "ab*?\xff";
  for (int trial = 0; trial < 2500; ++trial) {
    std::string pattern(pick(gen, 0, 8), '\0'), text(pick(gen, 0, 10), '\0');
    for (char &c : pattern)
      c = alphabet[gen() % alphabet.size()];
    for (char &c : text)
      c = alphabet[gen() % 2 ? 0 : gen() % alphabet.size()];
    EXPECT_EQ(str_match(pattern.c_str(), text.c_str()) == 1,
              model_match(pattern.c_str(), text.c_str()))
        << pattern << " / " << text;
  }
  const std::string stars = std::string(2000, '*') + "b";
  EXPECT_EQ(str_match(stars.c_str(), std::string(5000, 'a').c_str()), 0);
}

// Trimming, compaction and tokenizing of any bytes stay inside the text and keep their rules.
TEST(MalformedText, InPlaceToolsOnAnyBytes) {
  Rng gen(1302);
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text(pick(gen, 0, 40), '\0');
    for (char &c : text)
      c = static_cast<char>(pick(gen, 0, 3) ? pick(gen, 1, 255) : ' ');
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    std::vector<char> work = buf;
    truncstr(work.data());
    const std::string trimmed = work.data();
    EXPECT_TRUE(trimmed.empty() || !orvex_is_blank(trimmed.back()));
    work = buf;
    str_compress(work.data());
    const std::string compact = work.data();
    EXPECT_EQ(compact.find("  "), std::string::npos);
    work = buf;
    str_collapse(work.data());
    for (char c : std::string(work.data()))
      EXPECT_FALSE(orvex_is_blank(c));
    work = buf;
    upcasestr(work.data());
    locasestr(work.data());
    propcasestr(work.data());
    work = buf;
    const int32_t from = pick(gen, -3, 50) % (static_cast<int32_t>(text.size()) + 1);
    const auto whole = static_cast<int32_t>(std::strlen(work.data()));
    const int32_t span = from < 1 ? whole : from;
    const int32_t left = truncstr_len(work.data(), from);
    EXPECT_TRUE(left >= 0 && left <= span) << left << " of " << span;
    EXPECT_TRUE(left == 0 || !orvex_is_blank(work[left - 1])) << "trailing blanks go";
    if (left < span) {
      EXPECT_EQ(static_cast<int32_t>(std::strlen(work.data())), left) << "cut where they went";
    }
    // Tokens never exceed the text: a buffer of the text's length is always enough.
    const char *position = buf.data();
    std::vector<char> token(text.size() + 1);
    const std::string delimiters = std::string(1, text.empty() ? ',' : text[0]) + " ";
    int tokens = 0;
    while (orvex_strtok(&position, delimiters.c_str(), token.data(), pick(gen, 0, 1))) {
      ASSERT_LE(position, buf.data() + text.size());
      ASSERT_LT(++tokens, 100);
    }
    int32_t date[3] = {-1, -1, -1};
    buff2date(buf.data(), date);
    // An order of versions, except that a leading '_' of the second text is passed over.
    const int32_t order = orvexsys_version_cmp(buf.data(), trimmed.c_str());
    if (buf[0] != '_') {
      EXPECT_EQ(order < 0, orvexsys_version_cmp(trimmed.c_str(), buf.data()) > 0) << text;
      EXPECT_EQ(orvexsys_version_cmp(buf.data(), buf.data()), 0) << text;
    }
    const char *hit =
        orvexsys_strstr_offset(buf.data(), "a", pick(gen, -3, 3), pick(gen, -1, 2), nullptr);
    EXPECT_TRUE(hit == nullptr || (hit >= buf.data() && *hit == 'a')) << text;
  }
}

TEST(MalformedText, NumberToolsOnAnyValue) {
  Rng gen(1303);
  const double values[] = {0.0,          -0.0,         1.15,
                           -1.15,        1e300,        -1e300,
                           1e-300,       std::nan(""), std::numeric_limits<double>::infinity(),
                           2147483648.0, 123456789.5};
  for (double v : values) {
    for (int32_t decimals : {INT32_MIN, -1, 0, 2, 15, 40, INT32_MAX}) {
      const int32_t exact = float_decimals(v, decimals, decimals);
      EXPECT_TRUE(decimals < 1 ? exact == 0 : exact >= 0 && exact <= decimals)
          << v << " " << decimals << ": " << exact;
      const int32_t needed = float_decimals(v, 0, decimals);
      EXPECT_TRUE(decimals < 1 ? needed == 0 : needed >= 0 && needed <= decimals)
          << v << " " << decimals << ": " << needed;
      const double cut = truncdbl(v, decimals);
      EXPECT_EQ(std::isnan(cut), std::isnan(v)) << v << " " << decimals;
    }
    for (double step : {0.0, -0.0, 1.0, -0.25, 1e-300, std::nan("")}) {
      const double rounded = orvex_ceil(v, step, 1e-9);
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(rounded)) << step;
      }
    }
    const double line = linappr(0.0, v, 0.0, 1.0, v);
    EXPECT_TRUE(line == v || (std::isnan(line) && std::isnan(v))) << v << ": x1 == x2 gives y1";
  }
  for (int trial = 0; trial < 1000; ++trial) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", pick(gen, 0, 12),
                  std::uniform_real_distribution<double>(-1e6, 1e6)(gen));
    const std::string before = text;
    const int32_t length = pick(gen, -2, static_cast<int32_t>(before.size()) + 2);
    trim_float_decimals(text, length);
    EXPECT_LE(std::strlen(text), before.size());
    std::snprintf(text, sizeof text, "%s", before.c_str());
    trim_float_decimals_limited(text, length, pick(gen, -2, 20));
    EXPECT_LE(std::strlen(text), before.size());
  }
}

// ---- Sorts and clusters ----

// A comparison that answers at random: neither sort may lose, double or misplace an element
// outside the array, whatever the callback says.
int random_cmp(void *arg, const void *, const void *) {
  return static_cast<int>((*static_cast<Rng *>(arg))() % 3) - 1;
}

TEST(MalformedSorts, InconsistentComparisonsKeepThePermutation) {
  Rng gen(1601);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<int> items(pick(gen, 0, 300));
    for (size_t i = 0; i < items.size(); ++i)
      items[i] = static_cast<int>(i);
    std::vector<void *> array;
    for (int &v : items)
      array.push_back(&v);
    const auto count = static_cast<int32_t>(array.size());
    if (trial % 2)
      orvexsys_qwiksort2(count, array.data(), nullptr, &gen, random_cmp, nullptr, nullptr);
    else if (count > 0)
      orvexsys_mergesort(array.data(), nullptr, &gen, random_cmp, 0, count - 1, nullptr, nullptr);
    std::vector<void *> sorted = array, expected;
    for (int &v : items)
      expected.push_back(&v);
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted, expected) << "trial " << trial;
  }
}

// Records whose keys are not numbers, infinite, huge or text that is no number: every cut ends,
// gives ascending group starts inside the records, and keeps the records a permutation.
TEST(MalformedSorts, ClustersOfKeysThatAreNoNumbers) {
  struct Record {
    double d;
    float f;
    int32_t i;
    char text[24];
  };
  Rng gen(1602);
  const double odd[] = {std::nan(""),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        1e308,
                        -1e308,
                        0.0,
                        -0.0};
  const char *texts[] = {"1.5", "nan", "inf", "-1e400", "abc", "", "0x1p3", "  7", "1e-400"};
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<Record> records(pick(gen, 1, 60));
    for (Record &r : records) {
      r.d = pick(gen, 0, 2) ? pick(gen, -100, 100) * 0.5 : odd[gen() % std::size(odd)];
      r.f = static_cast<float>(r.d);
      r.i = pick(gen, 0, 3) ? pick(gen, -50, 50) : edgy_int(gen);
      std::snprintf(r.text, sizeof r.text, "%s", texts[gen() % std::size(texts)]);
    }
    std::vector<void *> pointers;
    for (Record &r : records)
      pointers.push_back(&r);
    const auto count = static_cast<int32_t>(pointers.size());
    const int32_t types[] = {1, 3, 4, 5};
    const int32_t offsets[] = {offsetof(Record, i), offsetof(Record, f), offsetof(Record, d),
                               offsetof(Record, text)};
    const int k = pick(gen, 0, 3);
    std::vector<int32_t> starts(records.size());
    int32_t groups = 1;
    starts[0] = 0;
    if (count > 3) starts[groups++] = count / 2;
    int32_t wanted = pick(gen, -2, 8);
    double distance = odd[gen() % std::size(odd)];
    if (pick(gen, 0, 1)) distance = pick(gen, -3, 30);
    const double boundaries[] = {-10.0, 0.0, std::nan(""), 5.0, ORVEXSYS_CLUSTER_NO_UPPER_END};
    const double tolerance = pick(gen, 0, 1) ? odd[gen() % std::size(odd)] : 0.01;
    const bool with_boundaries = pick(gen, 0, 3) == 0;
    if (with_boundaries) wanted = pick(gen, 0, 5);
    const int32_t result = orvexsys_cluster_new_dim(
        pointers.data(), count, starts.data(), groups, offsets[k], types[k], &wanted, &distance,
        with_boundaries ? boundaries : nullptr, tolerance, pick(gen, 0, 1), nullptr, nullptr);
    ASSERT_GE(result, 1);
    ASSERT_LE(result, count);
    EXPECT_EQ(starts[0], 0);
    for (int32_t g = 1; g < result; ++g)
      ASSERT_LT(starts[g - 1], starts[g]);
    std::vector<void *> sorted = pointers, expected;
    for (Record &r : records)
      expected.push_back(&r);
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted, expected);
  }
}

// The n-th occurrence search against a plain list of the occurrences it steps through.
TEST(MalformedText, OccurrenceSearchAgreesWithAModel) {
  Rng gen(1304);
  const std::string alphabet = "aab\xff";
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text(pick(gen, 0, 30), '\0'), pattern(pick(gen, 0, 3), '\0');
    for (char &c : text)
      c = alphabet[gen() % alphabet.size()];
    for (char &c : pattern)
      c = alphabet[gen() % alphabet.size()];
    const int32_t step = pick(gen, -2, 4), n = pick(gen, -6, 6);
    std::vector<size_t> hits;
    if (!pattern.empty()) {
      const size_t advance = step < 0 ? pattern.size() : step == 0 ? 1 : size_t(step);
      for (size_t at = text.find(pattern); at != std::string::npos;
           at = at + advance > text.size() ? std::string::npos : text.find(pattern, at + advance))
        hits.push_back(at);
    }
    const int64_t index = n < 0 ? int64_t(hits.size()) + n : n;
    const char *expected =
        index >= 0 && index < int64_t(hits.size()) ? text.c_str() + hits[index] : nullptr;
    int32_t counter = -1;
    EXPECT_EQ(orvexsys_strstr_offset(text.c_str(), pattern.c_str(), n, step, &counter), expected)
        << text << " / " << pattern << " n " << n << " step " << step;
  }
}

// The vector of text pointers against a plain vector: additions past every growth, removals by
// pointer and by text, absent entries, and every block back to the context.
TEST(MalformedText, StringVectorAgreesWithAModel) {
  Rng gen(1305);
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  std::vector<std::string> pool = {"", "a", "b", "a", "\xff\xfe", std::string(500, 'L')};
  for (int trial = 0; trial < 60; ++trial) {
    strv *v = orvexsys_strv_init(pick(gen, -3, 3), &ctx);
    ASSERT_NE(v, nullptr);
    std::vector<char *> model;
    for (int op = 0; op < 200; ++op) {
      std::string &text = pool[gen() % pool.size()];
      if (pick(gen, 0, 2)) {
        char *entry = pick(gen, 0, 9) ? text.data() : nullptr;
        orvexsys_strv_add(v, entry, &ctx);
        model.push_back(entry);
      } else {
        const int32_t by_pointer = pick(gen, 0, 1);
        const std::string copy = text; // same text, another pointer
        const char *key = by_pointer ? text.data() : copy.c_str();
        auto it = std::find_if(model.begin(), model.end(), [&](char *e) {
          return e && (by_pointer ? e == key : std::strcmp(e, key) == 0);
        });
        char *removed = orvexsys_strv_remove(v, key, by_pointer);
        EXPECT_EQ(removed, it == model.end() ? nullptr : *it);
        if (it != model.end()) model.erase(it);
      }
      ASSERT_EQ(v->count, static_cast<int32_t>(model.size()));
      ASSERT_LE(v->count, v->capacity);
      EXPECT_EQ(v->array[v->count], nullptr);
      for (int32_t i = 0; i < v->count; ++i)
        ASSERT_EQ(v->array[i], model[i]);
    }
    orvexsys_strv_free(&v, &ctx);
    EXPECT_EQ(v, nullptr);
  }
  EXPECT_TRUE(hook.live.empty());
}

// ---- Checksums and encodings ----

// The exclusive-or sum of many CRCs equals the exclusive or of the CRC of each string, for
// strings of any bytes and lengths up to the sum's limit, in any order of lengths.
TEST(MalformedChecksums, XorSumAgreesWithSingleCrcs) {
  Rng gen(1701);
  EXPECT_EQ(gen_crc32("123456789", 9), 0xFC891918u); // CRC-32/BZIP2 check value
  for (int trial = 0; trial < 200; ++trial) {
    const size_t limit = pick(gen, 0, 3) ? pick(gen, 1, 64) : pick(gen, 1, 12000);
    Crc32XorSum sum(limit);
    uint32_t expected = 0;
    for (int i = pick(gen, 0, 12); i > 0; --i) {
      std::string bytes(pick(gen, 0, static_cast<int32_t>(limit)), '\0');
      for (char &c : bytes)
        c = static_cast<char>(gen());
      sum.add(bytes.data(), bytes.size());
      expected ^= gen_crc32(bytes.data(), bytes.size());
    }
    EXPECT_EQ(sum.value(), expected) << "limit " << limit;
  }
}

// Bytes to digits and back with every pair of widths; any text decodes without reading past it.
TEST(MalformedChecksums, DigitEncodingsRoundTrip) {
  Rng gen(1702);
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<unsigned char> bytes(pick(gen, 0, 40));
    for (unsigned char &b : bytes)
      b = static_cast<unsigned char>(gen());
    const int wide = pick(gen, 1, 8), narrow = pick(gen, 1, wide);
    for (unsigned char &b : bytes)
      b = static_cast<unsigned char>(b & ((1u << wide) - 1));
    char *text = cryp_data2str_v2(bytes.data(), static_cast<int32_t>(bytes.size()), wide, narrow,
                                  nullptr, 0);
    ASSERT_NE(text, nullptr);
    int32_t count = -1;
    if (narrow == 5 || narrow <= 4) {
      unsigned char *back = cryp_str2data_v2(text, &count, wide, narrow, nullptr, 0);
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(count, static_cast<int32_t>(bytes.size()));
      EXPECT_EQ(std::vector<unsigned char>(back, back + count), bytes)
          << "widths " << wide << " / " << narrow;
      orvexsys_free(back, 0, nullptr);
    }
    orvexsys_free(text, 0, nullptr);
    std::string junk(pick(gen, 0, 30), '\0');
    for (char &c : junk)
      c = static_cast<char>(pick(gen, 1, 255));
    unsigned char *decoded =
        cryp_str2data_v2(junk.c_str(), &count, pick(gen, -1, 9), pick(gen, -1, 9), nullptr, 0);
    ASSERT_NE(decoded, nullptr);
    EXPECT_GE(count, 0);
    orvexsys_free(decoded, 0, nullptr);
    std::vector<char> coded(junk.begin(), junk.end());
    coded.push_back('\0');
    coder(coded.data());
    coder(coded.data());
    std::string upper = junk;
    upcasestr(upper.data());
    EXPECT_EQ(std::string(coded.data()), upper) << "the substitution is its own inverse";
  }
}

// ---- Control records and the byte substitution ----

TEST(MalformedControlRecords, ParseOfMutatedLines) {
  Rng gen(1401);
  const std::string good =
      "! FileCtrlno: 12 Seqno: 3 Created: before 20050101 Last Modified: 20050202 "
      "SIGNATURE: 4294967295";
  const std::string alphabet = "0123456789-+ :!\xff"
                               "SIGNATURE";
  for (int trial = 0; trial < 2000; ++trial) {
    std::string line = good;
    for (int e = pick(gen, 0, 4); e > 0; --e) {
      const size_t at = gen() % (line.size() + 1);
      if (pick(gen, 0, 1))
        line.insert(at, 1, alphabet[gen() % alphabet.size()]);
      else if (at < line.size())
        line.erase(at, pick(gen, 1, 12));
    }
    if (pick(gen, 0, 10) == 0) line += std::string(20, '9');
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    orvex_file_ctrlno record{};
    const int32_t ctrlno = parse_orvex_file_ctrlno_record(buf.data(), &record);
    EXPECT_EQ(ctrlno, record.ctrlno);
    char out[ORVEX_FILE_CTRLNO_RECORD_SIZE];
    if (ctrlno > 0) {
      format_orvex_file_ctrlno_record(out, &record);
      std::vector<char> again(out, out + std::strlen(out) + 1);
      orvex_file_ctrlno reread{};
      EXPECT_EQ(parse_orvex_file_ctrlno_record(again.data(), &reread), ctrlno) << out;
    }
  }
  EXPECT_EQ(parse_orvex_file_ctrlno_record(nullptr, nullptr), 0);
}

// Files of any bytes (NULs, carriage returns, lines past the longest line read) with a control
// record on one of their first lines or further down: the record is found where it may be, the
// signature computed around it validates, and any changed byte outside it is caught.
TEST(MalformedControlRecords, SignaturesOfFilesOfAnyBytes) {
  Rng gen(1402);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("malformed_sig_" + std::to_string(::getpid())))
          .string();
  auto write = [&](const std::string &content) {
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(content.data(), 1, content.size(), fp);
    std::fclose(fp);
  };
  for (int trial = 0; trial < 35; ++trial) {
    std::vector<std::string> lines(pick(gen, 0, 12));
    for (std::string &line : lines) {
      const int32_t length = pick(gen, 0, 20) ? pick(gen, 0, 80) : pick(gen, 9990, 20100);
      line.resize(length);
      static const char kOdd[] = {'\0', '\r', '\t', '\xff'};
      for (char &c : line)
        c = pick(gen, 0, 9) ? static_cast<char>(pick(gen, 32, 126)) : kOdd[pick(gen, 0, 3)];
      line += '\n';
    }
    const int32_t at = lines.empty() ? -1 : pick(gen, 0, static_cast<int32_t>(lines.size()) - 1);
    orvex_file_ctrlno record{};
    record.ctrlno = pick(gen, 1, 99999);
    record.seqno = 1;
    char text[ORVEX_FILE_CTRLNO_RECORD_SIZE];
    auto content = [&]() {
      std::string all;
      for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
        if (i == at) {
          format_orvex_file_ctrlno_record(text, &record);
          all += std::string(text) + "\n";
        }
        all += lines[i];
      }
      return all;
    };
    write(content());
    orvex_file_ctrlno found{};
    const int32_t ctrlno = orvex_file_ctrlno2(path.c_str(), &found, nullptr);
    // Lines cut at the longest line read count as several lines.
    int32_t physical = 1;
    for (int32_t i = 0; i < at; ++i)
      physical += static_cast<int32_t>((lines[i].size() - 1) / ORVEX_FILE_LINE_MAX) + 1;
    const bool findable = at >= 0 && physical <= 5;
    ASSERT_EQ(ctrlno, findable ? record.ctrlno : 0) << "trial " << trial;
    if (!findable) {
      EXPECT_EQ(orvex_validate_file_signature(path.c_str(), 0), ORVEX_FILE_SIGNATURE_MISSING);
      continue;
    }
    EXPECT_EQ(found.line, physical);
    orvex_create_file_signature(path.c_str(), &found);
    ASSERT_NE(found.signature, 0u);
    record.signature = found.signature;
    const std::string signed_file = content();
    write(signed_file);
    EXPECT_EQ(orvex_validate_file_signature(path.c_str(), 0), ORVEX_FILE_SIGNATURE_OK);
    EXPECT_EQ(orvex_validate_file_signature(path.c_str(), found.signature),
              ORVEX_FILE_SIGNATURE_OK);
    EXPECT_EQ(orvex_validate_file_signature(path.c_str(), found.signature ^ 1u),
              ORVEX_FILE_SIGNATURE_BAD);
    // A changed byte in another line than the record's.
    const size_t record_start = signed_file.find("! FileCtrlno:");
    const size_t record_end = signed_file.find('\n', record_start);
    size_t flip = gen() % signed_file.size();
    if (flip >= record_start && flip <= record_end) continue;
    std::string damaged = signed_file;
    damaged[flip] = static_cast<char>(damaged[flip] ^ 0x20);
    if (damaged[flip] == '\n' || signed_file[flip] == '\n') continue; // would move lines
    write(damaged);
    EXPECT_EQ(orvex_validate_file_signature(path.c_str(), found.signature),
              ORVEX_FILE_SIGNATURE_BAD)
        << "flip at " << flip;
  }
  std::remove(path.c_str());
}

TEST(MalformedScramble, AnyKeyAndStartRoundTrips) {
  Rng gen(1501);
  for (int trial = 0; trial < 150; ++trial) {
    std::string key(pick(gen, 0, 30), '\0');
    for (char &c : key)
      c = static_cast<char>(pick(gen, 1, 255));
    unsigned char forward[256], inverse[256];
    cryp_basev(trial == 0 ? nullptr : key.c_str(), forward, inverse);
    bool seen[256] = {};
    for (unsigned char v : forward)
      seen[v] = true;
    for (bool s : seen)
      ASSERT_TRUE(s); // a permutation
    std::vector<unsigned char> data(pick(gen, 0, 700));
    for (unsigned char &b : data)
      b = static_cast<unsigned char>(gen());
    const std::vector<unsigned char> before = data;
    const uint32_t start = gen();
    cryp_transf(data.data(), data.size(), forward, start);
    cryp_transf(data.data(), data.size(), inverse, start);
    EXPECT_EQ(data, before);
  }
}

} // namespace
