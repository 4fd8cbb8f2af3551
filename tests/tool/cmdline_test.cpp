// Tests of the vaultscan command line: option parsing (case, order, overrides, numbers, missing
// values, unknown options, required directories, over-long values), the echo lines, the usage
// text and the host's fatal-error function.
#include "tool/vaultscan_cmdline.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tool/vscan_fixture.h"

namespace {

using namespace vscan_test;

// The two streams are kept apart because the messages are split between them: the missing-dash
// message goes to standard error, while the echo lines and the other messages go to standard
// output.
struct Parsed {
  int rc;
  vaultscan_args args;
  std::string out;
  std::string err;
};

// The words are taken by value because argv needs writable characters, and the strings must stay
// alive until parse_args returns.
Parsed parse(std::vector<std::string> words) {
  // The program name goes in before any pointer is taken: an insert moves the strings, and
  // pointers to their characters could then dangle.
  words.insert(words.begin(), "vaultscan");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  // As in main, argv ends with a null pointer that the count passed as argc leaves out.
  argv.push_back(nullptr);
  Parsed p{};
  ::testing::internal::CaptureStderr();
  p.out = captured_stdout(
      [&] { p.rc = parse_args(&p.args, static_cast<int>(words.size()), argv.data()); });
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

// A bad option or a missing directory ends with this line; a missing value does not, as
// BadCommandLines shows.
const std::string kSeeUsage = "Run vaultscan with no arguments to see usage\n";

TEST(Cmdline, Defaults) {
  const Parsed p = parse({"-cdi_path", "/a", "-cdu_path", "/b"});
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.out, "arg: cdi path=/a\narg: cdu path=/b\n");
  EXPECT_STREQ(p.args.cdi_path, "/a");
  EXPECT_STREQ(p.args.cdu_path, "/b");
  EXPECT_STREQ(p.args.qa_path, "/b") << "the QA list directory defaults to the update-file one";
  EXPECT_STREQ(p.args.qa_fn, "cmostat.qa");
  EXPECT_STREQ(p.args.rpt_path, ".");
  EXPECT_STREQ(p.args.rpt_fn, "vaultscan.rpt");
  EXPECT_STREQ(p.args.stat_file, "");
  const int32_t numbers[] = {p.args.check_n_months_back,
                             p.args.check_ver,
                             p.args.check_exact_time,
                             p.args.check_size,
                             p.args.check_flash,
                             p.args.check_signature,
                             p.args.keep_case};
  // In the order of the array above; check_exact_time starts at 2, and the size and signature
  // checks are on.
  const int32_t expected[] = {2, 0, 2, 1, 0, 1, 0};
  for (size_t i = 0; i < std::size(numbers); ++i)
    EXPECT_EQ(numbers[i], expected[i]) << "number " << i;
}

TEST(Cmdline, EveryOptionWithItsEcho) {
  // The names come in mixed case and the echo still shows the table's own spelling. The value abc
  // for check_size matters because its default is 1: a result of 0 must come from reading the
  // text.
  const Parsed p = parse({"-CDI_PATH",
                          "/a",
                          "-Cdu_Path",
                          "/b",
                          "-qa_path",
                          "/q",
                          "-qa_fn",
                          "x.qa",
                          "-check_n_months_back",
                          "5",
                          "-rpt_path",
                          "/r",
                          "-rpt_fn",
                          "r.rpt",
                          "-check_ver",
                          "1",
                          "-check_exact_time",
                          "0",
                          "-check_size",
                          "abc",
                          "-keep_case",
                          "1",
                          "-check_flash",
                          "1",
                          "-check_signature",
                          "2",
                          "-stat_file",
                          "s.txt"});
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.out, "arg: cdi path=/a\narg: cdu path=/b\narg: qa_path=/q\narg: qa_fn=x.qa\n"
                   "arg: check_n_months_back=5\narg: rpt_path=/r\narg: rpt_fn=r.rpt\n"
                   "arg: check_ver=1\narg: check_exact_time=0\narg: check_size=0\n"
                   "arg: keep_case=1\narg: check_flash=1\narg: check_signature=2\n"
                   "arg: stat file=s.txt\n");
  EXPECT_STREQ(p.args.qa_path, "/q");
  EXPECT_EQ(p.args.check_size, 0) << "text that is not a number reads as 0";
  EXPECT_EQ(p.args.check_n_months_back, 5);
  EXPECT_EQ(p.args.keep_case, 1);
  EXPECT_STREQ(p.args.stat_file, "s.txt");
}

