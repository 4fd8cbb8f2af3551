// The library version check and the reader of the version-information file.
//
// The file has a title line, a line whose first word is the latest library version (followed,
// for the status mode, by "- <word> <yyyymmdd>" with its release date) and a line whose first
// word is the oldest version still supported. Two reading styles are used, as the two callers
// have always read the file: the report mode reads words (a word, then the rest of its line),
// the status mode whole lines. Lines are cut at CM_VERINFO_LINE_MAX characters and the message
// buffer is never written past OCMO_VERSION_MSG_SIZE characters.
#include "tool/version_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ocmo_vscan.h"
#include "api/support/version.h"
#include "util/c_boundary.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/fatal_stop.h"
#include "util/text.h"

const char *const CM_VERINFO_FILE_NAME = "ocmocore.inf";
const char *const CM_VERINFO_MSG_NOT_FOUND =
    "WARNING: The ocmocore.inf file in provided CDU directory not found!!!\n";
const char *const CM_VERINFO_MSG_STALE =
    "WARNING: The ocmocore.inf file in provided CDU directory is stale!\n";

namespace {

const char *const kMsgMismatch =
    "Your version of ocmo.h (%s) doesn't match the version of the Orvex CMO Subroutines library "
    "(%s)";
const char *const kMsgNoMemory = "OCMO_VERSION_VALIDATE: Unable to allocate memory.";
const char *const kPrintWarning =
    "\n\n WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: ";
const char *const kReportWarning =
    "\n!\n! WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: ";
const char *const kPrintUnsupported =
    "\n\n ERROR: You are using UNSUPPORTED (earlier than %s) version of ORVEX CMO SUBROUTINES: ";
const char *const kReportUnsupported =
    "\n!\n! ERROR: You are using UNSUPPORTED (earlier than %s) version of ORVEX CMO SUBROUTINES: ";
const char *const kPrintShouldUse =
    "\n\n You Should Use: Version == %s ==  You Are Using: Version == %s ==\n";
const char *const kReportShouldUse =
    "\n! You Should Use: Version == %s ==  You Are Using: Version == %s ==";

// Staleness: a release date more than this many months back.
constexpr int32_t kStaleMonths = 9;

using Line = char[CM_VERINFO_LINE_MAX + 1];

// White space as the C library's formatted input knows it.
bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The two reading styles over an open file.
class InfReader {
public:
  explicit InfReader(FILE *fp) : fp_(fp) {}

  // A word, then the rest of its line (or of the next non-blank line when the word ends its
  // line). False, with `word` and `rest` unchanged, when no word is left.
  bool word_read(Line word, Line rest) {
    skip_space();
    Line w{};
    size_t n = 0;
    int c;
    while ((c = std::getc(fp_)) != EOF && !is_space(c))
      if (n < CM_VERINFO_LINE_MAX) w[n++] = static_cast<char>(c);
    if (n == 0) return false;
    skip_space();
    Line r{};
    rest_of_line(r);
    skip_space();
    std::memcpy(word, w, sizeof(Line));
    std::memcpy(rest, r, sizeof(Line));
    return true;
  }

  // The current line, at least one character, then the white space after it. False on an
  // empty line (which stays unread) or at the end of the file.
  bool line_read(Line line) {
    const int c = std::getc(fp_);
    if (c == EOF) return false;
    std::ungetc(c, fp_);
    if (c == '\n') return false;
    rest_of_line(line);
    skip_space();
    return true;
  }

private:
  void skip_space() {
    int c;
    while ((c = std::getc(fp_)) != EOF && is_space(c)) {}
    if (c != EOF) std::ungetc(c, fp_);
  }

  // Everything up to the line end (left unread), cut at the line limit.
  void rest_of_line(Line out) {
    size_t n = 0;
    int c;
    while ((c = std::getc(fp_)) != EOF && c != '\n')
      if (n < CM_VERINFO_LINE_MAX) out[n++] = static_cast<char>(c);
    out[n] = '\0';
    if (c == '\n') std::ungetc(c, fp_);
  }

