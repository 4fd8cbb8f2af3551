// The lowest layer under the deal-language reader: input-file handles (plain or LZ4 frame), block
// reads of 64 KB, the environment's read-ahead buffers, the line reader's character classes, and
// the physical line reader `cmo_fgets`, which turns raw bytes into clean lines (TAB becomes a
// blank, CR disappears, empty lines are skipped and counted, control characters are blanked and
// reported, a line that does not fit is fatal).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Character classes of the line reader.
enum : uint8_t {
  CMO_FGC_OTHER = 0,  // a control character is blanked and reported; 128..255 stored
  CMO_FGC_PLAIN = 1,
  CMO_FGC_LOWER = 2,  // stored; sets the record's lower-case flag
  CMO_FGC_LINECTL = 4, // TAB (a blank), LF and Ctrl-Z (end the line), CR (dropped)
  CMO_FGC_BRACE = 8,  // "{": stored; sets the record's brace flag
  CMO_FGC_NUL = 16,   // a NUL byte: blanked and reported, so the rest of the line is kept
};

// The allocation context of the environment's blocks: the C heap, errors raised in the deal.
orvexsys cm_env_ctx(cmop deal);

// The reader's part of the environment the calling thread uses.
cmo_reader_env &cm_reader_env(cmop deal);

// Reads up to 65,536 bytes of the file into buf; 0 at the end of the file.
int32_t cmo_orvexfile_fread(cmop deal, orvexfile *file, char *buf);
// Seeks the raw stream (also for an LZ4 file); the offset is widened with its sign.
int cmo_orvexfile_fseek(cmop deal, orvexfile *file, int32_t offset, int whence);
int cmo_orvexfile_feof(cmop deal, orvexfile *file);
int cmo_orvexfile_ferror(cmop deal, orvexfile *file);
// Closes the stream, frees the LZ4 state and the handle, and clears the pointer; NULL is ignored.
void cmo_orvexfile_free(cmop deal, orvexfile **file);

// Builds the class table, allocating its 256 bytes when *table is NULL.
void cm_init_fget_chrs(cmop deal, uint8_t **table);

// Takes a free read-ahead buffer of the environment, or a new one put at the head of its list;
// the buffer is marked in use.
qbuff *cm_alloc_qbuff(cmop deal);
// Gives the caller's buffer back and clears the pointer: in use becomes free, a foreign buffer
// is released, a free one is left alone. NULL slot or pointer is ignored.
void cm_free_qbuff(cmop deal, qbuff **slot);

// Refills the read-ahead when rec_pos has reached rec_end: 0 when new data lies in rec_data from
// *pos = 0 up to *len, 1 when there is none (end of the input, or merge text used up, in which
// case the interrupted input's position and length are put in *pos and *len).
int fill_qbuffer(cmop deal, int32_t *pos, int32_t *len);

// Reads the next line into buf (at most room - 1 characters, NUL-terminated) and returns its
// length; -1 at the end of the data with nothing stored.
int32_t cmo_fgets(cmop deal, char *buf, int32_t room);
