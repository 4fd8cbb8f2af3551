// The database status check behind ocmo_vscan_check, its settings record and its report.
//
// The QA list is a datapipe file whose records name the files the data provider has delivered
// ("file=cmo_cdi/..." or "file=cmo_cdu/..."), the files that must be gone ("remove=..."), and a
// closing "file=END". Each listed file is examined with one file-status call and, by the
// settings, tested for its size, its signature and its time, in that order; the first test that
// fails writes one line into the report. Update files in month folders older than the cut-off
// are not examined at all, since a database is only kept complete for its recent months.
//
// Every work string is allocated through the module's allocation context, whose error function
// hands an allocation failure to the host's ocmo_errdie; all of them, the QA list and the report
// are released on every way out of the check.
#include "tool/status_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "datapipe/datapipe.h"
#include "tool/version_check.h"
#include "util/alloc.h"
#include "util/c_boundary.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/file_signature.h"
#include "util/paths.h"
#include "util/text.h"

const char *const errtype_list[] = {
    "DATETIME",  // VSCAN_ERR_DATETIME: the time test failed
    "SIZE",      // VSCAN_ERR_SIZE: the size differs
    "SIGNATURE", // VSCAN_ERR_BAD_SIGNATURE: the signature does not match
    "SIGNATURE", // VSCAN_ERR_NO_SIGNATURE: the file carries no signature
    "MISSING",   // VSCAN_ERR_MISSING: the file is not there
    "REMOVE",    // VSCAN_ERR_REMOVE: the file should have been removed
    "UNKNOWN",   // VSCAN_ERR_UNKNOWN: never written by the check
    nullptr,
};

const char *const VSCAN_REPORT_FORMAT_HEADER = "! VAULTSCAN.RPT           \n"
                                               "=N_DATA_FIELDS     20     \n"
                                               "=MAX_RECORD_LENGTH 2000   \n"
                                               "=END_WITH_NEWLINE         \n"
                                               "=SOFT_FLDPOS              \n"
                                               "=FORMAT                   \n"
                                               " SNAME_______ SPOSMARK EPOSMARK REPTYPE_    \n"
                                               " FNAME        \"\"       \"|\"      CHAR        \n"
                                               " ERRTYPE      \"|\"      \"|\"      CHAR        \n"
                                               " ERRMESSAGE   \"|\"      \"|\"      CHAR        ";

