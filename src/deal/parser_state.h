// Saved parser states: the deal's ten slots in which the whole reader state is parked while
// another input (an include or update file, a script, an input of the public parser access) is
// read, and installed again afterwards so that reading continues exactly where it stopped.
//
// Besides the fields every slot keeps, the resume and merge positions and the saved record are
// parked as well, so that an input read in the middle of merge text hands the interrupted
// reading back at the right place.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// The index (0 to 9) of the first free slot, allocating the table on first use; -1 when all
// ten are in use.
int32_t cm_get_open_pfile(cmop deal);

// Parks the reader state in the slot (a free one taken when NULL) and returns it; the deal is
// left without record buffer, read-ahead buffer and merge text. No free slot is fatal:
// "CMO_MAX_PFILE_NUMBER exceeded".
pfile *cm_save_pars_status(cmop deal, pfile *slot);

// Installs the slot's state as the deal's reader state, releasing what the deal held instead;
// with free_flag the slot is freed afterwards. The input's file is not closed.
void cm_restore_pars_status(cmop deal, pfile *slot, int free_flag);

// Opens a deal-language file in a free slot for reading (kind 1: its own record buffer of
// recsize characters, read-ahead buffer, record number 0, upper-casing on) and returns the slot
// index; -1 when no slot is free or the file cannot be opened. Stands in for the public parser
// access's open until that interface exists.
int32_t cm_pfile_open_input(cmop deal, const char *path, int32_t recsize);
// Closes an input opened with cm_pfile_open_input and frees its slot.
void cm_pfile_close_input(cmop deal, int32_t slot);
