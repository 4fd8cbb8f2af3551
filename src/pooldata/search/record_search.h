// Finding one pool's record in an open data file: a binary search of a sorted fixed-record file
// that caches the tree nodes it read, a binary search of a file held in memory, the next record
// of a file read in sequence, or the POOLPIPE reader of the file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pooldata/masterlist/master_pool_list.h"

// Key types of a fixed-record file.
enum : int32_t { POOLNUM_TEXT = 1, POOLNUM_NUMERIC = 2 };

// The record of `mpl_poolnum` found by the access flag, as a new zero-terminated block the
// caller frees; null when not found or on a read failure.
char *pool_ffsearch_mplfile(mpl *m, mplfile *slot);
// The chooser of pool_ffsearch_mplfile_choice: nonzero takes the record, the `ordinal`-th
// (1-based) of the pool's records.
using mpl_record_chooser = int32_t (*)(mpl *m, mplfile *slot, const char *record, int32_t ordinal);
// The record of `mpl_poolnum` that the chooser takes among the pool's records read in sequence;
// the pool's first record when it takes none (also whenever the access flag is 3 or 4 on entry:
// those searches take the record they find and leave its key in `mpl_poolnum`). Null, with the
// pool number and flag put back, when the pool is missing. Access flags other than 0, 3 and 4
// stop fatally.
char *pool_ffsearch_mplfile_choice(mpl *m, mplfile *slot, mpl_record_chooser chooser);
// The text of the POOLPIPE reader's current record when the pool was read (owned by the
// reader), else null; a null reader means the slot's reader.
const char *pool_ffsearch_poolpipe(mpl *m, mplfile *slot, poolpipe *reader);

// Search state of a file: its size, record length, key offset and the cached tree with limits.
struct ffsearch_file {
  FILE *fp;
  int32_t lrecl;
  int32_t key_offset;
  int64_t size;
  search_node **tree;
  int32_t max_nodes;
  int32_t *n_nodes;
  int32_t max_depth;
};
// Cached binary search: 0 found (record in `buf`), 1 failure, 2 not found. With `at_or_after`
// the first record whose key is at or after `key` is taken and, for a text key, its key is
// copied over `key`.
int32_t pool_ffsearch(const ffsearch_file &f, char *key, char *buf, int32_t key_type,
                      int32_t at_or_after);
// Binary search of the file contents held in memory: 0 found, 1 bad key type, 2 not found.
int32_t pool_mem_search(const char *contents, const char *key, int32_t lrecl, int32_t key_offset,
                        int64_t size, char *buf, int32_t key_type);
// The next record of the file: 0 read (its key copied over `key`), 1 end, read failure or bad
// key type.
int32_t pool_rec_in_seq(FILE *fp, char *key, int32_t lrecl, int32_t key_offset, char *buf,
                        int32_t key_type);