  FILE *fp_;
};

// Closes the file on every way out of a reading mode.
struct FileCloser {
  FILE *fp;
  ~FileCloser() { chkfclose(&fp); }
};

void upcase_copy(Line target, const char *source) {
  const size_t n = std::min(std::strlen(source), static_cast<size_t>(CM_VERINFO_LINE_MAX));
  std::memmove(target, source, n);
  target[n] = '\0';
  upcasestr(target);
}

// The first blank-delimited word of a line (empty when the line is blank).
void first_word(Line target, const char *line) {
  const char *p = line;
  while (*p && is_space(static_cast<unsigned char>(*p))) ++p;
  size_t n = 0;
  while (p[n] && !is_space(static_cast<unsigned char>(p[n])) && n < CM_VERINFO_LINE_MAX) ++n;
  std::memcpy(target, p, n);
  target[n] = '\0';
}

// The release date of a latest-version line: a word, optional blanks, "-", blanks, a word,
// blanks, a decimal number. False when the line does not have that shape.
bool release_date(const char *line, int32_t *date) {
  const char *p = line;
  auto skip = [&p] {
    while (*p && is_space(static_cast<unsigned char>(*p))) ++p;
  };
  auto word = [&p] {
    const char *start = p;
    while (*p && !is_space(static_cast<unsigned char>(*p))) ++p;
    return p != start;
  };
  skip();
  if (!word()) return false;
  skip();
  if (*p++ != '-') return false;
  skip();
  if (!word()) return false;
  skip();
  char *end = nullptr;
  const long value = std::strtol(p, &end, 10);
  if (end == p) return false;
  *date = static_cast<int32_t>(value < INT32_MIN   ? INT32_MIN
                               : value > INT32_MAX ? INT32_MAX
                                                   : value);
  return true;
}

// Appends a text to the caller's message buffer without passing its capacity.
void msg_append(char *msgbuf, const char *text) {
  if (!msgbuf) return;
  const size_t used = std::strlen(msgbuf);
  const size_t room = OCMO_VERSION_MSG_SIZE - 1 - std::min<size_t>(used, OCMO_VERSION_MSG_SIZE - 1);
  const size_t n = std::min(std::strlen(text), room);
  std::memcpy(msgbuf + used, text, n);
  msgbuf[used + n] = '\0';
}

void msg_set(char *msgbuf, const char *text) {
  if (!msgbuf) return;
  msgbuf[0] = '\0';
  msg_append(msgbuf, text);
}

void set_status(int32_t *status, int32_t value) {
  if (status) *status = value;
}

// Report mode: warning lines when the library is older than the latest or the oldest
// supported version named by the file.
void read_report_mode(FILE *fp, int32_t print, FILE *report) {
  InfReader in(fp);
  Line word{}, rest{};
  if (!in.word_read(word, rest)) return; // the title line
  in.word_read(word, rest);              // the latest version; the title word stays otherwise
  const char *library = cmoi_version();
  Line latest{}, latest_up{};
  std::memcpy(latest, word, sizeof(Line));
  upcase_copy(latest_up, latest);
  int state = orvexsys_version_cmp(library, latest_up) < 0 ? 1 : 0;

  std::memcpy(word, latest_up, sizeof(Line));
  in.word_read(word, rest); // the oldest supported version; the latest stays otherwise
  Line oldest_up{};
  upcase_copy(oldest_up, word);
  if (orvexsys_version_cmp(library, oldest_up) < 0) state = 2;

  if (state == 1) {
    if (print) std::fputs(kPrintWarning, stdout);
    if (report) std::fputs(kReportWarning, report);
  } else if (state == 2) {
    if (print) std::printf(kPrintUnsupported, oldest_up);
    if (report) std::fprintf(report, kReportUnsupported, oldest_up);
  }
  if (state != 0) {
    std::printf(kPrintShouldUse, latest, library);
    if (report) std::fprintf(report, kReportShouldUse, latest, library);
    std::fflush(stdout);
  }
}

// Status mode: the status code and the message of ocmo_version_validate.
void read_status_mode(FILE *fp, int32_t *status, char *msgbuf, int32_t today) {
  InfReader in(fp);
  Line title{}, latest_line{}, oldest_line{};
  if (!in.line_read(title) || !in.line_read(latest_line)) return;
  int32_t released = 0;
  if (!release_date(latest_line, &released)) {
    set_status(status, CM_VERINFO_UNKNOWN);
    msg_set(msgbuf, CM_VERINFO_MSG_STALE);
    return;
  }
  if (modiff_yyyymmdd(today, released) > kStaleMonths) {
    set_status(status, CM_VERINFO_UNKNOWN);
    msg_set(msgbuf, CM_VERINFO_MSG_STALE);
    return;
  }
  const char *library = cmoi_version();
  Line latest{}, latest_up{};
  first_word(latest, latest_line);
  upcase_copy(latest_up, latest);
  if (!in.line_read(oldest_line)) oldest_line[0] = '\0';
  if (orvexsys_version_cmp(library, latest_up) >= 0) {
    set_status(status, CM_VERINFO_CURRENT);
  } else {
    Line oldest{}, oldest_up{};
    first_word(oldest, oldest_line);
    upcase_copy(oldest_up, oldest[0] ? oldest : latest);
    set_status(status, orvexsys_version_cmp(library, oldest_up) >= 0 ? CM_VERINFO_OUTDATED
                                                                     : CM_VERINFO_UNSUPPORTED);
  }
  msg_append(msgbuf, latest_line);
  msg_append(msgbuf, "|");
  msg_append(msgbuf, oldest_line);
}

// The check of ocmo_version_validate.
const char *version_validate(const char *header_version, const char *directory, int32_t *status,
                             char *message) {
  // The library's own buffer when the caller gives none; per thread, as the reader may run on
  // any thread.
  thread_local char own_message[OCMO_VERSION_MSG_SIZE];
  char *msgbuf = message ? message : own_message;
  msgbuf[0] = '\0';
  int32_t result = CM_VERINFO_UNKNOWN;
  const char *library = cmoi_version();
  if (!header_version || std::strcmp(header_version, library) != 0) {
    const char *shown = header_version ? header_version : "";
    std::string text(std::strlen(kMsgMismatch) + std::strlen(shown) + std::strlen(library), '\0');
    std::snprintf(text.data(), text.size(), kMsgMismatch, shown, library);
    errdie(text.c_str());
  }
  if (directory) {
    // A path that cannot be allocated ends the check in ocmo_version_validate's out-of-memory
    // stop.
    const std::string path = std::string(directory) + "/" + CM_VERINFO_FILE_NAME;
    cm_pars_version_info_file(path.c_str(), CM_VERINFO_STATUS, 0, &result, msgbuf, nullptr);
  }
  if (status) *status = result;
  return library;
}

} // namespace

