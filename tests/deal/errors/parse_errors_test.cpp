// Tests of the parse report (header, record window with its caret, texts, wrapped and cut
// choices, hidden messages, the wait for Return), of the parse-error exit (after-parse text, the
// jump value, the fatal stop without an entry point) and of passing a child deal's parse error
// to its parent.
#include "deal/errors/parse_errors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_landing.h"
#include "deal/record/test_deal.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

// Feeds standard input from a pipe holding `data` for the life of the object. What the code
// under test leaves unread stays readable through the pipe or stdin's buffer until the object
// drains it and puts the real standard input back.
class StdinFrom {
 public:
  // Order matters here: the real descriptor is duplicated before dup2 replaces it, and both pipe
  // ends are closed again, so that descriptor 0 is the only reader and the end of the data reads
  // as end of file instead of blocking.
  explicit StdinFrom(const std::string &data) : saved_(::dup(STDIN_FILENO)) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Nobody reads yet while this writes, so `data` has to fit in the pipe's own buffer; a longer
    // text would block here for good.
    EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    // The end-of-file mark of stdin is sticky. Without this, reads after an earlier StdinFrom had
    // been drained could report the end at once and miss the new data.
    std::clearerr(stdin);
  }
  ~StdinFrom() {
    // Empties both stdin's buffer and the pipe, so that no character of this test turns up in the
    // next one. The loop ends because the constructor closed the write end.
    while (std::getchar() != EOF) {
    }
    // Draining has just set the end-of-file mark, which must not carry over to the restored
    // standard input.
    std::clearerr(stdin);
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor twice.
  StdinFrom(const StdinFrom &) = delete;
  StdinFrom &operator=(const StdinFrom &) = delete;

 private:
  // Duplicate of the real standard input, owned by the object and closed once it has been put
  // back.
  int saved_;
};

// The text as the window shows it: exactly 75 characters, padded with blanks or cut.
std::string pad75(const std::string &text) {
  // Cuts first, then pads: "PAY XYZ" becomes its 7 characters and 68 blanks, while a 200-character
  // text keeps its first 75.
  std::string out = text.substr(0, 75);
  out.resize(75, ' ');
  return out;
}

// A deal whose reader stands in a record held by the test; the deal is not to release it.
struct ReportDeal : TestDeal {
  // Zero-filled and one longer than the longest record, so a record copied in without its
  // terminator still ends in a NUL.
  std::vector<char> buffer = std::vector<char>(CMO_RDREC_CHARS + 1, '\0');
  ReportDeal() = default;
  ~ReportDeal() {
    // This body runs before the buffer and the TestDeal base are destroyed, so the base never
    // finds pointers into the test's vector.
    deal.rdrec_buffer = nullptr;
    deal.pars_cursor = nullptr;
  }
  // The deal points into this object's own buffer; a copied deal would keep pointing into the
  // original's.
  ReportDeal(const ReportDeal &) = delete;
  ReportDeal &operator=(const ReportDeal &) = delete;
  // `cursor` is an offset from the record start: 8 in "TRANCHE A 100" is the "A". The text may be
  // at most CMO_RDREC_CHARS long. No terminator is written, so a shorter record set after a longer
  // one would keep the tail of the first.
  void set_record(const std::string &text, int64_t cursor) {
    std::memcpy(buffer.data(), text.data(), text.size());
    deal.rdrec_buffer = buffer.data();
    deal.pars_cursor = buffer.data() + cursor;
  }
};

// Prints the report of pars_errdie_msg with standard input at its end and returns it.
std::string report_of(ReportDeal &t, const char *const *choices = nullptr,
                      const char *t1 = "Bad keyword", const char *t2 = "two",
                      const char *t3 = "three") {
  // With input at its end, the wait for Return that a report in a file makes gets end of file and
  // cannot hang the test.
  StdinFrom input("");
  ::testing::internal::CaptureStdout();
  pars_errdie_msg(&t.deal, choices, t1, t2, t3);
  return ::testing::internal::GetCapturedStdout();
}

// Closes the expected report in the cases that name a file; the reports without a file end after
// the texts and do not wait.
constexpr const char *kPush = "\n               Push <Return> ... ";

