// Saved parser states: the deal's ten slots in which the whole reader state is parked while
// another input (an include or update file, a script, an input of the public parser access) is
// read, and installed again afterwards so that reading continues exactly where it stopped.
//
// Besides the fields every slot keeps, the resume and merge positions and the saved record are
// parked as well, so that an input read in the middle of merge text hands the interrupted
// reading back at the right place.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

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

// Failures of cm_pfile_open_input.
enum : int32_t {
  CMO_PFILE_NO_SLOT = -1,    // all ten slots are in use
  CMO_PFILE_NOT_OPENED = -2, // the file cannot be opened; no slot is taken
};

// Opens a deal-language file for reading in a free slot and returns the slot's index: kind 1, a
// copy of the name and the open input (plain or LZ4), a record buffer of recsize characters and
// its terminator, an empty read-ahead buffer, record number 0, no cursor, upper-casing on, line
// source and file kind 0. A NULL path opens a slot without a file (for reading caller texts).
// The engine's inputs of the public parser access go through it.
int32_t cm_pfile_open_input(cmop deal, const char *path, int32_t recsize);
// Closes slot `number` (0 to 9) when it is in use, keeping the table; a negative number closes
// every slot in use and releases the table. Closing releases the slot's buffers, and for an
// opened input its file and name; a parked state's name and file are only forgotten. Does
// nothing without a table or for a number of 10 or more.
void cm_pfile_close_input(cmop deal, int32_t number);

// 1 when the deal has a real tranche (its real-tranche flag set) whose stored name is exactly the
// name, byte for byte; else 0. Pseudo tranches of the same name do not count.
int cm_name_is_real_tranche(cmop deal, const char *name);
