// Reading LZ4-compressed database files through the ordinary read call.
//
// A database file may be stored in the LZ4 frame format, optionally behind one plain text line
// that begins with '$'. When such a file is opened, orvexsys_lz4_init recognises it and sets up a
// decompression state; orvexsys_lz4_fread then serves reads first from the text line (without
// its '$') and then from the decompressed data, 64 KB of compressed input at a time. The frame
// itself is decoded by the lz4 library's frame interface.
#pragma once

#include <lz4frame.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "util/alloc.h"

// Size of the input and output buffers of a decompression state.
constexpr uint32_t ORVEXSYS_LZ4_BUFSIZE = 65536;
// Longest '$' text line recognised in front of a frame, its line feed included.
constexpr int ORVEXSYS_LZ4_PREFIX_MAX = 16383;
// The LZ4 frame magic number, stored least significant byte first.
constexpr uint32_t ORVEXSYS_LZ4_MAGIC = 0x184D2204u;

// Decompression state of one open compressed file, allocated zero-filled through the allocation
// context; about 128 KB, so that nothing is allocated per read.
struct orvexsys_lz4_state {
  uint32_t in_pos;  // bytes of in_buf already given to the decompressor
  uint32_t in_len;  // bytes held in in_buf
  uint32_t out_pos; // bytes of out_buf already handed to the reader
  uint32_t out_len; // bytes held in out_buf
  unsigned char in_buf[ORVEXSYS_LZ4_BUFSIZE];  // compressed bytes read from the file
  unsigned char out_buf[ORVEXSYS_LZ4_BUFSIZE]; // decompressed bytes
  LZ4F_dctx *dctx;     // the lz4 frame decompression context
  int64_t prefix_len;  // file offset of the frame: 0, or the '$' line's length with its line feed
  uint8_t prefix_done; // set once reads have passed the text line
  // Input the library still expects to finish the current frame; 0 between frames. Data that
  // ends while it is above 0 was cut short.
  size_t frame_hint;
  // Set once an error has been reported: the library's context cannot resume after an error,
  // so every later read delivers 0 bytes.
  uint8_t failed;
};

// Returns 1 when the open stream holds an LZ4-compressed file, else 0; the stream's position is
// left where it was. *state is set to NULL first; for a compressed file a state is allocated and
// a decompression context created. When that fails the state is released again and *state stays
// NULL while the result is still 1: the caller then reports that the file cannot be read.
int orvexsys_lz4_init(FILE *stream, orvexsys_lz4_state **state, orvexsysp ctx);

// Delivers up to size x count bytes into the buffer, first from the text line, then from the
// decompressed data; returns the number of bytes delivered (fread with a size of 1), 0 at the end
// of the data. A damaged frame, and a frame cut short by the end of the file, are reported
// through the context and the plain error function; when those return, the read delivers what it
// had and every later read 0 bytes.
size_t orvexsys_lz4_fread(void *buffer, size_t size, size_t count, FILE *stream,
                          orvexsys_lz4_state *state, orvexsysp ctx, orvexsys_plain_errfcn plain);

// Frees the decompression context and releases the state when one is present. The caller's
// pointer is not cleared: the caller discards it.
void orvexsys_lz4_free(orvexsys_lz4_state **state, orvexsysp ctx);

// Steps of the layer, exposed for the input layer's own checks.

// Reads four bytes at the current position into `header`, moves back, and returns 1 when all
// four were read and form the magic number.
int lz4_test_header(FILE *stream, unsigned char header[4]);

// Tests the file from its start: 1 when it begins with the magic number, or with a '$' line of at
// most ORVEXSYS_LZ4_PREFIX_MAX characters followed by the magic number. *prefix_len (when asked
// for) receives the frame's offset. The stream's position is left where it was.
int lz4_is_compressed_file(FILE *stream, int64_t *prefix_len);

// One call of the library on the unread input (reading the next 64 KB when it is used up);
// returns the bytes produced into out_buf, which may be 0 when the library only took input.
uint32_t lz4_try_to_decompress_buffer(FILE *stream, orvexsys_lz4_state *state, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain);

// The next block of decompressed data in out_buf: its size, 0 at the end of the data or after
// an error.
uint32_t lz4_decompress_buffer(FILE *stream, orvexsys_lz4_state *state, orvexsysp ctx,
                               orvexsys_plain_errfcn plain);