struct LayoutCase {
  const char *filename; // NULL: not in a file
  int32_t lineno;
  int8_t source;      // the reader's record source (1: merge text)
  uint8_t in_memory;  // the record comes from the caller's BODY text
  uint8_t no_display;
  // True puts the record in place with the cursor at offset 8; false leaves the deal without a
  // record.
  bool cursor;
  std::string expected;
  const char *reason;
};

// Naming a file switches the whole layout: another header, three caret lines instead of one, each
// text on its own line instead of joined by two blanks, and the wait at the end.
TEST(ParsErrdieMsg, ReportLayout) {
  const std::string rec = "TRANCHE A 100";
  const std::string win = pad75(rec);
  // Eight blanks, one for each character before the cursor at offset 8.
  const std::string caret = "        ^";
  const LayoutCase cases[] = {
      {nullptr, 0, 0, 0, 0, false, "\n\n***PARSING ERROR:\nBad keyword  two  three\n",
       "no file, no cursor: header and the texts on one line"},
      {nullptr, 0, 0, 0, 0, true,
       "\n\n***PARSING ERROR:\n" + win + "\n" + caret + "\nBad keyword  two  three\n",
       "no file: the window and one caret line"},
      {"deal.cdi", 12, 0, 0, 0, true,
       "\n\n***\n*** CMO DESCRIPTION ERROR:   (record #12 in deal.cdi )\n\n\n" + win + "\n" +
           caret + "\n" + caret + "\n" + caret + "\n\nBad keyword\ntwo\nthree\n" + kPush,
       "in a file: the record number, three caret lines, one text a line, the wait"},
      {"deal.cdi", 0, 0, 0, 0, false,
       "\n\n***\n*** CMO DESCRIPTION ERROR:   (  in deal.cdi )\n\nBad keyword\ntwo\nthree\n" +
           std::string(kPush),
       "no line yet: a single space instead of the record number"},
      {"deal.cdi", 3, 1, 1, 0, false,
       "\n\n***\n*** CMO DESCRIPTION ERROR:   (record #3 in your MERGE memory area  )\n"
       "\nBad keyword\ntwo\nthree\n" + std::string(kPush),
       "merge text is named before the BODY text"},
      {"deal.cdi", 3, 0, 1, 0, false,
       "\n\n***\n*** CMO DESCRIPTION ERROR:   (record #3 in your BODY memory area  )\n"
       "\nBad keyword\ntwo\nthree\n" + std::string(kPush),
       "the caller's BODY text"},
      {"deal.cdi", 3, 0, 0, 1, true,
       "\n\n***\n*** CMO DESCRIPTION ERROR:   (record #3 in deal.cdi )\n"
       "\nBad keyword\ntwo\nthree\n" + std::string(kPush),
       "no-display: no window"},
  };
  // Each case gets a fresh deal, so a record kept by an earlier report cannot satisfy a later
  // check.
  for (const LayoutCase &c : cases) {
    ReportDeal t;
    t.deal.cur_filename = c.filename;
    t.deal.lineno = c.lineno;
    t.deal.rec_source = c.source;
    t.deal.rec_in_memory = c.in_memory;
    t.deal.rdrec_no_display = c.no_display;
    if (c.cursor) t.set_record(rec, 8);
    EXPECT_EQ(report_of(t), c.expected) << c.reason;
    // The record is kept only when its window is shown: with no-display set it stays empty even
    // though a record and cursor are there. EXPECT_STREQ tells NULL from "", so the field must be
    // an empty string and not a null pointer.
    EXPECT_STREQ(t.deal.cmo_pars_errrecord, c.cursor && !c.no_display ? rec.c_str() : "")
        << c.reason;
  }
}

struct WindowCase {
  // May be negative or lie at the record's last character; the test turns it into a pointer itself
  // instead of using set_record.
  int64_t cursor;        // offset of the cursor from the record start
  size_t window_start;   // where the window starts in the record
  int caret;             // caret column in the window; -1: no caret
  const char *reason;
};