namespace {

// ---- Texts of the report and of the verbose output ----

const char *const kReportBanner1 =
    "%s\n!\n!               STATUS REPORT                    \n!         Comparison of Your Orvex "
    "Database in";
const char *const kReportBanner2 =
    "\n!       ===> %s <=== & ===> %s <===                    \n!         to ";
const char *const kReportBanner3 = "\n!       ===> %s <=== status file.";
const char *const kReportColumnHeader =
    "\n!\n!\n!  Files                            |Err.Type | Should Be                On Your "
    "Orvex Database "
    "\n!-----------------------------------------------------------------------------------------"
    "\n=END ";
const char *const kReportRemoved = " Removed                  ";
const char *const kReportBadQaTime = " Bad checking UTC         ";
const char *const kReportMissing = " Missing   ";
const char *const kReportBadFileTime = " Bad file UTC         ";
const char *const kReportNoSignature = " Missing Signature ";
const char *const kReportBadSignature = " Bad Signature ";
const char *const kReportNoSize = "          ";

const char *const kSayCannotOpenQa = "\nCannot open %s  \n";
const char *const kSayNoFields = "\nCan't find field FNAME or SIZE or UTC in %s  \n";
const char *const kSayBadQaSignature = "\n\nBad or missing Signature in file %s  \n";
const char *const kSayNoDirectory = "\nProblems accessing %s. Return value of %d  \n";
const char *const kSayCannotOpenReport = "\nCannot open report file %s.\n";
const char *const kSayBanner = "       Orvex Database Completeness Checking Program\n"
                               "       --------------------------------------------\n";
const char *const kSayComparing = "\n   Comparing  ===> %s <=== and ===> %s <=== to";
const char *const kSayQaFile = "\n              ===> %s <===  status file.\n";
const char *const kSayWait = "\n   Please wait.  Working...";
const char *const kSayEmptyField = "\nBad field format:: (empty):: in %s  \n";
const char *const kSayBadField = "\nBad field format:: %s :: in %s  \n";
const char *const kSayIncomplete =
    "\n\nQA File :: %s :: is incomplete - no last line in the file. \n";
const char *const kSayAllThere = "\nYou have all the files we have sent.\n";
const char *const kSaySeeReport = "\n\nSee results in ===> %s <=== file.\n";
const char *const kSayCount = "\nNumber of missing or outdated files %s: %d\n";

// ---- Rules of the check ----

// Time mode 0: a file may be this much older than the QA list says (two hours and a minute).
constexpr int64_t kTimeWindowSeconds = 7260;
// Time mode 1: the tolerance around a match, and around one or two hours of zone difference.
constexpr int64_t kTimeToleranceSeconds = 60;
// QA values are held within this bound so that differences of times cannot overflow.
constexpr int64_t kQaValueBound = int64_t{1} << 62;
// Month counts are held within this bound: from any today, a cut-off this far away lies beyond
// every four-digit year, so a larger count (the command line takes any 32-bit number) checks or
// skips the same folders, and the date arithmetic stays within 32 bits.
constexpr int32_t kMonthsBackBound = 12 * 10000;
// A "." of progress before every this many records.
constexpr int32_t kProgressEvery = 100;

// ---- Allocation through the module's context ----

void vscan_ctx_errfcn(void *, const char *message) { cmodbinf_errdie(message); }
orvexsys vscan_ctx_record{vscan_ctx_errfcn, nullptr, nullptr};
orvexsysp vscan_ctx() { return &vscan_ctx_record; }

// A work text allocated through the module's context and released when it goes out of scope.
class WorkText {
public:
  WorkText() = default;
  WorkText(const WorkText &) = delete;
  WorkText &operator=(const WorkText &) = delete;
  ~WorkText() { release(); }

  // Replaces the text by the concatenation of the parts (absent parts count as empty), in a
  // block of at least `room` bytes.
  void set(const char *a, const char *b = nullptr, const char *c = nullptr, size_t room = 0) {
    const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0,
                 lc = c ? std::strlen(c) : 0;
    const size_t size = std::max(la + lb + lc + 1, room);
    if (size > static_cast<size_t>(INT32_MAX)) cmodbinf_errdie(ORVEX_OUT_OF_MEMORY_MSG);
    auto *block = static_cast<char *>(
        orvexsys_sizemalloc_exact(static_cast<int32_t>(size), vscan_ctx(), nullptr));
    if (la) std::memcpy(block, a, la);
    if (lb) std::memcpy(block + la, b, lb);
    if (lc) std::memcpy(block + la + lb, c, lc);
    release();
    text_ = block;
    size_ = size;
  }

  char *get() const { return text_; }
  char **slot() { return &text_; }
  size_t size() const { return size_; }

private:
  void release() {
    orvexsys_free(text_, 0, vscan_ctx());
    text_ = nullptr;
  }

  char *text_ = nullptr;
  size_t size_ = 0;
};

// The text of a field of the current record, or NULL when the record gives none.
const char *field_text(dpp qa, int32_t fldno) {
  if (fldno < 0 || fldno >= qa->nflds || !qa->vals) return nullptr;
  const dataval &value = qa->vals[fldno];
  return value.kind == DPV_STRING ? value.v.s : nullptr;
}

int64_t bounded_number(const char *text) {
  const long long value = std::strtoll(text, nullptr, 10);
  return std::clamp<int64_t>(value, -kQaValueBound, kQaValueBound);
}

bool starts_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The local time of a count of seconds; false when it cannot be converted.
bool local_time(int64_t seconds, std::tm *out) {
  const auto when = static_cast<std::time_t>(seconds);
  return localtime_r(&when, out) != nullptr;
}

void print_time(FILE *report, const std::tm &t) {
  std::fprintf(report, " %02d/%02d/%02d %02d:%02d ", t.tm_mon + 1, t.tm_mday,
               (t.tm_year % 100 + 100) % 100, t.tm_hour, t.tm_min);
}

// What the QA list says about one file.
struct Entry {
  const char *name = nullptr; // the entry as written after the first "="
  bool remove = false;
  bool in_cdu = false;
  int64_t qa_size = 0;
  int64_t qa_time = 0;
  bool has_signature = false;
  uint32_t signature = 0;
};

// Outcome of looking at one record of the QA list.
enum class Step { Examine, Skip, Stop };

// One run of the check over the settings.
class StatusCheck {
public:
  StatusCheck(OCMOVSCAN *settings, int32_t today)
      : s_(settings), verbose_(settings->vscan_verbose != 0), today_(today) {}
  StatusCheck(const StatusCheck &) = delete;
  StatusCheck &operator=(const StatusCheck &) = delete;
  ~StatusCheck() {
    dp_close_datapipe(&qa_);
    chkfclose(&report_);
  }

