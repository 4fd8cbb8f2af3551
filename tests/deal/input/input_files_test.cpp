// Tests of the input layer: the physical lines of the line reader (line ends, TAB, CR, Ctrl-Z,
// empty lines and their count, control and high bytes, NUL bytes, the room limit), the
// read-ahead buffers and LZ4 frame files read like plain ones.
#include "deal/input/input_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lz4frame.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "deal/input/file_location.h"
#include "deal/input/reader_fixture.h"

namespace {

using ::testing::HasSubstr;

// The lines cmo_fgets gives for the text, with the record number after the last one.
std::vector<std::string> lines_of(ReaderDeal &r, const std::string &text, int32_t room = 100) {
  r.load(text);
  std::vector<std::string> out;
  char buf[256];
  int32_t n;
  while ((n = cmo_fgets(&r.deal, buf, room)) >= 0) out.emplace_back(buf, static_cast<size_t>(n));
  return out;
}

TEST(LineReader, LineContents) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    const char *reason;
  } cases[] = {
      {"AB\r\nCD\r\n", {"AB", "CD"}, "CR LF reads like LF"},
      {"A\rB\n", {"AB"}, "a CR inside a line disappears"},
      {"A\tB\n", {"A B"}, "a TAB is one blank, not a tab stop"},
      {"AB\x1a" "CD\n", {"AB", "CD"}, "Ctrl-Z ends a line like LF"},
      {"\n\n\nX\n", {"X"}, "empty lines are skipped"},
      {"X\nLAST", {"X", "LAST"}, "a last line without a line end is a line"},
      {"   \n", {"   "}, "a line of blanks is not empty"},
      {"a\xe9z\n", {"a\xe9z"}, "a byte 233 is stored unchanged"},
      {"", {}, "an empty file gives the end at once"},
      {"{#M}\n", {"{#M}"}, "a brace is stored"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    EXPECT_EQ(lines_of(r, c.text), c.lines) << c.reason;
  }
}

TEST(LineReader, FlagsAndEmptyLineCount) {
  ReaderDeal r;
  r.load("\n\n\nabc {X\n");
  char buf[64];
  EXPECT_EQ(cmo_fgets(&r.deal, buf, 64), 6);
  EXPECT_EQ(r.deal.rec_no, 3) << "three empty lines counted";
  EXPECT_EQ(r.deal.rec_flags, 3) << "lower case and brace flags";
}

