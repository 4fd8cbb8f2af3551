// Starting and ending the parse of an input (deal, update, index file or script): the record
// context takes the input's name, file and kind, and the reader is prepared for it. An input
// may also be a memory body: deal text written into a read-ahead buffer of the deal's own
// (the INSTRUCT writers do that with the caller's records), which the reader then reads as it
// would read the file.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Stores the previous rec_fname in *previous when asked, sets rec_fname, rec_file and
// rec_file_kind, prepares the reader, allocates the record buffer when missing, switches
// upper-casing on and sets rec_no to 0.
void cmo_pars_file_start(cmop deal, const char *name, orvexfile *file, uint8_t kind,
                         const char **previous);
// rec_fname takes the name to restore, rec_file becomes NULL and rec_file_kind 0.
void cm_pars_file_close(cmop deal, const char *restore_name);

// The most characters a memory body holds (its buffer keeps a terminator after them).
constexpr int32_t CMO_BODY_CHARS = CMO_QBUFF_DATA_SIZE - 1;

// Makes a fresh memory body for the deal's next input: the previous read-ahead buffer is given
// back, a new zero-filled buffer of the deal's own (state CMO_QBUFF_FOREIGN, released when the
// reader lets it go) becomes rec_qbuff, and the input is marked as memory body (rec_in_memory
// 1, no file). The writer copies at most CMO_BODY_CHARS characters of text into its data;
// cmo_pars_file_start then reads it.
qbuff *cm_alloc_body_qbuff(cmop deal);