TEST(Cmdline, NumbersAndOverrides) {
  struct Case {
    std::vector<std::string> extra;
    int32_t months;
    const char *reason;
  };
  const Case cases[] = {
      {{"-check_n_months_back", "3", "-check_n_months_back", "7"}, 7, "a later option wins"},
      {{"-check_n_months_back", "12abc"}, 12, "a decimal prefix"},
      {{"-check_n_months_back", "-4"}, -4, "a sign"},
      {{"-check_n_months_back", "99999999999"}, INT32_MAX, "held at the 32-bit limit"},
      {{"-check_n_months_back", "-cdi_path"}, 0, "a value that looks like an option is a value"},
  };
  // Both directories come first, so that the parse succeeds and only the extra words decide the
  // month count.
  for (const Case &c : cases) {
    std::vector<std::string> words = {"-cdi_path", "/a", "-cdu_path", "/b"};
    // With -cdi_path as the value, the parser must take it with the option before it; were it read
    // as an option, the line would end with its value missing and rc would not be 0.
    words.insert(words.end(), c.extra.begin(), c.extra.end());
    const Parsed p = parse(words);
    ASSERT_EQ(p.rc, 0) << c.reason;
    EXPECT_EQ(p.args.check_n_months_back, c.months) << c.reason;
  }
  // The QA list directory follows the last -cdu_path when it is not given.
  EXPECT_STREQ(parse({"-cdu_path", "/b", "-cdi_path", "/a", "-cdu_path", "/c"}).args.qa_path, "/c");
}

TEST(Cmdline, BadCommandLines) {
  struct Case {
    std::vector<std::string> words;
    std::string out;
    std::string err;
    const char *reason;
  };
  // Options are echoed as they are read, so each expected output holds the echoes of the good
  // options before the bad one. A required directory is checked only after the last word, which is
  // why its message follows the echo of the other directory.
  const Case cases[] = {
      {{"cdi_path", "/a"},
       kSeeUsage,
       "ERROR in command line argument; expected a leading dash; value=cdi_path\n",
       "no dash"},
      {{"-cdi_path", "/a", "-cdu_path"},
       "arg: cdi path=/a\nERROR: missing arg after cdu_path\n",
       "",
       "last value missing"},
      {{"-CDU_PATH"}, "ERROR: missing arg after cdu_path\n", "", "the name as the table writes it"},
      {{"-cdu_path", "/b"},
       "arg: cdu path=/b\nERROR: the argument -cdi_path is required\n" + kSeeUsage,
       "",
       "no deal-file directory"},
      {{"-cdi_path", "/a"},
       "arg: cdi path=/a\nERROR: the argument -cdu_path is required\n" + kSeeUsage,
       "",
       "no update-file directory"},
      {{"-cdi_path", "/a", "-bogus", "1"},
       "arg: cdi path=/a\nERROR: unable to recognize command line argument, value=-bogus\n" +
           kSeeUsage,
       "",
       "unknown option"},
      {{"--cdi_path", "/a"},
       "ERROR: unable to recognize command line argument, value=--cdi_path\n" + kSeeUsage,
       "",
       "one dash only"},
      {{"-cdi_path", "", "-cdu_path", "/b"},
       "arg: cdi path=\narg: cdu path=/b\nERROR: the argument -cdi_path is required\n" + kSeeUsage,
       "",
       "an empty directory counts as missing"},
  };
  for (const Case &c : cases) {
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.rc, VAULTSCAN_EXIT_BAD_ARGUMENT) << c.reason;
    EXPECT_EQ(p.out, c.out) << c.reason;
    EXPECT_EQ(p.err, c.err) << c.reason;
  }
}

