// The deal environment `cmoenv` that the deals of a tree share: the built-in index names and
// index records, the keyword hash tables, the built-in expression carrying the shared string
// values, the rate-curve list, the standard type names, work buffers, and the extended
// environment `xenv` with the cached index files and reference-table datapipes. Its use count
// tells how many deals hold it; the deal teardown releases it when the count reaches 0.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"

// The built-in index list, in number order (LIBOR_1MO is 0, UNKNOWN is 25), NULL-ended.
extern const char *const index_list[];
constexpr int32_t CMO_N_BUILTIN_INDEXES = 26;
// Index numbers below this are standard indexes (kind "S", start date 19800101).
constexpr int32_t CMO_N_STANDARD_INDEXES = 22;
// Capacity of the built-in index vectors.
constexpr int32_t CMO_ENV_INDEX_CAPACITY = 30;
// Slots of the keyword hash-table vector; slots 0 to 8 are built from cmo_hashable_lists.
constexpr int32_t CMO_ENV_N_HASH_TABLES = 12;
constexpr int32_t CMO_ENV_N_HASHABLE_LISTS = 9;
constexpr int32_t CMO_ENV_POOL_KEYWORD_HASH_SLOT = 0;
constexpr int32_t CMO_ENV_INDEX_HASH_SLOT = 6;
// The nine keyword lists the environment hashes, by slot, then NULL.
extern const char *const *const cmo_hashable_lists[CMO_ENV_N_HASHABLE_LISTS + 1];
// Rate-curve slots of a new environment; the list grows beyond them in steps of this size.
constexpr int32_t CMO_ENV_RATECRV_SLOTS = 21;
constexpr int32_t CMO_ENV_WORKBUF_SIZE = 32768;

// Index record of the environment (the built-in list and the INDEXES table).
struct indexidl {
  char *name;
  char *name2;
  char *kind;          // "S", "DEFINED" or "UNKNOWN"; an INDEXES row's TYPE, or NULL
  int32_t start_date;  // yyyymmdd since when the history is known; 0 when none
  uint8_t taken_over;  // an INDEXES record added to the built-in list (released with it)
  uint8_t idxdef_extended; // a caller's own definition, registered as an extended index
  // The further columns of an INDEXES row (NULL or 0 when not given).
  char *curcode;       // CURCODE, upper case
  char *estimate;      // ESTIMATE: the index that estimates this one, upper case
  char *variant;       // VARIANT, upper case
  double spread;       // SPREAD
  double floor;        // FLOOR
  uint8_t in_use;      // the row is registered as an index number
};

// An opened index-rate file kept in the extended environment.
struct cmo_idxfile {
  char *buf;
  char *fname;     // the path opened: the cache key
  char *fn;        // the base name the file was asked for under
  char **names;    // the header line and every later line, each cut to maxlen characters
  int32_t n_names; // lines stored, the header included
  int32_t first_lineno; // the header's line number within the file
  int32_t maxlen;       // the header's length + 10
  uint8_t recheck; // verify against the file before reuse
  int32_t seqno;   // the file's sequence number when it was cached (0: none or not recorded)
  int32_t ctrlno;  // the file's control number when it was cached (0: none or not recorded)
};

// A reference-table datapipe kept in the extended environment (deal/input/reference_cache.h).
struct cmo_idldpp {
  dpp dp;          // the open table, loaded whole; its file name is the path actually opened
  char *buf;
  char *fn;        // the requested file name, upper-cased: the cache key
  uint8_t recheck; // verify against the file before reuse
  int32_t seqno;   // the file's sequence number when it was cached (0: none or not recorded)
  int32_t ctrlno;  // the file's control number when it was cached (0: none or not recorded)
};

// Extended environment; a cross-deal cache record is one with `is_cache` set.
struct xenv {
  cmo_idxfile **v_idx_files;
  int32_t n_idx_files;
  cmo_idldpp **v_idl_dpps;
  int32_t n_idl_dpps;
  char *buf1;
  char *buf2;
  uint8_t is_cache;
};

// The expression error function of the deal language: raises the message through the deal that
// hosts the expression. `where` is the expression handle, or the deal itself when the message is
// the NULL-expression message (an evaluation asked for no expression).
void cm_expr_errdie(void *where, const char *message);

// Builds an environment through the deal's allocation context. With `reduced` 0 a full one;
// with 1 a worker slot's copy with only the index-name hash table of its own. The settings
// record (or NULL) gives the cross-deal cache, which deals with a thread control block ignore.
// Use count 0. An error raised while it is built releases the half-built environment before it
// goes on.
cmoenv *cmo_alloc_cmoenvp(cmop deal, const OCMOMISC *settings, int reduced);

// Releases the environment and everything it owns (a borrowed extended environment stays with
// the caller's cache); the caller nulls its pointer.
void cmo_free_cmoenvp(cmop deal, cmoenv *env);
// Releases an extended environment and nulls the variable.
void cmo_free_xenvp(cmop deal, xenv **slot);
void cmo_free_xenv_v_idx_files(cmop deal, xenv *x);
void cmo_free_xenv_v_idl_dpps(cmop deal, xenv *x);
void cmo_free_idxfile(cmop deal, cmo_idxfile **slot);
void cmo_free_idldpp(cmop deal, cmo_idldpp **slot);
// Releases one index record and nulls the variable.
void cm_free_indexidlp(cmop deal, indexidl **slot);