// The window start is the smallest multiple of 30 that leaves the caret at column 50 or less. For
// a cursor at 95, a start of 30 would give column 65, so the start is 60 and the column 35; for
// 199, a start of 120 would give 79, so it is 150 and 49.
TEST(ParsErrdieMsg, WindowFollowsTheCursorInStepsOf30) {
  std::string rec;
  // 200 characters in which each digit is its offset modulo 10, so a window start that is off by a
  // few characters changes the text; the caret column shows how many steps were taken.
  for (int i = 0; i < 20; ++i) rec += "0123456789";
  const WindowCase cases[] = {
      {0, 0, 0, "cursor at the record start"},
      {50, 0, 50, "at 50 the window stays at the start"},
      {51, 30, 21, "at 51 the window moves 30 on"},
      {95, 60, 35, "two steps"},
      {199, 150, 49, "last character of the record"},
      {-5, 0, -1, "a cursor before the record: 120 blanks and no caret"},
  };
  for (const WindowCase &c : cases) {
    ReportDeal t;
    // Leave room in front of the record so a cursor before it stays inside the test's buffer.
    t.set_record("", 0);
    // The record starts at index 10, so the cursor of -5 points at index 5 of the buffer. The two
    // pointers set by set_record are replaced below to match.
    std::memcpy(t.buffer.data() + 10, rec.data(), rec.size());
    t.deal.rdrec_buffer = t.buffer.data() + 10;
    t.deal.pars_cursor = t.deal.rdrec_buffer + c.cursor;
    // The caret line is normally the blanks up to the caret and nothing after it; without a caret
    // it is 120 blanks, longer than the window.
    const std::string caret = c.caret < 0 ? std::string(120, ' ')
                                          : std::string(static_cast<size_t>(c.caret), ' ') + "^";
    // A start of 150 leaves 50 characters of the record, which pad75 fills up with 25 blanks.
    const std::string expected = "\n\n***PARSING ERROR:\n" + pad75(rec.substr(c.window_start)) +
                                 "\n" + caret + "\nBad keyword  two  three\n";
    EXPECT_EQ(report_of(t), expected) << c.reason;
  }
}

// The step rule still holds past the end: a cursor at 200 gives a start of 150 and the caret at
// column 50, and the window there is all blanks because the record ends at 100.
TEST(ParsErrdieMsg, CursorBeyondTheRecordShowsAnEmptyWindow) {
  ReportDeal t;
  const std::string rec(100, 'R');
  t.set_record(rec, 0);
  // Index 100 keeps its zero and ends the record, so this byte lies just behind the terminator.
  t.buffer[101] = 'X'; // stale bytes after the record's end are never shown
  t.deal.pars_cursor = t.deal.rdrec_buffer + 200;
  const std::string expected = "\n\n***PARSING ERROR:\n" + pad75("") + "\n" +
                               std::string(50, ' ') + "^\nBad keyword  two  three\n";
  EXPECT_EQ(report_of(t), expected);
}

// The reader's buffer may hold more than one line; the copy kept in the deal stops at the first
// line feed or carriage return, while blanks do not end it.
TEST(ParsErrdieMsg, KeptRecordEndsAtTheLineEnd) {
  const struct {
    const char *record;
    const char *kept;
  } cases[] = {{"ONE\nTWO", "ONE"}, {"ONE\rTWO", "ONE"}, {"ONE TWO", "ONE TWO"}, {"", ""}};
  for (const auto &c : cases) {
    ReportDeal t;
    t.set_record(c.record, 0);
    // The printed text does not matter here; the call is made for the record it keeps in the deal.
    report_of(t);
    EXPECT_STREQ(t.deal.cmo_pars_errrecord, c.kept) << c.record;
  }
}

TEST(ParsErrdieMsg, ChoicesWrapBelow80Columns) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "CHOICE%04d", i);
    names.push_back(name);
  }
  std::vector<const char *> choices;
  // Pointers are taken only after `names` is complete, because a growing vector moves its strings
  // and can leave earlier c_str() pointers dangling.
  for (const std::string &n : names) choices.push_back(n.c_str());
  // The list is passed without a count, so this null pointer is what ends it.
  choices.push_back(nullptr);
  ReportDeal t;
  const std::string out = report_of(t, choices.data());
  const std::string head = "\nCorrect choices would be:\n";
  const size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos);
  // Ten characters and ", " make 12 a choice: six make 72, a seventh would reach 84.
  const std::string expected =
      "CHOICE0000, CHOICE0001, CHOICE0002, CHOICE0003, CHOICE0004, CHOICE0005, \n"
      "CHOICE0006, CHOICE0007, CHOICE0008, CHOICE0009, CHOICE0010, CHOICE0011, \n"
      "CHOICE0012, CHOICE0013, CHOICE0014, CHOICE0015, CHOICE0016, CHOICE0017, \n"
      "CHOICE0018, CHOICE0019, CHOICE0020, CHOICE0021, CHOICE0022, CHOICE0023, \n"
      "CHOICE0024, CHOICE0025, CHOICE0026, CHOICE0027, CHOICE0028, CHOICE0029\n";
  // Compares everything to the end of the output: a wrapped line keeps its ", " before the break,
  // the last choice has none, and no prompt follows since the deal names no file.
  EXPECT_EQ(out.substr(at + head.size()), expected);
}

