// The parse-error exit, the parse report and the passing of a child deal's parse error to its
// parent.
//
// The report is assembled in a buffer of 8000 characters and printed in one piece. Deal text (the
// record, the messages, the choices, file names) only ever fills the arguments of the formats
// below, never a format, and every piece is cut at the end of the buffer.
#include "deal/errors/parse_errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/input/input_files.h"
#include "deal/record/teardown.h"
#include "deal/threads/thread_access.h"
#include "util/alloc.h"

namespace {

// Error kind 6 marks a parse error raised as a read failure (code -1).
constexpr uint8_t kReadFailureErrkind = 6;

constexpr const char *kAfterParsedFmt = "Parsing error after deal has been parsed:\n%s\n%s\n%s";
constexpr const char *kPassNullMsg =
    "PASS_PARS_ERRDIE: Internal error cmop->cmo_pars_errmsg1 is NULL ";

// The parse report.
constexpr size_t kReportSize = 8000; // characters of the report with its terminator
constexpr const char *kHeaderNoFile = "\n\n***PARSING ERROR:";
constexpr const char *kHeaderFileFmt = "\n\n***\n*** CMO DESCRIPTION ERROR:   (%s in %s )\n";
constexpr const char *kRecordNoFmt = "record #%d";
constexpr const char *kNoRecordNo = " ";
constexpr const char *kMergeSource = "your MERGE memory area ";
constexpr const char *kBodySource = "your BODY memory area ";
constexpr const char *kWindowNoFileFmt = "\n%-75.75s\n%s";
constexpr const char *kWindowFileFmt = "\n\n%-75.75s\n%s\n%s\n%s\n";
constexpr const char *kTextsNoFileFmt = "\n%s  %s  %s\n";
constexpr const char *kTextsFileFmt = "\n%s\n%s\n%s\n";
constexpr const char *kChoicesHeader = "\nCorrect choices would be:\n";
constexpr const char *kChoicesCut = "...\n";
constexpr const char *kPushReturn = "\n               Push <Return> ... ";

// The record window: the caret stays within this many characters of the window start; beyond,
// the window moves on by kWindowStep characters at a time.
constexpr int64_t kWindowCaretMax = 50;
constexpr int64_t kWindowStep = 30;
// A cursor before the record start gives a caret line of this many spaces and no caret.
constexpr int kNoCaretSpaces = 120;
// Choices are wrapped so that a line stays below this width.
constexpr size_t kChoicesWidth = 80;

const char *or_empty(const char *text) { return text ? text : ""; }

// Replaces an owned message slot with a copy of the text. The copy is made first: the text may
// be the slot's own.
void replace_text(char **slot, const char *text) {
  char *copy = try_cpymalloc(or_empty(text));
  orvexsys_errmsg_free(slot, nullptr);
  *slot = copy;
}

// True when the record came from the caller's MERGE text (merge text is being fed to the reader).
bool record_from_merge(const cmo *deal) { return deal->rec_source == 1; }
// True when the record came from the caller's in-memory BODY text.
bool record_from_body(const cmo *deal) { return deal->rec_in_memory != 0; }

// True when the record window is shown and the record kept.
bool record_shown(const cmo *deal) {
  return deal->pars_cursor && deal->rdrec_buffer && !deal->rdrec_no_display;
}

// Length of the record up to its first NUL, line feed or carriage return.
size_t record_line_length(const char *record) {
  size_t n = 0;
  while (n < static_cast<size_t>(CMO_RDREC_CHARS) && record[n] != '\0' && record[n] != '\n' &&
         record[n] != '\r')
    ++n;
  return n;
}

// Keeps the failing record up to its line end, or "" when it is not shown.
void keep_record(cmop deal) {
  orvexsys_errmsg_free(&deal->cmo_pars_errrecord, nullptr);
  if (!record_shown(deal)) {
    deal->cmo_pars_errrecord = try_cpymalloc("");
    return;
  }
  const size_t n = record_line_length(deal->rdrec_buffer);
  if (n == 0) {
    deal->cmo_pars_errrecord = try_cpymalloc("");
    return;
  }
  char *copy =
      orvexsys_cpymalloc_charvect(static_cast<int32_t>(n), 1, deal->rdrec_buffer, nullptr);
  deal->cmo_pars_errrecord = copy ? copy : const_cast<char *>(ORVEX_OUT_OF_MEMORY_MSG);
}

// The report text, cut at the end of its buffer.
class Report {
 public:
  __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...) {
    if (len_ + 1 >= kReportSize) return;
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf_ + len_, kReportSize - len_, fmt, ap);
    va_end(ap);
    if (n > 0) len_ = std::min(len_ + static_cast<size_t>(n), kReportSize - 1);
  }
  size_t size() const { return len_; }
  const char *text() const { return buf_; }

 private:
  char buf_[kReportSize] = {};
  size_t len_ = 0;
};

