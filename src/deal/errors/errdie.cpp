// The central error routine and its relatives. cm_errdie completes a message with the deal's
// context (the file and line being parsed, or the period and date being run), lets the deal's
// error trap, the caller's error-message function and the call recording see it, decides whether
// a non-fatal error may be skipped, and otherwise leaves the engine: file-parsing errors through
// the parse-error exit, the others by a jump to the entry point in progress or the fatal stop.
#include "deal/errors/errdie.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/recorder/call_recorder.h"
#include "deal/input/deal_utils.h"
#include "deal/errors/parse_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/threads/thread_access.h"


const char *const ocmo_isr_steps_namelist[CMO_ISR_STEP_COUNT] = {
    "dummy",                          // 0
    "ocmo_deal",                      // 1
    "ocmo_cashflows",                 // 2
    "ocmo_stats",                     // 3
    "ocmo_set_index_forecast",        // 4
    "ocmo_set_pmt_to_pmt_mode",       // 5
    "ocmo_cluster_pools",             // 6
    "ocmo_decluster_pools",           // 7
    "ocmo_tranchenum",                // 8
    "ocmo_forward_settle_date",       // 9
    "ocmo_use_bv_coll",               // 10
    "ocmo_apply_collat_transact_set", // 11
    "ocmo_free",                      // 12
    "ocmo_callback_index_fcn",        // 13
    nullptr,                          // 14
};

namespace {

constexpr const char *kErrdienoFmt = "%s (%d)";
constexpr const char *kExtraTextFmt = " %s";
constexpr const char *kRunTimeCtxFmt = ", (at time %ld, month %d)";
constexpr const char *kRunTimeChildCtxFmt = ", (at time %ld, month %d, deal %.200s)";
constexpr const char *kParsingDealCtxFmt = ", (during parsing deal %.200s)";
constexpr const char *kAtLineCtxFmt = ", (at line %d of file %s)";
constexpr const char *kParsingFileCtxFmt = ", (during parsing of file %s)";
constexpr const char *kRunTimeParsingCtxFmt = "\n  (Run-time parsing error at line #%d of %s)";
constexpr const char *kParsingDataFmt = "\n\nParsing data:\n%s\n\n";
constexpr const char *kValidChoicesHeader = "Valid choices are:\n";
constexpr const char *kValidChoiceFmt = "  %s";
constexpr const char *kRuntimeErrorKeyword = "RUNTIME ERROR";
constexpr const char *kHomeCurrency = "USD";
// Messages about keywords list the valid keywords, which may contain '$' themselves.
constexpr const char *kValidKeywordText = "valid keyword";
constexpr const char *kInfoOnlyKey = "INFO_ONLY";
// A currency-substituted text is built in a buffer of 2000 characters with its terminator.
constexpr size_t kSubstitutedChars = 1999;

const char *or_empty(const char *text) { return text ? text : ""; }

// Appends to the message buffer, cut at its end.
__attribute__((format(printf, 2, 3))) void msg_append(cmoerrp e, const char *fmt, ...) {
  const size_t len = strnlen(e->msgbuf, CMO_MSGBUF_CHARS);
  if (len >= static_cast<size_t>(CMO_MSGBUF_CHARS)) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(e->msgbuf + len, CMO_MSGBUF_SIZE - len, fmt, ap);
  va_end(ap);
}

bool script_parsing(const cmo *deal) {
  return deal->parse_status == CMO_PARSE_SCRIPT_TABLE || deal->parse_status == CMO_PARSE_SCRIPT;
}

bool file_parsing(const cmo *deal) {
  return !script_parsing(deal) && deal->cur_filename && deal->parse_status != CMO_PARSED;
}

// True when '$' in the deal's messages stands for another currency than the dollar.
bool foreign_currency(const cmo *deal) {
  return deal->currency && !deal->currency->code.empty() && deal->currency->code != kHomeCurrency;
}

// Every '$' becomes the currency code and a space ("$100" reads "EUR 100" with EUR).
std::string substitute_currency(const std::string &text, const std::string &code) {
  std::string out;
  for (char c : text) {
    if (c == '$') {
      out += code;
      out += ' ';
    } else {
      out += c;
    }
  }
  if (out.size() > kSubstitutedChars) out.resize(kSubstitutedChars);
  return out;
}

// Appends where the error arose: the period and date at run time, the file and line (or the
// deal) while a file is parsed, and the file of a run-time parse.
void append_context(const cmo *deal, cmoerrp e, bool file) {
  if (!file) {
    if (deal->curper > 0 && deal->parse_status != CMO_PARSE_SCRIPT) {
      if (deal->parent)
        msg_append(e, kRunTimeChildCtxFmt, static_cast<long>(deal->curdate), deal->curper,
                   deal->deal_name.c_str());
      else
        msg_append(e, kRunTimeCtxFmt, static_cast<long>(deal->curdate), deal->curper);
    }
  } else if (deal->synthetic) {
    msg_append(e, kParsingDealCtxFmt, deal->deal_name.c_str());
  } else if (deal->lineno >= 1) {
    msg_append(e, kAtLineCtxFmt, deal->lineno, deal->cur_filename);
  } else if (deal->cur_filename[0] != '\0') {
    msg_append(e, kParsingFileCtxFmt, deal->cur_filename);
  } else {
    msg_append(e, kParsingDealCtxFmt, deal->deal_name.c_str());
  }
  if (!file && deal->cur_filename && !deal->synthetic)
    msg_append(e, kRunTimeParsingCtxFmt, deal->lineno, deal->cur_filename);
}

// Shows the completed message to the caller's error-message function, as a user callback.
// Returns its go-on flag, 1 without a function. The function sees an error recorded while a file
// is parsed or a run-time parse has a file; an error it raised with ocmo_raise_errdie is reported
// here.
int ask_errmsg_fcn(cmop deal, cmoerrp e, int32_t code, bool file) {
  const cmo_altu_settings *altu = deal->altu;
  if (!altu || !altu->altu_errmsg_fcn) return 1;
  const bool shows_error = file || (deal->cur_filename && !deal->synthetic);
  int go_on = 1;
  cm_call_user_callback(
      deal,
      [&] {
        go_on = altu->altu_errmsg_fcn(altu->altu_errmsg_userp, code, e->msgbuf,
                                      cm_thread_get_matriarch_cmop(deal)->ocmop, 0, 0);
      },
      shows_error ? CMO_ERROR_RECORDED : CMO_ERROR_NONE);
  return go_on;
}

// Closes the recording of the calls in progress with the error, when the erring deal belongs to
// the calling thread's deal tree and its top deal records calls; and keeps the reader's column.
void record_runtime_error(cmop deal, cmoerrp e) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (top != cm_thread_get_thread_top_cmop(deal) || !top->ocmop) return;
  OCMO *handle = top->ocmop;
  if (isr_recording_active(handle)) {
    // A copy: each END record takes its level off the deal's stack.
    const std::vector<uint8_t> open_steps = top->isr_steps;
    isr_record_one_line(handle, ISR_KIND_NONE, kRuntimeErrorKeyword, e->msgbuf);
    for (auto step = open_steps.rbegin(); step != open_steps.rend(); ++step) {
      const int code = *step;
      const char *name = code < CMO_ISR_STEP_COUNT ? or_empty(ocmo_isr_steps_namelist[code]) : "";
      const int kind = code < CMO_ISR_FIRST_CALLBACK_STEP ? ISR_KIND_END_CALL
                                                          : ISR_KIND_END_CALLBACK;
      isr_record_one_line(handle, kind, name, "");
      isr_record_one_line(handle, ISR_KIND_NONE, "", "");
    }
  }
  deal->saved_column = cm_get_pars_reccol(deal);
}