  int32_t run() {
    s_->vscan_remove_file_cnt = 0;
    int32_t result = open_qa_list();
    if (result == 0) result = prepare_directories();
    if (result == 0) result = open_report();
    if (result == 0) result = examine_records();
    s_->vscan_err_file_cnt = lines_;
    return result;
  }

private:
  void say(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (!verbose_) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
  }

  // Cut-off date, QA list path, open, fields, the list's own signature.
  int32_t open_qa_list() {
    const int32_t months_back =
        std::clamp(s_->vscan_check_n_months_back, -kMonthsBackBound, kMonthsBackBound);
    cutoff_ = addmo_yyyymmdd(today_, -months_back) / 100 * 100 + 1;
    qa_path_.set(s_->vscan_qa_path);
    truncstr(qa_path_.get());
    orvexsys_fix_directory(qa_path_.slot(), 1, vscan_ctx());
    qa_path_.set(qa_path_.get(), s_->vscan_qa_fn);

    // The datapipe's own messages are not shown: the check reports its failures itself.
    qa_ =
        dp_open_datapipe(qa_path_.get(), DP_READ, qa_path_.get(), DP_FMT_IN_DATA, nullptr, nullptr);
    if (!qa_) {
      say(kSayCannotOpenQa, qa_path_.get());
      return OCMOVSCAN_NO_QAFILE;
    }
    fname_fld_ = dp_fldname_to_fldno(qa_, "FNAME");
    size_fld_ = dp_fldname_to_fldno(qa_, "SIZE");
    utc_fld_ = dp_fldname_to_fldno(qa_, "UTC");
    if (fname_fld_ < 0 || size_fld_ < 0 || utc_fld_ < 0) {
      say(kSayNoFields, qa_path_.get());
      return OCMOVSCAN_BAD_QAFILE;
    }
    if (s_->vscan_check_signature != 0 &&
        orvex_validate_file_signature(qa_path_.get(), 0) != ORVEX_FILE_SIGNATURE_OK) {
      say(kSayBadQaSignature, qa_path_.get());
      return OCMOVSCAN_BAD_QAFILE;
    }
    signature_fld_ = dp_fldname_to_fldno(qa_, "SIGNATURE");
    return 0;
  }

  // Both directories trimmed, without a trailing "/", lower-cased unless the case is
  // kept, and present.
  int32_t prepare_directories() {
    for (WorkText *dir : {&cdi_, &cdu_}) {
      dir->set(dir == &cdi_ ? s_->vscan_cdi_path : s_->vscan_cdu_path);
      truncstr(dir->get());
      orvexsys_fix_directory(dir->slot(), 0, vscan_ctx());
      if (s_->vscan_keep_case == 0) locasestr(dir->get());
    }
    for (WorkText *dir : {&cdi_, &cdu_}) {
      struct stat status {};
      const int rc = locase_stat(dir->get(), &status);
      if (rc != 0) {
        say(kSayNoDirectory, dir->get(), rc);
        return OCMOVSCAN_NO_INPDIR;
      }
    }
    return 0;
  }

