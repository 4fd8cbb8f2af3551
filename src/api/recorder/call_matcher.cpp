// The parameter table of the recorded calls and the converters that format, check and convert
// each parameter kind.
#include "api/recorder/call_matcher.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/ocmo_bv_coll.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cluster.h"
#include "api/ocmo_collat_utility.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tranchenum.h"
#include "api/recorder/call_player.h"
#include "api/recorder/play_messages.h"
#include "api/recorder/recording_format.h"
#include "deal/errors/errdie.h"

namespace {

// Gives each recorded call a typed row in `kRows`, which both writes and reads its parameters. For
// writing, `isr_match_fcn_call_format` turns the row into a printf format. For playing, `convert`
// walks the same row and passes each text to the converter of its kind. Check mode counts
// parameters and leaves messages in the play context, while perform mode fills a `converted`
// record, from which `perform` or `isr_perform_deal` makes the call. Vectors come from the
// context's `definevars`, so these must be filled before a call that refers to them is converted.
constexpr const char *kNullParamFmt =
    "OCMO_ISR_PLAY: Incorrect parameters for CALL=%s=  ( parameter %d is NULL)";
constexpr const char *kDblNotRefFmt =
    "OCMO_ISR_PLAY: Incorrect parameter %d (%s) for CALL=%s - should be #-var reference";
constexpr const char *kIntNotRefFmt =
    "OCMO_ISR_PLAY: Incorrect parameter %d (%s) for CALL=%s= - should be #-var reference";
constexpr const char *kDblNoSetFmt =
    "OCMO_ISR_PLAY: Unable to find SET for parameter %d (%s) for CALL=%s";
constexpr const char *kIntNoSetFmt =
    "OCMO_ISR_PLAY: Unable to find SET for parameter %d (%s) for CALL=%s=";
constexpr const char *kCallbackFmt = "OCMO_ISR_PLAY: Non NULL parameter %d (%s) for CALL=%s= is "
                                     "not supported by ocmo_isr_play(). ";

// Parameter kinds of the recorded calls.
enum param : uint8_t {
  P_END,     // ends a row
  P_MISC,    // the settings record
  P_STR,     // text
  P_INT,     // int
  P_LONG,    // long
  P_DBL,     // double
  P_DVECT,   // double vector
  P_IVECT,   // int vector
  P_OCMOP,   // the handle
  // Gets a function in perform mode only as the seventh parameter of call 2; in every other place
  // check mode reports a text that is not null.
  P_CALLBACK,
  P_NULL,    // always-null pointer
  P_LOCOCMO, // the location of the handle
};

// The parameters of each call, indexed by call number.
constexpr param kRows[14][10] = {
    {P_END},                                                                          // 0 dummy
    {P_MISC, P_STR, P_STR, P_INT, P_LONG, P_INT, P_INT, P_DVECT, P_IVECT, P_END},     // 1
    {P_OCMOP, P_LONG, P_INT, P_INT, P_DVECT, P_CALLBACK, P_CALLBACK, P_INT, P_NULL, P_END}, // 2
    {P_OCMOP, P_INT, P_DBL, P_INT, P_DBL, P_END},                                     // 3
    {P_OCMOP, P_INT, P_END},                                                          // 4
    {P_OCMOP, P_LONG, P_CALLBACK, P_CALLBACK, P_INT, P_NULL, P_END},                  // 5
    {P_OCMOP, P_INT, P_END},                                                          // 6
    {P_OCMOP, P_END},                                                                 // 7
    {P_OCMOP, P_STR, P_END},                                                          // 8
    {P_OCMOP, P_INT, P_INT, P_INT, P_END},                                            // 9
    {P_OCMOP, P_INT, P_END},                                                          // 10
    {P_OCMOP, P_STR, P_NULL, P_INT, P_INT, P_NULL, P_END},                            // 11
    {P_LOCOCMO, P_END},                                                               // 12
    {P_OCMOP, P_INT, P_END},                                                          // 13
};

// Keeps the call number inside `kRows`; row 0 is a placeholder and is refused too.
bool known_call(int call) { return call >= 1 && call <= 13; }

// Does no range check of its own, so the call number must already have passed `known_call` or be a
// fixed one.
const char *call_name(int call) { return ocmo_isr_steps_namelist[call]; }

// Writes a message into the play message: the parameter number, the text and the call name,
// or (for the NULL message) the call name and the number.
void play_message(isr_play_ctx *ctx, const char *fmt, int number, const char *a, const char *b) {
  // Without a play context there is nowhere to leave a message, so reporting does nothing.
  if (!ctx) return;
  // The arguments must follow the order of the placeholders, since a variadic call cannot match
  // them by type. `kNullParamFmt` has %s before %d and takes the second branch, where `b` is not
  // used; the other formats begin with the number.
  if (std::strstr(fmt, "%d") < std::strstr(fmt, "%s"))
    isr_play_message(ctx, fmt, number, a, b);
  else
    isr_play_message(ctx, fmt, a, number);
}

// Counts in check mode only, so that performing the same call afterwards does not count its
// parameters twice. Checking call 3 adds 5, one for each entry of its row, however many texts were
// given.
void count(int mode, isr_play_ctx *ctx) {
  if (mode == ISR_MODE_CHECK && ctx) ++ctx->nparams;
}

// The definevar entry a vector parameter's text refers to, with the checks common to both
// vector converters; null when there is none (with its message).
isr_definevar *vector_of(int mode, isr_play_ctx *ctx, int call, int index, char *text,
                         bool ints) {
  if (mode != ISR_MODE_CHECK && mode != ISR_MODE_PERFORM) return nullptr;
  count(mode, ctx);
  if (!text) {
    // Only an int vector is reported when its text is missing; a double vector without text
    // quietly becomes a null pointer.
    if (ints) play_message(ctx, kNullParamFmt, index + 1, call_name(call), nullptr);
    return nullptr;
  }
  if (mode == ISR_MODE_CHECK && text[0] != '#') {
    play_message(ctx, ints ? kIntNotRefFmt : kDblNotRefFmt, index + 1, text, call_name(call));
    return nullptr;
  }
  // Lowers the caller's text in place, because the lookup compares names exactly; entries must
  // therefore be stored in lower case, with the leading # as part of the name. The cast to
  // unsigned char is needed because `tolower` is undefined for negative char values.
  for (char *c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  int32_t n = 0;
  isr_definevar *var = isr_lookup_definevar_list(ctx, text, &n);
  if (!var)
    play_message(ctx, ints ? kIntNoSetFmt : kDblNoSetFmt, index + 1, text, call_name(call));
  return var;
}

// The converted values of one call's parameters, as perform mode hands them to the call.
struct converted {
  // The arrays are indexed by the parameter's position in its row, not by a count per kind: the
  // two doubles of call 3 are `dbls[2]` and `dbls[4]`. Slots of other kinds keep their zero or
  // null. The text and vector pointers are borrowed from the caller's texts and the play context,
  // so both must outlive the call.
  OCMOMISC *settings = nullptr;
  OCMO *handle = nullptr;
  OCMO **handlep = nullptr;
  char *texts[10] = {};
  int32_t ints[10] = {};
  long longs[10] = {};
  double dbls[10] = {};
  double *dvects[10] = {};
  int32_t *ivects[10] = {};
  ocmo_index_fcn_t callbacks[10] = {};
};

// `handle` is a reference so that the address taken for `P_LOCOCMO` is that of the caller's own
// pointer, not of a copy.
void convert(int mode, isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO *&handle,
             char **texts, int n, converted &out) {
  for (int i = 0; kRows[call][i] != P_END; ++i) {
    // The row decides how many parameters are handled, not `n`: a text that was not given is
    // converted as null, and texts beyond the row are ignored.
    char *text = texts && i < n ? texts[i] : nullptr;
    switch (kRows[call][i]) {
    case P_MISC: out.settings = isr_conv_ocmomiscp(settings, handle, mode, ctx, text); break;
    case P_STR: out.texts[i] = isr_conv_str(handle, mode, ctx, text); break;
    case P_INT: out.ints[i] = isr_conv_int(handle, mode, ctx, text); break;
    case P_LONG: out.longs[i] = isr_conv_long(handle, mode, ctx, text); break;
    case P_DBL: out.dbls[i] = isr_conv_dbl(handle, mode, ctx, text); break;
    case P_DVECT: out.dvects[i] = isr_conv_dbl_vect(handle, mode, ctx, call, i, text); break;
    case P_IVECT: out.ivects[i] = isr_conv_int_vect(handle, mode, ctx, call, i, text); break;
    case P_OCMOP: out.handle = isr_conv_ocmop(handle, mode, ctx, text); break;
    case P_CALLBACK: out.callbacks[i] = isr_conv_callback(handle, mode, ctx, call, i, text); break;
    case P_NULL: isr_conv_null(handle, mode, ctx, text); break;
    case P_LOCOCMO: out.handlep = isr_conv_loc_ocmop(&handle, mode, ctx, text); break;
    case P_END: break;
    }
  }
}

// Makes the call with the converted values. The deal itself is opened by the player.
void perform(int call, converted &v) {
  switch (call) {
  case 2:
    // The indices are positions in row 2. Position 5, the other callback, is passed as null
    // because the converter yields a function for position 6 alone.
    ocmo_cashflows(v.handle, v.longs[1], v.ints[2], v.ints[3], v.dvects[4], nullptr,
                   v.callbacks[6], v.ints[7], nullptr);
    break;
  case 3: ocmo_stats(v.handle, v.ints[1], v.dbls[2], v.ints[3], v.dbls[4]); break;
  case 4: ocmo_set_index_forecast(v.handle, v.ints[1]); break;
  case 5:
    // Only the index callback of ocmo_cashflows is replayed: check mode refuses a recorded
    // callback, so a played set-up is one that switches the mode off.
    ocmo_set_pmt_to_pmt_mode(v.handle, v.longs[1], nullptr, nullptr, v.ints[4], nullptr);
    break;
  case 6: ocmo_cluster_pools(v.handle, v.ints[1]); break;
  case 7: ocmo_decluster_pools(v.handle); break;
  case 8: ocmo_tranchenum(v.handle, v.texts[1]); break;
  case 9: ocmo_forward_settle_date(v.handle, v.ints[1], v.ints[2], v.ints[3]); break;
  case 10: ocmo_use_bv_coll(v.handle, v.ints[1]); break;
  case 11:
    ocmo_apply_collat_transact_set(v.handle, v.texts[1], nullptr, v.ints[3], v.ints[4], nullptr);
    break;
  // Receives the location of the handle, so it works on the caller's pointer itself.
  case 12: ocmo_free(v.handlep); break;
  case 13: ocmo_callback_index_fcn(v.handle, v.ints[1]); break;
  default: break; // the calls without an entry here are refused by check mode
  }
}

} // namespace

// Appends to `format` without clearing it, and each parameter ends with a comma, the last one
// included. Call 3 gives "%p,%d,%f,%d,%f,".
void isr_match_fcn_call_format(int call, std::string &format) {
  if (!known_call(call)) return;
  char arg[96];
  for (int i = 0; kRows[call][i] != P_END; ++i) {
    switch (kRows[call][i]) {
    case P_STR: format += "%s,"; break;
    case P_INT: format += "%d,"; break;
    case P_LONG: format += "%ld,"; break;
    case P_DBL: format += "%f,"; break;
    case P_DVECT:
    case P_IVECT:
      // The name and the 1-based position are filled in now, while the %p added below stays a
      // placeholder for the later formatting. The double vector of call 1, at index 7, becomes
      // "#", the call's name, then "_arg_8(%p),". The number keeps two vectors of one call apart.
      std::snprintf(arg, sizeof arg, "#%s_arg_%d(", call_name(call), i + 1);
      format += arg;
      format += "%p),";
      break;
    default: format += "%p,"; break;
    }
  }
}

int32_t isr_conv_int(OCMO *, int mode, isr_play_ctx *ctx, const char *text) {
  count(mode, ctx);
  // `atoi` reads leading digits and gives 0 for text without a number, so malformed text leaves no
  // message here, in either mode.
  return mode == ISR_MODE_PERFORM && text ? static_cast<int32_t>(std::atoi(text)) : 0;
}

long isr_conv_long(OCMO *, int mode, isr_play_ctx *ctx, const char *text) {
  count(mode, ctx);
  return mode == ISR_MODE_PERFORM && text ? std::atol(text) : 0;
}

double isr_conv_dbl(OCMO *, int mode, isr_play_ctx *ctx, const char *text) {
  count(mode, ctx);
  return mode == ISR_MODE_PERFORM && text ? std::atof(text) : 0.0;
}

char *isr_conv_str(OCMO *, int mode, isr_play_ctx *ctx, char *text) {
  count(mode, ctx);
  // The null marker must be tested before the text is used, or the call would receive the marker's
  // characters instead of a null pointer.
  if (mode != ISR_MODE_PERFORM || !text || std::strcmp(text, ISR_NULL_TEXT) == 0) return nullptr;
  // Each ~ stands for a line break and is turned back in place; the result is the caller's buffer,
  // not a copy.
  for (char *c = text; *c; ++c)
    if (*c == '~') *c = '\n';
  return text;
}

// Ignores the recorded text: a pointer value written by one process means nothing in another, so
// the live handle of the playback takes its place.
OCMO *isr_conv_ocmop(OCMO *handle, int mode, isr_play_ctx *ctx, const char *) {
  count(mode, ctx);
  return mode == ISR_MODE_PERFORM ? handle : nullptr;
}

void *isr_conv_null(OCMO *, int mode, isr_play_ctx *ctx, const char *) {
  count(mode, ctx);
  return nullptr;
}

OCMOMISC *isr_conv_ocmomiscp(OCMOMISC *settings, OCMO *, int mode, isr_play_ctx *ctx,
                             const char *) {
  count(mode, ctx);
  return mode == ISR_MODE_PERFORM ? settings : nullptr;
}

OCMO **isr_conv_loc_ocmop(OCMO **handlep, int mode, isr_play_ctx *ctx, const char *) {
  count(mode, ctx);
  return mode == ISR_MODE_PERFORM ? handlep : nullptr;
}

double *isr_conv_dbl_vect(OCMO *, int mode, isr_play_ctx *ctx, int call, int index, char *text) {
  isr_definevar *var = vector_of(mode, ctx, call, index, text, false);
  // Points into the entry's own storage, so it is valid only while `definevars` is unchanged. An
  // entry without double values gives null, not a pointer to an empty array.
  return var && mode == ISR_MODE_PERFORM && !var->dvals.empty() ? var->dvals.data() : nullptr;
}

int32_t *isr_conv_int_vect(OCMO *, int mode, isr_play_ctx *ctx, int call, int index,
                           char *text) {
  isr_definevar *var = vector_of(mode, ctx, call, index, text, true);
  return var && mode == ISR_MODE_PERFORM && !var->ivals.empty() ? var->ivals.data() : nullptr;
}

ocmo_index_fcn_t isr_conv_callback(OCMO *, int mode, isr_play_ctx *ctx, int call, int index,
                                   const char *text) {
  // `index` counts from 0 and includes the handle, so this is the seventh entry of row 2.
  const bool index_callback = call == 2 && index == 6;
  if (mode == ISR_MODE_CHECK) {
    count(mode, ctx);
    if (!index_callback && !is_null_str(text))
      play_message(ctx, kCallbackFmt, index + 1, text, call_name(call));
  }
  // The recorded function cannot be reached from its text, so `ocmo_callback_index_fcn` stands in
  // for it; call 13 invokes the same function directly.
  if (mode == ISR_MODE_PERFORM && index_callback && !is_null_str(text))
    return ocmo_callback_index_fcn;
  return nullptr;
}

// Returns the first entry whose name matches exactly, case included. `count` is written only on a
// match, so callers should set it beforehand; within this function it hides the counting helper of
// the same name.
isr_definevar *isr_lookup_definevar_list(isr_play_ctx *ctx, const char *name, int32_t *count) {
  if (!ctx || !name) return nullptr;
  for (isr_definevar &var : ctx->definevars) {
    if (var.name != name) continue;
    if (count) *count = var.count;
    return &var;
  }
  return nullptr;
}

void isr_match_fcn_call(int mode, isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO **handlep,
                        char **texts, int n) {
  if (!known_call(call) || (mode != ISR_MODE_CHECK && mode != ISR_MODE_PERFORM)) return;
  converted values;
  OCMO *none = nullptr;
  // Both branches are lvalues, so `convert` binds to the caller's handle itself and call 12 gets
  // its real address. With a null `handlep` the local `none` is used instead.
  convert(mode, ctx, call, settings, handlep ? *handlep : none, texts, n, values);
  // The opening call is only converted here, even in perform mode; `isr_perform_deal` makes it,
  // since its result has to be returned.
  if (mode == ISR_MODE_PERFORM && call != ISR_CALL_DEAL) perform(call, values);
}

// Performs without checking first, and a message left during conversion does not stop the call, so
// the check pass belongs before it. The indices follow row 1, which has no handle entry; hence the
// null `none`.
OCMO *isr_perform_deal(isr_play_ctx *ctx, OCMOMISC *settings, char **texts, int n) {
  converted v;
  OCMO *none = nullptr;
  convert(ISR_MODE_PERFORM, ctx, ISR_CALL_DEAL, settings, none, texts, n, v);
  return ocmo_deal(v.settings, v.texts[1], v.texts[2], v.ints[3], v.longs[4], v.ints[5],
                   v.ints[6], v.dvects[7], v.ivects[8]);
}
