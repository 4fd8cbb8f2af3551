// Tests of the record reader: continuation lines, the closing-schedule cases, trimming,
// upper-casing with the as-read copy, record numbers, merge text and the saved record (with the
// mend for merge text started inside merge text), comment records, the capture, the
// prepayment-script buffer, the echo, the typed readers and the fast upper-casing.
#include "deal/input/record_reader.h"
#include "support/random_pick.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "deal/input/macros.h"
#include "deal/input/reader_fixture.h"
#include "parser/lexer/quoted_strings.h"
#include "support/taking_trap.h"

namespace {

using ::testing::HasSubstr;
using Records = std::vector<std::string>;

TEST(RecordReader, RecordsFromLines) {
  struct Case {
    const char *text;
    int8_t closing_case;
    Records records;
    const char *reason;
  } cases[] = {
      {"A _   \nB\n", 0, {"A B"}, "a blank before the _ stays, trailing blanks go"},
      {"A_\nB\n", 0, {"AB"}, "no blank is inserted"},
      {"A_\nB_\nC\nD\n", 0, {"ABC", "D"}, "several continuations"},
      {"A_\nB\n", 6, {"A_", "B"}, "closing case 6: a final _ after text is data"},
      {"_\nB\n", 7, {"B"}, "closing case 7: a record of _ alone still continues"},
      {"A _\n     \n", 0, {"A"}, "the joined record is trimmed as a whole"},
      {"! comment\nx\n", 0, {"! COMMENT", "X"}, "comments are records too"},
      {"  lead\n", 0, {"LEAD"}, "the cursor skips leading blanks; the buffer keeps them"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.deal.closing_sched_case = c.closing_case;
    r.load(c.text);
    Records got;
    while (r.read() == 0) got.push_back(r.deal.rec_cursor);
    EXPECT_EQ(got, c.records) << c.reason;
  }
}

TEST(RecordReader, PendingContinuationAtEnd) {
  ReaderDeal r;
  r.load("X\nA _");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.read(), 1) << "the end of the input";
  EXPECT_EQ(r.rec(), "A ") << "the gathered text without the _";
  EXPECT_EQ(r.deal.rec_asread, nullptr);
}

TEST(RecordReader, AsReadCopyAndRecordNumbers) {
  ReaderDeal r;
  r.load("\n\nTranche a1\nUPPER ONLY\n");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "TRANCHE A1");
  EXPECT_EQ(r.asread(), "Tranche a1");
  EXPECT_EQ(r.deal.rec_no, 3) << "the two empty lines count";
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.deal.rec_asread, nullptr) << "no lower case, no copy";
  EXPECT_EQ(r.deal.rec_no, 4);
  EXPECT_EQ(r.read(), 1);
}

TEST(RecordReader, UpcaseSwitchOff) {
  ReaderDeal r;
  r.load("abc\n");
  r.deal.rec_upcase = 0;
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "abc");
  EXPECT_EQ(r.deal.rec_asread, nullptr);
}

// Mode 1: the merge records count from 1, then the saved record comes back with its number and
// the input resumes where it stopped.
TEST(MergeText, SavedRecordAndResume) {
  ReaderDeal r;
  r.load("ONE\nTWO\nTHREE\n");
  ASSERT_EQ(r.read(), 0);
  ASSERT_EQ(r.read(), 0);
  ASSERT_EQ(r.rec(), "TWO");
  r.deal.rec_merge_text = orvexsys_cpymalloc("M1\nM2", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 1);
  std::vector<std::pair<std::string, int32_t>> got;
  while (r.read() == 0) got.emplace_back(r.rec(), r.deal.rec_no);
  const std::vector<std::pair<std::string, int32_t>> want = {
      {"M1", 1}, {"M2", 2}, {"TWO", 2}, {"THREE", 3}};
  EXPECT_EQ(got, want);
}