  // The report with its header and banner, the screen banner, the version lines.
  // An empty (or blank) report directory is the current directory, as NULL is: joined as it
  // stands it would put the report at the root of the file system.
  int32_t open_report() {
    rpt_dir_.set(s_->vscan_rpt_path);
    truncstr(rpt_dir_.get());
    if (rpt_dir_.get()[0] == '\0') rpt_dir_.set(".");
    orvexsys_fix_directory(rpt_dir_.slot(), 0, vscan_ctx());
    rpt_path_.set(rpt_dir_.get(), "/", s_->vscan_rpt_fn);
    report_ = locase_fopen(rpt_path_.get(), "w");
    if (!report_) {
      say(kSayCannotOpenReport, rpt_path_.get());
      return OCMOVSCAN_NO_RPTFILE;
    }
    std::fprintf(report_, kReportBanner1, VSCAN_REPORT_FORMAT_HEADER);
    std::fprintf(report_, kReportBanner2, cdi_.get(), cdu_.get());
    std::fprintf(report_, kReportBanner3, qa_path_.get());

    say("%s", kSayBanner);
    say(kSayComparing, cdi_.get(), cdu_.get());
    say(kSayQaFile, qa_path_.get());
    say("%s", kSayWait);
    std::fflush(stdout);

    if (s_->vscan_check_ver != 0) {
      inf_path_.set(cdu_.get(), "/", s_->vscan_inf_fn);
      cm_pars_version_info_file(inf_path_.get(), CM_VERINFO_REPORT, verbose_ ? 1 : 0, nullptr,
                                nullptr, report_);
    }
    return 0;
  }

  // Every record of the QA list, then the closing checks and the summary.
  int32_t examine_records() {
    dp_seek_datapipe(qa_, 0, 0);
    const size_t longest_dir = std::max(std::strlen(cdi_.get()), std::strlen(cdu_.get()));
    full_.set(nullptr, nullptr, nullptr,
              longest_dir + static_cast<size_t>(std::max(qa_->max_reclen, 0)) + 6);
    bool complete = false;
    for (int32_t n = 0; dp_read_datapipe(qa_) == 0; ++n) {
      if (verbose_ && n % kProgressEvery == 0) {
        std::putchar('.');
        std::fflush(stdout);
      }
      Entry entry;
      const Step step = read_entry(&entry, &complete);
      if (step == Step::Stop) return OCMOVSCAN_BAD_QAFILE;
      if (step == Step::Examine) examine(entry);
    }
    int32_t result = 0;
    if (!complete) {
      say(kSayIncomplete, qa_path_.get());
      result = OCMOVSCAN_BAD_QAFILE;
      ++lines_;
    }
    if (lines_ == 0) {
      say("%s", kSayAllThere);
    } else {
      say(kSaySeeReport, rpt_path_.get());
      say(kSayCount, s_->vscan_remove_file_cnt > 0 ? "or files to be removed" : " ", lines_);
    }
    return result;
  }

  // The entry of the current record and its full path in full_.
  Step read_entry(Entry *entry, bool *complete) {
    const char *fname = field_text(qa_, fname_fld_);
    if (!fname) {
      say(kSayEmptyField, qa_path_.get());
      return Step::Stop;
    }
    if (starts_with(fname, "file=END")) {
      *complete = true;
      return Step::Skip;
    }
    if (starts_with(fname, "remove=")) {
      if (s_->vscan_check_remove == 0) return Step::Skip;
      entry->remove = true;
    } else if (!starts_with(fname, "file=")) {
      return Step::Skip;
    }
    entry->name = std::strchr(fname, '=') + 1;
    const char *name = entry->name;
    const char *dir = nullptr;
    if (starts_with(name, "cmo_cdi")) {
      dir = cdi_.get();
    } else if (starts_with(name, "cmo_cdu")) {
      dir = cdu_.get();
      entry->in_cdu = true;
      if (s_->vscan_check_flash == 0 && name[7] != '\0' && starts_with(name + 8, "flash"))
        return Step::Skip;
    } else {
      say(kSayBadField, fname, qa_path_.get());
      return Step::Stop;
    }
    build_full_path(dir, name + 7);
    if (entry->in_cdu && before_cutoff(name)) return Step::Skip;
    if (s_->vscan_keep_case == 0) locasestr(full_.get());
    return read_values(entry) ? Step::Examine : Step::Stop;
  }

