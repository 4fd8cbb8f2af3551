// The LZ4-compressed input layer: recognition of compressed files, the per-file decompression
// state, and reads served from the '$' text line and the decompressed frame.
#include "util/lz4_input.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char *kDecompressErrorMsg = "Error decompressing LZ4 file - %s";
// The frame's own error names cannot say that data is missing at the end, so a frame cut short
// gets this reason in the same message.
constexpr const char *kTruncatedReason = "the file ends inside the LZ4 frame";

constexpr int kMessageSize = 256;

void report_decompress_error(const char *reason, orvexsys_lz4_state *state, orvexsysp ctx,
                             orvexsys_plain_errfcn plain) {
  state->failed = 1;
  char message[kMessageSize];
  std::snprintf(message, sizeof message, kDecompressErrorMsg, reason);
  orvexsys_errdie(message, ctx, plain);
}

// Delivers the rest of the '$' line, without its '$', while the stream is still inside it.
// Returns the bytes delivered; marks the line done once a read wants more than it holds.
size_t read_prefix(unsigned char *out, size_t wanted, FILE *stream, orvexsys_lz4_state *state) {
  if (state->prefix_done || state->prefix_len <= 0) return 0;
  size_t delivered = 0;
  int64_t pos = ftello(stream);
  if (pos >= 0 && pos < state->prefix_len) {
    if (pos == 0) {
      std::fgetc(stream);
      pos = 1;
    }
    const auto rest = static_cast<size_t>(state->prefix_len - pos);
    delivered = std::fread(out, 1, std::min(rest, wanted), stream);
  }
  if (delivered < wanted) state->prefix_done = 1;
  return delivered;
}

} // namespace

int lz4_test_header(FILE *stream, unsigned char header[4]) {
  const int64_t pos = ftello(stream);
  const size_t got = std::fread(header, 1, 4, stream);
  fseeko(stream, pos, SEEK_SET);
  if (got != 4) return 0;
  const uint32_t magic = uint32_t{header[0]} | (uint32_t{header[1]} << 8) |
                         (uint32_t{header[2]} << 16) | (uint32_t{header[3]} << 24);
  return magic == ORVEXSYS_LZ4_MAGIC;
}

int lz4_is_compressed_file(FILE *stream, int64_t *prefix_len) {
  const int64_t saved = ftello(stream);
  unsigned char header[4];
  int compressed = 0;
  int64_t prefix = 0;
  fseeko(stream, 0, SEEK_SET);
  if (lz4_test_header(stream, header)) {
    compressed = 1;
  } else if (header[0] == '$' && prefix_len) {
    char line[ORVEXSYS_LZ4_PREFIX_MAX + 1];
    if (std::fgets(line, sizeof line, stream)) {
      prefix = ftello(stream);
      compressed = lz4_test_header(stream, header);
    }
  }
  fseeko(stream, saved, SEEK_SET);
  if (prefix_len) *prefix_len = compressed ? prefix : 0;
  return compressed;
}

int orvexsys_lz4_init(FILE *stream, orvexsys_lz4_state **state, orvexsysp ctx) {
  *state = nullptr;
  int64_t prefix = 0;
  if (!lz4_is_compressed_file(stream, &prefix)) return 0;
  auto *s = static_cast<orvexsys_lz4_state *>(
      orvexsys_sizemalloc_exact(sizeof(orvexsys_lz4_state), ctx, nullptr));
  if (!s) return 1;
  s->prefix_len = prefix;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&s->dctx, LZ4F_VERSION))) {
    s->dctx = nullptr;
    orvexsys_lz4_free(&s, ctx);
    return 1;
  }
  *state = s;
  return 1;
}

uint32_t lz4_try_to_decompress_buffer(FILE *stream, orvexsys_lz4_state *state, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain) {
  if (state->in_pos >= state->in_len) {
    const size_t got = std::fread(state->in_buf, 1, ORVEXSYS_LZ4_BUFSIZE, stream);
    if (got == 0) {
      if (state->frame_hint != 0) report_decompress_error(kTruncatedReason, state, ctx, plain);
      return 0;
    }
    state->in_len = static_cast<uint32_t>(got);
    state->in_pos = 0;
  }
  size_t produced = ORVEXSYS_LZ4_BUFSIZE;
  size_t consumed = state->in_len - state->in_pos;
  const size_t hint = LZ4F_decompress(state->dctx, state->out_buf, &produced,
                                      state->in_buf + state->in_pos, &consumed, nullptr);
  if (LZ4F_isError(hint)) {
    report_decompress_error(LZ4F_getErrorName(hint), state, ctx, plain);
    return 0;
  }
  state->frame_hint = hint;
  state->in_pos += static_cast<uint32_t>(consumed);
  state->out_pos = 0;
  state->out_len = static_cast<uint32_t>(produced);
  return state->out_len;
}

// The end of the file can be seen by the read that fills the last input, before the library
// has taken that input: once the input is used up at the end of the file, a frame still
// expecting bytes is reported here, so that the read which ends the data carries the report
// rather than only a later one.
uint32_t lz4_decompress_buffer(FILE *stream, orvexsys_lz4_state *state, orvexsysp ctx,
                               orvexsys_plain_errfcn plain) {
  if (state->failed) return 0;
  uint32_t produced = lz4_try_to_decompress_buffer(stream, state, ctx, plain);
  while (produced == 0 && !state->failed) {
    const bool input_left = state->in_pos < state->in_len;
    if (!input_left && (std::feof(stream) || std::ferror(stream))) {
      if (state->frame_hint != 0) report_decompress_error(kTruncatedReason, state, ctx, plain);
      break;
    }
    produced = lz4_try_to_decompress_buffer(stream, state, ctx, plain);
  }
  return state->failed ? 0 : produced;
}

size_t orvexsys_lz4_fread(void *buffer, size_t size, size_t count, FILE *stream,
                          orvexsys_lz4_state *state, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  auto *out = static_cast<unsigned char *>(buffer);
  const size_t wanted = size * count;
  size_t done = read_prefix(out, wanted, stream, state);
  if (done < wanted && state->out_pos < state->out_len) {
    const size_t take = std::min<size_t>(state->out_len - state->out_pos, wanted - done);
    std::memcpy(out + done, state->out_buf + state->out_pos, take);
    state->out_pos += static_cast<uint32_t>(take);
    done += take;
  }
  while (done < wanted) {
    const uint32_t block = lz4_decompress_buffer(stream, state, ctx, plain);
    if (block == 0) break;
    const size_t take = std::min<size_t>(block, wanted - done);
    std::memcpy(out + done, state->out_buf, take);
    state->out_pos = static_cast<uint32_t>(take);
    done += take;
  }
  return done;
}

void orvexsys_lz4_free(orvexsys_lz4_state **state, orvexsysp ctx) {
  if (!state || !*state) return;
  if ((*state)->dctx) LZ4F_freeDecompressionContext((*state)->dctx);
  orvexsys_free(*state, sizeof(orvexsys_lz4_state), ctx);
}