// A saved record longer than the record buffer is the "too long" error; when an error trap takes
// it the record is cut at the buffer's capacity instead of being copied past its end.
TEST(MergeText, OverlongSavedRecordTakenByATrapIsCut) {
  ReaderDeal r;
  r.load("NEXT\n");
  orvexsys_free(r.deal.rec_buf, 0, &r.deal.ctx);
  r.deal.rec_buf = nullptr;
  r.deal.rec_maxlen = 16; // the next read makes a buffer of 16 characters and the terminator
  const std::string saved(100, 'A');
  r.deal.rec_saved = orvexsys_cpymalloc(saved.c_str(), &r.deal.ctx);
  r.deal.rec_saved_maxlen = 16;
  r.deal.rec_source = 2;
  TakingTrap trap(&r.deal);
  ASSERT_EQ(r.land([&] { EXPECT_EQ(r.read(), 0); }), 0);
  EXPECT_TRUE(trap.took("is too long.  Exceeds max allowed, 16"));
  EXPECT_EQ(r.rec(), std::string(15, 'A'));
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "NEXT") << "the interrupted input goes on";
}

TEST(MergeText, FinalLineEndReportsEndOnce) {
  ReaderDeal r;
  r.load("ONE\nTWO\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_merge_text = orvexsys_cpymalloc("M1\n", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 0);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "M1");
  EXPECT_EQ(r.read(), 1) << "the used-up merge text reports the end once";
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "TWO");
}

TEST(MergeText, EmptyTextChangesNothing) {
  ReaderDeal r;
  r.load("ONE\n");
  r.deal.rec_merge_text = orvexsys_cpymalloc("", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 1);
  EXPECT_EQ(r.deal.rec_merge_text, nullptr);
  EXPECT_EQ(r.deal.rec_source, 0);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "ONE");
}

