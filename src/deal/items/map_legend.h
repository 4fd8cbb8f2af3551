// The map-legend table (MAPLEGND.IDL): per loan-data item and legend, the raw codes of its values
// and their descriptions, in file order, kept in the shared environment (`maplegnd_rows`).
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_MAPLEGND_FILE[];  // "Missing or bad file: \"%s\""
extern const char CMO_MSG_MAPLEGND_FIELD[]; // "Missing field \"%s\" in file \"%s\""

// Loads MAPLEGND.IDL of the deal's reference-table directory into the environment (NULL: the
// calling thread's) unless rows are loaded already. A missing file or column is reported at
// SERIOUS and leaves no table, so the next call tries again. A worker's copy of the environment
// has the table loaded into the shared environment (cm_thread_load_maplegnd_idl) and takes it
// from there.
void cm_load_maplegnd_idl(cmoenv *env, cmop deal);
// The load for a worker's copy: into the shared environment under its map-legend mutex, where a
// table another worker loaded meanwhile is found; then the copy takes the table's rows.
void cm_thread_load_maplegnd_idl(cmoenv *copy, cmop deal);
