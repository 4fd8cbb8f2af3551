// End-to-end tests of the vaultscan program: the built program runs on small databases made
// here, with the time zone, the files' times and the month folders under the test's control;
// its standard output, the report, the status file and the exit code are compared exactly (the
// build date of the version line by its pattern).
#include <gtest/gtest.h>

#include <regex>

#include "tool/vscan_fixture.h"

namespace {

using namespace vscan_test;

constexpr int64_t kT = 1700000000; // 2023-11-14 22:13:20 UTC

// The day is two characters wide with a leading blank allowed, as in the compiler's __DATE__, so
// both "Nov  4 2023 08:15:00" and "Nov 14 2023 08:15:00" match.
const std::regex kVersionLine(
    R"(version=1\.26, build date = [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})");

// The output with the version line's build stamp replaced by "<V>", after checking it.
std::string without_version(const std::string &text) {
  // Every match is replaced, and text without a match comes back unchanged. A malformed version
  // line therefore fails in the caller's comparison with "<V>", not here.
  return std::regex_replace(text, kVersionLine, "<V>");
}

// Googletest builds a new fixture object for each test, so the cases inside one test share db_ and
// work_, but separate tests do not share these objects.
class Vaultscan : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so an unbuilt program gives this
    // one message instead of a series of confusing output differences.
    ASSERT_TRUE(fs::exists(vaultscan_path()))
        << "build the vaultscan program first: " << vaultscan_path();
    work_ = db_.root() / "work";
    fs::create_directories(work_);
  }

  // Puts the two database paths first and the test's own options after them; start_lines() relies
  // on this order because the program echoes its arguments as it reads them. Tests that need other
  // paths, or none, call run_vaultscan directly.
  RunResult run(std::vector<std::string> extra, const char *tz = "UTC") {
    std::vector<std::string> args = {"-cdi_path", cdi_, "-cdu_path", cdu_};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_vaultscan(args, work_, tz);
  }

  // The same path is used by every run of a test, so exact comparisons inside a loop also require
  // each run to replace the previous status file.
  std::string stat_file() const { return (work_ / "vaultscan.txt").string(); }

  // Ends without a newline because the program continues on the same line: the complete-database
  // test expects a "." directly after "Working..." and only then the line break.
  std::string verbose_banner() const {
    return "       Orvex Database Completeness Checking Program\n"
           "       --------------------------------------------\n"
           "\n   Comparing  ===> " +
           cdi_ + " <=== and ===> " + cdu_ + " <=== to" + "\n              ===> " + cdu_ +
           "/cmostat.qa <===  status file.\n" + "\n   Please wait.  Working...";
  }

  // Already contains "<V>", so it can only be compared with text that went through
  // without_version(). Echo lines for further options are added by the test, after the cdu line.
  std::string start_lines() const {
    return "vaultscan.exe; <V>; CMO subs version=3.4e_p2\n"
           ">>> Verbose_for_debug flag has been enabled\n>>> About to parse args\n"
           "arg: cdi path=" +
           cdi_ + "\narg: cdu path=" + cdu_ + "\n";
  }

  // Must stay declared before cdi_ and cdu_: members are initialised in declaration order, and
  // both strings are taken from db_.
  Database db_;
  std::string cdi_ = db_.cdi().string(), cdu_ = db_.cdu().string();
  fs::path work_;
};

TEST_F(Vaultscan, NoArguments) {
  // run() would add the two path options, and then the usage text would not be reached. The
  // version line occurs twice in the expected start, and both places are checked. Only the start
  // is compared, which leaves the option list free to change.
  const RunResult r = run_vaultscan({}, work_);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(without_version(r.out).starts_with(
      "vaultscan.exe; <V>; CMO subs version=3.4e_p2\n>>> Verbose_for_debug flag has been enabled\n"
      ">>> About to parse args\n\nUsage (<V>):  args:\n"))
      << r.out;
}