  // The directory and the relative part, with every "\" made a "/".
  void build_full_path(const char *dir, const char *relative) {
    const size_t need = std::strlen(dir) + std::strlen(relative) + 1;
    if (need > full_.size()) full_.set(nullptr, nullptr, nullptr, need);
    char *full = full_.get();
    std::strcpy(full, dir);
    std::strcat(full, relative);
    for (char *p = full; *p; ++p)
      if (*p == '\\') *p = '/';
  }

  // True when the update file lies in a month folder before the cut-off. Directly
  // below "mbspools" a four-digit folder is a year, which counts as its December.
  bool before_cutoff(const char *name) const {
    int32_t mbspools_separators = -1;
    if (name[7] != '\0' && starts_with(name + 8, "mbspools"))
      mbspools_separators =
          static_cast<int32_t>(std::count_if(name + 8, name + std::strlen(name), is_separator));
    const char *full = full_.get();
    const char *last = std::strrchr(full, '/');
    if (!last) return false;
    const char *folder = last;
    while (folder > full && folder[-1] != '/') --folder;
    if (last - folder != 4 ||
        !std::all_of(folder, last, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    const int32_t four = (folder[0] - '0') * 1000 + (folder[1] - '0') * 100 +
                         (folder[2] - '0') * 10 + (folder[3] - '0');
    const int32_t first_day = mbspools_separators >= 0 && mbspools_separators <= 2
                                  ? four * 10000 + 1201
                                  : conv_yymm_to_yyyymmdd(four) / 100 * 100 + 1;
    return first_day < cutoff_;
  }

  // Size, time and signature of the record; false (after the message) when a field
  // is malformed.
  bool read_values(Entry *entry) {
    const char *size = field_text(qa_, size_fld_);
    const char *utc = field_text(qa_, utc_fld_);
    for (const char *text : {size, utc}) {
      if (!text) {
        say(kSayEmptyField, qa_path_.get());
        return false;
      }
      if (!std::strchr(text, '=')) {
        say(kSayBadField, text, qa_path_.get());
        return false;
      }
    }
    entry->qa_size = bounded_number(std::strchr(size, '=') + 1);
    entry->qa_time = bounded_number(std::strchr(utc, '=') + 1);
    if (const char *sig = signature_fld_ >= 0 ? field_text(qa_, signature_fld_) : nullptr) {
      const char *eq = std::strchr(sig, '=');
      if (!eq) {
        say(kSayBadField, sig, qa_path_.get());
        return false;
      }
      if (eq[1] != '\0') {
        entry->has_signature = true;
        entry->signature = static_cast<uint32_t>(std::strtoull(eq + 1, nullptr, 10));
      }
    }
    return true;
  }

  // The file's status and the tests, at most one report line.
  void examine(const Entry &entry) {
    struct stat status {};
    if (locase_stat(full_.get(), &status) == -1) {
      if (!entry.remove) write_line(entry, 0, 0, VSCAN_ERR_MISSING);
      return;
    }
    const int64_t file_size = status.st_size;
    const int64_t file_time = status.st_mtime;
    if (entry.remove) {
      write_line(entry, file_time, file_size, VSCAN_ERR_REMOVE);
      ++s_->vscan_remove_file_cnt;
      return;
    }
    const int32_t type = first_failed_test(entry, file_time, file_size);
    if (type >= 0) write_line(entry, file_time, file_size, type);
  }

  // The error type of the first failing test, or -1 when every test passes.
  int32_t first_failed_test(const Entry &entry, int64_t file_time, int64_t file_size) const {
    if (s_->vscan_check_size != 0 && entry.qa_size != file_size) return VSCAN_ERR_SIZE;
    const int32_t sig = signature_test(entry);
    if (sig >= 0) return sig;
    return time_test_passes(entry.qa_time, file_time) ? -1 : VSCAN_ERR_DATETIME;
  }

  int32_t signature_test(const Entry &entry) const {
    const char *full = full_.get();
    switch (s_->vscan_check_signature) {
    case 1: {
      if (!entry.has_signature) return -1;
      const int32_t rc = orvex_validate_file_signature(full, entry.signature);
      if (rc == ORVEX_FILE_SIGNATURE_BAD) return VSCAN_ERR_BAD_SIGNATURE;
      if (rc == ORVEX_FILE_SIGNATURE_MISSING) return VSCAN_ERR_NO_SIGNATURE;
      return -1;
    }
    case 2: {
      const int32_t rc = orvex_validate_file_signature(full, 0);
      if (rc == ORVEX_FILE_SIGNATURE_BAD) return VSCAN_ERR_BAD_SIGNATURE;
      if (rc == ORVEX_FILE_SIGNATURE_MISSING && entry.has_signature) return VSCAN_ERR_NO_SIGNATURE;
      return -1;
    }
    default:
      return -1;
    }
  }

  // Times are bounded (QA values by kQaValueBound, file times by the file system), so the
  // difference cannot overflow.
  bool time_test_passes(int64_t qa_time, int64_t file_time) const {
    const int64_t d = file_time - qa_time;
    switch (s_->vscan_check_exact_time) {
    case 0:
      return file_time >= qa_time - kTimeWindowSeconds;
    case 1: {
      const int64_t a = d < 0 ? -d : d;
      return a <= kTimeToleranceSeconds || std::llabs(a - 3600) <= kTimeToleranceSeconds ||
             std::llabs(a - 7200) <= kTimeToleranceSeconds;
    }
    default:
      return true;
    }
  }

  void write_line(const Entry &entry, int64_t file_time, int64_t file_size, int32_t type) {
    vscan_print(report_, lines_, entry.name, entry.qa_time, file_time, entry.qa_size, file_size,
                type);
    ++lines_;
  }

  OCMOVSCAN *s_;
  bool verbose_;
  int32_t today_;
  int32_t cutoff_ = 0;
  WorkText qa_path_, cdi_, cdu_, rpt_dir_, rpt_path_, inf_path_, full_;
  dpp qa_ = nullptr;
  FILE *report_ = nullptr;
  int32_t fname_fld_ = -1, size_fld_ = -1, utc_fld_ = -1, signature_fld_ = -1;
  int32_t lines_ = 0;
};

} // namespace

void vscan_print(FILE *report, int32_t lines_written, const char *entry, int64_t qa_time,
                 int64_t file_time, int64_t qa_size, int64_t file_size, int32_t errtype) {
  if (lines_written == 0) std::fputs(kReportColumnHeader, report);
  const bool known = errtype >= 0 && errtype <= VSCAN_ERR_UNKNOWN;
  std::fprintf(report, "\n%-36s|", entry ? entry : "");
  std::fprintf(report, "%-9s|", errtype_list[known ? errtype : VSCAN_ERR_UNKNOWN]);
  const bool sizes_differ = qa_size != file_size;
  std::tm t{};
  if (errtype == VSCAN_ERR_REMOVE) {
    std::fputs(kReportRemoved, report);
  } else if (local_time(qa_time, &t)) {
    print_time(report, t);
    if (sizes_differ && errtype != VSCAN_ERR_MISSING)
      std::fprintf(report, " %-8" PRId64 " ", qa_size);
    else
      std::fputs(kReportNoSize, report);
  } else {
    std::fputs(kReportBadQaTime, report);
  }
  if (errtype == VSCAN_ERR_MISSING) {
    std::fputs(kReportMissing, report);
    return;
  }
  if (local_time(file_time, &t)) {
    print_time(report, t);
    if (sizes_differ && errtype != VSCAN_ERR_REMOVE)
      std::fprintf(report, " %-8" PRId64 " ", file_size);
  } else {
    std::fputs(kReportBadFileTime, report);
  }
  if (errtype == VSCAN_ERR_NO_SIGNATURE) std::fputs(kReportNoSignature, report);
  if (errtype == VSCAN_ERR_BAD_SIGNATURE) std::fputs(kReportBadSignature, report);
}

namespace {

// Inside the handler of a failed public call: the end of the process through ocmo_errdie.
template <class R> [[noreturn]] R vscan_failed() {
  cmodbinf_errdie(ocmo_current_exception_text());
}

OCMOVSCAN *vscan_init(const char *cdi_path, const char *cdu_path) {
  auto *s = static_cast<OCMOVSCAN *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(OCMOVSCAN)), vscan_ctx(), nullptr));
  s->vscan_cdi_path = cdi_path;
  s->vscan_cdu_path = cdu_path;
  s->vscan_qa_path = cdu_path;
  s->vscan_qa_fn = "cmostat.qa";
  s->vscan_inf_fn = CM_VERINFO_FILE_NAME;
  s->vscan_rpt_path = ".";
  s->vscan_rpt_fn = "vaultscan.rpt";
  s->vscan_check_size = 1;
  s->vscan_check_exact_time = 1;
  s->vscan_check_signature = 1;
  s->vscan_check_n_months_back = 1;
  s->vscan_check_ver = 1;
  s->vscan_keep_case = 0;
  s->vscan_check_flash = 1;
  s->vscan_verbose = 1;
  s->vscan_check_remove = 1;
  return s;
}

