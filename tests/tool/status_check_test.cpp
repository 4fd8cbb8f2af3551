// Tests of the database status check: the report byte for byte, the order of the size,
// signature and time tests, month folders and their cut-off, remove and flash entries, the QA
// list's own signature and completeness, the result codes with their verbose messages, the
// one-call entry, and damaged QA lists that must never crash or hang the check.
#include "tool/status_check.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <random>

#include "tool/vscan_fixture.h"
#include "util/case_files.h"
#include "util/text.h"

namespace {

using namespace vscan_test;

constexpr int64_t kT = 1700000000; // 2023-11-14 22:13:20 UTC

// The report's fixed head for the given directories and QA list path.
std::string report_head(const std::string &cdi, const std::string &cdu, const std::string &qa) {
  // Every later part of the report starts with its own newline, so this text ends without one.
  // That lets a test compare a report without findings to the bare head, and build any other
  // expected report by appending to it.
  return std::string(VSCAN_REPORT_FORMAT_HEADER) +
         "\n!\n!               STATUS REPORT                    \n!         Comparison of Your "
         "Orvex Database in" +
         "\n!       ===> " + cdi + " <=== & ===> " + cdu +
         " <===                    \n!         to " + "\n!       ===> " + qa + " <=== status file.";
}

// Starts with a newline so it can follow the report head directly, and ends in "=END " with its
// blank and no newline, since each finding line brings its own leading newline.
const std::string kColumnHeader = "\n!\n!\n!  Files                            |Err.Type | Should "
                                  "Be                On Your Orvex "
                                  "Database \n!" +
                                  std::string(89, '-') + "\n=END ";

// Gives each test a fresh database directory, a report directory and a settings object. A test
// writes its files and the QA list, changes the settings it is about, calls check(), then reads
// the counters in s_ and the report file.
class StatusCheck : public ::testing::Test {
protected:
  void SetUp() override {
    use_time_zone("UTC");
    // As the command-line program does: only file names are lower-cased by the wrappers, so
    // the check's own lower-casing of directories is what finds them.
    ocmo_use_case_sensitive_dir();
    // The settings are handed raw character pointers. cdi_, cdu_ and rpt_dir_ are members so that
    // their text is still there when TearDown frees the settings.
    s_ = ocmo_vscan_init(cdi_.c_str(), cdu_.c_str());
    s_->vscan_rpt_path = rpt_dir_.c_str();
    // These values differ from the defaults of 1. Version lines and console output would disturb
    // exact comparisons, and mode 2 turns the time test off, so a test that wants one of them
    // switches it on itself. The size, signature, flash and remove checks stay on.
    s_->vscan_check_ver = 0;
    s_->vscan_verbose = 0;
    s_->vscan_check_exact_time = 2;
    fs::create_directories(rpt_dir_);
  }
  void TearDown() override { ocmo_vscan_free(&s_); }

  // The date is a parameter so that tests of the month cut-off can fix it; the others take the
  // current day.
  int32_t check(int32_t today = today_yyyymmdd()) { return ocmo_vscan_check_on(s_, today); }
  std::string report() const { return read_file(rpt_dir_ + "/vaultscan.rpt"); }
  std::string head() const { return report_head(cdi_, cdu_, db_.qa().string()); }