// Merge text started while other merge text is being read used to take over the interrupted
// text's resume position and lose its unread lines (and the record saved for it): now the new
// text is read first, then the record saved with it, then the rest of the interrupted text, its
// saved record, and the input.
TEST(MergeText, NestedMergeKeepsTheInterruptedText) {
  ReaderDeal r;
  r.load("ONE\nTWO\nTHREE\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_merge_text = orvexsys_cpymalloc("A1\nA2\nA3", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 1);
  ASSERT_EQ(r.read(), 0);
  ASSERT_EQ(r.rec(), "A1");
  r.deal.rec_merge_text = orvexsys_cpymalloc("B1\nB2", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 1);
  Records got;
  while (r.read() == 0) got.push_back(r.rec());
  EXPECT_EQ(got, (Records{"B1", "B2", "A1", "A2", "A3", "ONE", "TWO", "THREE"}));
}

TEST(MergeText, Mode2SavesTheRestFromTheCursor) {
  ReaderDeal r;
  r.load("KEY REST OF IT\nNEXT\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_cursor += 4;
  r.deal.rec_merge_text = orvexsys_cpymalloc("M", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 2);
  EXPECT_EQ(all_records(r), (Records{"M", "REST OF IT", "NEXT"}));
}

// Random merges (every mode, nested in merge text and in front of a saved record) and internal
// strings between the reads, against a model: merge text goes in front of everything still to
// be read, followed by the record saved with it (mode 1 the whole record, mode 2 its rest from
// the cursor); an internal string is read apart and leaves the reading as it was.
TEST(MergeText, RandomMergesFollowTheQueueModel) {
  Rng gen(8101);
  auto words = [&](const char *tag, size_t i) {
    std::string line = tag + std::to_string(i);
    for (size_t k = pick(gen, 3); k > 0; --k)
      line += " W" + std::to_string(pick(gen, 100));
    return line;
  };
  for (int round = 0; round < 300; ++round) {
    std::deque<std::string> model;
    std::string input;
    for (size_t i = 0, n = pick(gen, 6); i < n; ++i) {
      model.push_back(words("IN", i));
      input += model.back() + "\n";
    }
    ReaderDeal r;
    r.load(input);
    int merges = 0;
    for (int step = 0; step < 60; ++step) {
      const int got = r.read();
      if (model.empty()) {
        ASSERT_EQ(got, 1) << "round " << round << " step " << step;
        break;
      }
      ASSERT_EQ(got, 0) << "round " << round << " step " << step;
      ASSERT_EQ(std::string(r.deal.rec_cursor), model.front()) << "round " << round;
      model.pop_front();
      const size_t action = pick(gen, 4);
      if (action == 0 && merges < 8) {
        // Merge text without a final line end (one would be reported as an end of data).
        std::vector<std::string> lines;
        std::string text;
        for (size_t i = 0, n = 1 + pick(gen, 3); i < n; ++i) {
          lines.push_back(words(("M" + std::to_string(merges) + "_").c_str(), i));
          text += (i ? "\n" : "") + lines.back();
        }
        const int mode = static_cast<int>(pick(gen, 3));
        std::string saved = r.deal.rec_cursor;
        if (mode == 2) {
          const size_t space = saved.find(' ');
          if (space != std::string::npos) {
            r.deal.rec_cursor += space + 1;
            saved = saved.substr(space + 1);
          }
        }
        if (mode != 0) model.push_front(saved);
        model.insert(model.begin(), lines.begin(), lines.end());
        r.deal.rec_merge_text = orvexsys_cpymalloc(text.c_str(), &r.deal.ctx);
        cm_initialize_rdrec_from_merge(&r.deal, mode);
        ++merges;
      } else if (action == 1) {
        cmo_intstr_state *handle = nullptr;
        cm_start_internal_string_parsing(&r.deal, &handle, "INNER ONE\nINNER TWO");
        Records inner;
        while (r.read() == 0)
          inner.push_back(r.deal.rec_cursor);
        cmo_finish_internal_string_parsing(&r.deal, &handle);
        ASSERT_EQ(inner, (Records{"INNER ONE", "INNER TWO"})) << "round " << round;
      }
    }
  }
}

TEST(CommentRecords, SkipToTheFirstOther) {
  ReaderDeal r;
  r.load("HEAD\n! one\n  ! two\nX 1\n");
  ASSERT_EQ(r.read(), 0);
  skip_comment_recs(&r.deal);
  EXPECT_STREQ(r.deal.rec_cursor, "X 1");
  ReaderDeal eof;
  eof.load("HEAD\n! last_");
  ASSERT_EQ(eof.read(), 0);
  EXPECT_EQ(eof.land([&] { skip_comment_recs(&eof.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(eof.msg(), HasSubstr("Unexpected end-of-file"));
}

TEST(RecordReader, EchoOfMemoryBodies) {
  ReaderDeal r;
  r.load("A\nB\nC\nD\ne f\n");
  std::FILE *echo = std::tmpfile();
  r.deal.instruct_out_fp = echo;
  while (r.read() == 0) {}
  r.deal.instruct_out_fp = nullptr;
  std::rewind(echo);
  std::string text;
  for (int c; (c = std::fgetc(echo)) != EOF;) text += static_cast<char>(c);
  std::fclose(echo);
  EXPECT_THAT(text, HasSubstr("#   5: E F\n"));
}

TEST(RecordReader, PrepaymentScriptCapture) {
  ReaderDeal r;
  r.load("LINE one\nLINE two\n");
  r.deal.prepayscript_buffsize = 10;
  r.deal.prepayscript_buff = static_cast<char *>(orvexsys_sizemalloc_exact(10, &r.deal.ctx, nullptr));
  while (r.read() == 0) {}
  EXPECT_STREQ(r.deal.prepayscript_buff, "LINE ONE\nLINE TWO\n");
  EXPECT_GE(r.deal.prepayscript_buffsize, 19);
}

TEST(RecordReader, CaptureOfTheRawRecord) {
  ReaderDeal r;
  r.load("rec {#M} x\n");
  cmo_macro *m = cm_get_macro_by_name(&r.deal, "#M", 1);
  const char *line[] = {"SUB"};
  cm_set_macro_contents(&r.deal, m, 1, line);
  char copy[CMO_REC_MAXLEN + 1];
  rdrec_capture cap{0, 1, copy};
  ASSERT_EQ(cm_rdrec_v3(&r.deal, 1, 3, &cap), 0);
  EXPECT_STREQ(copy, "rec {#M} x") << "before expansion and upper-casing";
  EXPECT_EQ(cap.inside, 0);
  EXPECT_EQ(r.rec(), "REC SUB X");
}

TEST(TypedReaders, ReadOneValuePerRecord) {
  ReaderDeal r;
  r.load("42\n1.5%\n19980430\ntrue\ncompound\nQ\n");
  EXPECT_EQ(cm_int_rdrec(&r.deal), 42);
  EXPECT_DOUBLE_EQ(cm_dbl_rdrec(&r.deal), 0.015);
  EXPECT_EQ(cm_date_rdrec(&r.deal), 19980430);
  EXPECT_EQ(cm_true_false_rdrec(&r.deal), 1);
  EXPECT_EQ(cm_imethod_rdrec(&r.deal), 1);
  EXPECT_EQ(cm_freq_rdrec(&r.deal), 4);
}

// The as-read copy and the upper-casing run sixteen bytes per step over the record's length as
// gathered (continuations, trimming, macro expansion): every length from 1 to 40, lower-case
// letters and high bytes at every place, split by a continuation at a random place and with
// trailing blanks, must come out as the whole record upper-cased and its copy as read.
TEST(RecordReader, AsReadCopyAtEveryLength) {
  const std::string letters = "aBzZ09 _x{y}\x80\xe9~`@[";
  Rng gen(99);
  for (int len = 1; len <= 40; ++len) {
    for (int round = 0; round < 8; ++round) {
      std::string rec;
      for (int i = 0; i < len; ++i) rec += letters[gen() % letters.size()];
      rec[0] = 'q';                                    // a lower-case letter, so a copy is made
      if (rec.back() == ' ' || rec.back() == '_') rec.back() = 'e'; // the trim and join rules
      const size_t cut = gen() % rec.size();
      std::string text = rec.substr(0, cut) + "_\n" + rec.substr(cut) + "   \n";
      ReaderDeal r;
      if (round % 2) cm_get_macro_by_name(&r.deal, "#UNUSED", 1); // braces go through expansion
      r.load(text);
      ASSERT_EQ(r.read(), 0) << text;
      std::string upper = rec;
      for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      EXPECT_EQ(r.rec(), upper) << text;
      EXPECT_EQ(r.asread(), rec) << text;
    }
  }
  ReaderDeal r;
  cm_get_macro_by_name(&r.deal, "#UNUSED", 1);
  r.load("!! ab {#UNUSED} cd   \n");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "!! AB {#UNUSED} CD") << "a !! record is only trimmed";
  EXPECT_EQ(r.asread(), "!! ab {#UNUSED} cd");
}

TEST(FastUpcase, OnlyAsciiLowerCaseChanges) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "ABC"},
      {"The quick brown fox jumps over the lazy dog 0123456789",
       "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789"},
      {"`az{@AZ[\xe9\xe1\xfa\x80xyz", "`AZ{@AZ[\xe9\xe1\xfa\x80XYZ"},
  };
  for (Case c : cases) {
    std::string s = c.in;
    fastupcasestr(s.data());
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(s.size(), c.in.size());
  }
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string want = all;
  for (char &ch : want)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  fastupcasestr(all.data());
  EXPECT_EQ(all, want);
  // Every length around the sixteen-byte steps, with the last step overlapping the one before.
  for (size_t n = 0; n <= 48; ++n) {
    std::string text, upper;
    for (size_t i = 0; i < n; ++i) {
      text += static_cast<char>("azAZ{\xe1`"[i % 7]);
      upper += static_cast<char>("AZAZ{\xe1`"[i % 7]);
    }
    fastupcasestr(text.data());
    EXPECT_EQ(text, upper) << n;
  }
}

} // namespace