// The way out of errors that arise at run time, while a script is parsed or without input.
[[noreturn]] void leave_at_run_time(cmop deal, cmoerrp e, const char *const *choices,
                                    bool script) {
  if (script) {
    e->error_set = CMO_ERROR_RECORDED;
    if (deal->pars_cursor && deal->pars_cursor[0] != '\0')
      msg_append(e, kParsingDataFmt, deal->pars_cursor);
    if (choices) {
      msg_append(e, "%s", kValidChoicesHeader);
      for (const char *const *choice = choices; *choice; ++choice)
        msg_append(e, kValidChoiceFmt, *choice);
    }
  }
  record_runtime_error(deal, e);
  cm_thread_set_cmoth_ctrl_errmsg(deal, CMO_JUMP_RUNTIME);
  cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
}

} // namespace

uint8_t cm_errkind_of_parse_status(uint8_t parse_status) {
  switch (parse_status) {
  case CMO_PARSE_INDEX_FILE: return 4;
  case CMO_PARSE_UPDATE_FILE: return 3;
  case CMO_PARSE_SCRIPT: return 7;
  default: return 2;
  }
}

void cm_msgbuf_set(cmoerrp e, const char *text) {
  if (text == e->msgbuf) return;
  const size_t len = strnlen(or_empty(text), CMO_MSGBUF_CHARS);
  std::memmove(e->msgbuf, or_empty(text), len);
  e->msgbuf[len] = '\0';
}

