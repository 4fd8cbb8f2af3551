// Locating and opening the files a deal reads. Every name goes through `cmo_maybe_altfile`: it
// tries the name and its alternates from the deal's alternate-path set, lets the caller's
// alternate-file callback substitute a path, rejects withdrawn files on request, and remembers
// every answer in the environment's file-name cache. On top of it sit the openers (a stream, an
// input-file handle that may be LZ4-compressed, a datapipe) and the access test, and two tests
// of file contents: withdrawn placeholders and information-only update files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"

// The usable path for the name, or NULL. mode is the open mode, or NULL for an access test. The
// text lives in the deal's resolved-path buffer until the next call for the deal.
const char *cmo_maybe_altfile(cmop deal, const char *name, int reject_withdrawn,
                              const char *mode);

// Opens the resolved path (withdrawn files not rejected); NULL when it cannot be opened.
FILE *cmo_fopen(cmop deal, const char *name, const char *mode);
// Opens an input-file handle, LZ4 frame or plain; NULL when the file cannot be opened. An LZ4
// frame whose decompression state cannot be made is fatal.
orvexfile *cmo_orvexfile_fopen(cmop deal, const char *name, const char *mode);
// Opens the resolved path as a datapipe whose format is read from the file itself, its blocks
// drawn through the deal's allocation context, or through `ctx` when one is given (a datapipe
// that outlives the deal).
dpp cmo_open_datapipe(cmop deal, const char *name, orvexsysp ctx = nullptr);
// 0 when the name leads to a usable file that is not withdrawn, 1 otherwise.
int cmo_access(cmop deal, const char *name);

// The file-path hook of the deal's agency pool-data connection: the connectors call it with the
// hook argument stored in the connection beside it (the deal), the path of a data file and the
// open mode, and open what it returns. Resolves like cmo_fopen (withdrawn files not rejected);
// a resolved path is written to the call recording. NULL when no usable file is found.
const char *cm_mbspool_altpath_fcn(void *deal, const char *path, const char *mode);

// 1 when the path (lower-cased as by locase_stat) is a file of 100 to 199 bytes whose first line
// contains "TORPEDO".
int cm_is_torpedo_file(const char *path);
// 1 when the first line (79 characters at most) of the file contains "TORPEDO".
int cm_verify_torpedo_file(void *ignored, const char *path);

// 1 when the update file declares itself information-only, else 0 (also when it cannot be
// found or opened).
int cm_is_info_only_cdu(cmop deal, const char *path);

// 0 when the name is cached (*path set, possibly NULL), 1 when not; makes the cache on first use.
int get_filename_from_cache(cmop deal, const char *name, char **path);
// Stores the path (a copy; NULL records "no usable file") for the name; with replace an entry
// of the name is reused. Does nothing for a NULL name or before the cache exists.
void add_filename_to_cache(cmop deal, const char *name, const char *path, int replace);