TEST_F(Vaultscan, CompleteDatabaseWithStatusFile) {
  // The update goes into the current month's folder, so it stays inside the examined range on
  // whatever day the test runs.
  db_.write_qa({db_.add("cmo_cdi/deal1.cdi", "DEAL 1\n", kT),
                db_.add("cmo_cdu/" + yymm_folder(0) + "/deal1.cdu", "UPDATE 1\n", kT),
                {"file=END"}});
  const RunResult r = run({"-stat_file", stat_file()});
  // 99 is also the expected code after mismatches and after failed checks, so the exit code alone
  // does not tell these outcomes apart; the texts below do.
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(without_version(r.out),
            start_lines() + "arg: stat file=" + stat_file() + "\n>>> About to open stat file: " +
                stat_file() + "\n>>> Write first line to status file e.g. vaultscan.txt\n" +
                "-------- start ocmo_vscan_check\n" + verbose_banner() + "." +
                "\nYou have all the files we have sent.\n" + "-------- end ocmo_vscan_check\n" +
                ">>> Return code from running ocmo_vscan_check(): 0\n" +
                "Wrote report file named vaultscan.rpt in subdir=.\n" +
                ">>> Adding three more lines to the stat file\n" + "Wrote status file " +
                stat_file() + "\n" +
                ">>> Program ended w/o any problems (may have vaultscan mismatches, or may not)\n");
  const std::string stat = read_file(stat_file());
  EXPECT_EQ(without_version(stat), "<V>\nremove_file_cnt=0\nerr_file_cnt=0 (includes remove "
                                   "errors)\nreturn_code=99 (includes remove errors)\n");
  // The comparison above would also accept a file that literally held "<V>"; searching the raw
  // text rules that out.
  EXPECT_TRUE(std::regex_search(stat, kVersionLine));
  const std::string rpt = read_file(work_ / "vaultscan.rpt");
  // Only the two ends of the report are fixed. Since the status-file line comes last, no problem
  // rows follow it; when there are problems, their rows end the report instead.
  EXPECT_TRUE(rpt.starts_with(VSCAN_REPORT_FORMAT_HEADER));
  EXPECT_TRUE(rpt.ends_with("\n!       ===> " + cdu_ + "/cmostat.qa <=== status file."));
}

