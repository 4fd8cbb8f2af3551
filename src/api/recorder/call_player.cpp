// The player's walk over the commands of a recording: the calls it performs, the SET commands it
// stores, and the callback blocks it plays when the engine asks for an index.
#include "api/recorder/call_player.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "api/ocmo_index_set.h"
#include "api/recorder/call_matcher.h"
#include "api/recorder/play_messages.h"
#include "api/recorder/played_vectors.h"
#include "api/recorder/recording_format.h"
#include "api/recorder/settings_table.h"
#include "deal/errors/errdie.h"
#include "deal/record/deal.h"

namespace {

constexpr const char *kUnknownStepFmt = "OCMO_ISR_PLAY: Unknown IRS_STEP =%s=%s= ";
constexpr const char *kEndCallFmt = "OCMO_ISR_PLAY: END_CALL=%s= does not match CALL=%s= ";
constexpr const char *kEndCallbackFmt =
    "OCMO_ISR_PLAY: END_CALLBACK=%s= does not match CALLBACK=%s= ";
constexpr const char *kStepKindFmt = "OCMO_ISR_PLAY: Unsupported function type =%d ";
constexpr const char *kMultipleDealsMsg =
    "OCMO_ISR_PLAY: Incorrect sequence of calls: ocmo_deal() should be called first or after "
    "ocmo_fee(). OCMO_ISR_PLAY currently is not supporting multiple deals handling.";
constexpr const char *kParamCountFmt =
    "OCMO_ISR_PLAY: Incorrect number of parameters=%d ( should be %d)  for CALL=%s";
constexpr const char *kNoCallbackFmt =
    "OCMO_ISR_PLAY: Unable to find matching CALLBACK for for CALL=%s. Looking for: ";
constexpr const char *kLookingForFmt = "CALLBACK_MATCH=%s=%s, ";
constexpr const char *kOpenErrorAtFmt = " (error at line %d in file %s)";
// The split stops after this many texts, so whatever follows the thirtieth comma of a CALL's value
// is dropped.
constexpr size_t kMaxParams = 30;
constexpr double kFlatForecast = 5.0;
constexpr int32_t kPlayingState = 1; // the deal's recorder state while a player drives it
constexpr int32_t kWalkErrorCall = 1; // the call number of the errors a level walk reports

// The play context of each deal a player drives, found by the index callback.
std::mutex g_lock;
// Keyed by the deal's address, so an entry must be erased while the deal still exists; a later
// deal at the same address would otherwise find an old context. The lock covers the map only, not
// the contexts it points to.
std::map<const cmo *, isr_play_ctx *> g_playing;

isr_play_ctx *playing_ctx(const OCMO *handle) {
  if (!handle || !handle->ocmo_cmop) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  auto at = g_playing.find(handle->ocmo_cmop);
  return at == g_playing.end() ? nullptr : at->second;
}

// The deal gets the play context: its recorder stays off while the player drives it.
void attach(isr_play_ctx *ctx, OCMO *handle) {
  // The recorder counts as active only at state 0, so this value keeps the played calls from being
  // recorded again.
  handle->ocmo_cmop->isr_state = kPlayingState;
  std::lock_guard<std::mutex> hold(g_lock);
  g_playing[handle->ocmo_cmop] = ctx;
}

void detach(const OCMO *handle) {
  if (!handle || !handle->ocmo_cmop) return;
  std::lock_guard<std::mutex> hold(g_lock);
  g_playing.erase(handle->ocmo_cmop);
}

const char *call_name(int call) { return call >= 0 ? ocmo_isr_steps_namelist[call] : ""; }

// The CALL's value split at "," into at most kMaxParams trimmed texts.
std::vector<std::string> split_params(const std::string &value) {
  std::vector<std::string> out;
  // An empty value gives no texts, not one empty text, so a call without parameters compares as 0
  // against the matcher's count.
  if (value.empty()) return out;
  size_t at = 0;
  while (out.size() < kMaxParams) {
    const size_t comma = value.find(',', at);
    // For "12, 5" the first comma is at 2 and gives "12"; the next piece starts at 3 and is
    // trimmed to "5". The last piece has no comma and runs to the end; a trailing comma adds an
    // empty text.
    out.push_back(isr_trimmed(value.substr(at, comma == std::string::npos ? comma : comma - at)));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The keyword of a match entry up to its first "(": a vector reference's address differs from
// run to run.
std::string match_key(const std::string &keyword) { return keyword.substr(0, keyword.find('(')); }

int report_at(isr_play_ctx *ctx, int call, const isr_cmd &cmd) {
  return isr_play_report(ctx, call, cmd.line);
}

// Why the played open failed: the message the open left, then where in the input it stopped
// when it names a file. The message is taken as text: it may hold a "%".
std::string failed_open_reason(const OCMOMISC *settings) {
  if (!settings) return "";
  std::string reason = settings->ocmomisc_err_msg1 ? settings->ocmomisc_err_msg1 : "";
  if (!settings->ocmomisc_err_filename) return reason;
  const char *file = settings->ocmomisc_err_filename;
  // The 64 extra bytes hold the 26 fixed characters of the format, the line number (at most 11
  // characters for a 32-bit int) and the terminator.
  std::vector<char> where(std::strlen(file) + 64);
  std::snprintf(where.data(), where.size(), kOpenErrorAtFmt, settings->ocmomisc_err_recno, file);
  return reason + where.data();
}

// ocmo_deal: a deal only when none is open; its missing handle is an error of the play.
int open_played_deal(isr_play_ctx *ctx, OCMOMISC *settings, OCMO **handlep, const isr_cmd &at,
                     std::vector<char *> &texts) {
  if (*handlep) {
    isr_play_message(ctx, "%s", kMultipleDealsMsg);
    return report_at(ctx, ISR_CALL_DEAL, at);
  }
  OCMO *h = isr_perform_deal(ctx, settings, texts.data(), static_cast<int>(texts.size()));
  if (!h) {
    ctx->message = failed_open_reason(settings);
    return report_at(ctx, ISR_CALL_DEAL, at);
  }
  *handlep = h;
  // The handle is stored and registered before the message is tested, so a deal that opened with a
  // complaint still belongs to the player when the error is reported.
  attach(ctx, h);
  if (!ctx->message.empty()) return report_at(ctx, ISR_CALL_DEAL, at);
  return 0;
}

// Any other call: checked, then performed; its result is not examined.
int perform_played_call(isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO **handlep,
                        const isr_cmd &at, std::vector<char *> &texts) {
  const int n = static_cast<int>(texts.size());
  // Check mode adds to this count, so it starts from zero for each call.
  ctx->nparams = 0;
  isr_match_fcn_call(ISR_MODE_CHECK, ctx, call, settings, handlep, texts.data(), n);
  if (!ctx->message.empty()) return report_at(ctx, call, at);
  // With two recorded texts and a call that takes three parameters, n is 2 and nparams is 3: the
  // message says 2 (should be 3) and nothing is performed.
  if (ctx->nparams != n) {
    isr_play_message(ctx, kParamCountFmt, n, ctx->nparams, call_name(call));
    return report_at(ctx, call, at);
  }
  // This must come before the perform pass: it reads the deal through the handle, which ocmo_free
  // is about to release.
  if (call == ISR_CALL_FREE) isr_let_go_of_deal(ctx, *handlep);
  isr_match_fcn_call(ISR_MODE_PERFORM, ctx, call, settings, handlep, texts.data(), n);
  return 0;
}

// The walk's action for one command of its level; -1 to go on.
struct level_walk {
  int mode;
  isr_play_ctx *ctx;
  OCMOMISC *settings;
  OCMO **handlep;
  // The walk's own copy of its range. The context's range is narrowed to single blocks during the
  // walk and is put back from here.
  int32_t start, end;
  int current = 0; // the call number of the CALL (or CALLBACK found) the walk stands in
  bool found = false;

  int unknown(const isr_cmd &cmd) {
    isr_play_message(ctx, kUnknownStepFmt, cmo_isr_functions_list[cmd.step], cmd.keyword.c_str());
    return report_at(ctx, kWalkErrorCall, cmd);
  }

  // A call is performed at its END_CALL, not at its CALL, because only then is the whole block
  // known. The context's range then spans CALL to END_CALL, which is where an index request made
  // during the call searches for its callback block.
  int end_call(int32_t index, int call, const isr_cmd &cmd) {
    if (mode != ISR_WALK_PLAY) return -1;
    if (call != current) {
      isr_play_message(ctx, kEndCallFmt, cmd.keyword.c_str(), call_name(current));
      return report_at(ctx, kWalkErrorCall, cmd);
    }
    ctx->end = index;
    // Callback blocks stand one level below their call, so the level is raised while the call
    // runs.
    ++ctx->level;
    const int result = isr_process_fcn_call(ctx, call, settings, handlep);
    --ctx->level;
    ctx->start = start;
    ctx->end = end;
    // A result of 0 becomes -1 because the level walk ends on any result of 0 or more.
    return result != 0 ? result : -1;
  }

  // Ends a search at the END_CALLBACK after the matching CALLBACK, leaving the context's range on
  // that block. Until a match is found, the ends of other blocks are passed over.
  int end_callback(int32_t index, int call, const isr_cmd &cmd) {
    if (mode != ISR_WALK_SEARCH || !found) return -1;
    if (call == current) {
      ctx->end = index;
      return ISR_CALLBACK_FOUND;
    }
    isr_play_message(ctx, kEndCallbackFmt, cmd.keyword.c_str(), call_name(current));
    return report_at(ctx, kWalkErrorCall, cmd);
  }

  // Only commands that open or close a block must name a known call; a SET keyword is a setting or
  // a "#" variable, so names_call is not tested for it.
  int step(int32_t index, const isr_cmd &cmd) {
    const int call = isr_call_number(cmd.keyword.c_str());
    const bool names_call = call >= 0;
    switch (cmd.step) {
    case ISR_KIND_SET:
      if (mode == ISR_WALK_PLAY)
        isr_process_fcn_set(ctx, settings, *handlep, cmd.keyword.c_str(), cmd.value.c_str());
      return -1;
    case ISR_KIND_CALL:
      if (!names_call) return unknown(cmd);
      // Only the context's start moves; the loop runs on the walk's own range and is not
      // disturbed.
      if (mode == ISR_WALK_PLAY) ctx->start = index, current = call;
      return -1;
    case ISR_KIND_END_CALL: return names_call ? end_call(index, call, cmd) : unknown(cmd);
    case ISR_KIND_CALLBACK:
      if (!names_call) return unknown(cmd);
      if (mode == ISR_WALK_SEARCH && isr_lookup_callback_list(ctx, cmd))
        ctx->start = index, found = true, current = call;
      return -1;
    case ISR_KIND_END_CALLBACK: return names_call ? end_callback(index, call, cmd) : unknown(cmd);
    default:
      isr_play_message(ctx, kStepKindFmt, cmd.step);
      return report_at(ctx, kWalkErrorCall, cmd);
    }
  }
};

} // namespace

int isr_play_one_level(int mode, isr_play_ctx *ctx, OCMOMISC *settings, OCMO **handlep) {
  level_walk walk{mode, ctx, settings, handlep, ctx->start, ctx->end};
  for (int32_t i = walk.start; i <= walk.end; ++i) {
    const isr_cmd &cmd = isr_command_at(ctx, i);
    // Deeper commands belong to callback blocks and are played by a nested walk when the engine
    // asks for an index.
    if (cmd.level != ctx->level) continue;
    const int result = walk.step(i, cmd);
    if (result >= 0) return result;
  }
  return 0;
}

int isr_process_fcn_call(isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO **handlep) {
  const isr_cmd &at = isr_command_at(ctx, ctx->start);
  if (call == 0) { // "dummy": both messages, nothing performed
    // Both messages are sent even if the first answer is to stop, and either answer stops the
    // play.
    const bool stop_before = isr_play_send(ctx, OCMO_ISR_PLAY_BEFORE_CALL, call) == 1;
    const bool stop_after = isr_play_send(ctx, OCMO_ISR_PLAY_AFTER_CALL, call) == 1;
    return stop_before || stop_after ? 1 : 0;
  }
  if (isr_play_send(ctx, OCMO_ISR_PLAY_BEFORE_CALL, call) == 1) return 1;
  // Each level has its own slot because the call may run a callback block whose calls need slots
  // too. A top-level call runs at level 1 and a call inside its callback block at level 3, so the
  // outer texts stay in place while the engine uses them.
  std::vector<std::string> &slot = ctx->params[ctx->level % ISR_MAX_LEVELS];
  slot = split_params(at.value);
  std::vector<char *> texts;
  // These pointers reach into the slot's strings, so the slot must not change until the call has
  // returned. The converters may edit the texts in place.
  for (std::string &t : slot) texts.push_back(t.data());
  int result = 0;
  if (call == ISR_CALL_DEAL) result = open_played_deal(ctx, settings, handlep, at, texts);
  else result = perform_played_call(ctx, call, settings, handlep, at, texts);
  slot.clear();
  // A failed call sends no after-call message.
  if (result != 0) return result;
  return isr_play_send(ctx, OCMO_ISR_PLAY_AFTER_CALL, call) == 1 ? 1 : 0;
}

int isr_process_fcn_set(isr_play_ctx *ctx, OCMOMISC *settings, OCMO *handle, const char *keyword,
                        const char *value) {
  if (keyword[0] == '#') {
    isr_set_definevar(ctx, keyword, value);
    return 0;
  }
  // The matcher takes writable text; the copy keeps the recorded command unchanged, since a
  // callback block can be played more than once.
  std::string copy = value;
  return isr_match_set(ISR_MODE_SET, 0, ctx, 0, settings, handle, copy.data(), keyword, nullptr);
}

int isr_lookup_callback_list(isr_play_ctx *ctx, const isr_cmd &callback) {
  // Extra recorded entries do not matter, and an empty current list is covered by any block. A
  // wanted "#x_arg_2(0x10)" with value 3 is covered by "#x_arg_2(0x99)" with value 3, but not by
  // one with value 4.
  for (const isr_cmd &want : ctx->match) {
    bool covered = false;
    for (const isr_cmd &have : callback.match)
      covered = covered || (match_key(have.keyword) == match_key(want.keyword) &&
                            have.value == want.value);
    if (!covered) return 0;
  }
  return 1;
}

int isr_process_callback(isr_play_ctx *ctx, OCMOMISC *settings, OCMO **handlep) {
  const int32_t start = ctx->start, end = ctx->end;
  const isr_cmd &running = isr_command_at(ctx, start);
  int result = isr_play_one_level(ISR_WALK_SEARCH, ctx, settings, handlep);
  if (result == ISR_CALLBACK_FOUND) {
    // The block's own commands stand one level below its CALLBACK, so the play walk passes over
    // the CALLBACK and END_CALLBACK that bound the range.
    ++ctx->level;
    result = isr_play_one_level(ISR_WALK_PLAY, ctx, settings, handlep);
    --ctx->level;
  } else if (result == 0) {
    isr_play_message(ctx, kNoCallbackFmt, running.keyword.c_str());
    for (const isr_cmd &want : ctx->match) {
      // Entries stop once the message is already longer than the play message can hold.
      if (ctx->message.size() > ISR_PLAY_MSG_SIZE) break;
      const std::string entry = "CALLBACK_MATCH=" + want.keyword + "=" + want.value + ", ";
      ctx->message += entry;
    }
    // The search may have moved the start to a matching CALLBACK whose end it never reached, so
    // the range is restored before the report.
    ctx->start = start;
    ctx->end = end;
    result = report_at(ctx, 0, running);
  }
  // The running call's full range is restored, so that its next index request searches all its
  // callback blocks again.
  ctx->start = start;
  ctx->end = end;
  return result;
}

void ocmo_callback_index_fcn(OCMO *handle, int32_t index) {
  isr_play_ctx *ctx = playing_ctx(handle);
  // Starts as not answered, so a deal without a play context gets the flat forecast.
  int result = 1;
  if (ctx) {
    ctx->match.clear();
    // The current match list is built in the same order and by the same writers as the recorder's
    // CALLBACK_MATCH records: the index as argument 2, then the step's settings. A change on one
    // side must be made on the other, or blocks stop matching.
    isr_record_vect(handle, ISR_DEST_LIST_VECT, nullptr, ISR_CALL_INDEX_CALLBACK, 2, ISR_VECT_INT,
                    nullptr, &index, nullptr, 1, &ctx->match);
    isr_record_step_settings(handle, ISR_CALL_INDEX_CALLBACK, ISR_DEST_LIST, &ctx->match);
    result = isr_process_callback(ctx, ctx->settings, &ctx->handle);
    ctx->match.clear();
  }
  // On 0 the block has played, and its own calls are left to supply the index. A missing block, an
  // error or a stop falls through to the flat rates, as this function has no result to return.
  if (result == 0) return;
  double rates[2] = {kFlatForecast, kFlatForecast}; // element 0 goes with the rates
  ocmo_index_set(handle, index, 1, rates);
}

void isr_free_ocmo_addl_vects(isr_play_ctx *ctx, OCMO *handle) {
  if (handle) isr_release_played(ctx, handle);
}

void isr_let_go_of_deal(isr_play_ctx *ctx, OCMO *handle) {
  // Both steps read the handle, so they run while the deal is still there.
  isr_free_ocmo_addl_vects(ctx, handle);
  detach(handle);
}

// Swapping with an empty temporary gives the storage back as well, which clear() need not do.
void isr_free_cmdp(isr_play_ctx *, std::vector<isr_cmd> &list) { std::vector<isr_cmd>().swap(list); }

void isr_free_definevar_list(isr_play_ctx *ctx) {
  std::vector<isr_definevar>().swap(ctx->definevars);
}