void cm_pars_version_info_file_on(const char *path, int32_t mode, int32_t print, int32_t *status,
                                  char *msgbuf, FILE *report, int32_t today) {
  FileCloser file{path ? locase_fopen(path, "r") : nullptr};
  if (!file.fp) {
    if (mode == CM_VERINFO_STATUS) {
      set_status(status, CM_VERINFO_UNKNOWN);
      msg_set(msgbuf, CM_VERINFO_MSG_NOT_FOUND);
    }
    return;
  }
  if (mode == CM_VERINFO_REPORT)
    read_report_mode(file.fp, print, report);
  else if (mode == CM_VERINFO_STATUS)
    read_status_mode(file.fp, status, msgbuf, today);
}

void cm_pars_version_info_file(const char *path, int32_t mode, int32_t print, int32_t *status,
                               char *msgbuf, FILE *report) {
  cm_pars_version_info_file_on(path, mode, print, status, msgbuf, report, today_yyyymmdd());
}

// Out of memory anywhere in the check (the path to the file, the reader's copy of its name) is
// the fatal stop with "OCMO_VERSION_VALIDATE: Unable to allocate memory.".
const char *ocmo_version_validate(const char *header_version, const char *directory,
                                  int32_t *status, char *message) {
  return ocmo_c_boundary_or(
      [&] { return version_validate(header_version, directory, status, message); },
      []() -> const char * { errdie(ocmo_current_exception_text(kMsgNoMemory)); });
}

const char *ocmo_version_chk(const char *header_version) {
  return ocmo_version_validate(header_version, nullptr, nullptr, nullptr);
}