void add_header(Report &report, const cmo *deal, bool in_file) {
  if (!in_file) {
    report.add("%s", kHeaderNoFile);
    return;
  }
  char where[32];
  if (deal->lineno >= 1)
    std::snprintf(where, sizeof where, kRecordNoFmt, deal->lineno);
  else
    std::snprintf(where, sizeof where, "%s", kNoRecordNo);
  const char *source = record_from_merge(deal)  ? kMergeSource
                       : record_from_body(deal) ? kBodySource
                                                : deal->cur_filename;
  report.add(kHeaderFileFmt, where, source);
}

// The window of the record and the caret line under the cursor's column. The window start moves
// in steps of 30 until the caret is at most 50 characters in; it never passes the record's end,
// so a cursor beyond the record shows an empty window rather than bytes past the text.
void add_window(Report &report, const cmo *deal, bool in_file) {
  const char *record = deal->rdrec_buffer;
  int64_t offset = deal->pars_cursor - record;
  int64_t start = 0;
  std::string caret;
  if (offset < 0) {
    caret.assign(kNoCaretSpaces, ' ');
  } else {
    if (offset > kWindowCaretMax) {
      const int64_t steps = (offset - kWindowCaretMax + kWindowStep - 1) / kWindowStep;
      start = steps * kWindowStep;
      offset -= start;
    }
    caret.assign(static_cast<size_t>(offset), ' ');
    caret += '^';
  }
  const auto record_len = static_cast<int64_t>(strnlen(record, CMO_RDREC_CHARS));
  const char *window = start <= record_len ? record + start : "";
  if (in_file)
    report.add(kWindowFileFmt, window, caret.c_str(), caret.c_str(), caret.c_str());
  else
    report.add(kWindowNoFileFmt, window, caret.c_str());
}

// The valid choices, comma-separated and wrapped below 80 columns; cut with "...\n" where the
// next choice would not fit in the report.
void add_choices(Report &report, const char *const *choices) {
  report.add("%s", kChoicesHeader);
  const size_t cut_room = std::strlen(kChoicesCut);
  size_t width = 0;
  for (const char *const *choice = choices; *choice; ++choice) {
    const size_t n = std::strlen(*choice);
    if (width + n + 2 < kChoicesWidth) {
      width += n + 2;
    } else {
      report.add("\n");
      width = n + 2;
    }
    if (report.size() + n + 2 + cut_room >= kReportSize) {
      report.add("%s", kChoicesCut);
      return;
    }
    report.add("%s%s", *choice, choice[1] ? ", " : "\n");
  }
}

// True when the file is the input of an open parser slot: such a slot owns its file and closes
// it itself (its close, or the release of the slots when the deal is torn down).
bool owned_by_open_slot(const cmo *deal, const orvexfile *file) {
  if (!deal->pfiles || !file) return false;
  for (int32_t i = 0; i < CMO_MAX_PFILE_NUMBER; ++i)
    if (deal->pfiles[i].kind == CMO_PFILE_OPEN && deal->pfiles[i].rec_file == file) return true;
  return false;
}

// Closes the deal's input before the wait for Return, so that the file is not held open
// while the user reads the report. A deal read by the parse driver goes through the driver's
// close (the parse buffers and the deal file), unless an include file is being read: the
// including files, the deal file among them, are then parked in parser slots, which close them
// themselves when they are released. A nested input read from an open parser slot is left to
// that slot: closing it here would close it a second time. Without the driver only the file is
// closed; the deal file is also held in the header's slot, which is cleared too.
void close_deal_input(cmop deal) {
  if (owned_by_open_slot(deal, deal->rec_file)) return;
  if (deal->deal_close_hook && deal->hdr.include_depth == 0) {
    deal->deal_close_hook(deal);
    return;
  }
  if (deal->hdr.cdi_file == deal->rec_file) deal->hdr.cdi_file = nullptr;
  cmo_orvexfile_free(deal, &deal->rec_file);
}

// Waits for Return: reads standard input up to a line feed or its end.
void wait_for_return() {
  std::fputs(kPushReturn, stdout);
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

// Stores a C-heap copy of the name as the parent's owned file name and makes it the parent's
// current file name; NULL when the copy cannot be made.
void take_filename(cmop parent, const char *name) {
  std::unique_ptr<char[]> copy;
  try {
    const size_t n = std::strlen(name);
    copy = std::make_unique_for_overwrite<char[]>(n + 1);
    std::memcpy(copy.get(), name, n + 1);
  } catch (const std::bad_alloc &) {
    copy.reset(); // out of memory on the error path: the parent names no file
  }
  parent->pars_filename_copy = std::move(copy);
  parent->cur_filename = parent->pars_filename_copy.get();
}

} // namespace

