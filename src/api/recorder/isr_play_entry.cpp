// The public entry ocmo_isr_play: the set-up of a play context and the player's settings
// record, the reading and playing of the file, and the ending, which runs whatever happened.
#include <memory>
#include <new>

#include "api/ocmo_deal.h"
#include "api/ocmo_isr_play.h"
#include "api/recorder/call_player.h"
#include "api/recorder/play_messages.h"
#include "api/recorder/play_reading.h"
#include "api/recorder/settings_table.h"
#include "util/c_boundary.h"

namespace {

constexpr const char *kNoFileMsg = "OCMO_ISR_PLAY: ISR file name parameter is NULL";
constexpr int kStatusError = 2;
constexpr int kStatusNoCallback = 3;
constexpr int32_t kSettingsKind = 0; // the settings record's kind of the structure factory

// What isr_orvexsys_errdie throws: an allocation of the player failed.
struct isr_alloc_failure {};

// The player's settings record and play context, then the recording played.
int set_up_and_play(isr_play_ctx *ctx, const char *fn, ocmo_isr_play_fcn callback) {
  ctx->settings = ocmo_setup_ocmomiscp(nullptr, OCMOMISC_SETUP_MINIMAL);
  if (!ctx->settings) throw isr_alloc_failure{};
  ctx->msg.isrmsg_fn = fn;
  if (!callback) return kStatusNoCallback;
  ctx->callback = callback;
  if (isr_play_send(ctx, OCMO_ISR_PLAY_START, 0) == 1) return 1;
  if (!fn) {
    isr_play_message(ctx, "%s", kNoFileMsg);
    return isr_play_report(ctx, 0, 0);
  }
  if (const int refused = isr_read_recording(ctx, fn)) return refused;
  ctx->start = 1;
  ctx->end = static_cast<int32_t>(ctx->commands.size());
  ctx->level = 0;
  return isr_play_one_level(ISR_WALK_PLAY, ctx, ctx->settings, &ctx->handle);
}

// The end of a play: the end message, the deal still open, what set mode and the deal's open left
// in the settings record, the commands and the vector variables.
void end_play(isr_play_ctx *ctx) {
  if (ctx->callback) isr_play_send(ctx, OCMO_ISR_PLAY_END, 0);
  if (ctx->handle) {
    isr_let_go_of_deal(ctx, ctx->handle);
    ocmo_free(&ctx->handle);
  }
  for (std::vector<std::string> &slot : ctx->params) slot.clear();
  isr_free_ocmomiscp(ctx, &ctx->settings);
  isr_free_cmdp(ctx, ctx->commands);
  isr_free_definevar_list(ctx);
}

} // namespace

void isr_orvexsys_errdie(void *arg, const char *) {
  const auto *ctx = static_cast<const isr_play_ctx *>(arg);
  if (ctx && ctx->armed) throw isr_alloc_failure{};
}

void isr_free_ocmomiscp(isr_play_ctx *ctx, OCMOMISC **settingsp) {
  if (!*settingsp) return;
  isr_release_played(ctx, nullptr);
  void *record = *settingsp;
  ocmo_free_struct(nullptr, kSettingsKind, &record);
  *settingsp = nullptr;
}

extern "C" OCMO_API int ocmo_isr_play(const char *isr_fn, ocmo_isr_play_fcn callback) {
  return ocmo_c_boundary(kStatusError, [&] {
    std::unique_ptr<isr_play_ctx> ctx(new (std::nothrow) isr_play_ctx);
    if (!ctx) return kStatusError;
    ctx->alloc.errfcn = isr_orvexsys_errdie;
    ctx->alloc.errarg = ctx.get();
    ctx->armed = true;
    int status = kStatusError;
    try {
      status = set_up_and_play(ctx.get(), isr_fn, callback);
    } catch (...) {
      // An allocation failure, or an error that no entry point took: the play ends with status 2
      // and the ending runs as for any other end.
      if (ocmo_c_boundary_passes()) throw;
      status = kStatusError;
    }
    ctx->armed = false;
    end_play(ctx.get());
    return status;
  });
}
