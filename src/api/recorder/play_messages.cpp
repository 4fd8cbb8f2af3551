// The play message: its text is kept in the context and copied, cut to the message's room, into
// the record the callback receives.
#include "api/recorder/play_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/recorder/call_matcher.h"

namespace {

constexpr const char *kLineFmt = " (error at line %d in ISR file %s)";

// Cuts by bytes, so a longer text loses its tail, the line and file ending included.
void cut_to_room(std::string &text) {
  if (text.size() > ISR_PLAY_MSG_SIZE) text.resize(ISR_PLAY_MSG_SIZE);
}

} // namespace

int isr_play_send(isr_play_ctx *ctx, int32_t kind, int32_t call) {
  OCMO_ISR_PLAY_MSG &m = ctx->msg;
  m.isrmsg_kind = kind;
  m.isrmsg_call = call;
  m.isrmsg_ocmop = ctx->handle;
  m.isrmsg_ocmomiscp = ctx->settings;
  // The cut must come before the copy: it bounds the memcpy at ISR_PLAY_MSG_SIZE characters plus
  // the terminator.
  cut_to_room(ctx->message);
  std::memcpy(m.isrmsg_text, ctx->message.c_str(), ctx->message.size() + 1);
  return ctx->callback ? ctx->callback(&m, 0) : 0;
}

int isr_play_report(isr_play_ctx *ctx, int32_t call, int32_t line) {
  if (line > 0) {
    const char *fn = ctx->msg.isrmsg_fn ? ctx->msg.isrmsg_fn : "";
    // The 64 spare bytes cover the format's 30 fixed characters, up to 10 digits of the line
    // number and the terminator.
    std::vector<char> ending(std::strlen(fn) + 64);
    std::snprintf(ending.data(), ending.size(), kLineFmt, line, fn);
    ctx->message += ending.data();
  }
  return isr_play_send(ctx, OCMO_ISR_PLAY_ERROR, call) == 1 ? 1 : 2;
}

void isr_play_message(isr_play_ctx *ctx, const char *fmt, ...) {
  std::vector<char> text(ISR_PLAY_MSG_SIZE + 1);
  // The text is formatted into its own buffer, so an argument may point into the message being
  // replaced.
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text.data(), text.size(), fmt, args);
  va_end(args);
  ctx->message = text.data();
}