// At 22 characters a choice with its separator, 1000 choices need about 22000, far more than the
// report holds.
TEST(ParsErrdieMsg, ChoicesAreCutAtTheEndOfTheReport) {
  const std::string name(20, 'C');
  std::vector<const char *> choices(1000, name.c_str());
  choices.push_back(nullptr);
  ReportDeal t;
  const std::string out = report_of(t, choices.data());
  // The bounds count the whole report, header and texts included: between 7901 and 7999
  // characters, with the cut marked by "..." before the last line feed.
  EXPECT_LT(out.size(), 8000u);
  EXPECT_GT(out.size(), 7900u) << "the report is filled before it is cut";
  EXPECT_EQ(out.substr(out.size() - 4), "...\n");
}

// Puts conversions in the file name, record, texts and choices alike. Used as a format, any of
// them would read arguments that were not passed, and %n would even write through one; each must
// come out character for character.
TEST(ParsErrdieMsg, DealTextIsNeverAFormat) {
  ReportDeal t;
  t.deal.cur_filename = "%s%n.cdi";
  t.set_record("%s %d %n", 3);
  const char *const choices[] = {"%s", "%n", nullptr};
  const std::string out = report_of(t, choices, "%s%s%n", "%d", "%%");
  // With no line number set, a single space stands where the record number would be.
  EXPECT_NE(out.find("(  in %s%n.cdi )"), std::string::npos);
  EXPECT_NE(out.find(pad75("%s %d %n")), std::string::npos);
  EXPECT_NE(out.find("\n%s%s%n\n%d\n%%\n"), std::string::npos);
  EXPECT_NE(out.find("%s, %n\n"), std::string::npos);
}

TEST(ParsErrdieMsg, RecordsTheParseErrorState) {
  ReportDeal t;
  t.deal.parse_status = CMO_PARSE_INDEX_FILE;
  t.set_record("INDEX LIBOR", 6);
  report_of(t, nullptr, "first", nullptr, "third");
  // The saved column counts from 1, so the cursor at offset 6, the "L" of LIBOR, gives 7.
  EXPECT_EQ(t.deal.saved_column, 7);
  EXPECT_EQ(t.deal.cmo_pars_errkind, 4) << "index file";
  EXPECT_STREQ(t.deal.cmo_pars_errmsg1, "first");
  EXPECT_STREQ(t.deal.cmo_pars_errmsg2, "") << "a missing text becomes empty";
  EXPECT_STREQ(t.deal.cmo_pars_errmsg3, "third");
  // The first text is the deal's own third text, which this same call replaces with "". It has to
  // be copied before the old one is released, or the new first text would be read from freed
  // memory.
  report_of(t, nullptr, t.deal.cmo_pars_errmsg3, "", "");
  EXPECT_STREQ(t.deal.cmo_pars_errmsg1, "third") << "a text may be the deal's own copy";
}

TEST(ParsErrdieMsg, WaitForReturnReadsUpToTheLineFeed) {
  ReportDeal t;
  t.deal.cur_filename = "deal.cdi";
  // Set up here and not through report_of, because the input must outlive the report for the rest
  // of it to be read below. The leading line feed is the Return that ends the wait.
  StdinFrom input("\nNEXT LINE\n");
  ::testing::internal::CaptureStdout();
  pars_errdie_msg(&t.deal, nullptr, "x", "", "");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kPush)), kPush);
  char rest[32] = {};
  // Reading through stdin finds the second line whether it still sits in the pipe or already in
  // stdin's buffer.
  ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
  EXPECT_STREQ(rest, "NEXT LINE\n") << "only the first line is taken";
}

