// The recorder's writers: opening and closing the recording file of a deal, writing its records
// with their indentation and call levels, and the numeric, text and section writers.
#include "api/recorder/call_recorder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "api/recorder/call_matcher.h"
#include "api/recorder/settings_table.h"
#include "datapipe/datapipe.h"
#include "datapipe/dp_internal.h"
#include "deal/errors/errdie.h"
#include "deal/record/deal.h"

namespace {

constexpr const char *kWriteFailFmt =
    "OCMO_ISR_PLAY: Unable to write %s=%s= record to ISR file ocmomisc_isr_fn = %s";
constexpr const char *kFlushFailFmt =
    "OCMO_ISR_PLAY: Unable to write/flush %s=%s= record to ISR file ocmomisc_isr_fn = %s";
constexpr const char *kOpenFailFmt = "Unable to open ISR file ocmomisc_isr_fn = %s";
constexpr const char *kFinishFailFmt =
    "Unable to finish recording to ISR file ocmomisc_isr_fn = %s";
constexpr const char *kVectRefFmt = "#%s_arg_%d(%s)";
constexpr size_t kCallFormatSize = 2001; // the call format buffer
constexpr size_t kMaxLevels = 16;        // entries of the call-number stack
constexpr size_t kScratchSize = 20000;   // a record's length: a longer list is cut

// The open recording of one deal.
struct isr_recording {
  dpp dp = nullptr;
  std::string call_format;
  bool failing = false; // a write failure is being reported: its own records are not written
};

std::mutex g_lock;
std::map<const cmo *, isr_recording> g_recordings;

const char *or_empty(const char *text) { return text ? text : ""; }

// Reports a failure of the recorder as a fatal error of the deal, with the recording muted while
// the error routine closes the open levels (its records would fail the same way).
void report_failure(cmop deal, const char *fmt, const char *a, const char *b) {
  char msg[CMO_MSGBUF_SIZE];
  std::snprintf(msg, sizeof msg, fmt, a, b, deal->isr_filename.c_str());
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto at = g_recordings.find(deal);
    if (at != g_recordings.end()) at->second.failing = true;
  }
  cm_errdie(deal, 0, nullptr, msg, "", "");
  std::lock_guard<std::mutex> hold(g_lock);
  auto at = g_recordings.find(deal);
  if (at != g_recordings.end()) at->second.failing = false;
}

void report_open_failure(cmop deal) {
  char msg[CMO_MSGBUF_SIZE];
  std::snprintf(msg, sizeof msg, kOpenFailFmt, deal->isr_filename.c_str());
  cm_errdie(deal, 0, nullptr, msg, "", "");
}

// Sets the three fields and writes the record: 0 done, 1 the write failed, 2 the flush failed.
int write_fields(dpp dp, const char *function, const char *keyword, const char *value) {
  try {
    dp_set_string_dataval(dp, &dp->vals[0], function);
    dp_set_string_dataval(dp, &dp->vals[1], keyword);
    dp_set_string_dataval(dp, &dp->vals[2], value);
  } catch (const dp_jump &) {
    return 1;
  }
  if (dp_write_datapipe(dp) != 0) return 1;
  return dp_flush_datapipe(dp) != 0 ? 2 : 0;
}

bool is_open(const cmo *deal) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_recordings.count(deal) != 0;
}

// Writes a record at the current level under the lock; 0, or the failure code of write_fields
// with the FUNCTION text that failed. A muted recording writes nothing.
int write_record(cmop deal, int kind, const char *keyword, const char *value,
                 std::string &function) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto at = g_recordings.find(deal);
  if (at == g_recordings.end() || at->second.failing) return 0;
  std::vector<uint8_t> &steps = deal->isr_steps;
  const bool closes = kind == ISR_KIND_END_CALL || kind == ISR_KIND_END_CALLBACK;
  if (closes && !steps.empty()) steps.pop_back();
  function.assign(2 * steps.size(), ' ');
  function += kind >= 0 && kind < 7 ? cmo_isr_functions_list[kind] : "";
  const int failed = write_fields(at->second.dp, function.c_str(), keyword, value);
  const bool opens = kind == ISR_KIND_CALL || kind == ISR_KIND_CALLBACK;
  // Past the stack's depth the level is not raised: nothing is kept outside it.
  if (opens && steps.size() < kMaxLevels)
    steps.push_back(static_cast<uint8_t>(std::max(isr_call_number(or_empty(keyword)), 0)));
  return failed;
}