TEST_F(Vaultscan, ProblemsAreCountedAndReported) {
  // Three report lines: a missing file, a damaged file (wrong size) and one to remove. The
  // times are shown in the program's time zone.
  QaRecord damaged = db_.add("cmo_cdi/damaged.cdi", "DAMAGED\n", kT);
  *damaged.size += 3;
  // Last month's folder lies within the default range of two months back.
  QaRecord obsolete = db_.add("cmo_cdu/" + yymm_folder(-1) + "/old.cdu", "OLD\n", kT);
  // Skips the 5 characters of "file=" and puts "remove=" in front: "file=cmo_cdu/..." becomes
  // "remove=cmo_cdu/...". The file itself stays on disk, which is what makes it a file to be
  // removed.
  obsolete.fname = "remove=" + obsolete.fname.substr(5);
  // The first record has no file behind it, since add() was not called for it. The report rows
  // below are expected in the order of this list.
  db_.write_qa({{"file=cmo_cdi/missing.cdi", 120, kT}, damaged, obsolete, {"file=END"}});
  // "EST+5" is the POSIX form for five hours behind UTC, so kT, 22:13 in UTC, must appear as 17:13
  // in the report.
  const RunResult r =
      run({"-stat_file", stat_file(), "-rpt_path", db_.root().string() + "/"}, "EST+5");
  EXPECT_EQ(r.exit_code, 99);
  const std::string out = without_version(r.out);
  // The total of 3 is the 2 missing or damaged files plus the 1 to be removed; the two ERROR lines
  // checked next give the parts.
  EXPECT_NE(out.find("\nNumber of missing or outdated files or files to be removed: 3\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Wrote report file named vaultscan.rpt in subdir=" + db_.root().string() +
                     "/\nERROR: you have 2 missing or damaged file(s)\n"
                     "ERROR: you have 1 file(s) that you should remove from the Orvex database\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(without_version(read_file(stat_file())),
            "<V>\nremove_file_cnt=1\nerr_file_cnt=3 (includes remove errors)\n"
            "return_code=99 (includes remove errors)\n");
  const std::string rpt = read_file(db_.root() / "vaultscan.rpt");
  // The list holds the size raised by 3 and the disk the true one: "DAMAGED\n" has 8 characters,
  // so the row shows 11 and then 8.
  const std::string size = std::to_string(*damaged.size), real = std::to_string(*damaged.size - 3);
  // Names are padded to 36 columns and sizes to 9. For the removed file, substr(7) drops
  // "remove=", while fname.size() still counts those 7 characters, so they are added back to the
  // padding.
  const std::string lines =
      "\ncmo_cdi/missing.cdi                 |MISSING  | 11/14/23 17:13            Missing   "
      "\ncmo_cdi/damaged.cdi                 |SIZE     | 11/14/23 17:13  " +
      size + std::string(9 - size.size(), ' ') + " 11/14/23 17:13  " + real +
      std::string(9 - real.size(), ' ') + "\n" + obsolete.fname.substr(7) +
      std::string(36 - obsolete.fname.size() + 7, ' ') +
      "|REMOVE   | Removed                   11/14/23 17:13 ";
  EXPECT_TRUE(rpt.ends_with(lines)) << rpt;
}

TEST_F(Vaultscan, MonthFoldersRelativeToToday) {
  // Two months back by default: the month folder three months back is not examined.
  db_.write_qa({{"file=cmo_cdu/" + yymm_folder(-3) + "/a.cdu", 1, kT},
                {"file=cmo_cdu/" + yymm_folder(-2) + "/b.cdu", 1, kT},
                {"file=END"}});
  // Neither file exists, yet only the one two months back is counted; a record outside the range
  // is passed over, not reported as missing.
  RunResult r = run({});
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(r.out.find("ERROR: you have 1 missing or damaged file(s)\n"), std::string::npos)
      << r.out;
  // Widening the range by one month brings in the second record, so the count rises from 1 to 2
  // with the same list.
  r = run({"-check_n_months_back", "3"});
  EXPECT_NE(r.out.find("ERROR: you have 2 missing or damaged file(s)\n"), std::string::npos)
      << r.out;
}

TEST_F(Vaultscan, FailedChecksKeepExitCode99) {
  struct Case {
    const char *reason;
    std::function<void()> arrange;
    std::vector<std::string> extra;
    std::string screen;
    std::string stat_line;
  };
  // The order matters because the cases share one database: the first needs a directory without
  // cmostat.qa, and the later arrange steps create that file.
  const Case cases[] = {
      {"no QA list",
       [] {},
       {},
       "ERROR: cannot find file=cmostat.qa in path=" + cdu_ + "\n",
       "error_msg=cannot find file=cmostat.qa in path=" + cdu_ + "\n"},
      {"a QA list elsewhere",
       [] {},
       {"-qa_path", "/nonexistent", "-qa_fn", "mbsstat.qa"},
       "ERROR: cannot find file=mbsstat.qa in path=/nonexistent\n",
       "error_msg=cannot find file=mbsstat.qa in path=/nonexistent\n"},
      {"unsigned QA list",
       [&] { db_.write_qa({{"file=END"}}, false); },
       {},
       "ERROR: bad qa file (cmostat.qa)\n",
       "error_msg=bad qa file (cmostat.qa)\n"},
      {"report directory missing",
       [&] { db_.write_qa({{"file=END"}}); },
       {"-rpt_path", "/nonexistent"},
       "ERROR: cannot access report subdirectory /nonexistent\n",
       "error_msg=cannot access report subdirectory /nonexistent\n"},
  };
  for (const Case &c : cases) {
    c.arrange();
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"-stat_file", stat_file()});
    const RunResult r = run(extra);
    EXPECT_EQ(r.exit_code, 99) << c.reason;
    // The search text stops at the minus sign, so it requires a negative return code without
    // fixing its value. A completed check shows 0 here.
    EXPECT_NE(r.out.find("-------- end ocmo_vscan_check\n>>> Return code from running "
                         "ocmo_vscan_check(): -"),
              std::string::npos)
        << c.reason;
    EXPECT_TRUE(r.out.ends_with(c.screen)) << c.reason << "\n" << r.out;
    // The status file then holds the version and the error message alone, without the count and
    // return_code lines of a completed check.
    EXPECT_EQ(without_version(read_file(stat_file())), "<V>\n" + c.stat_line) << c.reason;
  }
}