TEST(LineReader, RoomLimit) {
  ReaderDeal r;
  const std::string fits(9, 'A');
  EXPECT_EQ(lines_of(r, fits + "\n", 10), std::vector<std::string>{fits});
  ReaderDeal r2;
  r2.load(fits + "A\n");
  char buf[16];
  EXPECT_EQ(r2.land([&] { cmo_fgets(&r2.deal, buf, 10); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r2.msg(), HasSubstr("TEST.CDI record 0 is too long.  Exceeds max allowed, 10"));
  ReaderDeal r3;
  EXPECT_EQ(lines_of(r3, fits + "\r\n", 10), std::vector<std::string>{fits})
      << "a CR after a full line is dropped, not too long";
}

TEST(LineReader, BadCharacters) {
  // At level 1 a bell is reported; when the error is skipped it reads as a blank.
  ReaderDeal r(1);
  r.load("A\aB\n");
  char buf[16];
  EXPECT_EQ(r.land([&] { cmo_fgets(&r.deal, buf, 16); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("bad char (7)"));
  ReaderDeal skipped(1);
  skipped.skip_non_fatal();
  EXPECT_EQ(lines_of(skipped, "A\aB\n"), std::vector<std::string>{"A B"});
  ReaderDeal quiet(0);
  EXPECT_EQ(quiet.land([&] { EXPECT_EQ(lines_of(quiet, "A\aB\n"), std::vector<std::string>{"A B"}); }), 0)
      << "level 0: blanked silently";
}

// A NUL byte used to end the record text early and lose the rest of its line silently: it is
// now reported (graded, naming the line) and read as a blank.
TEST(LineReader, NulByteIsReportedAndBlanked) {
  const std::string text("AB\0CD\n", 6);
  ReaderDeal r(1);
  r.load("X\n");
  std::memcpy(r.deal.rec_qbuff->data, text.data(), text.size());
  r.deal.rec_end = static_cast<int32_t>(text.size());
  r.deal.rec_no = 1;
  char buf[16];
  EXPECT_EQ(r.land([&] { cmo_fgets(&r.deal, buf, 16); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("NUL byte in line 1 replaced by a blank"));
  ReaderDeal quiet(0);
  quiet.load("X\n");
  std::memcpy(quiet.deal.rec_qbuff->data, text.data(), text.size());
  quiet.deal.rec_end = static_cast<int32_t>(text.size());
  EXPECT_EQ(cmo_fgets(&quiet.deal, buf, 16), 5);
  EXPECT_STREQ(buf, "AB CD");
}

TEST(LineReader, EmptyLineAfterContinuationAtLevel10) {
  ReaderDeal r(10);
  r.load("A_\n\nB\n");
  EXPECT_EQ(r.land([&] { r.read(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Empty line could not follow continuation sign \"_\" "));
  ReaderDeal low(9);
  low.load("A_\n\nB\n");
  ASSERT_EQ(low.read(), 0);
  EXPECT_EQ(low.rec(), "AB");
  EXPECT_EQ(low.deal.rec_no, 3);
}

TEST(LineReader, NullFilePointer) {
  ReaderDeal r;
  r.load("");
  r.deal.rec_in_memory = 0;
  r.deal.rec_pos = r.deal.rec_end = 0;
  char buf[8];
  EXPECT_EQ(r.land([&] { cmo_fgets(&r.deal, buf, 8); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Attempt to read from null file pointer"));
  r.err()->errchk_level = -1;
  EXPECT_EQ(cmo_fgets(&r.deal, buf, 8), -1) << "muted below level 0";
}

TEST(ReadAheadBuffers, ReuseAndStates) {
  TestDeal t;
  qbuff *a = cm_alloc_qbuff(&t.deal);
  qbuff *b = cm_alloc_qbuff(&t.deal);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->state, CMO_QBUFF_IN_USE);
  qbuff *keep = a;
  cm_free_qbuff(&t.deal, &a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(keep->state, CMO_QBUFF_FREE);
  EXPECT_EQ(cm_alloc_qbuff(&t.deal), keep) << "a free buffer is reused";
  cm_free_qbuff(&t.deal, &b);
  cm_free_qbuff(&t.deal, nullptr);
}

std::string write_file(const std::string &name, const std::string &bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string lz4_frame(const std::string &text) {
  std::string out(LZ4F_compressFrameBound(text.size(), nullptr), '\0');
  const size_t n = LZ4F_compressFrame(out.data(), out.size(), text.data(), text.size(), nullptr);
  out.resize(n);
  return out;
}

TEST(InputFiles, PlainAndLz4FilesReadAlike) {
  std::string text = "! TEST.CDI\r\nTRANCHE \"A\"_\n  BALANCE 100\n";
  for (int i = 0; i < 5000; ++i) text += "POOL " + std::to_string(i) + " coupon 5.5\n";
  const std::string plain = write_file("ocmo_reader_plain.cdi", text);
  const std::string packed = write_file("ocmo_reader_lz4.cdi", lz4_frame(text));
  ReaderDeal a, b;
  a.open(plain);
  b.open(packed);
  EXPECT_EQ(a.file->lz4, 0);
  EXPECT_EQ(b.file->lz4, 1);
  const auto ra = all_records(a), rb = all_records(b);
  ASSERT_EQ(ra.size(), 5002u);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra[1], "TRANCHE \"A\"  BALANCE 100");
  EXPECT_EQ(ra.back(), "POOL 4999 COUPON 5.5");
  std::remove(plain.c_str());
  std::remove(packed.c_str());
}

// An LZ4 deal file cut short anywhere inside its frame is an error of the deal, never a deal
// silently read as far as the cut.
TEST(InputFiles, Lz4FileCutShortIsAnError) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "POOL " + std::to_string(i) + " coupon 5.5\n";
  const std::string frame = lz4_frame(text);
  const size_t cuts[] = {frame.size() - 1, frame.size() - 4, frame.size() / 2, 40, 12, 7};
  for (size_t cut : cuts) {
    const std::string path = write_file("ocmo_reader_cut.cdi", frame.substr(0, cut));
    ReaderDeal r;
    r.open(path);
    std::vector<std::string> records;
    const int jump = r.land([&] {
      while (r.read() == 0)
        records.push_back(r.deal.rec_cursor);
    });
    EXPECT_NE(jump, 0) << "cut at " << cut << " of " << frame.size() << ", " << records.size()
                       << " records read";
    std::remove(path.c_str());
  }
}

// The line reader copies sixteen bytes per step while no byte needs more than a copy. Lines of
// random length and bytes, so that every kind of byte falls at every place of a step and lines
// straddle the 64 KB reads of the file, must read as a byte-by-byte model of the rules says
// (level 0: control bytes become blanks silently).
TEST(LineReader, LinesMatchAByteByByteModel) {
  const std::string kinds[] = {"ABCXYZ019 .,;()\"'#_-+", "abcxyz", "{", "\t", "\r", "\a\x01\x1f",
                               "\x7f", "\x80\xe9\xff", std::string(1, '\0'), "`|}~"};
  const int weights[] = {60, 20, 2, 3, 2, 1, 1, 2, 1, 2};
  std::mt19937 gen(4711);
  std::discrete_distribution<int> kind(std::begin(weights), std::end(weights));
  struct Line {
    std::string text;
    uint8_t flags;
    int32_t empty_before;
  };
  std::vector<Line> want;
  std::string file;
  int32_t empties = 0;
  while (file.size() < 150000) {
    const int len = static_cast<int>(gen() % 90);
    std::string raw, stored;
    uint8_t flags = 0;
    for (int i = 0; i < len; ++i) {
      const std::string &k = kinds[kind(gen)];
      const char c = k[gen() % k.size()];
      raw += c;
      const auto u = static_cast<unsigned char>(c);
      if (c == '\r') continue;
      if (c == '\t' || u == 0 || u < 32 || u == 127) {
        stored += ' ';
        continue;
      }
      stored += c;
      if (c >= 'a' && c <= 'z') flags |= 1;
      if (c == '{') flags |= 2;
    }
    file += raw + (gen() % 8 == 0 ? "\x1a" : "\n");
    if (stored.empty()) {
      ++empties;
    } else {
      want.push_back({stored, flags, empties});
      empties = 0;
    }
  }
  const std::string path = write_file("ocmo_reader_model.cdi", file);
  ReaderDeal r(0);
  r.open(path);
  constexpr int32_t kRoom = 100;
  auto buf = std::make_unique<char[]>(kRoom); // on the heap, so that an overrun is caught
  size_t i = 0;
  for (;; ++i) {
    r.deal.rec_flags = 0;
    const int32_t no_before = r.deal.rec_no;
    const int32_t n = cmo_fgets(&r.deal, buf.get(), kRoom);
    if (n < 0) break;
    ASSERT_LT(i, want.size());
    ASSERT_EQ(std::string(buf.get(), static_cast<size_t>(n)), want[i].text) << "line " << i;
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(r.deal.rec_flags, want[i].flags) << "line " << i;
    EXPECT_EQ(r.deal.rec_no - no_before, want[i].empty_before) << "line " << i;
  }
  EXPECT_EQ(i, want.size());
  std::remove(path.c_str());
}

TEST(LineReader, RoomLimitAtEveryLength) {
  for (int32_t room = 1; room <= 40; ++room) {
    const std::string fits(static_cast<size_t>(room - 1), 'a');
    auto buf = std::make_unique<char[]>(static_cast<size_t>(room));
    ReaderDeal ok;
    ok.load(fits + "\r\nB\n");
    if (room > 1) {
      ASSERT_EQ(cmo_fgets(&ok.deal, buf.get(), room), room - 1) << room;
      EXPECT_EQ(std::string(buf.get()), fits) << room;
    }
    ReaderDeal over;
    over.load(fits + "a\n");
    EXPECT_EQ(over.land([&] { cmo_fgets(&over.deal, buf.get(), room); }), CMO_JUMP_PARSE) << room;
    EXPECT_THAT(over.msg(), HasSubstr("is too long.  Exceeds max allowed, " + std::to_string(room)));
  }
}

} // namespace