// The record of the numeric and text writers, by destination code.
void route(OCMO *handle, int dest, const char *keyword, const std::string &value,
           isr_cmd_list *list) {
  switch (dest) {
  case ISR_DEST_SET:
  case ISR_DEST_SET_VECT: isr_record_one_line(handle, ISR_KIND_SET, keyword, value.c_str()); break;
  case ISR_DEST_MATCH:
  case ISR_DEST_MATCH_VECT:
    isr_record_one_line(handle, ISR_KIND_CALLBACK_MATCH, keyword, value.c_str());
    break;
  case ISR_DEST_LIST:
  case ISR_DEST_LIST_VECT:
    if (list) list->push_back(isr_cmd{ISR_KIND_CALLBACK_MATCH, or_empty(keyword), value});
    break;
  default: break;
  }
}

// Prints the parameters by the call's format. The conversions are those the call matcher gives
// ("%p", "%s", "%d", "%ld", "%f"); addresses print as isr_pointer_text, so that a null pointer
// reads "0" and a vector reference matches the one its SET record was written with. The text is
// cut at a record's length.
std::string print_parameters(const char *format, va_list args) {
  std::string text;
  char item[400];
  for (const char *c = format; *c && text.size() < kScratchSize; ++c) {
    if (*c != '%') {
      text += *c;
      continue;
    }
    ++c;
    if (!*c) break;
    if (*c == 'p') {
      text += isr_pointer_text(va_arg(args, void *));
    } else if (*c == 's') {
      const char *value = va_arg(args, const char *);
      text += value ? value : "";
    } else if (*c == 'd') {
      std::snprintf(item, sizeof item, "%d", va_arg(args, int));
      text += item;
    } else if (c[0] == 'l' && c[1] == 'd') {
      ++c;
      std::snprintf(item, sizeof item, "%ld", va_arg(args, long));
      text += item;
    } else if (*c == 'f') {
      std::snprintf(item, sizeof item, "%f", va_arg(args, double));
      text += item;
    } else {
      break; // the matcher gives no other conversion
    }
  }
  if (text.size() > kScratchSize) text.resize(kScratchSize);
  return text;
}

// Writes the CALL or CALLBACK record of a call, its parameters printed with the call's format.
void record_opening(OCMO *handle, int kind, int call, va_list args) {
  const std::string format = isr_fmt_fcn_call(handle, call);
  const std::string text = print_parameters(format.c_str(), args);
  isr_record_one_line(handle, kind, ocmo_isr_steps_namelist[call], text.c_str());
}

void record_callback(OCMO *handle, ...) {
  va_list args;
  va_start(args, handle);
  record_opening(handle, ISR_KIND_CALLBACK, ISR_CALL_INDEX_CALLBACK, args);
  va_end(args);
}

} // namespace

int isr_call_number(const char *name) {
  for (int n = 0; n < CMO_ISR_STEP_COUNT && ocmo_isr_steps_namelist[n]; ++n)
    if (std::strcmp(ocmo_isr_steps_namelist[n], name) == 0) return n;
  return -1;
}

bool isr_recording_active(const OCMO *handle) {
  const cmo *deal = handle ? handle->ocmo_cmop : nullptr;
  return deal && !deal->isr_filename.empty() && deal->isr_state == 0 && handle->isr_level == 0;
}

int isr_start_recording(OCMOMISC *, OCMO *handle) {
  cmop deal = handle->ocmo_cmop;
  deal->isr_steps.clear();
  dpp dp = dp_open_datapipe(deal->isr_filename.c_str(), DP_WRITE_WITH_FMT, isr_format_lines,
                            DP_FMT_LINES, nullptr, nullptr);
  if (!dp) return 1;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    isr_recording &rec = g_recordings[deal];
    rec.dp = dp;
    rec.call_format.reserve(kCallFormatSize);
  }
  // A head that cannot be written fails the start like a file that cannot be opened: the open
  // of the deal reports it to its caller, where an error raised here would end the process.
  const char *const head[3][3] = {{"", "", ""}, {"ISR_VERSION", "1.0", "3.4e_p2"}, {"", "", ""}};
  for (const auto &record : head) {
    if (write_fields(dp, record[0], record[1], record[2]) == 0) continue;
    isr_drop_recording(handle);
    return 1;
  }
  return 0;
}

const char *isr_fmt_fcn_call(OCMO *handle, int call) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Only an open recording has a format buffer: looking one up must not make an empty entry,
  // which would count as open.
  const auto found = g_recordings.find(handle->ocmo_cmop);
  if (found == g_recordings.end()) return "";
  isr_recording &rec = found->second;
  rec.call_format.clear();
  isr_match_fcn_call_format(call, rec.call_format);
  if (!rec.call_format.empty()) rec.call_format.pop_back(); // the last ","
  return rec.call_format.c_str();
}