TEST(CmParsErrdie, HiddenMessagesRecordTheStateAndJumpWithoutPrintingOrWaiting) {
  ReportDeal t;
  t.err()->hide_errmsgs = 1;
  t.deal.parse_status = CMO_PARSE_DEAL_FILE;
  t.deal.cur_filename = "deal.cdi";
  t.deal.lineno = 4;
  t.set_record("BAD RECORD", 4);
  StdinFrom input("typed\n");
  ::testing::internal::CaptureStdout();
  // Calls the parse exit directly, so the message is the bare "oops"; the place in the file is
  // added when an error comes through cm_errdie, as the next test shows.
  const int value = with_landing(t, [&] { cm_pars_errdie(&t.deal, 0, nullptr, "oops", "", ""); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(value, 1);
  EXPECT_EQ(t.msg(), "oops");
  EXPECT_STREQ(t.deal.cmo_pars_errrecord, "BAD RECORD");
  EXPECT_EQ(t.deal.saved_column, 5);
  char unread[8] = {};
  // Reads the descriptor itself, not stdin: had the code read even one character through stdin,
  // its buffer would have taken all 6 bytes of "typed\n" and nothing would be left here.
  EXPECT_EQ(::read(STDIN_FILENO, unread, sizeof unread - 1), 6) << "standard input untouched";
}

TEST(CmParsErrdie, FileErrorThroughCmErrdiePrintsTheReportAndJumpsWithOne) {
  ReportDeal t;
  t.deal.parse_status = CMO_PARSE_DEAL_FILE;
  t.deal.cur_filename = "deal.cdi";
  t.deal.lineno = 9;
  t.set_record("PAY XYZ", 4);
  const char *const choices[] = {"PRIOR", "AT", nullptr};
  StdinFrom input("");
  ::testing::internal::CaptureStdout();
  const int value = with_landing(t, [&] {
    cm_errdie(&t.deal, CMO_ERR_READ_FAILURE, choices, "Bad word", "XYZ", "");
  });
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(value, 1);
  // cm_errdie joins the texts that are not empty with blanks and appends the place, and the result
  // serves as the first text of the report.
  const std::string message = "Bad word XYZ, (at line 9 of file deal.cdi)";
  EXPECT_EQ(t.msg(), message);
  EXPECT_EQ(t.deal.cmo_pars_errkind, 6) << "read failure";
  EXPECT_NE(out.find("\n\n" + pad75("PAY XYZ") + "\n    ^\n"), std::string::npos);
  // The three line feeds end the joined message and the two empty texts that follow it, each on a
  // line of its own.
  EXPECT_NE(out.find("\n" + message + "\n\n\n"), std::string::npos);
  EXPECT_NE(out.find("\nCorrect choices would be:\nPRIOR, AT\n"), std::string::npos);
}

// Global because the error-message function is a plain function pointer, which cannot carry a
// test's local counter.
int g_errmsg_fcn_calls = 0;
int counting_errmsg_fcn(void *, int32_t, char *, OCMO *, int32_t, int32_t) {
  ++g_errmsg_fcn_calls;
  return 1;
}

// No parse status is set, so the deal does not count as being parsed. The jump value is then 2
// instead of 1, and the texts go into the message under a heading, one a line.
TEST(CmParsErrdie, AfterTheDealIsParsedTheErrorIsARunTimeError) {
  TestDeal t;
  cmo_altu_settings altu;
  altu.altu_errmsg_fcn = &counting_errmsg_fcn;
  t.deal.altu = &altu;
  // Starts from zero so the check also holds when the test is repeated in one process.
  g_errmsg_fcn_calls = 0;
  ::testing::internal::CaptureStdout();
  const int value =
      with_landing(t, [&] { cm_pars_errdie(&t.deal, 0, nullptr, "one", "two", "three"); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no parse report";
  EXPECT_EQ(value, 2);
  EXPECT_EQ(t.msg(), "Parsing error after deal has been parsed:\none\ntwo\nthree");
  EXPECT_EQ(g_errmsg_fcn_calls, 0) << "no error-message function is asked";
  // `altu` is declared after `t` and so is destroyed first; the deal must have dropped its pointer
  // by then.
  EXPECT_EQ(t.deal.altu, nullptr);
}

TEST(CmParsErrdie, AfterParseTextIsCutAtTheMessageBuffer) {
  TestDeal t;
  // The full text would be 42 characters of heading, 4500 of parts and 2 line feeds between them,
  // 4544 in all.
  const std::string part(1500, 'p');
  EXPECT_EQ(with_landing(t, [&] {
              cm_pars_errdie(&t.deal, 0, nullptr, part.c_str(), part.c_str(), part.c_str());
            }),
            2);
  // The message fills the buffer's character count exactly; the cut falls in the parts and leaves
  // the heading whole.
  EXPECT_EQ(t.msg().size(), static_cast<size_t>(CMO_MSGBUF_CHARS));
  EXPECT_EQ(t.msg().substr(0, 42), "Parsing error after deal has been parsed:\n");
}

// The fatal stop writes to standard output; the death test sends it to standard error, which is
// what it can match. Standard input is at its end, as without a terminal.
void parse_error_without_entry_point() {
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  // Reading /dev/null gives end of file at once, so the wait for Return ends and the fatal stop is
  // reached.
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, STDIN_FILENO);
  // No landing is set up on this deal: without an entry point to jump to, the error has to end the
  // process.
  ReportDeal t;
  t.deal.parse_status = CMO_PARSE_DEAL_FILE;
  t.deal.cur_filename = "deal.cdi";
  t.deal.lineno = 2;
  cm_errdie(&t.deal, 0, nullptr, "Bad record", "", "");
}

// EXPECT_EXIT runs the function in a child process, so its redirected descriptors and its exit
// leave the other tests alone. The pattern also fixes the order: report, prompt, then the fatal
// stop with the message and its place.
TEST(CmParsErrdieDeathTest, WithoutAnEntryPointTheReportIsFollowedByTheFatalStop) {
  EXPECT_EXIT(parse_error_without_entry_point(), ::testing::ExitedWithCode(1),
              "CMO DESCRIPTION ERROR.*Push <Return> \\.\\.\\. .*OCMO subroutines quitting due "
              "to: Bad record, \\(at line 2 of file deal.cdi\\)");
}

struct PassCase {
  const char *child_file; // NULL: the child names no file
  // Goes into the child's first and third texts; the second is never set, so it must arrive empty
  // in both cases.
  const char *msg1;
  const char *record;
  const char *reason;
};

TEST(PassParsErrdie, CopiesTheChildsParseErrorIntoTheParent) {
  const PassCase cases[] = {
      {"child.cdi", "Bad tranche", "TRANCHE X", "texts, record and file name are copied"},
      {nullptr, nullptr, nullptr, "missing texts become empty, the file names are cleared"},
  };
  for (const PassCase &c : cases) {
    TestDeal parent("PARENT"), child("CHILD");
    parent.deal.cur_filename = "parent.cdi";
    parent.deal.rec_init_fname = "parent.cdi";
    // An old text in the parent shows that the copy replaces it, also when the child has none and
    // the result is "".
    parent.deal.cmo_pars_errmsg1 = try_cpymalloc("old parent text");
    // A string the test can change later, to tell a copied name from a shared pointer.
    std::string child_name = c.child_file ? c.child_file : "";
    child.deal.cur_filename = c.child_file ? child_name.c_str() : nullptr;
    child.deal.lineno = 17;
    child.deal.saved_column = 5;
    child.deal.cmo_pars_errkind = 3;
    child.deal.cmo_pars_errmsg1 = try_cpymalloc(c.msg1);
    child.deal.cmo_pars_errmsg3 = try_cpymalloc(c.msg1);
    child.deal.cmo_pars_errrecord = try_cpymalloc(c.record);

    // The last two arguments ask for the child to be freed and for the error to be raised. Both
    // are 0, so the call only copies and returns, and the child can still be compared below.
    pass_pars_errdie(&parent.deal, &child.deal, 0, 0);
    EXPECT_EQ(parent.deal.lineno, 17) << c.reason;
    EXPECT_EQ(parent.deal.saved_column, 5) << c.reason;
    EXPECT_EQ(parent.deal.cmo_pars_errkind, 3) << c.reason;
    EXPECT_STREQ(parent.deal.cmo_pars_errmsg1, c.msg1 ? c.msg1 : "") << c.reason;
    EXPECT_STREQ(parent.deal.cmo_pars_errmsg2, "") << c.reason;
    EXPECT_STREQ(parent.deal.cmo_pars_errrecord, c.record ? c.record : "") << c.reason;
    // Equal text is not enough: the pointers must differ, so that the parent's text does not
    // depend on the child's.
    EXPECT_NE(parent.deal.cmo_pars_errmsg1, child.deal.cmo_pars_errmsg1) << "a copy";
    if (c.child_file) {
      child_name.assign("overwritten"); // the parent keeps its own copy of the name
      EXPECT_STREQ(parent.deal.cur_filename, c.child_file) << c.reason;
      // A child with a file name changes only the parent's current name; a child without one
      // clears this name as well.
      EXPECT_STREQ(parent.deal.rec_init_fname, "parent.cdi") << c.reason;
    } else {
      EXPECT_EQ(parent.deal.cur_filename, nullptr) << c.reason;
      EXPECT_EQ(parent.deal.rec_init_fname, nullptr) << c.reason;
    }
    EXPECT_EQ(parent.err()->error_set, CMO_ERROR_NONE) << "nothing raised";
  }
}

TEST(PassParsErrdie, RaisesTheCopiedErrorInTheParent) {
  TestDeal parent("PARENT"), child("CHILD");
  child.deal.cmo_pars_errmsg1 = try_cpymalloc("Child failed");
  // The child is a local object, so the free argument stays 0. The landing is on the parent, whose
  // error record must receive the jump.
  const int value =
      with_landing(parent, [&] { pass_pars_errdie(&parent.deal, &child.deal, 0, 1); });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(parent.msg(), "Child failed");
  EXPECT_EQ(child.msg(), "") << "the child's record is not touched";
}

TEST(PassParsErrdie, FreesTheChildAndRaisesWithTheParentsOwnCopies) {
  TestDeal parent("PARENT");
  // Allocated on its own because the call below releases it, which a TestDeal on the stack could
  // not take.
  cmop child = cmo_allocate_cmop();
  ASSERT_NE(child, nullptr);
  child->parent = &parent.deal;
  child->matriarch = &parent.deal;
  // A child deal shares its top deal's lasting part, the error record among it.
  orvexsys_free(child->errp, 0, nullptr);
  // The error record that came with the allocation is released first, since overwriting the
  // pointer would lose it. From here on both deals report into the parent's record.
  child->errp = parent.deal.errp;
  child->cmo_pars_errmsg1 = try_cpymalloc("Child failed");
  child->cur_filename = "child.cdi";
  // `child` is gone after this call and must not be touched. The message can therefore only come
  // from the texts copied into the parent before the release.
  const int value =
      with_landing(parent, [&] { pass_pars_errdie(&parent.deal, child, 1, 1); });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(parent.msg(), "Child failed");
  EXPECT_STREQ(parent.deal.cur_filename, "child.cdi");
}

// Parent and child are the same deal and it has no first text. The raise still ends with the parse
// jump value 1, but with a message naming the missing field; the blank at its end is part of the
// text.
TEST(PassParsErrdie, RaisingWithoutAFirstTextReportsTheInternalError) {
  TestDeal deal;
  const int value = with_landing(deal, [&] { pass_pars_errdie(&deal.deal, &deal.deal, 0, 1); });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(deal.msg(), "PASS_PARS_ERRDIE: Internal error cmop->cmo_pars_errmsg1 is NULL ");
}

TEST(PassParsErrdie, FirstParseErrorOfAThreadedRunReachesTheTopDeal) {
  TestDeal top("TOP"), child("CHILD");
  // Both deals share one control, which is how a second error is recognised as belonging to the
  // same run; the matriarch pointer leads from the child to the deal that receives the text.
  cmoth_ctrl ctrl;
  top.deal.thctrl = &ctrl;
  child.deal.thctrl = &ctrl;
  child.deal.matriarch = &top.deal;
  child.deal.cmo_pars_errmsg1 = try_cpymalloc("first");
  cm_thread_set_cmoth_ctrl_errmsg(&child.deal, CMO_JUMP_PARSE);
  EXPECT_STREQ(top.deal.cmo_pars_errmsg1, "first");
  // Gives the child a different text before the second call, so a repeated copy into the top deal
  // would show as "second".
  orvexsys_errmsg_free(&child.deal.cmo_pars_errmsg1, nullptr);
  child.deal.cmo_pars_errmsg1 = try_cpymalloc("second");
  cm_thread_set_cmoth_ctrl_errmsg(&child.deal, CMO_JUMP_PARSE);
  EXPECT_STREQ(top.deal.cmo_pars_errmsg1, "first") << "only the first error of a run";
}

} // namespace
