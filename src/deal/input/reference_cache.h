// The environment's file cache of reference tables (IDL datapipes) and index-rate files: each
// file is opened and loaded once per environment and the same in-memory copy serves every later
// request while the file on disk is unchanged. `setup_idl_dpp` is the one door through which the
// engine opens reference tables; the index-rate file reader uses the shared look-up for its own
// records.
//
// One file name lives in the cache once, whatever its directory: asking for it under another
// directory replaces the cached copy. Entries are re-verified against the file's control line
// only when the environment took them over from a caller's cross-deal cache.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "deal/record/environment.h"

// Modes of cm_get_xenv_v_file_cache: which vector of the extended environment it searches.
enum : int32_t {
  CM_FILE_CACHE_IDX = 0, // v_idx_files, the index-rate files
  CM_FILE_CACHE_IDL = 1, // v_idl_dpps, the reference tables
};

// The start size of the reference-table vector (it doubles when full).
constexpr int32_t CM_IDL_DPPS_START_SIZE = 6;
// The start size of the index-rate file vector.
constexpr int32_t CM_IDX_FILES_START_SIZE = 2;

// The deal whose allocation context serves the cache's records and datapipes: none (the C heap)
// for a caller's cross-deal cache, which outlives every deal that fills it, so that nothing in it
// depends on a deal (or its allocator hooks) that is gone.
cmop cm_file_cache_owner(cmop deal);
// The calling thread's extended environment, made when the environment has none yet.
xenv *cm_file_cache_of(cmop deal);

// The base name of a path: what follows its last '/', else its last ':', else the path itself.
const char *full_fn_to_filename(const char *path);

// The slot of a usable cached entry for the path in the vector of the mode, or -1. `free_slot`
// always receives the index of an empty slot the caller may fill, or -1 when the vector must
// grow. A stale entry met on the way (another directory, no open datapipe, or a changed control
// line when it is marked for a re-check) is freed and its slot offered. A returned reference
// table is positioned at its first record.
int32_t cm_get_xenv_v_file_cache(cmop deal, xenv *x, int32_t mode, const char *path,
                                 int32_t *free_slot);

// The datapipe of the named reference table, loaded whole and positioned at its first record, or
// NULL when the file cannot be found (nothing is reported). The handle stays the cache's: callers
// never close it. The calling thread's environment is used; one without an extended environment
// gets one. At error-check level 12 or more, a table whose opened path is already open under
// another name raises "For deal %.200s IDL file %s open twice - internal error ". An error raised
// while the entry is built leaves no entry behind and passes on.
dpp setup_idl_dpp(cmop deal, const char *fn);