char *try_cpymalloc(const char *text) {
  if (!text) return nullptr;
  char *copy = orvexsys_cpymalloc(text, nullptr);
  return copy ? copy : const_cast<char *>(ORVEX_OUT_OF_MEMORY_MSG);
}

int32_t cm_get_pars_reccol(cmop deal) {
  if (!deal->pars_cursor || !deal->rdrec_buffer) return 0;
  const auto col = static_cast<int64_t>(deal->pars_cursor - deal->rdrec_buffer) + 1;
  return col >= 1 && col <= CMO_RDREC_CHARS ? static_cast<int32_t>(col) : 0;
}

void pars_errdie_msg(cmop deal, const char *const *choices, const char *text1, const char *text2,
                     const char *text3) {
  const bool in_file = deal->cur_filename != nullptr;
  deal->saved_column = cm_get_pars_reccol(deal);
  deal->cmo_pars_errkind = cm_errkind_of_parse_status(deal->parse_status);
  replace_text(&deal->cmo_pars_errmsg1, text1);
  replace_text(&deal->cmo_pars_errmsg2, text2);
  replace_text(&deal->cmo_pars_errmsg3, text3);
  keep_record(deal);
  if (cm_thread_get_cmoerrp(deal)->hide_errmsgs) return;

  // The report quotes the kept copies: the texts passed in may lie in the message buffer.
  const char *t1 = deal->cmo_pars_errmsg1, *t2 = deal->cmo_pars_errmsg2;
  const char *t3 = deal->cmo_pars_errmsg3;
  Report report;
  add_header(report, deal, in_file);
  if (record_shown(deal)) add_window(report, deal, in_file);
  report.add(in_file ? kTextsFileFmt : kTextsNoFileFmt, t1, t2, t3);
  if (choices) add_choices(report, choices);
  std::fputs(report.text(), stdout);
  std::fflush(stdout);
  if (in_file) {
    close_deal_input(deal);
    wait_for_return();
  }
}

void cm_pars_errdie(cmop deal, int32_t code, const char *const *choices, const char *text1,
                    const char *text2, const char *text3) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (deal->parse_status == CMO_PARSED) {
    const std::string t1 = or_empty(text1), t2 = or_empty(text2), t3 = or_empty(text3);
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kAfterParsedFmt, t1.c_str(), t2.c_str(),
                  t3.c_str());
    deal->altu = nullptr; // no error-message function is to be asked for this error
    cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
    // Only an error trap returns from a fatal error; the exit still leaves, as a run-time error.
    cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
  }
  pars_errdie_msg(deal, choices, text1, text2, text3);
  if (code == CMO_ERR_READ_FAILURE) deal->cmo_pars_errkind = kReadFailureErrkind;
  cm_msgbuf_set(e, deal->cmo_pars_errmsg1);
  e->error_set = CMO_ERROR_RECORDED;
  cm_thread_set_cmoth_ctrl_errmsg(deal, CMO_JUMP_PARSE);
  cm_errdie_leave(deal, CMO_JUMP_PARSE);
}

// A deal passed as its own parent has nothing to copy and is never freed: the raise then
// reports its own first text.
void pass_pars_errdie(cmop parent, cmop child, int free_child, int raise) {
  if (parent != child) {
    parent->lineno = child->lineno;
    parent->saved_column = child->saved_column;
    parent->cmo_pars_errkind = child->cmo_pars_errkind;
    replace_text(&parent->cmo_pars_errmsg1, child->cmo_pars_errmsg1);
    replace_text(&parent->cmo_pars_errmsg2, child->cmo_pars_errmsg2);
    replace_text(&parent->cmo_pars_errmsg3, child->cmo_pars_errmsg3);
    replace_text(&parent->cmo_pars_errrecord, child->cmo_pars_errrecord);
    if (child->cur_filename) {
      take_filename(parent, child->cur_filename);
    } else {
      parent->cur_filename = nullptr;
      parent->rec_init_fname = nullptr;
    }
  }
  if (free_child && parent != child) cm_free_pi_cmop(parent, child, 1);
  if (!raise) return;
  if (!parent->cmo_pars_errmsg1) parent->cmo_pars_errmsg1 = try_cpymalloc(kPassNullMsg);
  cmoerrp e = cm_thread_get_cmoerrp(parent);
  cm_msgbuf_set(e, parent->cmo_pars_errmsg1);
  e->error_set = CMO_ERROR_RECORDED;
  cm_errdie_leave(parent, CMO_JUMP_PARSE);
}
