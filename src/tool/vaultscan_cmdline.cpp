// The vaultscan command line and run: options, usage, the status file and the exit codes.
//
// vaultscan checks a local deal database against the data provider's QA list for the download
// script that runs it: it prints its progress on standard output, runs the library's status
// check, and turns the result into messages, an optional status file and an exit code (99 once
// the check has run, whatever it found).
#include "tool/vaultscan_cmdline.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "api/ocmo.h"
#include "api/ocmo_vscan.h"

// Control runs from main_func into vaultscan_run, which has parse_args fill a zeroed
// vaultscan_args, opens the status file if one was asked for, copies the options into the
// OCMOVSCAN record and runs the check. The sign of the result then picks report_success or
// report_failure. Two tables carry the variable parts: kOptions maps an option name to a field of
// the argument record, and kResultTexts maps a negative result to its two message formats.
// vaultscan_set_version has to run first, because the start line, the usage text and the status
// file print szVersion. Exit codes travel back up to main_func, while vaultscan_errdie_exit ends
// the process on the spot.
const char *const VAULTSCAN_TOOL_VERSION = "1.26";

// Empty until vaultscan_set_version fills it, as static storage starts zeroed.
char szVersion[VAULTSCAN_VERSION_SIZE];

namespace {

// ---- Messages ----

const char *const kMsgErrdie = "ERROR: ocmo_errdie error: msg=%s\n";
const char *const kMsgStart = "vaultscan.exe; %s; CMO subs version=%s\n";
const char *const kMsgVerbose = ">>> Verbose_for_debug flag has been enabled\n";
const char *const kMsgParsing = ">>> About to parse args\n";
const char *const kMsgNoDash =
    "ERROR in command line argument; expected a leading dash; value=%s\n";
const char *const kMsgSeeUsage = "Run vaultscan with no arguments to see usage\n";
const char *const kMsgUnknown = "ERROR: unable to recognize command line argument, value=%s\n";
const char *const kMsgMissingValue = "ERROR: missing arg after %s\n";
const char *const kMsgTooLong = "ERROR: the value of -%s is too long (at most %d characters)\n";
const char *const kMsgNeedCdi = "ERROR: the argument -cdi_path is required\n";
const char *const kMsgNeedCdu = "ERROR: the argument -cdu_path is required\n";
const char *const kMsgOpenStat = ">>> About to open stat file: %s\n";
const char *const kMsgNoStat = "ERROR: unable to open stat file %s for output\n";
const char *const kMsgFirstStatLine = ">>> Write first line to status file e.g. vaultscan.txt\n";
const char *const kMsgCheckStart = "-------- start ocmo_vscan_check\n";
const char *const kMsgCheckEnd = "-------- end ocmo_vscan_check\n";
const char *const kMsgReturnCode = ">>> Return code from running ocmo_vscan_check(): %d\n";
const char *const kMsgWroteReport = "Wrote report file named %s in subdir=%s\n";
const char *const kMsgDamaged = "ERROR: you have %d missing or damaged file(s)\n";
const char *const kMsgToRemove =
    "ERROR: you have %d file(s) that you should remove from the Orvex database\n";
const char *const kMsgAddingLines = ">>> Adding three more lines to the stat file\n";
const char *const kMsgWroteStat = "Wrote status file %s\n";
const char *const kMsgDone =
    ">>> Program ended w/o any problems (may have vaultscan mismatches, or may not)\n";

// A successful check adds these three lines after the version line; the second count includes the
// first, so the two must not be added together.
const char *const kStatRemoveCount = "remove_file_cnt=%d\n";
const char *const kStatErrCount = "err_file_cnt=%d (includes remove errors)\n";
const char *const kStatReturnCode = "return_code=%d (includes remove errors)\n";

// Screen message and status-file line of each negative result of the check. The argument of
// both is named by `arg`.
enum class ResultArg { QaFile, CduPath, RptPath, QaFn, Code };
// Both formats of an entry receive the same arguments from print_result, so their conversions must
// agree with `arg` in number, type and order. A format may use fewer: the OCMOVSCAN_NO_INPDIR
// screen text has no %s, and printf ignores the spare argument.
struct ResultText {
  int32_t result;
  const char *screen;
  const char *stat;
  ResultArg arg;
};
const ResultText kResultTexts[] = {
    {OCMOVSCAN_NO_QAFILE, "ERROR: cannot find file=%s in path=%s\n",
     "error_msg=cannot find file=%s in path=%s\n", ResultArg::QaFile},
    {OCMOVSCAN_NO_INPDIR,
     "ERROR: the Orvex subroutines returned an error: OCMOVSCAN_NO_INPDIR (error accessing an "
     "input subdir)\n",
     "error_msg=cannot access cdu subdirectory (%s)\n", ResultArg::CduPath},
    {OCMOVSCAN_NO_RPTFILE, "ERROR: cannot access report subdirectory %s\n",
     "error_msg=cannot access report subdirectory %s\n", ResultArg::RptPath},
    {OCMOVSCAN_BAD_QAFILE, "ERROR: bad qa file (%s)\n", "error_msg=bad qa file (%s)\n",
     ResultArg::QaFn},
};
// Kept outside kResultTexts so that the search never matches its 0; report_failure starts from it
// and keeps it when no entry fits.
const ResultText kUnknownResult = {0, "ERROR: unknown return code from subs (code=%d)\n",
                                   "error_msg=unknown return code from subs (%d)\n",
                                   ResultArg::Code};

// The usage text, one print per entry; the first takes szVersion.
const char *const kUsage[] = {
    "\nUsage (%s):  args:\n",
    "--- Example: check cmo data:\n",
    "  -cdi_path /home/orvex/cmo_cdi\n",
    "  -cdu_path /home/orvex/cmo_cdu\n",
    "\n",
    "  A report named vaultscan.rpt will be written to the current directory\n",
    "\n",
    "--- Example: check pool data:\n",
    "  -cdi_path c:\\orvex\\cmo_cdi\n",
    "  -cdu_path c:\\orvex\\cmo_cdu\n",
    "  -qa_path c:\\orvex\\cmo_cdu\\mbspools\n",
    "  -qa_fn mbsstat.qa\n",
    "  -check_n_months_back 1\n",
    "\n",
    "  A report named vaultscan.rpt will be written to the current directory\n",
    "\n",
    "--- Example: check bond data:\n",
    "  -cdi_path c:\\orvex\\cmo_cdi\n",
    "  -cdu_path c:\\orvex\\cmo_cdu\n",
    "  -qa_path c:\\orvex\\cmo_cdu\\bonds\n",
    "  -qa_fn bdcstat.qa\n",
    "\n",
    "  A report named vaultscan.rpt will be written to the current directory\n",
    "\n",
    "--- Complete list of all possible arguments\n",
    "  -cdi_path <path>... required\n",
    "  -cdu_path <path>... required\n",
    "  -qa_path <path>... default is same as -cdu_path\n",
    "  -qa_fn <fn>... default is cmostat.qa\n",
    "  -check_n_months_back <months>... default is 2\n",
    "  -rpt_path <path>... default is current subdir\n",
    "  -rpt_fn <fn>... default is vaultscan.rpt\n",
    "  -check_ver <0 or 1>... check subs software version ... default is 0\n",
    "\n",
    "  -check_exact_time <0/1/2>... default is 2\n",
    "      0:   date/time cannot be more than 2 hours in the future\n",
    "      1:   check for exact time match (but allow for daylight saving time)\n",
    "      2:   no checking\n",
    "\n",
    "  -check_size <0 or 1>... default is 1\n",
    "  -check_flash <0 or 1>... default is 0 ... if 0, skip any files in qa file with \"flash\" in "
    "path\n",
    "\n",
    "  -check_signature <0/1/2>... default is 1\n",
    "     0: no checking\n",
    "     1: only if signature value is given in cmostat.qa file\n",
    "     2: every file (CPU intensive)\n",
    "\n",
    "  -keep_case <0 or 1> ... default is 0\n",
    "\n",
    "  -stat_file ... used by syncpull.pl\n",
    "\n",
    "--- Return codes\n",
    "1  the Orvex subroutines returned an error (ocmo_errdie()); an error msg was printed to "
    "STDOUT\n",
    "2  bad command line argument\n",
    "3  could not open stat_file (only used by syncpull)\n",
    "99 no fundamental errors; see screen output for other possible errors\n",
    "   see report e.g. vaultscan.rpt for possible Orvex database errors\n",
    "\nExample: vaultscan.exe -cdi_path /home/orvex/cmo_cdi -cdu_path /home/orvex/cmo_cdu\n",
};

// ---- Options ----

// One option: its name without the dash, where its value goes in the argument record, and the
// echo printed after it. Text options have a capacity; number options have 0.
struct OptionSpec {
  // Compared as a whole word without regard to case, so -CDI_PATH works but an abbreviation does
  // not.
  const char *name;
  // Byte offset into vaultscan_args; store_option adds it to the start of the record.
  size_t offset;
  // Counts the terminating NUL. The 0 of a number option is also what tells store_option to write
  // an int32_t instead of text.
  int32_t capacity;
  // Needs one %s for a text option and one %d for a number option; the compiler cannot check this
  // because the format comes from the table.
  const char *echo;
};
// A capacity must not exceed the real size of its field, since store_option relies on it alone
// before copying. A new option needs its row here, a line in kUsage, and an assignment in
// vaultscan_run if the check is to see it.
const OptionSpec kOptions[] = {
    {"cdi_path", offsetof(vaultscan_args, cdi_path), VAULTSCAN_PATH_SIZE, "arg: cdi path=%s\n"},
    {"cdu_path", offsetof(vaultscan_args, cdu_path), VAULTSCAN_PATH_SIZE, "arg: cdu path=%s\n"},
    {"qa_path", offsetof(vaultscan_args, qa_path), VAULTSCAN_PATH_SIZE, "arg: qa_path=%s\n"},
    {"qa_fn", offsetof(vaultscan_args, qa_fn), VAULTSCAN_FN_SIZE, "arg: qa_fn=%s\n"},
    {"check_n_months_back", offsetof(vaultscan_args, check_n_months_back), 0,
     "arg: check_n_months_back=%d\n"},
    {"rpt_path", offsetof(vaultscan_args, rpt_path), VAULTSCAN_PATH_SIZE, "arg: rpt_path=%s\n"},
    {"rpt_fn", offsetof(vaultscan_args, rpt_fn), VAULTSCAN_FN_SIZE, "arg: rpt_fn=%s\n"},
    {"check_ver", offsetof(vaultscan_args, check_ver), 0, "arg: check_ver=%d\n"},
    {"check_exact_time", offsetof(vaultscan_args, check_exact_time), 0,
     "arg: check_exact_time=%d\n"},
    {"check_size", offsetof(vaultscan_args, check_size), 0, "arg: check_size=%d\n"},
    {"keep_case", offsetof(vaultscan_args, keep_case), 0, "arg: keep_case=%d\n"},
    {"check_flash", offsetof(vaultscan_args, check_flash), 0, "arg: check_flash=%d\n"},
    {"check_signature", offsetof(vaultscan_args, check_signature), 0, "arg: check_signature=%d\n"},
    {"stat_file", offsetof(vaultscan_args, stat_file), VAULTSCAN_PATH_SIZE, "arg: stat file=%s\n"},
};

// Leaves cdi_path, cdu_path, qa_path and stat_file alone, so the caller must pass a zeroed record:
// later code takes an empty string in these to mean "not given".
void set_defaults(vaultscan_args *args) {
  std::strcpy(args->qa_fn, "cmostat.qa");
  args->check_n_months_back = 2;
  std::strcpy(args->rpt_path, ".");
  std::strcpy(args->rpt_fn, "vaultscan.rpt");
  args->check_ver = 0;
  args->check_exact_time = 2;
  args->check_size = 1;
  args->check_flash = 0;
  args->check_signature = 1;
  args->keep_case = 0;
}

const OptionSpec *find_option(const char *name) {
  for (const OptionSpec &option : kOptions)
    if (stricmp(name, option.name) == 0) return &option;
  return nullptr;
}

// A decimal integer prefix; text that is not a number reads as 0, and values beyond 32 bits
// are held at the nearest limit.
int32_t read_number(const char *text) {
  // strtol skips leading blanks, accepts a sign and stops at the first other character, so "12abc"
  // gives 12.
  const long value = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, 3000000000 becomes 2147483647 here; a bare cast would turn it into a
  // negative number.
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Stores and echoes one option's value; false (after the message) when a text is too long.
bool store_option(vaultscan_args *args, const OptionSpec &option, const char *value) {
  char *field = reinterpret_cast<char *>(args) + option.offset;
  if (option.capacity == 0) {
    int32_t number = read_number(value);
    // Copying the bytes avoids writing through a char pointer cast to int32_t.
    std::memcpy(field, &number, sizeof number);
    std::printf(option.echo, number);
    return true;
  }
  // Equality is refused too, because the NUL needs a place: with a capacity of 100, 99 characters
  // fit and 100 do not. Hence the message gives capacity - 1.
  if (std::strlen(value) >= static_cast<size_t>(option.capacity)) {
    std::printf(kMsgTooLong, option.name, option.capacity - 1);
    std::fputs(kMsgSeeUsage, stdout);
    return false;
  }
  std::strcpy(field, value);
  std::printf(option.echo, field);
  return true;
}

// The argument of a result message.
const char *result_text_arg(const ResultText &text, const vaultscan_args &args) {
  // QaFile needs two strings and Code a number, so print_result handles both itself and they never
  // reach the default branch from there.
  switch (text.arg) {
  case ResultArg::CduPath:
    return args.cdu_path;
  case ResultArg::RptPath:
    return args.rpt_path;
  case ResultArg::QaFn:
    return args.qa_fn;
  default:
    return "";
  }
}

// Prints a result message (and writes its status-file line) by the table above.
void print_result(FILE *out, const char *format, const ResultText &text, const vaultscan_args &args,
                  int32_t result) {
  // The file name goes before the path, matching "file=%s in path=%s".
  if (text.arg == ResultArg::QaFile)
    std::fprintf(out, format, args.qa_fn, args.qa_path);
  else if (text.arg == ResultArg::Code)
    std::fprintf(out, format, result);
  else
    std::fprintf(out, format, result_text_arg(text, args));
}

// Screen messages and status-file lines of a check that ran to its end.
void report_success(const OCMOVSCAN &s, const vaultscan_args &args, FILE **stat) {
  std::printf(kMsgWroteReport, args.rpt_fn, args.rpt_path);
  // The error count includes the files to remove, so they are taken out here: 5 errors with 2
  // removals give 3 missing or damaged files.
  const int32_t damaged = s.vscan_err_file_cnt - s.vscan_remove_file_cnt;
  if (damaged > 0) std::printf(kMsgDamaged, damaged);
  if (s.vscan_remove_file_cnt != 0) std::printf(kMsgToRemove, s.vscan_remove_file_cnt);
  if (*stat) {
    std::fputs(kMsgAddingLines, stdout);
    std::fprintf(*stat, kStatRemoveCount, s.vscan_remove_file_cnt);
    std::fprintf(*stat, kStatErrCount, s.vscan_err_file_cnt);
    // Writes the exit code that vaultscan_run is about to return, not the result of the check.
    std::fprintf(*stat, kStatReturnCode, VAULTSCAN_EXIT_CHECKED);
    // The caller's pointer is cleared after closing, which is why it is passed by address;
    // vaultscan_run closes any stream that is still set and would otherwise close this one twice.
    std::fclose(*stat);
    *stat = nullptr;
    std::printf(kMsgWroteStat, args.stat_file);
  }
  std::fputs(kMsgDone, stdout);
}

// Adds a single error_msg line to the status file, without counts or return_code, and leaves the
// stream open for vaultscan_run to close.
void report_failure(int32_t result, const vaultscan_args &args, FILE *stat) {
  const ResultText *text = &kUnknownResult;
  for (const ResultText &t : kResultTexts)
    if (t.result == result) text = &t;
  print_result(stdout, text->screen, *text, args, result);
  if (stat) print_result(stat, text->stat, *text, args, result);
}

} // namespace

// snprintf cuts the text to the buffer and always terminates it.
void vaultscan_set_version(const char *build_date, const char *build_time) {
  std::snprintf(szVersion, sizeof szVersion, "version=%s, build date = %s %s",
                VAULTSCAN_TOOL_VERSION, build_date, build_time);
}

int stricmp(const char *a, const char *b) { return strcasecmp(a, b); }

// Only the first entry is a format; the others go through fputs, where a percent sign would print
// as itself.
void Usage() {
  std::printf(kUsage[0], szVersion);
  for (size_t i = 1; i < std::size(kUsage); ++i) std::fputs(kUsage[i], stdout);
}

// Reads strict name and value pairs and returns 0 or an exit code. The word after a name is its
// value even if it starts with a dash, so "-check_n_months_back -1" stores -1, while "-cdi_path
// -cdu_path x" takes "-cdu_path" as the path and then stops at "x". A repeated option overwrites
// the earlier value.
int parse_args(vaultscan_args *args, int argc, char **argv) {
  if (argc <= 1) {
    Usage();
    return VAULTSCAN_EXIT_BAD_ARGUMENT;
  }
  set_defaults(args);
  for (int i = 1; i < argc; i += 2) {
    const char *word = argv[i];
    if (word[0] != '-') {
      // Standard output is flushed first so that the progress lines come before this message when
      // both streams go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, kMsgNoDash, word);
      std::fputs(kMsgSeeUsage, stdout);
      return VAULTSCAN_EXIT_BAD_ARGUMENT;
    }
    const OptionSpec *option = find_option(word + 1);
    if (!option) {
      std::printf(kMsgUnknown, word);
      std::fputs(kMsgSeeUsage, stdout);
      return VAULTSCAN_EXIT_BAD_ARGUMENT;
    }
    // Tested after the lookup, so an unknown last word is reported as unknown and not as lacking a
    // value.
    if (i + 1 >= argc) {
      std::printf(kMsgMissingValue, option->name);
      return VAULTSCAN_EXIT_BAD_ARGUMENT;
    }
    if (!store_option(args, *option, argv[i + 1])) return VAULTSCAN_EXIT_BAD_ARGUMENT;
  }
  // Has to wait until the loop is done, since -cdu_path may come last. Both fields have the same
  // capacity, so the copy fits.
  if (args->qa_path[0] == '\0') std::strcpy(args->qa_path, args->cdu_path);
  for (const char *required : {args->cdi_path, args->cdu_path}) {
    if (required[0] == '\0') {
      // Comparing pointers tells which field is empty; with both missing, only cdi_path is
      // reported.
      std::fputs(required == args->cdi_path ? kMsgNeedCdi : kMsgNeedCdu, stdout);
      std::fputs(kMsgSeeUsage, stdout);
      return VAULTSCAN_EXIT_BAD_ARGUMENT;
    }
  }
  return 0;
}

int vaultscan_run(int argc, char **argv) {
  ocmo_use_case_sensitive_dir();
  std::printf(kMsgStart, szVersion, ocmo_version_chk(OCMO_VERSION));
  std::fputs(kMsgVerbose, stdout);
  std::fputs(kMsgParsing, stdout);
  // The braces zero the record, as set_defaults and parse_args require.
  vaultscan_args args{};
  // Bad arguments return before the status file is opened, so an existing one keeps its content.
  if (const int rc = parse_args(&args, argc, argv); rc != 0) return rc;

  FILE *stat = nullptr;
  if (args.stat_file[0] != '\0') {
    std::printf(kMsgOpenStat, args.stat_file);
    // Opened ahead of the check, so a path that cannot be written ends the run early; an existing
    // file is emptied.
    stat = std::fopen(args.stat_file, "wt");
    if (!stat) {
      std::printf(kMsgNoStat, args.stat_file);
      return VAULTSCAN_EXIT_NO_STAT_FILE;
    }
    std::fputs(kMsgFirstStatLine, stdout);
    std::fprintf(stat, "%s\n", szVersion);
  }

  OCMOVSCAN *s = ocmo_vscan_init(args.cdi_path, args.cdu_path);
  // The strings belong to the local `args`, which outlives both the check and the release of `s`.
  s->vscan_qa_path = args.qa_path;
  s->vscan_qa_fn = args.qa_fn;
  s->vscan_rpt_path = args.rpt_path;
  s->vscan_rpt_fn = args.rpt_fn;
  s->vscan_check_ver = args.check_ver;
  s->vscan_check_exact_time = args.check_exact_time;
  s->vscan_check_size = args.check_size;
  s->vscan_check_flash = args.check_flash;
  s->vscan_check_n_months_back = args.check_n_months_back;
  s->vscan_check_signature = args.check_signature;
  s->vscan_keep_case = args.keep_case;

  std::fputs(kMsgCheckStart, stdout);
  // Pushes the progress lines out before the check, since redirected output is otherwise held in a
  // buffer.
  std::fflush(stdout);
  const int32_t result = ocmo_vscan_check(s);
  std::fputs(kMsgCheckEnd, stdout);
  std::printf(kMsgReturnCode, result);
  // Zero or more means the check ran to its end, even if it found bad files; those show up in the
  // counts of `s`.
  if (result >= 0)
    report_success(*s, args, &stat);
  else
    report_failure(result, args, stat);
  // Still set only after a failure, because report_success clears it.
  if (stat) std::fclose(stat);
  // Must follow the reports, as report_success reads its counts from `s`.
  ocmo_vscan_free(&s);
  std::fflush(stdout);
  // Returned for a failed check as well, so a calling script must read the messages or the status
  // file to tell the outcomes apart.
  return VAULTSCAN_EXIT_CHECKED;
}

void main_func(int argc, char **argv) {
  const int code = vaultscan_run(argc, argv);
  std::fflush(stdout);
  std::exit(code);
}

// Does not return. A null message prints as empty text, and std::exit flushes and closes a status
// file that is still open.
void vaultscan_errdie_exit(const char *message) {
  std::printf(kMsgErrdie, message ? message : "");
  std::fflush(stdout);
  std::exit(VAULTSCAN_EXIT_ERRDIE);
}
