// Splitting recorded vector texts into values, and the player's vector variables.
#include "api/recorder/played_vectors.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "api/recorder/recording_format.h"

namespace {

// The trimmed pieces of a vector text between "|", at most ISR_MAX_PLAYED_VALUES of them.
std::vector<std::string> pieces_of(const char *text) {
  std::vector<std::string> pieces;
  if (!text || !*text || std::strcmp(text, ISR_NULL_TEXT) == 0) return pieces;
  const char *at = text;
  // The cap is tested before a piece is taken, so whatever follows the 1200th piece is dropped
  // without an error. Adjacent or trailing bars yield empty pieces: "5||7|" gives "5", "", "7" and
  // "", which convert to 5, 0, 7 and 0.
  while (static_cast<int>(pieces.size()) < ISR_MAX_PLAYED_VALUES) {
    const char *bar = std::strchr(at, '|');
    pieces.push_back(isr_trimmed(bar ? std::string(at, bar) : std::string(at)));
    if (!bar) break;
    at = bar + 1;
  }
  return pieces;
}

// One conversion per piece, so the count is the number of pieces and not of pieces that held a
// number.
template <typename T, typename Conv>
std::vector<T> parse(const char *text, int32_t *count, Conv conv) {
  std::vector<T> values;
  for (const std::string &piece : pieces_of(text)) values.push_back(static_cast<T>(conv(piece.c_str())));
  if (count) *count = static_cast<int32_t>(values.size());
  return values;
}

} // namespace

std::vector<double> isr_conv_string_to_vector(isr_play_ctx *, const char *text, int32_t *count) {
  return parse<double>(text, count, [](const char *t) { return std::atof(t); });
}

std::vector<int32_t> isr_conv_string_to_int_vector(isr_play_ctx *, const char *text,
                                                   int32_t *count) {
  return parse<int32_t>(text, count, [](const char *t) { return std::atoi(t); });
}

std::vector<long> isr_conv_string_to_longint_vector(isr_play_ctx *, const char *text,
                                                    int32_t *count) {
  return parse<long>(text, count, [](const char *t) { return std::atol(t); });
}

void isr_set_definevar(isr_play_ctx *ctx, const char *name, const char *text) {
  int32_t ignored = 0;
  isr_definevar *var = isr_lookup_definevar_list(ctx, name, &ignored);
  if (!var) {
    // Growing the list can move its elements, so the pointer is taken after the push, and pointers
    // from earlier look-ups must not be kept across a definition.
    ctx->definevars.push_back(isr_definevar{});
    var = &ctx->definevars.back();
    var->name = name;
  }
  var->dvals = isr_conv_string_to_vector(ctx, text, &var->count);
  var->ivals.clear();
  if (var->dvals.empty()) return;
  // "1.5|2.9" leaves dvals 1.5 and 2.9, count 2, and ivals 1, 2 and the closing 0.
  for (double v : var->dvals) var->ivals.push_back(static_cast<int32_t>(v));
  var->ivals.push_back(0);
}