int cm_skip_non_fatal_error(cmop deal) {
  if (deal->paid_down_date != 0) return 1;
  const bool info_only =
      deal->info_only == CMO_INFO_ONLY_YES || deal->cmo_no_payrules ||
      (deal->info_only == CMO_INFO_ONLY_UNDECODED && deal->portfolio.starts_with(kInfoOnlyKey));
  if (!info_only) return 0;
  if (!deal->no_skipqa_info_only) return 1;
  return script_parsing(deal) || file_parsing(deal) ? 0 : 1;
}

int cm_errdie(cmop deal, int32_t code, const char *const *choices, const char *message,
              const char *extra1, const char *extra2) {
  message = or_empty(message);
  if (!deal) cm_dead_errdie(message);
  const int32_t callers_code = code;
  if (code > 0 && cm_skip_non_fatal_error(deal)) return 0;
  if (deal->errtrap) {
    if (const int taken = deal->errtrap(deal, deal->errtrap_arg, code, message, 0, 0)) return taken;
  }
  if (code == CMO_ERR_READ_FAILURE) code = 0;

  // Copies first: the texts may lie in the message buffer that is rewritten below.
  std::string msg = message, more1 = or_empty(extra1), more2 = or_empty(extra2);
  if (foreign_currency(deal) && msg.find(kValidKeywordText) == std::string::npos) {
    const std::string &ccy = deal->currency->code;
    msg = substitute_currency(msg, ccy);
    more1 = substitute_currency(more1, ccy);
    more2 = substitute_currency(more2, ccy);
  }

  const bool script = script_parsing(deal);
  const bool file = file_parsing(deal);
  const char *replaced_filename = nullptr;
  if (file) {
    if (const char *found = cmo_maybe_altfile(deal, deal->cur_filename, 0, nullptr)) {
      replaced_filename = deal->cur_filename;
      deal->cur_filename = found;
    }
  }

  cmoerrp e = cm_thread_get_cmoerrp(deal);
  cm_msgbuf_set(e, msg.c_str());
  if (script || file) {
    if (!more1.empty()) msg_append(e, kExtraTextFmt, more1.c_str());
    if (!more2.empty()) msg_append(e, kExtraTextFmt, more2.c_str());
  }
  append_context(deal, e, file);

  const int go_on = ask_errmsg_fcn(deal, e, code, file);
  if (code != 0 && go_on == 0) {
    if (replaced_filename) deal->cur_filename = replaced_filename;
    return 0;
  }

  deal->errp->errchk_nesting = 0;
  if (file) cm_pars_errdie(deal, callers_code, choices, e->msgbuf, "", "");
  leave_at_run_time(deal, e, choices, script);
}

int cm_errdieno(cmop deal, const char *text, int32_t number) {
  char local[CMO_MSGBUF_SIZE];
  char *buf = deal ? cm_thread_get_cmoerrp(deal)->msgbuf : local;
  const std::string head = or_empty(text); // the text may be the message buffer itself
  std::snprintf(buf, CMO_MSGBUF_SIZE, kErrdienoFmt, head.c_str(), number);
  return cm_errdie(deal, 0, nullptr, buf, "", "");
}

ERRINFO *cm_get_errinfo(cmop deal) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (e->error_set == CMO_ERROR_NONE) return nullptr;
  ERRINFO &info = e->errinfo;
  info.errmsg = e->msgbuf;
  deal->cmo_pars_errkind = cm_errkind_of_parse_status(deal->parse_status);
  info.errkind = deal->cmo_pars_errkind;
  info.errline = deal->lineno;
  info.errcolumn = deal->pars_cursor ? cm_get_pars_reccol(deal) : deal->saved_column;
  char *file = try_cpymalloc(deal->cur_filename);
  info.errfile = file == ORVEX_OUT_OF_MEMORY_MSG ? nullptr : file;
  return &info;
}

void cm_set_error(cmop deal, const char *text) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  e->error_set = CMO_ERROR_RECORDED;
  cm_msgbuf_set(e, text);
}

int cm_do_user_raised_errdie(cmop deal) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  return cm_errdie(deal, 0, nullptr, e->errinfo.errmsg, "", "");
}

void cm_errdie_leave(cmop deal, int value) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (cmo_can_jump_to(e->jmpbuf)) throw cmo_jump{value, e->jmpbuf};
  OCMO *handle = deal->ocmop;
  if (e->user_errfcn && handle && handle->ocmo_magic == OCMO_HANDLE_MAGIC) {
    // The callback is to see the error it is called for, so the error counts as recorded.
    e->error_set = CMO_ERROR_RECORDED;
    e->user_errfcn(handle, cm_get_errinfo(handle->ocmo_cmop));
  }
  cm_dead_errdie(e->msgbuf);
}

