// Helpers of the status-check tests: scratch deal databases in temporary folders, files with
// chosen contents and modification times, signed files, QA lists built from records, captured
// standard output, and the run of the built vaultscan program.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/ocmo_vscan.h"
#include "tool/status_check.h"
#include "tool/vaultscan_cmdline.h"
#include "util/calendar.h"
#include "util/file_signature.h"

namespace vscan_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path &path, const std::string &content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline void set_mtime(const fs::path &path, int64_t seconds) {
  utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// The control line every signed test file starts with; the signature is filled in by sign().
constexpr const char *kCtrlLine =
    "! FileCtrlno: 3 Seqno: 3 Created: 20260101 Last Modified: 20260102";

// Writes the content after a control line, then records the file's signature in that line (the
// signature leaves its own line out, so filling it in does not change it). Returns the signature.
inline uint32_t write_signed(const fs::path &path, const std::string &content) {
  write_file(path, std::string(kCtrlLine) + "\n" + content);
  orvex_file_ctrlno rec{};
  orvex_file_ctrlno2(path.c_str(), &rec, nullptr);
  orvex_create_file_signature(path.c_str(), &rec);
  char line[ORVEX_FILE_CTRLNO_RECORD_SIZE];
  format_orvex_file_ctrlno_record(line, &rec);
  write_file(path, std::string(line) + "\n" + content);
  return rec.signature;
}

// The signature a file's content has, whether or not it records one.
inline uint32_t signature_of(const fs::path &path) {
  orvex_file_ctrlno rec{};
  orvex_file_ctrlno2(path.c_str(), &rec, nullptr);
  orvex_create_file_signature(path.c_str(), &rec);
  return rec.signature;
}

// One record of a QA list; fields left empty are not written.
struct QaRecord {
  QaRecord(std::string f, std::optional<int64_t> sz = std::nullopt,
           std::optional<int64_t> u = std::nullopt, std::optional<std::string> sg = std::nullopt)
      : fname(std::move(f)), size(sz), utc(u), sig(std::move(sg)) {}
  std::string fname;              // e.g. "file=cmo_cdi/deal1.cdi"
  std::optional<int64_t> size;    // "size=N"
  std::optional<int64_t> utc;     // "utc=N"
  std::optional<std::string> sig; // "signature=..." (an empty text gives "signature=")
};

constexpr const char *kQaFormat = "=MAX_RECORD_LENGTH 400\n"
                                  "=END_WITH_NEWLINE\n"
                                  "=SOFT_FLDPOS\n"
                                  "=FORMAT\n"
                                  " SNAME____ SPOSMARK EPOSMARK REPTYPE\n"
                                  " FNAME     \"\"       \"|\"      CHAR\n"
                                  " SIZE      \"|\"      \"|\"      CHAR\n"
                                  " UTC       \"|\"      \"|\"      CHAR\n"
                                  " SIGNATURE \"|\"      \"|\"      CHAR\n"
                                  "=END\n";

inline std::string qa_line(const QaRecord &r) {
  std::string line = r.fname + "|";
  line += r.size ? "size=" + std::to_string(*r.size) + "|" : "|";
  line += r.utc ? "utc=" + std::to_string(*r.utc) + "|" : "|";
  if (r.sig) line += "signature=" + *r.sig + "|";
  return line + "\n";
}

inline std::string qa_text(const std::vector<QaRecord> &records) {
  std::string text = kQaFormat;
  for (const QaRecord &r : records) text += qa_line(r);
  return text;
}

// The yymm folder name of the month `months` away from today.
inline std::string yymm_folder(int32_t months) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d",
                conv_yyyymmdd_to_yymm(addmo_yyyymmdd(today_yyyymmdd(), months)));
  return buf;
}

// A scratch database: <root>/cmo_cdi and <root>/cmo_cdu, removed at the end.
class Database {
public:
  // The root is all lower case, since the check lower-cases directories unless told to keep
  // their case.
  Database() {
    static int counter = 0;
    root_ = fs::path("/tmp") /
            ("vscan_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(cdi());
    fs::create_directories(cdu());
  }
  ~Database() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  fs::path root() const { return root_; }
  fs::path cdi() const { return root_ / "cmo_cdi"; }
  fs::path cdu() const { return root_ / "cmo_cdu"; }
  fs::path qa() const { return cdu() / "cmostat.qa"; }

  // A database file of the given content and time, named as a QA entry names it after
  // "file=" ("cmo_cdi/x" or "cmo_cdu/y/z"); returns its QA record with the right values.
  QaRecord add(const std::string &entry, const std::string &content, int64_t utc,
               bool with_signature = true) {
    const fs::path path = root_ / entry;
    const uint32_t sig = write_signed(path, content);
    set_mtime(path, utc);
    QaRecord r{"file=" + entry, static_cast<int64_t>(fs::file_size(path)), utc, std::nullopt};
    if (with_signature) r.sig = std::to_string(sig);
    return r;
  }

  // Writes the QA list and signs it.
  void write_qa(const std::vector<QaRecord> &records, bool sign = true) {
    if (sign)
      write_signed(qa(), qa_text(records));
    else
      write_file(qa(), qa_text(records));
  }

private:
  fs::path root_;
};

// Standard output of a piece of work run in this process.
template <typename F> std::string captured_stdout(F &&work) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  work();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Result of a run of the built program.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The built vaultscan: $VAULTSCAN_BIN, else <build>/src/vaultscan beside <build>/tests.
inline std::string vaultscan_path() {
  if (const char *env = std::getenv("VAULTSCAN_BIN")) return env;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "src" / "vaultscan").string();
}

// Runs the program in `cwd` with the time zone `tz`, its output kept in files.
inline RunResult run_vaultscan(const std::vector<std::string> &args, const fs::path &cwd,
                               const char *tz = "UTC") {
  const std::string program = vaultscan_path();
  const fs::path out = cwd / ".vscan_stdout", err = cwd / ".vscan_stderr";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    ::setenv("TZ", tz, 1);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// Sets the process's time zone for the report's local times.
inline void use_time_zone(const char *tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

} // namespace vscan_test