  // Must be declared before the path strings below: members are initialized in declaration order,
  // and their initializers already ask db_ for its directories.
  Database db_;
  std::string cdi_ = db_.cdi().string(), cdu_ = db_.cdu().string();
  std::string rpt_dir_ = (db_.root() / "rpt").string();
  OCMOVSCAN *s_ = nullptr;
};

// With two directories given, the QA list is looked for in the second one, next to the update
// files.
TEST_F(StatusCheck, InitDefaults) {
  OCMOVSCAN *s = ocmo_vscan_init("a", "b");
  EXPECT_STREQ(s->vscan_cdi_path, "a");
  EXPECT_STREQ(s->vscan_cdu_path, "b");
  EXPECT_STREQ(s->vscan_qa_path, "b");
  EXPECT_STREQ(s->vscan_qa_fn, "cmostat.qa");
  EXPECT_STREQ(s->vscan_inf_fn, "ocmocore.inf");
  EXPECT_STREQ(s->vscan_rpt_path, ".");
  EXPECT_STREQ(s->vscan_rpt_fn, "vaultscan.rpt");
  // Same order as the expected values below. The zeros there belong to vscan_keep_case and to the
  // two result counters; a failure prints the index, which has to be counted off in this list.
  const int32_t flags[] = {
      s->vscan_check_size,          s->vscan_check_exact_time, s->vscan_check_signature,
      s->vscan_check_n_months_back, s->vscan_check_ver,        s->vscan_keep_case,
      s->vscan_check_flash,         s->vscan_verbose,          s->vscan_check_remove,
      s->vscan_remove_file_cnt,     s->vscan_err_file_cnt};
  const int32_t expected[] = {1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0};
  for (size_t i = 0; i < std::size(flags); ++i) EXPECT_EQ(flags[i], expected[i]) << "field " << i;
  ocmo_vscan_free(&s);
  EXPECT_EQ(s, nullptr);
  // The first free has set s to null, so this call and the next cover both empty forms: the
  // address of a null pointer and a null address.
  ocmo_vscan_free(&s);
  ocmo_vscan_free(nullptr);
}

TEST_F(StatusCheck, FormatHeaderLines) {
  // Ten lines; the three field lines are laid out in the columns of the column header.
  std::vector<std::string> lines;
  std::stringstream in(VSCAN_REPORT_FORMAT_HEADER);
  // getline drops the line ends, so the comparisons below see only the text, including the
  // trailing blanks that fill the columns.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "! VAULTSCAN.RPT           ");
  EXPECT_EQ(lines[6], " SNAME_______ SPOSMARK EPOSMARK REPTYPE_    ");
  const char *fields[3][3] = {
      {"FNAME", "\"\"", "\"|\""}, {"ERRTYPE", "\"|\"", "\"|\""}, {"ERRMESSAGE", "\"|\"", "\"|\""}};
  for (int i = 0; i < 3; ++i) {
    // The format below makes 44 characters: one blank, 12 for the name, three times a blank with
    // 8, and 4 blanks at the end. That leaves room for the terminator.
    char want[64];
    std::snprintf(want, sizeof want, " %-12s %-8s %-8s %-8s    ", fields[i][0], fields[i][1],
                  fields[i][2], "CHAR");
    EXPECT_EQ(lines[7 + i], want);
  }
}

TEST_F(StatusCheck, CompleteAndMatchingList) {
  // The update file lies in the folder that yymm_folder(0) names, because an entry from before the
  // month cut-off would be passed over without being compared.
  std::vector<QaRecord> recs = {db_.add("cmo_cdi/deal1.cdi", "DEAL ONE\n", kT),
                                db_.add("cmo_cdu/" + yymm_folder(0) + "/deal1.cdu", "UPD\n", kT),
                                {"file=END"}};
  db_.write_qa(recs);
  s_->vscan_verbose = 1;
  // Time mode 1 and signature mode 2 are switched on together, so both files have to pass the
  // size, signature and time tests for the error count to stay at 0.
  s_->vscan_check_exact_time = 1;
  s_->vscan_check_signature = 2;
  // Starts at a value that is not the expected result, so the test cannot pass on a result that
  // was never assigned.
  int32_t rc = 99;
  const std::string out = captured_stdout([&] { rc = check(); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s_->vscan_err_file_cnt, 0);
  EXPECT_EQ(s_->vscan_remove_file_cnt, 0);
  EXPECT_EQ(report(), head()); // no column header, no "=END", no final newline
  // The single dot appended after "Working..." is the progress dot for the first record; with
  // three records no second one is due.
  EXPECT_EQ(out, "       Orvex Database Completeness Checking Program\n"
                 "       --------------------------------------------\n"
                 "\n   Comparing  ===> " +
                     cdi_ + " <=== and ===> " + cdu_ + " <=== to" + "\n              ===> " +
                     db_.qa().string() + " <===  status file.\n" + "\n   Please wait.  Working..." +
                     "." + "\nYou have all the files we have sent.\n");
}

TEST_F(StatusCheck, IncompleteListAndEndInTheMiddle) {
  QaRecord ok = db_.add("cmo_cdi/deal1.cdi", "DEAL\n", kT);
  // No "file=END" record is written, which is what makes the list incomplete although its only
  // file matches.
  db_.write_qa({ok});
  s_->vscan_verbose = 1;
  int32_t rc = 0;
  const std::string out = captured_stdout([&] { rc = check(); });
  EXPECT_EQ(rc, OCMOVSCAN_BAD_QAFILE);
  EXPECT_EQ(s_->vscan_err_file_cnt, 1); // the missing closing record counts, with no line
  EXPECT_EQ(report(), head());
  EXPECT_NE(out.find("\n\nQA File :: " + db_.qa().string() +
                     " :: is incomplete - no last line in the file. \n"),
            std::string::npos);
  EXPECT_NE(out.find("\nNumber of missing or outdated files  : 1\n"), std::string::npos);

  // A closing record in the middle: the records after it are still examined.
  s_->vscan_verbose = 0;
  // The list now ends in an ordinary record. It still counts as complete, because the closing
  // record is accepted wherever it stands.
  db_.write_qa({ok, {"file=END"}, {"file=cmo_cdi/gone.cdi", 10, kT}});
  EXPECT_EQ(check(), 0);
  // The run before also ended with a count of 1. Finding 1 again and not 2 shows that each check
  // starts counting from zero.
  EXPECT_EQ(s_->vscan_err_file_cnt, 1);
  EXPECT_EQ(report(), head() + kColumnHeader + "\ncmo_cdi/gone.cdi                    |MISSING  |" +
                          " 11/14/23 22:13            Missing   ");
}

// For a remove entry the test is reversed: a file that is still there gives a line, and one that
// is absent is as it should be and gives none.
TEST_F(StatusCheck, RemoveEntries) {
  QaRecord present = db_.add("cmo_cdi/old.cdi", "OLD\n", kT);
  const int64_t size = *present.size;
  const std::vector<QaRecord> recs = {
      {"remove=cmo_cdi/old.cdi", size, kT}, {"remove=cmo_cdi/absent.cdi", 5, kT}, {"file=END"}};
  db_.write_qa(recs);
  EXPECT_EQ(check(), 0);
  // The one line raises both counters: removals are counted on their own and also among the
  // errors.
  EXPECT_EQ(s_->vscan_remove_file_cnt, 1);
  EXPECT_EQ(s_->vscan_err_file_cnt, 1);
  EXPECT_EQ(report(), head() + kColumnHeader + "\ncmo_cdi/old.cdi                     |REMOVE   |" +
                          " Removed                  " + " 11/14/23 22:13 ");

  // With the remove check off, the file is still on disk but neither counter moves.
  s_->vscan_check_remove = 0;
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(s_->vscan_remove_file_cnt, 0);
  EXPECT_EQ(s_->vscan_err_file_cnt, 0);
}

TEST_F(StatusCheck, FlashEntriesSkippedOnlyWhenAsked) {
  // All three files are missing: an entry that is examined gives a line.
  db_.write_qa({{"file=cmo_cdu/flash/" + yymm_folder(0) + "/f.cdu", 1, kT},
                {"file=cmo_cdu/flashy.cdu", 1, kT},
                {"file=cmo_cdu/deals/flash/a.cdu", 1, kT},
                {"file=END"}});
  s_->vscan_check_flash = 0;
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(s_->vscan_err_file_cnt, 1) << "the first five characters of the relative path decide";
  EXPECT_NE(report().find("\ncmo_cdu/deals/flash/a.cdu "), std::string::npos);
  s_->vscan_check_flash = 1;
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(s_->vscan_err_file_cnt, 3);
}

TEST_F(StatusCheck, MonthFolderCutOff) {
  // Today 15 March 2019, two months back: the cut-off is 1 January 2019. Every entry is
  // missing, so an entry that is examined gives a MISSING line.
  struct Case {
    const char *entry;
    bool examined;
    const char *reason;
  };
  // The year folders tell the two readings apart. Read as yymm, 2018 would belong to the year 2020
  // and pass the cut-off; read as a year under mbspools it stands for December 2018 and is
  // skipped.
  const Case cases[] = {
      {"cmo_cdu/1812/a.cdu", false, "yymm folder before the cut-off"},
      {"cmo_cdu/1901/a.cdu", true, "the cut-off month itself"},
      {"cmo_cdu\\1812\\b.cdu", false, "backslash separators"},
      {"cmo_cdu/mbspools/2018/p.dat", false, "year folder under mbspools: December 2018"},
      {"cmo_cdu/mbspools/2019/p.dat", true, "year folder 2019"},
      {"cmo_cdu/mbspools/fn/1812/p.dat", false, "deeper under mbspools: yymm again"},
      {"cmo_cdu/mbspools/fn/1902/p.dat", true, "deeper yymm after the cut-off"},
      {"cmo_cdu/abc/181/a.cdu", true, "three digits are no month folder"},
      {"cmo_cdu/18a2/a.cdu", true, "not all digits"},
      {"cmo_cdi/1812/a.cdi", true, "deal-file entries have no month folders"},
      {"cmo_cdu/7001/a.cdu", true, "70 is 2070"},
      {"cmo_cdu/7101/a.cdu", false, "71 is 1971"},
  };
  std::vector<QaRecord> recs;
  // All entries carry the same size and time, so only the folder in the name can decide which of
  // them are examined.
  for (const Case &c : cases) recs.push_back({std::string("file=") + c.entry, 1, kT});
  recs.push_back({"file=END"});
  db_.write_qa(recs);
  s_->vscan_check_n_months_back = 2;
  // The fixed date keeps the expected results true on whatever day the test runs.
  ASSERT_EQ(check(20190315), 0);
  const std::string rpt = report();
  int examined = 0;
  for (const Case &c : cases) {
    // The leading newline and the blank behind the name tie the match to the start of a report
    // line and to the complete entry name.
    EXPECT_EQ(rpt.find(std::string("\n") + c.entry + " ") != std::string::npos, c.examined)
        << c.entry << ": " << c.reason;
    examined += c.examined;
  }
  // Compares the total as well, 7 of the 12 entries, so a line that the name search does not look
  // for would still be noticed.
  EXPECT_EQ(s_->vscan_err_file_cnt, examined);
}

// Month counts of any 32-bit size (the command line takes them as given): beyond every year the
// cut-off checks every folder, or none for a count as far into the future.
TEST_F(StatusCheck, MonthCountsBeyondEveryYear) {
  // The folders are spread over the years: 0001 is January 2000, 9912 is December 1999, and 2999
  // under mbspools is a year folder, December 2999. A cut-off has to lie before or after all three
  // to give the counts 3 or 0.
  db_.write_qa({{"file=cmo_cdu/0001/a.cdu", 1, kT},
                {"file=cmo_cdu/9912/b.cdu", 1, kT},
                {"file=cmo_cdu/mbspools/2999/p.dat", 1, kT},
                {"file=END"}});
  struct Case {
    int32_t months;
    int32_t examined;
    const char *reason;
  };
  // 120000 months are 10000 years, which puts the cut-off outside the four-digit years in either
  // direction. INT32_MIN has a row of its own because its positive counterpart does not fit in 32
  // bits.
  const Case cases[] = {
      {INT32_MAX, 3, "the largest count"},
      {120000, 3, "ten thousand years"},
      {-120000, 0, "ten thousand years ahead"},
      {-INT32_MAX, 0, "the most negative count that can be negated"},
      {INT32_MIN, 0, "the most negative count"},
  };
  for (const Case &c : cases) {
    s_->vscan_check_n_months_back = c.months;
    ASSERT_EQ(check(20190315), 0) << c.reason;
    EXPECT_EQ(s_->vscan_err_file_cnt, c.examined) << c.reason;
  }
}

// Mode 1 accepts a difference near zero, one or two whole hours in either direction: for -7230 the
// distance to 7200 is 30 seconds and passes, for 7261 it is 61 and fails. Mode 0 limits only how
// much older the file may be, with -7260 as the last value that passes.
TEST_F(StatusCheck, TimeModes) {
  struct Case {
    int32_t mode;
    int64_t d; // file time minus QA time
    bool passes;
    const char *reason;
  };
  const Case cases[] = {
      {1, 3590, true, "||d| - 3600| = 10: one hour of zone difference"},
      {1, 3700, false, "100 seconds off the hour"},
      {1, -59, true, "within a minute"},
      {1, -61, false, "just over a minute"},
      {1, -7230, true, "two hours earlier, within the tolerance"},
      {1, 7261, false, "two hours and 61 seconds"},
      {0, -7260, true, "at most two hours and a minute older"},
      {0, -7261, false, "one second older than that"},
      {0, 100000, true, "newer files always pass"},
      {2, -1000000, true, "no time test"},
      {7, -1000000, true, "other values: no time test"},
  };
  for (const Case &c : cases) {
    // The QA list claims the time kT for the file.
    std::vector<QaRecord> recs = {db_.add("cmo_cdi/t.cdi", "T\n", kT + c.d), {"file=END"}};
    // Puts back the time the list should claim, since the file was created with the shifted time
    // kT + d. The difference the check sees is then exactly d.
    recs[0].utc = kT;
    db_.write_qa(recs);
    s_->vscan_check_exact_time = c.mode;
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(s_->vscan_err_file_cnt, c.passes ? 0 : 1) << c.reason;
    if (!c.passes) {
      EXPECT_NE(report().find("|DATETIME |"), std::string::npos) << c.reason;
    }
  }
}

// Mode 0 skips the signature test. Mode 1 tests only when the QA list gives a signature. Mode 2
// also tests the signature inside the file when the list gives none, yet an unsigned file without
// a listed signature passes. Size is tested first, and a file gets one line at most.
TEST_F(StatusCheck, TestOrderAndSignatureModes) {
  const fs::path file = db_.cdi() / "s.cdi";
  struct Case {
    const char *reason;
    // "BODY-XY" has the length of the signed "BODY-OK", so the size still agrees and only the
    // signature test can notice the change.
    std::string content_on_disk; // written after the file was signed ("" keeps it)
    bool signed_file;
    const char *qa_signature; // "right", "none" or a text of its own
    bool qa_size_right;
    int32_t mode;
    const char *line_type; // expected type of the one line, or "" for none
    const char *db_side_suffix;
  };
  const Case cases[] = {
      {"all good in mode 1", "", true, "right", true, 1, "", ""},
      {"all good in mode 2", "", true, "right", true, 2, "", ""},
      {"size and signature wrong: SIZE wins", "DAMAGED CONTENT\n", true, "right", false, 2, "SIZE",
       ""},
      {"damaged, same size, mode 1", "BODY-XY\n", true, "right", true, 1, "SIGNATURE",
       " Bad Signature "},
      {"damaged, mode 2 without a QA signature", "BODY-XY\n", true, "none", true, 2, "SIGNATURE",
       " Bad Signature "},
      {"damaged, mode 1 without a QA signature: no test", "BODY-XY\n", true, "none", true, 1, "",
       ""},
      {"damaged, mode 0: no test", "BODY-XY\n", true, "right", true, 0, "", ""},
      {"unsigned file, right QA signature, mode 1", "", false, "right", true, 1, "", ""},
      {"unsigned file, wrong QA signature, mode 1", "", false, "17", true, 1, "SIGNATURE",
       " Bad Signature "},
      {"unsigned file, QA signature 0, mode 1: the file's own is missing", "", false, "0", true, 1,
       "SIGNATURE", " Missing Signature "},
      {"signed file, another QA signature, mode 1", "", true, "17", true, 1, "SIGNATURE",
       " Bad Signature "},
      {"unsigned file, QA signature, mode 2", "", false, "right", true, 2, "SIGNATURE",
       " Missing Signature "},
      {"unsigned file, no QA signature, mode 2", "", false, "none", true, 2, "", ""},
  };
  for (const Case &c : cases) {
    uint32_t sig;
    if (c.signed_file) {
      sig = write_signed(file, "BODY-OK\n");
    } else {
      write_file(file, "UNSIGNED BODY\n");
      // The file carries no signature, but one can still be computed from its content. That is how
      // an unsigned file can match the "right" value in mode 1.
      sig = signature_of(file);
    }
    // Taken before the content is damaged, so the list describes the file as it was when signed.
    const int64_t size = static_cast<int64_t>(fs::file_size(file));
    if (!c.content_on_disk.empty()) {
      std::string text = read_file(file);
      // Replaces everything behind the first newline and keeps the first line, so the signature
      // written for the old body now stands over a different one.
      text.replace(text.find('\n') + 1, std::string::npos, c.content_on_disk);
      write_file(file, text);
    }
    // Has to follow the last write, because writing the file again would move its modification
    // time.
    set_mtime(file, kT);
    QaRecord r{"file=cmo_cdi/s.cdi", c.qa_size_right ? size : size + 1, kT, std::nullopt};
    const std::string qa_sig = c.qa_signature;
    if (qa_sig == "right")
      r.sig = std::to_string(sig);
    else if (qa_sig != "none")
      r.sig = qa_sig;
    db_.write_qa({r, {"file=END"}});
    s_->vscan_check_signature = c.mode;
    ASSERT_EQ(check(), 0) << c.reason;
    const std::string rpt = report();
    if (std::string(c.line_type).empty()) {
      EXPECT_EQ(s_->vscan_err_file_cnt, 0) << c.reason;
      continue;
    }
    EXPECT_EQ(s_->vscan_err_file_cnt, 1) << c.reason;
    const size_t at = rpt.find("\ncmo_cdi/s.cdi");
    ASSERT_NE(at, std::string::npos) << c.reason;
    const std::string line = rpt.substr(at);
    // Position 38 follows from the layout: the newline at 0, the name padded to 36 characters, and
    // the bar at 37. The type is then 9 characters wide and closed by another bar, so "SIZE" is
    // compared as "SIZE     |".
    EXPECT_EQ(line.substr(38, 10), (std::string(c.line_type) + "         ").substr(0, 9) + "|")
        << c.reason;
    const std::string suffix = c.db_side_suffix;
    // For an empty suffix this compares two empty strings and so passes; only the signature rows
    // check the end of the line.
    EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << c.reason;
  }
}

// Calls vscan_print directly with made-up values, so each line type can be compared in full
// without arranging files for it.
TEST_F(StatusCheck, ReportLineLayout) {
  // Times in UTC: 1700000000 is 11/14/23 22:13, 1600000000 is 09/13/20 12:26.
  struct Case {
    int32_t type;
    int64_t qa_time, file_time, qa_size, file_size;
    const char *expected;
  };
  // Sizes are printed only in SIZE lines. The row with 2^60 and 2^61 seconds holds times whose
  // year does not fit a calendar date: a text replaces each time and both sizes are left blank.
  // Type 42 is no known type and must still give a complete line.
  const Case cases[] = {
      {VSCAN_ERR_MISSING, kT, 0, 500, 0,
       "\ncmo_cdi/a.cdi                       |MISSING  | 11/14/23 22:13            Missing   "},
      {VSCAN_ERR_SIZE, kT, 1600000000, 500, 4321,
       "\ncmo_cdi/a.cdi                       |SIZE     | 11/14/23 22:13  500       09/13/20 12:26 "
       " 4321     "},
      {VSCAN_ERR_DATETIME, kT, 1600000000, 7, 7,
       "\ncmo_cdi/a.cdi                       |DATETIME | 11/14/23 22:13            09/13/20 "
       "12:26 "},
      {VSCAN_ERR_BAD_SIGNATURE, kT, kT, 7, 7,
       "\ncmo_cdi/a.cdi                       |SIGNATURE| 11/14/23 22:13            11/14/23 22:13 "
       " Bad Signature "},
      {VSCAN_ERR_NO_SIGNATURE, kT, kT, 7, 7,
       "\ncmo_cdi/a.cdi                       |SIGNATURE| 11/14/23 22:13            11/14/23 22:13 "
       " Missing Signature "},
      {VSCAN_ERR_REMOVE, kT, kT, 7, 9,
       "\ncmo_cdi/a.cdi                       |REMOVE   | Removed                   11/14/23 "
       "22:13 "},
      {VSCAN_ERR_SIZE, int64_t{1} << 60, int64_t{1} << 61, 1, 2,
       "\ncmo_cdi/a.cdi                       |SIZE     | Bad checking UTC          Bad file UTC   "
       "      "},
      {42, kT, kT, 7, 7,
       "\ncmo_cdi/a.cdi                       |UNKNOWN  | 11/14/23 22:13            11/14/23 "
       "22:13 "},
  };
  for (const Case &c : cases) {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    // The 1 stands for a line already printed, so no column header comes first; the call with 0
    // further down does expect it.
    vscan_print(out, 1, "cmo_cdi/a.cdi", c.qa_time, c.file_time, c.qa_size, c.file_size, c.type);
    // The stream must be closed before text and length are read, since open_memstream sets them
    // only on a flush or close. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    EXPECT_EQ(std::string(text, length), c.expected) << "type " << c.type;
    std::free(text);
  }
  // The column header comes before the first line only; times are local times.
  use_time_zone("EST+5");
  char *text = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&text, &length);
  vscan_print(out, 0, "cmo_cdi/a.cdi", kT, 0, 1, 0, VSCAN_ERR_MISSING);
  std::fclose(out);
  EXPECT_EQ(
      std::string(text, length),
      kColumnHeader +
          "\ncmo_cdi/a.cdi                       |MISSING  | 11/14/23 17:13            Missing   ");
  std::free(text);
}

TEST_F(StatusCheck, QaListSignature) {
  const std::vector<QaRecord> recs = {{"file=cmo_cdi/gone.cdi", 1, kT}, {"file=END"}};
  // Planted so that a run that stops early can be told from one that has opened the report, which
  // would replace this text.
  write_file(rpt_dir_ + "/vaultscan.rpt", "old report");
  s_->vscan_verbose = 1;
  struct Case {
    bool sign;
    bool tamper;
    int32_t mode;
    int32_t result;
    const char *reason;
  };
  // The successful row must stay last: it writes a real report, after which the comparison with
  // "old report" would no longer hold.
  const Case cases[] = {
      {false, false, 1, OCMOVSCAN_BAD_QAFILE, "unsigned list, mode 1"},
      {true, true, 2, OCMOVSCAN_BAD_QAFILE, "altered list, mode 2"},
      {false, false, 0, 0, "mode 0 does not look at the list's signature"},
  };
  for (const Case &c : cases) {
    db_.write_qa(recs, c.sign);
    if (c.tamper) {
      std::string text = read_file(db_.qa());
      // Changes one digit after signing and keeps the length, so the list still reads as well
      // formed and only its signature gives the change away.
      text.replace(text.find("size=1"), 6, "size=2");
      write_file(db_.qa(), text);
    }
    s_->vscan_check_signature = c.mode;
    // Values no run here would produce. Finding 0 afterwards shows that the counters are cleared
    // even when the check stops at the list's signature.
    s_->vscan_err_file_cnt = 77;
    s_->vscan_remove_file_cnt = 77;
    int32_t rc = 99;
    const std::string out = captured_stdout([&] { rc = check(); });
    EXPECT_EQ(rc, c.result) << c.reason;
    if (c.result != 0) {
      // This message is the complete output, so the list's signature is tested before the banner
      // is printed.
      EXPECT_EQ(out, "\n\nBad or missing Signature in file " + db_.qa().string() + "  \n");
      EXPECT_EQ(report(), "old report") << "a stop before the report leaves the old one";
      EXPECT_EQ(s_->vscan_err_file_cnt, 0);
      EXPECT_EQ(s_->vscan_remove_file_cnt, 0);
    } else {
      EXPECT_EQ(s_->vscan_err_file_cnt, 1);
    }
  }
}

TEST_F(StatusCheck, ResultCodesAndMessages) {
  struct Case {
    const char *reason;
    std::function<void()> arrange;
    int32_t result;
    std::string message; // the verbose output, or the start of it
  };
  const std::string qa = db_.qa().string();
  const std::vector<QaRecord> good = {{"file=END"}};
  // The rows build on each other and must keep their order: the first needs a database without a
  // list, the third writes the good list that the fourth reuses, and the fourth restores the
  // directory that the third removed.
  const Case cases[] = {
      {"no QA list", [] {}, OCMOVSCAN_NO_QAFILE, "\nCannot open " + qa + "  \n"},
      {"QA list without the FNAME field",
       [&] {
         std::string text = qa_text({{"file=END"}});
         text.replace(text.find(" FNAME "), 7, " FNAMX ");
         // Signed after the change, because signature mode 1 is in force and an unsigned list
         // would be turned away before its fields are looked up.
         write_signed(db_.qa(), text);
       },
       OCMOVSCAN_BAD_QAFILE, "\nCan't find field FNAME or SIZE or UTC in " + qa + "  \n"},
      {"deal-file directory missing",
       [&] {
         db_.write_qa(good);
         fs::remove_all(db_.cdi());
       },
       OCMOVSCAN_NO_INPDIR, "\nProblems accessing " + cdi_ + ". Return value of -1  \n"},
      {"report directory missing",
       [&] {
         fs::create_directories(db_.cdi());
         s_->vscan_rpt_path = "/nonexistent/rpt";
       },
       OCMOVSCAN_NO_RPTFILE, "\nCannot open report file /nonexistent/rpt/vaultscan.rpt.\n"},
  };
  for (const Case &c : cases) {
    c.arrange();
    s_->vscan_verbose = 1;
    int32_t rc = 99;
    const std::string out = captured_stdout([&] { rc = check(); });
    EXPECT_EQ(rc, c.result) << c.reason;
    // The whole output must equal the message, so in these four cases nothing, not even the
    // banner, is printed before it.
    EXPECT_EQ(out, c.message) << c.reason;
    s_->vscan_verbose = 0;
    // Runs the same arrangement a second time with only the verbose switch changed.
    EXPECT_EQ(captured_stdout([&] { check(); }), "") << c.reason << ": quiet without verbose";
  }
}

TEST_F(StatusCheck, BadRecordsStopTheLoop) {
  const std::string qa = db_.qa().string();
  struct Case {
    std::string records; // record lines of the list
    // Counts the lines given before the bad record. The good record behind it would add one more
    // if the loop went on, so the count also proves the stop. In the two rows without a message
    // the loop runs to the end and all its lines count.
    int32_t lines_before_stop;
    std::string message;
    const char *reason;
  };
  const std::string missing = "file=cmo_cdi/gone.cdi|size=1|utc=2|\n";
  const std::string end = "file=END\n";
  const Case cases[] = {
      {missing + "file=elsewhere/a.cdi|size=1|utc=2|\n" + missing + end, 1,
       "\nBad field format:: file=elsewhere/a.cdi :: in " + qa + "  \n",
       "neither cmo_cdi nor cmo_cdu"},
      {missing + "file=cmo_cdu|size=1|utc=2|\n" + missing + end, 3, "",
       "cmo_cdu alone names the directory itself, which is examined like a file"},
      {"|size=1|utc=2|\n" + missing + end, 0, "\nBad field format:: (empty):: in " + qa + "  \n",
       "no FNAME text"},
      {"file=cmo_cdi/a.cdi||utc=2|\n" + missing + end, 0,
       "\nBad field format:: (empty):: in " + qa + "  \n", "no SIZE text"},
      {"file=cmo_cdi/a.cdi|size=1||\n" + missing + end, 0,
       "\nBad field format:: (empty):: in " + qa + "  \n", "no UTC text"},
      {"file=cmo_cdi/a.cdi|size 1|utc=2|\n" + missing + end, 0,
       "\nBad field format:: size 1 :: in " + qa + "  \n", "a SIZE text without ="},
      {"file=cmo_cdi/a.cdi|size=1|utc=2|sig 5|\n" + missing + end, 0,
       "\nBad field format:: sig 5 :: in " + qa + "  \n", "a SIGNATURE text without ="},
      {"file=cmo_cdi/a.cdi|size=1|utc=2|signature=|\n" + missing + end, 2, "",
       "an empty signature value means none"},
      {"remove=cmo_cdi/a.cdi|size 1|utc=2|\n" + missing + end, 0,
       "\nBad field format:: size 1 :: in " + qa + "  \n", "remove entries are read alike"},
  };
  for (const Case &c : cases) {
    // The list is signed so that it passes the default signature test and the fault in the record
    // is what the check meets.
    write_signed(db_.qa(), std::string(kQaFormat) + c.records);
    s_->vscan_verbose = 1;
    int32_t rc = 99;
    const std::string out = captured_stdout([&] { rc = check(); });
    if (c.message.empty()) {
      EXPECT_EQ(rc, 0) << c.reason;
      EXPECT_EQ(s_->vscan_err_file_cnt, c.lines_before_stop) << c.reason;
      continue;
    }
    EXPECT_EQ(rc, OCMOVSCAN_BAD_QAFILE) << c.reason;
    EXPECT_EQ(s_->vscan_err_file_cnt, c.lines_before_stop) << c.reason;
    // Searched for and not compared whole, because the banner and the progress text come out
    // before the records are read.
    EXPECT_NE(out.find(c.message), std::string::npos) << c.reason << "\n" << out;
  }
}

TEST_F(StatusCheck, KeepCaseAndUpperCaseNames) {
  std::vector<QaRecord> recs = {db_.add("cmo_cdi/deal1.cdi", "D\n", kT), {"file=END"}};
  recs[0].fname = "file=cmo_cdi/DEAL1.CDI";
  db_.write_qa(recs);
  std::string upper_cdi = cdi_, upper_cdu = cdu_;
  // Works in place on the string's own buffer, which is why the copies are not const.
  upcasestr(upper_cdi.data());
  upcasestr(upper_cdu.data());
  s_->vscan_cdi_path = upper_cdi.c_str();
  s_->vscan_cdu_path = upper_cdu.c_str();
  // Set to the true spelling because the second run keeps the case. The list is then still found,
  // and the result comes from the upper-case directories and not from a missing list.
  s_->vscan_qa_path = cdu_.c_str();
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(s_->vscan_err_file_cnt, 0);
  EXPECT_EQ(report(), head()) << "the banner shows the lower-cased directories";
  s_->vscan_keep_case = 1;
  EXPECT_EQ(check(), OCMOVSCAN_NO_INPDIR) << "upper-case directories do not exist";
}

TEST_F(StatusCheck, TrailingSlashesAndBlanks) {
  db_.write_qa({{"file=END"}});
  // Kept in named strings because the settings hold only pointers to them; a temporary would be
  // gone before check() runs.
  const std::string cdi = cdi_ + "/ \t", cdu = cdu_ + "/", qa_dir = cdu_ + " ";
  s_->vscan_cdi_path = cdi.c_str();
  s_->vscan_cdu_path = cdu.c_str();
  s_->vscan_qa_path = qa_dir.c_str();
  const std::string rpt = rpt_dir_ + "/";
  s_->vscan_rpt_path = rpt.c_str();
  EXPECT_EQ(check(), 0);
  // head() is built from the plain paths, so a slash or blank left over in the banner would show
  // up as a difference.
  EXPECT_EQ(report(), head());
}

TEST_F(StatusCheck, NullReportDirectoryMeansCurrentDirectory) {
  db_.write_qa({{"file=END"}});
  // An empty or blank directory means the current one too; joined as given it would put the
  // report at the root of the file system.
  for (const char *dir : {static_cast<const char *>(nullptr), "", " \t"}) {
    // Without this, the report of the round before could satisfy the comparison even if the new
    // one went elsewhere.
    fs::remove(rpt_dir_ + "/vaultscan.rpt");
    const fs::path before = fs::current_path();
    fs::current_path(rpt_dir_);
    s_->vscan_rpt_path = dir;
    const int32_t rc = check();
    // The current directory belongs to the whole process, so it is put back before anything is
    // compared and a failing expectation cannot leave it changed.
    fs::current_path(before);
    const std::string shown = dir ? "\"" + std::string(dir) + "\"" : "NULL";
    EXPECT_EQ(rc, 0) << shown;
    EXPECT_EQ(report(), head()) << shown;
  }
}

TEST_F(StatusCheck, VersionLinesInTheReport) {
  db_.write_qa({{"file=END"}});
  write_file(db_.cdu() / "ocmocore.inf", "ORVEX CMO SUBROUTINES\n3.4f - released 20261201\n3.4a\n");
  s_->vscan_check_ver = 1;
  std::string out = captured_stdout([&] { EXPECT_EQ(check(), 0); });
  // The warning follows the head directly and needs no finding in the list. The version in use is
  // written out here, so this text has to change when the library reports another one.
  EXPECT_EQ(report(),
            head() + "\n!\n! WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: " +
                "\n! You Should Use: Version == 3.4f ==  You Are Using: Version == 3.4e_p2 ==");
  s_->vscan_check_ver = 0;
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(report(), head());
}

TEST_F(StatusCheck, ProgressDots) {
  // Records that are neither file nor remove entries are passed over without an error. With the
  // closing record there are 251, so dots fall before records 1, 101 and 201, and with the three
  // of "Working..." six stand in a row.
  std::vector<QaRecord> recs(250, QaRecord{"skip=me"});
  recs.push_back({"file=END"});
  db_.write_qa(recs);
  s_->vscan_verbose = 1;
  const std::string out = captured_stdout([&] { EXPECT_EQ(check(), 0); });
  EXPECT_NE(out.find("Working......\nYou have all"), std::string::npos)
      << "a dot before the 1st, 101st and 201st record\n"
      << out;
}

TEST_F(StatusCheck, OneCallEntry) {
  // A too old file (time test of mode 0), a file of the wrong size, a missing flash entry, a
  // present remove entry and a version file naming a newer library.
  QaRecord old_file = db_.add("cmo_cdi/old.cdi", "OLD\n", kT - 7261);
  // The file is 7261 seconds older than the list claims, one second more than the two-hour time
  // test allows.
  old_file.utc = kT;
  QaRecord wrong_size = db_.add("cmo_cdi/big.cdi", "BIG\n", kT);
  *wrong_size.size += 1;
  QaRecord present = db_.add("cmo_cdi/stale.cdi", "STALE\n", kT);
  present.fname = "remove=cmo_cdi/stale.cdi";
  // The last argument leaves the list unsigned, and the runs below still get through it, so this
  // entry does not insist on a signed list.
  db_.write_qa({old_file, wrong_size, present, {"file=cmo_cdu/flash/x.cdu", 1, kT}, {"file=END"}},
               false);
  write_file(db_.cdu() / "ocmocore.inf", "ORVEX CMO SUBROUTINES\n3.4f - released 20261201\n3.4a\n");
  // Both directories travel in one text separated by blanks; the extra blanks between and behind
  // them must not become part of a path.
  const std::string dirs = cdi_ + "  " + cdu_ + "  ";
  struct Case {
    int32_t flags;
    int32_t lines;
    bool version_lines;
    const char *reason;
  };
  // The values are not independent bits: 2 turns the version check off, while 3 turns it on again
  // and adds the size test. The single line for 0 and 2 is the old file; with 3 the file of the
  // wrong size joins it.
  const Case cases[] = {
      {0, 1, true, "no size test; two-hour time test; flash and remove entries skipped"},
      {2, 1, false, "version check off"},
      {3, 2, true, "size test on, version check on again"},
  };
  for (const Case &c : cases) {
    int32_t rc = -99;
    captured_stdout([&] { rc = ocmo_vaultscan(dirs.c_str(), rpt_dir_.c_str(), c.flags, 0); });
    // On success the call returns the number of findings and not 0, so a positive result is no
    // failure.
    EXPECT_EQ(rc, c.lines) << c.reason;
    EXPECT_EQ(report().find("You Should Use") != std::string::npos, c.version_lines) << c.reason;
  }
  // One directory serves for both; the QA list lies in it.
  EXPECT_EQ(ocmo_vaultscan(cdi_.c_str(), rpt_dir_.c_str(), 2, 0), OCMOVSCAN_NO_QAFILE);
  EXPECT_EQ(ocmo_vaultscan(nullptr, rpt_dir_.c_str(), 2, 0), OCMOVSCAN_NO_QAFILE);
}

// Damaged QA lists: every prefix of a valid list and random byte changes must give a result
// (never a crash or a hang). The loop runs in a child with an alarm, so a hang fails the test.
TEST_F(StatusCheck, DamagedQaListsNeverCrashOrHang) {
  // The records are chosen to reach different parsing paths: a remove entry with a year folder,
  // backslash separators and a signature that is no number.
  std::vector<QaRecord> recs = {db_.add("cmo_cdi/deal1.cdi", "D\n", kT),
                                {"remove=cmo_cdu/mbspools/2019/x", 1, kT},
                                {"file=cmo_cdu\\7001\\a.cdu", 1, kT, "x"},
                                {"file=END"}};
  db_.write_qa(recs);
  const std::string valid = read_file(db_.qa());
  // The statement must end the child itself. If the alarm fires or the check crashes, a signal
  // ends it, which is not an exit with code 0 and fails the test. Code 3 points to a cut-off list
  // and code 4 to a randomly changed one.
  EXPECT_EXIT(
      {
        ::alarm(240);
        std::mt19937 rng(12345);
        for (int32_t mode : {0, 1}) {
          s_->vscan_check_signature = mode;
          // Starts with an empty file and cuts at each byte up to 700, then at every seventh to
          // limit the running time.
          for (size_t n = 0; n <= valid.size(); n += (n < 700 ? 1 : 7)) {
            write_file(db_.qa(), valid.substr(0, n));
            const int32_t rc = check();
            if (rc != 0 && rc != OCMOVSCAN_NO_QAFILE && rc != OCMOVSCAN_BAD_QAFILE) std::exit(3);
          }
          for (int i = 0; i < 300; ++i) {
            std::string text = valid;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < changes; ++k)
              text[rng() % text.size()] = static_cast<char>(rng() % 256);
            // About one list in four also gets a run of up to 2999 letters, which makes lines and
            // fields far longer than normal ones.
            if (rng() % 4 == 0) text.insert(rng() % text.size(), std::string(rng() % 3000, 'A'));
            write_file(db_.qa(), text);
            const int32_t rc = check();
            if (rc != 0 && rc != OCMOVSCAN_NO_QAFILE && rc != OCMOVSCAN_BAD_QAFILE) std::exit(4);
          }
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