TEST(Cmdline, OverLongValuesAreRefused) {
  struct Case {
    const char *option;
    size_t length;
    int rc;
    const char *reason;
  };
  // The path fields hold 1024 bytes and the file-name fields 32, terminator included, so 1023 and
  // 31 characters fit and one more is refused.
  const Case cases[] = {
      {"-cdi_path", 1023, 0, "fills the field"},
      {"-cdi_path", 1024, VAULTSCAN_EXIT_BAD_ARGUMENT, "one too many"},
      {"-stat_file", 5000, VAULTSCAN_EXIT_BAD_ARGUMENT, "far too long"},
      {"-qa_fn", 31, 0, "fills the file-name field"},
      {"-rpt_fn", 32, VAULTSCAN_EXIT_BAD_ARGUMENT, "one too many for a file name"},
  };
  for (const Case &c : cases) {
    // The option under test comes last; with -cdi_path it is given twice, and the long value is
    // the one that must be judged.
    std::vector<std::string> words = {"-cdi_path", "/a",     "-cdu_path",
                                      "/b",        c.option, std::string(c.length, 'x')};
    const Parsed p = parse(words);
    EXPECT_EQ(p.rc, c.rc) << c.reason;
    if (c.rc != 0) {
      // The message names the longest text that fits, one below the field size.
      const int limit = std::string(c.option).ends_with("_fn") ? 31 : 1023;
      // The two directories have been echoed already, so the comparison starts at the first ERROR.
      EXPECT_EQ(p.out.substr(p.out.find("ERROR")),
                "ERROR: the value of " + std::string(c.option) + " is too long (at most " +
                    std::to_string(limit) + " characters)\n" + kSeeUsage)
          << c.reason;
    }
  }
}

TEST(Cmdline, UsageText) {
  // The usage text prints szVersion, so the version must be set before parse_args runs; a fixed
  // build date keeps the expected text stable.
  vaultscan_set_version("Jan  2 2026", "03:04:05");
  EXPECT_STREQ(szVersion, "version=1.26, build date = Jan  2 2026 03:04:05");
  // With no words at all the usage text is printed, and the return code is still that of a bad
  // argument.
  const Parsed p = parse({});
  EXPECT_EQ(p.rc, VAULTSCAN_EXIT_BAD_ARGUMENT);
  const std::string &u = p.out;
  EXPECT_TRUE(u.starts_with("\nUsage (version=1.26, build date = Jan  2 2026 03:04:05):  args:\n"
                            "--- Example: check cmo data:\n  -cdi_path /home/orvex/cmo_cdi\n"))
      << u;
  EXPECT_NE(u.find("  -qa_path c:\\orvex\\cmo_cdu\\mbspools\n"), std::string::npos);
  EXPECT_NE(u.find("  -check_ver <0 or 1>... check subs software version ... default is 0\n\n"
                   "  -check_exact_time <0/1/2>... default is 2\n"),
            std::string::npos);
  EXPECT_NE(u.find("--- Return codes\n1  the Orvex subroutines returned an error (ocmo_errdie()); "
                   "an error msg was printed to STDOUT\n2  bad command line argument\n"),
            std::string::npos);
  EXPECT_TRUE(u.ends_with("\nExample: vaultscan.exe -cdi_path /home/orvex/cmo_cdi -cdu_path "
                          "/home/orvex/cmo_cdu\n"));
  size_t reports = 0;
  // Moving on by one byte after each hit keeps find from returning the same place again.
  for (size_t at = 0; (at = u.find("A report named vaultscan.rpt", at)) != std::string::npos; ++at)
    ++reports;
  EXPECT_EQ(reports, 3u);
}

TEST(Cmdline, HostErrdieEndsWithExitCodeOne) {
  // The function ends the process, so it runs in a child. The match reads only the child's
  // standard error, so standard output is sent there first, and the anchors hold the output to
  // this one line.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        ocmo_errdie("ERROR: Not enough memory to run.  Request = 9 Kbytes");
      },
      ::testing::ExitedWithCode(1),
      "^ERROR: ocmo_errdie error: msg=ERROR: Not enough memory to run\\.  Request = 9 Kbytes\n$");
}

TEST(Cmdline, OptionNamesIgnoreCase) {
  EXPECT_EQ(stricmp("CHECK_SIZE", "check_size"), 0);
  // A longer name must differ, or check_sizes would pass as check_size.
  EXPECT_NE(stricmp("check_size", "check_sizes"), 0);
}

} // namespace
