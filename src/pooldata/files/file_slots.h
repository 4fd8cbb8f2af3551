// The 60 open-file slots of a connection: finding, opening, replacing and releasing the data
// file of a request, whole-file loading and the search-tree limits of fixed-record files.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

struct poolpipe;

// The slot that holds the data file of the connection's current request, opened when needed;
// null when no candidate opens (with a non-zero `report` each failed candidate adds "ERROR: data
// file (%s%c%s) not found\n").
mplfile *pool_get_mplfile(mpl *m, int32_t report);
// Opens `name` into the slot: 0, 21 unsupported request kind, 22 unsupported agency, 23 the file
// or its version cannot be read. On a non-zero result the caller releases the slot.
int32_t pool_init_mplfile(mpl *m, mplfile *slot, const char *name);
// Releases the slot; a free slot may be released again. Always 0.
int32_t pool_fini_mplfile(mpl *m, mplfile *slot);
// The slot to reuse among the first `n`, or -1 when every one is sequential.
int32_t pool_find_replace_mplfile(mpl *m, int32_t n);
// Loads the slot's file into memory: 0, 23 read error (`msg` then holds "Error reading file
// %s"), 24 not enough memory or budget.
int32_t pool_read_file_into_mem(mpl *m, mplfile *slot, char *msg);
// Sets the slot's search-tree limits and empties its tree; always 0.
int32_t pool_init_ffsearch(mpl *m, mplfile *slot);
// Frees the slot's search tree; always 0.
int32_t pool_fini_ffsearch(mpl *m, mplfile *slot);
// Opens a POOLPIPE reader through the connection's path hook; null when the file is missing.
poolpipe *mpl_pp_init_poolpipe(mpl *m, const char *name);
// Opens the slot's override readers of the request (one per override directory).
void pool_init_override_pps(mpl *m, mplfile *slot);
// 0 when every field of the reader's file may stand in an override file, 1 otherwise.
int32_t pool_validate_ovr_fmt(mpl *m, poolpipe *pp);
// The message hook of the connection's POOLPIPE readers (the connection is the argument).
void poolpipe_msg_fcn(poolpipe *pp, const char *message);