int32_t vscan_check_on(OCMOVSCAN *settings, int32_t today) {
  if (!settings) return OCMOVSCAN_NO_QAFILE;
  StatusCheck check(settings, today);
  return check.run();
}

void vscan_free(OCMOVSCAN **settings) {
  if (!settings || !*settings) return;
  orvexsys_free(*settings, static_cast<int32_t>(sizeof(OCMOVSCAN)), vscan_ctx());
  *settings = nullptr;
}

int32_t vaultscan(const char *directories, const char *rpt_path, int32_t flags, int32_t verbose) {
  WorkText dirs;
  dirs.set(directories);
  char *cdi = nullptr;
  char *cdu = nullptr;
  orvexsys_split_directories(directories ? dirs.get() : nullptr, &cdi, &cdu, vscan_ctx());
  OCMOVSCAN *s = vscan_init(cdi, cdu);
  s->vscan_rpt_path = rpt_path;
  s->vscan_check_size = (flags & 1) ? 1 : 0;
  s->vscan_check_exact_time = 0;
  s->vscan_check_signature = 0;
  if (!(flags & 1) && (flags & 2)) s->vscan_check_ver = 0;
  s->vscan_keep_case = (flags & 4) ? 1 : 0;
  s->vscan_check_flash = 0;
  s->vscan_check_remove = 0;
  s->vscan_verbose = verbose;
  int32_t result = vscan_check_on(s, today_yyyymmdd());
  if (result == 0) result = s->vscan_err_file_cnt;
  vscan_free(&s);
  orvexsys_free(cdi, 0, vscan_ctx());
  orvexsys_free(cdu, 0, vscan_ctx());
  return result;
}

} // namespace

