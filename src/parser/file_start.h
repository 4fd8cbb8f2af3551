// Starting and ending the parse of an input (deal, update, index file or script): the record
// context takes the input's name, file and kind, and the reader is prepared for it.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// Stores the previous rec_fname in *previous when asked, sets rec_fname, rec_file and
// rec_file_kind, prepares the reader, allocates the record buffer when missing, switches
// upper-casing on and sets rec_no to 0.
void cmo_pars_file_start(cmop deal, const char *name, orvexfile *file, uint8_t kind,
                         const char **previous);
// rec_fname takes the name to restore, rec_file becomes NULL and rec_file_kind 0.
void cm_pars_file_close(cmop deal, const char *restore_name);
