// Tests of the control record (format, parse, search in the first five lines) and of file
// signatures (computation line by line, validation results, unreadable files).
#include "util/file_signature.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "util/crc32.h"

namespace {

class FileSignature : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("file_signature_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const char *name, const std::string &content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path dir_;
};

uint32_t crc(const std::string &s) { return gen_crc32(s.data(), s.size()); }

std::string formatted(const orvex_file_ctrlno &r) {
  char buf[ORVEX_FILE_CTRLNO_RECORD_SIZE];
  format_orvex_file_ctrlno_record(buf, &r);
  return buf;
}

bool same_fields(const orvex_file_ctrlno &a, const orvex_file_ctrlno &b) {
  return a.ctrlno == b.ctrlno && a.seqno == b.seqno && a.created_before == b.created_before &&
         a.created == b.created && a.last_modified == b.last_modified &&
         a.signature == b.signature;
}

TEST(FileCtrlno, ParseCases) {
  struct Case {
    const char *text;
    int32_t result;
    orvex_file_ctrlno expected; // line, ctrlno, seqno, before, created, modified, signature
    const char *reason;
  };
  const Case cases[] = {
      {"! ctrlno: 42", 42, {0, 42, 42, 0, 0, 0, 0}, "short keyword; sequence number defaults"},
      {"!FileCtrlno: 7 Seqno: 3 Created: BEFORE 100 Last Modified: 200 Signature: 4000000000", 7,
       {0, 7, 3, 1, 100, 200, 4000000000u}, "every field; signature above the signed range"},
      {"! FileCtrlno: 9 Seqno: 4 SIGNATURE: 55", 9, {0, 9, 4, 0, 0, 0, 0},
       "no CREATED: the parse stops after the sequence number"},
      {"! FileCtrlno: 9 Seqno: 4 Created: 5 SIGNATURE: 55", 9, {0, 9, 4, 0, 5, 0, 0},
       "no MODIFIED: the parse stops after the creation stamp"},
      {"FILECTRLNO:12 CREATED:1 MODIFIED:2", 12, {0, 12, 12, 0, 1, 2, 0},
       "no comment mark, no blanks, no SEQNO"},
      {"!   \tfilectrlno: 8 seqno: 2 created: before 3 last modified: 4", 8,
       {0, 8, 2, 1, 3, 4, 0}, "lower case and blanks of every kind"},
      {"! FileCtrlno: abc", 0, {0, 0, 0, 0, 0, 0, 0}, "a number that does not parse reads as 0"},
      {"! Deal file for FileCtrlno: 5", 0, {}, "the keyword must come first"},
      {"TRANCHE A", 0, {}, "an ordinary line"},
      {"", 0, {}, "an empty line"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    orvex_file_ctrlno r{};
    r.line = 99;
    EXPECT_EQ(parse_orvex_file_ctrlno_record(text.data(), &r), c.result) << c.reason;
    EXPECT_EQ(r.line, 0) << c.reason;
    EXPECT_TRUE(same_fields(r, c.expected)) << c.reason;
    // Without a record only the control number is read.
    std::string again = c.text;
    EXPECT_EQ(parse_orvex_file_ctrlno_record(again.data(), nullptr), c.result) << c.reason;
  }
  // The text is upper-cased in place.
  char text[] = "! ctrlno: 1 seqno: 2";
  parse_orvex_file_ctrlno_record(text, nullptr);
  EXPECT_STREQ(text, "! CTRLNO: 1 SEQNO: 2");
}

TEST(FileCtrlno, FormatAndParseBack) {
  struct Case {
    orvex_file_ctrlno record;
    const char *line;
  };
  const Case cases[] = {
      {{0, 512, 7, 0, 100, 200, 999},
       "! FileCtrlno: 512 Seqno: 7 Created: 100 Last Modified: 200 SIGNATURE:        999"},
      {{0, 512, 7, 0, 100, 200, 0}, "! FileCtrlno: 512 Seqno: 7 Created: 100 Last Modified: 200"},
      {{0, 3, 3, 1, 20050315, 20060101, 4294967295u},
       "! FileCtrlno: 3 Seqno: 3 Created: before 20050315 Last Modified: 20060101 "
       "SIGNATURE: 4294967295"},
  };
  for (const Case &c : cases) {
    std::string line = formatted(c.record);
    EXPECT_EQ(line, c.line);
    orvex_file_ctrlno back{};
    EXPECT_EQ(parse_orvex_file_ctrlno_record(line.data(), &back), c.record.ctrlno);
    EXPECT_TRUE(same_fields(back, c.record)) << c.line;
  }
}

TEST_F(FileSignature, ControlRecordIsFoundOnlyInTheFirstFiveLines) {
  const std::string rec = "! FileCtrlno: 11 Seqno: 2 Created: 1 Last Modified: 2   \n";
  struct Case {
    std::string content;
    int32_t ctrlno, line;
    const char *reason;
  };
  const Case cases[] = {
      {rec + "A\n", 11, 1, "first line"},
      {"1\n2\n3\n4\n" + rec, 11, 5, "fifth line"},
      {"1\n2\n3\n4\n5\n" + rec, 0, 0, "sixth line is not looked at"},
      {"! CTRLNO: 0\n! CTRLNO: -4 SEQNO: 9\n" + rec, 11, 3, "0 and below are no record"},
      {"! CTRLNO: -4 SEQNO: 9\n", 0, 0, "a record of -4 leaves nothing behind"},
      {"", 0, 0, "empty file"},
  };
  for (const Case &c : cases) {
    const std::string path = write("ctl.cdi", c.content);
    orvex_file_ctrlno r{};
    EXPECT_EQ(orvex_file_ctrlno2(path.c_str(), &r, nullptr), c.ctrlno) << c.reason;
    EXPECT_EQ(r.line, c.line) << c.reason;
    if (c.ctrlno == 0) {
      EXPECT_TRUE(same_fields(r, orvex_file_ctrlno{})) << c.reason;
    }
  }
  orvex_file_ctrlno r{};
  EXPECT_EQ(orvex_file_ctrlno2((dir_ / "none.cdi").string().c_str(), &r, nullptr), 0);
  // Names go through the lower-casing wrapper.
  write("upper.cdi", rec);
  EXPECT_EQ(orvex_file_ctrlno2((dir_ / "UPPER.CDI").string().c_str(), nullptr, nullptr), 11);
}

TEST_F(FileSignature, GivenStreamIsReadFromWhereItStands) {
  const std::string path =
      write("s.cdi", "header\n! CTRLNO: 5\nA\nB\nC\nD\n! CTRLNO: 6\nrest\n");
  FILE *fp = std::fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  orvex_file_ctrlno r{};
  EXPECT_EQ(orvex_file_ctrlno2(nullptr, &r, fp), 5);
  EXPECT_EQ(r.line, 2);
  // Not rewound and not closed: reading goes on after the record's line, and again from there.
  EXPECT_EQ(orvex_file_ctrlno2(nullptr, &r, fp), 6);
  EXPECT_EQ(r.line, 5);
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
  EXPECT_STREQ(line, "rest\n");
  std::fclose(fp);
}

TEST_F(FileSignature, SignatureIsTheXorOfLineCrcs) {
  const std::string rec = "! FileCtrlno: 1 Seqno: 1 Created: 1 Last Modified: 1\n";
  const std::string long_line = std::string(20000, 'x') + "\n";
  const std::string with_nul = std::string("AB\0CD\n", 6);
  struct Case {
    std::string content;
    int32_t skip_line;
    uint32_t expected;
    const char *reason;
  };
  const Case cases[] = {
      {rec + "SAME\nSAME\n", 1, ORVEX_FILE_SIGNATURE_FOR_ZERO, "identical lines cancel out"},
      {"", 0, ORVEX_FILE_SIGNATURE_FOR_ZERO, "an empty file"},
      {"L1\n" + rec + "L3", 2, crc("L1\n") ^ crc("L3"), "record skipped; last line unended"},
      {"L1\n" + rec + "L3", 0, crc("L1\n") ^ crc(rec) ^ crc("L3"), "line 0: every line counts"},
      {long_line, 0,
       crc(std::string(9999, 'x')) ^ crc(std::string(9999, 'x')) ^ crc("xx\n"),
       "20000 characters sign as 9999, 9999 and 2 with the newline"},
      {"A\r\n" + with_nul, 0, crc("A\r\n") ^ crc(with_nul), "every byte counts, NUL included"},
  };
  for (const Case &c : cases) {
    const std::string path = write("sig.cdi", c.content);
    orvex_file_ctrlno r{};
    r.line = c.skip_line;
    orvex_create_file_signature(path.c_str(), &r);
    EXPECT_EQ(r.signature, c.expected) << c.reason;
  }
  // A byte after a NUL changes the signature.
  orvex_file_ctrlno a{}, b{};
  orvex_create_file_signature(write("n1", std::string("AB\0CD\n", 6)).c_str(), &a);
  orvex_create_file_signature(write("n2", std::string("AB\0CE\n", 6)).c_str(), &b);
  EXPECT_NE(a.signature, b.signature);
}

// The signature straight from its definition: the file cut after every line feed and every
// 9999 bytes, the lines numbered from 1, each line's CRC-32 but the skipped one's exclusive-ored.
// gen_crc32 itself is compared with the bit-by-bit CRC at every length up to 10,000 in the CRC
// tests.
uint32_t reference_signature(const std::string &content, int32_t skip_line) {
  uint32_t sum = 0;
  int32_t number = 1;
  for (size_t at = 0; at < content.size(); ++number) {
    size_t end = std::min(content.size(), at + ORVEX_FILE_LINE_MAX);
    const size_t feed = content.find('\n', at);
    if (feed != std::string::npos && feed < end) end = feed + 1;
    if (number != skip_line) sum ^= gen_crc32(content.data() + at, end - at);
    at = end;
  }
  return sum ? sum : ORVEX_FILE_SIGNATURE_FOR_ZERO;
}

// Random line bodies of the given lengths, each followed by a line feed: the bodies hold every
// byte value but the line feed, CRs and NULs included.
std::string random_lines(const std::vector<size_t> &lengths, unsigned seed) {
  std::mt19937 gen(seed);
  size_t total = 0;
  for (size_t n : lengths) total += n + 1;
  std::string text(total, '\n');
  size_t at = 0;
  for (size_t n : lengths) {
    uint32_t bits = 0;
    for (size_t i = 0; i < n; ++i, ++at, bits >>= 8) {
      if (i % 4 == 0) bits = gen();
      const auto byte = static_cast<char>(bits);
      text[at] = byte == '\n' ? '\r' : byte;
    }
    ++at;
  }
  return text;
}

// Files against the definition: every line length from 0 to 10,000 (those above 9999 bytes
// with the line feed are cut), with and without a final line feed, sizes about the 16 KB a
// small file is read in at once and the step to the large buffer, and odd bytes.
TEST_F(FileSignature, SignatureMatchesTheDefinition) {
  std::vector<size_t> every_length(10001);
  for (size_t n = 0; n < every_length.size(); ++n) every_length[n] = n;
  const std::string all_lengths = random_lines(every_length, 11);
  const std::string unended = all_lengths.substr(0, all_lengths.size() - 1);
  // A line that ends on either side of the first read and lines that straddle it.
  const std::string around_16k_a = random_lines({16382}, 13);
  const std::string around_16k_b = random_lines({16383}, 14);
  const std::string around_16k_c = random_lines({16384}, 15);
  const std::string straddling = random_lines({6000, 9998, 9998, 9998, 200, 9998}, 16);
  struct Case {
    std::string content;
    int32_t skip_line;
    const char *reason;
  };
  const Case cases[] = {
      {all_lengths, 0, "every line length 0 to 10,000, final line feed"},
      {unended, 0, "the same without the final line feed"},
      {all_lengths.substr(all_lengths.size() - 10001, 10000), 1,
       "one unended line of 10,000 bytes cut at 9999, first piece skipped"},
      {around_16k_a, 0, "16,383 bytes: fits the first read"},
      {around_16k_b, 0, "16,384 bytes: fills the first read exactly"},
      {around_16k_c, 0, "16,385 bytes: one byte more"},
      {straddling, 3, "long lines across the step to the large buffer"},
      {"\n\n\n", 0, "empty lines"},
      {"\r", 0, "a lone CR, no line feed"},
      {std::string("\0\0\n\0", 4), 0, "NULs, the last unended"},
      {"\r\n\r\nA\r", 2, "CR line ends are no line ends"},
  };
  for (const Case &c : cases) {
    const std::string path = write("def.cdi", c.content);
    orvex_file_ctrlno r{};
    r.line = c.skip_line;
    orvex_create_file_signature(path.c_str(), &r);
    EXPECT_EQ(r.signature, reference_signature(c.content, c.skip_line)) << c.reason;
  }
}

// A file signed as the database tools sign it: the record carries the signature of the other
// lines.
std::string signed_file(const std::string &body, uint32_t *signature) {
  uint32_t sum = 0;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    end = end == std::string::npos ? body.size() : end + 1;
    sum ^= crc(body.substr(start, end - start));
    start = end;
  }
  *signature = sum ? sum : ORVEX_FILE_SIGNATURE_FOR_ZERO;
  orvex_file_ctrlno r{0, 4, 4, 0, 1, 2, *signature};
  return formatted(r) + "\n" + body;
}

TEST_F(FileSignature, Validation) {
  const std::string body = "TRANCHE A\nTRANCHE B\n";
  uint32_t s = 0;
  const std::string good = write("good.cdi", signed_file(body, &s));
  std::string altered_content = signed_file(body, &s);
  altered_content.back() = 'C';
  const std::string altered = write("altered.cdi", altered_content);
  const std::string unsigned_file = write("plain.cdi", body);
  orvex_file_ctrlno plain_sig{};
  orvex_create_file_signature(unsigned_file.c_str(), &plain_sig);
  // The recorded signature is wrong, but T is the true one: T is still refused, since it differs
  // from what the file records.
  orvex_file_ctrlno wrong{0, 4, 4, 0, 1, 2, s + 1};
  const std::string misrecorded = write("mis.cdi", formatted(wrong) + "\n" + body);
  const std::string missing = (dir_ / "missing.cdi").string();

  struct Case {
    std::string path;
    uint32_t expected;
    int32_t result;
    const char *reason;
  };
  const Case cases[] = {
      {good, 0, ORVEX_FILE_SIGNATURE_OK, "checked against its own record"},
      {good, s, ORVEX_FILE_SIGNATURE_OK, "listed signature equals the record"},
      {good, s ^ 1, ORVEX_FILE_SIGNATURE_BAD, "listed signature differs from the record"},
      {altered, 0, ORVEX_FILE_SIGNATURE_BAD, "a line altered after signing"},
      {unsigned_file, 0, ORVEX_FILE_SIGNATURE_MISSING, "no signature anywhere"},
      {unsigned_file, plain_sig.signature, ORVEX_FILE_SIGNATURE_OK, "listed signature only"},
      {unsigned_file, plain_sig.signature ^ 8, ORVEX_FILE_SIGNATURE_BAD, "listed and wrong"},
      {misrecorded, s, ORVEX_FILE_SIGNATURE_BAD, "listed differs from recorded"},
      {missing, 0, ORVEX_FILE_SIGNATURE_MISSING, "cannot be opened, nothing expected"},
      {missing, ORVEX_FILE_SIGNATURE_FOR_ZERO, ORVEX_FILE_SIGNATURE_BAD,
       "cannot be opened: never valid, even against the signature of an empty file"},
      {dir_.string(), ORVEX_FILE_SIGNATURE_FOR_ZERO, ORVEX_FILE_SIGNATURE_BAD,
       "opens but cannot be read: never valid"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvex_validate_file_signature(c.path.c_str(), c.expected), c.result) << c.reason;

  EXPECT_STREQ(ORVEX_FILE_SIGNATURE_retmsg[ORVEX_FILE_SIGNATURE_OK], "OK");
  EXPECT_STREQ(ORVEX_FILE_SIGNATURE_retmsg[ORVEX_FILE_SIGNATURE_BAD], "BAD");
  EXPECT_STREQ(ORVEX_FILE_SIGNATURE_retmsg[ORVEX_FILE_SIGNATURE_MISSING], "MISSING");
  EXPECT_EQ(ORVEX_FILE_SIGNATURE_retmsg[3], nullptr);
}

// Validation reads a file once; it must give what its definition gives in two steps: the control
// record from the first five lines, then the signature of the file without the record's line.
// The record is put among lines long enough to be cut, lines with NULs, a record of control
// number 0, and on lines 1, 5 and 6; each file is checked with nothing expected, with its true
// signature and with a wrong one.
int32_t two_step_validation(const std::string &path, uint32_t expected) {
  orvex_file_ctrlno r{};
  orvex_file_ctrlno2(path.c_str(), &r, nullptr);
  if (r.signature == 0 && expected == 0) return ORVEX_FILE_SIGNATURE_MISSING;
  if (r.signature != 0) {
    if (expected == 0) expected = r.signature;
    if (expected != r.signature) return ORVEX_FILE_SIGNATURE_BAD;
  }
  orvex_create_file_signature(path.c_str(), &r);
  return r.signature == expected ? ORVEX_FILE_SIGNATURE_OK : ORVEX_FILE_SIGNATURE_BAD;
}

// `before`, a control record that records the signature of the other lines (or `recorded`
// when given), then `after`; the record's line ends in `record_end`.
std::string with_record(const std::string &before, const std::string &after,
                        uint32_t recorded = 0, const std::string &record_end = "\n") {
  const int32_t line = static_cast<int32_t>(
      std::count(before.begin(), before.end(), '\n') + 1);
  orvex_file_ctrlno r{0, 9, 9, 0, 1, 2, recorded};
  if (recorded == 0) r.signature = reference_signature(before + "record\n" + after, line);
  return before + formatted(r) + record_end + after;
}

TEST_F(FileSignature, OnePassValidationAgreesWithTheTwoSteps) {
  const std::string body = "TRANCHE A\nTRANCHE B\nPOOL 1\n";
  const std::string long_line = std::string(12000, 'L') + "\n"; // two lines: 9999 and 2002
  const std::string nul_line = std::string("A\0! CTRLNO: 3\n", 15);
  struct Case {
    std::string content;
    const char *reason;
  };
  const Case cases[] = {
      {with_record("", body), "record on line 1"},
      {with_record("1\n2\n3\n4\n", body), "record on line 5"},
      {with_record("1\n2\n3\n4\n5\n", body), "record on line 6 is not looked at"},
      {with_record(long_line, body), "record after a cut line, on line 3"},
      {with_record(nul_line + "! CTRLNO: 0\n", body), "no record before a NUL or of number 0"},
      {with_record("", body, 0, "   \r\n"), "record with trailing blanks and a CR"},
      {with_record("", body, 0, std::string("\0 junk\n", 7)), "record line with a NUL"},
      {with_record("", body, 4000000000u), "wrong recorded signature"},
      {"1\n2\n3\n4\n! CTRLNO: 0 SEQNO: 1 CREATED: 1 MODIFIED: 2 SIGNATURE: 77\n" + body,
       "a signature on a fifth line of control number 0 is not the file's"},
      {"! CTRLNO: 4\n" + body, "record without a signature"},
      {"! CTRLNO: 4", "only an unended record"},
      {body, "no record"},
      {"", "empty file"},
  };
  for (const Case &c : cases) {
    const std::string path = write("one.cdi", c.content);
    orvex_file_ctrlno r{};
    orvex_create_file_signature(path.c_str(), &r);
    for (uint32_t expected : {0u, r.signature, r.signature ^ 1u}) {
      const int32_t want = two_step_validation(path, expected);
      EXPECT_EQ(orvex_validate_file_signature(path.c_str(), expected), want)
          << c.reason << ", expected " << expected;
    }
  }
}

} // namespace