// The public entry points of the check. Whatever fails inside them (out of memory in a work
// vector of the datapipe as in the module's own allocations) ends the process through the host's
// ocmo_errdie with the failure's text, as the module's allocation error function does.

OCMOVSCAN *ocmo_vscan_init(const char *cdi_path, const char *cdu_path) {
  return ocmo_c_boundary_or([&] { return vscan_init(cdi_path, cdu_path); },
                            vscan_failed<OCMOVSCAN *>);
}

int32_t ocmo_vscan_check_on(OCMOVSCAN *settings, int32_t today) {
  return ocmo_c_boundary_or([&] { return vscan_check_on(settings, today); },
                            vscan_failed<int32_t>);
}

int32_t ocmo_vscan_check(OCMOVSCAN *settings) {
  return ocmo_vscan_check_on(settings, today_yyyymmdd());
}

void ocmo_vscan_free(OCMOVSCAN **settings) {
  ocmo_c_boundary_or([&] { vscan_free(settings); }, vscan_failed<void>);
}

int32_t ocmo_vaultscan(const char *directories, const char *rpt_path, int32_t flags,
                       int32_t verbose) {
  return ocmo_c_boundary_or([&] { return vaultscan(directories, rpt_path, flags, verbose); },
                            vscan_failed<int32_t>);
}
