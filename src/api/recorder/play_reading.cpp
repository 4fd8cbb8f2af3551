// Reading a recording: every record is read before anything is played, so that a file whose
// calls do not nest is refused whole, with each of its errors reported.
#include "api/recorder/play_reading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "api/recorder/play_messages.h"
#include "api/recorder/recording_format.h"
#include "datapipe/datapipe.h"

namespace {

constexpr const char *kOpenFailFmt = "OCMO_ISR_PLAY: Unable to open ISR file %s";
constexpr const char *kFieldsFmt =
    "OCMO_ISR_PLAY: Unable to find fields \"FUNCTION\" or \"KEYWORD\" or \"VALUE\" in ISR file %s";
constexpr const char *kLevelsFmt = "OCMO_ISR_PLAY: Number of call levels exceeds allowed max=%d ";
constexpr const char *kSequenceMsg =
    "OCMO_ISR_PLAY: Incorrect sequence: CALLBACK_MATCH should follow CALLBACK.";
constexpr const char *kBalanceMsg =
    "OCMO_ISR_PLAY: Reading ISR file-improper balance of CALLs and END_CALLs in ISR file ";
constexpr size_t kCopyRoom = 1999; // the player's copies of FUNCTION and KEYWORD

// The lines of the format at the head of the file, up to its "=END" line: the first record
// stands on the line after them.
int32_t head_lines(const char *fn) {
  std::ifstream in(fn);
  std::string line;
  int32_t n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.rfind("=END", 0) == 0 && line.find_first_not_of(' ', 4) == std::string::npos)
      return n;
  }
  return 0;
}

// A working copy of a field's text: cut to its room, trailing blanks dropped, case changed.
std::string copy_of(const char *text, int (*to_case)(int)) {
  std::string s(text, std::min(std::strlen(text), kCopyRoom));
  s.erase(s.find_last_not_of(' ') + 1);
  for (char &c : s) c = static_cast<char>(to_case(static_cast<unsigned char>(c)));
  return s;
}

// The step kind of a FUNCTION word; -1 for a word of no step kind.
int step_kind_of(const std::string &word) {
  for (int k = 0; cmo_isr_functions_list[k]; ++k)
    if (word == cmo_isr_functions_list[k]) return k;
  return -1;
}

const char *text_of(dpp dp, int32_t fldno) {
  const char *s = dp->vals[fldno].v.s;
  return s && *s ? s : nullptr;
}

struct reading {
  isr_play_ctx *ctx;
  int status = 0; // of the last error reported
  isr_cmd *last = nullptr;

  void report(int32_t line) { status = isr_play_report(ctx, 0, line); }
  int32_t last_line() const { return last ? last->line : 0; }

  void add_step(int kind, const std::string &keyword, const char *value, int32_t line) {
    const bool opens = kind == ISR_KIND_CALL || kind == ISR_KIND_CALLBACK;
    const bool closes = kind == ISR_KIND_END_CALL || kind == ISR_KIND_END_CALLBACK;
    if (closes) --ctx->level;
    last = &isr_add_cmdp(ctx, ctx->commands, kind, keyword.c_str(), value, line);
    if (!opens) return;
    ++ctx->level;
    if (ctx->level < ISR_MAX_LEVELS) return;
    isr_play_message(ctx, kLevelsFmt, ISR_MAX_LEVELS);
    report(line);
  }

  void add_match(const std::string &keyword, const char *value, int32_t line) {
    if (!last || last->step != ISR_KIND_CALLBACK) {
      isr_play_message(ctx, "%s", kSequenceMsg);
      return report(last_line());
    }
    isr_add_cmdp(ctx, last->match, ISR_KIND_CALLBACK_MATCH, keyword.c_str(), value, line);
  }

  void add(dpp dp, const int32_t (&fld)[3], int32_t line) {
    const char *function = text_of(dp, fld[0]);
    const char *keyword = text_of(dp, fld[1]);
    if (!function || !keyword) return;
    const int kind = step_kind_of(copy_of(function, std::toupper));
    const std::string key = copy_of(keyword, std::tolower);
    const char *value = text_of(dp, fld[2]);
    if (kind == ISR_KIND_CALLBACK_MATCH) add_match(key, value, line);
    else if (kind >= ISR_KIND_SET && kind <= ISR_KIND_END_CALLBACK) add_step(kind, key, value, line);
  }
};

// The records of an open recording file, played one by one.
int read_records(isr_play_ctx *ctx, dpp dp, const char *fn) {
  const int32_t fld[3] = {dp_fldname_to_fldno(dp, "FUNCTION"), dp_fldname_to_fldno(dp, "KEYWORD"),
                          dp_fldname_to_fldno(dp, "VALUE")};
  if (fld[0] < 0 || fld[1] < 0 || fld[2] < 0) {
    isr_play_message(ctx, kFieldsFmt, fn);
    return isr_play_report(ctx, 0, 0);
  }
  reading r{ctx};
  int32_t line = head_lines(fn);
  while (dp_read_datapipe(dp) == 0) r.add(dp, fld, ++line);
  if (r.status == 0 && ctx->level != 0) {
    isr_play_message(ctx, "%s", kBalanceMsg);
    r.report(r.last_line());
  }
  return r.status;
}

} // namespace

isr_cmd &isr_add_cmdp(isr_play_ctx *ctx, std::vector<isr_cmd> &list, int step,
                      const char *keyword, const char *value, int32_t line) {
  isr_cmd cmd;
  cmd.step = step;
  cmd.keyword = keyword ? keyword : "";
  cmd.value = value ? value : "";
  cmd.level = ctx->level;
  cmd.line = line;
  list.push_back(std::move(cmd));
  return list.back();
}

int isr_read_recording(isr_play_ctx *ctx, const char *fn) {
  dpp dp = dp_open_datapipe(fn, DP_READ, nullptr, DP_FMT_IN_DATA, nullptr, nullptr);
  if (!dp) {
    isr_play_message(ctx, kOpenFailFmt, fn);
    return isr_play_report(ctx, 0, 0);
  }
  dp_closer closer{dp};
  ctx->level = 0;
  return read_records(ctx, dp, fn);
}