void isr_record_one_line(OCMO *handle, int kind, const char *keyword, const char *value) {
  cmop deal = handle->ocmo_cmop;
  if (!is_open(deal) && isr_start_recording(nullptr, handle) != 0) {
    report_open_failure(deal);
    return;
  }
  // A record is one line: a newline in a field (an error message's context line) would cut it,
  // so it is written as "~", as the text writer does for settings.
  std::string key = or_empty(keyword), text = or_empty(value);
  for (std::string *field : {&key, &text})
    for (char &c : *field)
      if (c == '\n') c = '~';
  std::string function;
  const int failed = write_record(deal, kind, key.c_str(), text.c_str(), function);
  if (failed)
    report_failure(deal, failed == 1 ? kWriteFailFmt : kFlushFailFmt, function.c_str(),
                   key.c_str());
}

void isr_record_vect(OCMO *handle, int dest, const char *keyword, int call, int argno, int kind,
                     const double *dvals, const int32_t *ivals, const long *lvals, int n,
                     isr_cmd_list *list) {
  char reference[256];
  if (dest % 2 == 1) {
    const void *values = kind == ISR_VECT_DBL ? static_cast<const void *>(dvals)
                         : kind == ISR_VECT_INT ? static_cast<const void *>(ivals)
                                                : static_cast<const void *>(lvals);
    const char *name = call > 0 && call < CMO_ISR_STEP_COUNT ? ocmo_isr_steps_namelist[call] : "";
    std::snprintf(reference, sizeof reference, kVectRefFmt, or_empty(name), argno,
                  isr_pointer_text(values).c_str());
    keyword = reference;
  }
  route(handle, dest, keyword, isr_make_vect_str(handle, keyword, kind, dvals, ivals, lvals, n),
        list);
}

void isr_record_str(OCMO *handle, int dest, const char *keyword, const char *value,
                    isr_cmd_list *list) {
  std::string text = value ? value : ISR_NULL_TEXT;
  for (char &c : text)
    if (c == '\n') c = '~';
  route(handle, dest, keyword, text, list);
}

void isr_record_step_settings(OCMO *handle, int call, int dest, isr_cmd_list *list) {
  isr_match_set(ISR_MODE_RECORD, dest, nullptr, call, handle->ocmo_cmop->ocmomiscp, handle,
                nullptr, nullptr, list);
}

void isr_record_call(OCMO *handle, int call, ...) {
  va_list args;
  va_start(args, call);
  record_opening(handle, ISR_KIND_CALL, call, args);
  va_end(args);
}

void isr_record_callback_start(OCMO *handle, int32_t index) {
  record_callback(handle, static_cast<void *>(handle), index);
  isr_record_vect(handle, ISR_DEST_MATCH_VECT, nullptr, ISR_CALL_INDEX_CALLBACK, 2, ISR_VECT_INT,
                  nullptr, &index, nullptr, 1, nullptr);
  isr_record_step_settings(handle, ISR_CALL_INDEX_CALLBACK, ISR_DEST_MATCH, nullptr);
}

void isr_record_callback_end(OCMO *handle) {
  isr_record_step_settings(handle, ISR_CALL_INDEX_CALLBACK, ISR_DEST_SET, nullptr);
  isr_record_one_line(handle, ISR_KIND_END_CALLBACK,
                      ocmo_isr_steps_namelist[ISR_CALL_INDEX_CALLBACK], "");
  isr_record_one_line(handle, ISR_KIND_NONE, "", "");
}

void isr_record_end_call(OCMO *handle, int call) {
  isr_record_one_line(handle, ISR_KIND_END_CALL, ocmo_isr_steps_namelist[call], "");
  isr_record_one_line(handle, ISR_KIND_NONE, "", "");
}

void isr_finish_recording(OCMO *handle, void *) {
  cmop deal = handle->ocmo_cmop;
  if (!is_open(deal)) {
    char msg[CMO_MSGBUF_SIZE];
    std::snprintf(msg, sizeof msg, kFinishFailFmt, deal->isr_filename.c_str());
    cm_errdie(deal, 0, nullptr, msg, "", "");
    return;
  }
  isr_drop_recording(handle);
}

void isr_drop_recording(const OCMO *handle) {
  if (!handle) return;
  dpp dp = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto at = g_recordings.find(handle->ocmo_cmop);
    if (at == g_recordings.end()) return;
    dp = at->second.dp;
    g_recordings.erase(at);
  }
  dp_close_datapipe(&dp);
}