TEST_F(Vaultscan, MissingDirectory) {
  // A QA list that opens, and a deal-file directory that does not exist.
  db_.write_qa({{"file=END"}});
  // Called directly because run() would pass the existing cdi directory.
  const RunResult r = run_vaultscan(
      {"-cdi_path", "/nonexistent/cdi", "-cdu_path", cdu_, "-stat_file", stat_file()}, work_);
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_TRUE(r.out.ends_with("ERROR: the Orvex subroutines returned an error: OCMOVSCAN_NO_INPDIR "
                              "(error accessing an input subdir)\n"))
      << r.out;
  EXPECT_EQ(without_version(read_file(stat_file())),
            "<V>\nerror_msg=cannot access cdu subdirectory (" + cdu_ + ")\n");
}

TEST_F(Vaultscan, BadCommandLinesAndStatusFile) {
  struct Case {
    std::vector<std::string> extra;
    int exit_code;
    std::string out_end;
    const char *reason;
  };
  // Exit code 3 stands for a status file that cannot be opened, 2 for a command line that cannot
  // be used. "-check_size" comes last, so no value follows it, and the 40 characters for -rpt_fn
  // exceed the limit of 31.
  const Case cases[] = {
      {{"-stat_file", "/nonexistent/dir/vaultscan.txt"},
       3,
       "ERROR: unable to open stat file /nonexistent/dir/vaultscan.txt for output\n",
       "status file cannot be created"},
      {{"-check_size"}, 2, "ERROR: missing arg after check_size\n", "value missing"},
      {{"-nosuch", "1"},
       2,
       "ERROR: unable to recognize command line argument, value=-nosuch\nRun vaultscan with no "
       "arguments to see usage\n",
       "unknown option"},
      {{"-rpt_fn", std::string(40, 'r')},
       2,
       "ERROR: the value of -rpt_fn is too long (at most 31 characters)\nRun vaultscan with no "
       "arguments to see usage\n",
       "over-long value"},
  };
  for (const Case &c : cases) {
    const RunResult r = run(c.extra);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.reason;
    EXPECT_TRUE(r.out.ends_with(c.out_end)) << c.reason << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(work_ / "vaultscan.rpt")) << "no check ran";
  // A word without a leading dash is reported on standard error, unlike the cases above, whose
  // messages are read from standard output.
  const RunResult r = run_vaultscan({"cdi_path", "/a"}, work_);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "ERROR in command line argument; expected a leading dash; value=cdi_path\n");
}

TEST_F(Vaultscan, ChecksInExactTimeModeWithTheZoneOfTheProgram) {
  // Exact time mode allows one or two hours of zone or daylight-saving difference.
  QaRecord shifted = db_.add("cmo_cdi/a.cdi", "A\n", kT + 3600);
  // The list now says kT while the file is 3600 seconds later, a whole hour, which is accepted.
  // The second file is 1800 seconds off, which no zone difference of one or two hours explains.
  shifted.utc = kT;
  QaRecord off = db_.add("cmo_cdi/b.cdi", "B\n", kT + 1800);
  off.utc = kT;
  db_.write_qa({shifted, off, {"file=END"}});
  const RunResult r = run({"-check_exact_time", "1"}, "EST+5");
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(r.out.find("ERROR: you have 1 missing or damaged file(s)\n"), std::string::npos)
      << r.out;
  // The row shows 17:13 from the list against 17:43 on disk, and the size column stays blank
  // because only the time differs.
  EXPECT_TRUE(read_file(work_ / "vaultscan.rpt")
                  .ends_with("\ncmo_cdi/b.cdi                       |DATETIME | 11/14/23 17:13"
                             "            11/14/23 17:43 "));
}

} // namespace
